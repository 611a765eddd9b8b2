// A meal's items and total, from the shared table of meals, and the items that cannot be summed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "food_data/food_facts.h"
#include "host/meal.h"

namespace {

using kelvoran::host::Meal;
using kelvoran::host::MealItem;
using kelvoran::host::MealProblem;
using kelvoran::host::MealProblemText;
using kelvoran::host::RankedSearch;

const RankedSearch& Search() {
    static const RankedSearch search;
    return search;
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// The table's words for the reasons an item is not summed.
const std::map<std::string, MealProblem>& ProblemNames() {
    static const std::map<std::string, MealProblem> names = {
        {"no-amount", MealProblem::kNoAmount},
        {"amount-out-of-range", MealProblem::kAmountOutOfRange},
        {"no-food", MealProblem::kNoFood},
        {"no-density", MealProblem::kNoDensity},
    };
    return names;
}

TEST(Meal, SumsEveryMealOfTheSharedTable) {
    std::ifstream table(KELVORAN_MEALS);
    ASSERT_TRUE(table) << KELVORAN_MEALS;
    int meals = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string> columns = SplitAt(line, '\t');
        ASSERT_GE(columns.size(), 4u) << line;
        const std::vector<std::string> items = SplitAt(columns[0], ';');
        const std::vector<std::string> expected = SplitAt(columns[1], ';');
        ASSERT_EQ(items.size(), expected.size()) << line;
        ++meals;
        Meal meal(Search());
        std::size_t missing = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            MealItem item = meal.Read(items[i]);
            meal.Add(item);
            EXPECT_EQ(item.position, i + 1);
            const auto problem = ProblemNames().find(expected[i]);
            if (problem == ProblemNames().end()) {
                EXPECT_EQ(item.problem, MealProblem::kNone) << items[i] << ": " << MealProblemText(item);
                EXPECT_EQ(std::to_string(item.index), expected[i]) << items[i];
            } else {
                ++missing;
                EXPECT_EQ(item.problem, problem->second) << items[i] << ": " << MealProblemText(item);
                EXPECT_FALSE(MealProblemText(item).empty());
            }
        }
        EXPECT_EQ(std::to_string(meal.kilocalories().Rounded()), columns[2]) << line;
        EXPECT_EQ(std::to_string(meal.kilojoules().Rounded()), columns[3]) << line;
        EXPECT_EQ(meal.missing_count(), missing) << line;
        EXPECT_EQ(meal.complete(), missing == 0) << line;
        EXPECT_EQ(meal.item_count(), items.size()) << line;
    }
    EXPECT_GT(meals, 10);
}

TEST(Meal, RoundsEachItemAndTheExactTotalOnce) {
    Meal meal(Search());
    MealItem pie = meal.Read("150g apple pie");  // 355.5 kcal
    MealItem pineapple = meal.Read("50g 6");     // 26.5 kcal
    meal.Add(pie);
    meal.Add(pineapple);
    EXPECT_EQ(pie.kilocalories.Rounded(), 356u);
    EXPECT_EQ(pineapple.kilocalories.Rounded(), 27u);
    EXPECT_EQ(meal.kilocalories().Rounded(), 382u);
    EXPECT_EQ(meal.kilocalories().whole, 382u);
    EXPECT_EQ(meal.kilocalories().hundred_millionths, 0u);
}

TEST(Meal, ShowsWhichRecordATextTookAndHowTheAmountWasConverted) {
    const Meal meal(Search());
    const MealItem syrup = meal.Read("30g maple syrup");
    ASSERT_TRUE(syrup.summed()) << MealProblemText(syrup);
    EXPECT_FALSE(syrup.by_index);
    ASSERT_TRUE(syrup.fields);
    EXPECT_EQ(kelvoran::host::Utf16ToUtf8(syrup.fields->name), "Maple Syrup");
    EXPECT_EQ(syrup.amount_text, "30g");
    EXPECT_EQ(syrup.food_text, "maple syrup");
    EXPECT_EQ(syrup.in_record_kind.grams_per_litre, 1330u);
    EXPECT_TRUE(syrup.in_record_kind.amount.volume);
    EXPECT_EQ(syrup.in_record_kind.amount.micro_units, 22'556'391u);  // 30 g / 1.33 g/ml, to the microlitre

    const MealItem juice = meal.Read("apple juice 330 ml");
    ASSERT_TRUE(juice.summed()) << MealProblemText(juice);
    EXPECT_EQ(juice.amount_text, "330 ml");
    EXPECT_EQ(juice.in_record_kind.grams_per_litre, 0u);
    EXPECT_EQ(juice.kilocalories.Rounded(), 152u);  // 151.8
    EXPECT_EQ(juice.kilojoules.Rounded(), 637u);    // 636.9
}

