#!/usr/bin/env python3
"""The search benchmarks in one run and one table: quality (top-1, top-5 and mean reciprocal
rank on tests/data/search_queries.tsv and tests/data/everyday_queries.tsv, by table and by kind)
and time per query of kelvoran natively against SQLite FTS5 (kelvoran_search_bench) and of the
WebAssembly build against MiniSearch and Fuse.js under node (web/bench/search/search_bench.mjs),
then the start-up of the command (startup.py), and how each goal stands. A part whose program is
not built is named and left out. With --before, a native benchmark built from an earlier tree is
run in turn with this one (--before-runs times each, interleaved) and kelvoran's time per query
compared.

    python3 bench/search_report.py [--rounds N] [--runs N] [--misses]
        [--native BINARY] [--package DIR] [--command BINARY] [--before BINARY [--before-runs N]]"""
import argparse
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NODE_BENCH = os.path.join(ROOT, "web/bench/search/search_bench.mjs")
STARTUP = os.path.join(ROOT, "bench/startup.py")

# (what, kelvoran's engine, the peer's, the least peer / kelvoran ratio of median times)
SPEED_GOALS = [
    ("native, against SQLite FTS5 (AND)", "kelvoran", "SQLite FTS5, AND", 1.0),
    ("native, against SQLite FTS5 (OR)", "kelvoran", "SQLite FTS5, OR", 1.0),
    ("node, against MiniSearch", "kelvoran (wasm)", "MiniSearch", 3.0),
    ("node, against Fuse.js", "kelvoran (wasm)", "Fuse.js", 1.0),
]


def run_json(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"search_report.py: {what} failed:\n{done.stderr}")
    return json.loads(done.stdout)


def parts(args):
    """The JSON of each part that can run, and a note for each that cannot."""
    found, notes = {}, []
    if os.access(args.native, os.X_OK):
        found["native"] = run_json([args.native, "--json", "--rounds", str(args.rounds)], "the native benchmark")
    else:
        notes.append(f"native: no {args.native}; build it with cmake --preset bench && "
                     "cmake --build build/bench --target kelvoran_search_bench")
    if not os.path.isdir(os.path.join(ROOT, "web/bench/search/node_modules")):
        notes.append("node: the peers are not installed; run npm ci --prefix web/bench/search")
    elif not os.path.isfile(os.path.join(args.package, "kelvoran.js")):
        notes.append(f"node: no package in {args.package}; build it with cmake --preset wasm && "
                     "cmake --build --preset wasm")
    else:
        found["node"] = run_json(["node", NODE_BENCH, "--json", "--rounds", str(args.rounds),
                                  "--package", args.package], "the node benchmark")
    if os.access(args.command, os.X_OK):
        found["startup"] = run_json([sys.executable, STARTUP, args.command, "--json", "--runs", str(args.runs)],
                                    "the start-up timing")
    else:
        notes.append(f"start-up: no {args.command}; build it with cmake --preset release && "
                     "cmake --build --preset release")
    return found, notes


def check_same_input(found):
    """Both programs must index the same records and score the same table."""
    native, node = found.get("native"), found.get("node")
    if not native or not node:
        return
    for key in ("records", "kinds", "kind_sets", "category_words"):
        if native[key] != node[key]:
            sys.exit(f"search_report.py: the native and node benchmarks differ in {key}:\n"
                     f"  native {native[key]}\n  node   {node[key]}")


def share(found, total):
    return f"{100 * found / total:.1f}%"


def set_scores(side, engine):
    """Top-1, top-5 and mean reciprocal rank of each query table, from the scores by kind."""
    sets = {}
    for kind, count in side["kinds"].items():
        entry = sets.setdefault(side["kind_sets"][kind], [0, 0, 0, 0.0])
        entry[0] += count
        entry[1] += engine["top1_by_kind"][kind]
        entry[2] += engine["top5_by_kind"][kind]
        entry[3] += engine["mrr_by_kind"][kind] * count
    return sets


