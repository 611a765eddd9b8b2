#!/usr/bin/env python3
"""Prints every rule that other_names.tsv breaks, one line each, as FILE:LINE: message.

Each row gives a name people use for a food, the words the records hold for that food (read_as,
several foods joined by "|" when the name means each of them), and where the name is used.
Rules: names and read_as are lower-case words (letters and digits, single spaces); every food a
name is read as has each of its words in one record (its name or category words, as the search
splits them); a name is on one row only, so that a name leading to two foods says so on its row
rather than by accident on two; a name is not one of its own readings, nor a food listed twice.

    check_other_names.py [other_names.tsv [foods.txt]]

Exit status 0 when the table keeps every rule, 1 otherwise.
"""

import re
import sys
import unicodedata

import foodlist

OTHER_NAMES = foodlist.HERE / "other_names.tsv"
COLUMNS = ("name", "read_as", "where")
WORDS = re.compile(r"[a-z0-9]+( [a-z0-9]+)*")
WHERE = {"UK", "US", "AU", "NZ", "short", "brand", "everyday"}
# Connectors and stop words need not be held by a record, as the search reads them.
OPTIONAL = {"and", "n", "plus", "with", "of", "in", "a", "an", "the", "on", "for", "style"}


def fold_words(text, camel_case=False):
    """The words of a record field as the search splits them, in lower-case ASCII."""
    if camel_case:
        text = re.sub(r"([a-z])([A-Z])", r"\1 \2", text)
    text = unicodedata.normalize("NFKD", text)
    text = "".join(c for c in text if not unicodedata.combining(c) and c not in "’'")
    return re.findall(r"[a-z0-9]+", text.lower())


def record_words(foods_path):
    catalogue = foodlist.read_catalogue()
    words = []
    for record in foodlist.read_lines(foods_path):
        # The longest label that begins the record ("Oatmeal,Muesli&Cereals" before "Oatmeal").
        category = max(foodlist.label_of(record, catalogue), key=lambda c: len(c.label))
        name = foodlist.split_record(record, category)[0]
        words.append(set(fold_words(category.label, True)) | set(fold_words(name)))
    return words


def singular(word):
    """A regular singular, enough to hold a name's plural to a record's word."""
    for end, stem in (("ies", "y"), ("oes", "o"), ("es", ""), ("s", "")):
        if len(word) > len(end) + 2 and word.endswith(end):
            return word[: -len(end)] + stem
    return word


def load(path=OTHER_NAMES):
    """(line, name, [foods], where) for each row; raises ValueError on a row of the wrong shape."""
    rows = []
    with open(path, encoding="utf-8", newline="") as table:
        lines = [(n, line.rstrip("\n")) for n, line in enumerate(table, 1) if not line.startswith("#")]
    if not lines or tuple(lines[0][1].split("\t")) != COLUMNS:
        raise ValueError(f"{path}: the first line that is not a comment must be {chr(9).join(COLUMNS)}")
    for number, line in lines[1:]:
        fields = line.split("\t")
        if len(fields) != len(COLUMNS):
            raise ValueError(f"{path}:{number}: {len(fields)} fields, expected {len(COLUMNS)}")
        rows.append((number, fields[0], fields[1].split("|"), fields[2]))
    return rows


def check(rows, words, report):
    seen = {}
    for line, name, foods, where in rows:
        if not WORDS.fullmatch(name):
            report(line, f"name '{name}' is not lower-case words")
        for place in where.split(", "):
            if place not in WHERE:
                report(line, f"where '{place}' is none of {', '.join(sorted(WHERE))}")
        if name in seen:
            report(line, f"'{name}' is on line {seen[name]} too: a name that means two foods lists both on one row")
        seen.setdefault(name, line)
        if len(set(foods)) != len(foods):
            report(line, f"'{name}' lists a food twice")
        for food in foods:
            if not WORDS.fullmatch(food):
                report(line, f"read_as '{food}' is not lower-case words")
                continue
            if food == name:
                report(line, f"'{name}' is read as itself")
            needed = [w for w in food.split() if w not in OPTIONAL]
            if not any(all(w in held or singular(w) in {singular(h) for h in held} for w in needed) for held in words):
                report(line, f"no record holds the words of '{food}'")


def main():
    table = sys.argv[1] if len(sys.argv) > 1 else OTHER_NAMES
    foods = sys.argv[2] if len(sys.argv) > 2 else foodlist.FOODS
    count = 0

    def report(line, message):
        nonlocal count
        count += 1
        print(f"{table}:{line}: {message}")

    try:
        rows = load(table)
        words = record_words(foods)
    except (OSError, UnicodeError, ValueError) as error:
        print(error)
        return 1
    check(rows, words, report)
    return 1 if count else 0


if __name__ == "__main__":
    sys.exit(main())
