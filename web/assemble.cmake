# Copies files into a folder, readable by all and executable by none (the linker makes
# kelvoran.wasm executable; a package must not carry that):
#     cmake -DDESTINATION=dir "-DFILES=a|b|..." [-DSERVICE_WORKER=template "-DLATER=name|..."] -P assemble.cmake
# With SERVICE_WORKER, writes dir/service_worker.js from the template: the folder's files, to keep for
# offline use, each but those in LATER with the start of its SHA-256, and a version from their
# contents, so that a changed file makes a new worker. The files named in LATER are kept once the page
# first asks for them, not on the first visit.
string(REPLACE "|" ";" files "${FILES}")
file(MAKE_DIRECTORY ${DESTINATION})
set(names)
foreach(source IN LISTS files)
  get_filename_component(name ${source} NAME)
  list(APPEND names ${name})
  file(COPY_FILE ${source} ${DESTINATION}/${name} ONLY_IF_DIFFERENT)
  file(CHMOD ${DESTINATION}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

if(SERVICE_WORKER)
  # The site is these files and its worker only: an earlier build's others would be served and counted.
  list(APPEND names service_worker.js)
  file(GLOB held RELATIVE ${DESTINATION} ${DESTINATION}/*)
  foreach(name IN LISTS held)
    list(FIND names "${name}" kept)
    if(kept EQUAL -1 AND NOT IS_DIRECTORY ${DESTINATION}/${name})
      file(REMOVE ${DESTINATION}/${name})
    endif()
  endforeach()

  set(site_files)
  set(later_files)
  string(REPLACE "|" ";" later "${LATER}")
  set(contents)
  foreach(source IN LISTS files)
    get_filename_component(name ${source} NAME)
    file(SHA256 ${DESTINATION}/${name} hash)
    string(APPEND contents "${name} ${hash}\n")
    # The page is kept under its folder's address, which is what a visit asks for.
    if(name STREQUAL "index.html")
      set(name "")
    endif()
    list(FIND later "${name}" later_at)
    if(later_at GREATER -1)
      list(APPEND later_files "'./${name}'")
    else()
      string(SUBSTRING ${hash} 0 16 hash)
      list(APPEND site_files "['./${name}', '${hash}']")
    endif()
  endforeach()
  string(SHA256 KELVORAN_SITE_VERSION "${contents}")
  string(SUBSTRING ${KELVORAN_SITE_VERSION} 0 16 KELVORAN_SITE_VERSION)
  list(SORT site_files)
  list(JOIN site_files ", " KELVORAN_SITE_FILES)
  list(JOIN later_files ", " KELVORAN_SITE_LATER)
  configure_file(${SERVICE_WORKER} ${DESTINATION}/service_worker.js @ONLY)
  file(CHMOD ${DESTINATION}/service_worker.js PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
