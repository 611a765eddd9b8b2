// The generated table keeps every rule that hosts rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "food_data/food_catalogue.h"
#include "food_data/food_table.h"

namespace kelvoran {
namespace {

std::string_view Record(int index) { return FoodTable[index]; }

const FoodCategory& CategoryOf(int index) {
    for (const FoodCategory& category : FoodCatalogue) {
        if (index >= category.first && index <= category.last) return category;
    }
    throw std::out_of_range("index outside the catalogue");
}

struct Fields {
    std::string_view label, name, portion;
    int kcal, kj;
};

int Figure(std::string_view field, std::string_view unit) {
    EXPECT_TRUE(field.ends_with(unit)) << field;
    const std::string_view digits = field.substr(0, field.size() - unit.size());
    EXPECT_TRUE(!digits.empty() && digits.size() <= 4 && (digits.size() == 1 || digits[0] != '0')) << field;
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string_view::npos) << field;
    return std::stoi(std::string(digits));
}

// The split that the records allow: label from the catalogue, last three fields, name between.
Fields Split(int index) {
    const std::string_view record = Record(index);
    const std::string_view label = CategoryOf(index).label;
    EXPECT_TRUE(record.starts_with(std::string(label) + ",")) << index;
    std::string_view rest = record.substr(label.size() + 1);
    std::string_view tail[3];
    for (int k = 2; k >= 0; --k) {
        const auto comma = rest.rfind(',');
        tail[k] = rest.substr(comma + 1);
        rest = rest.substr(0, comma);
    }
    return {label, rest, tail[0], Figure(tail[1], " cal"), Figure(tail[2], " kJ")};
}

TEST(FoodTable, HoldsExactlyTheCountOfNonEmptyRecords) {
    EXPECT_EQ(kFoodCount, 2225);
    EXPECT_EQ(std::size(FoodTable), 2225u);
    for (int i = 0; i < kFoodCount; ++i) {
        ASSERT_NE(FoodTable[i], nullptr) << i;
        EXPECT_EQ(std::strlen(FoodTable[i]), FoodRecordLength[i]) << i;
    }
}

TEST(FoodTable, FixedRecordsStandAtTheirIndices) {
    const std::map<int, std::string_view> fixed = {
        {0, "CannedFruit,Applesauce,100g,62 cal,260 kJ"},
        {1, "CannedFruit,Canned Apricots,100g,48 cal,202 kJ"},
        {2, "CannedFruit,Canned Blackberries,100g,92 cal,386 kJ"},
        {3, "CannedFruit,Canned Blueberries,100g,88 cal,370 kJ"},
        {4, "CannedFruit,Canned Cherries,100g,54 cal,227 kJ"},
        {5, "CannedFruit,Canned Cranberries,100g,178 cal,748 kJ"},
        {6, "CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ"},
        {7, "CannedFruit,Canned Figs,100g,107 cal,449 kJ"},
        {122, "PotatoProducts,All-blue Potatoes,100g,61 cal,256 kJ"},
        {154, "PotatoProducts,R\xF6sti,100g,138 cal,580 kJ"},
        {295, "FastFood,Poutine,100g,227 cal,953 kJ"},
        {615, "Meat,Ham,100g,163 cal,685 kJ"},
        {680, "Pork,Pig\x92s Tail,100g,396 cal,1663 kJ"},
        {1043, "(Fruit)Juices,Apple Juice,100ml,46 cal,193 kJ"},
        {1135, "Beer,Ale,100ml,35 cal,147 kJ"},
        {1168, "Beer,IPA,100ml,51 cal,214 kJ"},
        {1269, "Non-AlcoholicDrinks&Beverages,Water,100ml,0 cal,0 kJ"},
        {1399, "Oatmeal,Muesli&Cereals,Bran Flakes,100g,356 cal,1495 kJ"},
        {1454, "Oatmeal,Muesli&Cereals,Raisin Bran Crunch,100g,355 cal,1491 kJ"},
        {1455, "Oatmeal,Muesli&Cereals,Raisin Bran Crunch,100g,355 cal,1491 kJ"},
        {1465, "Oatmeal,Muesli&Cereals,Special K Chocolatey Delight,100g,388 cal,1630 kJ"},
        {1751, "Oils&Fats,Cod Liver Oil,100ml,1000 cal,4200 kJ"},
        {2054, "Pastries,Breads&Rolls,Apple Pie,100g,237 cal,995 kJ"},
        {2209, "Spreads,P\xE2t\xE9 (720), Pate,100g,319 cal,1340 kJ"},
        {2224, "Spreads,Wild Honey,100g,286 cal,1201 kJ"},
    };
    for (const auto& [index, record] : fixed) EXPECT_EQ(Record(index), record) << index;
}

TEST(FoodTable, CategoriesAreContiguousRunsWithTheirPortions) {
    ASSERT_EQ(kCategoryCount, 44);
    EXPECT_EQ(FoodCatalogue[0].first, 0);
    EXPECT_EQ(FoodCatalogue[kCategoryCount - 1].last, kLastFoodIndex);
    std::map<std::string_view, int> portion_totals;
    for (int c = 0; c < kCategoryCount; ++c) {
        const FoodCategory& category = FoodCatalogue[c];
        if (c > 0) {
            EXPECT_EQ(category.first, FoodCatalogue[c - 1].last + 1) << category.label;
        }
        int grams = 0, millilitres = 0;
        for (int i = category.first; i <= category.last; ++i) {
            const Fields fields = Split(i);
            EXPECT_EQ(fields.label, category.label) << i;
            if (fields.portion == "100g") ++grams;
            else if (fields.portion == "100ml") ++millilitres;
            else ADD_FAILURE() << i << ": portion " << fields.portion;
            ++portion_totals[fields.portion];
        }
        EXPECT_EQ(grams, category.gram_portions) << category.label;
        EXPECT_EQ(millilitres, category.millilitre_portions) << category.label;
        // No label followed by a comma begins another, so the split is unique.
        for (const FoodCategory& other : FoodCatalogue) {
            if (&other != &category) {
                EXPECT_FALSE(std::string_view(other.label).starts_with(std::string(category.label) + ","));
            }
        }
    }
    EXPECT_EQ(portion_totals["100g"], 1802);
    EXPECT_EQ(portion_totals["100ml"], 423);
    EXPECT_EQ(CategoryOf(1398).label, std::string_view("CerealProducts"));
    EXPECT_EQ(CategoryOf(1399).label, std::string_view("Oatmeal,Muesli&Cereals"));
}

TEST(FoodTable, SplitRuleFindsLabelAndNameEvenWithCommas) {
    EXPECT_EQ(Split(1399).label, "Oatmeal,Muesli&Cereals");
    EXPECT_EQ(Split(1399).name, "Bran Flakes");
    EXPECT_EQ(Split(2209).label, "Spreads");
    EXPECT_EQ(Split(2209).name, "P\xE2t\xE9 (720), Pate");
    int four = 0, five = 0;
    for (int i = 0; i < kFoodCount; ++i) {
        const auto commas = std::count(Record(i).begin(), Record(i).end(), ',');
        four += commas == 4;
        five += commas == 5;
        if (i != 2209) {
            EXPECT_EQ(Split(i).name.find(','), std::string_view::npos) << i;
        }
    }
    EXPECT_EQ(four, 2070);
    EXPECT_EQ(five, 155);
}

TEST(FoodTable, EnergyFollowsTheRule) {
    int zeros = 0, max_kcal = 0, max_kj = 0;
    for (int i = 0; i < kFoodCount; ++i) {
        const Fields fields = Split(i);
        EXPECT_EQ(fields.kj, (fields.kcal * 42 + 5) / 10) << Record(i);
        zeros += fields.kcal == 0 && fields.kj == 0;
        max_kcal = std::max(max_kcal, fields.kcal);
        max_kj = std::max(max_kj, fields.kj);
    }
    EXPECT_EQ(zeros, 23);
    EXPECT_EQ(max_kcal, 1009);
    EXPECT_EQ(max_kj, 4238);
    for (const auto& [kcal, kj] : {std::pair{0, 0}, {62, 260}, {53, 223}, {1000, 4200}}) {
        EXPECT_EQ((kcal * 42 + 5) / 10, kj);
    }
}

TEST(FoodTable, CharacterSetAndLengths) {
    const std::string ascii =
        " &(),-./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    struct NonAscii {
        unsigned char byte;
        int occurrences, records;
        std::set<int> indices;  // empty: any
    };
    const NonAscii expected[] = {
        {0x92, 39, 37, {}}, {0xE2, 1, 1, {2209}}, {0xE4, 1, 1, {444}},
        {0xE9, 3, 3, {332, 2121, 2209}}, {0xF6, 1, 1, {154}},
    };
    std::set<unsigned char> seen;
    std::map<unsigned char, int> occurrences;
    std::map<unsigned char, std::set<int>> holders;
    std::set<int> shortest, longest, non_ascii_records;
    std::size_t total = 0;
    for (int i = 0; i < kFoodCount; ++i) {
        const std::string_view record = Record(i);
        total += record.size();
        EXPECT_GE(record.size(), 28u) << i;
        EXPECT_LE(record.size(), 72u) << i;
        if (record.size() == 28) shortest.insert(i);
        if (record.size() == 72) longest.insert(i);
        for (const char c : record) {
            const auto byte = static_cast<unsigned char>(c);
            seen.insert(byte);
            if (byte >= 0x80) {
                ++occurrences[byte];
                holders[byte].insert(i);
                non_ascii_records.insert(i);
            } else {
                EXPECT_NE(ascii.find(c), std::string::npos) << i << ": byte " << int{byte};
            }
        }
    }
    EXPECT_EQ(seen.size(), 75u);
    for (const NonAscii& e : expected) {
        EXPECT_EQ(occurrences[e.byte], e.occurrences) << int{e.byte};
        EXPECT_EQ(holders[e.byte].size(), static_cast<std::size_t>(e.records)) << int{e.byte};
        if (!e.indices.empty()) {
            EXPECT_EQ(holders[e.byte], e.indices) << int{e.byte};
        }
    }
    EXPECT_EQ(occurrences.size(), 5u);
    EXPECT_EQ(non_ascii_records.size(), 42u);
    EXPECT_EQ(shortest, (std::set<int>{615, 1135, 1168}));
    EXPECT_EQ(longest, (std::set<int>{1465}));
    EXPECT_EQ(total, 99111u);
}

