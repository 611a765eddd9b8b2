// A meal's items and total, from the shared table of meals, and the items that cannot be summed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "food_data/food_facts.h"
#include "food_data/food_servings.h"
#include "host/meal.h"

namespace {

using kelvoran::host::Meal;
using kelvoran::host::MealItem;
using kelvoran::host::MealProblem;
using kelvoran::host::MealProblemText;
using kelvoran::host::RankedSearch;

// Runs amounts and foods through Meal::Read and Meal::Add and compares the items and the totals
// with known figures. Read leaves the meal unchanged and works out one item; Add takes that item
// into the totals and can write a problem back into it, so items are checked after adding. A
// shared table drives the broad test, and the others pin down rounding, conversion, messages and
// overflow. The meals all use the one RankedSearch built here on first use.
const RankedSearch& Search() {
    static const RankedSearch search;
    return search;
}

// Empty parts in the middle are kept, but a separator at the end adds none: "a;;b" gives three
// parts, "a;b;" gives two and an empty text gives none.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// The table's words for the reasons an item is not summed.
const std::map<std::string, MealProblem>& ProblemNames() {
    static const std::map<std::string, MealProblem> names = {
        {"no-amount", MealProblem::kNoAmount},      {"amount-out-of-range", MealProblem::kAmountOutOfRange},
        {"no-food", MealProblem::kNoFood},          {"no-density", MealProblem::kNoDensity},
        {"not-a-number", MealProblem::kNotANumber}, {"ambiguous-number", MealProblem::kAmbiguousNumber},
        {"unit-alone", MealProblem::kUnitAlone},    {"two-amounts", MealProblem::kTwoAmounts},
        {"no-serving", MealProblem::kNoServing},    {"not-a-food", MealProblem::kNotAFood},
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
        // The columns are the items, what each one should give (a record index or a problem word),
        // the total kilocalories and the total kilojoules. Further columns are not read.
        ASSERT_GE(columns.size(), 4u) << line;
        const std::vector<std::string> items = SplitAt(columns[0], ';');
        const std::vector<std::string> expected = SplitAt(columns[1], ';');
        // The loop reads expected[i] for each item, so unequal lists must end the test here.
        ASSERT_EQ(items.size(), expected.size()) << line;
        ++meals;
        Meal meal(Search());
        std::size_t missing = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            MealItem item = meal.Read(items[i]);
            // Items with a problem are added too: they count in item_count and missing_count and
            // take a position, while the totals come from the others.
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
    // A table with no usable rows would otherwise pass without checking a single meal.
    EXPECT_GT(meals, 10);
}

// The shared table of amounts: each amount alone for a record, each everyday item against the reference
// data, each line of several items.
struct AmountRow {
    std::string kind, text, index, answer, kcal, reference, tolerance, note;
};

std::vector<AmountRow> AmountRows() {
    std::ifstream table(KELVORAN_AMOUNTS);
    std::vector<AmountRow> rows;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> c = SplitAt(line, '\t');
        c.resize(8);
        rows.push_back({c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]});
    }
    return rows;
}

// A weight as the table writes it: "56g", "473.176473ml".
std::string WeightText(const kelvoran::host::FoodAmount& amount) {
    return kelvoran::host::MicroText(amount.micro_units) + (amount.volume ? "ml" : "g");
}

TEST(Meal, ReadsEachAmountOfTheSharedTable) {
    const std::vector<AmountRow> rows = AmountRows();
    std::size_t amounts = 0;
    for (const AmountRow& row : rows) {
        if (row.kind != "amount") continue;
        ++amounts;
        const std::int32_t index = std::stoi(row.index);
        const MealItem item = kelvoran::host::AmountOfRecord(row.text, index, Search().forgiving().record(index));
        const auto problem = ProblemNames().find(row.answer);
        if (problem != ProblemNames().end()) {
            EXPECT_EQ(item.problem, problem->second) << row.text << " for " << index << ": " << MealProblemText(item);
            EXPECT_FALSE(MealProblemText(item).empty()) << row.text;
            // What refuses an amount alone refuses it with any food; only servings depend on the food.
            if (problem->second != MealProblem::kNoServing && problem->second != MealProblem::kNoDensity) {
                EXPECT_EQ(kelvoran::host::AmountAloneProblem(row.text), problem->second) << row.text;
            }
            continue;
        }
        ASSERT_TRUE(item.summed()) << row.text << " for " << index << ": " << MealProblemText(item);
        EXPECT_EQ(WeightText(item.amount), row.answer) << row.text << " for " << index << ": " << item.how;
        // The same amount before the record's index, as an item of a meal.
        const MealItem as_item = Meal(Search()).Read(row.text + " " + row.index);
        ASSERT_TRUE(as_item.summed()) << row.text << " " << row.index << ": " << MealProblemText(as_item);
        EXPECT_EQ(WeightText(as_item.amount), row.answer) << row.text << " " << row.index;
    }
    EXPECT_GT(amounts, 50u);
}

