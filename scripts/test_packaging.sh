#!/usr/bin/env bash
# Checks the library as others get it. Installed into a temporary prefix, it serves a C host built
# through pkg-config, a C++ host built through find_package, the Python module and the command's
# examples: the packages' own tests (packaging/debian/tests), pointed at the prefix. As Debian packages
# (scripts/build_debs.sh, which runs the test suite in the package build), each of libkelvoran1,
# libkelvoran-search1, libkelvoran-dev, kelvoran and python3-kelvoran passes lintian, installs with only its dependencies,
# does its job there, and purges without a trace; the debug-symbol packages hold the debug information
# of what they stand beside; autopkgtest runs the packages' tests against all of them installed.
# Builds in build/packaging (the packaging preset) and build/debs. Installing packages needs root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

require_groups_or_skip packaging "install and package tests"

# Only what the steps below set may point the hosts at a library.
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH PYTHONPATH KELVORAN_LIBRARY KELVORAN_SEARCH_LIBRARY \
  KELVORAN_COMMAND
# The package build runs the test suite whatever the caller's options.
unset DEB_BUILD_OPTIONS DEB_BUILD_PROFILES

echo "== packaging: configure, build"
cmake --preset packaging >/dev/null
cmake --build --preset packaging -- --no-print-directory >/dev/null

