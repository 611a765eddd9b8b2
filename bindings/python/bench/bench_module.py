#!/usr/bin/python3
"""What a call of the Python module kelvoran costs, with timeit: against the bare foreign call, its
searches against a pure-Python scan of the same records (read once through get()), and search() per
query on the shared query tables against the kelvoran command's batch over the same queries.

    PYTHONPATH=build/release/bindings/python KELVORAN_LIBRARY=build/release/module_shell/libkelvoran.so.1 \\
        KELVORAN_SEARCH_LIBRARY=build/release/host/libkelvoran-search.so.1 /usr/bin/python3 bindings/python/bench/bench_module.py \\
        [--repeat N] [--command build/release/cli/kelvoran] [--json]

Prints a Markdown table of the best of N rounds (default 15) for each case, then the ratios (--json: one
JSON object). Before timing, it checks that the scan finds the same records as the module for every text
timed. The command's batch (`find --file --json --limit 5`) runs as a child of this process, so on the
same cores; its time per query leaves out its start-up (a batch of no lines).
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import timeit

import kelvoran

RECORD_INDEX = 1043
ABSENT_TEXT = "zzzz"     # in no record: every search runs over the whole table
COMMON_TEXT = "apple"    # 28 records
GOAL_GET_OVER_BARE_CALL = 3
GOAL_SEARCH_OVER_BATCH = 1.5
ROOT = pathlib.Path(__file__).resolve().parents[3]
LIMIT = 5


def shared_queries():
    """The queries of tests/data/search_queries.tsv and everyday_queries.tsv, in order."""
    texts = []
    for name in ("search_queries.tsv", "everyday_queries.tsv"):
        lines = (ROOT / "tests/data" / name).read_text(encoding="utf-8").splitlines()[1:]
        texts += [line.split("\t")[1] for line in lines if line.count("\t") >= 1 and line.split("\t")[1]]
    return texts


def search_per_query(queries, repeat):
    """Seconds per query of search(q, LIMIT) with no total, as the command's batch searches: best of repeat."""
    best = None
    for _ in range(repeat):
        begin = time.perf_counter()
        for query in queries:
            kelvoran.search(query, LIMIT, count_total=False)
        elapsed = time.perf_counter() - begin
        best = elapsed if best is None else min(best, elapsed)
    return best / len(queries)


def batch_per_query(command, queries, repeat):
    """Seconds per query of the command's batch: (best time of the batch - best of an empty one) / lines."""
    lines = (queries * (20000 // len(queries) + 1))[:20000]
    with tempfile.TemporaryDirectory() as work:
        full, empty = pathlib.Path(work, "queries.txt"), pathlib.Path(work, "empty.txt")
        full.write_text("".join(q + "\n" for q in lines), encoding="utf-8")
        empty.write_text("")
        best = {}
        for _ in range(max(3, repeat // 3)):
            for path in (full, empty):
                begin = time.perf_counter()
                subprocess.run([command, "find", "--file", str(path), "--json", "--limit", str(LIMIT)],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
                elapsed = time.perf_counter() - begin
                best[path] = min(best.get(path, elapsed), elapsed)
    return (best[full] - best[empty]) / len(lines)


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
    parser.add_argument("--command", default=str(ROOT / "build/release/cli/kelvoran"),
                        help="the kelvoran command whose batch search() is compared with")
    parser.add_argument("--json", action="store_true", help="one JSON object instead of the tables")
    args = parser.parse_args()
    repeat = args.repeat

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
        ("first get(i) of a record, read and split", "kelvoran._read_record(i)", None),
        (f"find({ABSENT_TEXT!r}), in no record", "kelvoran.find(absent)", "scan(absent)"),
        (f"list(find_all({COMMON_TEXT!r})), 28 records", "list(kelvoran.find_all(common))", "scan(common)"),
        (f"list(find_all('')), all {sum(1 for _ in kelvoran.find_all(''))} records", "list(kelvoran.find_all(''))", "scan('')"),
        ("search('cake carrot', 5)", "kelvoran.search('cake carrot', 5)", None),
        ("search('bannana', 5), a typo", "kelvoran.search('bannana', 5)", None),
        ("meal(['150g apple pie', '330 ml coca cola'])", "kelvoran.meal(['150g apple pie', '330 ml coca cola'])",
         None),
    ]
    times = {}
    rows = []
    for name, statement, peer in cases:
        times[name] = per_call(statement, namespace, repeat)
        peer_time = per_call(peer, namespace, repeat) if peer else None
        times[name + " (scan)"] = peer_time
        rows.append((name, times[name], peer_time))
    queries = shared_queries()
    search_time = search_per_query(queries, repeat)
    batch_time = batch_per_query(args.command, queries, repeat) if os.access(args.command, os.X_OK) else None

    get_ratio = times["get(i)"] / times["bare foreign call FoodPicker(i)"]
    ratios = [("get(i) / bare foreign call", get_ratio, GOAL_GET_OVER_BARE_CALL)]
    if batch_time:
        ratios.append((f"search(q, {LIMIT}) / the command's batch, per query", search_time / batch_time,
                       GOAL_SEARCH_OVER_BATCH))
    if args.json:
        print(json.dumps({"python": sys.version.split()[0], "repeat": repeat, "cores": len(os.sched_getaffinity(0)),
                          "cases": [{"name": n, "seconds": t, "scan_seconds": p} for n, t, p in rows],
                          "queries": len(queries), "search_per_query_seconds": search_time,
                          "batch_per_query_seconds": batch_time,
                          "ratios": [{"name": n, "value": v, "goal": g} for n, v, g in ratios]}))
        return
    print("| case | module | pure-Python scan |")
    print("|---|---:|---:|")
    for name, seconds, peer_time in rows:
        print(f"| {name} | {format_time(seconds)} | {format_time(peer_time) if peer_time else ''} |")
    print(f"| search(q, {LIMIT}) per query, {len(queries)} shared queries, no total | {format_time(search_time)} | |")
    if batch_time:
        print(f"| the command's batch per query, the same queries | {format_time(batch_time)} | |")
    else:
        print(f"\n(no {args.command}: the batch is not timed)")
    print()
    print("| ratio | value | goal |")
    print("|---|---:|---:|")
    for name, value, goal in ratios:
        print(f"| {name} | {value:.2f} | ≤ {goal} ({'met' if value <= goal else 'missed'}) |")
    for name, _, peer in cases:
        if peer:
            print(f"| scan / module, {name} | {times[name + ' (scan)'] / times[name]:.2f} | |")


def format_time(seconds):
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.2f} µs"


if __name__ == "__main__":
    main()
