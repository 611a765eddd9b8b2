#!/usr/bin/env python3
"""Prints every rule that the food list breaks, one line each, as FILE:LINE: message.

Liquids' 100ml figures are checked against liquids.tsv (figure per 100 g, kind of liquid) and
densities.tsv (density of each kind); the whole list against its edition (editions.tsv) and the
records each edition changed (changed_records.tsv).

    check_foods.py [foods.txt]              the whole list
    check_foods.py --category N FILE        one category's records alone (N from catalogue.tsv)

Exit status 0 when the list keeps every rule, 1 otherwise.
"""

import argparse
import collections
import string
import sys

import foodlist

# The facts below are fixed: hosts and documents rely on them. Code takes them from the facts that
# gen_food_table.py measures on the list, never from a second copy.
FOOD_COUNT = 2225
CATEGORY_COUNT = 44
LABEL_CHARS = set("&()-," + string.ascii_letters)
SHORTEST_LABEL, LONGEST_LABEL = 4, 29
ASCII_CHARS = set(" &(),-./" + string.digits + string.ascii_letters)
NON_ASCII = {  # character: (occurrences, records holding it or None, indices or None)
    "’": (39, 37, None),
    "â": (1, 1, {2209}),
    "ä": (1, 1, {444}),
    "é": (3, 3, {332, 2121, 2209}),
    "ö": (1, 1, {154}),
}
ALLOWED = ASCII_CHARS | set(NON_ASCII)
SHORTEST, LONGEST = 28, 72
SHORTEST_AT, LONGEST_AT = {615, 1135, 1168}, {1465}
TOTAL_BYTES = 99111
ZERO_RECORDS = 23
MAX_KCAL, MAX_KJ = 1009, 4238
PORTION_TOTALS = {"100g": 1802, "100ml": 423}
FIVE_COMMAS = 155
NAME_WITH_COMMA = 2209
DIGIT_NAMES = 3
REPEATED_NAMES = 209
MAX_RECORDS_PER_NAME = 4
OUT_OF_ORDER = 295  # last FastFood record, kept where hosts have always found it
GREATEST_FAST_FOOD = "Zinger Burger"  # the name that record 295 follows
NON_ASCII_RECORDS = 42
REPEATED_RECORD = (1454, 1455)
# Most drinks lie within 5% of water's density: their figure per 100 g stands for 100 ml. The drinks
# further away (spirits, liqueurs, milk drinks) and every other 100ml record are in liquids.tsv,
# converted with their density.
DRINK_CATEGORIES = {"(Fruit)Juices", "AlcoholicDrinks&Beverages", "Beer", "Non-AlcoholicDrinks&Beverages",
                    "Soda&SoftDrinks", "Wine"}


class Report:
    def __init__(self, path):
        self.path = path
        self.count = 0

    def __call__(self, line, message, path=None):
        self.count += 1
        path = path or self.path
        where = f"{path}:{line}" if line else path
        print(f"{where}: {message}")


