// The density of each record that the food data gives one for: the 100ml records of liquids.tsv,
// at the density densities.tsv gives their kind. Other records have none; none is assumed for them.
#pragma once

#include <cstdint>
#include <span>

namespace kelvoran {

struct FoodDensity {
    std::int32_t index;
    std::uint32_t grams_per_litre;  // g per litre is mg per ml: 920 for 0.92 g/ml
};

// In index order, one entry per record.
extern const std::span<const FoodDensity> FoodDensities;

}  // namespace kelvoran
