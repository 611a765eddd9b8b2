// The ranked search: the food meant comes first for what people type, every record the forgiving
// search finds is still answered, and bad input answers in bounded time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/food_record.h"
#include "host/ranked_search.h"
#include "host/word_forms.h"

namespace kelvoran::host {
namespace {

// Puts queries to one shared RankedSearch and checks the order, completeness, limits and marked
// words of its answers, along with the word comparisons for plurals, spellings and typos. Queries
// go in as UTF-32, and record text comes back as UTF-16 and is turned into UTF-8 to compare. The
// forgiving search held by the same object is the reference: whatever it finds must also be in the
// ranked answer. U32 needs valid UTF-8, since it takes the converted value outright.
std::u32string U32(const std::string& utf8) { return Utf8ToUtf32(utf8).value(); }

std::string Utf8Of(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) AppendUtf8(out, c);
    return out;
}

const RankedSearch& Ranked() {
    static const RankedSearch search;
    return search;
}

std::string NameOf(std::int32_t index) {
    // The split result is used without a check, so the index must be that of a real record, such
    // as one taken from a match.
    return Utf16ToUtf8(SplitFoodRecord(Ranked().forgiving().record(index))->name);
}
std::string CategoryOf(std::int32_t index) {
    return Utf16ToUtf8(SplitFoodRecord(Ranked().forgiving().record(index))->category);
}

// Names come in rank order, and there are fewer than count when fewer records match. Records that
// share a name each give an entry.
std::vector<std::string> TopNames(const std::string& query, std::size_t count) {
    std::vector<std::string> names;
    for (const RankedMatch& match : Ranked().Search(U32(query), {.limit = count}).matches) {
        names.push_back(NameOf(match.index));
    }
    return names;
}

// The same tests run over the compiled-in index and over one built at start (KELVORAN_COMPILED_INDEX).
TEST(RankedSearch, IndexComesFromWhereTheBuildSays) {
    EXPECT_EQ(Ranked().uses_compiled_index(), KELVORAN_COMPILED_INDEX != 0);
}

TEST(WordForms, PluralsSpellingsAndTypos) {
    const struct {
        const char32_t* a;
        const char32_t* b;
        // The pairs stand in either order, singular or plural first. A word is not a plural of
        // itself, and "day" takes no "daies" because its y follows a vowel.
        bool plural;
    } plurals[] = {
        {U"apple", U"apples", true}, {U"berries", U"berry", true}, {U"peach", U"peaches", true},
        {U"loaves", U"loaf", true},  {U"knife", U"knives", true},  {U"potatoes", U"potato", true},
        {U"feet", U"foot", true},    {U"tea", U"tea", false},      {U"tea", U"teas", true},
        {U"day", U"daies", false},   {U"pie", U"pine", false},     {U"bean", U"beans", true},
    };
    for (const auto& [a, b, plural] : plurals) {
        EXPECT_EQ(ArePluralForms(a, b), plural) << Utf8Of(a) << " and " << Utf8Of(b);
    }
    EXPECT_TRUE(AreSpellingVariants(U"doughnut", U"donut"));
    EXPECT_FALSE(AreSpellingVariants(U"doughnut", U"dough"));

    const struct {
        const char32_t* a;
        const char32_t* b;
        // Two swapped neighbours cost one edit: "aplpe" is 1 from "apple", where replacing letters
        // singly would cost 2. "cinammon" needs an n added and an m dropped, so it is 2 away.
        std::size_t distance;  // within the bound 2; 3 means beyond
    } edits[] = {
        {U"banana", U"banana", 0},
        {U"bannana", U"banana", 1},
        {U"cinammon", U"cinnamon", 2},
        {U"aplpe", U"apple", 1},
        {U"parmesean", U"parmesan", 1},
        {U"tea", U"steak", 2},
        {U"abc", U"xyz", 3},
        {U"", U"abc", 3},
        {U"", U"", 0},
    };
    for (const auto& [a, b, distance] : edits) {
        EXPECT_EQ(BoundedEditDistance(a, b, 2), distance) << Utf8Of(a) << " and " << Utf8Of(b);
    }
    // These lengths lie on both sides of each step. If three letters allowed an edit, "pie" would
    // already match "pig".
    EXPECT_EQ(TypoAllowance(3), 0u);
    EXPECT_EQ(TypoAllowance(4), 1u);
    EXPECT_EQ(TypoAllowance(7), 1u);
    EXPECT_EQ(TypoAllowance(8), 2u);
}

// Every row of the shared query table: the food meant is among the first five answers.
TEST(RankedSearch, QueryTableFindsTheFoodMeantInTheFirstFive) {
    std::ifstream table(KELVORAN_SEARCH_QUERIES);
    ASSERT_TRUE(table) << KELVORAN_SEARCH_QUERIES;
    std::string line;
    std::getline(table, line);
    ASSERT_EQ(line, "kind\tquery\tfood\tcategory");
    int rows = 0, first = 0;
    while (std::getline(table, line)) {
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string column; std::getline(fields, column, '\t');) columns.push_back(column);
        columns.resize(4);
        ++rows;
        const auto answer = Ranked().Search(U32(columns[1]), {.limit = 5});
        // The food meant, or several joined by "|" where any of them is (a food dry and cooked).
        std::vector<std::string> meant;
        std::stringstream foods(columns[2]);
        for (std::string food; std::getline(foods, food, '|');) meant.push_back(food);
        bool found = false;
        for (std::size_t i = 0; i < answer.matches.size(); ++i) {
            const std::int32_t index = answer.matches[i].index;
            if (std::find(meant.begin(), meant.end(), NameOf(index)) != meant.end() &&
                (columns[3].empty() || CategoryOf(index) == columns[3])) {
                found = true;
                first += i == 0;
                break;
            }
        }
        EXPECT_TRUE(found) << columns[0] << ": '" << columns[1] << "' should find " << columns[2];
    }
    EXPECT_GT(rows, 100);
    // The benchmark reports the share found first; a fall below nine in ten is a regression.
    EXPECT_GE(first * 10, rows * 9) << first << " of " << rows << " first";
}

