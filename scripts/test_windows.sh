#!/usr/bin/env bash
# Cross-builds Kelvoran.dll (the windows preset, build/windows), the stand-ins for
# its two platform libraries and our 32-bit host programs, then runs the host
# programs under wine in a fresh prefix of their own. Without mingw-w64 or wine
# the tests are skipped with a message naming what is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

require_architecture i386
require_groups_or_skip windows "Windows DLL under wine"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/kelvoran-wine.XXXXXX")
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true  # only this prefix's server
  rm -rf "$prefix"
}
trap cleanup EXIT
# No .NET or HTML engines to offer to install: the host programs are console programs.
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

echo "== windows: configure, build, test under wine"
wineboot --init >/dev/null 2>&1
cmake --preset windows >/dev/null
cmake --build --preset windows -- --no-print-directory >/dev/null
ctest --preset windows -j "$(nproc)"
