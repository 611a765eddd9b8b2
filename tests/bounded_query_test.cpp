// A query cut to what the searches use of it (host/bounded_query.h) answers as the whole query: for
// long texts of each shape that the cut shortens, in every search and both lookups.
#include "host/bounded_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/food_record.h"
#include "host/ranked_search.h"
#include "lookup/food_picker.h"

namespace {

using namespace kelvoran::host;

const RankedSearch& Ranked() {
    static const RankedSearch search;
    return search;
}

std::u32string Repeated(std::u32string_view piece, std::size_t times) {
    std::u32string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::u32string Bounded(QueryUse use, std::u32string_view text) {
    BoundedQuery bounded(use, LongestRecordFold(Ranked().forgiving()));
    bounded.Add(text);
    return bounded.Text();
}

std::vector<std::int32_t> Indices(const std::vector<SearchMatch>& matches) {
    std::vector<std::int32_t> indices;
    for (const SearchMatch& match : matches) indices.push_back(match.index);
    return indices;
}

std::vector<std::pair<std::int32_t, bool>> RankedIndices(std::u32string_view text, SearchField field) {
    std::vector<std::pair<std::int32_t, bool>> indices;
    for (const RankedMatch& match : Ranked().Search(text, {.field = field}).matches) {
        indices.emplace_back(match.index, match.contains_only);
    }
    return indices;
}

// The lookup's answers from index 0 on, each by resuming one past the last.
std::vector<std::int32_t> LookupIndices(bool filter, std::u32string_view text) {
    WideString wide;
    for (const char32_t c : text) AppendUtf16(wide, c);
    std::vector<std::int32_t> indices;
    for (std::int32_t start = 0;;) {
        const auto hit = ParseHit(filter ? FoodPickerFilter(wide.c_str(), start) : FoodPickerText(wide.c_str(), start));
        if (!hit) return indices;
        indices.push_back(hit->index);
        start = hit->index + 1;
    }
}

const std::size_t kLong = 20000;  // past any record, any word bound and any count of words

TEST(BoundedQuery, LongSearchesAnswerAsTheWholeText) {
    const std::vector<std::pair<const char*, std::u32string>> cases = {
        {"a word and a long one", U"apple " + Repeated(U"z", kLong)},
        {"a long word and a word", Repeated(U"z", kLong) + U" apple"},
        {"many words", Repeated(U"apple pie ", kLong)},
        {"many words, the last typed on", Repeated(U"cherry ", 40) + U"pi"},
        {"two words far apart", U"apple" + Repeated(U" ", kLong) + U"pie"},
        {"thirty words and a long tail without a space",
         Repeated(U"chocolate chip cookie ", 10) + U"x" + Repeated(U".", kLong)},
        {"a word ended only far on", U"apple pie" + Repeated(U".", kLong) + U" "},
        {"marks that fold to nothing", Repeated(U"\u0301", kLong) + U"apple"},
        {"apostrophes", U"pig" + Repeated(U"'", kLong) + U"s"},
        {"connectors", Repeated(U"& ", kLong) + U"apple"},
        {"fractions in a long word", Repeated(U"1\u00BD", kLong)},
        {"ideographic spaces", U"pie" + Repeated(U"\u3000x", kLong)},
        {"punctuation only", Repeated(U";,.", kLong)},
        {"a long word of other letters", U"creme " + Repeated(U"\u00E9\u4E2D", kLong)},
    };
    for (const auto& [name, text] : cases) {
        const std::u32string bounded = Bounded(QueryUse::kSearch, text);
        EXPECT_LT(bounded.size(), 4096u) << name;
        for (const SearchField field : {SearchField::kRecord, SearchField::kName}) {
            EXPECT_EQ(RankedIndices(bounded, field), RankedIndices(text, field)) << name;
            EXPECT_EQ(Indices(Ranked().forgiving().All(SearchQuery::Text(bounded), 0, field)),
                      Indices(Ranked().forgiving().All(SearchQuery::Text(text), 0, field)))
                << name;
        }
        const RankedAnswer whole = Ranked().Search(text);
        const RankedAnswer cut = Ranked().Search(bounded);
        EXPECT_EQ(cut.words.size(), whole.words.size()) << name;
        EXPECT_EQ(cut.unknown_words.size(), whole.unknown_words.size()) << name;
        const std::u32string exact = Bounded(QueryUse::kExactSearch, text);
        EXPECT_EQ(LookupIndices(false, exact), LookupIndices(false, text)) << name;
    }
    // A text no longer than a record is kept as it is, less what folds to nothing.
    EXPECT_EQ(Bounded(QueryUse::kSearch, U"Ro\u0308sti"), U"Rosti");
    EXPECT_EQ(Bounded(QueryUse::kExactSearch, U"Ro\u0308sti"), U"Ro\u0308sti");
}

TEST(BoundedQuery, LongFiltersAnswerAsTheWholeQuery) {
    std::u32string distinct;
    for (std::size_t i = 0; i < kLong; ++i) {
        for (const char c : "a" + std::to_string(i) + ";") distinct += static_cast<char32_t>(c);
    }
    const std::vector<std::pair<const char*, std::u32string>> cases = {
        {"one term many times", Repeated(U"apple;", kLong)},
        {"two terms many times", Repeated(U"apple;juice;", kLong)},
        {"many times and one held by none", Repeated(U"apple;", kLong) + U"zzqx;"},
        {"empty terms", Repeated(U";", kLong) + U"pine;"},
        {"a term too long for any record", U"apple;" + Repeated(U"e", kLong) + U";"},
        {"many distinct terms", distinct},
        {"marks in a term", U"r" + Repeated(U"\u0308", kLong) + U"osti;"},
        {"text after the last ';'", Repeated(U"apple;", kLong) + U"juice"},
    };
    for (const auto& [name, text] : cases) {
        const std::u32string bounded = Bounded(QueryUse::kFilter, text);
        EXPECT_LT(bounded.size(), 4096u) << name;
        for (const SearchField field : {SearchField::kRecord, SearchField::kCategory}) {
            EXPECT_EQ(Indices(Ranked().forgiving().All(SearchQuery::Filter(bounded), 0, field)),
                      Indices(Ranked().forgiving().All(SearchQuery::Filter(text), 0, field)))
                << name;
        }
        const std::u32string exact = Bounded(QueryUse::kExactFilter, text);
        EXPECT_EQ(LookupIndices(true, exact), LookupIndices(true, text)) << name;
        // What follows the last ";" is kept, as far as a message shows it.
        for (const std::u32string* kept : {&bounded, &exact}) {
            const std::u32string tail = text.substr(text.rfind(U';') + 1);
            EXPECT_EQ(kept->substr(kept->rfind(U';') + 1), tail.substr(0, kKeptFilterTail)) << name;
        }
    }
}

}  // namespace
