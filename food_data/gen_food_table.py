#!/usr/bin/env python3
"""Writes the C++ food table from foods.txt, the category catalogue from catalogue.tsv, and the
densities of the records that liquids.tsv lists (their kind's density in densities.tsv); or the
facts the list holds (its edition from editions.tsv, record count, record lengths, categories,
ranges of the figures) for C++, CMake, and JavaScript or Python.

    gen_food_table.py TABLE_CPP CATALOGUE_CPP DENSITIES_CPP
    gen_food_table.py --facts FACTS_H FACTS_CMAKE FACTS_JSON
"""

import decimal
import json
import pathlib
import sys

import foodlist


def c_string(data):
    """A C string literal for Windows-1252 bytes; octal escapes cannot swallow a following digit."""
    out = []
    for byte in data:
        char = chr(byte)
        if 0x20 <= byte < 0x7F and char not in '"\\?':
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def write_table(path, records):
    encoded = [r.encode(foodlist.ENCODING) for r in records]
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("// Generated from food_data/foods.txt by gen_food_table.py: edit the list, not this file.\n")
        out.write('#include "food_data/food_table.h"\n\nnamespace kelvoran {\n\n')
        out.write(f"static_assert(kFoodCount == {len(encoded)}, \"foods.txt holds {len(encoded)} records\");\n\n")
        out.write("const char* const FoodTable[kFoodCount] = {\n")
        for data in encoded:
            out.write(f"    {c_string(data)},\n")
        out.write("};\n\nconst std::uint8_t FoodRecordLength[kFoodCount] = {\n")
        for start in range(0, len(encoded), 16):
            out.write("    " + ", ".join(str(len(d)) for d in encoded[start:start + 16]) + ",\n")
        out.write("};\n\n}  // namespace kelvoran\n")


def write_catalogue(path, catalogue):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("// Generated from food_data/catalogue.tsv by gen_food_table.py.\n")
        out.write('#include "food_data/food_catalogue.h"\n\nnamespace kelvoran {\n\n')
        out.write(f"static_assert(kCategoryCount == {len(catalogue)});\n\n")
        out.write("const FoodCategory FoodCatalogue[kCategoryCount] = {\n")
        for c in catalogue:
            out.write(f"    {{{c_string(c.label.encode('ascii'))}, {c.first}, {c.last}, "
                      f"{c.portions['100g']}, {c.portions['100ml']}}},\n")
        out.write("};\n\n}  // namespace kelvoran\n")


# A density outside these bounds (g per ml) is a slip in densities.tsv, not a food.
LIGHTEST, HEAVIEST = decimal.Decimal("0.5"), decimal.Decimal("2")


def record_densities(records, catalogue):
    """(index, grams per litre) in index order, for every record liquids.tsv lists."""
    densities = foodlist.read_densities()
    indices = {}
    for category in catalogue:
        for index in range(category.first, category.last + 1):
            fields = foodlist.split_record(records[index], category)
            if fields:
                indices[(category.label, fields[0])] = index
    found = []
    for liquid in foodlist.read_liquids():
        where = f"{foodlist.LIQUIDS}:{liquid.line}"
        if (liquid.category, liquid.name) not in indices:
            raise ValueError(f"{where}: no record {liquid.name!r} in {liquid.category}")
        if liquid.kind not in densities:
            raise ValueError(f"{where}: kind {liquid.kind!r} has no density")
        density = densities[liquid.kind]
        grams_per_litre = density * 1000
        if not LIGHTEST <= density <= HEAVIEST or grams_per_litre != grams_per_litre.to_integral_value():
            raise ValueError(f"{where}: density {density} of {liquid.kind!r} is not whole g per litre"
                             f" within {LIGHTEST} to {HEAVIEST} g/ml")
        found.append((indices[(liquid.category, liquid.name)], int(grams_per_litre)))
    return sorted(found)


def write_densities(path, densities):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("// Generated from food_data/liquids.tsv and densities.tsv by gen_food_table.py.\n")
        out.write('#include "food_data/food_densities.h"\n\nnamespace kelvoran {\n\n')
        out.write("namespace {\n\nconstexpr FoodDensity kDensities[] = {\n")
        for index, grams_per_litre in densities:
            out.write(f"    {{{index}, {grams_per_litre}}},\n")
        out.write("};\n\n}  // namespace\n\nconst std::span<const FoodDensity> FoodDensities{kDensities};\n\n")
        out.write("}  // namespace kelvoran\n")


