// Matching one search word against the terms of the index (host/search_index_build.h): as typed,
// as another form of a term, as its beginning, or with typos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/search_index_build.h"
#include "host/search_words.h"

namespace kelvoran::host {

// How a search word matched a term, best first.
enum class MatchKind : std::uint8_t { kExact, kForm, kPrefix, kTypo };

struct WordMatch {
    std::uint8_t typos = 0;
    MatchKind kind = MatchKind::kExact;
};

struct TermMatch {
    std::uint32_t term = 0;
    WordMatch match;
};

// A word of the search (or two neighbours run together) with what matching it needs, folded once.
struct SearchWord {
    std::u32string folded;
    std::u32string singular;
    std::uint32_t letters = 0;
    std::uint32_t singular_letters = 0;
    std::vector<std::u32string_view> listed_forms;  // irregular plurals, other spellings
    std::size_t begin = 0, end = 0;                 // code points of the search text
    bool optional = false;
    bool last = false;  // may be a prefix whatever its length
    // About energy, a serving or a count (host/search_everyday_words.h): optional, yet it may run
    // together with a neighbour ("7 up").
    bool not_food = false;
    bool no_typos = false;  // read otherwise (another name, a word about energy): no typo is looked for
};

// The search's words, bounded in number and length; the last one is a prefix of any length unless
// a space follows it. A search of optional words only needs them all.
std::vector<SearchWord> ReadSearchWords(std::u32string_view text);

// Two neighbouring search words run together ("apple sauce" for "applesauce"), or an empty word
// where either is optional.
SearchWord JoinedWords(const SearchWord& first, const SearchWord& second);

// Finds the terms a search word matches, each once. One matcher serves one search at a time.
class TermMatcher {
  public:
    explicit TermMatcher(const SearchIndex& index);

    // Every term the word matches, appended to matched. Typos are looked for only where the word
    // matches nothing otherwise (a word the records hold means what it says: "pigs" is no typo for
    // "pies"), and not for a word whose no_typos is set (a pair of words is searched so unless one
    // of them is met only by a typo).
    void Match(const SearchWord& word, bool pair, std::vector<TermMatch>& matched);

  private:
    // The terms the word is, begins, or is a regular plural or singular of, found by their text.
    void MatchAsTyped(const SearchWord& word, std::vector<TermMatch>& matched);

    const SearchIndex& index_;
    std::vector<TermMatch> candidates_;
    std::vector<std::uint32_t> seen_;  // the last Match call that matched each term
    std::uint32_t stamp_ = 0;
};

}  // namespace kelvoran::host