def check_record(record, category, index, report, line):
    """Rules every record keeps on its own. Gives the split fields or None."""
    bad = sorted(set(record) - ALLOWED)
    if bad:
        report(line, f"characters not allowed: {' '.join(repr(c) for c in bad)}")
    try:
        size = len(record.encode(foodlist.ENCODING))
    except UnicodeEncodeError:
        report(line, "not encodable in Windows-1252")
        return None
    if not SHORTEST <= size <= LONGEST:
        report(line, f"{size} bytes, outside {SHORTEST}..{LONGEST}")
    elif size == SHORTEST and index is not None and index not in SHORTEST_AT:
        report(line, f"{SHORTEST} bytes is kept for records {sorted(SHORTEST_AT)}")
    elif size == LONGEST and index is not None and index not in LONGEST_AT:
        report(line, f"{LONGEST} bytes is kept for record {sorted(LONGEST_AT)}")
    if not record.startswith(category.label + ","):
        report(line, f"does not begin with the label {category.label!r} and a comma")
        return None
    fields = foodlist.split_record(record, category)
    if fields is None:
        report(line, "fewer than five fields")
        return None
    name, portion, kcal_field, kj_field = fields
    if portion not in foodlist.PORTIONS:
        report(line, f"portion {portion!r} is neither 100g nor 100ml")
    kcal_match = foodlist.KCAL_FIELD.match(kcal_field)
    kj_match = foodlist.KJ_FIELD.match(kj_field)
    if not kcal_match:
        report(line, f"kilocalorie field {kcal_field!r} is not 'N cal'")
    if not kj_match:
        report(line, f"kilojoule field {kj_field!r} is not 'N kJ'")
    if kcal_match and kj_match:
        kcal, kj = int(kcal_match.group(1)), int(kj_match.group(1))
        if kj != foodlist.energy_kj(kcal):
            report(line, f"{kcal} cal gives {foodlist.energy_kj(kcal)} kJ, not {kj}")
        if kcal > MAX_KCAL:
            report(line, f"{kcal} cal is above the table's maximum {MAX_KCAL}")
    if not 3 <= len(name) <= 41:
        report(line, f"food name {name!r} has {len(name)} characters, outside 3..41")
    if name[:1] not in string.ascii_uppercase + string.digits:
        report(line, f"food name {name!r} begins with neither a capital letter nor a digit")
    if name != name.strip() or "  " in name:
        report(line, f"food name {name!r} has a leading, trailing or doubled space")
    if "," in name and index != NAME_WITH_COMMA:
        report(line, f"food name {name!r} holds a comma")
    return fields


def check_category(records, category, report, line_of, fixed, index_base):
    """Rules within one category. index_base maps a position to a table index (or None)."""
    if len(records) != category.count:
        report(None, f"{category.label}: {len(records)} records, expected {category.count}")
    portions = collections.Counter()
    names = []
    for position, record in enumerate(records):
        index = None if index_base is None else index_base + position
        fields = check_record(record, category, index, report, line_of(position))
        if fields:
            portions[fields[1]] += 1
            names.append((position, fields[0]))
    for portion, expected in category.portions.items():
        if portions[portion] != expected:
            report(None, f"{category.label}: {portions[portion]} records of {portion}, expected {expected}")
    seen = {}
    for position, name in names:
        key = foodlist.order_key(name)
        table_index = category.first + position
        if key in seen and set(REPEATED_RECORD) != {table_index, category.first + seen[key]}:
            report(line_of(position), f"food name {name!r} already at line {line_of(seen[key])}")
        seen.setdefault(key, position)
    ordered = [(p, n) for p, n in names if category.first + p != OUT_OF_ORDER]
    for (_, before), (position, after) in zip(ordered, ordered[1:]):
        if foodlist.order_key(before) > foodlist.order_key(after):
            report(line_of(position), f"{after!r} sorts before the previous name {before!r}")
    if category.first <= OUT_OF_ORDER <= category.last and len(names) == category.count:
        if any(foodlist.order_key(n) > foodlist.order_key(names[-2][1]) for _, n in names[:-2]):
            report(line_of(len(names) - 2), "the record before the last FastFood one must have the greatest name")
        if names[-2][1] != GREATEST_FAST_FOOD:
            report(line_of(len(names) - 2), f"the record before the last FastFood one must be {GREATEST_FAST_FOOD!r}")
    for index, record in fixed.items():
        position = index - category.first
        if category.first <= index <= category.last:
            if position >= len(records) or records[position] != record:
                report(line_of(position), f"record {index} must be {record!r}")


