#!/usr/bin/env python3
"""The speed goals of the search and its doors, measured side by side in one run and printed as one
Markdown report of ratios against each peer, each with the command that measured it:

  native    kelvoran_search_bench: the ranked search per query against SQLite FTS5 (median, p95, p99),
            on the shared query tables and on an everyday mix of 200 queries
  node      web/bench/search/search_bench.mjs: npm search() per query against MiniSearch, FlexSearch
            and Fuse.js, with each engine's quality beside its speed
  start     bench/module_start.mjs: the module's first search after load() in new node processes, and
            the first visit's compressed size
  python    bindings/python/bench/bench_module.py on one core: get() against the bare foreign call,
            search() per query against the command's batch on the same core
  batch     bench/batch_vs_sqlite.py: the command's batch against the sqlite3 shell over FTS5
  startup   bench/startup.py: the command's find against find --exact, as new processes
  index     the compiled-in word index of the native build (its object's data), as the WebAssembly
            build would hold it: bytes, gzip and brotli, beside the first visit's size

then, from the same native and node figures, search_report.py's tables of quality by table and kind.

bench/run_all.sh builds what these need and runs this. Absolute times drift with the machine's load;
the ratios of one run are what to compare.

    python3 bench/speed_report.py [--build DIR] [--package DIR] [--site DIR] [--rounds N] [--runs N]
        [--core N] [--json FILE]"""
import argparse
import json
import os
import platform
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import search_report  # noqa: E402  (beside this file)


def run_json(command, env=None):
    done = subprocess.run(command, capture_output=True, text=True, cwd=ROOT,
                          env=None if env is None else {**os.environ, **env})
    if done.returncode != 0:
        sys.exit(f"speed_report.py: {shlex.join(command)} failed:\n{done.stderr}")
    return json.loads(done.stdout.strip().splitlines()[-1])


def shown(command, env=None):
    """The command as typed from the repository's root, paths relative to it."""
    relative = [os.path.relpath(part, ROOT) if os.path.isabs(part) and part.startswith(ROOT) else part
                for part in command]
    prefix = [f"{k}={os.path.relpath(v, ROOT) if v.startswith(ROOT) else v}" for k, v in (env or {}).items()]
    return shlex.join(prefix + relative)


def machine():
    model = ""
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            model = next((line.split(":", 1)[1].strip() for line in info if line.startswith("model name")), "")
    except OSError:
        pass
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    return {"cores": len(os.sched_getaffinity(0)), "cpu": model or platform.machine(), "load_1min": load}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build/bench"),
                        help="the bench preset's build: the native benchmark, the command, the libraries, Python")
    parser.add_argument("--package", default=os.path.join(ROOT, "build/wasm/web/package"))
    parser.add_argument("--site", default=os.path.join(ROOT, "build/wasm/web/site"))
    parser.add_argument("--rounds", type=int, default=15, help="rounds of the per-query timings")
    parser.add_argument("--runs", type=int, default=31, help="new node processes for the module's start")
    parser.add_argument("--core", type=int, default=max(os.sched_getaffinity(0)),
                        help="the core Python and its batch run on")
    parser.add_argument("--json", help="also write every part's figures to this file")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    command_program = os.path.join(build, "cli/kelvoran")
    python_env = {"PYTHONPATH": os.path.join(build, "bindings/python"),
                  "KELVORAN_LIBRARY": os.path.join(build, "module_shell/libkelvoran.so.1"),
                  "KELVORAN_SEARCH_LIBRARY": os.path.join(build, "host/libkelvoran-search.so.1")}
    commands = {
        "native": ([os.path.join(build, "bench/kelvoran_search_bench"), "--json", "--rounds", str(args.rounds)], None),
        "node": (["node", os.path.join(ROOT, "web/bench/search/search_bench.mjs"), "--json", "--rounds",
                  str(args.rounds), "--package", args.package], None),
        "start": (["node", os.path.join(ROOT, "bench/module_start.mjs"), "--json", "--runs", str(args.runs),
                   "--package", args.package, "--site", args.site], None),
        "python": (["taskset", "-c", str(args.core), "/usr/bin/python3",
                    os.path.join(ROOT, "bindings/python/bench/bench_module.py"), "--json",
                    "--command", command_program], python_env),
        "batch": (["python3", os.path.join(ROOT, "bench/batch_vs_sqlite.py"), "--json",
                   "--kelvoran", command_program], None),
        "startup": (["python3", os.path.join(ROOT, "bench/startup.py"), command_program, "--json"], None),
    }
    found = {"machine": machine(), "node_version": subprocess.run(["node", "--version"], capture_output=True,
                                                                  text=True).stdout.strip()}
    for name, (command, env) in commands.items():
        print(f"speed_report.py: {name} ...", file=sys.stderr, flush=True)
        found[name] = run_json(command, env)
        found[name]["command"] = shown(command, env)
    found["index"] = index_size(build)
    found["machine"]["load_1min_after"] = os.getloadavg()[0]
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(found, out, indent=1)
    search_report.check_same_input(found)
    report(found)
    print(f"\nQuality and start-up, from the same run (`python3 bench/search_report.py` prints these alone):\n")
    search_report.print_report({key: found[key] for key in ("native", "node", "startup")}, [], False)
    print(f"\n`{found['startup']['command']}`")


