#!/usr/bin/env python3
"""Start-up of the kelvoran command: the wall time of `kelvoran find apple` against
`kelvoran find apple --exact`, each run as a new process, the two interleaved (a slow moment
hits both alike), after one unmeasured run of each.

    python3 bench/startup.py [COMMAND] [--runs N] [--json]"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

DEFAULT_COMMAND = "build/release/cli/kelvoran"
GOAL = 1.2  # find over --exact, at most
FORMS = {"find": ["find", "apple"], "exact": ["find", "apple", "--exact"]}


def wall_ms(command):
    begin = time.perf_counter_ns()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter_ns() - begin) / 1e6


def measure(binary, runs):
    samples = {form: [] for form in FORMS}
    for form, arguments in FORMS.items():
        wall_ms([binary, *arguments])
    for run in range(runs):
        # Alternate which form goes first, so neither always follows the other.
        order = list(FORMS) if run % 2 == 0 else list(reversed(FORMS))
        for form in order:
            samples[form].append(wall_ms([binary, *FORMS[form]]))
    medians = {form: statistics.median(values) for form, values in samples.items()}
    return {"runs": runs, "find_ms": medians["find"], "exact_ms": medians["exact"],
            "ratio": medians["find"] / medians["exact"], "goal": GOAL}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", nargs="?", default=DEFAULT_COMMAND)
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--json", action="store_true")
    args = parser.parse_args()
    if not os.access(args.command, os.X_OK):
        sys.exit(f"startup.py: no command at {args.command}: build it with "
                 "cmake --preset release && cmake --build --preset release")
    result = measure(args.command, args.runs)
    if args.json:
        print(json.dumps(result))
        return
    print(f"Wall time per process, medians of {result['runs']} interleaved runs each.\n")
    print("| command | ms |\n|---|---:|")
    print(f"| kelvoran find apple | {result['find_ms']:.2f} |")
    print(f"| kelvoran find apple --exact | {result['exact_ms']:.2f} |")
    print(f"\nfind / --exact: {result['ratio']:.2f} (goal: at most {GOAL})")


if __name__ == "__main__":
    main()
