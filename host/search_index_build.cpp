#include "host/search_index_build.h"

#include <algorithm>
#include <unordered_map>

#include "host/food_record.h"
#include "host/search_words.h"
#include "host/word_forms.h"

namespace kelvoran::host {

const SearchIndex& SearchIndex::Shared() {
    static const SearchIndex index = [] {
        const ForgivingSearch records;
        const SearchIndexData* compiled = CompiledSearchIndex();
        if (compiled != nullptr && compiled->record_count == records.record_count() &&
            compiled->records_checksum == records.records_checksum()) {
            SearchIndex built_in;
            built_in.data_ = *compiled;
            built_in.compiled_ = true;
            return built_in;
        }
        return Build(records);
    }();
    return index;
}

SearchIndex SearchIndex::Build(const ForgivingSearch& records) {
    SearchIndex index;
    index.Index(records);
    return index;
}

SearchIndex::SearchIndex(SearchIndex&& other) noexcept
    : data_(other.data_),
      compiled_(other.compiled_),
      pool_(std::move(other.pool_)),
      terms_(std::move(other.terms_)),
      occurrences_(std::move(other.occurrences_)),
      words_(std::move(other.words_)),
      records_(std::move(other.records_)),
      terms_by_start_(std::move(other.terms_by_start_)),
      first_of_start_(std::move(other.first_of_start_)),
      words_by_length_(std::move(other.words_by_length_)),
      first_of_length_(std::move(other.first_of_length_)),
      terms_by_text_(std::move(other.terms_by_text_)) {
    if (!compiled_) PointDataAtOwnArrays();
}

void SearchIndex::PointDataAtOwnArrays() {
    data_.pool = pool_;
    data_.terms = terms_;
    data_.occurrences = occurrences_;
    data_.words = words_;
    data_.records = records_;
    data_.terms_by_start = terms_by_start_;
    data_.first_of_start = first_of_start_;
    data_.words_by_length = words_by_length_;
    data_.first_of_length = first_of_length_;
    data_.terms_by_text = terms_by_text_;
}

std::optional<std::uint32_t> SearchIndex::Find(std::u32string_view text) const {
    const auto found = std::lower_bound(data_.terms_by_text.begin(), data_.terms_by_text.end(), text,
                                        [&](std::uint32_t t, std::u32string_view x) { return term(t).text < x; });
    if (found == data_.terms_by_text.end() || term(*found).text != text) return std::nullopt;
    return *found;
}

std::size_t SearchIndex::bytes() const {
    const SearchIndexData& d = data_;
    return d.pool.size() * sizeof(char32_t) + d.terms.size_bytes() + d.occurrences.size_bytes() + d.words.size_bytes() +
           d.records.size_bytes() + d.terms_by_start.size_bytes() + d.first_of_start.size_bytes() +
           d.words_by_length.size_bytes() + d.first_of_length.size_bytes() + d.terms_by_text.size_bytes();
}

void SearchIndex::Index(const ForgivingSearch& records) {
    enum Field : std::uint8_t { kName, kCategory };  // as IndexWord::field holds them
    std::unordered_map<std::u32string, std::uint32_t> term_ids;
    std::vector<std::pair<std::uint32_t, IndexOccurrence>> found;  // term, occurrence
    const auto add_to_pool = [&](std::u32string_view text) {
        const auto at = static_cast<std::uint32_t>(pool_.size());
        pool_ += text;
        return at;
    };
    const auto term_of = [&](std::u32string text, bool joined) {
        const auto [it, added] = term_ids.try_emplace(std::move(text), static_cast<std::uint32_t>(terms_.size()));
        if (added) {
            const std::u32string singular = SingularOf(it->first);
            IndexTerm term{};
            term.text = add_to_pool(it->first);
            term.text_size = static_cast<std::uint8_t>(it->first.size());
            term.singular = add_to_pool(singular);
            term.singular_size = static_cast<std::uint8_t>(singular.size());
            term.joined = joined ? 1 : 0;
            term.letters = LettersOf(it->first);
            term.singular_letters = LettersOf(singular);
            terms_.push_back(term);
        }
        return it->second;
    };

    // Each record's words, the category's then the name's, and the terms they and their neighbours make.
    for (std::int32_t r = 0; r < records.record_count() && r <= UINT16_MAX; ++r) {
        const WideView record = records.record(r);
        IndexRecord entry{static_cast<std::uint32_t>(words_.size()), 0, 0};
        std::size_t count = 0;  // the record's words so far
        if (const auto fields = SplitFoodRecord(record)) {
            for (const Field field : {kCategory, kName}) {
                if (field == kName) entry.first_name_word = static_cast<std::uint8_t>(count);
                std::vector<TextWord> tokens =
                    WordsOfRecordField(record, field == kName ? fields->name : fields->category, field == kCategory);
                for (std::size_t t = 0; t < tokens.size() && count < 255; ++t, ++count) {
                    tokens[t].folded.resize(std::min<std::size_t>(tokens[t].folded.size(), 127));
                    words_.push_back({static_cast<std::uint16_t>(tokens[t].begin),
                                      static_cast<std::uint16_t>(tokens[t].end), static_cast<std::uint8_t>(field),
                                      static_cast<std::uint8_t>(t),
                                      static_cast<std::uint8_t>(tokens[t].optional ? 1 : 0)});
                    const auto word = static_cast<std::uint8_t>(count);
                    const auto record_index = static_cast<std::uint16_t>(r);
                    found.push_back({term_of(tokens[t].folded, false), {record_index, word, 1}});
                    if (t > 0 && !tokens[t].optional && !tokens[t - 1].optional) {
                        found.push_back({term_of(tokens[t - 1].folded + tokens[t].folded, true),
                                         {record_index, static_cast<std::uint8_t>(word - 1), 2}});
                    }
                }
            }
        }
        entry.word_count = static_cast<std::uint8_t>(count);
        records_.push_back(entry);
    }

    // Occurrences grouped by term, in record order within each.
    for (const auto& [term, occurrence] : found) ++terms_[term].occurrence_count;
    std::uint32_t next = 0;
    for (IndexTerm& term : terms_) {
        term.first_occurrence = next;
        next += term.occurrence_count;
    }
    occurrences_.resize(found.size());
    std::vector<std::uint32_t> filled(terms_.size(), 0);
    for (const auto& [term, occurrence] : found) {
        occurrences_[terms_[term].first_occurrence + filled[term]++] = occurrence;
    }

    // The lookups' orders: by first code point, words by length, every term by its text.
    const auto text_of = [&](std::uint32_t t) {
        return std::u32string_view(pool_).substr(terms_[t].text, terms_[t].text_size);
    };
    const auto start_of = [&](std::uint32_t t) {
        const char32_t first = text_of(t)[0];
        return first < 128 ? first : 128;
    };
    std::vector<std::uint32_t> all(terms_.size());
    for (std::uint32_t t = 0; t < all.size(); ++t) all[t] = t;
    terms_by_start_ = all;
    std::stable_sort(terms_by_start_.begin(), terms_by_start_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return start_of(a) < start_of(b); });
    for (std::uint32_t start = 0, i = 0; start <= 129; ++start) {
        while (i < all.size() && start_of(terms_by_start_[i]) < start) ++i;
        first_of_start_.push_back(i);
    }
    for (const std::uint32_t t : all) {
        if (!terms_[t].joined) words_by_length_.push_back(t);
    }
    std::stable_sort(words_by_length_.begin(), words_by_length_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return text_of(a).size() < text_of(b).size(); });
    for (std::size_t length = 0, i = 0; length <= kLongestSearchWord + 9; ++length) {
        while (i < words_by_length_.size() && text_of(words_by_length_[i]).size() < length) ++i;
        first_of_length_.push_back(static_cast<std::uint32_t>(i));
    }
    terms_by_text_ = all;
    std::sort(terms_by_text_.begin(), terms_by_text_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return text_of(a) < text_of(b); });

    data_.record_count = records.record_count();
    data_.records_checksum = records.records_checksum();
    PointDataAtOwnArrays();
}

}  // namespace kelvoran::host
