#include "host/forgiving_search.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/food_record.h"
#include "host/query_terms.h"
#include "host/text_fold.h"
#include "platform/wide_char.h"
#include "platform/portable/inline_text_routines.h"

namespace kelvoran::host {

namespace {

constexpr KelvoranWideChar kOutOfRange[] = {'O', 'u', 't', ' ', 'o', 'f', ' ', 'r', 'a', 'n', 'g', 'e', 0};

// U+00FF shares the byte 0xFF with everything above it, so only a byte below 0xFF stands for a
// single unit.
char ByteOf(char32_t c) { return static_cast<char>(c < 0xFF ? c : 0xFF); }

// Where needle's bytes first occur in haystack at or after from: the positions whose first and
// last bytes match are found a run at a time, as the lookups scan, and only those compared in full.
std::size_t FindBytes(std::string_view haystack, std::size_t from, std::string_view needle) {
    namespace portable = platform::portable;
    const std::size_t n = needle.size();
    if (n == 0) return from <= haystack.size() ? from : std::string_view::npos;
    if (haystack.size() < n) return std::string_view::npos;
    const std::size_t end = haystack.size() - n + 1;  // one past the last position
    const auto* bytes = reinterpret_cast<const portable::Byte*>(haystack.data());
    const auto middle_matches = [&](std::size_t at) {
        return n <= 2 || std::memcmp(haystack.data() + at + 1, needle.data() + 1, n - 2) == 0;
    };
    const portable::Run firsts = portable::EveryByteOf(static_cast<portable::Byte>(needle[0]));
    const portable::Run lasts = portable::EveryByteOf(static_cast<portable::Byte>(needle[n - 1]));
    std::size_t at = from;
    for (; at + portable::kRun <= end; at += portable::kRun) {
        const portable::Run first_run = portable::LoadRun(bytes + at);
        const portable::Run last_run = portable::LoadRun(bytes + at + n - 1);
        for (portable::Word candidates = portable::MaskBits(reinterpret_cast<portable::Run>(first_run == firsts)) &
                                         portable::MaskBits(reinterpret_cast<portable::Run>(last_run == lasts));
             candidates != 0; candidates &= candidates - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(candidates));
            if (middle_matches(candidate)) return candidate;
        }
    }
    if (at >= end) return std::string_view::npos;
    if (end >= portable::kRun) {
        // The last positions in one run that overlaps the one before, those already read left out.
        const std::size_t last = end - portable::kRun;
        const portable::Run first_run = portable::LoadRun(bytes + last);
        const portable::Run last_run = portable::LoadRun(bytes + last + n - 1);
        for (portable::Word candidates = (portable::MaskBits(reinterpret_cast<portable::Run>(first_run == firsts)) &
                                          portable::MaskBits(reinterpret_cast<portable::Run>(last_run == lasts))) >>
                                         (at - last) << (at - last);
             candidates != 0; candidates &= candidates - 1) {
            const std::size_t candidate = last + static_cast<std::size_t>(std::countr_zero(candidates));
            if (middle_matches(candidate)) return candidate;
        }
        return std::string_view::npos;
    }
    for (; at < end; ++at) {
        if (haystack[at] == needle[0] && haystack[at + n - 1] == needle[n - 1] && middle_matches(at)) return at;
    }
    return std::string_view::npos;
}

// Where needle first occurs in haystack, looked for in the bytes of both first; a byte 0xFF stands
// for every unit above U+00FE, so a place the bytes match is checked in the units. Without units
// (an empty haystack) the haystack is ASCII, and a byte match is a match.
std::size_t FindFolded(std::u32string_view haystack, std::string_view haystack_bytes, std::u32string_view needle,
                       std::string_view needle_bytes) {
    if (needle.empty()) return 0;
    if (haystack.empty()) return FindBytes(haystack_bytes, 0, needle_bytes);
    for (std::size_t at = FindBytes(haystack_bytes, 0, needle_bytes); at != std::string_view::npos;
         at = FindBytes(haystack_bytes, at + 1, needle_bytes)) {
        if (haystack.substr(at, needle.size()) == needle) return at;
    }
    return std::u32string_view::npos;
}
}  // namespace

