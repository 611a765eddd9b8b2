// The table as compiled holds the list it was generated from. The list's own rules are checked by
// food_data/check_foods.py when the table is built; this shows what only the compiled table can.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "food_data/food_catalogue.h"
#include "food_data/food_table.h"
#include "host/utf.h"
#include "platform/text_routines.h"

namespace kelvoran {
namespace {

// The lines of a food_data file, without comments when it has them.
std::vector<std::string> DataLines(const std::string& name, bool has_comments) {
    std::ifstream file(std::string(KELVORAN_FOOD_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!has_comments || (!line.empty() && line[0] != '#')) lines.push_back(line);
    }
    return lines;
}

// A record as foods.txt writes it: Windows-1252 widened by the library's own routine, then UTF-8.
std::string RecordAsUtf8(int index) {
    KelvoranWideChar wide[kLongestRecord + 1];
    const int units = platform::AnsiToWide(FoodTable[index], -1, wide, kLongestRecord + 1);
    EXPECT_GT(units, 0) << index;
    return host::Utf16ToUtf8(host::WideView(wide, units > 0 ? units - 1 : 0));
}

TEST(FoodTable, HoldsTheListRecordForRecord) {
    const std::vector<std::string> list = DataLines("foods.txt", false);
    ASSERT_EQ(std::size(FoodTable), list.size());
    ASSERT_EQ(kFoodCount, static_cast<std::int32_t>(list.size()));
    EXPECT_EQ(kLastFoodIndex, kFoodCount - 1);
    for (int i = 0; i < kFoodCount; ++i) {
        ASSERT_NE(FoodTable[i], nullptr) << i;
        EXPECT_EQ(std::strlen(FoodTable[i]), FoodRecordLength[i]) << i;
        EXPECT_EQ(RecordAsUtf8(i), list[i]) << "foods.txt line " << i + 1;
    }
}

TEST(FoodTable, FactsAreThoseOfTheCompiledRecords) {
    const auto [shortest, longest] = std::minmax_element(std::begin(FoodRecordLength), std::end(FoodRecordLength));
    EXPECT_EQ(*shortest, kShortestRecord);
    EXPECT_EQ(*longest, kLongestRecord);
    EXPECT_EQ(std::size(FoodCatalogue), static_cast<std::size_t>(kCategoryCount));
}

// The edition compiled in is the newest of editions.tsv (after its header line), whose list foods.txt
// is (check_foods.py).
TEST(FoodTable, EditionIsTheNewestOfTheEditionsFile) {
    const std::vector<std::string> rows = DataLines("editions.tsv", true);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.back().substr(0, rows.back().find('\t')), std::to_string(kFoodEdition));
}

TEST(FoodTable, CatalogueAsCompiledIsTheCatalogueFile) {
    const std::vector<std::string> rows = DataLines("catalogue.tsv", true);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCategoryCount));
    for (int c = 0; c < kCategoryCount; ++c) {
        const FoodCategory& category = FoodCatalogue[c];
        std::ostringstream compiled;
        compiled << category.label << '\t' << category.first << '\t' << category.last << '\t' << category.gram_portions
                 << '\t' << category.millilitre_portions;
        EXPECT_EQ(compiled.str(), rows[c]) << "category " << c + 1;
        // The records the compiled range holds are the category's.
        const std::string prefix = std::string(category.label) + ",";
        EXPECT_TRUE(std::string_view(FoodTable[category.first]).starts_with(prefix)) << category.label;
        EXPECT_TRUE(std::string_view(FoodTable[category.last]).starts_with(prefix)) << category.label;
    }
    EXPECT_EQ(FoodCatalogue[0].first, 0);
    EXPECT_EQ(FoodCatalogue[kCategoryCount - 1].last, kLastFoodIndex);
}

}  // namespace
}  // namespace kelvoran
