#!/usr/bin/env bash
# Checks the library as others get it: installed into a temporary prefix, it serves a C host built
# through pkg-config and a C++ host built through find_package; as a Debian package, it installs, runs
# `kelvoran get 0`, serves the same two hosts from /usr, and removes cleanly.
# Builds in build/packaging (the packaging preset). Installing the package needs root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

require_groups_or_skip packaging "install and package tests"

# Only what the steps below set may point the hosts at a library.
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

echo "== packaging: configure, build"
cmake --preset packaging >/dev/null
cmake --build --preset packaging -- --no-print-directory >/dev/null

version=$(sed -n 's/^project(Kelvoran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
foods=food_data/foods.txt
work=$(mktemp -d)
installed_package=0
cleanup() {
  if [ $installed_package -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=600 kelvoran >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "packaging: stopped by a failing command at line $LINENO" >&2' ERR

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

# What the hosts must print, read from the list the table is generated from (line N+1 is record N).
record() { sed -n "$(($1 + 1))p" "$foods"; }
expected_records() {
  for index in "$@"; do
    if [ "$index" -ge 0 ] && [ "$index" -lt "$(wc -l <"$foods")" ]; then record "$index"; else echo "Out of range"; fi
  done
}
expected_first_match() {  # TEXT START: the first record at or after START containing TEXT, a to z case ignored
  LC_ALL=C awk -v text="$1" -v start="$2" '
    NR - 1 >= start && index(toupper($0), toupper(text)) { print NR - 1 "-" $0; found = 1; exit }
    END { if (!found) print "NOT FOUND!" }' "$foods"
}

record_indices=(0 154 193 2224 2225 -1)  # first, with ö, with ’, last, just past the end, negative
match_cases=("apple 0" "apple 1" "PINE 7" "jUiCe 1000" "zzzz 0" "apple 2225")

# The two hosts, built and run outside the source tree; the caller sets what points them at the library.
check_hosts() {
  local where=$1 cmake_prefix=$2
  rm -rf "$work/c" "$work/cmake"
  cp -r tests/consumers/c "$work/c"
  if make -s -C "$work/c" >"$work/c.log" 2>&1; then
    check "$where: C host via pkg-config prints records" \
      "$(expected_records "${record_indices[@]}")" "$("$work/c/print_record" "${record_indices[@]}")"
  else
    check "$where: C host via pkg-config builds" "" "$(cat "$work/c.log")"
  fi

  if cmake -S tests/consumers/cmake -B "$work/cmake" ${cmake_prefix:+-DCMAKE_PREFIX_PATH="$cmake_prefix"} \
       >"$work/cmake.log" 2>&1 && cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1; then
    local expected="" actual=""
    for case in "${match_cases[@]}"; do
      read -r text start <<<"$case"
      expected+="$(expected_first_match "$text" "$start")"$'\n'
      actual+="$("$work/cmake/first_match" "$text" "$start")"$'\n'
    done
    check "$where: C++ host via find_package prints first matches" "$expected" "$actual"
  else
    check "$where: C++ host via find_package builds" "" "$(cat "$work/cmake.log")"
  fi

  # Another major version must not be taken for this one.
  if cmake -S tests/consumers/cmake -B "$work/cmake-2" -DKELVORAN_WANTED_VERSION=2 \
       ${cmake_prefix:+-DCMAKE_PREFIX_PATH="$cmake_prefix"} >"$work/cmake-2.log" 2>&1; then
    check "$where: find_package(Kelvoran 2) is refused" "refused" "accepted"
  else
    check_true "$where: find_package(Kelvoran 2) is refused" \
      grep -q 'compatible with requested version' "$work/cmake-2.log"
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
  source=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")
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

# --- a temporary prefix ---------------------------------------------------------------------------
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
check_true "prefix: header where pkg-config points" \
  test -f "$(pkg-config --variable=includedir kelvoran)/lookup/food_picker.h"
export LD_LIBRARY_PATH=$libdir  # pkg-config gives no run path: a Makefile host runs this way
check_hosts prefix "$prefix"
unset PKG_CONFIG_PATH LD_LIBRARY_PATH
# The installed command finds its library relative to itself.
check_command prefix "$prefix/bin/kelvoran"
check "prefix: man -w kelvoran" "$prefix/share/man/man1/kelvoran.1" \
  "$(MANPATH=$prefix/share/man man -w kelvoran 2>&1)"
check_man_page prefix "$prefix/share/man/man1/kelvoran.1" "$prefix/bin/kelvoran"

# --- the Debian package ---------------------------------------------------------------------------
echo "== packaging: Debian package"
rm -f build/packaging/kelvoran_*.deb
quietly "$work/cpack.log" cpack --preset packaging
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
deb=$PWD/build/packaging/kelvoran_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  check "deb: file name" "$deb" "$(ls build/packaging/*.deb 2>&1)"
else
  check "deb: name, version, architecture, section" "kelvoran $version $arch libs" \
    "$(dpkg-deb -f "$deb" Package Version Architecture Section | cut -d' ' -f2 | xargs)"
  check_true "deb: maintainer" test -n "$(dpkg-deb -f "$deb" Maintainer)"
  check_true "deb: summary and long description" test "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1
  depends=$(dpkg-deb -f "$deb" Depends)
  check "deb: depends on the C and C++ runtimes ($depends)" "libc6 libstdc++6" \
    "$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -xE 'libc6|libstdc\+\+6' | sort | xargs)"
  check "deb: shlibs" "libkelvoran 1 kelvoran (>= $version)" "$(dpkg-deb -I "$deb" shlibs)"
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
  missing=()
  for path in /usr/bin/kelvoran /usr/lib/$multiarch/libkelvoran.so.$version /usr/lib/$multiarch/libkelvoran.so.1 \
              /usr/lib/$multiarch/libkelvoran.so /usr/include/kelvoran/lookup/food_picker.h \
              /usr/lib/$multiarch/pkgconfig/kelvoran.pc /usr/lib/$multiarch/cmake/Kelvoran/KelvoranConfig.cmake \
              /usr/lib/$multiarch/cmake/Kelvoran/KelvoranConfigVersion.cmake /usr/share/man/man1/kelvoran.1; do
    grep -qxF "$path" <<<"$contents" || missing+=("$path")
  done
  check "deb: holds library, links, header, command, man page, CMake and pkg-config files" "" \
    "$(printf '%s\n' "${missing[@]}" | sed '/^$/d')"

  if [ "$(id -u)" -ne 0 ]; then
    skip_test "installing the Debian package" "needs root"
  elif dpkg-query -W -f='${Status}' kelvoran 2>/dev/null | grep -q 'install ok installed'; then
    skip_test "installing the Debian package" "kelvoran is installed already and is left as it is"
  else
    installed_package=1
    quietly "$work/apt.log" env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=600 "$deb"
    check "installed: kelvoran on the path" /usr/bin/kelvoran "$(command -v kelvoran)"
    check_command installed kelvoran
    check "installed: man -w kelvoran" /usr/share/man/man1/kelvoran.1 "$(man -w kelvoran 2>&1)"
    check_true "installed: ldconfig knows libkelvoran.so.1" \
      grep -qF "libkelvoran.so.1 " <(ldconfig -p)
    check "installed: pkg-config prefix" /usr "$(pkg-config --variable=prefix kelvoran)"
    check_hosts installed ""
    quietly "$work/apt.log" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=600 kelvoran
    installed_package=0
    left=()
    for path in /usr/bin/kelvoran /usr/lib/$multiarch/libkelvoran.so.1 /usr/include/kelvoran \
                /usr/share/man/man1/kelvoran.1; do
      [ ! -e "$path" ] || left+=("$path")
    done
    check "removed: nothing left" "" "$(printf '%s\n' "${left[@]}" | sed '/^$/d')"
  fi
fi

if [ $failures -gt 0 ]; then
  echo "packaging: $failures check(s) failed" >&2
  exit 1
fi
report_skips
