// The food table: constant records in Windows-1252, read by index.
#pragma once

#include <cstdint>

#include "food_data/food_facts.h"  // generated: kFoodCount, kLongestRecord and the other facts of the list

namespace kelvoran {

extern const char* const FoodTable[kFoodCount];
// Byte length of each record, known when the table is generated.
extern const std::uint8_t FoodRecordLength[kFoodCount];

}  // namespace kelvoran
