# Texts that state the table's size to readers (the npm package's description and types; the build
# writes the page's) state the count that the food list has.
#   cmake -DFOOD_COUNT=... -DFILES="a;b" -P check_stated_count.cmake
foreach(file IN LISTS FILES)
  file(READ ${file} text)
  string(REGEX MATCHALL "[0-9]+ foods|Number of records \\([0-9]+\\)" statements "${text}")
  if(NOT statements)
    message(FATAL_ERROR "${file} states no count of foods")
  endif()
  foreach(statement IN LISTS statements)
    string(REGEX MATCH "[0-9]+" stated "${statement}")
    if(NOT stated STREQUAL FOOD_COUNT)
      message(FATAL_ERROR "${file}: '${statement}', but the food list holds ${FOOD_COUNT}")
    endif()
  endforeach()
endforeach()
