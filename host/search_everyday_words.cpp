#include "host/search_everyday_words.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace kelvoran::host {

namespace {

// "in", "a", "of" and the like are stop words already (host/word_forms.h).
// Measures of food: after a count, the serving asked for (host/meal.h).
constexpr std::u32string_view kMeasureWords[] = {
    U"glass",    U"glasses",   U"can",     U"cans",     U"slice",    U"slices",    U"bowl",       U"bowls",
    U"mug",      U"mugs",      U"cup",     U"cups",     U"pint",     U"pints",     U"bottle",     U"bottles",
    U"shot",     U"shots",     U"handful", U"handfuls", U"spoonful", U"spoonfuls", U"tablespoon", U"tablespoons",
    U"teaspoon", U"teaspoons", U"tbsp",    U"tsp",      U"piece",    U"pieces",    U"portion",    U"portions",
    U"serving",  U"servings",  U"plate",   U"plates",   U"scoop",    U"scoops"};
constexpr std::u32string_view kOtherNotFoodWords[] = {
    // energy
    U"calorie", U"calories", U"cal", U"cals", U"kcal", U"kcals", U"kilocalorie", U"kilocalories", U"kj", U"kilojoule",
    U"kilojoules", U"energy", U"how", U"many", U"much",
    // the state a food is sold in, which host/search_plain_food.h reads
    U"raw", U"uncooked",
    // units and counts in words
    U"g", U"gram", U"grams", U"kg", U"ml", U"l", U"litre", U"litres", U"liter", U"liters", U"oz", U"ounce", U"ounces",
    U"lb", U"lbs", U"one", U"two", U"three", U"four", U"five", U"six", U"half", U"quarter"};

bool Listed(std::span<const std::u32string_view> words, std::u32string_view folded) {
    return std::find(words.begin(), words.end(), folded) != words.end();
}

// Units a count may carry run together with it ("100g", "330ml").
constexpr std::u32string_view kUnits[] = {U"", U"g", U"kg", U"ml", U"l", U"oz", U"lb", U"kcal", U"kj", U"cal", U"x"};

}  // namespace

bool IsMeasureWord(std::u32string_view folded) { return Listed(kMeasureWords, folded); }

bool IsNotFoodWord(std::u32string_view folded) {
    if (Listed(kMeasureWords, folded) || Listed(kOtherNotFoodWords, folded)) return true;
    const std::size_t digits = folded.find_first_not_of(U"0123456789");
    if (digits == 0) return false;
    const std::u32string_view unit = digits == std::u32string_view::npos ? U"" : folded.substr(digits);
    return std::find(std::begin(kUnits), std::end(kUnits), unit) != std::end(kUnits);
}

}  // namespace kelvoran::host