def list_facts(records, catalogue, editions):
    """What the list holds, measured: the one source of every count that code and tests use."""
    lengths = [len(r.encode(foodlist.ENCODING)) for r in records]
    by_label = {c.label: c for c in catalogue}
    kcal, kj = [], []
    for record in records:
        labels = foodlist.label_of(record, catalogue)
        fields = foodlist.split_record(record, by_label[labels[0].label]) if len(labels) == 1 else None
        if fields and foodlist.KCAL_FIELD.match(fields[2]) and foodlist.KJ_FIELD.match(fields[3]):
            kcal.append(int(fields[2].split()[0]))
            kj.append(int(fields[3].split()[0]))
    if not records or not kcal:
        raise ValueError(f"{foodlist.FOODS}: no record with energy figures")
    if not editions:
        raise ValueError(f"{foodlist.EDITIONS}: no edition")
    return {
        "edition": editions[-1].number,
        "food_count": len(records),
        "last_food_index": len(records) - 1,
        "shortest_record": min(lengths),
        "longest_record": max(lengths),
        "category_count": len(catalogue),
        "kcal": [min(kcal), max(kcal)],
        "kj": [min(kj), max(kj)],
        "categories": [{"label": c.label, "first": c.first, "last": c.last,
                        "100g": c.portions["100g"], "100ml": c.portions["100ml"]} for c in catalogue],
    }


def facts_header(facts):
    return f"""// Generated from food_data/foods.txt and catalogue.tsv by gen_food_table.py: edit the list, not this file.
#pragma once

#include <cstdint>

namespace kelvoran {{

// The list's edition (food_data/editions.tsv): a new edition changed the records at some indices.
inline constexpr int kFoodEdition = {facts["edition"]};
inline constexpr std::int32_t kFoodCount = {facts["food_count"]};
inline constexpr std::int32_t kLastFoodIndex = {facts["last_food_index"]};
// Record lengths in bytes, without the terminator.
inline constexpr std::int32_t kShortestRecord = {facts["shortest_record"]};
inline constexpr std::int32_t kLongestRecord = {facts["longest_record"]};
inline constexpr int kCategoryCount = {facts["category_count"]};
inline constexpr std::int32_t kSmallestKcal = {facts["kcal"][0]};
inline constexpr std::int32_t kLargestKcal = {facts["kcal"][1]};
inline constexpr std::int32_t kSmallestKj = {facts["kj"][0]};
inline constexpr std::int32_t kLargestKj = {facts["kj"][1]};

}}  // namespace kelvoran
"""


def cmake_list(values):
    """A CMake list of plain words: labels hold no ';', '"', '\\' or '$' (check_foods.py)."""
    return '"' + ";".join(str(v) for v in values) + '"'


def facts_cmake(facts):
    categories = facts["categories"]
    lines = ["# Generated from food_data/foods.txt and catalogue.tsv by gen_food_table.py.",
             f"set(KELVORAN_FOOD_EDITION {facts['edition']})",
             *(f"set(KELVORAN_{name.upper()} {facts[name]})" for name in
               ("food_count", "last_food_index", "shortest_record", "longest_record", "category_count")),
             f"set(KELVORAN_KCAL_RANGE {cmake_list(facts['kcal'])})",
             f"set(KELVORAN_KJ_RANGE {cmake_list(facts['kj'])})",
             f"set(KELVORAN_CATEGORY_LABELS {cmake_list(c['label'] for c in categories)})",
             f"set(KELVORAN_CATEGORY_FIRSTS {cmake_list(c['first'] for c in categories)})",
             f"set(KELVORAN_CATEGORY_LASTS {cmake_list(c['last'] for c in categories)})"]
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    """Leaves an unchanged file alone, so that what includes it is not rebuilt."""
    path = pathlib.Path(path)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8", newline="\n")


def write_facts(header_path, cmake_path, json_path):
    try:
        facts = list_facts(foodlist.read_lines(foodlist.FOODS), foodlist.read_catalogue(), foodlist.read_editions())
    except (OSError, IndexError, UnicodeError, ValueError) as error:
        sys.exit(f"gen_food_table.py: {error}")
    write_if_changed(header_path, facts_header(facts))
    write_if_changed(cmake_path, facts_cmake(facts))
    write_if_changed(json_path, json.dumps(facts, ensure_ascii=False, indent=1) + "\n")


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--facts":
        write_facts(*sys.argv[2:])
        return
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    try:
        records = foodlist.read_lines(foodlist.FOODS)
        for line, record in enumerate(records, start=1):
            record.encode(foodlist.ENCODING)
            if not record or "\0" in record:
                raise ValueError(f"{foodlist.FOODS}:{line}: empty record or NUL byte")
        catalogue = foodlist.read_catalogue()
        densities = record_densities(records, catalogue)
    except (OSError, IndexError, UnicodeError, ValueError) as error:
        sys.exit(f"gen_food_table.py: {error}")
    write_table(sys.argv[1], records)
    write_catalogue(sys.argv[2], catalogue)
    write_densities(sys.argv[3], densities)


if __name__ == "__main__":
    main()