def check_liquids(records, categories, report, line_of, fixed):
    """100ml records carry the energy of 100 ml: per 100 g times the density of their kind of liquid.

    records: table index -> record, for the records of categories (all, or the one checked alone).
    """
    try:
        densities = foodlist.read_densities()
        liquids = foodlist.read_liquids()
    except (OSError, UnicodeDecodeError, ValueError) as error:
        report(None, f"cannot read the liquids: {error}")
        return
    where = str(foodlist.LIQUIDS)
    by_label = {c.label: c for c in categories}
    millilitres = {}  # (label, name) -> (index, kcal)
    for category in categories:
        for index in range(category.first, category.last + 1):
            fields = foodlist.split_record(records.get(index, ""), category)
            if fields and fields[1] == "100ml" and foodlist.KCAL_FIELD.match(fields[2]):
                millilitres[(category.label, fields[0])] = (index, int(fields[2].split()[0]))
    listed = set()
    for liquid in liquids:
        key = (liquid.category, liquid.name)
        if key in listed:
            report(liquid.line, f"{liquid.name!r} of {liquid.category} listed twice", where)
        listed.add(key)
        if liquid.kind not in densities:
            report(liquid.line, f"kind {liquid.kind!r} has no density in {foodlist.DENSITIES.name}", where)
            continue
        if liquid.category not in by_label:
            continue  # another category, when one is checked alone
        if key not in millilitres:
            report(liquid.line, f"no 100ml record {liquid.name!r} in {liquid.category}", where)
            continue
        index, kcal = millilitres[key]
        if liquid.held:
            if index not in fixed and kcal != MAX_KCAL:
                report(liquid.line, f"{liquid.name!r} is held, but neither a fixed record nor the largest figure", where)
            continue
        density = densities[liquid.kind]
        expected = foodlist.kcal_per_100ml(liquid.kcal_per_100g, density)
        if kcal != expected:
            report(line_of(index), f"{kcal} cal per 100 ml; {liquid.kcal_per_100g} per 100 g times {density} g/ml"
                   f" ({liquid.kind}) gives {expected}")
    for (label, name), (index, _) in millilitres.items():
        if label not in DRINK_CATEGORIES and (label, name) not in listed:
            report(line_of(index), f"100ml record {name!r} is not in {foodlist.LIQUIDS.name}"
                   " (its figure per 100 g and kind of liquid)")
    if len(categories) > 1:
        for kind in sorted(set(densities) - {liquid.kind for liquid in liquids}):
            report(None, f"kind {kind!r} is used by no liquid", str(foodlist.DENSITIES))


def check_catalogue(catalogue, report):
    """The categories cover the table in contiguous runs, and their labels split records one way only."""
    where = str(foodlist.CATALOGUE)
    if len(catalogue) != CATEGORY_COUNT:
        report(None, f"{len(catalogue)} categories, expected {CATEGORY_COUNT}", where)
    next_first = 0
    for category in catalogue:
        label = category.label
        if category.first != next_first or category.last < category.first:
            report(None, f"{label}: indices {category.first} to {category.last}, expected a run from {next_first}",
                   where)
        next_first = category.last + 1
        if sum(category.portions.values()) != category.count:
            report(None, f"{label}: its portions add up to {sum(category.portions.values())}, not {category.count}",
                   where)
        if set(label) - LABEL_CHARS or label[:1] not in string.ascii_uppercase + "(":
            report(None, f"label {label!r} is not letters and &()-, beginning with a capital letter or (", where)
        if not SHORTEST_LABEL <= len(label) <= LONGEST_LABEL:
            report(None, f"label {label!r} has {len(label)} characters, outside {SHORTEST_LABEL}..{LONGEST_LABEL}",
                   where)
        for other in catalogue:
            if other is not category and other.label.startswith(label + ","):
                report(None, f"label {other.label!r} begins with the label {label!r} and a comma", where)
    if next_first != FOOD_COUNT:
        report(None, f"the categories end at index {next_first - 1}, expected {FOOD_COUNT - 1}", where)


