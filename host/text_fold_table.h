// The search fold of host/text_fold.h from a generated table, for builds without utf8proc (the
// browser's). The table holds every code point whose fold differs from it and consists only of
// characters that occur in the folded food records; every other code point folds to itself here.
// That gives the same search answers: such a code point's true fold holds a character no folded
// record has, so a text holding it matches nothing either way; and it is itself no character of
// the folded records, since folding a fold changes nothing.
#pragma once

#include <cstdint>
#include <string>

namespace kelvoran::host {

// Code points first to last fold to one code point each, `code point + delta`, or to nothing.
struct FoldRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;  // kFoldsToNothing: a mark or an ignorable
};
inline constexpr std::int32_t kFoldsToNothing = INT32_MIN;

// A code point that folds to several: length code points of the pool from offset on.
struct FoldString {
    char32_t code_point;
    std::uint16_t offset;
    std::uint16_t length;
};

// Appends the table's fold of code_point to folded.
void AppendTableFold(char32_t code_point, std::u32string& folded);

}  // namespace kelvoran::host
