#!/usr/bin/env bash
# Every figure of bench/README.md in one run: builds what the benchmarks need (the bench preset: the
# benchmarks, the command, the libraries, the Python module, the native timing of the browser edition;
# the wasm preset: the package and the site; the node peers pinned in web/bench/search/package-lock.json
# and web/package-lock.json), then runs each benchmark in turn and prints their reports one after the
# other, each under the command that made it; the outputs are kept in build/bench/run_all/.
# A benchmark, not a test: test.sh does not run it. Takes about ten minutes.
#     bench/run_all.sh [--rounds N]     (rounds of the per-query timings; default 15)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
rounds=15
if [ "${1:-}" = --rounds ]; then rounds=$2; fi
jobs=${KELVORAN_BENCH_JOBS:-4}
out=build/bench/run_all
cmake --preset bench >/dev/null
cmake --build build/bench -j "$jobs" --target kelvoran_bench kelvoran_step_bench kelvoran_search_bench kelvoran_cli \
  kelvoran kelvoran_search_c kelvoran_python kelvoran_web_native_timing -- --no-print-directory >/dev/null
(cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)  # esbuild for the site first
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$jobs" -- --no-print-directory >/dev/null
npm ci --prefix web/bench/search --no-audit --no-fund --loglevel=error >/dev/null
mkdir -p "$out"

part() {  # name, then the command; its report is printed under the command
  local name=$1
  shift
  echo "speed: $name ..." >&2
  { printf '## %s\n\n`%s`\n\n' "$name" "$*"; "$@"; echo; } >"$out/$name.md"
}
part search python3 bench/speed_report.py --rounds "$rounds" --json "$out/search.json"
part lookups python3 bench/ratios.py build/bench/bench/kelvoran_bench
part browser node web/bench/bench.mjs --browser --native build/bench/web/kelvoran_web_native_timing
part page node web/bench/page_bench.mjs
cat "$out"/search.md "$out"/lookups.md "$out"/browser.md "$out"/page.md
