// A record's servings (food_data/food_servings.h) found by the words people type: "2 slices" is the
// record's "slice", "a standard glass" its "glass". Standard C++ only, no state beyond a table built once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "food_data/food_servings.h"

namespace kelvoran::host {

// The record's serving named by a key as ServingKey (host/amount_phrase.h) writes it; null if none.
const FoodServing* FindServing(std::int32_t index, std::string_view key);

// Whether a word (as ServingKey writes it) is a word of some record's serving: only such words are
// tried as a serving before a food's name.
bool IsServingWord(std::string_view key, std::int32_t record_count);

// The serving a bare count means ("2 eggs", "a banana"): the record's first of medium, piece, each,
// whole; null when it has none of them.
const FoodServing* PieceServing(std::int32_t index);

// The record's servings for a message: "medium (118 g), small (101 g), cup sliced (150 g)".
std::string ServingsText(std::int32_t index);

// One serving's amount: "118 g", "354.9 ml".
std::string ServingAmountText(const FoodServing& serving);

// How many of the first record_count records have a serving.
std::int32_t RecordsWithServings(std::int32_t record_count);

// Whether this build holds the servings table compiled in (food_data/food_servings.h). The browser's
// module does not, to keep its first visit small: its host loads the table's text when it needs it.
bool ServingsCompiledIn();

// Reads the servings table as gen_food_servings.py --text writes it, in place of any loaded before:
// false, and nothing changed, for a text that is no such table or a build with its table compiled in.
// Not safe while another thread reads servings; the browser's module has one thread.
bool LoadServings(std::string_view table, std::int32_t record_count);

// Called by LoadServings: the serving words IsServingWord knows are read again.
void ForgetServingWords();

}  // namespace kelvoran::host
