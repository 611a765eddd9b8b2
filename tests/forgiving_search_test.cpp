// The search fold and the forgiving matcher: what folds to what, where matches lie, and that the
// forgiving answers hold every answer of the library's own lookups.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "food_data/food_facts.h"
#include "answers.h"
#include "host/forgiving_search.h"
#include "host/text_fold.h"
#include "main_examples.h"
#include "plain_scan.h"

namespace {

using kelvoran::host::ForgivingSearch;
using kelvoran::host::RecordSpan;
using kelvoran::host::SearchField;
using kelvoran::host::SearchFold;
using kelvoran::host::SearchQuery;
using kelvoran::testing::Listing;
using kelvoran::testing::Wide;

// Checks the forgiving search from the bottom up: the fold of single code points, then whole
// texts, then matches with their places in the record, and last its listings beside those of the
// exact lookups. Queries go from UTF-8 to UTF-32 and become a SearchQuery, either one text or
// ';'-closed terms, which the shared ForgivingSearch runs over the records. The comparison rests
// on one rule: folding may add matches but must not lose any.
std::u32string Fold(char32_t code_point) {
    std::u32string folded;
    kelvoran::host::AppendSearchFold(code_point, folded);
    return folded;
}

// value() throws when the conversion gives no result, so a badly written test text fails the test
// instead of searching for something else.
std::u32string Utf32(const std::string& utf8) { return kelvoran::host::Utf8ToUtf32(utf8).value(); }

// Built on first use and then shared by the tests, which only read it.
const ForgivingSearch& Search() {
    static const ForgivingSearch search;
    return search;
}

// Keeps the indices alone, in the order All gives them, so that they can be compared with the
// exact listings.
std::vector<int> ForgivingListing(const SearchQuery& query, SearchField field = SearchField::kRecord) {
    std::vector<int> indices;
    for (const auto& match : Search().All(query, 0, field)) indices.push_back(match.index);
    return indices;
}

// A code point may fold to nothing, to one code point or to two: U+0301 vanishes, Ö becomes "o", ß
// becomes "ss". Surrogates and values above 0x10FFFF are no characters and fold to U+FFFD.
TEST(SearchFold, FoldsEachCodePoint) {
    const struct {
        char32_t code_point;
        std::u32string folded;
    } cases[] = {
        {U'A', U"a"},
        {U'z', U"z"},
        {U'0', U"0"},
        {U' ', U" "},
        {U';', U";"},
        {U',', U","},
        {U'\u00D6', U"o"},
        {U'\u00F6', U"o"},
        {U'\u00E2', U"a"},
        {U'\u00C5', U"a"},  // accents go
        {U'\u0301', U""},
        {U'\u0308', U""},  // combining marks go
        {U'\u00DF', U"ss"},
        {U'\uFB01', U"fi"},
        {U'\u212A', U"k"},  // case fold, compatibility
        {U'\uFF21', U"a"},
        {U'\uFF41', U"a"},
        {U'\u00A0', U" "},  // full-width, no-break space
        {U'\'', U"'"},
        {U'`', U"'"},
        {U'\u2019', U"'"},
        {U'\u2018', U"'"},  // one apostrophe
        {U'\u00B4', U"'"},
        {U'\u02BC', U"'"},
        {U'\uFF07', U"'"},
        {U'\uFF40', U"'"},
        {U'\u00AD', U""},
        {U'\u200B', U""},
        {U'\u200D', U""},  // default-ignorable
        {U'\u03A3', U"\u03C3"},
        {U'\u03C2', U"\u03C3"},
        {U'\u306E', U"\u306E"},  // other scripts
        {U'\U0001F34E', U"\U0001F34E"},
        {0xD800, U"\uFFFD"},
        {0xDFFF, U"\uFFFD"},
        {0x110000, U"\uFFFD"},
        {0xFFFFFFFF, U"\uFFFD"},
    };
    for (const auto& c : cases) {
        // The cast makes the stream print a hexadecimal number for the code point.
        EXPECT_EQ(Fold(c.code_point), c.folded) << "U+" << std::hex << static_cast<unsigned>(c.code_point);
    }
}

// "â" may come as one code point or as "a" with U+0302 after it; both must end as "a", or a query
// would match only records written in its own form.
TEST(SearchFold, ComposedAndDecomposedTextsFoldAlike) {
    EXPECT_EQ(SearchFold(U"P\u00E2t\u00E9"), U"pate");
    EXPECT_EQ(SearchFold(U"Pa\u0302te\u0301"), U"pate");
    EXPECT_EQ(SearchFold(U"R\u00D6STI"), SearchFold(U"Ro\u0308sti"));
    EXPECT_EQ(SearchFold(U"\uFF32\uFF4F\uFF53\uFF54\uFF49"), U"rosti");
    EXPECT_EQ(SearchFold(U"McDonald\u2019s"), SearchFold(U"mcdonald's"));
}

TEST(ForgivingSearch, ReadsEveryRecordAsFoodPickerGivesIt) {
    ASSERT_EQ(Search().record_count(), kelvoran::kFoodCount);
    for (const int index : {0, 154, 680, 1454, 2209, kelvoran::kLastFoodIndex}) {
        EXPECT_EQ(Search().record(index), kelvoran::host::WideView(FoodPicker(index))) << index;
    }
    EXPECT_TRUE(Search().record(-1).empty());
    EXPECT_TRUE(Search().record(kelvoran::kFoodCount).empty());
    // Every search of the process reads the one copy of the records.
    const ForgivingSearch another;
    EXPECT_EQ(another.record(154).data(), Search().record(154).data());
}

// A span is half-open and counts units of the stored record, not of the query. In record 154
// "PotatoProducts," takes 15 units, so "rosti" lies at {15, 20}. The decomposed "pâté (720)" has
// 12 code points, yet its span {8, 18} is 10 long, as the record stores composed letters.
TEST(ForgivingSearch, FindsTheFirstMatchAndWhereItLies) {
    const struct {
        const char* text;
        int start;
        // Limits where the text may lie, but spans still count from the start of the record:
        // "canned" in kName skips record 0, named Applesauce, and gives {12, 18} in record 1,
        // after "CannedFruit,".
        SearchField field;
        int index;  // -1: none
        RecordSpan span;
    } cases[] = {
        {"rosti", 0, SearchField::kRecord, 154, {15, 20}},
        {"R\u00D6STI", 0, SearchField::kRecord, 154, {15, 20}},
        {"Ro\u0308sti", 0, SearchField::kRecord, 154, {15, 20}},  // decomposed ö
        {"PATE", 2200, SearchField::kRecord, 2209, {8, 12}},      // "Pâté", before the plain "Pate"
        {"pa\u0302te\u0301 (720)", 0, SearchField::kRecord, 2209, {8, 18}},
        {"mcdonald's", 0, SearchField::kRecord, 276, {9, 19}},
        {"mcdonald`s", 0, SearchField::kRecord, 276, {9, 19}},
        {"pig's tail", 0, SearchField::kRecord, 680, {5, 15}},
        {"\uFF21\uFF30\uFF30\uFF2C\uFF25", 0, SearchField::kRecord, 0, {12, 17}},  // full-width APPLE
        {"apple", 1, SearchField::kRecord, 6, {31, 36}},
        {"fruit,canned", 0, SearchField::kRecord, 1, {6, 18}},  // across two fields
        {"", 7, SearchField::kRecord, 7, {0, 0}},
        {"apple", -5, SearchField::kRecord, 0, {12, 17}},
        {"apple", kelvoran::kLastFoodIndex, SearchField::kRecord, -1, {}},
        {"apple", kelvoran::kFoodCount, SearchField::kRecord, -1, {}},
        {"canned", 0, SearchField::kCategory, 0, {0, 6}},
        {"canned", 0, SearchField::kName, 1, {12, 18}},
        {"fruit,canned", 0, SearchField::kName, -1, {}},
        {"muesli", 0, SearchField::kCategory, 1399, {8, 14}},    // a label with a comma stays whole
        {"(720), pate", 0, SearchField::kName, 2209, {13, 24}},  // a name with a comma stays whole
        {"720", 0, SearchField::kCategory, -1, {}},
        {"100g", 0, SearchField::kName, -1, {}},
        {"juice", 0, SearchField::kCategory, 1041, {7, 12}},
    };
    for (const auto& c : cases) {
        const auto match = Search().First(SearchQuery::Text(Utf32(c.text)), c.start, c.field);
        if (c.index < 0) {
            EXPECT_FALSE(match) << c.text << " found at " << match->index;
            continue;
        }
        // Stops the test when there is no match, since the next lines read through it.
        ASSERT_TRUE(match) << c.text;
        EXPECT_EQ(match->index, c.index) << c.text;
        // A text query gives one span, even the empty text, whose span is {0, 0}. The size is
        // asserted before spans[0] is read.
        ASSERT_EQ(match->spans.size(), 1u);
        EXPECT_EQ(match->spans[0], c.span) << c.text << ": " << match->spans[0].begin << "-" << match->spans[0].end;
    }
}

TEST(ForgivingSearch, FiltersByTheLibrarysQueryGrammar) {
    const struct {
        const char* query;
        // The number of closed terms, empty ones included, and so also the number of spans
        // expected: ";;" has 2, "juice" has 0.
        std::size_t terms;
        int start;
        int index;
    } cases[] = {
        {"apple;juice;", 2, 0, 1042},
        {"JUICE;Apple;", 2, 1043, 1043},
        {"canned;pine;", 2, 0, 6},
        {"apple;juice", 1, 0, 0},                                          // text after the last ';' is no term
        {"juice", 0, kelvoran::kLastFoodIndex, kelvoran::kLastFoodIndex},  // no term: the record at start
        {"", 0, 7, 7},
        {";;", 2, 5, 5},
        {"apple;;", 2, 3, 6},
        {"rosti;potato;", 2, 0, 154},
        {"mcdonald's;pie;", 2, 0, 276},
        {"apple;juice;", 2, kelvoran::kLastFoodIndex, -1},
    };
    for (const auto& c : cases) {
        const SearchQuery query = SearchQuery::Filter(Utf32(c.query));
        EXPECT_EQ(query.folded_terms().size(), c.terms) << c.query;
        const auto match = Search().First(query, c.start);
        if (c.index < 0) {
            EXPECT_FALSE(match) << c.query;
        } else {
            ASSERT_TRUE(match) << c.query;
            EXPECT_EQ(match->index, c.index) << c.query;
            EXPECT_EQ(match->spans.size(), c.terms);
        }
    }
    const auto spans = Search().MatchAt(SearchQuery::Filter(U"pie;mcdonald\u2019s;"), 276)->spans;
    // Spans follow the order of the terms in the query, not their place in the record: "pie" comes
    // first although it lies behind "McDonald’s".
    EXPECT_EQ(spans, (std::vector<RecordSpan>{{26, 29}, {9, 19}}));
}

TEST(ForgivingSearch, ListsAtMostTheLimit) {
    const auto all = Search().All(SearchQuery::Text(U"apple"), 0);
    // Starting at 1 leaves out record 0, so the two matches are all[1] and all[2]; the limit
    // counts matches, not records passed.
    const auto two = Search().All(SearchQuery::Text(U"apple"), 1, SearchField::kRecord, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].index, 6);
    EXPECT_EQ(two[1].index, all[2].index);
}