std::uint64_t ByteSetOf(std::string_view bytes) {
    // Letters and digits each a bit of their own (every record holds digits: its energy); the rest share.
    const auto bit = [](unsigned char byte) -> unsigned {
        if (byte >= 'a' && byte <= 'z') return byte - 'a';
        if (byte >= '0' && byte <= '9') return 26u + (byte - '0');
        return 36u + byte % 28u;
    };
    std::uint64_t set = 0;
    for (const char byte : bytes) set |= std::uint64_t{1} << bit(static_cast<unsigned char>(byte));
    return set;
}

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
    byte_sets_.push_back(ByteSetOf(bytes));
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
    static const Folds folds = [] {
        Folds read = ReadAndFold();
        read.byte_sets.reserve(read.records.size());
        for (const Record& record : read.records) {
            read.byte_sets.push_back(
                ByteSetOf(read.bytes().substr(record.whole.begin, record.whole.end - record.whole.begin)));
        }
        return read;
    }();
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
        Record record;
        record.text_begin = f.texts.size();
        record.text_size = text.size();
        f.records.push_back(record);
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
            // Compiled folds are one unit to each of the record's, from its category on.
            f.records[r].fields = {0, folded.category_end - folded.begin, folded.name_begin - folded.begin,
                                   folded.name_end - folded.name_begin};
        }
        return f;
    }
    // The bytes are written in place, a unit each: most records fold one ASCII unit to each of
    // theirs, and the units themselves are kept only where a fold is not ASCII.
    std::string& bytes = f.own_folded_bytes;
    bytes.resize(f.texts.size());
    std::size_t written = 0;
    const auto put = [&](char byte) {
        if (written == bytes.size()) bytes.resize(2 * bytes.size() + 16);
        bytes[written++] = byte;
    };
    std::u32string folds;
    bool all_ascii = true;
    for (Record& record : f.records) {
        const WideView answer = WideView(f.texts).substr(record.text_begin, record.text_size);
        record.whole.begin = written;
        const std::size_t sources = f.sources.size();
        bool one_to_one = true;
        for (std::size_t i = 0; i < answer.size();) {
            const std::size_t begin = i;
            if (answer[i] < 0x80) {  // most are: one unit, its own byte
                put(static_cast<char>(AsciiSearchFold(answer[i++])));
                if (!one_to_one) f.sources.push_back({begin, i});
                continue;
            }
            const char32_t code_point = NextUtf16(answer, i);
            folds.clear();
            AppendSearchFold(code_point, folds);
            if (one_to_one && (folds.size() != 1 || i - begin != 1)) {
                one_to_one = false;
                for (std::size_t unit = 0; unit < begin; ++unit) f.sources.push_back({unit, unit + 1});
            }
            for (const char32_t unit : folds) {
                put(ByteOf(unit));
                all_ascii = all_ascii && unit < 0x80;
            }
            if (!one_to_one) f.sources.insert(f.sources.end(), folds.size(), RecordSpan{begin, i});
        }
        record.whole.end = written;
        if (!one_to_one) record.sources = sources;

        // A field's fold is the run of folded units whose characters lie in the field.
        if (const auto fields = SplitFoodRecord(answer)) {
            const auto offset_of = [&](WideView field) {
                return static_cast<std::size_t>(field.data() - answer.data());
            };
            record.fields = {offset_of(fields->category), fields->category.size(), offset_of(fields->name),
                             fields->name.size()};
            const auto range_of = [&](WideView field) {
                const std::size_t field_begin = offset_of(field);
                const std::size_t field_end = field_begin + field.size();
                if (one_to_one) return FoldRange{record.whole.begin + field_begin, record.whole.begin + field_end};
                const auto first = f.sources.begin() + static_cast<std::ptrdiff_t>(sources);
                const auto last = f.sources.end();
                const auto from =
                    std::partition_point(first, last, [&](const RecordSpan& s) { return s.begin < field_begin; });
                const auto to =
                    std::partition_point(from, last, [&](const RecordSpan& s) { return s.begin < field_end; });
                return FoldRange{record.whole.begin + static_cast<std::size_t>(from - first),
                                 record.whole.begin + static_cast<std::size_t>(to - first)};
            };
            record.category = range_of(fields->category);
            record.name = range_of(fields->name);
        }
    }
    bytes.resize(written);
    if (!all_ascii) {  // the units as well, for the bytes of those above U+00FE say only 0xFF
        f.folded.reserve(written);
        for (const Record& record : f.records) {
            const WideView answer = WideView(f.texts).substr(record.text_begin, record.text_size);
            for (std::size_t i = 0; i < answer.size();) {
                const char32_t code_point = NextUtf16(answer, i);
                if (code_point < 0x80) {
                    f.folded += AsciiSearchFold(code_point);
                } else {
                    AppendSearchFold(code_point, f.folded);
                }
            }
        }
    }
    return f;
}