TEST(Meal, ReadsAnAmountAndAFoodGivenApart) {
    const Meal meal(Search());
    const struct {
        const char* amount;
        const char* food;
        MealProblem problem;
        std::int32_t index;
    } cases[] = {
        {"150g", "apple pie", MealProblem::kNone, 827},
        {" 2 l ", "1043", MealProblem::kNone, 1043},
        {"150", "apple pie", MealProblem::kNoAmount, -1},
        {"0 kg", "apple pie", MealProblem::kAmountOutOfRange, -1},
        {"150g", "", MealProblem::kNoFood, -1},
        {"150g", "4294967296", MealProblem::kNoFood, -1},
        {"150g", "coca cola", MealProblem::kNoDensity, 1281},
    };
    for (const auto& [amount, food, problem, index] : cases) {
        const MealItem item = meal.Read(amount, food);
        EXPECT_EQ(item.problem, problem) << amount << " " << food << ": " << MealProblemText(item);
        EXPECT_EQ(item.index, index) << amount << " " << food;
    }
}

TEST(Meal, NamesWhatIsWrongWithABadItem) {
    const Meal meal(Search());
    const std::string past_the_end = std::to_string(kelvoran::kFoodCount);
    const struct {
        std::string item;
        std::string message;
    } cases[] = {
        {"200 g coca cola",
         "'200 g' is a mass, and record 1281 (Coca-Cola) is given per 100ml (a volume) with no density known to "
         "convert it"},
        {"1 l apple pie",
         "'1 l' is a volume, and record 827 (Apple Pie) is given per 100g (a mass) with no density known to convert "
         "it"},
        {"zzzz 100g", "no food found for 'zzzz'"},
        {"100g " + past_the_end, "no record at index '" + past_the_end + "'"},
        {"100g", "no food given with '100g'"},
        {"apple pie", "no amount in 'apple pie': give one as 150g, 330 ml, 1.5kg or 2l, before or after the food"},
        {"0g apple pie", "amount '0g' out of range: above 0, up to 1000000 kg or l, with up to six decimals"},
        {"100g \xff", "the item is not valid UTF-8 at character 6"},
        {std::string("100g ap\0ple", 11), "the item holds a NUL character at character 8"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(MealProblemText(meal.Read(text)), message) << text;
    }
    const MealItem quoted = meal.Read("zzzz 100g");
    EXPECT_EQ(MealProblemText(quoted, [](std::string_view text) { return "<" + std::string(text) + ">"; }),
              "no food found for <zzzz>");
}

TEST(Meal, AnItemThatWouldOverflowTheTotalIsMissingAndTheTotalKept) {
    Meal meal(Search());
    MealItem huge;
    huge.kilocalories.whole = std::numeric_limits<std::uint64_t>::max() - 1;
    huge.kilojoules.whole = 1;
    MealItem again = huge;
    meal.Add(huge);
    meal.Add(again);
    EXPECT_TRUE(huge.summed());
    EXPECT_EQ(again.problem, MealProblem::kTotalTooLarge);
    EXPECT_EQ(meal.kilocalories().whole, std::numeric_limits<std::uint64_t>::max() - 1);
    EXPECT_EQ(meal.kilojoules().whole, 1u);  // neither figure took the missing item
    EXPECT_EQ(meal.missing_count(), 1u);
    EXPECT_FALSE(MealProblemText(again).empty());
}

}  // namespace
