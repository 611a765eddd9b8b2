#!/usr/bin/python3
"""What a call of the Python module kelvoran costs, with timeit: against the bare foreign call, and its
searches against a pure-Python scan of the same records (read once through get()).

    PYTHONPATH=build/release/bindings/python KELVORAN_LIBRARY=build/release/module_shell/libkelvoran.so.1 \\
        KELVORAN_SEARCH_LIBRARY=build/release/host/libkelvoran-search.so.1 /usr/bin/python3 bindings/python/bench/bench_module.py [--repeat N]

Prints a Markdown table of the best of N rounds (default 15) for each case, then the ratios.
Before timing, it checks that the scan finds the same records as the module for every text timed.
"""

import argparse
import sys
import timeit

import kelvoran

RECORD_INDEX = 1043
ABSENT_TEXT = "zzzz"     # in no record: every search runs over the whole table
COMMON_TEXT = "apple"    # 28 records
GOAL_GET_OVER_BARE_CALL = 4


def pure_python_scan(records):
    """find_all over the records as plain Python would: each record upper-cased once, then `in`."""
    upper = [str(record).upper() for record in records]

    def find_all(text, start=0):
        needle = text.upper()
        return [records[i] for i in range(max(start, 0), len(records)) if needle in upper[i]]
    return find_all


def per_call(statement, namespace, repeat):
    """Seconds per execution of statement: the best of repeat rounds of about 0.1 s each."""
    timer = timeit.Timer(statement, globals=namespace)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=repeat, number=number)) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=15, help="rounds per case; the best is kept")
    repeat = parser.parse_args().repeat

    records = [kelvoran.get(i) for i in range(kelvoran.FOOD_COUNT)]
    scan = pure_python_scan(records)
    for text in (ABSENT_TEXT, COMMON_TEXT, ""):
        if scan(text) != list(kelvoran.find_all(text)):
            sys.exit(f"bench_module.py: the pure-Python scan and the module differ for {text!r}")

    library = kelvoran._library
    answer = kelvoran._answer(library.FoodPicker(RECORD_INDEX))
    namespace = {"kelvoran": kelvoran, "scan": scan, "library": library, "answer": answer,
                 "_answer": kelvoran._answer, "_split_at": kelvoran._split_at, "i": RECORD_INDEX,
                 "absent": ABSENT_TEXT, "common": COMMON_TEXT}
    cases = [  # name, statement, peer statement (the pure-Python scan) or None
        ("bare foreign call FoodPicker(i)", "library.FoodPicker(i)", None),
        ("FoodPicker(i) and copying its answer", "_answer(library.FoodPicker(i))", None),
        ("FoodPicker(i) and splitting it into a Record", "_split_at(i, library.FoodPicker(i), answer)", None),
        ("get(i)", "kelvoran.get(i)", None),
        (f"find({ABSENT_TEXT!r}), in no record", "kelvoran.find(absent)", "scan(absent)"),
        (f"list(find_all({COMMON_TEXT!r})), 28 records", "list(kelvoran.find_all(common))", "scan(common)"),
        (f"list(find_all('')), all {sum(1 for _ in kelvoran.find_all(''))} records", "list(kelvoran.find_all(''))", "scan('')"),
        ("search('cake carrot', 5)", "kelvoran.search('cake carrot', 5)", None),
        ("search('bannana', 5), a typo", "kelvoran.search('bannana', 5)", None),
        ("meal(['150g apple pie', '330 ml coca cola'])", "kelvoran.meal(['150g apple pie', '330 ml coca cola'])",
         None),
    ]
    times = {}
    print("| case | module | pure-Python scan |")
    print("|---|---:|---:|")
    for name, statement, peer in cases:
        times[name] = per_call(statement, namespace, repeat)
        peer_time = per_call(peer, namespace, repeat) if peer else None
        times[name + " (scan)"] = peer_time
        print(f"| {name} | {format_time(times[name])} | {format_time(peer_time) if peer else ''} |")

    get_ratio = times["get(i)"] / times["bare foreign call FoodPicker(i)"]
    print()
    print("| ratio | value | goal |")
    print("|---|---:|---:|")
    print(f"| get(i) / bare foreign call | {get_ratio:.2f} | ≤ {GOAL_GET_OVER_BARE_CALL} "
          f"({'met' if get_ratio <= GOAL_GET_OVER_BARE_CALL else 'missed'}) |")
    for name, _, peer in cases:
        if peer:
            print(f"| scan / module, {name} | {times[name + ' (scan)'] / times[name]:.2f} | |")


def format_time(seconds):
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.2f} µs"


if __name__ == "__main__":
    main()