RecordSpan ForgivingSearch::SourceOf(const Record& record, std::size_t position) const {
    const std::size_t unit = position - record.whole.begin;
    if (record.sources != kOneToOne) return folds_->sources[record.sources + unit];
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

std::optional<std::pair<WideView, WideView>> ForgivingSearch::CategoryAndName(std::int32_t index) const {
    if (index < 0 || index >= record_count()) return std::nullopt;
    const Record& r = folds_->records[static_cast<std::size_t>(index)];
    if (!r.category) return std::nullopt;
    const WideView text = record(index);
    return std::pair(text.substr(r.fields.category_begin, r.fields.category_size),
                     text.substr(r.fields.name_begin, r.fields.name_size));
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
    // Reached only with a value outside the three of the enum.
    return std::nullopt;
}

std::optional<ForgivingSearch::FoldRange> ForgivingSearch::Holds(const SearchQuery& query, std::int32_t index,
                                                                 SearchField field, std::size_t* positions) const {
    if (index < 0 || index >= record_count()) return std::nullopt;
    const std::uint64_t record_set = folds_->byte_sets[static_cast<std::size_t>(index)];
    for (const std::uint64_t term_set : query.byte_sets()) {
        if ((record_set & term_set) != term_set) return std::nullopt;
    }
    const Record& record = folds_->records[static_cast<std::size_t>(index)];
    const auto range = FieldRange(record, field);
    if (!range) return std::nullopt;
    const std::u32string_view haystack =
        folds_->folded.empty() ? std::u32string_view()
                               : std::u32string_view(folds_->folded).substr(range->begin, range->end - range->begin);
    const std::string_view haystack_bytes =
        std::string_view(folds_->bytes()).substr(range->begin, range->end - range->begin);
    for (std::size_t t = 0; t < query.folded_terms().size(); ++t) {
        const std::size_t at = FindFolded(haystack, haystack_bytes, query.folded_terms()[t], query.folded_bytes()[t]);
        if (at == std::u32string_view::npos) return std::nullopt;
        if (positions != nullptr) positions[t] = at;
    }
    return range;
}

std::optional<SearchMatch> ForgivingSearch::MatchAt(const SearchQuery& query, std::int32_t index,
                                                    SearchField field) const {
    // Most records hold no term: find them all before anything is allocated.
    std::size_t found[64];
    const std::size_t term_count = query.folded_terms().size();
    std::vector<std::size_t> more_found(term_count > 64 ? term_count : 0);
    std::size_t* positions = term_count > 64 ? more_found.data() : found;
    const auto range = Holds(query, index, field, positions);
    if (!range) return std::nullopt;
    const Record& record = folds_->records[static_cast<std::size_t>(index)];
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

std::int32_t ForgivingSearch::NextHolding(const SearchQuery& query, std::int32_t start, SearchField field) const {
    // Most records lack a byte of some term and are passed over by their byte sets alone.
    std::uint64_t wanted = 0;
    for (const std::uint64_t term_set : query.byte_sets()) wanted |= term_set;
    const std::vector<std::uint64_t>& sets = folds_->byte_sets;
    for (std::int32_t index = std::max(start, 0); index < record_count(); ++index) {
        if ((sets[static_cast<std::size_t>(index)] & wanted) == wanted && Holds(query, index, field, nullptr)) {
            return index;
        }
    }
    return -1;
}

std::optional<SearchMatch> ForgivingSearch::First(const SearchQuery& query, std::int32_t start,
                                                  SearchField field) const {
    const std::int32_t index = NextHolding(query, start, field);
    if (index < 0) return std::nullopt;
    return MatchAt(query, index, field);
}

std::vector<SearchMatch> ForgivingSearch::All(const SearchQuery& query, std::int32_t start, SearchField field,
                                              std::size_t limit) const {
    std::vector<SearchMatch> matches;
    for (std::int32_t index = NextHolding(query, start, field); index >= 0 && matches.size() < limit;
         index = NextHolding(query, index + 1, field)) {
        matches.push_back(*MatchAt(query, index, field));
    }
    return matches;
}

}  // namespace kelvoran::host
