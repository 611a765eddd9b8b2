// How an item of a meal says its amount: "150g", "2 slices of", "half a cup", "1 1/2 cups", "a can of",
// "2 x 30g", "8 oz", "a pint of". The grammar is written once, here; docs/amounts.md describes it.
//
// An amount is a count and, after it, a unit of fixed size (g, oz, cup, ...) or the words of a serving
// ("slice", "medium", "can"), which only the food can tell apart from its name: the reader gives the
// words that may belong to a serving and leaves the choice to the meal (host/meal.h), which knows the
// food's servings. Counts are held exactly, as a fraction.
//
// Standard C++ only: no I/O, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/food_amount.h"

namespace kelvoran::host {

// A count above 0 as a fraction: "1 1/2" is 3 over 2, "2,5" is 5 over 2 (not reduced).
struct Count {
    std::uint64_t numerator = 1;
    std::uint64_t denominator = 1;
};

// For units whose size differs between countries: the one typed, or the default when none was.
enum class UnitSystem : std::uint8_t { kNone, kUs, kImperial, kMetric };

// A unit of fixed size.
struct Unit {
    std::string_view name;  // as shown: "g", "oz", "fl oz", "cup"
    // One unit in millionths of a gram or a millilitre, as a fraction: a US cup is 473176473 over 2.
    std::uint64_t micro_numerator = 1;
    std::uint64_t micro_denominator = 1;
    bool volume = false;
    UnitSystem system = UnitSystem::kNone;  // kNone: the same everywhere
    bool system_typed = false;              // "US pint", "metric cup": not the default
    // The word a food's servings use for this measure ("cup", "tbsp", "tsp", "fl oz", "pint"); empty
    // for units of mass and for the metric ones, which no serving is named by.
    std::string_view serving_word;
};

// The unit's size as people read it: "US cup of 236.588 ml", "oz of 28.35 g".
std::string UnitSizeText(const Unit& unit);

// Why an amount cannot be read.
enum class AmountTrouble : std::uint8_t {
    kNone,
    kNoAmount,           // no count anywhere ("apple pie")
    kOutOfRange,         // a count of 0, below 0, too large, or with more than six decimals
    kNotANumber,         // "1e308g", "0x10g", "NaN g", "+5g": a number in a form that is not read
    kAmbiguousNumber,    // "1,500 g": a thousands separator or a decimal comma
    kUnitAlone,          // a unit with no count before it ("g apple", "cup of rice")
    kTwoAmounts,         // "200g 300g apple", "2 cups 200g"
    kNoCountAfterTimes,  // "2 x apple": a multiplier with nothing to multiply
};

// A word of the item text, as its byte range; a number glued to a unit ("150g") is two.
struct Lexeme {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool number = false;  // begins with a digit, a point or a fraction character
};

// An item's amount as read, before its food is known.
struct AmountPhrase {
    AmountTrouble trouble = AmountTrouble::kNone;
    std::string trouble_text;     // what is wrong, as typed ("1,500 g", "1e308g")
    std::string amount_text;      // the amount as typed: "2 slices of", "150g", "half a cup"
    Count count;                  // the multiplier of "2 x 30g" included
    bool count_typed = false;     // false: no count at all (the food alone)
    bool count_in_words = false;  // "a", "half a", "two": never part of a food's name
    std::optional<Unit> unit;
    // The words after the count that may name a serving, as typed, with whether "of" follows the
    // last of them (then they are the serving's words and the food follows "of").
    std::vector<std::string> serving_words;
    bool of_follows = false;
    // Where the food's text begins for each number of serving words taken (0 to their count), in bytes.
    std::vector<std::size_t> food_begin;
    std::size_t food_end = 0;    // the food ends here (before an amount at the end)
    bool amount_at_end = false;  // "apple pie 150g"
};

// Reads the amount at the start of an item or, failing that, at its end ("apple pie 150g"), leaving
// the food. An item without any amount is kNoAmount; a second amount is left in the food for
// SecondAmountIn to find.
// With food_follows false the text is an amount alone ("1 medium", "2 tbsp"): every word after the
// count is the serving's.
AmountPhrase ReadAmountPhrase(std::string_view item, bool food_follows = true);

// Whether a food's text holds an amount with a unit anywhere ("300g apple", "apple 300g", "apple pie
// 330 ml coca cola"): the item then has two amounts. A bare number there may be part of a name (3 Musketeers): not counted.
bool SecondAmountIn(std::string_view food);

// Whether the text begins with a count that is a plain number word ("2 eggs", "100 grand").
bool BeginsWithNumber(std::string_view food);

// Count times a size given as a fraction of millionths, rounded half up to a millionth; null when
// the product is 0 or above kLargestAmountMicroUnits.
std::optional<std::uint64_t> ScaledMicroUnits(const Count& count, std::uint64_t micro_numerator,
                                              std::uint64_t micro_denominator);

// a times b; null when a part leaves 64 bits.
std::optional<Count> TimesCount(const Count& a, const Count& b);

// A count as it reads: "2", "1.5", "1/2", "1 1/2".
std::string CountText(const Count& count);

// Millionths of a unit, without trailing zeros: "236.588236", "150".
std::string MicroText(std::uint64_t micro_units);

// The words of a serving as its table writes them: lower case, singular, one spelling
// ("Slices" is "slice", "tablespoons" "tbsp", "fl. oz" "fl oz").
std::string ServingKey(const std::vector<std::string>& words);

// The units of fixed size and the ways of writing them, for the docs and the tests.
struct UnitSpelling {
    std::string_view spelling;
    Unit unit;
};
const std::vector<UnitSpelling>& UnitSpellings();

// Reads a unit's words alone ("cup", "US pint", "fl oz"), for tests and the docs' table.
std::optional<Unit> ReadUnit(std::string_view text);

}  // namespace kelvoran::host
