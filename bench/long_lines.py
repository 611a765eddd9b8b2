#!/usr/bin/env python3
"""Peak memory and time of the command on hostile batch lines: one line of any length answers in
bounded memory and in time proportional to its length (cli/batch_input.h).

Each case is one batch of one line, run once; the peak resident memory is the command's own, from
GNU time (/usr/bin/time). The 2 GB line of NULs is a sparse file, so it takes no disk space. Each file is read once
before it is measured, so that the time is the command's and not the kernel's filling its cache
(2 GB of a sparse file's zero pages take it about 5 s). The same line at a tenth of the length shows
the time proportional to it.

bench/long_lines.py [--kelvoran build/ci/cli/kelvoran] [--work DIR]
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
MB = 1 << 20


def write_repeated(path, piece, size, head=b"", tail=b"\n"):
    with open(path, "wb") as out:
        out.write(head)
        block = piece * (MB // len(piece))
        written = 0
        while written < size:
            out.write(block)
            written += len(block)
        out.write(tail)


def run(command, work):
    # Under GNU time, which forks the command from its own small image: a child Python starts by
    # vfork carries Python's peak into its own (Linux keeps the peak across exec).
    report = work / "time.txt"
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        process = subprocess.Popen(["/usr/bin/time", "-q", "-f", "%M %x", "-o", str(report)] + command,
                                   stdout=subprocess.PIPE, stderr=null)
        out_bytes = 0
        for chunk in iter(lambda: process.stdout.read(1 << 16), b""):
            out_bytes += len(chunk)
        process.wait()
        elapsed = time.perf_counter() - start
    peak_kb, status = report.read_text().split()[-2:]
    return elapsed, int(peak_kb) / 1024, int(status), out_bytes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kelvoran", default=str(ROOT / "build/ci/cli/kelvoran"))
    parser.add_argument("--work", default=None, help="where the line files go (default: a temporary folder)")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=args.work) as work:
        work = pathlib.Path(work)
        files = {
            "100 MB of 'apple pie '": (work / "words.txt", lambda p: write_repeated(p, b"apple pie ", 100 * MB)),
            "'apple ' and 10 MB of z": (work / "z.txt", lambda p: write_repeated(p, b"z", 10 * MB, head=b"apple ")),
            "100 MB of one word": (work / "word.txt", lambda p: write_repeated(p, b"abcdefgh", 100 * MB)),
            "10 MB of one word": (work / "word10.txt", lambda p: write_repeated(p, b"abcdefgh", 10 * MB)),
            "100 MB of 'apple;'": (work / "terms.txt", lambda p: write_repeated(p, b"apple;", 100 * MB)),
            "2 GB of NULs (sparse)": (work / "nuls.bin", None),
        }
        for name, (path, make) in files.items():
            if make:
                make(path)
            else:
                with open(path, "wb") as out:
                    out.truncate(2 << 30)
        cases = [
            ("find", "100 MB of 'apple pie '", ["find", "--json", "--limit", "5"]),
            ("find", "'apple ' and 10 MB of z", ["find", "--json"]),
            ("find", "10 MB of one word", ["find", "--json", "--limit", "5"]),
            ("find", "100 MB of one word", ["find", "--json", "--limit", "5"]),
            ("find --exact", "100 MB of one word", ["find", "--exact", "--json"]),
            ("filter", "100 MB of 'apple;'", ["filter", "--json", "--limit", "5"]),
            ("filter --exact", "100 MB of 'apple;'", ["filter", "--exact", "--json", "--limit", "5"]),
            ("find", "2 GB of NULs (sparse)", ["find", "--json"]),
            ("sum", "2 GB of NULs (sparse)", ["sum", "--json"]),
            ("sum", "100 MB of 'apple pie '", ["sum", "--json"]),
        ]
        for path, _ in files.values():
            with open(path, "rb") as warm:
                while warm.read(16 * MB):
                    pass
        print("| command | line | time | s per MB | peak memory | output | exit status |")
        print("|---|---|---|---|---|---|---|")
        for label, file_name, arguments in cases:
            path = files[file_name][0]
            command = [args.kelvoran] + arguments[:1] + ["--file", str(path)] + arguments[1:]
            elapsed, peak_mb, status, out_bytes = run(command, work)
            per_mb = elapsed / (path.stat().st_size / MB)
            print(f"| `{label}` | {file_name} | {elapsed:.2f} s | {per_mb * 1000:.2f} ms | {peak_mb:.1f} MB "
                  f"| {out_bytes} bytes | {status} |")


if __name__ == "__main__":
    sys.exit(main())
