// The food categories in table order, each one contiguous run of indices.
#pragma once

#include <cstdint>

namespace kelvoran {

struct FoodCategory {
    const char* label;  // ASCII
    std::int32_t first;
    std::int32_t last;
    std::int32_t gram_portions;
    std::int32_t millilitre_portions;
};

inline constexpr int kCategoryCount = 44;
extern const FoodCategory FoodCatalogue[kCategoryCount];

}  // namespace kelvoran
