// A query of any length cut to what the searches use of it, read a code point at a time: a text of
// bounded length that every search answers as it would the whole query, for a door that reads
// queries it cannot hold (a batch line of a gigabyte).
//
// The searches use little of a long query. The whole text is contained in a record only when its fold
// is no longer than the longest record's; the ranked search matches its first kMostSearchWords words
// and of each the first kLongestSearchWord code points, and asks of the rest only whether a space
// follows its last word; a filter's terms count once each, and a record of fold length n holds at most
// n(n+1)(n+2)/6 code points of different terms; the library's lookups contain no text of more than
// twice the longest record's units. So the text kept is: every code point while the fold is short
// enough to be contained, then of the first words the start, a code point to part them and the first
// space after them; of a filter its distinct terms (or, once they cannot all be held, one that no
// record holds) and the start of the text after its last ";". Code points that fold to nothing are
// dropped, as the searches do not see them.
//
// Standard C++ only; memory bounded by the longest record's fold, whatever the length of the query.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "host/forgiving_search.h"

namespace kelvoran::host {

enum class QueryUse : std::uint8_t {
    kSearch,       // find: the ranked search, or the forgiving search of the whole text
    kFilter,       // filter: the forgiving search of ";"-closed terms
    kExactSearch,  // the library's FoodPickerText
    kExactFilter,  // the library's FoodPickerFilter
};

// The most units any record's fold holds (a field's fold is no longer).
std::size_t LongestRecordFold(const ForgivingSearch& search);

// Of the text after a filter's last ";", how many code points are kept: a message shows fewer.
inline constexpr std::size_t kKeptFilterTail = 64;
// The library's filter compares terms in its own code page, so distinct terms are all kept, up to
// this many code points of them; a longer query is not complete.
inline constexpr std::size_t kMostExactFilterTerms = 1 << 20;

class BoundedQuery {
  public:
    // longest_fold: LongestRecordFold of the records searched.
    BoundedQuery(QueryUse use, std::size_t longest_fold);

    // The query's next code point.
    void Add(char32_t code_point);
    void Add(std::u32string_view code_points) {
        for (const char32_t c : code_points) Add(c);
    }
    // Whether nothing more of the query can change its answer (the rest need only be validated).
    bool settled() const;
    // The text to search for, as answers the whole query given so far; only when complete.
    std::u32string Text() const;
    // False for an exact filter of more than kMostExactFilterTerms code points of distinct terms.
    bool complete() const { return !overflow_; }

  private:
    void AddToSearch(char32_t c, const std::u32string& folds);
    void AddToFilter(char32_t c, const std::u32string& folds);
    void CloseFilterTerm();
    void CloseExactFilterTerm();

    const QueryUse use_;
    const std::size_t longest_fold_;
    std::u32string kept_;  // kSearch and kExactSearch: the code points kept

    // kSearch: the words as the ranked search splits them.
    std::size_t fold_length_ = 0;
    std::size_t words_ = 0;
    bool in_word_ = false;
    std::size_t word_length_ = 0;
    bool ender_kept_ = false;  // a word ender kept since the last word began

    // kFilter: distinct terms by their fold, each kept as typed once, "term;" after term.
    std::u32string term_;  // the term being read, as far as kept
    std::u32string term_fold_;
    bool term_too_long_ = false;
    std::unordered_set<std::u32string> term_folds_;
    std::size_t term_units_ = 0;
    std::u32string terms_;   // the distinct terms, each closed by ";"
    std::u32string unheld_;  // a term no record holds, once one is known
    std::u32string tail_;    // the start of the text after the last ";"
    bool overflow_ = false;
};

}  // namespace kelvoran::host