TEST(Meal, EverydayServingsAreWithinAFewPercentOfTheReferenceData) {
    std::size_t items = 0;
    for (const AmountRow& row : AmountRows()) {
        if (row.kind != "item") continue;
        ++items;
        const MealItem item = Meal(Search()).Read(row.text);
        ASSERT_TRUE(item.summed()) << row.text << ": " << MealProblemText(item);
        EXPECT_EQ(std::to_string(item.index), row.index) << row.text;
        EXPECT_EQ(WeightText(item.amount), row.answer) << row.text << ": " << item.how;
        EXPECT_EQ(std::to_string(item.kilocalories.Rounded()), row.kcal) << row.text;
        const double reference = std::stod(row.reference);
        const double off = std::abs(static_cast<double>(item.kilocalories.Rounded()) - reference) / reference * 100;
        EXPECT_LE(off, std::stod(row.tolerance)) << row.text << ": " << row.note;
        EXPECT_FALSE(item.how.empty()) << row.text;  // each says how its weight was reached
    }
    EXPECT_GE(items, 10u);
}

TEST(Meal, SplitsEachLineOfTheSharedTableWhereEachPartHasAnAmount) {
    std::size_t lines = 0;
    for (const AmountRow& row : AmountRows()) {
        if (row.kind != "line") continue;
        ++lines;
        Meal meal(Search());
        std::vector<MealItem> items = meal.ReadLine(row.text);
        const std::vector<std::string> expected = SplitAt(row.index, ';');
        ASSERT_EQ(items.size(), expected.size()) << row.text;
        for (std::size_t i = 0; i < items.size(); ++i) {
            meal.Add(items[i]);
            const auto problem = ProblemNames().find(expected[i]);
            if (problem != ProblemNames().end()) {
                EXPECT_EQ(items[i].problem, problem->second) << row.text << ": " << MealProblemText(items[i]);
            } else {
                EXPECT_TRUE(items[i].summed()) << row.text << ": " << MealProblemText(items[i]);
                EXPECT_EQ(std::to_string(items[i].index), expected[i]) << row.text;
            }
        }
        EXPECT_EQ(std::to_string(meal.kilocalories().Rounded()), row.kcal) << row.text;
    }
    EXPECT_GT(lines, 5u);
}

// An item whose food's words do not all match is a guess: refused with the best candidates, or
// taken when the meal is told to, and marked. So is one whose words each meet some record but no
// record all of them (Cheese Food for "grilled cheese", Bananas for "chocolate banana").
TEST(Meal, NeverTakesAFoodWhoseWordsDidNotAllMatchUnlessAsked) {
    const struct {
        const char* item;
    } cases[] = {{"150g chese burger"},   {"100g zzzz apple pie"},   {"2 slices of wite bread"},
                 {"150g grilled cheese"}, {"100g chocolate banana"}, {"100g mcdonalds fries"}};
    for (const auto& [text] : cases) {
        const MealItem refused = Meal(Search()).Read(text);
        EXPECT_EQ(refused.problem, MealProblem::kNotAFood) << text << ": " << MealProblemText(refused);
        ASSERT_FALSE(refused.candidates.empty()) << text;
        const std::string message = MealProblemText(refused);
        EXPECT_NE(message.find("is not a food; did you mean " + refused.candidates.front().name + " (" +
                               std::to_string(refused.candidates.front().index) + ")"),
                  std::string::npos)
            << message;
        const MealItem taken = Meal(Search(), {.take_best_match = true}).Read(text);
        EXPECT_TRUE(taken.summed()) << text << ": " << MealProblemText(taken);
        EXPECT_TRUE(taken.guessed) << text;
        EXPECT_EQ(taken.index, refused.candidates.front().index) << text;
    }
    const MealItem named = Meal(Search()).Read("150g cheeseburger");
    EXPECT_TRUE(named.summed() && !named.guessed) << MealProblemText(named);
}

