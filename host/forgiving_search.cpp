#include "host/forgiving_search.h"

#include <algorithm>

#include "host/food_record.h"
#include "host/query_terms.h"
#include "host/text_fold.h"

namespace kelvoran::host {

namespace {

constexpr KelvoranWideChar kOutOfRange[] = {'O', 'u', 't', ' ', 'o', 'f', ' ', 'r', 'a', 'n', 'g', 'e', 0};

char ByteOf(char32_t c) { return static_cast<char>(c < 0xFF ? c : 0xFF); }

// How often a byte occurs in folded English food records, roughly: higher is more often.
int Commonness(char byte) {
    constexpr std::string_view kByFrequency = " eaotrinslcuhd,pmgkbfy0w1v2&5j34x6q789z'-()";
    const std::size_t rank = kByFrequency.find(byte);
    return rank == std::string_view::npos ? 0 : static_cast<int>(kByFrequency.size() - rank);
}

// Where needle first occurs in haystack, looked for in the bytes of both first; a byte 0xFF stands
// for every unit above U+00FE, so a place the bytes match is checked in the units. Without units
// (an empty haystack) the haystack is ASCII, and a byte match is a match.
std::size_t FindFolded(std::u32string_view haystack, std::string_view haystack_bytes, std::u32string_view needle,
                       std::string_view needle_bytes) {
    if (needle.empty()) return 0;
    if (haystack.empty()) return haystack_bytes.find(needle_bytes);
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

SearchQuery SearchQuery::Filter(std::u32string_view text) { return Terms(ReadTerms(text, TermPolicy::kLibrary).terms); }

SearchQuery SearchQuery::Terms(const std::vector<std::u32string>& terms) {
    SearchQuery query;
    for (const std::u32string& term : terms) query.Add(SearchFold(term));
    return query;
}

ForgivingSearch::ForgivingSearch() : folds_(&SharedFolds()) {}

const ForgivingSearch::Folds& ForgivingSearch::SharedFolds() {
    static const Folds folds = ReadAndFold();
    return folds;
}

ForgivingSearch::Folds ForgivingSearch::ReadAndFold() {
    Folds f;
    const SearchIndexData* compiled = CompiledSearchIndex();
    if (compiled != nullptr) {
        f.texts.reserve(compiled->folded.size());
        f.records.reserve(static_cast<std::size_t>(compiled->record_count));
    }
    for (std::int32_t index = 0; index >= 0; ++index) {
        const KelvoranWideChar* answer = FoodPicker(index);
        // Its length and its part of the checksum in one pass: this runs for every record at start.
        std::uint64_t sum = f.checksum;
        const KelvoranWideChar* end = answer;
        for (; *end != 0; ++end) sum = AddToRecordsChecksum(sum, *end);
        const WideView text(answer, static_cast<std::size_t>(end - answer));
        if (text == kOutOfRange) break;
        f.checksum = AddToRecordsChecksum(sum, 0);
        f.records.push_back(Record{f.texts.size(), text.size(), {}, std::nullopt, std::nullopt});
        f.texts += text;
    }
    if (compiled != nullptr && compiled->record_count == static_cast<std::int32_t>(f.records.size()) &&
        compiled->records_checksum == f.checksum) {
        f.compiled_bytes = compiled->folded;
        for (std::size_t r = 0; r < f.records.size(); ++r) {
            const FoldedRecord& folded = compiled->folded_records[r];
            f.records[r].whole = {folded.begin, folded.end};
            f.records[r].category = FoldRange{folded.begin, folded.category_end};
            f.records[r].name = FoldRange{folded.name_begin, folded.name_end};
        }
        return f;
    }
    for (Record& record : f.records) {
        const WideView answer = WideView(f.texts).substr(record.text_begin, record.text_size);
        record.whole.begin = f.folded.size();
        std::u32string folds;
        for (std::size_t i = 0; i < answer.size();) {
            const std::size_t begin = i;
            const char32_t code_point = NextUtf16(answer, i);
            folds.clear();
            AppendSearchFold(code_point, folds);
            f.folded += folds;
            for (const char32_t unit : folds) f.own_folded_bytes += ByteOf(unit);
            f.sources.insert(f.sources.end(), folds.size(), RecordSpan{begin, i});
        }
        record.whole.end = f.folded.size();

        // A field's fold is the run of folded units whose characters lie in the field.
        if (const auto fields = SplitFoodRecord(answer)) {
            const auto range_of = [&](WideView field) {
                const std::size_t field_begin = static_cast<std::size_t>(field.data() - answer.data());
                const std::size_t field_end = field_begin + field.size();
                const auto first = f.sources.begin() + static_cast<std::ptrdiff_t>(record.whole.begin);
                const auto last = f.sources.begin() + static_cast<std::ptrdiff_t>(record.whole.end);
                const auto from =
                    std::partition_point(first, last, [&](const RecordSpan& s) { return s.begin < field_begin; });
                const auto to =
                    std::partition_point(from, last, [&](const RecordSpan& s) { return s.begin < field_end; });
                return FoldRange{static_cast<std::size_t>(from - f.sources.begin()),
                                 static_cast<std::size_t>(to - f.sources.begin())};
            };
            record.category = range_of(fields->category);
            record.name = range_of(fields->name);
        }
    }
    return f;
}

RecordSpan ForgivingSearch::SourceOf(const Record& record, std::size_t position) const {
    if (!folds_->sources.empty()) return folds_->sources[position];
    const std::size_t unit = position - record.whole.begin;
    return {unit, unit + 1};
}

std::optional<std::pair<std::string, std::vector<FoldedRecord>>> ForgivingSearch::FoldsAsData() const {
    std::pair<std::string, std::vector<FoldedRecord>> data;
    for (const Record& record : folds_->records) {
        if (!record.category || !record.name || record.category->begin != record.whole.begin) return std::nullopt;
        for (std::size_t i = record.whole.begin; i < record.whole.end; ++i) {
            const RecordSpan one_to_one{i - record.whole.begin, i - record.whole.begin + 1};
            const char32_t unit =
                folds_->folded.empty() ? static_cast<unsigned char>(folds_->bytes()[i]) : folds_->folded[i];
            if (unit >= 0x80 || !(SourceOf(record, i) == one_to_one)) return std::nullopt;
        }
        const auto at = [](std::size_t position) { return static_cast<std::uint32_t>(position); };
        data.second.push_back({at(record.whole.begin), at(record.category->end), at(record.name->begin),
                               at(record.name->end), at(record.whole.end)});
    }
    data.first.assign(folds_->bytes());
    return data;
}

WideView ForgivingSearch::record(std::int32_t index) const {
    if (index < 0 || index >= record_count()) return {};
    const Record& r = folds_->records[static_cast<std::size_t>(index)];
    return WideView(folds_->texts).substr(r.text_begin, r.text_size);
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
    const Record& record = folds_->records[static_cast<std::size_t>(index)];
    const auto range = FieldRange(record, field);
    if (!range) return std::nullopt;
    const std::u32string_view haystack =
        folds_->folded.empty() ? std::u32string_view()
                               : std::u32string_view(folds_->folded).substr(range->begin, range->end - range->begin);
    const std::string_view haystack_bytes =
        std::string_view(folds_->bytes()).substr(range->begin, range->end - range->begin);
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
            const std::size_t at = range->begin < range->end ? SourceOf(record, range->begin).begin : 0;
            span = {at, at};
        } else {
            span = {SourceOf(record, first).begin, SourceOf(record, first + term.size() - 1).end};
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
    start = std::max(start, 0);
    if (query.folded_terms().size() == 1 && !query.folded_terms()[0].empty()) {
        // One term: looked for in all the records' bytes at once, each place found checked in its record.
        const std::string_view needle = query.folded_bytes()[0];
        if (start >= record_count()) return matches;
        // Looked for by its least common byte, so that few places need comparing.
        std::size_t rare = 0;
        for (std::size_t k = 1; k < needle.size(); ++k) {
            if (Commonness(needle[k]) < Commonness(needle[rare])) rare = k;
        }
        const auto find = [&](std::size_t from) {
            for (std::size_t at = folds_->bytes().find(needle[rare], from + rare); at != std::string_view::npos;
                 at = folds_->bytes().find(needle[rare], at + 1)) {
                if (folds_->bytes().substr(at - rare, needle.size()) == needle) return at - rare;
            }
            return std::string_view::npos;
        };
        for (std::size_t at = find(folds_->records[static_cast<std::size_t>(start)].whole.begin);
             at != std::string_view::npos && matches.size() < limit; at = find(at + 1)) {
            const auto after =
                std::upper_bound(folds_->records.begin(), folds_->records.end(), at,
                                 [](std::size_t position, const Record& r) { return position < r.whole.begin; });
            const auto index = static_cast<std::int32_t>(after - folds_->records.begin()) - 1;
            if (auto match = MatchAt(query, index, field)) {
                matches.push_back(std::move(*match));
                at = folds_->records[static_cast<std::size_t>(index)].whole.end - 1;  // on to the next record
            }
        }
        return matches;
    }
    for (std::int32_t index = start; index < record_count() && matches.size() < limit; ++index) {
        if (auto match = MatchAt(query, index, field)) matches.push_back(std::move(*match));
    }
    return matches;
}

}  // namespace kelvoran::host