// Whether the best answer holds every food word: words about servings need not, and a text no
// record holds as words is answered by containing it.
TEST(RankedSearch, SaysWhetherTheBestAnswerHoldsEveryWord) {
    const struct {
        const char* text;
        bool some_words_only;
    } cases[] = {{"grilled cheese", true},   {"chocolate banana", true}, {"apple pie", false},
                 {"a glass of milk", false}, {"chese burger", false},    {"ppl", false}};
    for (const auto& [text, some_words_only] : cases) {
        const auto answer = Ranked().Search(U32(text), {.limit = 3});
        ASSERT_FALSE(answer.matches.empty()) << text;
        EXPECT_EQ(answer.SomeWordsOnly(), some_words_only) << text;
        for (const RankedMatch& match : answer.matches) {
            if (match.contains_only) continue;
            EXPECT_EQ(match.every_word, !some_words_only) << text << ": " << NameOf(match.index);
        }
    }
}

TEST(RankedSearch, OrdersWhatPeopleMeanFirst) {
    const struct {
        const char* query;
        const char* first;
        const char* before;  // comes after first, when given
    } cases[] = {
        {"apple", "Apples", "Pineapple"},
        {"apple pie", "Apple Pie", "McDonald\u2019s Apple Pie"},
        {"tacos", "Beef Tacos", "Taco Salad"},  // tacos before a salad
        {"hash browns", "Hash Browns", nullptr},
        {"hashbrowns", "Hash Browns", nullptr},
        {"apple sauce", "Applesauce", nullptr},
        {"kelloggs crunchy nut", "Kellogg\u2019s Crunchy Nut", nullptr},
        {"mac n cheese", "Mac \u2019n\u2019 Cheese", nullptr},
        {"straw", "Strawberries", nullptr},
        {"cranberry\u2013apple", "Cranberry-Apple Drink", nullptr},
        {"BLACKBERRIES", "Blackberries", nullptr},
    };
    for (const auto& [query, first, after] : cases) {
        const std::vector<std::string> names = TopNames(query, 100);
        ASSERT_FALSE(names.empty()) << query;
        EXPECT_EQ(names.front(), first) << query;
        if (after != nullptr) {
            const auto at = std::find(names.begin(), names.end(), after);
            EXPECT_NE(at, names.begin()) << query;
        }
    }
}