version=$(sed -n 's/^project(Kelvoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb_version=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)  # the project's, maybe with +N
tree=$PWD
foods=food_data/foods.txt
work=$(mktemp -d)
packages=(libkelvoran1 libkelvoran-search1 libkelvoran-dev kelvoran python3-kelvoran)
installed_by_us=0
installed_packages() {
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q ' installed$' && echo "$package"
  done
  return 0
}
purge() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=600 "$@"
}
cleanup() {
  if [ $installed_by_us -eq 1 ] && [ -n "$(installed_packages)" ]; then
    purge $(installed_packages) >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
set -o errtrace  # inside the steps too; a command substitution's tolerated failure is no stop
trap '[ "$BASH_SUBSHELL" -eq 0 ] && echo "packaging: stopped by a failing command at line $LINENO" >&2' ERR

failures=0
# quietly LOG COMMAND...: runs COMMAND with its output in LOG, shown when it fails
quietly() {
  local log=$1; shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "packaging: failed: $*" >&2; exit 1; }
}
# check WHAT EXPECTED ACTUAL
check() {
  if [ "$2" == "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/     /' || true
    failures=$((failures + 1))
  fi
}
# check_true WHAT COMMAND...
check_true() {
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# What the command must print, read from the list the table is generated from (line N+1 is record N).
record() { sed -n "$(($1 + 1))p" "$foods"; }

# run_package_test WHERE TEST VARIABLE=VALUE...: one of the packages' tests (packaging/debian/tests),
# run from the top of the tree as autopkgtest runs it, with the environment given.
run_package_test() {
  local where=$1 test=$2; shift 2
  local log=$work/$test.log
  if env "$@" "packaging/debian/tests/$test" >"$log" 2>&1; then
    echo "ok   $where: $test ($(grep -oE 'Ran [0-9]+ tests?' "$log" || echo "$(grep -c '^ok ' "$log") checks"))"
  else
    sed 's/^/     /' "$log"
    echo "FAIL $where: $test"
    failures=$((failures + 1))
  fi
}

# The man page against the command's own help texts: every usage line, option and exit status.
check_man_page() {
  local where=$1 page=$2 command=$3
  local warnings
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  check "$where: man page formats without warnings" "" "$warnings"
  local rendered source helps
  rendered=$(MANWIDTH=200 man -E ascii -l "$page" 2>/dev/null | col -bx | sed 's/^ *//')
  source=$(zcat -f "$page" | sed 's/\\-/-/g; s/\\f[BIRP]//g')
  helps=$(for c in "" get find filter categories; do "$command" $c --help; done)
  local missing=()
  while read -r usage; do
    grep -qxF "$usage" <<<"$rendered" || missing+=("synopsis: $usage")
  done < <(sed -n 's/^usage: //p' <<<"$helps")
  for option in $(grep -oE -- '--[a-z]+' <<<"$helps" | sort -u); do
    grep -qwF -- "$option" <<<"$source" || missing+=("option: $option")
  done
  for status in $(sed -n 's/^exit status: //p' <<<"$helps" | grep -oE '\b[0-9]+\b'); do
    grep -qx "\.B $status" <<<"$source" || missing+=("exit status: $status")
  done
  local shown_version
  shown_version=$("$command" --version | awk '{print $2}')
  grep -q "^\.TH KELVORAN 1 .*\"Kelvoran $shown_version\"" <<<"$source" || missing+=("version: $shown_version")
  check "$where: man page agrees with --help" "" "$(printf '%s\n' "${missing[@]}" | sed '/^$/d')"
}

# The command's answers for record 0, in its three forms.
check_command() {
  local where=$1 command=$2
  local fields table
  fields=$(record 0 | awk -F, '{ sub(/ cal$/, "", $4); sub(/ kJ$/, "", $5); print 0, $1, $2, $3, $4, $5 }')
  table=$("$command" get 0 2>&1 | sed -n 2p | tr -s ' ' | sed 's/^ //') || true
  check "$where: kelvoran get 0" "$fields" "$table"
  check "$where: kelvoran get --raw 0" "$(record 0)" "$("$command" get --raw 0 2>&1)"
  local status=0
  "$command" get "$(wc -l <"$foods")" >/dev/null 2>&1 || status=$?
  check "$where: kelvoran get past the end exits 1" 1 "$status"
}

# What the Debian packages must be.
arch=$(dpkg --print-architecture)
usr_libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
python_module=/usr/lib/python3/dist-packages/kelvoran
python_dist_info=/usr/lib/python3/dist-packages/kelvoran-$version.dist-info
deb_of() {  # PACKAGE: the path of its .deb
  local package_arch=$arch
  [ "$1" = python3-kelvoran ] && package_arch=all
  echo "$tree/build/debs/$1_${deb_version}_${package_arch}.deb"
}
contents_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|'; }

declare -A section=([libkelvoran1]=libs [libkelvoran-search1]=libs [libkelvoran-dev]=libdevel [kelvoran]=utils
  [python3-kelvoran]=python)
# The libraries are installed for each architecture side by side; the command serves any architecture's
# scripts; the Python module loads the libraries into Python, so it has the interpreter's architecture.
declare -A multi_arch=([libkelvoran1]=same [libkelvoran-search1]=same [libkelvoran-dev]=same [kelvoran]=foreign
  [python3-kelvoran]=no)
declare -A depends_on=(  # dependencies each package must name, ";" between them; a version only where given
  [libkelvoran1]="libc6"
  [libkelvoran-search1]="libc6;libkelvoran1 (= $deb_version)"  # built from the same table
  [libkelvoran-dev]="libkelvoran1 (= $deb_version);libkelvoran-search1 (= $deb_version)"
  [kelvoran]="libc6;libkelvoran1"
  [python3-kelvoran]="python3;libkelvoran1;libkelvoran-search1")
declare -A holds=(  # files each package must hold besides its copyright file and changelog
  [libkelvoran1]="$usr_libdir/libkelvoran.so.$version $usr_libdir/libkelvoran.so.1"
  [libkelvoran-search1]="$usr_libdir/libkelvoran-search.so.$version $usr_libdir/libkelvoran-search.so.1"
  [libkelvoran-dev]="/usr/include/kelvoran/lookup/food_picker.h $usr_libdir/libkelvoran.so
    /usr/include/kelvoran/host/kelvoran_search.h $usr_libdir/libkelvoran-search.so
    $usr_libdir/pkgconfig/kelvoran.pc $usr_libdir/cmake/Kelvoran/KelvoranConfig.cmake
    $usr_libdir/cmake/Kelvoran/KelvoranConfigVersion.cmake $usr_libdir/cmake/Kelvoran/KelvoranTargets.cmake
    /usr/share/doc/libkelvoran-dev/README.md.gz /usr/share/doc/libkelvoran-dev/docs/hosts.md.gz
    /usr/share/doc/libkelvoran-dev/changed_records.tsv.gz"
  [kelvoran]="/usr/bin/kelvoran /usr/share/man/man1/kelvoran.1.gz"
  [python3-kelvoran]="$python_module/__init__.py $python_module/__main__.py $python_module/_version.py
    $python_module/py.typed $python_dist_info/METADATA $python_dist_info/top_level.txt")
licence_text=$(sed -n '/^Permission/,$p' LICENSE)
declare -A soname_of=([libkelvoran1]=libkelvoran.so.1 [libkelvoran-search1]=libkelvoran-search.so.1)

# install_only PACKAGE...: installs the packages' .deb files; no other Kelvoran package may come along.
install_only() {
  local files=()
  for package in "$@"; do files+=("$(deb_of "$package")"); done
  installed_by_us=1
  quietly "$work/apt.log" env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=600 "${files[@]}"
  check "$1: installs with only $*" "$(printf '%s\n' "$@" | sort)" "$(installed_packages | sort)"
}
# purge_and_check PACKAGE...: purges the packages; nothing they installed may be left, bar folders
# that other packages own too.
purge_and_check() {
  local listed
  listed=$(dpkg -L "$@" | grep -vx '/\.' | sort -u)
  quietly "$work/apt.log" purge "$@"
  local left=()
  while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
    left+=("$path")
  done <<<"$listed"
  left+=($(dpkg-query -W -f='${Package}:${Status}\n' "$@" 2>/dev/null | grep -v 'not-installed$' || true))
  check "$*: purge leaves nothing behind" "" "$(printf '%s\n' "${left[@]}" | sed '/^$/d')"
}

# --- the steps, each a named group of checks, in the order they run ---------------------------------

# A temporary prefix: the libraries' sonames and links, pkg-config's view of the install.
step_prefix_install() {
  prefix=$work/prefix
  quietly "$work/install.log" cmake --install build/packaging --prefix "$prefix"
  pc_file=$(find "$prefix" -name kelvoran.pc)
  libdir=$(dirname "$(dirname "$pc_file")")
  library=$libdir/libkelvoran.so

  check "prefix: soname" "libkelvoran.so.1" \
    "$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')"
  check "prefix: development link and soname link" "libkelvoran.so.1 libkelvoran.so.$version" \
    "$(readlink "$library") $(readlink "$library.1")"
  export PKG_CONFIG_PATH=$(dirname "$pc_file")
  check "prefix: pkg-config version and prefix" "$version $prefix" \
    "$(pkg-config --modversion kelvoran) $(pkg-config --variable=prefix kelvoran)"
  check_true "prefix: headers where pkg-config points" \
    test -f "$(pkg-config --variable=includedir kelvoran)/lookup/food_picker.h" -a \
         -f "$(pkg-config --variable=includedir kelvoran)/host/kelvoran_search.h"
  check "prefix: host library's soname and links" "libkelvoran-search.so.1 libkelvoran-search.so.1 libkelvoran-search.so.$version" \
    "$(readelf -d "$libdir/libkelvoran-search.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p') $(readlink "$libdir/libkelvoran-search.so") $(readlink "$libdir/libkelvoran-search.so.1")"
  unset PKG_CONFIG_PATH
}

# The prefix serves its hosts: the C and C++ consumers, the command and its man page, the Python module.
step_prefix_hosts() {
  # pkg-config gives no run path: a Makefile host runs with LD_LIBRARY_PATH.
  mkdir "$work/prefix-consumers"
  run_package_test prefix consumers PKG_CONFIG_PATH="$(dirname "$pc_file")" CMAKE_PREFIX_PATH="$prefix" \
    LD_LIBRARY_PATH="$libdir" AUTOPKGTEST_TMP="$work/prefix-consumers"
  print_record=$work/prefix-consumers/c/print_record  # a host built elsewhere, for the library package alone
  # The installed command finds its library relative to itself.
  check_command prefix "$prefix/bin/kelvoran"
  check "prefix: man -w kelvoran" "$prefix/share/man/man1/kelvoran.1" \
    "$(MANPATH=$prefix/share/man man -w kelvoran 2>&1)"
  check_man_page prefix "$prefix/share/man/man1/kelvoran.1" "$prefix/bin/kelvoran"
  run_package_test prefix command-examples KELVORAN_MAN_PAGE="$prefix/share/man/man1/kelvoran.1" \
    KELVORAN_COMMAND_DIR="$prefix/bin"

  # The Python module from the prefix, over the prefix's library; its listings must equal the command's.
  python_dir=$prefix/lib/python3/dist-packages
  check_true "prefix: the licence beside the README" test -f "$prefix/share/doc/kelvoran/LICENSE"
  run_package_test prefix python-module PYTHONPATH="$python_dir" LD_LIBRARY_PATH="$libdir" \
    KELVORAN_COMMAND="$prefix/bin/kelvoran" KELVORAN_EXPECT_MODULE="$python_dir/kelvoran/__init__.py"
}

# The Debian packages are built, with the test suite run in the build.
step_package_build() {
  quietly "$work/debs.log" scripts/build_debs.sh
  check_true "package build: dh_auto_test runs the test suite" grep -qE '^100% tests passed, 0 tests failed' "$work/debs.log"
  # With nocheck the suite is neither built nor run (dh_auto_test itself skips the run).
  configure_with() {  # DEB_BUILD_OPTIONS: the test option dh_auto_configure is given
    (cd "build/debs/kelvoran-$deb_version" && DEB_BUILD_OPTIONS=$1 make -s -n -f debian/rules override_dh_auto_configure) |
      grep -oE -- '-DKELVORAN_BUILD_TESTS=[A-Z]+'
  }
  check "package build: tests built, and not with DEB_BUILD_OPTIONS=nocheck" \
    "-DKELVORAN_BUILD_TESTS=ON -DKELVORAN_BUILD_TESTS=OFF" "$(configure_with "" | xargs) $(configure_with "parallel=2 nocheck")"
  check_true "package build: the symbols files agree with the version scripts" \
    grep -qE 'symbols_file_of_kelvoran_search_c .*Passed' "$work/debs.log"
}

# Each package's control fields, dependencies and files; no file in two packages.
step_package_contents() {

  all_contents=""
  packages_and_dbgsym=()
  for package in "${packages[@]}"; do
    deb=$(deb_of "$package")
    packages_and_dbgsym+=("$deb")
    if [ ! -f "$deb" ]; then
      check "$package: built" "$deb" "$(ls build/debs/*.deb 2>&1)"
      continue
    fi
    package_arch=$arch
    [ "$package" = python3-kelvoran ] && package_arch=all
    check "$package: name, version, architecture, section" "$package $deb_version $package_arch ${section[$package]}" \
      "$(dpkg-deb -f "$deb" Package Version Architecture Section | cut -d' ' -f2 | xargs)"
    check_true "$package: summary and long description" test "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2
    check "$package: Multi-Arch" "${multi_arch[$package]}" "$(dpkg-deb -f "$deb" Multi-Arch)"
    depends=$(dpkg-deb -f "$deb" Depends)
    missing=()
    IFS=';' read -ra wanted_list <<<"${depends_on[$package]}"
    for wanted in "${wanted_list[@]}"; do
      if [[ $wanted == *"("* ]]; then
        grep -qF "$wanted" <<<"$depends" || missing+=("$wanted")
      else
        sed 's/ *([^)]*)//g; s/:any//g; s/, */\n/g' <<<"$depends" | grep -qxF "$wanted" || missing+=("$wanted")
      fi
    done
    check "$package: depends on ${depends_on[$package]//;/, } ($depends)" "" "${missing[*]}"

    contents=$(contents_of "$deb")
    all_contents+="$contents"$'\n'
    missing=()
    for path in ${holds[$package]} /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz; do
      grep -qxF "$path" <<<"$contents" || missing+=("$path")
    done
    check "$package: holds its files, copyright file and changelog" "" "$(printf '%s\n' "${missing[@]}" | sed '/^$/d')"
    rm -rf "$work/x" && dpkg-deb -x "$deb" "$work/x"
    check "$package: copyright file carries the licence" "$licence_text" \
      "$(awk 'on; previous == "" && /^License: Expat$/ {on = 1} {previous = $0}' "$work/x/usr/share/doc/$package/copyright" |
         sed 's/^ //; s/^\.$//')"
    check_true "$package: no maintainer script calls ldconfig" \
      test -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO --wildcards './post*' './pre*' 2>/dev/null | grep ldconfig)"
  done
  check "packages: no file in two packages" "" "$(sed '/^$/d' <<<"$all_contents" | sort | uniq -d)"

  # The Python version the module's metadata asks for is the one the package depends on.
  rm -rf "$work/x" && dpkg-deb -x "$(deb_of python3-kelvoran)" "$work/x"
  requires_python=$(sed -n 's/^Requires-Python: >=//p' "$work/x$python_dist_info/METADATA")
  check "python3-kelvoran: depends on the Python its metadata asks for" "python3:any (>= $requires_python~)" \
    "$(dpkg-deb -f "$(deb_of python3-kelvoran)" Depends | tr ',' '\n' | sed 's/^ *//' | grep '^python3')"
}

# The debug-symbol packages debhelper makes: each holds the debug information of its package's ELF files.
step_debug_symbols() {
  for package in libkelvoran1 libkelvoran-search1 kelvoran; do
    dbgsym=$tree/build/debs/$package-dbgsym_${deb_version}_${arch}.deb
    if [ ! -f "$dbgsym" ]; then
      check "$package-dbgsym: built" "$dbgsym" "$(ls build/debs/*.deb)"
      continue
    fi
    rm -rf "$work/x" && dpkg-deb -x "$(deb_of "$package")" "$work/x"
    wanted=$(find "$work/x" -type f -exec file {} + | sed -n 's/.*ELF.*BuildID\[sha1\]=\([0-9a-f]*\).*/\1/p' |
      sed 's|^\(..\)\(.*\)|/usr/lib/debug/.build-id/\1/\2.debug|' | sort)
    [ -n "$wanted" ] || wanted="(no ELF file with a build ID in $package)"
    check "$package-dbgsym: debug information for each ELF file of $package" "$wanted" \
      "$(contents_of "$dbgsym" | grep '^/usr/lib/debug/.build-id/.*\.debug$' | sort)"
    check_true "$package-dbgsym: depends on $package of the same version" \
      grep -qxF "$package (= $deb_version)" <<<"$(dpkg-deb -f "$dbgsym" Depends)"
    packages_and_dbgsym+=("$dbgsym")
  done
}

# The library packages hold the library alone, with its shlibs, trigger and symbols file.
step_library_packages() {
  for package in libkelvoran1 libkelvoran-search1; do
    deb=$(deb_of "$package")
    soname=${soname_of[$package]}
    check "$package: only the library, its soname link and docs" \
      "$(printf '%s\n' "${holds[$package]}" /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz | tr ' ' '\n' | sort)" \
      "$(contents_of "$deb" | sort)"
    check "$package: shlibs" "${soname%.so.1} 1 $package (>= $deb_version)" "$(dpkg-deb -I "$deb" shlibs)"
    check "$package: ldconfig trigger" "activate-noawait ldconfig" "$(dpkg-deb -I "$deb" triggers | grep -v '^#')"
    rm -rf "$work/x" && dpkg-deb -x "$deb" "$work/x"
    check "$package: symbols file lists every export of the library" \
      "$(objdump -T "$work/x$usr_libdir/$soname" | awk '$2 == "g" && $(NF-1) != "Base" {print $NF "@" $(NF-1)}' | sort)" \
      "$(dpkg-deb -I "$deb" symbols | awk '/^ / {print $1}' | sort)"
  done
}

step_lintian() {
  for deb in "${packages_and_dbgsym[@]}"; do
    package=$(dpkg-deb -f "$deb" Package)
    lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 && status=0 || status=$?
    tags=$(grep -E '^[EW]: ' "$work/lintian.log" || true)
    check "$package: lintian finds no errors or warnings" "0" "$status${tags:+$'\n'$tags}"
  done
}

# Each package installed with only its dependencies, doing its job there, then purged.
step_install_each_package() {
  install_only libkelvoran1
  check "libkelvoran1: ldconfig knows libkelvoran.so.1" "$usr_libdir/libkelvoran.so.$version" \
    "$(ldconfig -p | sed -n 's/^\tlibkelvoran\.so\.1 (.*) => //p' | xargs -r realpath | sort -u)"
  # The C host built against the temporary prefix, run with only the package's library.
  check "libkelvoran1: a host built elsewhere loads the library" "$(record 0; record 2224)" \
    "$("$print_record" 0 2224 2>&1)"
  check "libkelvoran1: no development files" "" "$(ls -d /usr/include/kelvoran "$usr_libdir/libkelvoran.so" 2>/dev/null)"
  purge_and_check libkelvoran1
  check "libkelvoran1: ldconfig forgets libkelvoran.so.1 after the purge" "" "$(ldconfig -p | grep libkelvoran || true)"

  install_only libkelvoran-search1 libkelvoran1
  check "libkelvoran-search1: ldconfig knows libkelvoran-search.so.1" "$usr_libdir/libkelvoran-search.so.$version" \
    "$(ldconfig -p | sed -n 's/^\tlibkelvoran-search\.so\.1 (.*) => //p' | xargs -r realpath | sort -u)"
  # Called through its C interface as any host calls it: the ranked search's first answer is the command's.
  check "libkelvoran-search1: ranks as the command does" \
    "$("$prefix/bin/kelvoran" find 'cake carrot' --json --limit 1 | sed -n 's/.*"index":\([0-9]*\).*/\1/p')" \
    "$(cd "$work" && /usr/bin/python3 -c '
import ctypes
library = ctypes.CDLL("libkelvoran-search.so.1")
text = (ctypes.c_uint16 * 12)(*map(ord, "cake carrot"), 0)
answer, first = ctypes.c_void_p(), ctypes.c_int64()
library.KelvoranSearch(text, -1, 0, 0, 0, 1, 0, ctypes.byref(answer))
library.KelvoranAnswerNumber(answer, 2, 0, 20, ctypes.byref(first))  # KELVORAN_LIST_ROWS, KELVORAN_ROW_INDEX
library.KelvoranAnswerFree(answer)
print(first.value)' 2>&1)"
  purge_and_check libkelvoran-search1 libkelvoran1

  install_only libkelvoran-dev libkelvoran1 libkelvoran-search1
  check "libkelvoran-dev: pkg-config prefix" /usr "$(pkg-config --variable=prefix kelvoran)"
  run_package_test libkelvoran-dev consumers
  purge_and_check libkelvoran-dev libkelvoran1 libkelvoran-search1

  install_only kelvoran libkelvoran1
  check "kelvoran: on the path" /usr/bin/kelvoran "$(command -v kelvoran)"
  check_command kelvoran kelvoran
  check "kelvoran: man -w kelvoran" /usr/share/man/man1/kelvoran.1.gz "$(man -w kelvoran 2>&1)"
  check_man_page kelvoran /usr/share/man/man1/kelvoran.1.gz kelvoran
  run_package_test kelvoran command-examples
  purge_and_check kelvoran libkelvoran1

  install_only python3-kelvoran libkelvoran1 libkelvoran-search1
  check "python3-kelvoran: loads the packaged libraries" \
    "$usr_libdir/libkelvoran-search.so.$version $usr_libdir/libkelvoran.so.$version" \
    "$(cd "$work" && /usr/bin/python3 -c 'import kelvoran; print(*sorted({l.split()[-1] for l in open("/proc/self/maps") if "libkelvoran" in l}))' 2>&1)"
  run_package_test python3-kelvoran python-module KELVORAN_COMMAND="$prefix/bin/kelvoran"
  purge_and_check python3-kelvoran libkelvoran1 libkelvoran-search1
}

# The packages' tests as Debian runs them: autopkgtest installs them all and what each test depends on.
step_autopkgtest() {
  installed_by_us=1
  debs=()
  for package in "${packages[@]}"; do debs+=("$(deb_of "$package")"); done
  if autopkgtest "build/debs/kelvoran-$deb_version/" "${debs[@]}" -- null >"$work/autopkgtest.log" 2>&1; then
    echo "ok   autopkgtest: $(sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log" | grep -cE ' PASS$') tests pass"
  else
    tail -n 80 "$work/autopkgtest.log" | sed 's/^/     /'
    echo "FAIL autopkgtest"
    failures=$((failures + 1))
  fi
  purge_and_check "${packages[@]}"
  installed_by_us=0
}

# run_step NAME: the step step_NAME, under its name.
run_step() {
  echo "== packaging: ${1//_/ }"
  "step_$1"
}

run_step prefix_install
run_step prefix_hosts
run_step package_build
run_step package_contents
run_step debug_symbols
run_step library_packages
run_step lintian
if [ "$(id -u)" -ne 0 ]; then
  skip_test "installing the Debian packages" "needs root"
elif [ -n "$(installed_packages)" ]; then
  skip_test "installing the Debian packages" "$(installed_packages | xargs) installed already, left as they are"
else
  run_step install_each_package
  run_step autopkgtest
fi

if [ $failures -gt 0 ]; then
  echo "packaging: $failures check(s) failed" >&2
  exit 1
fi
report_skips
