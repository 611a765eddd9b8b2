// The host input layer against plain models: UTF-8 decoding, the record splitter, the forgiving
// matcher and the ranked search's invariants, for any bytes. Aborts on any difference; sanitizers catch the rest.
//
// Input: byte 0 chooses the check (bits 0-1: 0 decoding, 1 find, 2 filter, 3 splitter) and the
// field (bits 2-3: record, category, name), and bit 4 asks of find and filter that the query cut to
// what the searches use (host/bounded_query.h) answers as the whole; bytes 1-2 the start
// (little-endian, modulo 2500, minus 100, so that negative starts and starts past the end occur); the
// rest is the text in UTF-8, or for the splitter a record index (byte 3) and UTF-16 units to splice
// into that record. Decoding also holds the one rule for text (host/text_validation.h) to the model,
// whole and cut in two at byte 1 of the start.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "food_data/food_facts.h"
#include "host/bounded_query.h"
#include "host/food_record.h"
#include "host/forgiving_search.h"
#include "host/ranked_search.h"
#include "host/text_fold.h"
#include "host/text_validation.h"
#include "host/utf.h"
#include "lookup/food_picker.h"

namespace {

using namespace kelvoran::host;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

// UTF-8 as the Unicode standard's table of well-formed byte sequences gives it: the code points of
// the longest well-formed start of bytes appended to out, and that start's length.
std::size_t PlainUtf8Start(std::string_view bytes, std::u32string& out) {
    std::size_t i = 0;
    auto byte = [&](std::size_t k) {
        return k < bytes.size() ? static_cast<unsigned>(static_cast<unsigned char>(bytes[k])) : 0x100u;
    };
    auto in = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    while (i < bytes.size()) {
        const unsigned b0 = byte(i), b1 = byte(i + 1), b2 = byte(i + 2), b3 = byte(i + 3);
        if (b0 <= 0x7F) {
            out += static_cast<char32_t>(b0), i += 1;
        } else if (in(b0, 0xC2, 0xDF) && in(b1, 0x80, 0xBF)) {
            out += static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F)), i += 2;
        } else if (((b0 == 0xE0 && in(b1, 0xA0, 0xBF)) || (in(b0, 0xE1, 0xEC) && in(b1, 0x80, 0xBF)) ||
                    (b0 == 0xED && in(b1, 0x80, 0x9F)) || (in(b0, 0xEE, 0xEF) && in(b1, 0x80, 0xBF))) &&
                   in(b2, 0x80, 0xBF)) {
            out += static_cast<char32_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F)), i += 3;
        } else if (((b0 == 0xF0 && in(b1, 0x90, 0xBF)) || (in(b0, 0xF1, 0xF3) && in(b1, 0x80, 0xBF)) ||
                    (b0 == 0xF4 && in(b1, 0x80, 0x8F))) &&
                   in(b2, 0x80, 0xBF) && in(b3, 0x80, 0xBF)) {
            out += static_cast<char32_t>(((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F));
            i += 4;
        } else {
            break;
        }
    }
    return i;
}

std::optional<std::u32string> PlainUtf8(std::string_view bytes) {
    std::u32string out;
    if (PlainUtf8Start(bytes, out) != bytes.size()) return std::nullopt;
    return out;
}

// The first fault by the one rule for text: the longest well-formed start, then what follows it.
void CheckValidation(std::string_view bytes, std::size_t cut) {
    std::u32string start;
    const std::size_t good = PlainUtf8Start(bytes, start);
    const std::size_t nul = start.find(U'\0');
    const auto problem = FindTextProblem(bytes);
    Utf8Validator pieces;
    std::u32string code_points;
    cut = std::min(cut, bytes.size());
    pieces.Add(bytes.substr(0, cut), &code_points);
    pieces.Add(bytes.substr(cut), &code_points);
    if (pieces.Finish() != problem) Fail("validation in two pieces");
    if (!problem && code_points != start) Fail("validated code points");
    if (nul != std::u32string::npos) {
        if (!problem || problem->fault != TextFault::kNul || problem->character != nul + 1) Fail("NUL found");
        return;
    }
    if ((good == bytes.size()) != !problem) Fail("validity");
    if (!problem) return;
    if (problem->character != start.size() + 1) Fail("fault position");
    if (problem->fault == TextFault::kNul) Fail("a NUL that is none");
    const bool surrogate = bytes.size() - good >= 3 && static_cast<unsigned char>(bytes[good]) == 0xED &&
                           static_cast<unsigned char>(bytes[good + 1]) >= 0xA0 &&
                           static_cast<unsigned char>(bytes[good + 1]) <= 0xBF &&
                           (static_cast<unsigned char>(bytes[good + 2]) & 0xC0) == 0x80;
    if (surrogate != (problem->fault == TextFault::kLoneSurrogate)) Fail("surrogate or not UTF-8");
}

