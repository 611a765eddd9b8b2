#include "host/search_index_build.h"

#include <algorithm>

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

namespace {

std::uint32_t HashOf(std::u32string_view text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char32_t c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

}  // namespace

void SearchIndex::Index(const ForgivingSearch& records) {
    enum Field : std::uint8_t { kName, kCategory };  // as IndexWord::field holds them
    // Each term by its text, in a table of term ids + 1 (0 for none) looked through from the
    // text's hash: nothing is allocated for a term, which matters when the index is built at start.
    std::vector<std::uint32_t> term_table(std::size_t{1} << 15, 0);
    std::size_t term_mask = term_table.size() - 1;
    const auto text_of = [&](std::uint32_t t) {
        return std::u32string_view(pool_).substr(terms_[t].text, terms_[t].text_size);
    };
    const auto slot_of = [&](std::u32string_view text) {
        std::size_t slot = HashOf(text) & term_mask;
        while (term_table[slot] != 0 && text_of(term_table[slot] - 1) != text) slot = (slot + 1) & term_mask;
        return slot;
    };
    const std::size_t record_count = static_cast<std::size_t>(records.record_count());
    std::vector<std::pair<std::uint32_t, IndexOccurrence>> found;  // term, occurrence
    found.reserve(record_count * 16);
    words_.reserve(record_count * 10);
    records_.reserve(record_count);
    terms_.reserve(term_table.size() / 2);
    pool_.reserve(term_table.size() * 8);
    std::u32string singular;
    const auto add_to_pool = [&](std::u32string_view text) {
        const auto at = static_cast<std::uint32_t>(pool_.size());
        pool_ += text;
        return at;
    };
    const auto term_of = [&](std::u32string_view text, bool joined) {
        std::size_t slot = slot_of(text);
        if (term_table[slot] != 0) return term_table[slot] - 1;
        const auto id = static_cast<std::uint32_t>(terms_.size());
        if (2 * (terms_.size() + 1) > term_table.size()) {  // kept at most half full
            std::vector<std::uint32_t> ids;
            for (const std::uint32_t entry : term_table) {
                if (entry != 0) ids.push_back(entry);
            }
            term_table.assign(term_table.size() * 2, 0);
            term_mask = term_table.size() - 1;
            for (const std::uint32_t entry : ids) term_table[slot_of(text_of(entry - 1))] = entry;
            slot = slot_of(text);
        }
        term_table[slot] = id + 1;
        SingularOf(text, singular);
        IndexTerm term{};
        term.text = add_to_pool(text);
        term.text_size = static_cast<std::uint8_t>(text.size());
        term.singular = add_to_pool(singular);
        term.singular_size = static_cast<std::uint8_t>(singular.size());
        term.joined = joined ? 1 : 0;
        term.letters = LettersOf(text);
        term.singular_letters = LettersOf(singular);
        terms_.push_back(term);
        return id;
    };

    // Each record's words, the category's then the name's, and the terms they and their neighbours make.
    struct FieldWords {
        decltype(term_of)& term_of_text;
        std::vector<IndexWord>& words;
        std::vector<std::pair<std::uint32_t, IndexOccurrence>>& found;
        std::uint16_t record;
        Field field;
        std::size_t& count;  // the record's words so far
        std::size_t position = 0;
        std::u32string previous;  // the word before, when there is one and it is not optional
        std::u32string joined;
    };
    const auto add_word = [](void* context, const WordOfText& word) {
        FieldWords& f = *static_cast<FieldWords*>(context);
        if (f.count >= 255) return;
        const std::u32string_view folded = word.folded.substr(0, 127);
        f.words.push_back({static_cast<std::uint16_t>(word.begin), static_cast<std::uint16_t>(word.end),
                           static_cast<std::uint8_t>(f.field), static_cast<std::uint8_t>(f.position),
                           static_cast<std::uint8_t>(word.optional ? 1 : 0)});
        const auto at = static_cast<std::uint8_t>(f.count);
        f.found.push_back({f.term_of_text(folded, false), {f.record, at, 1}});
        if (f.position > 0 && !word.optional && !f.previous.empty()) {
            f.joined.assign(f.previous).append(folded);
            f.found.push_back({f.term_of_text(f.joined, true), {f.record, static_cast<std::uint8_t>(at - 1), 2}});
        }
        f.previous.assign(word.optional ? std::u32string_view() : folded);
        ++f.position;
        ++f.count;
    };
    for (std::int32_t r = 0; r < records.record_count() && r <= UINT16_MAX; ++r) {
        const WideView record = records.record(r);
        IndexRecord entry{static_cast<std::uint32_t>(words_.size()), 0, 0};
        std::size_t count = 0;
        if (const auto fields = records.CategoryAndName(r)) {
            for (const Field field : {kCategory, kName}) {
                if (field == kName) entry.first_name_word = static_cast<std::uint8_t>(count);
                FieldWords words{term_of, words_, found, static_cast<std::uint16_t>(r), field, count, 0, {}, {}};
                ForEachWordOfRecordField(record, field == kName ? fields->second : fields->first, field == kCategory,
                                         add_word, &words);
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
    const auto start_of = [&](std::uint32_t t) {
        const char32_t first = text_of(t)[0];
        return first < 128 ? first : 128;
    };
    // Sorted by counting, which keeps the order of the terms within each list as a stable sort would.
    const auto counting_sort = [](std::vector<std::uint32_t>& ids, std::size_t keys, auto key_of,
                                  std::vector<std::uint32_t>& first_of) {
        std::vector<std::uint32_t> counts(keys + 1, 0);
        for (const std::uint32_t t : ids) ++counts[key_of(t) + 1];
        for (std::size_t k = 1; k <= keys; ++k) counts[k] += counts[k - 1];
        first_of.assign(counts.begin(), counts.end());
        std::vector<std::uint32_t> sorted(ids.size());
        for (const std::uint32_t t : ids) sorted[counts[key_of(t)]++] = t;
        ids = std::move(sorted);
    };
    std::vector<std::uint32_t> all(terms_.size());
    for (std::uint32_t t = 0; t < all.size(); ++t) all[t] = t;
    terms_by_start_ = all;
    counting_sort(terms_by_start_, 129, start_of, first_of_start_);  // the first of each start, and one past
    for (const std::uint32_t t : all) {
        if (!terms_[t].joined) words_by_length_.push_back(t);
    }
    // Lengths up to the longest a search word may be and a typo or a singular more; longer ones last.
    const std::size_t lengths = kLongestSearchWord + 9;
    counting_sort(
        words_by_length_, lengths + 1,
        [&](std::uint32_t t) { return std::min<std::size_t>(terms_[t].text_size, lengths); }, first_of_length_);
    first_of_length_.pop_back();
    // By text: most comparisons are settled by the first three code points, packed into one number.
    const auto head_of = [&](std::uint32_t t) {
        const std::u32string_view text = text_of(t);
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 3; ++i) head = head << 21 | (i < text.size() ? text[i] & 0x1FFFFF : 0);
        return head;
    };
    std::vector<std::pair<std::uint64_t, std::uint32_t>> by_head(all.size());
    for (const std::uint32_t t : all) by_head[t] = {head_of(t), t};
    std::sort(by_head.begin(), by_head.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return text_of(a.second) < text_of(b.second);
    });
    terms_by_text_.resize(all.size());
    for (std::size_t i = 0; i < by_head.size(); ++i) terms_by_text_[i] = by_head[i].second;

    data_.record_count = records.record_count();
    data_.records_checksum = records.records_checksum();
    PointDataAtOwnArrays();
}

}  // namespace kelvoran::host
