// A meal: items of an amount and a food, the energy of each and the total, for every door alike.
//
// An item is an amount and a food in either order: "150g apple pie", "330 ml coca cola", "2l 1043",
// "apple pie 150g". A food given as a number is the record at that index; a food given as text is
// the ranked search's first answer. An amount of the other kind than the record's portion (grams of a
// food per 100 ml, millilitres of one per 100 g) is converted at the density the food data gives that
// record, and is an error where it gives none: no density is ever assumed.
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
};

struct MealItem {
    std::size_t position = 0;  // 1 for a meal's first item; set when added to a Meal
    MealProblem problem = MealProblem::kNone;
    std::optional<TextProblem> text_problem;  // for kNotUtf8: what and where
    std::string_view text_problem_in;         // of which text: "the item", "the amount", "the food"
    std::string amount_text;                  // as typed ("330 ml"); empty when none was found
    std::string food_text;                    // as typed ("coca cola", "1043")
    FoodAmount amount;                        // as typed
    std::int32_t index = -1;                  // the record, once known
    bool by_index = false;                    // the food was given as an index
    WideView record;                          // the record's text, owned by the search; empty until known
    std::optional<FoodFields> fields;
    RecordAmount in_record_kind;  // the amount in the kind of the record's portion
    ExactEnergy kilocalories;
    ExactEnergy kilojoules;

    bool summed() const { return problem == MealProblem::kNone; }
};

// Shows a text of the item in a message; the default puts it in single quotes.
using QuoteText = std::function<std::string(std::string_view)>;

// One line saying what is wrong with an item, naming what was typed and, for a density, the food
// and both kinds. Empty for an item that was summed.
std::string MealProblemText(const MealItem& item, const QuoteText& quote = {});

// The index of a food given as a number: digits, or a minus and digits; null for any other text.
// A number outside 32 bits is kept as the nearest 32-bit value, which no record has.
std::optional<std::int32_t> FoodIndexOf(std::string_view food);

class Meal {
  public:
    explicit Meal(const RankedSearch& search);

    // An item as typed, read and given its record and energy; not counted in the total.
    MealItem Read(std::string_view item) const;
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
    void Resolve(MealItem& item) const;

    const RankedSearch& search_;
    ExactEnergy kilocalories_;
    ExactEnergy kilojoules_;
    std::size_t item_count_ = 0;
    std::size_t missing_count_ = 0;
};

}  // namespace kelvoran::host
