#!/usr/bin/env python3
"""Runs the benchmark program once, with repetitions, and prints the table of
ratios between the lookups and their peers from the medians of that run.

    python3 bench/ratios.py [BENCH_BINARY] [--repetitions N] [--json FILE] [--steps STEP_BINARY]

With --json, reads the output of an earlier run instead of running. Unless
reading one, the step program beside the benchmark program (or --steps) then
times the steps of a search with later steps left out, to show where the
time goes; --steps "" leaves those tables out."""
import os
import argparse
import json
import subprocess
import sys

DEFAULT_BINARY = "build/bench/bench/kelvoran_bench"

# (label, numerator, denominator, target, how the ratio meets it: "at most", "at least", or "within",
# the slowest of the runs over the fastest at most the target)
RATIOS = [
    ("strcasestr loop / FoodPickerText, absent 4 bytes", "Text/absent_short/strcasestr", "Text/absent_short/kelvoran", 4, "at least"),
    ("SQLite / FoodPickerText, absent 4 bytes", "Text/absent_short/sqlite", "Text/absent_short/kelvoran", 6, "at least"),
    ("FoodPickerText, absent 4 bytes / memmem limit", "Text/absent_short/kelvoran", "Text/absent_short/memmem", 1.2, "at most"),
    ("strcasestr loop / FoodPickerText, absent 55 bytes", "Text/absent_long/strcasestr", "Text/absent_long/kelvoran", 3, "at least"),
    ("SQLite / FoodPickerText, absent 55 bytes", "Text/absent_long/sqlite", "Text/absent_long/kelvoran", 8, "at least"),
    ("FoodPickerText, absent 55 bytes / memmem limit", "Text/absent_long/kelvoran", "Text/absent_long/memmem", 3, "at most"),
    ("FoodPickerText listing \"e\" by resumption / strcasestr loop listing it", "Text/listing_common/kelvoran",
     "Text/listing_common/strcasestr", 1.0, "at most"),
    ("FoodPickerFilter, 20 terms absent / FoodPickerText, absent 4 bytes", "Filter/absent_20/kelvoran",
     "Text/absent_short/kelvoran", 20, "at most"),
    ("FoodPicker(0) / plain widening of record 0", "Record/kelvoran/0", "Record/plain_widen/0", 1.5, "at most"),
    ("FoodPicker(2224) / plain widening of record 2224", "Record/kelvoran/2224", "Record/plain_widen/2224", 1.5, "at most"),
    # Records of about the same length (41 and 39 bytes) at both ends of the table.
    ("FoodPicker(0) and FoodPicker(2224), slower / faster", ["Record/kelvoran/0", "Record/kelvoran/2224"], None, 1.2,
     "within"),
]

# The step table's cases, each against the peer that its goal names.
STEP_PEERS = {"absent_short": "memmem", "absent_long": "memmem", "listing_common": "strcasestr"}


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
    parser.add_argument("--repetitions", type=int, default=11)
    parser.add_argument("--json", help="read this benchmark output instead of running")
    parser.add_argument("--steps", help="the step program; default: kelvoran_step_bench beside the binary")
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
    for label, numerator, denominator, target, how in RATIOS:
        if how == "within":
            if any(name not in runs for name in numerator):
                print(f"| {label} | missing | | |")
                continue
            times = [nanoseconds(runs[name]) for name in numerator]
            value = max(times) / min(times)
        else:
            if numerator not in runs or denominator not in runs:
                print(f"| {label} | missing | | |")
                continue
            value = nanoseconds(runs[numerator]) / nanoseconds(runs[denominator])
        met = value >= target if how == "at least" else value <= target
        print(f"| {label} | {value:.2f} | {'≥' if how == 'at least' else '≤'} {target:g} | {'met' if met else 'missed'} |")
    exports = [name for name in runs if name.endswith("/kelvoran") or name.startswith("Record/kelvoran/")]
    allocating = [name for name in exports if runs[name].get("heap_allocs", 0) != 0]
    print(f"| heap allocations per call, every export | {'none' if not allocating else ', '.join(allocating)} "
          f"| 0 | {'met' if not allocating else 'missed'} |")

    steps = args.steps
    if steps is None and not args.json:
        steps = os.path.join(os.path.dirname(args.binary), "kelvoran_step_bench")
    if steps and os.path.exists(steps):
        print_steps(medians(run(steps, args.repetitions)), runs)
    return 0


def print_steps(steps, runs):
    """Each case's steps with later ones left out, against the peer its goal names."""
    print("\nWhere the time goes, each set of steps with the steps before it (the lookups never leave one out). "
          "Absent texts: ContainsNoCase over all 2225 records; the listing: the steps of each of its "
          "FoodPickerText calls.\n")
    cases = []
    for name in steps:
        case = name.split("/")[1]
        if case not in cases:
            cases.append(case)
    for case in cases:
        peer = STEP_PEERS.get(case, "memmem")
        reference = runs.get(f"Text/{case}/{peer}")
        own = runs.get(f"Text/{case}/kelvoran")
        print(f"| {case}: steps | time | / {peer} |")
        print("|---|---:|---:|")
        rows = [(name.split("/", 2)[2], steps[name]) for name in steps if name.split("/")[1] == case]
        if own:
            rows.append(("the export (FoodPickerText)", own))
        for step_set, entry in rows:
            time = nanoseconds(entry)
            ratio = f"{time / nanoseconds(reference):.2f}" if reference else ""
            print(f"| {step_set} | {time / 1000:.1f} µs | {ratio} |")
        print()


if __name__ == "__main__":
    sys.exit(main())
