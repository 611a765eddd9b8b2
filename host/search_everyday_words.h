// Words people put around a food when they ask about it: energy ("calories", "kcal"), servings ("a
// glass of", "a slice of"), counts ("2", "100g") and the state it is sold in ("raw", "uncooked"). A search need not find them; where a record holds
// one (3 Musketeers, Glass Noodles) it still counts for that record.
#pragma once

#include <string_view>

namespace kelvoran::host {

// Whether a folded search word is about energy, a serving or a count rather than a food.
bool IsNotFoodWord(std::u32string_view folded);
// Whether it names a measure of food ("glass", "bowl", "handful"): after a count, the serving asked for,
// whether or not the food has it.
bool IsMeasureWord(std::u32string_view folded);

}  // namespace kelvoran::host
