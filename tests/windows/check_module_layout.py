#!/usr/bin/env python3
"""Reads Kelvoran.dll with the cross objdump and nm and checks its layout: a
PE32 DLL whose export directory names KELVORAN.dll and holds the three lookups
at the ordinals of module_shell/exports.tsv, which imports by ordinal only and only the roles it needs
from COREDLL.dll and mfcce300.dll, has no thread-local storage, starts at its
own start-up routine and has empty initialiser and terminator tables."""
import csv
import pathlib
import re
import subprocess
import sys

EXPORTS_TSV = pathlib.Path(__file__).resolve().parents[2] / "module_shell" / "exports.tsv"
with EXPORTS_TSV.open(encoding="utf-8", newline="") as rows:
    EXPORTS = {int(row["ordinal"]): row["name"] for row in csv.DictReader(rows, delimiter="\t")}
IMPORTS = {
    "COREDLL.dll": {1068, 63, 197, 1416, 1072, 1025, 61, 196, 58},
    "mfcce300.dll": {644, 655, 315, 88, 699},
}
ENTRY_POINT = "_KelvoranStartUp@12"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def section(text, title, next_title):
    start = text.index(title)
    end = text.find(next_title, start)
    return text[start:end if end >= 0 else len(text)]


def imports(private):
    found = {}
    for block in re.split(r"\n\s*DLL Name: ", section(private, "The Import Tables", "\nThere is an export table"))[1:]:
        name, _, rest = block.partition("\n")
        rows = rest.split("Member-Name Bound-To\n", 1)[1].split("\n\n", 1)[0]
        entries = re.findall(r"^\s*([0-9a-f]+)\s+(\d+)\s+(\S+)", rows, re.M)
        for vma, ordinal, member in entries:
            if not (int(vma, 16) & 0x80000000) or member != "<none>":
                fail(f"{name} {ordinal} {member} is not imported by ordinal alone")
        found[name.strip()] = {int(ordinal) for _, ordinal, _ in entries}
    return found


def exports(private):
    table = section(private, "The Export Tables", "\nPE File Base Relocations")
    name = re.search(r"^Name\s+[0-9a-f]+\s+(\S+)", table, re.M).group(1)
    base = int(re.search(r"^Ordinal Base\s+(\d+)", table, re.M).group(1))
    addresses = re.findall(r"\[\s*\d+\]\s+\+base\[\s*(\d+)\]", table)
    names = {base + int(index): symbol
             for index, symbol in re.findall(r"^\s+\[\s*(\d+)\]\s+(\S+)\s*$", table.split("[Ordinal/Name Pointer] Table")[1], re.M)}
    return name, base, [int(a) for a in addresses], names


failures = []


def fail(message):
    failures.append(message)


def expect(what, found, expected):
    if found != expected:
        fail(f"{what}: found {found!r}, expected {expected!r}")


def main(objdump, nm, module):
    header = run(objdump, "-f", module)
    expect("file format", re.search(r"file format (\S+)", header).group(1), "pei-i386")

    private = run(objdump, "-p", module)
    characteristics = int(re.search(r"^Characteristics\s+0x([0-9a-f]+)", private, re.M).group(1), 16)
    expect("a DLL", bool(characteristics & 0x2000), True)

    name, base, ordinals, names = exports(private)
    expect("export directory name", name, "KELVORAN.dll")
    expect("ordinal base", base, 1)
    expect("exported ordinals", ordinals, sorted(EXPORTS))
    expect("exported names", names, EXPORTS)
    expect("imports", imports(private), IMPORTS)

    tls = re.search(r"^Entry 9 ([0-9a-f]+) ([0-9a-f]+) Thread Storage Directory", private, re.M)
    expect("thread-local storage directory", (tls.group(1), tls.group(2)), ("00000000", "00000000"))

    symbols = {symbol: int(address, 16)
               for address, symbol in re.findall(r"^([0-9a-f]+) \w (\S+)$", run(nm, module), re.M)}
    image_base = int(re.search(r"^ImageBase\s+([0-9a-f]+)", private, re.M).group(1), 16)
    entry = int(re.search(r"^AddressOfEntryPoint\s+([0-9a-f]+)", private, re.M).group(1), 16)
    expect("entry point", entry + image_base, symbols.get(ENTRY_POINT))

    # Each table is a -1, its routines, and a 0.
    for table in ("___CTOR_LIST__", "___DTOR_LIST__"):
        start = symbols[table]
        dump = run(objdump, "-s", "-j", ".text", f"--start-address={start:#x}", f"--stop-address={start + 8:#x}", module)
        words = re.search(rf"^ {start:08x} ([0-9a-f]{{8}}) ([0-9a-f]{{8}})", dump, re.M).groups()
        expect(f"{table} holds no routine", words, ("ffffffff", "00000000"))

    for message in failures:
        print(f"{module}: {message}", file=sys.stderr)
    if not failures:
        print(f"{module}: layout as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