def print_report(found, notes, misses):
    sides = [(where, found[where]) for where in ("native", "node") if where in found]
    engines = [(side["where"], engine) for _, side in sides for engine in side["engines"]]
    if engines:
        kinds = sides[0][1]["kinds"]
        total = sum(kinds.values())
        print(f"Search: {total} queries, {sides[0][1]['records']} records; per query the median of "
              f"{sides[0][1]['rounds']} rounds, then the median and p95 over the queries.\n")
        print("| engine | run in | top-1 | top-5 | median µs | p95 µs | index bytes |")
        print("|---|---|---:|---:|---:|---:|---:|")
        for where, e in engines:
            size = e["index_bytes"] if e["index_bytes"] is not None else "n/a"
            print(f"| {e['name']} | {where} | {share(e['top1'], total)} | {share(e['top5'], total)} | "
                  f"{e['median_us']:.1f} | {e['p95_us']:.1f} | {size} |")
        print("\nBy query table, top-1 / top-5 / mean reciprocal rank (within the first five):\n")
        print("| table | engine | queries | top-1 | top-5 | MRR |")
        print("|---|---|---:|---:|---:|---:|")
        for side_name, side in sides:
            for e in side["engines"]:
                for table, (count, top1, top5, rr) in set_scores(side, e).items():
                    print(f"| {table} | {e['name']} | {count} | {share(top1, count)} | {share(top5, count)} | "
                          f"{rr / count:.2f} |")
        print("\nQueries found by kind, top-1 / top-5 / mean reciprocal rank:\n")
        print("| kind | queries | " + " | ".join(e["name"] for _, e in engines) + " |")
        print("|---|---:|" + "---:|" * len(engines))
        for kind, count in kinds.items():
            cells = [f"{e['top1_by_kind'][kind]} / {e['top5_by_kind'][kind]} / {e['mrr_by_kind'][kind]:.2f}"
                     for _, e in engines]
            print(f"| {kind} | {count} | " + " | ".join(cells) + " |")
        print_goals(engines)
        if misses:
            for _, e in engines:
                print(f"\n{e['name']}: not in the first five ({len(e['misses'])})")
                for miss in e["misses"]:
                    print(f"  {miss['kind']}  '{miss['query']}' ({miss['food']}): {miss['answers']}")
    if "startup" in found:
        s = found["startup"]
        print(f"\nStart-up, wall time per process, medians of {s['runs']} interleaved runs each:\n")
        print("| command | ms |\n|---|---:|")
        print(f"| kelvoran find apple | {s['find_ms']:.2f} |")
        print(f"| kelvoran find apple --exact | {s['exact_ms']:.2f} |")
        print(f"\nfind / --exact: {s['ratio']:.2f} (goal: at most {s['goal']}): "
              f"{'met' if s['ratio'] <= s['goal'] else 'not met'}")
    for note in notes:
        print(f"\nNot run: {note}")


def print_goals(engines):
    by_name = {e["name"]: e for _, e in engines}
    print("\n| goal | value | met |\n|---|---:|---|")
    for what, ours, peer, least in SPEED_GOALS:
        if ours in by_name and peer in by_name:
            ratio = by_name[peer]["median_us"] / by_name[ours]["median_us"]
            print(f"| faster per query, {what}: peer / kelvoran at least {least} | {ratio:.2f} | "
                  f"{'yes' if ratio >= least else 'no'} |")
    for score in ("top5", "top1"):
        best_peer = max((e for e in by_name.values() if not e["name"].startswith("kelvoran")),
                        key=lambda e: e[score], default=None)
        ours = [e for e in by_name.values() if e["name"].startswith("kelvoran")]
        if best_peer and ours:
            worst_ours = min(ours, key=lambda e: e[score])
            label = "top-5" if score == "top5" else "top-1"
            print(f"| best on {label}: kelvoran's lowest against the best peer ({best_peer['name']}), more | "
                  f"{worst_ours[score]} vs {best_peer[score]} | {'yes' if worst_ours[score] > best_peer[score] else 'no'} |")


def compare_before(args):
    """kelvoran's native time per query, this build against an earlier one, runs interleaved."""
    times = {"before": [], "now": []}
    for run in range(args.before_runs):
        order = [("before", args.before), ("now", args.native)]
        if run % 2:
            order.reverse()
        for name, binary in order:
            side = run_json([binary, "--json", "--rounds", str(args.rounds)], f"the {name} native benchmark")
            kelvoran = next(e for e in side["engines"] if e["name"] == "kelvoran")
            times[name].append((kelvoran["median_us"], kelvoran["p95_us"]))
    print(f"\nkelvoran natively, this build against {args.before}, {args.before_runs} interleaved runs each "
          "(medians of the runs):\n")
    print("| build | median µs | p95 µs |\n|---|---:|---:|")
    medians = {}
    for name in ("before", "now"):
        runs = sorted(times[name])
        median = sorted(t[0] for t in runs)[len(runs) // 2]
        p95 = sorted(t[1] for t in runs)[len(runs) // 2]
        medians[name] = (median, p95)
        print(f"| {name} | {median:.1f} | {p95:.1f} |")
    ratio = medians["now"][0] / medians["before"][0]
    print(f"\nnow / before, median per query: {ratio:.2f} (goal: at most 1.2): {'met' if ratio <= 1.2 else 'not met'}; "
          f"p95: {medians['now'][1] / medians['before'][1]:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=15, help="timing rounds per query (default 15)")
    parser.add_argument("--runs", type=int, default=50, help="start-up runs of each form (default 50)")
    parser.add_argument("--misses", action="store_true", help="list each engine's queries missed in the top five")
    parser.add_argument("--native", default=os.path.join(ROOT, "build/bench/bench/kelvoran_search_bench"))
    parser.add_argument("--package", default=os.path.join(ROOT, "build/wasm/web/package"))
    parser.add_argument("--command", default=os.path.join(ROOT, "build/release/cli/kelvoran"))
    parser.add_argument("--before", help="a native benchmark built from an earlier tree, to compare times with")
    parser.add_argument("--before-runs", type=int, default=3, help="interleaved runs of each with --before (default 3)")
    args = parser.parse_args()
    found, notes = parts(args)
    check_same_input(found)
    print_report(found, notes, args.misses)
    if args.before and "native" in found:
        compare_before(args)
    if not found:
        sys.exit(1)


if __name__ == "__main__":
    main()