def check_editions(lines, report):
    """The list is its latest edition's, and undoing each edition's changed records gives the one before.

    So every index an edition changed is in changed_records.tsv, with its record before and after.
    """
    try:
        editions = foodlist.read_editions()
        changed = foodlist.read_changed()
    except (OSError, UnicodeDecodeError, ValueError) as error:
        report(None, f"cannot read the editions: {error}")
        return
    where_editions, where_changed = str(foodlist.EDITIONS), str(foodlist.CHANGED)
    for number, edition in enumerate(editions, start=1):
        if edition.number != number:
            report(edition.line, f"edition {edition.number}, expected {number}: editions count from 1, oldest first",
                   where_editions)
            return
    if not editions:
        report(None, "no edition", where_editions)
        return
    latest = editions[-1]
    if foodlist.list_sha256(lines) != latest.sha256:
        report(None, f"the list is not edition {latest.number}'s (sha256 {foodlist.list_sha256(lines)}):"
               f" a changed list is a new edition, in {foodlist.EDITIONS.name} and {foodlist.CHANGED.name}")
        return
    by_edition = collections.defaultdict(list)
    for row in changed:
        if not 2 <= row.edition <= latest.number:
            report(row.line, f"edition {row.edition} is not one that changed the list (2 to {latest.number})",
                   where_changed)
        else:
            by_edition[row.edition].append(row)
    records = list(lines)
    for edition in reversed(editions[1:]):
        indices = set()
        for row in by_edition[edition.number]:
            if row.index in indices:
                report(row.line, f"index {row.index} twice in edition {edition.number}", where_changed)
            indices.add(row.index)
            if row.before == row.after:
                report(row.line, f"index {row.index}: the record before is the record after", where_changed)
            if row.index >= len(records) or records[row.index] != row.after:
                report(row.line, f"index {row.index} after edition {edition.number} is not {row.after!r}",
                       where_changed)
                return
            records[row.index] = row.before
        before = editions[edition.number - 2]
        if foodlist.list_sha256(records) != before.sha256:
            report(None, f"undoing edition {edition.number}'s changed records does not give edition"
                   f" {before.number}'s list: a changed index is missing or its record before is wrong",
                   where_changed)
            return


