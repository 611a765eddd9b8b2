// The search's rules by their cases (tests/data/search_rules.tsv): the plain food first, other names,
// words about energy and servings, and corrections, each with the food answered first, one answered
// after it, and how each search word was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/food_record.h"
#include "host/ranked_search.h"
#include "host/utf.h"

namespace kelvoran::host {
namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

std::string Utf8Of(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) AppendUtf8(out, c);
    return out;
}

const std::map<std::string, QueryWordMatch>& Hows() {
    static const std::map<std::string, QueryWordMatch> hows = {
        {"as_typed", QueryWordMatch::kAsTyped},     {"other_form", QueryWordMatch::kOtherForm},
        {"other_name", QueryWordMatch::kOtherName}, {"typo", QueryWordMatch::kTypo},
        {"not_food", QueryWordMatch::kNotFood},     {"unknown", QueryWordMatch::kUnknown}};
    return hows;
}

TEST(SearchRules, EachCaseAnswersAndReadsItsWordsAsTheTableSays) {
    static const RankedSearch search;
    const auto field = [&](std::int32_t index, bool name) {
        const auto fields = SplitFoodRecord(search.forgiving().record(index));
        return Utf16ToUtf8(name ? fields->name : fields->category);
    };
    std::ifstream table(KELVORAN_SEARCH_RULES);
    ASSERT_TRUE(table) << KELVORAN_SEARCH_RULES;
    std::string line;
    std::getline(table, line);
    ASSERT_EQ(line, "rule\tquery\tfirst\tcategory\tlater\twords");
    while (std::getline(table, line)) {
        const std::vector<std::string> columns = Split(line, '\t');
        ASSERT_EQ(columns.size(), 6u) << line;
        // columns[0] is the rule a case shows, for the reader
        const auto& [query, first, category, later, words] =
            std::tie(columns[1], columns[2], columns[3], columns[4], columns[5]);
        const RankedAnswer answer = search.Search(Utf8ToUtf32(query).value(), {.limit = 300});
        std::vector<std::string> names;
        for (const RankedMatch& match : answer.matches) names.push_back(field(match.index, true));
        if (first.empty()) {
            EXPECT_TRUE(names.empty()) << query;
        } else {
            ASSERT_FALSE(names.empty()) << query;
            EXPECT_EQ(names.front(), first) << query;
            if (!category.empty()) {
                EXPECT_EQ(field(answer.matches.front().index, false), category) << query;
            }
        }
        if (!later.empty()) {
            const auto at = std::find(names.begin(), names.end(), later);
            EXPECT_TRUE(at != names.end() && at != names.begin()) << query << ": " << later << " after " << first;
        }
        if (words.empty()) continue;
        const std::vector<std::string> expected = Split(words, ';');
        ASSERT_EQ(answer.words.size(), expected.size()) << query;
        std::vector<std::u32string> unknown;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::size_t equals = expected[i].find('=');
            const std::size_t colon = expected[i].find(':', equals);
            const std::string how =
                expected[i].substr(equals + 1, colon == std::string::npos ? colon : colon - equals - 1);
            ASSERT_TRUE(Hows().count(how)) << expected[i];
            EXPECT_EQ(Utf8Of(answer.words[i].typed), expected[i].substr(0, equals)) << query;
            EXPECT_EQ(answer.words[i].match, Hows().at(how)) << query << ": " << expected[i];
            EXPECT_EQ(Utf8Of(answer.words[i].read_as), colon == std::string::npos ? "" : expected[i].substr(colon + 1))
                << query << ": " << expected[i];
            if (answer.words[i].match == QueryWordMatch::kUnknown) unknown.push_back(answer.words[i].typed);
        }
        EXPECT_EQ(answer.unknown_words, unknown) << query;
    }
}

}  // namespace
}  // namespace kelvoran::host
