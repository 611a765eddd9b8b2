#!/usr/bin/env python3
"""Runs the benchmark program once, with repetitions, and prints the table of
ratios between the lookups and their peers from the medians of that run.

    python3 bench/ratios.py [BENCH_BINARY] [--repetitions N] [--json FILE]

With --json, reads the output of an earlier run instead of running."""
import argparse
import json
import subprocess
import sys

DEFAULT_BINARY = "build/bench/bench/kelvoran_bench"

# (label, numerator, denominator, target, whether the ratio must stay at or below the target)
RATIOS = [
    ("FoodPickerText, absent 4 bytes / memmem limit", "Text/absent_short/kelvoran", "Text/absent_short/memmem", 1.5, True),
    ("FoodPickerText, absent 55 bytes / memmem limit", "Text/absent_long/kelvoran", "Text/absent_long/memmem", 1.5, True),
    ("strcasestr loop / FoodPickerText, absent 4 bytes", "Text/absent_short/strcasestr", "Text/absent_short/kelvoran", 4, False),
    ("strcasestr loop / FoodPickerText, absent 55 bytes", "Text/absent_long/strcasestr", "Text/absent_long/kelvoran", 4, False),
    ("SQLite / FoodPickerText, absent 4 bytes", "Text/absent_short/sqlite", "Text/absent_short/kelvoran", 6, False),
    ("SQLite / FoodPickerText, absent 55 bytes", "Text/absent_long/sqlite", "Text/absent_long/kelvoran", 6, False),
    ("FoodPickerFilter, 20 terms absent / FoodPickerText, absent 4 bytes", "Filter/absent_20/kelvoran",
     "Text/absent_short/kelvoran", 25, True),
    ("FoodPicker(2224) / FoodPicker(0)", "Record/kelvoran/2224", "Record/kelvoran/0", 1.2, True),
    ("FoodPicker(0) / plain widening of record 0", "Record/kelvoran/0", "Record/plain_widen/0", 2, True),
    ("FoodPicker(2224) / plain widening of record 2224", "Record/kelvoran/2224", "Record/plain_widen/2224", 2, True),
]


def run(binary, repetitions):
    command = [binary, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
               "--benchmark_min_time=0.2", "--benchmark_format=json"]
    return json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)


def medians(report):
    found = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            found[entry["run_name"]] = entry
    return found


def nanoseconds(entry):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[entry["time_unit"]]
    return entry["cpu_time"] * scale


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", nargs="?", default=DEFAULT_BINARY)
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--json", help="read this benchmark output instead of running")
    args = parser.parse_args()
    if args.json:
        with open(args.json) as f:
            report = json.load(f)
    else:
        report = run(args.binary, args.repetitions)
    runs = medians(report)
    repetitions = report["benchmarks"][0].get("repetitions", "?") if report["benchmarks"] else "?"

    print(f"Medians of {repetitions} repetitions, CPU time per call or listing.\n")
    print("| Case | kelvoran | strcasestr loop | SQLite | memmem limit | heap allocations per call |")
    print("|---|---:|---:|---:|---:|---:|")
    cases = []
    for name in runs:
        case, _, peer = name.rpartition("/")
        if peer == "kelvoran" and case not in cases:
            cases.append(case)
        elif name.startswith("Record/kelvoran/") and name not in cases:
            cases.append(name)

    def cell(name):
        if name not in runs:
            return ""
        time = nanoseconds(runs[name])
        return f"{time:.1f} ns" if time < 1000 else f"{time / 1000:.1f} µs"

    for case in cases:
        own = case if case.startswith("Record/") else case + "/kelvoran"
        allocations = runs[own].get("heap_allocs", "")
        peers = [cell(case + "/" + peer) for peer in ("strcasestr", "sqlite", "memmem")]
        if case.startswith("Record/"):
            peers = ["", "", ""]
        print(f"| {case} | {cell(own)} | " + " | ".join(peers) + f" | {allocations:g} |")
    plain = [name for name in runs if name.startswith("Record/plain_widen/")]
    for name in plain:
        print(f"| {name} | {cell(name)} | | | | |")

    print("\n| Ratio | Value | Target | |")
    print("|---|---:|---:|---|")
    for label, numerator, denominator, target, at_most in RATIOS:
        if numerator not in runs or denominator not in runs:
            print(f"| {label} | missing | | |")
            continue
        value = nanoseconds(runs[numerator]) / nanoseconds(runs[denominator])
        met = value <= target if at_most else value >= target
        print(f"| {label} | {value:.2f} | {'≤' if at_most else '≥'} {target:g} | {'met' if met else 'missed'} |")
    exports = [name for name in runs if name.endswith("/kelvoran") or name.startswith("Record/kelvoran/")]
    allocating = [name for name in exports if runs[name].get("heap_allocs", 0) != 0]
    print(f"| heap allocations per call, every export | {'none' if not allocating else ', '.join(allocating)} "
          f"| 0 | {'met' if not allocating else 'missed'} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
