// The characters of the folded food records, read through FoodPicker: what the browser's fold
// table is cut to (host/text_fold_table.h). For the table's generator and its tests.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "host/text_fold.h"
#include "host/utf.h"
#include "lookup/food_picker.h"

namespace kelvoran::host {

inline std::set<char32_t> FoldedRecordAlphabet() {
    std::set<char32_t> alphabet;
    for (std::int32_t index = 0;; ++index) {
        const WideView record = FoodPicker(index);
        if (record == u"Out of range") break;
        std::u32string folded;
        for (const char32_t c : Utf16ToUtf32(record)) AppendSearchFold(c, folded);
        alphabet.insert(folded.begin(), folded.end());
    }
    return alphabet;
}

}  // namespace kelvoran::host
