// Amounts of food as the command and the page take them, and the energy in them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "food_data/food_facts.h"
#include "host/food_amount.h"
#include "host/food_record.h"
#include "lookup/food_picker.h"

namespace {

using kelvoran::host::AmountForRecord;
using kelvoran::host::DensityOf;
using kelvoran::host::EnergyOf;
using kelvoran::host::ExactEnergy;
using kelvoran::host::ExactEnergyOf;
using kelvoran::host::FoodAmount;
using kelvoran::host::kLargestAmountMicroUnits;
using kelvoran::host::LooksLikeFoodAmount;
using kelvoran::host::OtherKind;
using kelvoran::host::ParseFoodAmount;
using kelvoran::host::PortionFits;
using kelvoran::host::WideView;

// Values for the volume flag of FoodAmount, so that the tables below read as kinds rather than
// bare booleans.
constexpr bool kMass = false;
constexpr bool kVolume = true;

// One expected result: an amount in millionths of a gram or millilitre, a figure per 100 of them,
// and the rounded energy. The energy is micro_units * per_hundred / 100'000'000, so 250'000'000 at
// 52 gives 130.
struct EnergyCase {
    std::uint64_t micro_units;
    std::uint32_t per_hundred;
    std::uint64_t energy;
};

// The number is scaled to millionths of the base unit, gram or millilitre, and the unit also sets
// the kind. For example, 1.5kg is 1500 g, hence 1'500'000'000 with volume false.
TEST(FoodAmount, ReadsANumberAndAUnit) {
    const struct {
        const char* text;
        std::uint64_t micro_units;
        bool volume;
    } cases[] = {
        {"250g", 250'000'000, kMass},
        {"330ml", 330'000'000, kVolume},
        {"1.5kg", 1'500'000'000, kMass},
        {"2l", 2'000'000'000, kVolume},
        {"2 L", 2'000'000'000, kVolume},  // one space, any letter case
        {"1.5 KG", 1'500'000'000, kMass},
        {"330mL", 330'000'000, kVolume},
        {"007g", 7'000'000, kMass},
        {"0.000001g", 1, kMass},  // the smallest
        {"0.000001kg", 1'000, kMass},
        {"1.123456g", 1'123'456, kMass},  // six decimals
        {"0.5ml", 500'000, kVolume},
        {"1000000kg", kLargestAmountMicroUnits, kMass},  // the largest
        {"1000000l", kLargestAmountMicroUnits, kVolume},
        {"1000000000g", kLargestAmountMicroUnits, kMass},
        {"1000000000.000000ml", kLargestAmountMicroUnits, kVolume},
        {"999999.999999kg", 999'999'999'999'000, kMass},
        {"0000000000000000000001g", 1'000'000, kMass},  // leading zeros are no size
    };
    for (const auto& c : cases) {
        const std::optional<FoodAmount> amount = ParseFoodAmount(c.text);
        // An assertion rather than an expectation, because the next lines dereference the
        // optional.
        ASSERT_TRUE(amount.has_value()) << c.text;
        EXPECT_EQ(amount->micro_units, c.micro_units) << c.text;
        EXPECT_EQ(amount->volume, c.volume) << c.text;
    }
}

// Refusal is an empty optional, and no stray text is trimmed or ignored. The oversized numbers
// matter because wrapped 64-bit arithmetic could turn them into plausible amounts:
// 18446744073709552 ml times 1'000'000 would wrap to 384'000 micro-units, which is within the
// limits.
TEST(FoodAmount, RefusesWhatIsNoAmount) {
    for (const char* text : {"",
                             "g",
                             "250",
                             " 250g",
                             "250g ",
                             "250  g",
                             "250\tg",
                             "250\xC2\xA0g",  // no unit, stray spaces
                             "0g",
                             "0.0kg",
                             "0.000000l",
                             "0.0000001kg",  // 0, or below a millionth
                             "1.1234567g",
                             "1.0000001kg",  // seven decimals
                             "1000000.000001kg",
                             "1000000.000001l",
                             "1000000001g",
                             "1000000000.000001g",  // just above the largest
                             "99999999999999999999999999kg",
                             "18446744073709551616g",
                             "18446744073709552ml",  // past 64 bits
                             "-1g",
                             "+1g",
                             ".5g",
                             "1.g",
                             "1..5g",
                             "1,5kg",
                             "1e3g",
                             "0x10g",
                             "1/2kg",
                             "2 lb",
                             "2t",
                             "250gg",
                             "2 l.",
                             "2 kgs",
                             "1.5 kg x",
                             "g250",
                             "\xEF\xBC\x92g"}) {  // full-width 2
        EXPECT_FALSE(ParseFoodAmount(text).has_value()) << text;
    }
    // The explicit length keeps the zero byte and the g after it. Passed as a plain C string, the
    // text would end at 250 and test only the missing unit.
    EXPECT_FALSE(ParseFoodAmount(std::string("250\0g", 5)).has_value());
}

// The rows sit on and beside the halves. 2.5 must become 3, which tells rounding half up from
// rounding half to even, since the latter would give 2. One micro-unit under the half, 49'999'999
// at 1, is 0.49999999 and must fall to 0.
TEST(FoodAmount, EnergyRoundsHalfUp) {
    const EnergyCase cases[] = {
        {250'000'000, 52, 130},                           // 250 g of apples
        {250'000'000, 218, 545}, {330'000'000, 46, 152},  // 151.8
        {330'000'000, 193, 637},                          // 636.9
        {50'000'000, 1, 1},                               // 0.5 goes up
        {150'000'000, 1, 2},                              // 1.5 goes up
        {49'999'999, 1, 0},                               // just below the half
        {250'000'000, 1, 3},                              // 2.5 goes up
        {1'000, 163, 0},                                  // 0.00163
        {100'000'000, 0, 0},     {1, 1009, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnergyOf({c.micro_units, kMass}, c.per_hundred), c.energy)
            << c.micro_units << " micro-units at " << c.per_hundred;
        // The same figures must hold with the other flag: the kind has no part in the arithmetic,
        // as both kinds are counted per 100 base units.
        EXPECT_EQ(EnergyOf({c.micro_units, kVolume}, c.per_hundred), c.energy) << "as a volume";
    }
}

// The largest amount times the table's largest figure comes near 64 bits (4.2e18), times a 32-bit
// figure far past them: the energy must stay exact.
TEST(FoodAmount, EnergyOfTheLargestAmountDoesNotOverflow) {
    // The row one micro-unit below the largest shows that no low digits are lost. It takes
    // 42.94967295 off 42'949'672'950'000'000, leaving a value that ends in 957.05 and rounds to
    // 957. An intermediate in double could not hold that product exactly.
    const EnergyCase cases[] = {
        {kLargestAmountMicroUnits, 1009, 10'090'000'000},  // the table's largest kcal and kJ
        {kLargestAmountMicroUnits, 4238, 42'380'000'000},
        {999'999'999'999'000, 4238, 42'380'000'000},  // 42379999999.958
        {999'999'999'999'000, 1009, 10'090'000'000},  // 10089999999.99
        {kLargestAmountMicroUnits, UINT32_MAX, 42'949'672'950'000'000},
        {kLargestAmountMicroUnits - 1, UINT32_MAX, 42'949'672'949'999'957},
        {1, UINT32_MAX, 43},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EnergyOf({c.micro_units, kMass}, c.per_hundred), c.energy)
            << c.micro_units << " micro-units at " << c.per_hundred;
    }
    // Runs the parser's own result through the calculation, so the limit is checked from text to
    // energy: 10^15 micro-units * 4238 / 10^8 = 42'380'000'000.
    const auto parsed = ParseFoodAmount("1000000kg");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(EnergyOf(*parsed, 4238), 42'380'000'000u);
}

TEST(FoodAmount, PortionFitsOnlyTheAmountsKind) {
    const FoodAmount mass{250'000'000, kMass};
    const FoodAmount volume{250'000'000, kVolume};
    // Copies unit by unit, so the cases can be written as u"" literals whatever integer type
    // KelvoranWideChar is.
    const auto wide = [](const char16_t* text) {
        std::basic_string<KelvoranWideChar> out;
        for (; *text != 0; ++text) out += static_cast<KelvoranWideChar>(*text);
        return out;
    };
    EXPECT_TRUE(PortionFits(mass, wide(u"100g")));
    EXPECT_FALSE(PortionFits(mass, wide(u"100ml")));
    EXPECT_TRUE(PortionFits(volume, wide(u"100ml")));
    EXPECT_FALSE(PortionFits(volume, wide(u"100g")));
    // Near misses: the match is on the exact text, so another letter case, a space, a trailing
    // character or another size fits neither kind.
    for (const char16_t* other : {u"", u"100G", u"100 g", u"100mlx", u"10g", u"100l", u"100kg"}) {
        EXPECT_FALSE(PortionFits(mass, wide(other)));
        EXPECT_FALSE(PortionFits(volume, wide(other)));
    }
}

// Every record's portion is of one kind or the other: none is left without an energy for both.
TEST(FoodAmount, EveryRecordFitsExactlyOneKind) {
    // The size is irrelevant here; only the kinds differ. Comparing the two answers with NE is an
    // exclusive or, so it fails both when a portion fits neither kind and when it fits both.
    const FoodAmount mass{1, kMass};
    const FoodAmount volume{1, kVolume};
    int records = 0;
    // There is no upper bound in the loop: it ends at the first index whose answer does not split
    // into fields. A malformed record in the middle would end it early too, which the count after
    // the loop exposes.
    for (std::int32_t index = 0;; ++index) {
        const auto fields = kelvoran::host::SplitFoodRecord(FoodPicker(index));
        if (!fields) break;
        ++records;
        EXPECT_NE(PortionFits(mass, fields->portion), PortionFits(volume, fields->portion)) << "record " << index;
    }
    EXPECT_EQ(records, kelvoran::kFoodCount);
}

// LooksLikeFoodAmount judges the shape alone, a number and a known unit, while ParseFoodAmount
// also applies the limits. So 0g has the shape but is refused by the parser, and 150 gr has no
// shape at all. A valid amount such as 250g passes both.
TEST(FoodAmount, TellsAnAmountOutOfBoundsFromNoAmount) {
    for (const char* shaped : {"0g", "2000000kg", "1.0000001l", "99999999999999999999 ml", "250g"}) {
        EXPECT_TRUE(LooksLikeFoodAmount(shaped)) << shaped;
    }
    for (const char* other : {"", "g", "150", "150 gr", "1.g", ".5g", "150  g", "-1g", "150g pie"}) {
        EXPECT_FALSE(LooksLikeFoodAmount(other)) << other;
    }
}

// The fraction is counted in hundred-millionths because the division is by 10^8, so nothing is
// lost before rounding. 150'000'000 * 237 = 35'550'000'000, which is 355 whole and 50'000'000 left
// over.
TEST(FoodAmount, ExactEnergyKeepsTheFractionAndCarriesIt) {
    const ExactEnergy pie = ExactEnergyOf({150'000'000, kMass}, 237);  // 355.5
    EXPECT_EQ(pie.whole, 355u);
    EXPECT_EQ(pie.hundred_millionths, 50'000'000u);
    EXPECT_EQ(pie.Rounded(), 356u);
    ExactEnergy sum = pie;
    // The two halves add up to exactly 100'000'000, which must carry as one whole: 355 + 26 + 1 =
    // 382 with fraction 0.
    ASSERT_TRUE(sum.Add(ExactEnergyOf({50'000'000, kMass}, 53)));  // 26.5
    EXPECT_EQ(sum.whole, 382u);
    EXPECT_EQ(sum.hundred_millionths, 0u);
    ASSERT_TRUE(sum.Add({0, 99'999'999}));
    EXPECT_EQ(sum.Rounded(), 383u);  // 382.99999999

    // Add reports overflow by returning false and must leave the sum as it was, which the two
    // checks after the failures confirm. Adding 49'999'999 then succeeds, as the fraction reaches
    // 99'999'999, the last value without a carry.
    ExactEnergy most{UINT64_MAX, 50'000'000};
    EXPECT_FALSE(most.Add({0, 50'000'000}));  // the carry would not fit
    EXPECT_FALSE(most.Add({1, 0}));
    EXPECT_EQ(most.whole, UINT64_MAX);
    EXPECT_EQ(most.hundred_millionths, 50'000'000u);
    EXPECT_TRUE(most.Add({0, 49'999'999}));
}

// To the nearest millionth, halves up, without overflow at the largest amount and densities.
TEST(FoodAmount, OtherKindConvertsAtADensity) {
    // The density is in grams per litre, so mass to volume is micro_units * 1000 / density and
    // volume to mass is micro_units * density / 1000. For 30 g at 1330 that is 30'000'000'000 /
    // 1330 = 22'556'390.977, rounded to 22'556'391. The last two rows show that a converted amount
    // may exceed kLargestAmountMicroUnits, the limit for typed amounts.
    const struct {
        FoodAmount amount;
        std::uint32_t grams_per_litre;
        std::uint64_t micro_units;
    } cases[] = {
        {{30'000'000, kMass}, 1330, 22'556'391},  // 22556390.977 microlitres of maple syrup
        {{1'000'000, kVolume}, 1330, 1'330'000},
        {{1, kMass}, 2000, 1},   // 0.5, half up
        {{3, kVolume}, 500, 2},  // 1.5, half up
        {{1, kMass}, 1420, 1},   // 0.70
        {{1, kVolume}, 900, 1},  // 0.9
        {{kLargestAmountMicroUnits, kVolume}, 10000, kLargestAmountMicroUnits * 10},
        {{kLargestAmountMicroUnits, kMass}, 500, kLargestAmountMicroUnits * 2},
    };
    for (const auto& c : cases) {
        const FoodAmount converted = OtherKind(c.amount, c.grams_per_litre);
        EXPECT_EQ(converted.micro_units, c.micro_units) << c.amount.micro_units << " at " << c.grams_per_litre;
        EXPECT_NE(converted.volume, c.amount.volume);
    }
}

// The densities reach only records per 100 ml, the drinks near water's density without one.
TEST(FoodAmount, DensitiesBelongToRecordsPer100Millilitres) {
    int with_density = 0;
    for (std::int32_t index = 0;; ++index) {
        const auto fields = kelvoran::host::SplitFoodRecord(FoodPicker(index));
        if (!fields) break;
        // Zero means the record has no density, so it must be skipped before the range checks,
        // which would fail on it.
        if (DensityOf(index) == 0) continue;
        ++with_density;
        EXPECT_TRUE(PortionFits({1, kVolume}, fields->portion)) << "record " << index;
        EXPECT_GE(DensityOf(index), 500u) << "record " << index;
        EXPECT_LE(DensityOf(index), 2000u) << "record " << index;
    }
    // Without this, a table that returned 0 for every index would pass the loop with nothing
    // checked.
    EXPECT_GT(with_density, 0);
    EXPECT_EQ(DensityOf(1866), 1330u);  // maple syrup
    EXPECT_EQ(DensityOf(1132), 950u);   // vodka
    EXPECT_EQ(DensityOf(1281), 0u);     // Coca-Cola, near water's density
    EXPECT_EQ(DensityOf(827), 0u);      // apple pie, per 100 g
    // Indices outside the records must also answer 0, both below the first and far past the last.
    EXPECT_EQ(DensityOf(-1), 0u);
    EXPECT_EQ(DensityOf(1'000'000), 0u);
}

TEST(FoodAmount, AmountForRecordConvertsOnlyAtTheRecordsOwnDensity) {
    // Dereferences the split result unchecked, so it may be called only with the index of an
    // existing record.
    const auto portion = [](std::int32_t index) { return kelvoran::host::SplitFoodRecord(FoodPicker(index))->portion; };
    // Record 1866 is per 100 ml, so 30 g has to be converted to a volume. The result carries the
    // density used along with the new amount.
    const auto syrup = AmountForRecord({30'000'000, kMass}, 1866, portion(1866));
    ASSERT_TRUE(syrup.has_value());
    EXPECT_EQ(syrup->grams_per_litre, 1330u);
    EXPECT_EQ(syrup->amount.micro_units, 22'556'391u);
    EXPECT_TRUE(syrup->amount.volume);

    // The amount is already of the portion's kind, so it passes through unchanged, and a density
    // of 0 tells the caller that nothing was converted.
    const auto cola = AmountForRecord({330'000'000, kVolume}, 1281, portion(1281));
    ASSERT_TRUE(cola.has_value());
    EXPECT_EQ(cola->grams_per_litre, 0u);
    EXPECT_EQ(cola->amount.micro_units, 330'000'000u);

    EXPECT_FALSE(AmountForRecord({200'000'000, kMass}, 1281, portion(1281)));    // no density for Coca-Cola
    EXPECT_FALSE(AmountForRecord({1'000'000'000, kVolume}, 827, portion(827)));  // none for apple pie
    // A portion of neither kind must be refused for mass and volume alike. Index 1866 does have a
    // density, so the refusal can come only from the portion.
    const std::basic_string<KelvoranWideChar> odd = {'1', '0', '0', 'k', 'g'};
    EXPECT_FALSE(AmountForRecord({1, kMass}, 1866, odd));
    EXPECT_FALSE(AmountForRecord({1, kVolume}, 1866, odd));
}

}  // namespace
