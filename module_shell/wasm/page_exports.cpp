// What a page needs beside the three lookups: an area to pass its texts in,
// the category catalogue and a record's fields, all read through exports.
#include <cstdint>
#include <cstdlib>

#include "food_data/food_catalogue.h"
#include "food_data/food_table.h"
#include "host/food_record.h"
#include "host/forgiving_search.h"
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

// The indices the latest KelvoranSearch found.
std::int32_t found_indices[kelvoran::kFoodCount];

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
const std::int32_t* KelvoranRecordFields(std::int32_t index) {
    static std::int32_t fields[7];
    const KelvoranWideChar* record = FoodPicker(index);
    const auto split = kelvoran::host::SplitFoodRecord(record);
    if (!split) return nullptr;  // "Out of range"
    const auto offset = [record](kelvoran::host::WideView field) {
        return static_cast<std::int32_t>(field.data() - record);
    };
    fields[0] = static_cast<std::int32_t>(split->category.size());
    fields[1] = offset(split->name);
    fields[2] = static_cast<std::int32_t>(split->name.size());
    fields[3] = offset(split->portion);
    fields[4] = static_cast<std::int32_t>(split->portion.size());
    fields[5] = split->kilocalories;
    fields[6] = split->kilojoules;
    return fields;
}

// Forgiving search over every record: text is one text (as_terms 0) or, as for FoodPickerFilter,
// ";"-closed terms that must all be present (as_terms 1). Gives the number of records found; their
// indices, in table order, are in KelvoranFoundIndices().
std::int32_t KelvoranSearch(const KelvoranWideChar* text, std::int32_t as_terms) {
    // The records are read and folded on the first search, and kept.
    static const kelvoran::host::ForgivingSearch search;
    if (text == nullptr) return 0;
    const std::u32string points = kelvoran::host::Utf16ToUtf32(text);
    const auto query = as_terms != 0 ? kelvoran::host::SearchQuery::Filter(points)
                                     : kelvoran::host::SearchQuery::Text(points);
    std::int32_t count = 0;
    for (const auto& match : search.All(query, 0)) found_indices[count++] = match.index;
    return count;
}

const std::int32_t* KelvoranFoundIndices() { return found_indices; }

}  // extern "C"
