// Amounts and densities as every door writes them: "150 g", "22.556391 ml", "1.33 g/ml", and the
// note of a conversion, "22.556391 ml at 1.33 g/ml".
#pragma once

#include <cstdint>
#include <string>

#include "host/food_amount.h"

namespace kelvoran::host {

// Micro-units as a decimal without trailing zeros, a space and the unit.
std::string AmountText(const FoodAmount& amount);

// g per litre as g per ml, without trailing zeros: 1330 is "1.33", for a column of figures.
std::string DensityFigure(std::uint32_t grams_per_litre);

// The same with its unit: "1.33 g/ml".
std::string DensityText(std::uint32_t grams_per_litre);

// "<amount> at <density>": how an amount of the other kind was converted.
std::string ConversionNote(const FoodAmount& converted, std::uint32_t grams_per_litre);

}  // namespace kelvoran::host
