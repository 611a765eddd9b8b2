// The food categories in table order, each one contiguous run of indices.
#pragma once

#include <cstdint>

#include "food_data/food_facts.h"  // generated: kCategoryCount

namespace kelvoran {

struct FoodCategory {
    const char* label;  // ASCII
    std::int32_t first;
    std::int32_t last;
    std::int32_t gram_portions;
    std::int32_t millilitre_portions;
};

extern const FoodCategory FoodCatalogue[kCategoryCount];

}  // namespace kelvoran