TEST(RankedSearch, AnswersEveryRecordTheForgivingSearchFinds) {
    // The texts include parts of words, figures, units, a name without its accent and a lone
    // apostrophe, which a search by whole words alone could miss.
    for (const char* text : {"apple", "53 cal", "pine", "e", "100ml", "rosti", "'", "apple pie", "kJ"}) {
        const auto answer = Ranked().Search(U32(text));
        std::set<std::int32_t> ranked;
        bool contained_seen = false;
        // Starting at -1 lets record 0 pass as the first contained record.
        std::int32_t last_contained = -1;
        for (const RankedMatch& match : answer.matches) {
            EXPECT_TRUE(ranked.insert(match.index).second) << text << ": " << match.index << " twice";
            // The answer has two parts: ranked matches first, then the records that merely contain
            // the text, in index order. Once the second part has begun, no ranked match may
            // follow.
            if (match.contains_only) {
                contained_seen = true;
                EXPECT_GT(match.index, last_contained) << text << ": contained records in index order";
                last_contained = match.index;
            } else {
                EXPECT_FALSE(contained_seen) << text << ": a ranked answer after the contained ones";
            }
        }
        for (const SearchMatch& match : Ranked().forgiving().All(SearchQuery::Text(U32(text)), 0)) {
            EXPECT_TRUE(ranked.count(match.index)) << text << ": " << match.index << " lost";
        }
        // No limit was given, so the total and the list must agree.
        EXPECT_EQ(answer.total, answer.matches.size());
    }
}

TEST(RankedSearch, EmptyOrPunctuationAnswersAsTheForgivingSearch) {
    // These texts hold no word to rank by, so the answer must keep the forgiving search's own
    // order.
    for (const char* text : {"", "!!!", " ", ",", "-"}) {
        const auto answer = Ranked().Search(U32(text));
        const auto listing = Ranked().forgiving().All(SearchQuery::Text(U32(text)), 0);
        ASSERT_EQ(answer.matches.size(), listing.size()) << "'" << text << "'";
        for (std::size_t i = 0; i < listing.size(); ++i) EXPECT_EQ(answer.matches[i].index, listing[i].index);
        EXPECT_TRUE(answer.unknown_words.empty());
    }
    // An empty text is contained in every record, so all of them answer.
    EXPECT_EQ(Ranked().Search(U"").matches.size(), static_cast<std::size_t>(Ranked().forgiving().record_count()));
}

TEST(RankedSearch, FromLimitAndField) {
    const auto all = Ranked().Search(U"apple");
    const auto limited = Ranked().Search(U"apple", {.limit = 3});
    ASSERT_EQ(limited.matches.size(), 3u);
    // The total counts the matches before the limit cuts the list.
    EXPECT_EQ(limited.total, all.total);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(limited.matches[i].index, all.matches[i].index);

    for (const RankedMatch& match : Ranked().Search(U"apple", {.from = 800}).matches) EXPECT_GE(match.index, 800);
    // A negative start acts as 0, and one past the last record gives an empty answer.
    EXPECT_EQ(Ranked().Search(U"apple", {.from = -5}).total, all.total);
    EXPECT_EQ(Ranked().Search(U"apple", {.from = 1 << 30}).total, 0u);

    // "Juices" is a category word: by name only the juices' own names count.
    for (const RankedMatch& match : Ranked().Search(U"juice", {.field = SearchField::kName}).matches) {
        EXPECT_NE(NameOf(match.index).find("Juice"), std::string::npos) << NameOf(match.index);
    }
    // The plural query must reach categories written with "Fruit", so the check looks for the
    // singular.
    for (const RankedMatch& match : Ranked().Search(U"fruits", {.field = SearchField::kCategory}).matches) {
        EXPECT_NE(CategoryOf(match.index).find("Fruit"), std::string::npos) << CategoryOf(match.index);
    }
}

