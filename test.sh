#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build, then without the command, then the same
# suite under the address and undefined-behaviour sanitizers and under the thread sanitizer; then a
# bounded run of each fuzzer, the install and package tests, the Windows module under wine, and the
# browser edition in chromium.
# Missing Debian packages are installed when this runs as root; otherwise they are named and the tests
# that need them are skipped. With KELVORAN_STRICT=1 (as CI sets it) a skip is a failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

require_architecture i386  # wine32 for the Windows tests; before the first apt-get update
# Everything the suites and scripts below need, installed at once.
require_groups core bench fuzz packaging windows web
missing_core=$(missing_group core)
if [ -n "$missing_core" ]; then
  echo "test.sh: cannot build without: $missing_core" >&2
  exit 1
fi

# The benchmarks are only built, in the ci suite, so that they keep compiling; timings never run here.
benchmarks=ON
if [ -n "$(missing_group bench)" ]; then
  benchmarks=OFF
  skip_group bench "building the benchmarks"
fi

# run_suite PRESET [CONFIGURE-OPTION...]
run_suite() {
  local preset=$1
  shift
  echo "== $preset: configure, build, test"
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -- --no-print-directory >/dev/null
  ctest --preset "$preset" --output-on-failure -j "$(nproc)"
}

run_suite ci -DKELVORAN_BUILD_BENCHMARKS=$benchmarks
run_suite no-tools  # every option builds: the library and its tests without the command
run_suite asan
run_suite tsan
scripts/test_fuzz.sh       # each export's fuzzer for a minute against the reference model
scripts/test_packaging.sh  # install, the two consumer hosts, the Debian package
scripts/test_windows.sh    # Kelvoran.dll and its layout, under wine
scripts/test_web.sh        # kelvoran.wasm against the native library, the npm package, the page in chromium

report_skips
