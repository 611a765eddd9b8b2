// The host library's C interface as a ctypes or C host calls it: buffers, limits and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answers.h"
#include "food_data/food_facts.h"
#include "host/kelvoran_search.h"

namespace {

using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

// Calls the C interface with buffers owned by the caller and checks what is written, what is
// returned and which calls are refused. Lengths and totals are reported in full even when the
// buffer holds less, so a caller can ask first with no buffer and then make room. A refused call
// returns -1, except in KelvoranSplitRecord, which answers 0 for anything it cannot split.
// MealItem reads one meal entry for the later tests, which check its exact energy and sum several
// items.
TEST(KelvoranSearchC, RanksIntoTheCallersBuffer) {
    // Filled with -7 so that a write past the given capacity of 2 shows in the third element.
    std::int32_t indices[3] = {-7, -7, -7};
    const std::int32_t total = KelvoranRankedSearch(Wide("apple pie").c_str(), 0, KELVORAN_FIELD_RECORD, indices, 2);
    EXPECT_GT(total, 2);
    EXPECT_EQ(Utf8(FoodPicker(indices[0])), "Cakes&Pies,Apple Pie,100g,237 cal,995 kJ");
    EXPECT_EQ(indices[2], -7);  // nothing past capacity
    // A null buffer is allowed with capacity 0 and still gives the total; with capacity 3 it is
    // refused below.
    EXPECT_EQ(KelvoranRankedSearch(Wide("apple pie").c_str(), 0, KELVORAN_FIELD_RECORD, nullptr, 0), total);

    EXPECT_EQ(KelvoranRankedSearch(nullptr, 0, KELVORAN_FIELD_RECORD, indices, 3), -1);
    EXPECT_EQ(KelvoranRankedSearch(Wide("a").c_str(), 0, 3, indices, 3), -1);
    EXPECT_EQ(KelvoranRankedSearch(Wide("a").c_str(), 0, KELVORAN_FIELD_NAME, nullptr, 3), -1);
}

TEST(KelvoranSearchC, UnknownWordsFitOrAreCut) {
    const auto text = Wide("beef zzxq qqzz");
    KelvoranWideChar out[16];
    // Each word ends in a line feed, so two words of four letters make 10 units; the terminator is
    // not counted.
    EXPECT_EQ(KelvoranUnknownWords(text.c_str(), KELVORAN_FIELD_RECORD, out, 16), 10);
    EXPECT_EQ(Utf8(out), "zzxq\nqqzz\n");
    EXPECT_EQ(KelvoranUnknownWords(text.c_str(), KELVORAN_FIELD_RECORD, out, 4), 10);
    // Capacity 4 leaves room for three units and the terminator.
    EXPECT_EQ(Utf8(out), "zzx");
    EXPECT_EQ(KelvoranUnknownWords(Wide("apple").c_str(), KELVORAN_FIELD_RECORD, out, 16), 0);
    EXPECT_EQ(Utf8(out), "");
    EXPECT_EQ(KelvoranUnknownWords(nullptr, KELVORAN_FIELD_RECORD, out, 16), -1);
}

TEST(KelvoranSearchC, SplitsRecordsWithTheirCommas) {
    // Start and length of the name, then of the portion, stand in fields 1 to 4. The category has
    // 21 units with its own comma, so the name starts at 22, and its 9 units and a comma put the
    // portion at 32.
    std::int32_t fields[7] = {};
    const auto record = Wide("Pastries,Breads&Rolls,Apple Pie,100g,237 cal,995 kJ");
    ASSERT_EQ(KelvoranSplitRecord(record.c_str(), fields), 1);
    EXPECT_EQ(fields[0], 21);
    EXPECT_EQ(fields[1], 22);
    EXPECT_EQ(fields[2], 9);
    EXPECT_EQ(fields[3], 32);
    EXPECT_EQ(fields[4], 4);
    EXPECT_EQ(fields[5], 237);
    EXPECT_EQ(fields[6], 995);
    EXPECT_EQ(KelvoranSplitRecord(Wide("Out of range").c_str(), fields), 0);
    EXPECT_EQ(KelvoranSplitRecord(nullptr, fields), 0);
}

KelvoranMealItem MealItem(const std::string& text, std::string* message = nullptr) {
    KelvoranMealItem item{};
    KelvoranWideChar units[256];
    // Problems with the entry itself have codes of 0 or more and pass here; only a refused call is
    // negative.
    EXPECT_GE(KelvoranMealRead(Wide(text).c_str(), &item, units, 256), 0) << text;
    if (message != nullptr) *message = Utf8(units);
    return item;
}

TEST(KelvoranSearchC, MealItemsCarryRecordEnergyAndDensity) {
    const KelvoranMealItem pie = MealItem("150g apple pie");  // 237 kcal and 995 kJ per 100 g
    EXPECT_EQ(pie.problem, KELVORAN_MEAL_SUMMED);
    EXPECT_EQ(pie.index, 827);
    EXPECT_EQ(pie.by_index, 0);
    EXPECT_EQ(pie.volume, 0);
    // Amounts count millionths: 150 g is 150,000,000.
    EXPECT_EQ(pie.amount, 150'000'000u);
    EXPECT_EQ(pie.record_amount, 150'000'000u);
    EXPECT_EQ(pie.grams_per_litre, 0u);
    EXPECT_EQ(pie.kcal_whole, 355u);
    // 237 kcal times 1.5 is 355.5, kept exactly as 355 and 50,000,000 hundred-millionths; kcal
    // holds the rounded 356.
    EXPECT_EQ(pie.kcal_hundred_millionths, 50'000'000u);
    EXPECT_EQ(pie.kcal, 356u);
    EXPECT_EQ(pie.kj_whole, 1492u);
    EXPECT_EQ(pie.kj, 1493u);
    EXPECT_EQ(pie.message_length, 0);

    const KelvoranMealItem syrup = MealItem("30g maple syrup");  // per 100 ml, at 1.33 g/ml
    EXPECT_EQ(syrup.problem, KELVORAN_MEAL_SUMMED);
    EXPECT_EQ(syrup.index, 1866);
    EXPECT_EQ(syrup.grams_per_litre, 1330u);
    // 30 g divided by 1.33 g/ml is 22.556391 ml, the amount that the values per 100 ml apply to.
    EXPECT_EQ(syrup.record_amount, 22'556'391u);
    EXPECT_EQ(syrup.kcal, 78u);

    const KelvoranMealItem juice = MealItem("2l 1043");
    EXPECT_EQ(juice.by_index, 1);
    EXPECT_EQ(juice.volume, 1);
    EXPECT_EQ(juice.kcal, 920u);
}

TEST(KelvoranSearchC, MealProblemsAreNamed) {
    struct Case {
        std::string item;
        std::int32_t problem;
        // Stays -1 until a food is chosen; a missing density is noticed only after that, so 827 is
        // kept.
        std::int32_t index;
        std::string message_holds;
    };
    const std::string past_the_end = std::to_string(kelvoran::kFoodCount);
    const Case cases[] = {
        {"apple pie", KELVORAN_MEAL_NO_AMOUNT, -1, "no amount in 'apple pie'"},
        {"0g apple pie", KELVORAN_MEAL_AMOUNT_OUT_OF_RANGE, -1, "amount '0g' out of range"},
        {"150g " + past_the_end, KELVORAN_MEAL_NO_FOOD, -1, "no record at index '" + past_the_end + "'"},
        {"100g zzzz", KELVORAN_MEAL_NO_FOOD, -1, "no food found for 'zzzz'"},
        {"100ml apple pie", KELVORAN_MEAL_NO_DENSITY, 827, "no density known"},
    };
    for (const Case& c : cases) {
        std::string message;
        const KelvoranMealItem item = MealItem(c.item, &message);
        EXPECT_EQ(item.problem, c.problem) << c.item;
        EXPECT_EQ(item.index, c.index) << c.item;
        EXPECT_EQ(item.kcal, 0u) << c.item;
        EXPECT_NE(message.find(c.message_holds), std::string::npos) << c.item << ": " << message;
        // Counts wide units, not the bytes of the UTF-8 text.
        EXPECT_EQ(static_cast<std::size_t>(item.message_length), Wide(message).size()) << c.item;
    }

    KelvoranMealItem item{};
    KelvoranWideChar cut[6];
    ASSERT_EQ(KelvoranMealRead(Wide("apple pie").c_str(), &item, cut, 6), KELVORAN_MEAL_NO_AMOUNT);
    EXPECT_EQ(Utf8(cut), "no am");
    EXPECT_GT(item.message_length, 5);
    EXPECT_EQ(KelvoranMealRead(Wide("apple pie").c_str(), &item, nullptr, 0), KELVORAN_MEAL_NO_AMOUNT);
    EXPECT_EQ(KelvoranMealRead(nullptr, &item, cut, 6), -1);
    EXPECT_EQ(KelvoranMealRead(Wide("150g 1").c_str(), nullptr, cut, 6), -1);
    EXPECT_EQ(KelvoranMealRead(Wide("150g 1").c_str(), &item, nullptr, 6), -1);
}

TEST(KelvoranSearchC, TotalIsTheRoundedSumOfExactItems) {
    // 355.5 + 26.5 kcal: the items show 356 and 27, the total is 382; the bad item is counted out.
    const std::vector<KelvoranMealItem> items = {MealItem("150g apple pie"), MealItem("50g 6"), MealItem("zzzz")};
    EXPECT_EQ(items[1].kcal, 27u);
    std::uint64_t kcal = 0;
    std::uint64_t kj = 0;
    // Returns how many items were left out of the sum, here the one without an amount.
    EXPECT_EQ(KelvoranMealTotal(items.data(), 3, &kcal, &kj), 1);
    EXPECT_EQ(kcal, 382u);
    // 1492.5 + 111.5 is 1604; adding the rounded 1493 and 112 would give 1605.
    EXPECT_EQ(kj, 1604u);
    EXPECT_EQ(KelvoranMealTotal(nullptr, 0, &kcal, &kj), 0);
    EXPECT_EQ(kcal, 0u);

    KelvoranMealItem huge = items[0];
    // Adding the other item's 355 would overflow 64 bits, so the sum is refused instead of
    // wrapping.
    huge.kcal_whole = UINT64_MAX;
    const KelvoranMealItem too_large[] = {huge, items[0]};
    EXPECT_EQ(KelvoranMealTotal(too_large, 2, &kcal, &kj), -1);
    KelvoranMealItem bad_fraction = items[0];
    // A fraction has to stay below one whole, which is 100,000,000.
    bad_fraction.kj_hundred_millionths = 100'000'000;
    EXPECT_EQ(KelvoranMealTotal(&bad_fraction, 1, &kcal, &kj), -1);
    EXPECT_EQ(KelvoranMealTotal(items.data(), -1, &kcal, &kj), -1);
    EXPECT_EQ(KelvoranMealTotal(items.data(), 3, nullptr, &kj), -1);
}

}  // namespace