bool HoldsNonAscii(int index) {
    for (const KelvoranWideChar unit : Search().record(index)) {
        if (unit >= 0x80) return true;
    }
    return false;
}

// Apostrophes are excluded because the fold makes ' and ` the same: a query with ` could match a
// record that is plain ASCII, and the rule that extra matches hold a non-ASCII unit would no
// longer apply.
bool AsciiWithoutApostrophes(const std::string& text) {
    for (const char c : text) {
        // char may be signed, which would make bytes from 0x80 up negative; the cast lets the
        // comparison see them.
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\'' || c == '`') return false;
    }
    return true;
}

// Every exact answer is a forgiving one; for an ASCII text without apostrophes the two listings
// differ at most in records that hold something to fold (ö, â, ä, é, ’).
// Returns how many records the exact lookup found.
std::size_t ExpectForgivingHoldsExact(const std::string& text, bool filter) {
    const auto exact = Listing(filter ? FoodPickerFilter : FoodPickerText, Wide(text));
    const auto forgiving = ForgivingListing(filter ? SearchQuery::Filter(Utf32(text)) : SearchQuery::Text(Utf32(text)));
    // std::includes and set_difference need both lists sorted, which holds as long as each lookup
    // lists its matches by rising index.
    EXPECT_TRUE(std::includes(forgiving.begin(), forgiving.end(), exact.begin(), exact.end()))
        << (filter ? "filter " : "find ") << text;
    // Other texts may gain matches in pure ASCII records too, as "ö" folds to "o", so for them
    // only the inclusion is checked.
    if (!AsciiWithoutApostrophes(text)) return exact.size();
    std::vector<int> only_forgiving;
    std::set_difference(forgiving.begin(), forgiving.end(), exact.begin(), exact.end(),
                        std::back_inserter(only_forgiving));
    for (const int index : only_forgiving) {
        EXPECT_TRUE(HoldsNonAscii(index)) << (filter ? "filter " : "find ") << text << " found " << index;
    }
    return exact.size();
}

