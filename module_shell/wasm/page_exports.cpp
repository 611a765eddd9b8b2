// What a page needs beside the three lookups: an area to pass its texts in,
// the category catalogue, a record's fields, amounts of food and a meal, all read through exports.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "food_data/food_catalogue.h"
#include "food_data/food_table.h"
#include "host/food_amount.h"
#include "host/food_record.h"
#include "host/forgiving_search.h"
#include "host/kelvoran_search.h"
#include "host/meal.h"
#include "host/ranked_search.h"
#include "lookup/food_picker.h"

using kelvoran::FoodCatalogue;
using kelvoran::kCategoryCount;

namespace {

// One area for every text a page passes, kept from call to call: it grows to
// the longest text passed so far and never again for shorter ones, so the
// module's memory does not grow with the number of calls.
KelvoranWideChar* input_area = nullptr;
std::uint32_t input_capacity = 0;  // units, the terminator's included

bool IsCategory(std::int32_t category) { return category >= 0 && category < kCategoryCount; }

// The indices the latest KelvoranSearch or KelvoranRankSearch found.
std::int32_t found_indices[kelvoran::kFoodCount];

// What the latest search found beside the indices: for each answer the stretches of its record to
// highlight, and (for KelvoranRankSearch) the search words that no record holds.
std::vector<std::vector<kelvoran::host::RecordSpan>> found_spans;
std::vector<std::int32_t> span_area;
kelvoran::host::WideString unknown_words;

// The field a search looks in, by the number a page passes: 0 record, 1 name, 2 category.
std::optional<kelvoran::host::SearchField> FieldOf(std::int32_t field) {
    using kelvoran::host::SearchField;
    constexpr SearchField fields[] = {SearchField::kRecord, SearchField::kName, SearchField::kCategory};
    if (field < 0 || field > 2) return std::nullopt;
    return fields[field];
}

const kelvoran::host::RankedSearch& Ranked() {
    static const kelvoran::host::RankedSearch search;  // indexed on the first ranked search, then kept
    return search;
}

// The meal that KelvoranMealStart began, and what the latest KelvoranPageMealAdd read.
std::optional<kelvoran::host::Meal> meal;
std::uint64_t meal_item_figures[9];
std::uint64_t meal_total_figures[4];
kelvoran::host::WideString meal_item_texts[3];  // the amount and the food as typed, the problem's message
const char* problem_name = "";

const char* ProblemName(kelvoran::host::MealProblem problem) { return kelvoran::host::MealProblemName(problem); }

kelvoran::host::WideString Utf16Of(const std::string& utf8) {
    return kelvoran::host::Utf8ToUtf16(utf8).value_or(kelvoran::host::WideString{});  // the meal's texts are UTF-8
}

}  // namespace

