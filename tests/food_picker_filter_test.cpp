// FoodPickerFilter: the first record at or after start that holds every ';'-closed term.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "answers.h"
#include "main_examples.h"
#include "plain_scan.h"

namespace {

using kelvoran::testing::HitText;
using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

// Checks the filter lookup with fixed answers, with the shared main examples and against the plain
// scan's listing. Filter widens a UTF-8 query, calls the lookup and returns the answer as UTF-8;
// Hit builds an expected answer from what FoodPicker gives for an index, so the cases using it
// also depend on FoodPicker. The queries range from none at all to a million characters, and the
// starts reach both ends of the 32-bit range.
std::string Record(int index) { return Utf8(FoodPicker(index)); }
std::string Hit(int index) { return HitText(index, Record(index)); }
std::string Filter(const std::string& query, std::int32_t start) {
    return Utf8(FoodPickerFilter(Wide(query).c_str(), start));
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const std::string kAppleJuice = "1043-(Fruit)Juices,Apple Juice,100ml,46 cal,193 kJ";
const std::string kPineapple = "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ";
const std::string kApplesauce = "0-CannedFruit,Applesauce,100g,62 cal,260 kJ";
// Has no index prefix, unlike the three answers above, because it also serves as a query; the
// expected answers put "1465-" in front.
const std::string kSpecialK = "Oatmeal,Muesli&Cereals,Special K Chocolatey Delight,100g,388 cal,1630 kJ";

// An empty term is held by any record: "apple;;" from 3 passes records 3 to 5 for lack of "apple"
// and stops at 6, where "Pineapple" holds it.
TEST(FoodPickerFilter, AnswersTheFirstRecordHoldingEveryTerm) {
    const struct {
        std::string query;
        std::int32_t start;
        std::string answer;
    } cases[] = {
        {"juice;", 1041, Hit(1041)},
        {"100ml;46 cal;", 1043, kAppleJuice},
        {"juice", 0, kApplesauce},  // no terms: the record at start
        {"juice", 2224, "2224-Spreads,Wild Honey,100g,286 cal,1201 kJ"},
        {";;", 5, "5-CannedFruit,Canned Cranberries,100g,178 cal,748 kJ"},
        {"apple;;", 3, kPineapple},
        {"apple;apple;", 0, kApplesauce},
        {"", std::numeric_limits<std::int32_t>::max(), "NOT FOUND!"},
    };
    for (const auto& c : cases) EXPECT_EQ(Filter(c.query, c.start), c.answer) << c.query << " from " << c.start;
    for (const auto& example : kelvoran::testing::kMainExamples) {
        if (example.lookup != kelvoran::testing::Lookup::kFoodPickerFilter) continue;
        EXPECT_EQ(Filter(example.text, example.start), example.answer) << example.text << " from " << example.start;
    }
}

TEST(FoodPickerFilter, ATermKeepsItsSpaces) {
    // "juice " is followed by a comma in record 1043, so that record is passed over.
    const std::string answer = Filter("juice ;", 1043);
    EXPECT_NE(answer, kAppleJuice);
    const auto expected = kelvoran::testing::PlainFilter("juice ;");
    // lower_bound needs the listing in ascending order; it gives the first match at or after 1043.
    const auto next = std::lower_bound(expected.begin(), expected.end(), 1043);
    EXPECT_EQ(answer, next == expected.end() ? "NOT FOUND!" : Hit(*next));
}

// A term may be as long as a whole record: substr(0, 51) is category and name up to the comma
// before "100g", while one more "x" after the full record matches nothing.
TEST(FoodPickerFilter, QueriesBeyondTheTermTableGetExactAnswers) {
    const std::string record0_terms = "c;a;n;e;d;f;r;u;i;t;,;p;l;s;1;0;g;6;2;k;j; ;";  // 22 terms
    const struct {
        std::string query;
        std::int32_t start;
        std::string answer;
    } cases[] = {
        {record0_terms, 0, kApplesauce},
        {Repeat("canned;", 24) + "pine;", 0, kPineapple},
        {Repeat(";", 100000) + "pine;", 0, kPineapple},
        {Repeat(";", 100000), 9, Hit(9)},
        {Repeat("x", 4000), 12, Hit(12)},  // no ';': no terms
        {Repeat(";", 3000) + "apple;", 1, kPineapple},
        {kSpecialK.substr(0, 51) + ";", 0, "1465-" + kSpecialK},
        {kSpecialK + ";", 0, "1465-" + kSpecialK},
        {"special k;" + kSpecialK + ";", 0, "1465-" + kSpecialK},
        {kSpecialK + "x;", 0, "NOT FOUND!"},
        {"apple;" + Repeat("y", 200) + ";", 0, "NOT FOUND!"},
        {"apple;" + Repeat("y", 1 << 20) + ";", 0, "NOT FOUND!"},
        {"pine;", -1, kPineapple},
        {"", std::numeric_limits<std::int32_t>::min(), kApplesauce},
    };
    // Only 80 characters of a query are printed, since some run past a million.
    for (const auto& c : cases) {
        EXPECT_EQ(Filter(c.query, c.start), c.answer) << c.query.substr(0, 80) << " from " << c.start;
    }
}

// Null differs from an empty query, which would answer the record at start.
TEST(FoodPickerFilter, NullQueryIsNotFound) { EXPECT_EQ(Utf8(FoodPickerFilter(nullptr, 0)), "NOT FOUND!"); }

TEST(FoodPickerFilter, ResumingListsEveryMatchOnceInOrder) {
    const std::string many = Repeat("e;", 30) + "a;";
    // The braces hold C strings, so many is passed by c_str(); each is copied into query.
    for (const std::string query : {"apple;juice;", "canned;", "e;a;", "juice ;", "", "100ml;0 cal;", many.c_str()}) {
        EXPECT_EQ(kelvoran::testing::Listing(FoodPickerFilter, Wide(query)), kelvoran::testing::PlainFilter(query))
            << query;
    }
}

}  // namespace
