#include "host/forgiving_search.h"

#include <algorithm>

#include "host/food_record.h"
#include "host/text_fold.h"

namespace kelvoran::host {

namespace {

constexpr KelvoranWideChar kOutOfRange[] = {'O', 'u', 't', ' ', 'o', 'f', ' ', 'r', 'a', 'n', 'g', 'e', 0};

bool IsHighSurrogate(KelvoranWideChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(KelvoranWideChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

char ByteOf(char32_t c) { return static_cast<char>(c < 0xFF ? c : 0xFF); }

// Where needle first occurs in haystack, looked for in the bytes of both first; a byte 0xFF stands
// for every unit above U+00FE, so a place the bytes match is checked in the units.
std::size_t FindFolded(std::u32string_view haystack, std::string_view haystack_bytes, std::u32string_view needle,
                       std::string_view needle_bytes) {
    if (needle.empty()) return 0;
    for (std::size_t at = haystack_bytes.find(needle_bytes); at != std::string_view::npos;
         at = haystack_bytes.find(needle_bytes, at + 1)) {
        if (haystack.substr(at, needle.size()) == needle) return at;
    }
    return std::u32string_view::npos;
}
}  // namespace

std::u32string SearchFold(std::u32string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    for (const char32_t code_point : text) AppendSearchFold(code_point, folded);
    return folded;
}

void SearchQuery::Add(std::u32string folded) {
    std::string bytes;
    bytes.reserve(folded.size());
    for (const char32_t c : folded) bytes += ByteOf(c);
    folded_bytes_.push_back(std::move(bytes));
    folded_terms_.push_back(std::move(folded));
}

SearchQuery SearchQuery::Text(std::u32string_view text) {
    SearchQuery query;
    query.Add(SearchFold(text));
    return query;
}

SearchQuery SearchQuery::Filter(std::u32string_view text) {
    SearchQuery query;
    for (std::size_t semicolon; (semicolon = text.find(U';')) != std::u32string_view::npos;) {
        query.Add(SearchFold(text.substr(0, semicolon)));
        text.remove_prefix(semicolon + 1);
    }
    return query;
}

ForgivingSearch::ForgivingSearch() {
    for (std::int32_t index = 0; index >= 0; ++index) {
        const WideView answer = FoodPicker(index);
        if (answer == kOutOfRange) break;

        Record record;
        record.text_begin = texts_.size();
        record.text_size = answer.size();
        record.whole.begin = folded_.size();
        texts_ += answer;
        std::u32string folds;
        for (std::size_t i = 0; i < answer.size();) {
            const std::size_t begin = i;
            char32_t code_point = static_cast<std::uint16_t>(answer[i++]);
            if (IsHighSurrogate(answer[begin]) && i < answer.size() && IsLowSurrogate(answer[i])) {
                code_point = 0x10000 + ((code_point - 0xD800) << 10) + (static_cast<std::uint16_t>(answer[i++]) - 0xDC00);
            }
            folds.clear();
            AppendSearchFold(code_point, folds);
            folded_ += folds;
            for (const char32_t f : folds) folded_bytes_ += ByteOf(f);
            sources_.insert(sources_.end(), folds.size(), RecordSpan{begin, i});
        }
        record.whole.end = folded_.size();

        // A field's fold is the run of folded units whose characters lie in the field.
        if (const auto fields = SplitFoodRecord(answer)) {
            const auto range_of = [&](WideView field) {
                const std::size_t field_begin = static_cast<std::size_t>(field.data() - answer.data());
                const std::size_t field_end = field_begin + field.size();
                const auto first = sources_.begin() + static_cast<std::ptrdiff_t>(record.whole.begin);
                const auto last = sources_.begin() + static_cast<std::ptrdiff_t>(record.whole.end);
                const auto from = std::partition_point(first, last, [&](const RecordSpan& s) { return s.begin < field_begin; });
                const auto to = std::partition_point(from, last, [&](const RecordSpan& s) { return s.begin < field_end; });
                return FoldRange{static_cast<std::size_t>(from - sources_.begin()),
                                 static_cast<std::size_t>(to - sources_.begin())};
            };
            record.category = range_of(fields->category);
            record.name = range_of(fields->name);
        }
        records_.push_back(record);
    }
}

WideView ForgivingSearch::record(std::int32_t index) const {
    if (index < 0 || index >= record_count()) return {};
    const Record& r = records_[static_cast<std::size_t>(index)];
    return WideView(texts_).substr(r.text_begin, r.text_size);
}

std::optional<ForgivingSearch::FoldRange> ForgivingSearch::FieldRange(const Record& record, SearchField field) const {
    switch (field) {
        case SearchField::kRecord:
            return record.whole;
        case SearchField::kCategory:
            return record.category;
        case SearchField::kName:
            return record.name;
    }
    return std::nullopt;
}

std::optional<SearchMatch> ForgivingSearch::MatchAt(const SearchQuery& query, std::int32_t index,
                                                    SearchField field) const {
    if (index < 0 || index >= record_count()) return std::nullopt;
    const Record& record = records_[static_cast<std::size_t>(index)];
    const auto range = FieldRange(record, field);
    if (!range) return std::nullopt;
    const std::u32string_view haystack = std::u32string_view(folded_).substr(range->begin, range->end - range->begin);
    const std::string_view haystack_bytes = std::string_view(folded_bytes_).substr(range->begin, range->end - range->begin);
    // Most records hold no term: find them all before anything is allocated.
    std::size_t found[64];
    const std::size_t term_count = query.folded_terms().size();
    std::vector<std::size_t> more_found(term_count > 64 ? term_count : 0);
    std::size_t* positions = term_count > 64 ? more_found.data() : found;
    for (std::size_t t = 0; t < term_count; ++t) {
        positions[t] = FindFolded(haystack, haystack_bytes, query.folded_terms()[t], query.folded_bytes()[t]);
        if (positions[t] == std::u32string_view::npos) return std::nullopt;
    }
    SearchMatch match{index, {}};
    match.spans.reserve(term_count);
    for (std::size_t t = 0; t < term_count; ++t) {
        const std::u32string& term = query.folded_terms()[t];
        const std::size_t first = range->begin + positions[t];
        RecordSpan span;
        if (term.empty()) {
            const std::size_t at = range->begin < range->end ? sources_[range->begin].begin : 0;
            span = {at, at};
        } else {
            span = {sources_[first].begin, sources_[first + term.size() - 1].end};
        }
        match.spans.push_back(span);
    }
    return match;
}

std::optional<SearchMatch> ForgivingSearch::First(const SearchQuery& query, std::int32_t start,
                                                  SearchField field) const {
    for (std::int32_t index = std::max(start, 0); index < record_count(); ++index) {
        if (auto match = MatchAt(query, index, field)) return match;
    }
    return std::nullopt;
}

std::vector<SearchMatch> ForgivingSearch::All(const SearchQuery& query, std::int32_t start, SearchField field,
                                              std::size_t limit) const {
    std::vector<SearchMatch> matches;
    for (std::int32_t index = std::max(start, 0); index < record_count() && matches.size() < limit; ++index) {
        if (auto match = MatchAt(query, index, field)) matches.push_back(std::move(*match));
    }
    return matches;
}

}  // namespace kelvoran::host
