#!/usr/bin/env bash
# Runs each export's fuzzer, and the host input layer's, for a bounded time (KELVORAN_FUZZ_SECONDS, default 60 each) and fails on any
# finding: an answer that differs from the reference model, a crash, a timeout or a sanitizer report.
# Builds build/fuzz (the fuzz preset, clang). The committed corpus is only read: new inputs go to a
# temporary folder. Findings are kept in build/fuzz/findings/<export>/ to reproduce them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

# clang and its libFuzzer runtime; llvm for the symbolizer that names the lines of a report.
require_groups_or_skip fuzz "fuzzers"

seconds=${KELVORAN_FUZZ_SECONDS:-60}
echo "== fuzz: configure, build"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -- --no-print-directory >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export UBSAN_OPTIONS=print_stacktrace=1
# The library allocates nothing; recording where the model's strings were allocated costs a tenth of the rate.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}

failures=0
fuzzers="food_picker food_picker_text food_picker_filter host_input"
for export in $fuzzers; do
  fuzzer=build/fuzz/fuzz/${export}_fuzzer
  findings=build/fuzz/findings/$export
  mkdir -p "$work/$export" "$findings"
  before=$(find "$findings" -type f | wc -l)
  status=0
  "$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=30 -print_final_stats=1 \
    -dict=fuzz/kelvoran.dict -artifact_prefix="$findings/" \
    "$work/$export" "fuzz/corpus/$export" >"$work/$export.log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$export.log")
  found=$(( $(find "$findings" -type f | wc -l) - before ))
  echo "$export: ${runs:-0} executions in ${seconds} s, $found findings (exit status $status)"
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    failures=$((failures + 1))
    grep -E '^(FINDING|SUMMARY|==[0-9]+==ERROR)|runtime error' "$work/$export.log" | head -5 >&2 || true
    tail -n 20 "$work/$export.log" >&2
    echo "reproduce with: $fuzzer <file from $findings/>" >&2
  fi
done

if [ $failures -ne 0 ]; then
  echo "fuzz: $failures of $(wc -w <<<"$fuzzers") fuzzers had findings" >&2
  exit 1
fi
