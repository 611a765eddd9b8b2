// The terms of a query: ";" closes a term, as for FoodPickerFilter. Doors differ only in what they do
// with text after the last ";" (and the page in trimming its pieces), so that choice is a policy here,
// and every door's searches read their terms through this one function.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::host {

enum class TermPolicy {
    kLibrary,  // only ";"-closed terms, text after the last ";" dropped (the library's own grammar)
    kClosed,   // the same, but text after the last ";" is refused
    kPieces,   // every ";"-separated piece is a term, trimmed of white space; empty pieces left out
};

struct QueryTerms {
    std::vector<std::u32string> terms;
    // Under kClosed, the text after the last ";" that no ";" closes (the query is refused); else empty.
    std::u32string unclosed;
};

// An empty term (";;") is a term under kLibrary and kClosed: every record holds it.
QueryTerms ReadTerms(std::u32string_view query, TermPolicy policy);

}  // namespace kelvoran::host