TEST(RankedSearch, NamesTheWordsNoRecordHoldsAndStillAnswers) {
    const auto answer = Ranked().Search(U"beef tacos with zzxq");
    ASSERT_EQ(answer.unknown_words.size(), 1u);
    EXPECT_EQ(answer.unknown_words[0], U"zzxq");
    ASSERT_FALSE(answer.matches.empty());
    EXPECT_EQ(NameOf(answer.matches[0].index), "Beef Tacos");
    // With no known word at all there is nothing to match, so the answer is empty and both words
    // are listed.
    EXPECT_TRUE(Ranked().Search(U"zzxq qqzz").matches.empty());
    EXPECT_EQ(Ranked().Search(U"zzxq qqzz").unknown_words.size(), 2u);
}

// How each word was read: as typed, as another form or with a typo of a record word (and which),
// or not at all; the words read not at all are the unknown words.
TEST(RankedSearch, SaysHowEachWordWasRead) {
    using enum QueryWordMatch;
    const struct {
        const char* query;
        std::vector<std::tuple<const char*, QueryWordMatch, const char*>> words;  // typed, how, read as
    } cases[] = {
        {"Apple pie", {{"Apple", kAsTyped, ""}, {"pie", kAsTyped, ""}}},
        {"straw", {{"straw", kAsTyped, ""}}},  // begins a record word
        {"gooseberry", {{"gooseberry", kOtherForm, "gooseberries"}}},
        {"chicken foot", {{"chicken", kAsTyped, ""}, {"foot", kOtherForm, "feet"}}},
        {"bannana", {{"bannana", kTypo, "banana"}}},
        {"strawbery", {{"strawbery", kTypo, "strawberry"}}},
        {"beef and zzxq", {{"beef", kAsTyped, ""}, {"and", kAsTyped, ""}, {"zzxq", kUnknown, ""}}},
        {"apple sauce", {{"apple", kAsTyped, ""}, {"sauce", kAsTyped, ""}}},
        {"!!!", {}},
    };
    for (const auto& [query, expected] : cases) {
        const auto answer = Ranked().Search(U32(query), {.limit = 1});
        ASSERT_EQ(answer.words.size(), expected.size()) << query;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& [typed, how, read_as] = expected[i];
            EXPECT_EQ(Utf8Of(answer.words[i].typed), typed) << query;
            EXPECT_EQ(answer.words[i].match, how) << query << ": " << typed;
            EXPECT_EQ(Utf8Of(answer.words[i].read_as), read_as) << query << ": " << typed;
        }
    }
    // Over the query table, the unknown words are the words read not at all.
    std::ifstream table(KELVORAN_SEARCH_QUERIES);
    std::string line;
    std::getline(table, line);  // the header
    while (std::getline(table, line)) {
        std::stringstream columns(line);
        std::string query;
        std::getline(columns, query, '\t');
        std::getline(columns, query, '\t');
        const auto answer = Ranked().Search(U32(query), {.limit = 1});
        std::vector<std::u32string> unread;
        for (const QueryWord& word : answer.words) {
            if (word.match == QueryWordMatch::kUnknown) unread.push_back(word.typed);
            EXPECT_EQ(word.read_as.empty(),
                      word.match == kAsTyped || word.match == kUnknown || word.match == QueryWordMatch::kNotFood)
                << query;
        }
        EXPECT_EQ(unread, answer.unknown_words) << query;
    }
}

// Without a total the search may stop early, but the answers it returns are the same.
TEST(RankedSearch, LeavesTheTotalUncountedOnlyWhenAsked) {
    for (const char* text : {"apple", "e", "53 cal", "pie apple", "zzxq", "", "kJ"}) {
        for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{100000}}) {
            const auto counted = Ranked().Search(U32(text), {.from = 10, .limit = limit});
            const auto uncounted = Ranked().Search(U32(text), {.from = 10, .limit = limit, .count_total = false});
            ASSERT_EQ(uncounted.matches.size(), counted.matches.size()) << text << " limit " << limit;
            for (std::size_t i = 0; i < counted.matches.size(); ++i) {
                EXPECT_EQ(uncounted.matches[i].index, counted.matches[i].index) << text;
                EXPECT_EQ(uncounted.matches[i].spans, counted.matches[i].spans) << text;
                EXPECT_EQ(uncounted.matches[i].contains_only, counted.matches[i].contains_only) << text;
            }
            EXPECT_EQ(uncounted.total, uncounted.matches.size()) << text;
            EXPECT_GE(counted.total, counted.matches.size()) << text;
        }
    }
}

