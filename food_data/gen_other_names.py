#!/usr/bin/env python3
"""Writes the C++ table of other names from other_names.tsv, after check_other_names.py's rules.

    gen_other_names.py OTHER_NAMES_CPP
"""

import sys

import check_other_names
import foodlist


def source(rows):
    lines = ["// Generated from food_data/other_names.tsv by gen_other_names.py: edit the table, not this file.",
             "#include \"food_data/other_names.h\"", "",
             "#include <array>", "",
             "namespace kelvoran {", "", "namespace {", "",
             "using namespace std::string_view_literals;", "",
             f"constexpr std::array<OtherName, {len(rows)}> kOtherNames{{{{"]
    for name, foods in sorted((name, foods) for _, name, foods, _ in rows):
        lines.append(f"    {{\"{name}\"sv, \"{'|'.join(foods)}\"sv}},")
    lines += ["}};", "", "}  // namespace", "",
              "std::span<const OtherName> OtherNames() { return kOtherNames; }", "",
              "}  // namespace kelvoran", ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        rows = check_other_names.load()
    except (OSError, UnicodeError, ValueError) as error:
        sys.exit(f"gen_other_names.py: {error}")
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
        out.write(source(rows))


if __name__ == "__main__":
    sys.exit(main())
