// The C interface of host/kelvoran_search.h over RankedSearch and SplitFoodRecord.
#include "host/kelvoran_search.h"

#include <algorithm>

#include "host/food_record.h"
#include "host/ranked_search.h"
#include "host/utf.h"

namespace {

using kelvoran::host::RankedSearch;
using kelvoran::host::SearchField;

const RankedSearch& Search() {
    static const RankedSearch search;  // built once, even when threads race to the first call
    return search;
}

bool FieldOf(std::int32_t field, SearchField& out) {
    switch (field) {
        case KELVORAN_FIELD_RECORD: out = SearchField::kRecord; return true;
        case KELVORAN_FIELD_NAME: out = SearchField::kName; return true;
        case KELVORAN_FIELD_CATEGORY: out = SearchField::kCategory; return true;
        default: return false;
    }
}

}  // namespace

extern "C" {

std::int32_t KelvoranRankedSearch(const KelvoranWideChar* text, std::int32_t from, std::int32_t field,
                                  std::int32_t* indices, std::int32_t capacity) {
    SearchField search_field;
    if (text == nullptr || (indices == nullptr && capacity > 0) || !FieldOf(field, search_field)) return -1;
    const auto answer = Search().Search(kelvoran::host::Utf16ToUtf32(text),
                                        {.from = from,
                                         .limit = static_cast<std::size_t>(std::max(capacity, 0)),
                                         .field = search_field});
    for (std::size_t i = 0; i < answer.matches.size(); ++i) indices[i] = answer.matches[i].index;
    return static_cast<std::int32_t>(answer.total);
}

std::int32_t KelvoranUnknownWords(const KelvoranWideChar* text, std::int32_t field, KelvoranWideChar* out,
                                  std::int32_t capacity) {
    SearchField search_field;
    if (text == nullptr || (out == nullptr && capacity > 0) || !FieldOf(field, search_field)) return -1;
    const auto answer = Search().Search(kelvoran::host::Utf16ToUtf32(text), {.limit = 0, .field = search_field});
    kelvoran::host::WideString units;
    for (const std::u32string& word : answer.unknown_words) {
        for (const char32_t c : word) kelvoran::host::AppendUtf16(units, c);
        units += u'\n';
    }
    if (capacity > 0) {
        const std::size_t fits = std::min(units.size(), static_cast<std::size_t>(capacity) - 1);
        std::copy_n(units.begin(), fits, out);
        out[fits] = 0;
    }
    return static_cast<std::int32_t>(units.size());
}

std::int32_t KelvoranSplitRecord(const KelvoranWideChar* record, std::int32_t fields[7]) {
    if (record == nullptr || fields == nullptr) return 0;
    const kelvoran::host::WideView text(record);
    const auto split = kelvoran::host::SplitFoodRecord(text);
    if (!split) return 0;
    const auto offset = [&](kelvoran::host::WideView field) { return static_cast<std::int32_t>(field.data() - record); };
    fields[0] = static_cast<std::int32_t>(split->category.size());
    fields[1] = offset(split->name);
    fields[2] = static_cast<std::int32_t>(split->name.size());
    fields[3] = offset(split->portion);
    fields[4] = static_cast<std::int32_t>(split->portion.size());
    fields[5] = split->kilocalories;
    fields[6] = split->kilojoules;
    return 1;
}

}  // extern "C"
