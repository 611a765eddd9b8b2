// The servings table compiled in (food_data/food_servings.h): nothing is loaded in its place.
#include "host/serving.h"

namespace kelvoran::host {

bool ServingsCompiledIn() { return true; }

bool LoadServings(std::string_view, std::int32_t) { return false; }

}  // namespace kelvoran::host