TEST(ForgivingSearch, HoldsEveryExactAnswerOfTheMainExamples) {
    using kelvoran::testing::Lookup;
    for (const auto& example : kelvoran::testing::kMainExamples) {
        // These examples carry an index to look up and no text to search for.
        if (example.lookup == Lookup::kFoodPicker) continue;
        const bool filter = example.lookup == Lookup::kFoodPickerFilter;
        ExpectForgivingHoldsExact(example.text, filter);
        if (AsciiWithoutApostrophes(example.text)) {  // here nothing folds in the records they find
            const auto exact = Listing(filter ? FoodPickerFilter : FoodPickerText, Wide(example.text));
            EXPECT_EQ(ForgivingListing(filter ? SearchQuery::Filter(Utf32(example.text))
                                              : SearchQuery::Text(Utf32(example.text))),
                      exact)
                << example.text;
        }
        // Also run for texts with accents or apostrophes: from the example's start, the forgiving
        // search must stop at the same record as the exact one.
        const auto match = Search().First(
            filter ? SearchQuery::Filter(Utf32(example.text)) : SearchQuery::Text(Utf32(example.text)), example.start);
        const std::string expected = example.answer;
        if (expected == "NOT FOUND!") {
            EXPECT_FALSE(match) << example.text;
        } else {
            ASSERT_TRUE(match) << example.text;
            // The index is what stands before the first '-'; later ones may belong to the record,
            // as in "1269-Non-AlcoholicDrinks&Beverages".
            EXPECT_EQ(match->index, std::stoi(expected.substr(0, expected.find('-')))) << example.text;
        }
    }
}

