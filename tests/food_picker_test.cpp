// FoodPicker through the shared library, as a host calls it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "food_data/food_facts.h"
#include "answers.h"
#include "lookup/food_picker.h"
#include "main_examples.h"

namespace {

using kelvoran::testing::Utf8;

// Checks the lookup by index: the answers at and beyond its limits, the widening of bytes to
// UTF-16 units, and who owns the returned text. The pointer leads to storage that the same
// thread's next call overwrites, so the tests copy or compare an answer before they call again.
TEST(FoodPicker, AnswersTheRecordOrOutOfRange) {
    const struct {
        std::int32_t index;
        std::string answer;
    } cases[] = {
        {1454, "Oatmeal,Muesli&Cereals,Raisin Bran Crunch,100g,355 cal,1491 kJ"},
        {1455, "Oatmeal,Muesli&Cereals,Raisin Bran Crunch,100g,355 cal,1491 kJ"},
        {std::numeric_limits<std::int32_t>::max(), "Out of range"},
        {std::numeric_limits<std::int32_t>::min(), "Out of range"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8(FoodPicker(c.index)), c.answer) << c.index;
    for (const auto& example : kelvoran::testing::kMainExamples) {
        if (example.lookup != kelvoran::testing::Lookup::kFoodPicker) continue;
        EXPECT_EQ(Utf8(FoodPicker(example.start)), example.answer) << example.start;
    }
}

TEST(FoodPicker, WidensEveryByteToOneUnit) {
    const std::u16string rosti = FoodPicker(154);
    // "PotatoProducts," takes units 0 to 14 and "R" unit 15, so the ö is unit 16.
    EXPECT_EQ(rosti[16], u'\u00F6');
    const std::u16string tail = FoodPicker(680);
    EXPECT_EQ(tail.size(), 36u);
    // In Windows-1252 this apostrophe is byte 0x92, so merely zero-extending bytes would pass the
    // ö check, whose byte is 0xF6, but fail here.
    EXPECT_EQ(tail[8], u'\u2019');
}

TEST(FoodPicker, EachCallReplacesTheAnswerInTheSameStorage) {
    const char16_t* first = FoodPicker(kelvoran::kFoodCount);
    EXPECT_EQ(Utf8(first), "Out of range");
    const char16_t* second = FoodPicker(0);
    // Compares addresses, not texts; first now reads as the new answer.
    EXPECT_EQ(first, second);
    EXPECT_EQ(Utf8(second), "CannedFruit,Applesauce,100g,62 cal,260 kJ");
}

TEST(FoodPicker, EqualsTheRecordOfTheHitTextForEveryIndex) {
    // A query without ';' has no terms, so the filter's hit is the record at start.
    for (std::int32_t index = 0; index <= kelvoran::kLastFoodIndex; ++index) {
        const std::string record = Utf8(FoodPicker(index));
        EXPECT_EQ(Utf8(FoodPickerFilter(u"", index)), kelvoran::testing::HitText(index, record));
    }
}

TEST(FoodPicker, EachThreadReadsItsOwnAnswer) {
    const char16_t* main_answer = FoodPicker(0);
    std::string other_answer;
    const char16_t* other_storage = nullptr;
    std::thread other([&] {
        other_storage = FoodPicker(kelvoran::kLastFoodIndex);
        // Converted inside the thread, so the checks after the join need not read through
        // other_storage.
        other_answer = Utf8(other_storage);
    });
    other.join();
    EXPECT_NE(main_answer, other_storage);
    EXPECT_EQ(Utf8(main_answer), "CannedFruit,Applesauce,100g,62 cal,260 kJ");
    EXPECT_EQ(other_answer, "Spreads,Wild Honey,100g,286 cal,1201 kJ");
}

}  // namespace
