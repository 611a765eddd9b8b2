// The food table: constant records in Windows-1252, read by index.
#pragma once

#include <cstdint>

namespace kelvoran {

inline constexpr std::int32_t kFoodCount = 2225;
inline constexpr std::int32_t kLastFoodIndex = kFoodCount - 1;
inline constexpr std::int32_t kLongestRecord = 72;  // bytes, without the terminator

extern const char* const FoodTable[kFoodCount];
// Byte length of each record, known when the table is generated.
extern const std::uint8_t FoodRecordLength[kFoodCount];

}  // namespace kelvoran
