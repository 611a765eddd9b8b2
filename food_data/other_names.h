// Other names of foods the records hold (aubergine for eggplant, coke for cola), generated from
// other_names.tsv after check_other_names.py's rules: every food a name is read as has its words in a
// record, and a name that means two foods lists both.
#pragma once

#include <span>
#include <string_view>

namespace kelvoran {

struct OtherName {
    std::string_view name;     // lower-case words, singular: "double cream", "prawn"
    std::string_view read_as;  // the words the records hold, "|" between two foods: "french fries|potato chips"
};

// Every other name, sorted by name.
std::span<const OtherName> OtherNames();

}  // namespace kelvoran
