/*
 * Folds one code point from generated tables. ASCII and invalid values are settled without a
 * lookup, then the runs are searched, then the strings, and a code point in neither stays as it
 * is. Both are binary searches, so the tables must stay sorted by code point.
 */
#include "host/text_fold.h"
#include "host/text_fold_table.h"

#include <algorithm>
#include <iterator>

namespace kelvoran::host {

namespace {
#include "host/text_fold_table_data.inc"

constexpr char32_t kReplacement = U'\uFFFD';

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
}  // namespace

void AppendTableFold(char32_t code_point, std::u32string& folded) {
    if (code_point < 0x80) {
        folded += AsciiSearchFold(code_point);
        return;
    }
    if (!IsScalarValue(code_point)) {
        folded += kReplacement;
        return;
    }
    // Finds the first run that starts after code_point, so only the run before it can hold it, and
    // that run's last must still be checked.
    const auto run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), code_point,
                                      [](char32_t c, const FoldRun& r) { return c < r.first; });
    if (run != std::begin(kFoldRuns) && code_point <= std::prev(run)->last) {
        const std::int32_t delta = std::prev(run)->delta;
        // The sentinel is no offset, so it is tested before the addition.
        if (delta != kFoldsToNothing) folded += static_cast<char32_t>(static_cast<std::int32_t>(code_point) + delta);
        return;
    }
    const auto string = std::lower_bound(std::begin(kFoldStrings), std::end(kFoldStrings), code_point,
                                         [](const FoldString& s, char32_t c) { return s.code_point < c; });
    if (string != std::end(kFoldStrings) && string->code_point == code_point) {
        folded.append(kFoldPool + string->offset, string->length);
        return;
    }
    folded += code_point;
}

}  // namespace kelvoran::host
