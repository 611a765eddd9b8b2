// No servings: the browser's module stays within the page's first-visit budget without the servings
// table, so its meals take units of fixed size only and refuse servings as a food without any would.
#include "food_data/food_servings.h"

namespace kelvoran {

std::span<const FoodServing> ServingsOf(std::int32_t) { return {}; }

}  // namespace kelvoran