void CheckDecoding(std::string_view bytes) {
    const auto plain = PlainUtf8(bytes);
    const auto utf32 = Utf8ToUtf32(bytes);
    const auto utf16 = Utf8ToUtf16(bytes);
    if (plain.has_value() != utf32.has_value() || plain.has_value() != utf16.has_value()) Fail("UTF-8 validity");
    if (plain && *plain != *utf32) Fail("UTF-8 code points");
    if (utf16 && (Utf16ToUtf8(*utf16) != bytes || Utf16ToUtf32(*utf16) != *utf32)) Fail("UTF-16 round trip");
    // NextUtf8 steps through any bytes, one code point or one bad byte at a time.
    std::size_t steps = 0;
    for (std::size_t i = 0; i < bytes.size(); ++steps) {
        const std::size_t before = i;
        const auto code = NextUtf8(bytes, i);
        if (i <= before || i > bytes.size() || (!code && i != before + 1)) Fail("NextUtf8 step");
        if (code && PlainUtf8(bytes.substr(before, i - before)) != std::u32string(1, *code))
            Fail("NextUtf8 code point");
    }
    if (plain && steps != plain->size()) Fail("NextUtf8 count");
}

// The model: each record and each of its fields folded on its own, searched by plain loops.
struct ModelRecord {
    std::u32string whole, category, name;
    bool split = false;
};

const std::vector<ModelRecord>& Model() {
    static const std::vector<ModelRecord> model = [] {
        std::vector<ModelRecord> records;
        for (std::int32_t i = 0; i < kelvoran::kFoodCount; ++i) {
            const WideView record = FoodPicker(i);
            ModelRecord m{SearchFold(Utf16ToUtf32(record)), {}, {}, false};
            if (const auto fields = SplitFoodRecord(record)) {
                m.category = SearchFold(Utf16ToUtf32(fields->category));
                m.name = SearchFold(Utf16ToUtf32(fields->name));
                m.split = true;
            }
            records.push_back(m);
        }
        return records;
    }();
    return model;
}

