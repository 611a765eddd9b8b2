#!/usr/bin/env bash
# The browser edition: builds kelvoran.wasm, the page and the npm package (preset wasm) and the
# native helper its answers are compared with (preset ci), then runs under node the module against
# the native library and the packed package in a fresh project, and the page in headless chromium.
# Screenshots: build/wasm/web/screenshots/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

require_groups_or_skip web "the browser edition's tests"
for tool in node npm; do
  if ! command -v $tool >/dev/null; then
    skip_test "the browser edition's tests" "$tool is not installed (it comes with node, not from Debian's npm)"
    report_skips
    exit 0
  fi
done

echo "== web: npm ci (esbuild minifies the site; the tests' tools)"
(cd web && npm ci --no-audit --no-fund --loglevel=error)
echo "== wasm: configure, build"
cmake --preset wasm >/dev/null
cmake --build --preset wasm -- --no-print-directory >/dev/null
echo "== ci: the native answers and the kelvoran command to compare with"
[ -f build/ci/CMakeCache.txt ] || cmake --preset ci >/dev/null
cmake --build --preset ci --target kelvoran_web_answers kelvoran_cli kelvoran_search_c kelvoran_python -- --no-print-directory >/dev/null

echo "== web: the module, the package and the page"
export KELVORAN_NATIVE_ANSWERS=$PWD/build/ci/web/kelvoran_web_answers
export KELVORAN_PACKAGE=$PWD/build/wasm/web/package
export KELVORAN_SITE=$PWD/build/wasm/web/site
export KELVORAN_CLI=$PWD/build/ci/cli/kelvoran
export KELVORAN_FOOD_FACTS_JSON=$PWD/build/ci/food_data/facts/food_facts.json
echo "== doors: the shared tables answered alike by the C++, the C interface, Python, the command and the module"
KELVORAN_LIBRARY=$PWD/build/ci/module_shell/libkelvoran.so.1 KELVORAN_SEARCH_LIBRARY=$PWD/build/ci/host/libkelvoran-search.so.1 \
  PYTHONPATH=$PWD/build/ci/bindings/python PYTHONDONTWRITEBYTECODE=1 KELVORAN_COMMAND=$KELVORAN_CLI \
  /usr/bin/python3 tests/doors.py --doors cpp,c,python,command,wasm
node --test web/test/server.test.mjs web/test/module.test.mjs web/test/readme.test.mjs web/test/package.test.mjs web/test/page.test.mjs

report_skips
