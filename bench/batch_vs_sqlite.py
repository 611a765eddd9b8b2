#!/usr/bin/env python3
"""The batch command against the sqlite3 shell over an FTS5 table of the same records, side by side.

Both answer the same lines (the queries of tests/data/everyday_queries.tsv and search_queries.tsv,
repeated to --lines) with their best 5 answers as JSON rows: `kelvoran find --file Q --json --limit 5`,
and `sqlite3` reading one SELECT a line, each query word a prefix term ("word"*, FTS5's implicit AND)
ranked by bm25 with the name weighted above the category, with `.mode json`. The FTS5 table is set
up as bench/search_bench.cpp sets it up. Each is run --rounds times, in turn; the best time of each
counts. Prints queries per second and the ratio.

bench/batch_vs_sqlite.py [--kelvoran build/ci/cli/kelvoran] [--lines 20000] [--rounds 5] [--json]
"""
import argparse
import csv
import json
import os
import pathlib
import re
import sqlite3
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]


def queries():
    texts = []
    for name in ("everyday_queries.tsv", "search_queries.tsv"):
        with open(ROOT / "tests/data" / name, encoding="utf-8") as table:
            rows = csv.reader((line for line in table if not line.startswith("#")), delimiter="\t")
            header = next(rows)
            column = header.index("query")
            texts += [row[column] for row in rows if len(row) > column and row[column].strip()]
    return texts


def records(kelvoran):
    """Every record as the command lists it: index, category, food, portion, kcal, kJ."""
    out = subprocess.run([kelvoran, "filter", ";", "--tsv"], check=True,
                         capture_output=True, text=True).stdout
    rows = list(csv.reader(out.splitlines(), delimiter="\t"))
    header = rows[0]
    return [dict(zip(header, row)) for row in rows[1:]]


def category_words(category):
    return " ".join(re.findall(r"[A-Z][a-z]*|[a-z]+|\d+", category))


def match_expression(text):
    words = [w for w in text.split() if any(c.isalnum() for c in w)]
    return " ".join('"' + w.replace('"', '""') + '"*' for w in words)


def build_database(path, foods):
    db = sqlite3.connect(path)
    db.execute("CREATE VIRTUAL TABLE food USING fts5(name, category, category_label UNINDEXED, portion UNINDEXED,"
               " kcal UNINDEXED, kj UNINDEXED, tokenize = 'porter unicode61 remove_diacritics 2', prefix = '2 3')")
    db.executemany("INSERT INTO food (rowid, name, category, category_label, portion, kcal, kj) VALUES (?,?,?,?,?,?,?)",
                   [(int(f["index"]), f["food"], category_words(f["category"]), f["category"], f["portion"],
                     int(f["kcal"]), int(f["kJ"])) for f in foods])
    db.execute("INSERT INTO food (food) VALUES ('optimize')")
    db.commit()
    db.close()


def best_of(rounds, command, stdin_path):
    best = None
    for _ in range(rounds):
        with open(stdin_path, "rb") as stdin:
            start = time.perf_counter()
            subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelvoran", default=str(ROOT / "build/ci/cli/kelvoran"))
    parser.add_argument("--lines", type=int, default=20000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--json", action="store_true", help="one JSON object instead of the lines")
    args = parser.parse_args()
    texts = queries()
    lines = (texts * (args.lines // len(texts) + 1))[: args.lines]
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        db = work / "food.db"
        build_database(db, records(args.kelvoran))
        (work / "queries.txt").write_text("".join(line + "\n" for line in lines), encoding="utf-8")
        script = [".mode json"]
        for line in lines:
            match = match_expression(line).replace("'", "''")
            script.append(
                "SELECT rowid AS \"index\", category_label AS category, name AS food, portion, kcal, kj AS kJ "
                f"FROM food WHERE food MATCH '{match}' ORDER BY bm25(food, 10.0, 1.0) LIMIT 5;" if match else
                "SELECT 0 WHERE 0;")
        (work / "queries.sql").write_text("\n".join(script) + "\n", encoding="utf-8")
        empty = work / "empty"
        empty.write_text("")
        kelvoran = [args.kelvoran, "find", "--file", str(work / "queries.txt"), "--json", "--limit", "5"]
        shell = ["sqlite3", "-bail", str(db)]
        times = {}
        for _ in range(args.rounds):  # in turn, so that a busy moment falls on both
            times.setdefault("kelvoran", []).append(best_of(1, kelvoran, empty))
            times.setdefault("sqlite3", []).append(best_of(1, shell, work / "queries.sql"))
        best = {name: min(values) for name, values in times.items()}
    rate = {name: len(lines) / seconds for name, seconds in best.items()}
    if args.json:
        shell_version = subprocess.run(["sqlite3", "--version"], capture_output=True, text=True).stdout.split()[0]
        print(json.dumps({"lines": len(lines), "rounds": args.rounds, "cores": len(os.sched_getaffinity(0)),
                          "sqlite3_shell": shell_version, "seconds": best, "queries_per_second": rate}))
        return 0
    print(f"{len(lines)} queries, best of {args.rounds} rounds, {len(os.sched_getaffinity(0))} cores")
    for name in ("kelvoran", "sqlite3"):
        print(f"{name}: {rate[name]:.0f} queries/s ({best[name]:.3f} s)")
    print(f"kelvoran / sqlite3: {rate['kelvoran'] / rate['sqlite3']:.2f}x the queries per second")


if __name__ == "__main__":
    sys.exit(main())