// Names compare ignoring case, accented letters as their base letter, ’ as the apostrophe.
std::string OrderKey(std::string_view name) {
    std::string key;
    for (const char c : name) {
        switch (static_cast<unsigned char>(c)) {
            case 0x92: key += '\''; break;
            case 0xE2: case 0xE4: key += 'a'; break;
            case 0xE9: key += 'e'; break;
            case 0xF6: key += 'o'; break;
            default: key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
    }
    return key;
}

TEST(FoodTable, FoodNamesFollowTheNameRules) {
    int digit_names = 0;
    std::map<std::string_view, std::vector<int>> holders;
    for (int i = 0; i < kFoodCount; ++i) {
        const std::string_view name = Split(i).name;
        EXPECT_GE(name.size(), 3u) << i;
        EXPECT_LE(name.size(), 41u) << i;
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')) << i;
        digit_names += name[0] >= '0' && name[0] <= '9';
        EXPECT_FALSE(name.starts_with(' ') || name.ends_with(' ') || name.find("  ") != name.npos) << i;
        holders[name].push_back(i);
    }
    EXPECT_EQ(digit_names, 3);
    int repeated = 0;
    for (const auto& [name, indices] : holders) {
        if (indices.size() < 2) continue;
        ++repeated;
        EXPECT_LE(indices.size(), 4u) << name;
        std::set<std::string_view> labels;
        for (const int i : indices) labels.insert(CategoryOf(i).label);
        if (name != "Raisin Bran Crunch") {
            EXPECT_EQ(labels.size(), indices.size()) << name << " twice in one category";
        }
    }
    EXPECT_EQ(repeated, 209);
}

TEST(FoodTable, NamesAscendWithinEachCategoryExceptTheLastFastFood) {
    for (const FoodCategory& category : FoodCatalogue) {
        for (int i = category.first + 1; i <= category.last; ++i) {
            if (i == 295) continue;
            const std::string before = OrderKey(Split(i - 1).name), after = OrderKey(Split(i).name);
            EXPECT_TRUE(before < after || (i == 1455 && before == after)) << i << ": " << Record(i);
        }
    }
    EXPECT_EQ(Split(294).name, "Zinger Burger");
    EXPECT_LT(OrderKey("Poutine"), OrderKey("Zinger Burger"));
}

TEST(FoodTable, OnlyTheRaisinBranCrunchRecordRepeats) {
    std::map<std::string_view, std::vector<int>> by_text;
    for (int i = 0; i < kFoodCount; ++i) by_text[Record(i)].push_back(i);
    for (const auto& [record, indices] : by_text) {
        if (indices.size() > 1) {
            EXPECT_EQ(indices, (std::vector<int>{1454, 1455})) << record;
        }
    }
    EXPECT_EQ(by_text.size(), 2224u);
}

}  // namespace
}  // namespace kelvoran
