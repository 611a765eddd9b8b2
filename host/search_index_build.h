// The word index the ranked search reads (host/search_index.h): the compiled-in one when it was
// made from these very records, else built from them when the search starts. One per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/forgiving_search.h"
#include "host/search_index.h"

namespace kelvoran::host {

// A term as the matching reads it.
struct TermView {
    std::u32string_view text;
    std::u32string_view singular;
    std::uint32_t letters;
    std::uint32_t singular_letters;
};

class SearchIndex {
  public:
    // The process's index over the process's records (ForgivingSearch), made on the first call.
    static const SearchIndex& Shared();
    // Indexes the records of the given search, whatever is compiled in (for the generator and tests).
    static SearchIndex Build(const ForgivingSearch& records);

    SearchIndex(SearchIndex&& other) noexcept;
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    const SearchIndexData& data() const { return data_; }
    bool compiled() const { return compiled_; }
    // Bytes the arrays hold beyond the records' folds.
    std::size_t bytes() const;

    TermView term(std::uint32_t t) const {
        const IndexTerm& term = data_.terms[t];
        return {data_.pool.substr(term.text, term.text_size), data_.pool.substr(term.singular, term.singular_size),
                term.letters, term.singular_letters};
    }
    // The term with this text, if there is one.
    std::optional<std::uint32_t> Find(std::u32string_view text) const;

  private:
    SearchIndex() = default;
    void Index(const ForgivingSearch& records);
    void PointDataAtOwnArrays();

    SearchIndexData data_;
    bool compiled_ = false;
    // What a built index owns.
    std::u32string pool_;
    std::vector<IndexTerm> terms_;
    std::vector<IndexOccurrence> occurrences_;
    std::vector<IndexWord> words_;
    std::vector<IndexRecord> records_;
    std::vector<std::uint32_t> terms_by_start_, first_of_start_, words_by_length_, first_of_length_, terms_by_text_;
};

}  // namespace kelvoran::host
