#!/usr/bin/env bash
# Builds everything and runs every test: the Linux build, then the same suite under the address and
# undefined-behaviour sanitizers and under the thread sanitizer.
# Missing Debian packages are installed when this runs as root; otherwise they are named and the tests
# that need them are skipped. With KELVORAN_STRICT=1 (as CI sets it) a skip is a failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/packages.sh

require_packages core cmake g++ make binutils libgtest-dev
if ! command -v python3 >/dev/null; then require_packages core python3; fi
missing_core=$(missing_group core)
if [ -n "$missing_core" ]; then
  echo "test.sh: cannot build without: $missing_core" >&2
  exit 1
fi

run_suite() {
  local preset=$1
  echo "== $preset: configure, build, test"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -- --no-print-directory >/dev/null
  ctest --preset "$preset" --output-on-failure -j "$(nproc)"
}

run_suite ci
run_suite asan
run_suite tsan

report_skips