// Texts at every place a scan reads differently: a record's start, its last bytes, across runs of
// 16 bytes, one byte, longer than a run; each listing is the library's own.
TEST(ForgivingSearch, FindsTextsWhereverTheyLieInARecord) {
    int checked = 0;
    for (const int index : {0, 3, 154, 680, 1454, 2209, kelvoran::kLastFoodIndex}) {
        const std::string record = kelvoran::testing::Utf8(FoodPicker(index));
        if (!AsciiWithoutApostrophes(record)) continue;
        const std::size_t size = record.size();
        const std::pair<std::size_t, std::size_t> pieces[] = {
            {0, size},       {0, 1},  {size - 1, 1}, {size - 2, 2}, {size - 17, 17},
            {size - 20, 20}, {0, 17}, {5, 33},       {14, 3},
        };
        for (const auto& [from, length] : pieces) {
            const std::string text = record.substr(from, length);
            EXPECT_GT(ExpectForgivingHoldsExact(text, false), 0u) << index << ": '" << text << "'";
            const auto listing = ForgivingListing(SearchQuery::Text(Utf32(text)));
            EXPECT_TRUE(std::find(listing.begin(), listing.end(), index) != listing.end()) << index << ": " << text;
            EXPECT_EQ(listing, Listing(FoodPickerText, Wide(text))) << text;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
}

// Pieces of records, with letter case changed and characters swapped, so that many of them match.
TEST(ForgivingSearch, HoldsEveryExactAnswerOfSeededRandomTexts) {
    // The seed is fixed and the C++ standard defines the output of mt19937, so a failing text
    // comes up again on the next run. Taking remainders keeps that, while the results of the
    // standard distributions may differ between libraries.
    std::mt19937 random(20261222);
    const std::vector<std::string> alphabet = {"a", "E", "o",       "s",      " ",      ",",      "-",
                                               "1", "(", "&",       "\u00F6", "\u00D6", "\u00E9", "\u2019",
                                               "'", "`", "e\u0301", "\uFF41", "\u00DF", "?"};
    int found = 0;
    int ascii = 0;
    for (int round = 0; round < 300; ++round) {
        // Rounds 0, 3, 6 and so on test the filter, 100 of the 300; the others test a single text.
        const bool filter = round % 3 == 0;
        std::string text;
        const int pieces = filter ? 1 + static_cast<int>(random() % 3) : 1;
        for (int p = 0; p < pieces; ++p) {
            // Each piece comes from a record drawn anew, so a filter of several terms may well
            // match nothing.
            const std::string record =
                kelvoran::testing::Utf8(FoodPicker(static_cast<int>(random() % kelvoran::kFoodCount)));
            const std::u32string units = Utf32(record);
            const std::size_t length = 1 + random() % 6;
            // Needs a record of more than six code points, or the divisor could be zero. With 36
            // code points and length 6, from is at most 29 and the last one read is 34, inside the
            // record.
            const std::size_t from = random() % (units.size() - length);
            for (std::size_t i = from; i < from + length; ++i) {
                char32_t c = units[i];
                // About one character in eight is replaced by an entry of the alphabet, which may
                // be two code points long, like "e" with U+0301.
                if (random() % 8 == 0) {
                    text += alphabet[random() % alphabet.size()];
                    continue;
                }
                // Only ASCII letters change case here, which also keeps the argument within the
                // range toupper accepts.
                if (c < 0x80 && random() % 2 == 0) c = static_cast<char32_t>(std::toupper(static_cast<int>(c)));
                kelvoran::host::AppendUtf8(text, c);
            }
            // Without the closing ';' the piece would be no term, and the query would match any
            // record.
            if (filter) text += ";";
        }
        found += ExpectForgivingHoldsExact(text, filter) > 0;
        ascii += AsciiWithoutApostrophes(text);
    }
    // Both floors keep the test from passing idly: if few texts matched, the inclusion would say
    // little, and without ASCII texts the stricter check of the extra matches would not run.
    EXPECT_GT(found, 150);  // the texts are no strangers to the records
    EXPECT_GT(ascii, 50);
}

}  // namespace
