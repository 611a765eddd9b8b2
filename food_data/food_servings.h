// Each record's household servings (a slice, a cup, a can...), generated from servings.tsv. An amount
// is one serving's weight, or its volume for a record measured per 100 ml, with where it comes from.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelvoran {

struct FoodServing {
    std::string_view serving;    // "slice", "cup sliced": the words that follow a count, singular
    std::uint64_t micro_amount;  // millionths of a gram, or of a millilitre when volume
    bool volume;
    std::string_view source;  // "SR24 09040", "pack: can of 330 ml"
};

// The record's servings in the order servings.tsv gives them; empty for a record without any and for
// an index outside the table.
std::span<const FoodServing> ServingsOf(std::int32_t index);

}  // namespace kelvoran
