#!/usr/bin/env python3
"""Writes the C++ food table from foods.txt, and the category catalogue from catalogue.tsv.

    gen_food_table.py TABLE_CPP CATALOGUE_CPP
"""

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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        records = foodlist.read_lines(foodlist.FOODS)
        for line, record in enumerate(records, start=1):
            record.encode(foodlist.ENCODING)
            if not record or "\0" in record:
                raise ValueError(f"{foodlist.FOODS}:{line}: empty record or NUL byte")
    except (UnicodeError, ValueError) as error:
        sys.exit(f"gen_food_table.py: {error}")
    write_table(sys.argv[1], records)
    write_catalogue(sys.argv[2], foodlist.read_catalogue())


if __name__ == "__main__":
    main()