// Halves round up, so summing rounded items would give 356 + 27 = 383, while the exact sum 355.5 +
// 26.5 is 382. The total must therefore keep fractions until it is shown.
TEST(Meal, RoundsEachItemAndTheExactTotalOnce) {
    Meal meal(Search());
    MealItem pie = meal.Read("150g apple pie");  // 355.5 kcal
    // A food that is a bare number is a record index: record 6 has 53 kcal per 100 g, so 50 g
    // gives 26.5.
    MealItem pineapple = meal.Read("50g 6");     // 26.5 kcal
    meal.Add(pie);
    meal.Add(pineapple);
    EXPECT_EQ(pie.kilocalories.Rounded(), 356u);
    EXPECT_EQ(pineapple.kilocalories.Rounded(), 27u);
    EXPECT_EQ(meal.kilocalories().Rounded(), 382u);
    EXPECT_EQ(meal.kilocalories().whole, 382u);
    // The two halves carry one into the whole part and leave no fraction behind.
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
    // The amount is held in millionths of a millilitre: 30,000,000 * 1000 / 1330 is 22,556,390.98,
    // which becomes 22,556,391.
    EXPECT_EQ(syrup.in_record_kind.amount.micro_units, 22'556'391u);  // 30 g / 1.33 g/ml, to the microlitre

    const MealItem juice = meal.Read("apple juice 330 ml");
    ASSERT_TRUE(juice.summed()) << MealProblemText(juice);
    EXPECT_EQ(juice.amount_text, "330 ml");
    // Zero means that no density was needed, as the amount and the record are both volumes.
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
        {"150", "1043", MealProblem::kNoServing, 1043},  // a count of pieces, and a juice has none
        {"2 slices", "white bread", MealProblem::kNone, 2129},
        {"2 slices", "apple juice", MealProblem::kNoServing, 1043},
        {"1,500 g", "apple pie", MealProblem::kAmbiguousNumber, -1},
        {"apple pie", "150g", MealProblem::kNoAmount, -1},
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
        {"apple pie",
         "no amount in 'apple pie': give one as 150g, 330 ml, 2 slices, a cup of or 1/2 cup, before the food (or 150g "
         "after it)"},
        {"1,500 g apple pie", "'1,500 g' is ambiguous: write '1500 g' or '1.5 g'"},
        {"2,250kg apple pie", "'2,250kg' is ambiguous: write '2250kg' or '2.25kg'"},
        {"200g 300g apple",
         "two amounts in one item: '200g' and '300g apple'; give one amount an item (2 x 30g for a count of amounts)"},
        {"2 cups 200g",
         "two amounts in one item: '2 cups' and '200g'; give one amount an item (2 x 30g for a count of amounts)"},
        {"g apple", "no count before the unit in 'g': give one as 150g, 2 cups or a cup of"},
        {"2 x apple pie", "nothing to multiply after '2 x': write the amount after x, as 2 x 30g"},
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

// A serving the food lacks is refused by name, with every serving the food has in the message.
TEST(Meal, RefusesAServingTheFoodLacksNamingTheServingsItHas) {
    const Meal meal(Search());
    const struct {
        const char* item;
        std::int32_t index;
        const char* begins;
        const char* instead;
    } cases[] = {
        {"1 cup apple pie", 827, "Apple Pie (827) has no serving 'cup': ", "150g"},
        {"2 slices apple juice", 1043, "Apple Juice (1043) has no serving 'slice': ", "250ml"},
        {"2 slices of bananas", 86, "Bananas (86) has no serving 'slice': ", "150g"},
        {"2 1043", 1043,
         "'2' is a count, and Apple Juice (1043) has no piece to count (medium, piece, each, whole): ", "250ml"},
    };
    for (const auto& [text, index, begins, instead] : cases) {
        const MealItem item = meal.Read(text);
        EXPECT_EQ(item.problem, MealProblem::kNoServing) << text;
        EXPECT_EQ(item.index, index) << text;
        EXPECT_EQ(item.kilocalories.Rounded(), 0u) << text;
        const std::string message = MealProblemText(item);
        EXPECT_TRUE(message.starts_with(begins)) << text << ": " << message;
        EXPECT_TRUE(message.ends_with(std::string("give an amount as ") + instead)) << text << ": " << message;
        for (const kelvoran::FoodServing& serving : kelvoran::ServingsOf(index)) {
            EXPECT_NE(message.find(std::string(serving.serving) + " ("), std::string::npos) << text << ": " << message;
        }
    }
}

TEST(Meal, AnItemThatWouldOverflowTheTotalIsMissingAndTheTotalKept) {
    Meal meal(Search());
    MealItem huge;
    // This fits the total once, but twice it passes the 64-bit limit. The kilojoules would fit
    // both times, so a sum of 2 there would show that a refused item had been half added.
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
