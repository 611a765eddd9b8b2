// A meal: items of an amount and a food, the energy of each and the total, for every door alike.
//
// An item is an amount and a food: "150g apple pie", "2 slices of white bread", "a can of coca cola",
// "half a cup of whole milk", "2l 1043", "apple pie 150g"; the amount's grammar is host/amount_phrase.h.
// A food given as a number is the record at that index; a food given as text is the ranked search's
// first answer, and only where that record holds every word of it (no unknown word, no typo, no word
// only other records hold), unless the meal
// is told to take the best match anyway. A serving is the record's own (food_data/food_servings.h);
// a volume unit on a food measured by weight (a cup of rice) takes the food's own measure of that
// volume, never a guessed density. An amount of the other kind than the record's portion (grams of a
// food per 100 ml) is converted at the density the food data gives that record, and is an error where
// it gives none.
//
// A line may hold several items, joined by commas, "and" or "with": it is split only where each
// part has an amount of its own, so "150g fish and chips" and "200ml coffee with milk" are one item.
//
// Each item's energy is held exactly and shown rounded half up; the total is the sum of the exact
// energies, rounded once: 150 g of a 237 kcal food (355.5) and 50 g of a 53 kcal one (26.5) show as 356
// and 27, and total 382, not 383.
//
// Standard C++ only: no I/O. A Meal's const calls are safe from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/amount_phrase.h"
#include "host/food_amount.h"
#include "host/food_record.h"
#include "host/ranked_search.h"
#include "host/text_validation.h"

namespace kelvoran::host {

enum class MealProblem {
    kNone,
    kNoAmount,          // no amount before or after the food
    kAmountOutOfRange,  // an amount's shape, outside ParseFoodAmount's bounds
    kNoFood,            // no food given, no record at the index, or nothing the search finds
    kNoDensity,         // an amount of the other kind, for a record the data gives no density
    kNotUtf8,           // the item is not text by host/text_validation.h (a NUL, not UTF-8); see text_problem
    kTotalTooLarge,     // the total would no longer fit in 64 bits
    kNotANumber,        // a number in a form that is not read: "1e308g", "0x10g", "NaN g"
    kAmbiguousNumber,   // "1,500 g": 1500 g or 1.5 g
    kUnitAlone,         // a unit without a count: "g apple"
    kTwoAmounts,        // "200g 300g apple", "2 cups 200g"
    kNoServing,         // a serving (or a volume measure, or a count) the record has no figure for
    kNotAFood,          // the food's words did not all match: an unknown word or a typo
};

// How the meal reads its items.
struct MealOptions {
    // Sum the search's best answer for a food whose words did not all match, marking the item guessed.
    bool take_best_match = false;
};

struct MealCandidate {
    std::int32_t index = -1;
    std::string name;
};

struct MealItem {
    std::size_t position = 0;  // 1 for a meal's first item; set when added to a Meal
    MealProblem problem = MealProblem::kNone;
    std::optional<TextProblem> text_problem;  // for kNotUtf8: what and where
    std::string_view text_problem_in;         // of which text: "the item", "the amount", "the food"
    std::string amount_text;                  // as typed ("330 ml"); empty when none was found
    std::string food_text;                    // as typed ("coca cola", "1043")
    FoodAmount amount;                        // the weight (or volume) the amount was read as: 2 slices of bread, 56 g
    std::string serving;   // the record's serving or the unit it took ("slice", "US cup"); empty for g, ml
    std::string how;       // how the weight was reached: "2 x slice of 28 g (SR24 18069)"
    bool guessed = false;  // the food's words did not all match: the best match, taken as asked
    std::vector<MealCandidate> candidates;  // for kNotAFood: the best matches, best first
    std::int32_t index = -1;                // the record, once known
    bool by_index = false;                  // the food was given as an index
    WideView record;                        // the record's text, owned by the search; empty until known
    std::optional<FoodFields> fields;
    RecordAmount in_record_kind;  // the amount in the kind of the record's portion
    ExactEnergy kilocalories;
    ExactEnergy kilojoules;

    bool summed() const { return problem == MealProblem::kNone; }
};

// The problem's name in the shared tables and the doors' answers: "no-amount", "not-a-food"; "" for kNone.
const char* MealProblemName(MealProblem problem);

// Shows a text of the item in a message; the default puts it in single quotes.
using QuoteText = std::function<std::string(std::string_view)>;

// One line saying what is wrong with an item, naming what was typed and, for a density, the food
// and both kinds. Empty for an item that was summed.
std::string MealProblemText(const MealItem& item, const QuoteText& quote = {});

// An amount alone ("250g", "1 medium", "2 tbsp", "1 US pint") of the record at index, as a meal reads
// it: for a listing's energy column. The item's food is the record.
MealItem AmountOfRecord(std::string_view amount, std::int32_t index, WideView record);

// Whether a text is an amount AmountOfRecord reads (whatever record it is for); the problem when not.
MealProblem AmountAloneProblem(std::string_view amount, std::string* what = nullptr);

// The index of a food given as a number: digits, or a minus and digits; null for any other text.
// A number outside 32 bits is kept as the nearest 32-bit value, which no record has.
std::optional<std::int32_t> FoodIndexOf(std::string_view food);

class Meal {
  public:
    explicit Meal(const RankedSearch& search, MealOptions options = {});

    // An item as typed, read and given its record and energy; not counted in the total.
    MealItem Read(std::string_view item) const;
    // A line of one or more items ("2 slices of toast and a glass of orange juice"), each read.
    std::vector<MealItem> ReadLine(std::string_view line) const;
    // An amount and a food given apart, as an API takes them.
    MealItem Read(std::string_view amount, std::string_view food) const;

    // Counts an item in the meal, setting its position; an item with a problem counts as missing.
    void Add(MealItem& item);

    const ExactEnergy& kilocalories() const { return kilocalories_; }
    const ExactEnergy& kilojoules() const { return kilojoules_; }
    std::size_t item_count() const { return item_count_; }
    std::size_t missing_count() const { return missing_count_; }
    // Every item added was summed.
    bool complete() const { return missing_count_ == 0; }

  private:
    struct Food;
    Food FindFood(const std::string& text) const;
    void Resolve(MealItem& item, const AmountPhrase& phrase, std::string_view text) const;
    bool HasAmount(std::string_view part) const;

    const RankedSearch& search_;
    MealOptions options_;
    ExactEnergy kilocalories_;
    ExactEnergy kilojoules_;
    std::size_t item_count_ = 0;
    std::size_t missing_count_ = 0;
};

}  // namespace kelvoran::host