bool PlainContains(const std::u32string& haystack, const std::u32string& needle) {
    if (needle.size() > haystack.size()) return false;
    for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
        std::size_t k = 0;
        while (k < needle.size() && haystack[at + k] == needle[k]) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

void CheckSearch(const std::u32string& text, bool filter, SearchField field, std::int32_t start) {
    static const ForgivingSearch search;
    if (search.record_count() != kelvoran::kFoodCount) Fail("record count");
    std::vector<std::u32string> terms;  // the query grammar, written again
    if (filter) {
        std::u32string term;
        for (const char32_t c : text) {
            if (c == U';') {
                terms.push_back(SearchFold(term));
                term.clear();
            } else {
                term += c;
            }
        }
    } else {
        terms.push_back(SearchFold(text));
    }
    std::optional<std::int32_t> expected;
    for (std::int32_t i = start < 0 ? 0 : start; i < kelvoran::kFoodCount && !expected; ++i) {
        const ModelRecord& m = Model()[static_cast<std::size_t>(i)];
        if (field != SearchField::kRecord && !m.split) continue;
        const std::u32string& haystack = field == SearchField::kName       ? m.name
                                         : field == SearchField::kCategory ? m.category
                                                                           : m.whole;
        bool all = true;
        for (const std::u32string& term : terms) all = all && PlainContains(haystack, term);
        if (all) expected = i;
    }
    const SearchQuery query = filter ? SearchQuery::Filter(text) : SearchQuery::Text(text);
    const auto match = search.First(query, start, field);
    if (match.has_value() != expected.has_value() || (match && match->index != *expected)) Fail("first match");
    if (!match) return;
    // Each span covers characters of the record whose fold holds the term.
    const WideView record = search.record(match->index);
    if (match->spans.size() != terms.size()) Fail("span count");
    for (std::size_t k = 0; k < terms.size(); ++k) {
        const RecordSpan span = match->spans[k];
        if (span.begin > span.end || span.end > record.size()) Fail("span bounds");
        if (!PlainContains(SearchFold(Utf16ToUtf32(record.substr(span.begin, span.end - span.begin))), terms[k])) {
            Fail("span text");
        }
    }
    // Whatever the library's own search finds (up to a NUL, where its text ends), this finds too.
    if (field != SearchField::kRecord) return;
    const auto wide = Utf8ToUtf16([&] {
        std::string utf8;
        for (const char32_t c : text) AppendUtf8(utf8, c);
        return utf8;
    }());
    const auto hit = ParseHit(filter ? FoodPickerFilter(wide->c_str(), start) : FoodPickerText(wide->c_str(), start));
    if (hit && wide->find(u'\0') == WideString::npos &&
        (match->index > hit->index || !search.MatchAt(query, hit->index))) {
        Fail("an exact answer the forgiving search lacks");
    }
}

// The ranked search: each record at most once, at or after the start; the ranked answers before
// those that only contain the text, these in index order; every record the forgiving search finds
// answered; spans within their records; a limit cuts the same order; the words it names bounded.
void CheckRanked(const std::u32string& text, SearchField field, std::int32_t start) {
    static const RankedSearch ranked;
    const RankedAnswer answer = ranked.Search(text, {.from = start, .field = field});
    if (answer.total != answer.matches.size()) Fail("ranked total");
    std::vector<bool> seen(static_cast<std::size_t>(ranked.forgiving().record_count()), false);
    bool contains_part = false;
    std::int32_t last_contained = -1;
    for (const RankedMatch& match : answer.matches) {
        if (match.index < std::max(start, 0) || match.index >= ranked.forgiving().record_count()) Fail("ranked index");
        if (seen[static_cast<std::size_t>(match.index)]) Fail("ranked twice");
        seen[static_cast<std::size_t>(match.index)] = true;
        if (match.contains_only) {
            if (match.index <= last_contained) Fail("contained records out of index order");
            last_contained = match.index;
            contains_part = true;
        } else if (contains_part) {
            Fail("a ranked answer after the contained ones");
        }
        const std::size_t length = ranked.forgiving().record(match.index).size();
        for (const RecordSpan& span : match.spans) {
            if (span.begin > span.end || span.end > length) Fail("ranked span bounds");
        }
    }
    for (const SearchMatch& match : ranked.forgiving().All(SearchQuery::Text(text), start, field)) {
        if (!seen[static_cast<std::size_t>(match.index)]) Fail("a forgiving answer the ranked search lacks");
    }
    const RankedAnswer first = ranked.Search(text, {.from = start, .limit = 3, .field = field});
    for (std::size_t i = 0; i < first.matches.size(); ++i) {
        if (first.matches[i].index != answer.matches[i].index) Fail("a limit changes the order");
    }
    if (first.total != answer.total || first.matches.size() != std::min<std::size_t>(3, answer.total)) Fail("limit");
    const RankedAnswer uncounted =
        ranked.Search(text, {.from = start, .limit = 3, .field = field, .count_total = false});
    if (uncounted.total != uncounted.matches.size() || uncounted.matches.size() != first.matches.size()) {
        Fail("a search without a total answers otherwise");
    }
    for (std::size_t i = 0; i < first.matches.size(); ++i) {
        if (uncounted.matches[i].index != first.matches[i].index ||
            uncounted.matches[i].spans != first.matches[i].spans) {
            Fail("a search without a total answers otherwise");
        }
    }
    if (answer.words.size() > kMostSearchWords) Fail("words unbounded");
    std::size_t unknown = 0;
    for (const QueryWord& word : answer.words) {
        if (word.typed.empty()) Fail("an empty word");
        if (word.match == QueryWordMatch::kUnknown &&
            (unknown >= answer.unknown_words.size() || answer.unknown_words[unknown++] != word.typed)) {
            Fail("unknown words and words read not at all differ");
        }
    }
    if (unknown != answer.unknown_words.size()) Fail("unknown words and words read not at all differ");
    if (answer.unknown_words.size() > kMostSearchWords) Fail("unknown words unbounded");
    for (const std::u32string& word : answer.unknown_words) {
        if (word.empty()) Fail("an empty unknown word");
    }
}

// A query cut to what the searches use answers as the whole query, in each search and lookup.
void CheckBounded(const std::u32string& text, bool filter, SearchField field, std::int32_t start) {
    static const RankedSearch ranked;
    static const std::size_t longest = LongestRecordFold(ranked.forgiving());
    const auto bounded = [&](QueryUse use) {
        BoundedQuery query(use, longest);
        query.Add(text);
        if (!query.complete()) Fail("a short query not complete");
        return query.Text();
    };
    const auto indices = [](const auto& matches) {
        std::vector<std::pair<std::int32_t, bool>> out;
        for (const auto& match : matches) {
            if constexpr (requires { match.contains_only; }) {
                out.emplace_back(match.index, match.contains_only);
            } else {
                out.emplace_back(match.index, false);
            }
        }
        return out;
    };
    const auto wide = [](const std::u32string& code_points) {
        WideString out;
        for (const char32_t c : code_points) AppendUtf16(out, c);
        return out;
    };
    const auto lookup = [&](const std::u32string& query) {
        const WideString units = wide(query);
        return ParseHit(filter ? FoodPickerFilter(units.c_str(), start) : FoodPickerText(units.c_str(), start));
    };
    const std::u32string cut = bounded(filter ? QueryUse::kFilter : QueryUse::kSearch);
    if (filter) {
        if (indices(ranked.forgiving().All(SearchQuery::Filter(cut), start, field)) !=
            indices(ranked.forgiving().All(SearchQuery::Filter(text), start, field))) {
            Fail("a cut filter answers otherwise");
        }
    } else {
        if (indices(ranked.Search(cut, {.from = start, .field = field}).matches) !=
            indices(ranked.Search(text, {.from = start, .field = field}).matches)) {
            Fail("a cut search ranks otherwise");
        }
        if (indices(ranked.forgiving().All(SearchQuery::Text(cut), start, field)) !=
            indices(ranked.forgiving().All(SearchQuery::Text(text), start, field))) {
            Fail("a cut text is contained otherwise");
        }
    }
    if (text.find(U'\0') != std::u32string::npos) return;  // the lookups' texts end there
    const auto exact = lookup(bounded(filter ? QueryUse::kExactFilter : QueryUse::kExactSearch));
    const auto whole = lookup(text);
    if (exact.has_value() != whole.has_value() || (exact && exact->index != whole->index)) {
        Fail("a cut lookup answers otherwise");
    }
}

void CheckSplitter(std::int32_t index, const std::uint8_t* data, std::size_t size) {
    WideString record(FoodPicker(index % kelvoran::kFoodCount));
    WideString splice;
    for (std::size_t i = 0; i + 1 < size; i += 2) splice += static_cast<KelvoranWideChar>(data[i] | (data[i + 1] << 8));
    const std::size_t at = splice.empty() ? 0 : splice[0] % (record.size() + 1);
    record.insert(at, splice.substr(splice.empty() ? 0 : 1));
    const auto fields = SplitFoodRecord(record);
    if (!fields) return;
    // The fields, joined again, are the record.
    WideString joined(fields->category);
    for (const WideView part : {fields->name, fields->portion}) (joined += u',') += part;
    const std::string figures =
        "," + std::to_string(fields->kilocalories) + " cal," + std::to_string(fields->kilojoules) + " kJ";
    for (const char c : figures) joined += static_cast<KelvoranWideChar>(c);
    if (joined != record) Fail("fields do not join to the record");
    if (fields->kilocalories < 0 || fields->kilocalories > 9999 || fields->kilojoules < 0 ||
        fields->kilojoules > 9999) {
        Fail("figure range");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int check = data[0] & 3;
    const auto field = static_cast<SearchField>(((data[0] >> 2) & 3) % 3);
    const auto start = static_cast<std::int32_t>((data[1] | (data[2] << 8)) % 2500) - 100;
    const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
    switch (check) {
        case 0:
            CheckDecoding(text);
            CheckValidation(text, data[1]);
            break;
        case 1:
        case 2: {
            // Any bytes become a text: each bad byte as U+FFFD, as a host reading a line would.
            std::u32string code_points;
            for (std::size_t i = 0; i < text.size();) code_points += NextUtf8(text, i).value_or(U'\uFFFD');
            if (data[0] & 0x10) {
                CheckBounded(code_points, check == 2, field, start);
                break;
            }
            CheckSearch(code_points, check == 2, field, start);
            if (check == 1) CheckRanked(code_points, field, start);
            break;
        }
        default:
            if (!text.empty()) CheckSplitter(static_cast<unsigned char>(text[0]), data + 4, size - 4);
    }
    return 0;
}
