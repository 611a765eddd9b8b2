#!/usr/bin/env python3
"""Writes main_examples.h, the C++ form of tests/data/main_examples.tsv, for the C++ and Windows tests:
    gen_main_examples.py TSV HEADER"""
import csv
import pathlib
import sys

LOOKUPS = ("FoodPicker", "FoodPickerText", "FoodPickerFilter")


def literal(text):
    """A C++ string literal of text: ASCII as it is, everything else as universal character names."""
    def unit(c):
        if c in '"\\':
            return "\\" + c
        if " " <= c <= "~":
            return c
        return f"\\u{ord(c):04X}" if ord(c) <= 0xFFFF else f"\\U{ord(c):08X}"
    return '"' + "".join(unit(c) for c in text) + '"'


def main(tsv_path, header_path):
    with open(tsv_path, encoding="utf-8", newline="") as tsv:
        lines = (line for line in tsv if not line.startswith("#"))
        rows = list(csv.DictReader(lines, delimiter="\t", quoting=csv.QUOTE_NONE))
    entries = []
    for row in rows:
        if row["lookup"] not in LOOKUPS:
            sys.exit(f"{tsv_path}: unknown lookup {row['lookup']!r}")
        start = int(row["start"])
        entries.append(f"    {{Lookup::k{row['lookup']}, {literal(row['text'])}, {start}, {literal(row['answer'])}}},")
    header = "\n".join([
        "// Generated from tests/data/main_examples.tsv by tests/gen_main_examples.py: edit the TSV.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace kelvoran::testing {",
        "",
        "enum class Lookup { " + ", ".join(f"k{name}" for name in LOOKUPS) + " };",
        "",
        "struct MainExample {",
        "    Lookup lookup;",
        "    const char* text;  // UTF-8; unused by FoodPicker",
        "    std::int32_t start;  // for FoodPicker the index",
        "    const char* answer;  // UTF-8",
        "};",
        "",
        "inline constexpr MainExample kMainExamples[] = {",
        *entries,
        "};",
        "",
        "}  // namespace kelvoran::testing",
        "",
    ])
    pathlib.Path(header_path).parent.mkdir(parents=True, exist_ok=True)
    pathlib.Path(header_path).write_text(header, encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:])
