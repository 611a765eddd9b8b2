// Ranked search: what a person types, matched word by word against the words of each record's
// food name and category, best answer first.
//
// A search word matches a record word when the two are equal, are the singular and plural of one
// noun or two spellings of one word, when it begins the record word (the last word of the search
// always, any other of 3 or more letters), or when it is the record word with a typo (none for words
// of up to 3 letters, one for 4 to 7, two from 8; only for a word that matches no record word in the
// other ways, so a word the records hold means what it says; a last word that begins a record word with
// a typo is that word with one where that needs no more). Two neighbouring search words may match one record
// word ("apple sauce", "Applesauce"; with a typo only where one of them is met only by one: "chese burger")
// and one search word two neighbouring record words ("hashbrowns", "Hash Browns"). Connectors ("and",
// "&", "n") and stop words ("with", "of", "in", ...) need not match, and count only where the search
// words either side of them meet the record. Category labels are split at capitals and punctuation: "CreamCheese" holds the
// words "cream" and "cheese".
//
// Answers are the records matching the most search words, ordered by: more words matched, fewer
// typos, more words in the food name than in the category alone, exactness (the name equals the
// search, then begins with it, then whole words, then prefixes and plurals), the search's words in
// its order and side by side, fewer name words the search did not ask for, and index. After them
// come, in index order, the other records that contain the whole text as the forgiving search finds
// it (host/forgiving_search.h), so every record that search finds is still answered.
//
// Standard C++ only: no I/O, nothing thrown on purpose, const calls safe from any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/forgiving_search.h"
#include "host/search_index_build.h"
#include "host/search_words.h"

namespace kelvoran::host {

// kMostSearchWords and kLongestSearchWord (host/search_words.h) bound the words matched one by one.

struct RankedSearchOptions {
    std::int32_t from = 0;  // only records at or after this index; a negative one counts as 0
    std::size_t limit = static_cast<std::size_t>(-1);
    SearchField field = SearchField::kRecord;  // kRecord: the name and the category words
    // false: the search may stop once limit answers are certain, and total then counts only those.
    bool count_total = true;
};

// How one word of the search was read, for the notes a door shows beside its answers.
enum class QueryWordMatch : std::uint8_t {
    kAsTyped,    // a record word as typed (or begins one), or a connector or stop word, which need not match
    kOtherForm,  // a plural, singular or other spelling of a record word
    kOtherName,  // another name of a food the records hold (aubergine for eggplant)
    kTypo,       // a record word with a typo
    kNotFood,    // a word about energy or servings ("calories", "a glass of"), not needed to match
    kUnknown,    // no record word in any of these ways
};

struct QueryWord {
    std::u32string typed;  // the word as typed
    QueryWordMatch match = QueryWordMatch::kUnknown;
    // What it was read as (the record word, folded, or the other name), for kOtherForm, kOtherName
    // and kTypo: of the record words it meets so, the one with the fewest typos, then the commonest.
    std::u32string read_as;
};

struct RankedMatch {
    std::int32_t index = 0;
    // The record words that matched (or, for a record that only contains the whole text, that
    // text), for highlighting.
    std::vector<RecordSpan> spans;
    // Whether the record is answered only because it contains the whole text.
    bool contains_only = false;
    // Whether the record's words meet every word of the search that names food (connectors, stop
    // words and words about energy or servings aside; a typo counts as met): false where the best
    // the records offer holds only some of them ("grilled cheese" meeting Cheese Food).
    bool every_word = false;
};

struct RankedAnswer {
    std::vector<RankedMatch> matches;  // best first, at most options.limit of them
    std::size_t total = 0;             // every match, limit aside
    // Search words that match no record word in any of the forms above, as typed (UTF-32).
    std::vector<std::u32string> unknown_words;
    // Each word of the search within the word bounds, in the order typed, and how it was read;
    // those read as kUnknown are the unknown_words.
    std::vector<QueryWord> words;

    // Whether the best answer holds only some of the search's food words: no record holds them all
    // (every ranked answer holds as many as the best).
    bool SomeWordsOnly() const {
        return !matches.empty() && !matches.front().contains_only && !matches.front().every_word;
    }
};

class RankedSearch {
  public:
    // Reads the records as ForgivingSearch does and indexes their words; every RankedSearch and
    // ForgivingSearch of a process shares one copy of the folded records and one index.
    RankedSearch();
    ~RankedSearch();
    RankedSearch(const RankedSearch&) = delete;
    RankedSearch& operator=(const RankedSearch&) = delete;

    // An empty search, or one of no words (only punctuation), answers as the forgiving search does:
    // every record containing the text, in index order.
    RankedAnswer Search(std::u32string_view text, const RankedSearchOptions& options = {}) const;

    const ForgivingSearch& forgiving() const { return forgiving_; }
    // The word index searched (host/search_index_build.h).
    const SearchIndex& index() const { return index_; }
    // Whether the records and index came compiled in (host/search_index.h) rather than built at start.
    bool uses_compiled_index() const { return index_.compiled(); }
    // Bytes the word index holds beyond the records' folds, for the benchmarks.
    std::size_t index_bytes() const { return index_.bytes(); }

  private:
    ForgivingSearch forgiving_;
    const SearchIndex& index_;
};

}  // namespace kelvoran::host
