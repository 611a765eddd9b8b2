// An amount of food ("250g", "330ml", "1.5kg", "2 l") and the energy in it, for the command
// and the page alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/utf.h"

namespace kelvoran::host {

// Millionths of a gram, or of a millilitre for a volume.
struct FoodAmount {
    std::uint64_t micro_units = 0;
    bool volume = false;
};

// 1000000 kg, or as many litres.
inline constexpr std::uint64_t kLargestAmountMicroUnits = std::uint64_t{1'000'000'000} * 1'000'000;

// A number above 0 with up to six decimals, an optional space, then g, kg, ml or l in any
// letter case; at most kLargestAmountMicroUnits. Null for anything else.
std::optional<FoodAmount> ParseFoodAmount(std::string_view text);

// The energy in an amount that ParseFoodAmount gives, for a record's figure per 100 g or 100 ml,
// rounded half up. Exact, without overflow, for every such amount and every 32-bit figure.
std::uint64_t EnergyOf(const FoodAmount& amount, std::uint32_t per_hundred);

// Whether a record's portion ("100g" or "100ml") is of the amount's kind, mass or volume: only
// then has the amount an energy, for no density is assumed.
bool PortionFits(const FoodAmount& amount, WideView portion);

}  // namespace kelvoran::host