def check_whole(lines, report):
    catalogue = foodlist.read_catalogue()
    fixed = foodlist.read_fixed()
    check_catalogue(catalogue, report)
    if len(lines) != FOOD_COUNT:
        report(None, f"{len(lines)} records, expected {FOOD_COUNT}")
    for category in catalogue:
        records = lines[category.first:category.last + 1]
        check_category(records, category, report, lambda p, c=category: c.first + p + 1, fixed, category.first)
    for line, record in enumerate(lines, start=1):
        labels = foodlist.label_of(record, catalogue)
        if len(labels) != 1:
            report(line, f"begins with {len(labels)} catalogue labels, expected exactly one")
    check_liquids(dict(enumerate(lines)), catalogue, report, lambda index: index + 1, fixed)
    check_editions(lines, report)

    encoded = [r.encode(foodlist.ENCODING, "replace") for r in lines]
    total = sum(len(r) for r in encoded)
    if total != TOTAL_BYTES:
        report(None, f"{total} bytes of record text, expected {TOTAL_BYTES} ({total - TOTAL_BYTES:+d})")
    distinct = set("".join(lines))
    if distinct != ALLOWED:
        report(None, f"missing characters: {sorted(ALLOWED - distinct)}")
    for char, (occurrences, holders, indices) in NON_ASCII.items():
        found = [i for i, r in enumerate(lines) if char in r]
        count = sum(r.count(char) for r in lines)
        if count != occurrences or len(found) != holders or (indices and set(found) != indices):
            report(None, f"{char!r}: {count} occurrences in records {found}, expected {occurrences} in {holders}"
                   + (f" at {sorted(indices)}" if indices else ""))
    non_ascii_records = sum(1 for r in lines if any(ord(c) > 127 for c in r))
    if non_ascii_records != NON_ASCII_RECORDS:
        report(None, f"{non_ascii_records} records hold non-ASCII characters, expected {NON_ASCII_RECORDS}")

    by_label = {c.label: c for c in catalogue}
    fields = {}
    for index, record in enumerate(lines):
        labels = foodlist.label_of(record, catalogue)
        if len(labels) == 1:
            split = foodlist.split_record(record, by_label[labels[0].label])
            if split:
                fields[index] = split
    portions = collections.Counter(f[1] for f in fields.values())
    for portion, expected in PORTION_TOTALS.items():
        if portions[portion] != expected:
            report(None, f"{portions[portion]} records of {portion}, expected {expected}")
    energies = [(int(f[2].split()[0]), int(f[3].split()[0])) for f in fields.values()
                if foodlist.KCAL_FIELD.match(f[2]) and foodlist.KJ_FIELD.match(f[3])]
    zeros = sum(1 for kcal, kj in energies if kcal == 0 and kj == 0)
    if zeros != ZERO_RECORDS:
        report(None, f"{zeros} records with 0 cal and 0 kJ, expected {ZERO_RECORDS}")
    if energies and (max(e[0] for e in energies) != MAX_KCAL or max(e[1] for e in energies) != MAX_KJ):
        report(None, f"largest figures {max(e[0] for e in energies)} cal and {max(e[1] for e in energies)} kJ,"
               f" expected {MAX_KCAL} and {MAX_KJ}")
    five = sum(1 for r in lines if r.count(",") == 5)
    four = sum(1 for r in lines if r.count(",") == 4)
    if five != FIVE_COMMAS or four != FOOD_COUNT - FIVE_COMMAS:
        report(None, f"{four} records with four commas and {five} with five,"
               f" expected {FOOD_COUNT - FIVE_COMMAS} and {FIVE_COMMAS}")
    digit_names = [i for i, f in fields.items() if f[0][:1].isdigit()]
    if len(digit_names) != DIGIT_NAMES:
        report(None, f"{len(digit_names)} food names begin with a digit (records {digit_names}), expected {DIGIT_NAMES}")
    holders = collections.defaultdict(list)
    for index, f in fields.items():
        holders[f[0]].append(index)
    repeated = {n: i for n, i in holders.items() if len(i) >= 2}
    if len(repeated) != REPEATED_NAMES:
        report(None, f"{len(repeated)} food names occur in two or more records, expected {REPEATED_NAMES}"
               f" ({len(repeated) - REPEATED_NAMES:+d})")
    for name, indices in repeated.items():
        if len(indices) > MAX_RECORDS_PER_NAME:
            report(indices[0] + 1, f"food name {name!r} occurs in {len(indices)} records: {indices}")
    same = collections.defaultdict(list)
    for index, record in enumerate(lines):
        same[record].append(index)
    for record, indices in same.items():
        if len(indices) > 1 and tuple(indices) != REPEATED_RECORD:
            report(indices[1] + 1, f"record repeats line {indices[0] + 1}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--category", type=int, help="check FILE as the records of category N alone")
    parser.add_argument("file", nargs="?", default=str(foodlist.FOODS))
    args = parser.parse_args()
    report = Report(args.file)
    try:
        lines = foodlist.read_lines(args.file)
    except (OSError, UnicodeDecodeError) as error:
        report(None, f"cannot read: {error}")
        return 1
    if args.category is None:
        check_whole(lines, report)
    else:
        catalogue = foodlist.read_catalogue()
        if not 1 <= args.category <= len(catalogue):
            parser.error(f"category numbers run from 1 to {len(catalogue)}")
        category = catalogue[args.category - 1]
        fixed = foodlist.read_fixed()
        check_category(lines, category, report, lambda p: p + 1, fixed, category.first)
        records = {category.first + position: record for position, record in enumerate(lines)}
        check_liquids(records, [category], report, lambda index: index - category.first + 1, fixed)
    return 1 if report.count else 0


if __name__ == "__main__":
    sys.exit(main())
