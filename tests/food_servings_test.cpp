// The servings as compiled hold servings.tsv row for row, at the record each row names. The rows' own
// rules are checked by food_data/check_servings.py when the servings are built.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "food_data/food_servings.h"
#include "food_data/food_table.h"

namespace kelvoran {
namespace {

struct Row {
    std::string serving;
    std::uint64_t micro_amount = 0;
    bool volume = false;
    std::string source;
};

// "14.2" as millionths: 14200000. servings.tsv writes at most three places.
std::uint64_t Micro(const std::string& amount) {
    const auto point = amount.find('.');
    std::string fraction = point == std::string::npos ? "" : amount.substr(point + 1);
    fraction.resize(6, '0');
    return std::stoull(amount.substr(0, point)) * 1000000 + std::stoull(fraction);
}

std::map<std::int32_t, std::vector<Row>> RowsByRecord() {
    std::ifstream file(KELVORAN_SERVINGS_TSV, std::ios::binary);
    EXPECT_TRUE(file) << KELVORAN_SERVINGS_TSV;
    std::map<std::int32_t, std::vector<Row>> rows;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
        EXPECT_EQ(fields.size(), 6u) << line;
        if (fields.size() != 6) continue;
        rows[std::stoi(fields[0])].push_back({fields[2], Micro(fields[3]), fields[4] == "ml", fields[5]});
    }
    return rows;
}

TEST(FoodServings, HoldTheFileAtEachRecord) {
    const auto rows = RowsByRecord();
    ASSERT_FALSE(rows.empty());
    for (std::int32_t index = 0; index < kFoodCount; ++index) {
        const auto found = rows.find(index);
        const std::span<const FoodServing> servings = ServingsOf(index);
        const std::size_t expected = found == rows.end() ? 0 : found->second.size();
        ASSERT_EQ(servings.size(), expected) << "record " << index;
        for (std::size_t i = 0; i < expected; ++i) {
            const Row& row = found->second[i];
            EXPECT_EQ(servings[i].serving, row.serving) << index;
            EXPECT_EQ(servings[i].micro_amount, row.micro_amount) << index << " " << row.serving;
            EXPECT_EQ(servings[i].volume, row.volume) << index << " " << row.serving;
            EXPECT_EQ(servings[i].source, row.source) << index << " " << row.serving;
        }
    }
}

TEST(FoodServings, NoneOutsideTheTable) {
    for (const std::int32_t index : {-1, kFoodCount, kFoodCount + 1, INT32_MIN, INT32_MAX}) {
        EXPECT_TRUE(ServingsOf(index).empty()) << index;
    }
}

}  // namespace
}  // namespace kelvoran
