// The C interface of host/kelvoran_search.h over RankedSearch, SplitFoodRecord and Meal.
#include "host/kelvoran_search.h"

#include <algorithm>

#include "host/food_record.h"
#include "host/meal.h"
#include "host/ranked_search.h"
#include "host/utf.h"

namespace {

using kelvoran::host::RankedSearch;
using kelvoran::host::SearchField;

// The entry points that search share this one instance, and the reference stays valid until the
// program's statics are destroyed.
const RankedSearch& Search() {
    static const RankedSearch search;  // built once, even when threads race to the first call
    return search;
}

// Writes units to out as a NUL-terminated text of at most capacity units, cut short when it does not fit.
void WriteCut(const kelvoran::host::WideString& units, KelvoranWideChar* out, std::int32_t capacity) {
    // Without room not even the NUL is written, which is why callers may pass a null buffer with a
    // capacity of 0.
    if (capacity <= 0) return;
    // One unit is kept for the NUL: "banana" with a capacity of 5 becomes "bana".
    const std::size_t fits = std::min(units.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy_n(units.begin(), fits, out);
    out[fits] = 0;
}

// The cases that break out, and a value outside the enum, all come back as KELVORAN_MEAL_NO_FOOD.
std::int32_t ProblemCode(kelvoran::host::MealProblem problem) {
    using kelvoran::host::MealProblem;
    switch (problem) {
        case MealProblem::kNone:
            return KELVORAN_MEAL_SUMMED;
        case MealProblem::kNoAmount:
            return KELVORAN_MEAL_NO_AMOUNT;
        case MealProblem::kAmountOutOfRange:
            return KELVORAN_MEAL_AMOUNT_OUT_OF_RANGE;
        case MealProblem::kNoDensity:
            return KELVORAN_MEAL_NO_DENSITY;
        case MealProblem::kNoFood:
        case MealProblem::kNotUtf8:        // UTF-16 in: lone surrogates read as U+FFFD, so never
        case MealProblem::kTotalTooLarge:  // only adding to a Meal gives it
            break;
    }
    return KELVORAN_MEAL_NO_FOOD;
}

// Leaves out unset when it returns false, so the result must be tested before out is used.
bool FieldOf(std::int32_t field, SearchField& out) {
    switch (field) {
        case KELVORAN_FIELD_RECORD:
            out = SearchField::kRecord;
            return true;
        case KELVORAN_FIELD_NAME:
            out = SearchField::kName;
            return true;
        case KELVORAN_FIELD_CATEGORY:
            out = SearchField::kCategory;
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" {

std::int32_t KelvoranRankedSearch(const KelvoranWideChar* text, std::int32_t from, std::int32_t field,
                                  std::int32_t* indices, std::int32_t capacity) {
    SearchField search_field;
    // FieldOf stands last in the chain, so it has run and set search_field whenever the call goes
    // on.
    if (text == nullptr || (indices == nullptr && capacity > 0) || !FieldOf(field, search_field)) return -1;
    const auto answer = Search().Search(
        kelvoran::host::Utf16ToUtf32(text),
        {.from = from, .limit = static_cast<std::size_t>(std::max(capacity, 0)), .field = search_field});
    // The loop does not compare with capacity itself; it relies on the limit passed to Search to
    // keep the matches within the caller's array.
    for (std::size_t i = 0; i < answer.matches.size(); ++i) indices[i] = answer.matches[i].index;
    // This is the answer's total, not the number of indices written.
    return static_cast<std::int32_t>(answer.total);
}

std::int32_t KelvoranUnknownWords(const KelvoranWideChar* text, std::int32_t field, KelvoranWideChar* out,
                                  std::int32_t capacity) {
    SearchField search_field;
    if (text == nullptr || (out == nullptr && capacity > 0) || !FieldOf(field, search_field)) return -1;
    // Only the unknown words are used, so no matches are asked for.
    const auto answer = Search().Search(kelvoran::host::Utf16ToUtf32(text), {.limit = 0, .field = search_field});
    kelvoran::host::WideString units;
    for (const std::u32string& word : answer.unknown_words) {
        for (const char32_t c : word) kelvoran::host::AppendUtf16(units, c);
        // Every word is closed by a line feed, the last one too: "foo" and "bar" give eight units.
        units += u'\n';
    }
    WriteCut(units, out, capacity);
    // The length before any cutting, without the NUL. A caller can ask with a capacity of 0 and
    // then call again with room for one unit more than the answer.
    return static_cast<std::int32_t>(units.size());
}

// Fills fields with the category's length, the name's offset and length, the portion's offset and
// length, then kilocalories and kilojoules. Offsets and lengths are in UTF-16 units; the category
// needs no offset because it begins the record, so after a label of 4 units the name is at 5. On a
// return of 0 the array is left as it was.
std::int32_t KelvoranSplitRecord(const KelvoranWideChar* record, std::int32_t fields[7]) {
    if (record == nullptr || fields == nullptr) return 0;
    const kelvoran::host::WideView text(record);
    const auto split = kelvoran::host::SplitFoodRecord(text);
    if (!split) return 0;
    // Works because the split fields are views into record itself, not copies.
    const auto offset = [&](kelvoran::host::WideView field) {
        return static_cast<std::int32_t>(field.data() - record);
    };
    fields[0] = static_cast<std::int32_t>(split->category.size());
    fields[1] = offset(split->name);
    fields[2] = static_cast<std::int32_t>(split->name.size());
    fields[3] = offset(split->portion);
    fields[4] = static_cast<std::int32_t>(split->portion.size());
    fields[5] = split->kilocalories;
    fields[6] = split->kilojoules;
    return 1;
}

std::int32_t KelvoranMealRead(const KelvoranWideChar* text, KelvoranMealItem* item, KelvoranWideChar* message,
                              std::int32_t capacity) {
    if (text == nullptr || item == nullptr || (message == nullptr && capacity > 0)) return -1;
    // A Meal made for this call alone, over the shared search, so no item carries over to the next
    // call.
    const kelvoran::host::Meal meal(Search());
    const kelvoran::host::MealItem read = meal.Read(kelvoran::host::Utf16ToUtf8(text));
    kelvoran::host::WideString units;
    // Text that does not convert gives an empty message, not a failure.
    for (const char32_t c : kelvoran::host::Utf8ToUtf32(MealProblemText(read)).value_or(U""))
        kelvoran::host::AppendUtf16(units, c);
    // Only the message is cut to capacity; message_length in the item keeps the full length. The
    // item gets its energy twice, as exact parts for KelvoranMealTotal and rounded in kcal and kj.
    WriteCut(units, message, capacity);
    *item = KelvoranMealItem{
        .problem = ProblemCode(read.problem),
        .index = read.index,
        .by_index = read.by_index ? 1 : 0,
        .volume = read.amount.volume ? 1 : 0,
        .grams_per_litre = read.in_record_kind.grams_per_litre,
        .message_length = static_cast<std::int32_t>(units.size()),
        .kcal_hundred_millionths = read.kilocalories.hundred_millionths,
        .kj_hundred_millionths = read.kilojoules.hundred_millionths,
        .amount = read.amount.micro_units,
        .record_amount = read.in_record_kind.amount.micro_units,
        .kcal_whole = read.kilocalories.whole,
        .kj_whole = read.kilojoules.whole,
        .kcal = read.kilocalories.Rounded(),
        .kj = read.kilojoules.Rounded(),
    };
    return item->problem;
}

// Adds the exact parts of the items and rounds once at the end: two items of 0.4 make 0.8, which
// rounds to 1, where their rounded figures would add up to 0.
std::int32_t KelvoranMealTotal(const KelvoranMealItem* items, std::int32_t count, std::uint64_t* kcal,
                               std::uint64_t* kj) {
    // No items at all is a valid meal: a count of 0 gives totals of 0, even with a null items.
    if ((items == nullptr && count > 0) || count < 0 || kcal == nullptr || kj == nullptr) return -1;
    using kelvoran::host::ExactEnergy;
    ExactEnergy kilocalories;
    ExactEnergy kilojoules;
    std::int32_t left_out = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const KelvoranMealItem& item = items[i];
        // An item without an energy is counted and passed over; the return value tells how many
        // the totals lack.
        if (item.problem != KELVORAN_MEAL_SUMMED) {
            ++left_out;
            continue;
        }
        // The items come from the caller, so each fraction is checked against the bound
        // ExactEnergy needs before it is added. A sum too large for 64 bits ends the call as well.
        if (item.kcal_hundred_millionths >= kelvoran::host::kHundredMillion ||
            item.kj_hundred_millionths >= kelvoran::host::kHundredMillion ||
            !kilocalories.Add({item.kcal_whole, item.kcal_hundred_millionths}) ||
            !kilojoules.Add({item.kj_whole, item.kj_hundred_millionths})) {
            // The totals are written only after the loop, so a failure here leaves the caller's
            // kcal and kj unchanged.
            return -1;
        }
    }
    *kcal = kilocalories.Rounded();
    *kj = kilojoules.Rounded();
    return left_out;
}

}  // extern "C"
