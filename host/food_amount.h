// An amount of food ("250g", "330ml", "1.5kg", "2 l") and the energy in it, for the command
// and the page alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

// The bounds above, for messages: "above 0, up to 1000000 kg or l, with up to six decimals".
std::string FoodAmountBounds();

// Whether the text has the shape of an amount (digits, maybe a point and digits, maybe a space, a
// unit) whatever its size: tells an amount out of bounds from a text that is no amount at all.
bool LooksLikeFoodAmount(std::string_view text);

inline constexpr std::uint32_t kHundredMillion = 100'000'000;

// An amount's energy held exactly: micro-units times a figure per 100 units is a whole number of
// hundred-millionths.
struct ExactEnergy {
    std::uint64_t whole = 0;
    std::uint32_t hundred_millionths = 0;  // below kHundredMillion

    std::uint64_t Rounded() const { return whole + (hundred_millionths >= kHundredMillion / 2 ? 1 : 0); }
    // Adds other exactly; false, leaving this unchanged, when the sum would not fit in 64 bits.
    bool Add(const ExactEnergy& other);
};

// The energy in an amount that ParseFoodAmount gives, or that OtherKind converts, for a record's
// figure per 100 g or 100 ml. Exact, without overflow, for every such amount and every 32-bit figure.
ExactEnergy ExactEnergyOf(const FoodAmount& amount, std::uint32_t per_hundred);

// ExactEnergyOf rounded half up.
std::uint64_t EnergyOf(const FoodAmount& amount, std::uint32_t per_hundred);

// Whether a record's portion ("100g" or "100ml") is of the amount's kind, mass or volume: only
// then has the amount an energy, for no density is assumed.
bool PortionFits(const FoodAmount& amount, WideView portion);

// The density the food data gives a record (food_data/food_densities.h), in g per litre; 0 when it
// gives none, as for every record per 100 g and the drinks near water's density.
std::uint32_t DensityOf(std::int32_t index);

// A mass as the volume it takes at a density (or a volume as its mass), to the nearest
// millionth of a millilitre (or gram), halves up. The density is in g per litre, 500 to 10000.
FoodAmount OtherKind(const FoodAmount& amount, std::uint32_t grams_per_litre);

struct RecordAmount {
    FoodAmount amount;                  // of the kind of the record's portion
    std::uint32_t grams_per_litre = 0;  // the density that converted it; 0 when given in that kind
};

// An amount in the kind of a record's portion ("100g" or "100ml"): as given, or converted at the
// record's own density. Null when the record has none (no density is ever assumed) or its portion
// is of neither kind.
std::optional<RecordAmount> AmountForRecord(const FoodAmount& amount, std::int32_t index, WideView portion);

}  // namespace kelvoran::host
