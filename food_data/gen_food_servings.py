#!/usr/bin/env python3
"""Writes the C++ servings of the records from servings.tsv, after check_servings.py's rules, and
the same as a text that a build without them (the WebAssembly module) loads when its host needs them.

    gen_food_servings.py SERVINGS_CPP [SERVINGS_TEXT]
"""

import sys

import check_servings
import foodlist
from gen_food_table import c_string

# Offsets into the servings are 16 bits wide.
MOST_SERVINGS = 0xFFFF


def servings_source(servings, food_count):
    firsts = [0] * (food_count + 1)
    for serving in servings:
        firsts[serving.index + 1] += 1
    for index in range(food_count):
        firsts[index + 1] += firsts[index]
    lines = ["// Generated from food_data/servings.tsv by gen_food_servings.py: edit the servings, not this file.",
             "#include \"food_data/food_servings.h\"", "",
             "#include <array>", "",
             "#include \"food_data/food_table.h\"", "",
             "namespace kelvoran {", "", "namespace {", "",
             "using namespace std::string_view_literals;", "",
             f"static_assert(kFoodCount == {food_count}, \"servings.tsv was checked against {food_count} records\");", "",
             f"constexpr std::array<FoodServing, {len(servings)}> kServings{{{{"]
    for s in servings:
        lines.append(f"    {{{c_string(s.serving.encode('ascii'))}sv, {s.micro_amount}u, {str(s.unit == 'ml').lower()}, "
                     f"{c_string(s.source.encode('ascii'))}sv}},")
    lines += ["}};", "",
              "// Record i's servings are kServings[kFirstServing[i]] up to kServings[kFirstServing[i + 1]].",
              "constexpr std::uint16_t kFirstServing[kFoodCount + 1] = {"]
    for start in range(0, len(firsts), 16):
        lines.append("    " + ", ".join(str(f) for f in firsts[start:start + 16]) + ",")
    lines += ["};", "", "}  // namespace", "",
              "std::span<const FoodServing> ServingsOf(std::int32_t index) {",
              "    if (index < 0 || index >= kFoodCount) {",
              "        return {};",
              "    }",
              "    return std::span<const FoodServing>(kServings).subspan(",
              "        kFirstServing[index], kFirstServing[index + 1] - kFirstServing[index]);",
              "}", "", "}  // namespace kelvoran", ""]
    return "\n".join(lines)


def servings_text(servings, food_count):
    """One line a serving: index, serving, amount in millionths, g or ml, source (host/servings_loaded.cpp)."""
    lines = [f"# The servings of {food_count} records, generated from food_data/servings.tsv: index, serving, "
             "amount in millionths, g or ml, source."]
    for s in servings:
        lines.append(f"{s.index}\t{s.serving}\t{s.micro_amount}\t{s.unit}\t{s.source}")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    try:
        servings = check_servings.load()
        food_count = len(foodlist.read_lines(foodlist.FOODS))
        if len(servings) > MOST_SERVINGS:
            raise ValueError(f"{check_servings.SERVINGS}: {len(servings)} servings, at most {MOST_SERVINGS}")
    except (OSError, UnicodeError, ValueError) as error:
        sys.exit(f"gen_food_servings.py: {error}")
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as out:
        out.write(servings_source(servings, food_count))
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w", encoding="ascii", newline="\n") as out:
            out.write(servings_text(servings, food_count))


if __name__ == "__main__":
    main()