extern "C" {

// An area for a text of units code units and its terminator; null when the
// memory cannot grow that far.
KelvoranWideChar* KelvoranInputArea(std::uint32_t units) {
    if (units >= UINT32_MAX / sizeof(KelvoranWideChar)) return nullptr;
    if (units + 1 > input_capacity) {
        // The old text is not needed: a fresh area, not a copy of the old one.
        std::free(input_area);
        input_capacity = 0;
        input_area = static_cast<KelvoranWideChar*>(std::malloc((units + 1) * sizeof(KelvoranWideChar)));
        if (input_area == nullptr) return nullptr;
        input_capacity = units + 1;
    }
    return input_area;
}

std::int32_t KelvoranCategoryCount() { return kCategoryCount; }

// The category's ASCII label, or null outside 0..count-1.
const char* KelvoranCategoryLabel(std::int32_t category) {
    return IsCategory(category) ? FoodCatalogue[category].label : nullptr;
}

// The category's first and last record index, or -1 outside 0..count-1.
std::int32_t KelvoranCategoryFirst(std::int32_t category) {
    return IsCategory(category) ? FoodCatalogue[category].first : -1;
}
std::int32_t KelvoranCategoryLast(std::int32_t category) {
    return IsCategory(category) ? FoodCatalogue[category].last : -1;
}

// The fields of the record that FoodPicker(index) answers, as code-unit
// offsets into that answer: category length, name offset and length, portion
// offset and length, then kilocalories and kilojoules. Null for an index
// out of range.
const std::int32_t* KelvoranPageRecordFields(std::int32_t index) {
    static std::int32_t fields[7];
    return KelvoranSplitRecord(FoodPicker(index), -1, fields, 7) >= 0 ? fields : nullptr;  // null: "Out of range"
}

// Forgiving search over the records at or after from, in field (0 record, 1 name, 2 category): text
// is one text (as_terms 0) or, as for FoodPickerFilter, ";"-closed terms that must all be present
// (as_terms 1). Gives the number of records found, -1 for an unknown field; their indices, in table
// order, are in KelvoranFoundIndices(), where each term was found in KelvoranFoundSpans(i).
std::int32_t KelvoranPageSearch(const KelvoranWideChar* text, std::int32_t as_terms, std::int32_t from,
                                std::int32_t field) {
    // The records are read and folded on the first search, and kept.
    static const kelvoran::host::ForgivingSearch search;
    found_spans.clear();
    unknown_words.clear();
    if (text == nullptr) return 0;
    const auto searched = FieldOf(field);
    if (!searched) return -1;
    const std::u32string points = kelvoran::host::Utf16ToUtf32(text);
    const auto query =
        as_terms != 0 ? kelvoran::host::SearchQuery::Filter(points) : kelvoran::host::SearchQuery::Text(points);
    std::int32_t count = 0;
    for (auto& match : search.All(query, from, *searched)) {
        found_indices[count++] = match.index;
        found_spans.push_back(std::move(match.spans));
    }
    return count;
}

const std::int32_t* KelvoranFoundIndices() { return found_indices; }

// Ranked search (host/ranked_search.h) over the records at or after from, in field (0 record, 1 name,
// 2 category): the number of records found, best first in KelvoranFoundIndices(); -1 for a null text
// or an unknown field.
std::int32_t KelvoranRankSearch(const KelvoranWideChar* text, std::int32_t from, std::int32_t field) {
    found_spans.clear();
    unknown_words.clear();
    const auto searched = FieldOf(field);
    if (text == nullptr || !searched) return -1;
    auto answer = Ranked().Search(kelvoran::host::Utf16ToUtf32(text), {.from = from, .field = *searched});
    std::int32_t count = 0;
    for (auto& match : answer.matches) {
        found_indices[count++] = match.index;
        found_spans.push_back(std::move(match.spans));
    }
    for (const std::u32string& word : answer.unknown_words) {
        for (const char32_t c : word) kelvoran::host::AppendUtf16(unknown_words, c);
        unknown_words += u'\n';
    }
    return count;
}

// The stretches to highlight in answer i of the latest search: their number, then
// each one's begin and end as UTF-16 offsets into the record. Null outside the answers.
const std::int32_t* KelvoranFoundSpans(std::int32_t i) {
    if (i < 0 || static_cast<std::size_t>(i) >= found_spans.size()) return nullptr;
    const auto& spans = found_spans[static_cast<std::size_t>(i)];
    span_area.assign(1, static_cast<std::int32_t>(spans.size()));
    for (const auto& span : spans) {
        span_area.push_back(static_cast<std::int32_t>(span.begin));
        span_area.push_back(static_cast<std::int32_t>(span.end));
    }
    return span_area.data();
}

// The search words of the latest KelvoranRankSearch that no record holds, each followed by a line feed.
const KelvoranWideChar* KelvoranFoundUnknownWords() { return unknown_words.c_str(); }

// The amount that text gives ("250g", "1.5 kg", as kelvoran::host::ParseFoodAmount takes it): its
// micro-units, then 1 for a volume or 0 for a mass. Null for what is no amount.
const std::uint64_t* KelvoranAmount(const KelvoranWideChar* text) {
    static std::uint64_t amount[2];
    if (text == nullptr) return nullptr;
    const auto parsed = kelvoran::host::ParseFoodAmount(kelvoran::host::Utf16ToUtf8(text));
    if (!parsed) return nullptr;
    amount[0] = parsed->micro_units;
    amount[1] = parsed->volume ? 1 : 0;
    return amount;
}

// The energy in an amount of micro_units, mass or volume alike, for a figure per 100 g or 100 ml,
// rounded half up; UINT64_MAX for micro_units that no amount holds (0, or above 1000000 kg or l).
std::uint64_t KelvoranAmountEnergy(std::uint64_t micro_units, std::uint32_t per_hundred) {
    if (micro_units == 0 || micro_units > kelvoran::host::kLargestAmountMicroUnits) return UINT64_MAX;
    return kelvoran::host::EnergyOf({micro_units, false}, per_hundred);
}

// 1 when the record's portion ("100g", "100ml") is of the amount's kind (volume 1, mass 0), else 0.
std::int32_t KelvoranPortionFits(const KelvoranWideChar* portion, std::int32_t volume) {
    if (portion == nullptr) return 0;
    return kelvoran::host::PortionFits({1, volume != 0}, portion) ? 1 : 0;
}

// A new meal (host/meal.h), empty; each KelvoranPageMealAdd counts an item in it.
void KelvoranMealStart() { meal.emplace(Ranked()); }

// Reads an item and counts it in the meal that KelvoranMealStart began. With amount_units below 0,
// text is the item as typed ("150g apple pie", "apple pie 150g"); else its first amount_units code
// units are the amount and the rest the food (an index or a text). Gives the item's figures: its
// position, its record's index (-1 when none is known), the amount's micro-units and 1 for a volume,
// the same in the kind of the record's portion, the density that converted it (g per litre, 0 when
// none did), then kilocalories and kilojoules rounded half up. Its texts are in KelvoranMealItemText;
// null before KelvoranMealStart or for a null text.
const std::uint64_t* KelvoranPageMealAdd(const KelvoranWideChar* text, std::int32_t amount_units) {
    if (!meal || text == nullptr) return nullptr;
    const kelvoran::host::WideView item(text);
    const std::size_t split =
        amount_units < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(amount_units), item.size());
    kelvoran::host::MealItem read = amount_units < 0 ? meal->Read(kelvoran::host::Utf16ToUtf8(item))
                                                     : meal->Read(kelvoran::host::Utf16ToUtf8(item.substr(0, split)),
                                                                  kelvoran::host::Utf16ToUtf8(item.substr(split)));
    meal->Add(read);
    const auto& converted = read.in_record_kind;
    meal_item_figures[0] = read.position;
    meal_item_figures[1] = static_cast<std::uint64_t>(static_cast<std::int64_t>(read.index));
    meal_item_figures[2] = read.amount.micro_units;
    meal_item_figures[3] = read.amount.volume ? 1 : 0;
    meal_item_figures[4] = converted.amount.micro_units;
    meal_item_figures[5] = converted.amount.volume ? 1 : 0;
    meal_item_figures[6] = converted.grams_per_litre;
    meal_item_figures[7] = read.summed() ? read.kilocalories.Rounded() : 0;
    meal_item_figures[8] = read.summed() ? read.kilojoules.Rounded() : 0;
    meal_item_texts[0] = Utf16Of(read.amount_text);
    meal_item_texts[1] = Utf16Of(read.food_text);
    meal_item_texts[2] = Utf16Of(kelvoran::host::MealProblemText(read));
    problem_name = ProblemName(read.problem);
    return meal_item_figures;
}

// A text of the latest item KelvoranPageMealAdd read: 0 the amount as typed, 1 the food as typed, 2 what
// is wrong with it (empty when it was summed). Null for another number.
const KelvoranWideChar* KelvoranMealItemText(std::int32_t which) {
    if (which < 0 || which > 2) return nullptr;
    return meal_item_texts[which].c_str();
}

// What is wrong with the latest item, as a name ("no-food", "no-density"...); empty when it was summed.
const char* KelvoranMealItemProblem() { return problem_name; }

// The meal's total: kilocalories and kilojoules, each the sum of the items' exact energies rounded
// half up once, then the number of items and of those not summed. Null before KelvoranMealStart.
const std::uint64_t* KelvoranMealSum() {
    if (!meal) return nullptr;
    meal_total_figures[0] = meal->kilocalories().Rounded();
    meal_total_figures[1] = meal->kilojoules().Rounded();
    meal_total_figures[2] = meal->item_count();
    meal_total_figures[3] = meal->missing_count();
    return meal_total_figures;
}

}  // extern "C"