TEST(RankedSearch, SpansAreTheMatchedWords) {
    // The words are given in reverse, yet the spans must come in record order, Apple before Pie.
    const auto answer = Ranked().Search(U"pie apple");
    ASSERT_FALSE(answer.matches.empty());
    const RankedMatch& best = answer.matches[0];
    const std::string record = Utf16ToUtf8(Ranked().forgiving().record(best.index));
    const WideView wide = Ranked().forgiving().record(best.index);
    std::vector<std::string> marked;
    for (const RecordSpan& span : best.spans) {
        ASSERT_LE(span.end, wide.size());
        marked.push_back(Utf16ToUtf8(wide.substr(span.begin, span.end - span.begin)));
    }
    EXPECT_EQ(marked, (std::vector<std::string>{"Apple", "Pie"})) << record;
}

TEST(RankedSearch, HugeSearchesAnswerInBoundedWork) {
    std::u32string many;
    for (int i = 0; i < 100000; ++i) many += U"apple ";
    const auto words = Ranked().Search(many, {.limit = 5});
    EXPECT_EQ(words.matches.size(), 5u);  // the first words are matched; the whole text is in no record

    // One word of 1,048,576 letters must be reported once as unknown, not broken into pieces.
    std::u32string long_word(1 << 20, U'x');
    const auto one_word = Ranked().Search(long_word);
    EXPECT_TRUE(one_word.matches.empty());
    EXPECT_EQ(one_word.unknown_words.size(), 1u);

    std::u32string unknown;
    // These are 26 different words, "zqa" to "zqz", repeated over and over. The list of unknown
    // words must stay within kMostSearchWords however long the query is.
    for (int i = 0; i < 1000; ++i) unknown += U"zq" + std::u32string(1, U'a' + i % 26) + U" ";
    EXPECT_LE(Ranked().Search(unknown).unknown_words.size(), kMostSearchWords);
}

namespace staples {

std::vector<std::vector<std::string>> TsvRows(const char* path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> columns;
        std::stringstream fields(line);
        for (std::string column; std::getline(fields, column, '\t');) columns.push_back(column);
        rows.push_back(columns);
    }
    if (!rows.empty()) rows.erase(rows.begin());  // the header
    return rows;
}

std::vector<std::string> Alternatives(const std::string& foods) {
    std::vector<std::string> names;
    std::stringstream list(foods);
    for (std::string name; std::getline(list, name, '|');) names.push_back(name);
    return names;
}

}  // namespace staples

// The everyday foods people type most (the staple rows of the everyday queries, among them the records
// the list's edition 2 brought in) find the food meant first.
TEST(RankedSearch, StaplesAreFoundFirst) {
    int checked = 0;
    for (auto row : staples::TsvRows(KELVORAN_EVERYDAY_QUERIES)) {
        row.resize(4);
        if (row[0] != "staple") continue;
        ++checked;
        const std::vector<std::string> meant = staples::Alternatives(row[2]);
        const auto answer = Ranked().Search(U32(row[1]), {.limit = 1});
        ASSERT_EQ(answer.matches.size(), 1u) << row[1];
        const std::int32_t index = answer.matches.front().index;
        EXPECT_TRUE(std::find(meant.begin(), meant.end(), NameOf(index)) != meant.end() &&
                    (row[3].empty() || CategoryOf(index) == row[3]))
            << "'" << row[1] << "' finds " << CategoryOf(index) << "," << NameOf(index) << " first, not " << row[2];
    }
    EXPECT_GT(checked, 0) << "no staple row";
}

}  // namespace
}  // namespace kelvoran::host