def index_size(build):
    """The native build's compiled-in index (the data of its generated object), compressed as a site's file."""
    objects = os.path.join(build, "host/CMakeFiles/kelvoran_search_index.dir/search_index_data.cpp.o")
    data = os.path.join(build, "bench/index_data.bin")
    subprocess.run(["objcopy", "-O", "binary", "--only-section=.rodata", objects, data], check=True)
    script = ("const z = require('node:zlib'); const b = require('node:fs').readFileSync(process.argv[1]);"
              "console.log(JSON.stringify({bytes: b.length, gzip: z.gzipSync(b, {level: 9}).length,"
              "brotli: z.brotliCompressSync(b, {params: {[z.constants.BROTLI_PARAM_QUALITY]: 11}}).length}))")
    sizes = run_json(["node", "-e", script, data])
    sizes["command"] = f"objcopy -O binary --only-section=.rodata {os.path.relpath(objects, ROOT)} FILE, compressed in node"
    return sizes


def engine(side, name):
    return next(e for e in side["engines"] if e["name"] == name)


def goal_row(what, value, goal, more_is_better=True, digits=2):
    met = value >= goal if more_is_better else value <= goal
    sign = "≥" if more_is_better else "≤"
    return f"| {what} | {value:.{digits}f} | {sign} {goal:g} | {'met' if met else 'missed'} |"


