// Scoring the records the search's words meet: the best hit of each word in each record, and the
// order of the answers (host/ranked_search.h says which comes first).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/forgiving_search.h"
#include "host/search_term_match.h"

namespace kelvoran::host {

// As IndexWord::field holds it.
enum class RecordField : std::uint8_t { kName, kCategory };

// The best way a search word (or two run together) meets a record.
struct WordHit {
    bool found = false;
    WordMatch match;
    RecordField field = RecordField::kName;
    std::uint8_t position = 0;
    std::uint8_t width = 1;  // record words covered
    std::uint32_t word = 0;  // the first of them, in the index's words
    bool pair = false;       // this and the next search word, run together, matched
    std::uint32_t term = 0;  // the term matched
};

// The terms each search word matched, and each pair of neighbours run together (pair j joins
// words j and j + 1).
struct WordTerms {
    std::vector<std::vector<TermMatch>> words, pairs;
};

// The best hits of every search word in every record any of them meets, at or after a record and
// in the fields asked for.
class RecordHits {
  public:
    RecordHits(const SearchIndexData& data, std::size_t word_count);
    void Gather(const WordTerms& terms, std::span<const SearchWord> words, std::int32_t from, SearchField field);

    // The records met, in the order first met.
    const std::vector<std::int32_t>& records() const { return touched_; }
    // The hits that serve each search word in the record: two words run together serve both where
    // that beats what they found apart.
    void Choose(std::int32_t record, std::span<WordHit> chosen) const;

  private:
    enum Pass { kRequired, kPairs, kOptional };
    void Gather(const std::vector<std::vector<TermMatch>>& terms, std::span<const SearchWord> words, Pass pass,
                std::int32_t from, SearchField field);
    std::size_t SlotOf(std::int32_t record);

    const SearchIndexData& data_;
    std::size_t n_;
    std::vector<std::int32_t> slot_of_;
    std::vector<std::int32_t> touched_;
    std::vector<WordHit> hits_, pair_hits_;  // n_ per record met
};

struct Score {
    std::int32_t index = 0;
    std::uint32_t required = 0;  // required search words matched
    std::uint32_t optional = 0;
    std::uint32_t typos = 0;
    // The plain food first (host/search_plain_food.h): whether a search word names the record's
    // food, and the words qualifying it that the search did not ask for, by their kind.
    std::uint32_t head_named = 0;
    std::uint32_t category_named = 0;  // a search word names what the record's category holds
    std::uint32_t variants = 0;
    std::uint32_t food_qualifiers = 0;
    std::uint32_t qualifiers = 0;
    std::uint32_t dry_form = 0;  // the dry form of a food eaten cooked, beside its cooked record
    std::uint32_t in_name = 0;
    // Whole words (no prefix) first; then 3 the name is the search, 2 the name begins with it, 1 else.
    std::uint32_t exactness = 0;
    std::uint32_t kinds = 0;  // sum of the kinds: exact words before forms before prefixes
    std::uint32_t neighbours = 0;
    std::uint32_t inversions = 0;
    std::uint32_t extra_words = 0;
};

// The score of a record from the hits chosen for the search's words.
Score ScoreOf(const SearchIndexData& data, std::int32_t record, std::span<const WordHit> chosen,
              std::span<const SearchWord> words);

// Whether a ranks before b.
bool Ranks(const Score& a, const Score& b);

// The record words the chosen hits cover, in record order, each once.
std::vector<RecordSpan> SpansOf(const SearchIndexData& data, std::span<const WordHit> chosen);

}  // namespace kelvoran::host
