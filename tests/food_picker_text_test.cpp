// FoodPickerText: the first record at or after start that holds the text.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "food_data/food_facts.h"
#include "answers.h"
#include "main_examples.h"
#include "plain_scan.h"

namespace {

using kelvoran::testing::HitText;
using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

// Checks the text lookup with fixed answers, with the shared main examples and against the plain
// scan's listing. Search widens the text, calls the lookup and returns the answer as UTF-8, while
// Hit builds the expected answer from FoodPicker. The last tests look at what a caller may rely
// on: its own text stays as it was, and a later answer takes the place of an earlier one.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

std::string Record(int index) { return Utf8(FoodPicker(index)); }
std::string Hit(int index) { return HitText(index, Record(index)); }
std::string Search(const std::string& text, std::int32_t start) {
    return Utf8(FoodPickerText(Wide(text).c_str(), start));
}

// An empty text is held by any record, so it answers the record at start, but from kFoodCount on
// no record is left. "Pig's" with the ASCII apostrophe finds nothing, because this lookup does not
// treat it as the curly one stored in record 680.
TEST(FoodPickerText, AnswersTheFirstHoldingRecordFromStart) {
    const std::string record6 = "CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ";
    const std::string record1465 = "Oatmeal,Muesli&Cereals,Special K Chocolatey Delight,100g,388 cal,1630 kJ";
    const struct {
        std::string text;
        std::int32_t start;
        std::string answer;
    } cases[] = {
        {"APPLE", 1, "6-" + record6},  // the answer keeps the stored case
        {"53 cal", 0, "6-" + record6},
        {"", 0, Hit(0)},
        {"", 1500, Hit(1500)},
        {"", kelvoran::kLastFoodIndex, Hit(kelvoran::kLastFoodIndex)},
        {"", kelvoran::kFoodCount, "NOT FOUND!"},
        {"apple", kMax, "NOT FOUND!"},
        {record6, 0, "6-" + record6},  // 55 characters, the longest text of the original limit
        {"Pig's", 0, "NOT FOUND!"},
        {"R\u00F6sti", 154, "154-PotatoProducts,R\u00F6sti,100g,138 cal,580 kJ"},
        {"water", 1269, "1269-Non-AlcoholicDrinks&Beverages,Water,100ml,0 cal,0 kJ"},
        // Longer than the original 55-byte search area, still held by a record.
        {record1465, 0, "1465-" + record1465},
        {record1465.substr(0, 60), 0, "1465-" + record1465},
        {record1465 + "x", 0, "NOT FOUND!"},
        {std::string(145, 'a'), 0, "NOT FOUND!"},
        {std::string(1 << 20, 'e'), 0, "NOT FOUND!"},
        // Before the first record: every record is at or after the start.
        {"apple", -1, Hit(0)},
        {"pine", kMin, "6-" + record6},
    };
    for (const auto& c : cases) {
        // The longest text has over a million characters, so a failure prints only the first 80.
        EXPECT_EQ(Search(c.text, c.start), c.answer) << c.text.substr(0, 80) << " from " << c.start;
    }
    for (const auto& example : kelvoran::testing::kMainExamples) {
        if (example.lookup != kelvoran::testing::Lookup::kFoodPickerText) continue;
        EXPECT_EQ(Search(example.text, example.start), example.answer) << example.text << " from " << example.start;
    }
}

TEST(FoodPickerText, NullTextIsNotFound) {
    EXPECT_EQ(Utf8(FoodPickerText(nullptr, 0)), "NOT FOUND!");
    EXPECT_EQ(Utf8(FoodPickerText(nullptr, kelvoran::kFoodCount)), "NOT FOUND!");
}

TEST(FoodPickerText, LeavesTheCallersTextUnchanged) {
    const std::u16string text = u"ApPle";
    // The lookup gets a pointer to this buffer itself, and the mixed case would show any lowering
    // done in place.
    std::u16string copy = text;
    FoodPickerText(copy.c_str(), 0);
    EXPECT_EQ(copy, text);
}

TEST(FoodPickerText, ResumingListsEveryMatchOnceInOrder) {
    for (const std::string text : {"apple", "e", "cal", "100ML", "Juice", ",", "zzz"}) {
        // Equal vectors mean the same indices in the same order, so a skipped, repeated or
        // misplaced record fails.
        EXPECT_EQ(kelvoran::testing::Listing(FoodPickerText, Wide(text)), kelvoran::testing::PlainFind(text)) << text;
    }
}

TEST(FoodPickerText, ANotFoundReplacesTheEarlierHit) {
    const char16_t* hit = FoodPickerText(u"apple", 0);
    // Has to be read before the next call, which writes "NOT FOUND!" over the text hit points to.
    EXPECT_EQ(Utf8(hit), Hit(0));
    EXPECT_EQ(FoodPickerText(u"apple", kelvoran::kLastFoodIndex), hit);
    EXPECT_EQ(Utf8(hit), "NOT FOUND!");
}

}  // namespace