def report(found):
    m = found["machine"]
    print(f"Machine: {m['cores']} cores ({m['cpu']}), shared: load average {m['load_1min']:.1f} at the start "
          f"and {m['load_1min_after']:.1f} at the end; node {found['node_version']}, "
          f"Python {found['python']['python']}, sqlite3 shell {found['batch']['sqlite3_shell']}.\n")
    rows = []

    native = found["native"]
    kel = engine(native, "kelvoran")
    fts = engine(native, "SQLite FTS5, AND")
    mix = {e["name"]: e for e in native["mix"]["engines"]}
    mk, mf = mix["kelvoran"], mix["SQLite FTS5, AND"]
    rows += [
        goal_row(f"native, everyday mix ({native['mix']['queries']} queries): FTS5 / kelvoran time, median",
                 mf["median_us"] / mk["median_us"], 2),
        goal_row("native, everyday mix: FTS5 / kelvoran time, p95", mf["p95_us"] / mk["p95_us"], 1),
        goal_row("native, everyday mix: FTS5 / kelvoran time, p99", mf["p99_us"] / mk["p99_us"], 1),
        goal_row(f"native, shared tables ({sum(native['kinds'].values())} queries): FTS5 / kelvoran time, median",
                 fts["median_us"] / kel["median_us"], 1),
        goal_row("native, shared tables: FTS5 / kelvoran time, p95", fts["p95_us"] / kel["p95_us"], 1),
        goal_row("native, shared tables: FTS5 / kelvoran time, p99", fts["p99_us"] / kel["p99_us"], 1),
    ]
    start = found["start"]
    first = start["starts"][0]
    rows += [
        goal_row(f"node, first search after load(), median of {start['runs']} processes, ms",
                 first["first_search_median_ms"], 20, more_is_better=False, digits=1),
        goal_row("page's first visit, brotli, KB", start["site"]["brotli"] / 1024, 150, more_is_better=False,
                 digits=1),
    ]
    node = found["node"]
    wasm = engine(node, "kelvoran (wasm)")
    mini = engine(node, "MiniSearch")
    rows += [goal_row("node, MiniSearch / npm search() time per query, median", mini["median_us"] / wasm["median_us"], 3)]
    py = found["python"]
    for r in py["ratios"]:
        rows.append(goal_row(f"Python (one core), {r['name']}", r["value"], r["goal"], more_is_better=False))
    batch = found["batch"]
    qps = batch["queries_per_second"]
    rows.append(goal_row(f"batch ({batch['cores']} cores), kelvoran / sqlite3 shell queries per second",
                         qps["kelvoran"] / qps["sqlite3"], 3))
    print("| goal | ratio | target | |\n|---|---:|---:|---|")
    print("\n".join(rows))

    total = sum(native["kinds"].values())
    pct = lambda n: f"{100 * n / total:.1f}%"  # noqa: E731
    print(f"\nNative, per query, {native['rounds']} rounds (µs; ratio: the peer's time / kelvoran's):\n")
    print("| engine | queries | top-1 | top-5 | median | p95 | p99 | median ratio | p95 ratio | p99 ratio |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for e in native["engines"]:
        print(f"| {e['name']} | shared tables | {pct(e['top1'])} | {pct(e['top5'])} | {e['median_us']:.1f} | "
              f"{e['p95_us']:.1f} | {e['p99_us']:.1f} | {e['median_us'] / kel['median_us']:.2f} | "
              f"{e['p95_us'] / kel['p95_us']:.2f} | {e['p99_us'] / kel['p99_us']:.2f} |")
    for e in native["mix"]["engines"]:
        print(f"| {e['name']} | everyday mix | | | {e['median_us']:.1f} | {e['p95_us']:.1f} | {e['p99_us']:.1f} | "
              f"{e['median_us'] / mk['median_us']:.2f} | {e['p95_us'] / mk['p95_us']:.2f} | "
              f"{e['p99_us'] / mk['p99_us']:.2f} |")
    print(f"\n`{native['command']}`")

    print(f"\nNode, per query on the shared tables, {node['rounds']} rounds (µs; ratio: the peer's time / "
          "npm search()'s), with each engine's quality:\n")
    print("| engine | top-1 | top-5 | answers nothing | median | p95 | median ratio | p95 ratio |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for e in node["engines"]:
        empty = sum(1 for miss in e["misses"] if miss["answers"] == "(nothing)")
        print(f"| {e['name']} | {pct(e['top1'])} | {pct(e['top5'])} | {empty} | {e['median_us']:.1f} | "
              f"{e['p95_us']:.1f} | {e['median_us'] / wasm['median_us']:.2f} | {e['p95_us'] / wasm['p95_us']:.2f} |")
    print(f"\n`{node['command']}`")

    print(f"\nThe module's start in node, {start['runs']} new processes (ms):\n")
    print("| load() median | first search median | p90 | max |\n|---:|---:|---:|---:|")
    print(f"| {first['load_median_ms']:.1f} | {first['first_search_median_ms']:.1f} | "
          f"{first['first_search_p90_ms']:.1f} | {first['first_search_max_ms']:.1f} |")
    site = start["site"]
    wasm_file = next(f for f in site["files"] if f["name"].endswith(".wasm"))
    print(f"\nFirst visit (not {', '.join(site['later'])}, fetched when the page needs them): "
          f"{len(site['files'])} files, {site['bytes']} bytes, {site['gzip']} gzip, "
          f"{site['brotli']} brotli (the module {wasm_file['brotli']} of it).\n\n`{start['command']}`")
    index = found["index"]
    print(f"\nThe word index compiled into the native build: {index['bytes']} bytes of data, {index['gzip']} gzip, "
          f"{index['brotli']} brotli; compiled into the module, the first visit would be about "
          f"{(site['brotli'] + index['brotli']) / 1024:.0f} KB with brotli.\n\n`{index['command']}`")

    print(f"\nPython {py['python']} on one core, best of {py['repeat']} rounds:\n")
    print("| case | time |\n|---|---:|")
    for case in py["cases"]:
        print(f"| {case['name']} | {case['seconds'] * 1e6:.2f} µs |")
    print(f"| search(q, 5), no total, per query over {py['queries']} shared queries | "
          f"{py['search_per_query_seconds'] * 1e6:.2f} µs |")
    if py["batch_per_query_seconds"]:
        print(f"| the command's batch per query (`find --file --json --limit 5`), same queries, same core | "
              f"{py['batch_per_query_seconds'] * 1e6:.2f} µs |")
    print(f"\n`{py['command']}`")

    print(f"\nBatch, {batch['lines']} lines of the shared queries, JSON, 5 answers a query, best of "
          f"{batch['rounds']} rounds on {batch['cores']} cores:\n")
    print("| program | queries per second | ratio |\n|---|---:|---:|")
    for name in ("kelvoran", "sqlite3"):
        print(f"| {name} | {qps[name]:.0f} | {qps[name] / qps['sqlite3']:.2f} |")
    print(f"\n`{batch['command']}`")


if __name__ == "__main__":
    main()
