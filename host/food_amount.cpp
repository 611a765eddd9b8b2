/*
 * Reads amounts such as "1.5 kg" into whole millionths of a gram or millilitre and computes a
 * food's energy from them in integers, so no floating-point error enters. ParseFoodAmount makes
 * the amount, AmountForRecord brings it to the kind, mass or volume, that the record's portion is
 * given in, and ExactEnergyOf scales the record's figure per hundred by it. ExactEnergy::Add then
 * sums such results without losing their fractions.
 */
#include "host/food_amount.h"

#include <algorithm>
#include <limits>

#include "food_data/food_densities.h"

namespace kelvoran::host {

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the first argument is folded, so the second must already be in small letters; a capital
// there would match nothing.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lower[i]) return false;
    }
    return true;
}

constexpr std::uint64_t kMicro = 1'000'000;
constexpr KelvoranWideChar kPerHundredGrams[] = {'1', '0', '0', 'g', 0};
constexpr KelvoranWideChar kPerHundredMillilitres[] = {'1', '0', '0', 'm', 'l', 0};
constexpr std::uint64_t kMicroPerHundred = 100 * kMicro;

}  // namespace

// "1.5 kg" gives whole 1, fraction 500000 and factor 1000, so 1500000 * 1000 = 1500000000
// micrograms. Text left over after the unit, a missing unit, a sign or a leading point all give
// nullopt.
std::optional<FoodAmount> ParseFoodAmount(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t whole = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // Far past the largest amount already; stopping here keeps the sums below within 64 bits.
        if (whole > kLargestAmountMicroUnits / kMicro) return std::nullopt;
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (i == 0) return std::nullopt;
    std::uint64_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        std::size_t decimals = 0;
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++decimals) {
            // A seventh decimal is refused even when it is 0, rather than rounded away.
            if (decimals == 6) return std::nullopt;
            fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        if (decimals == 0) return std::nullopt;
        // Pads the fraction to millionths: "2.05" has read 5 with two decimals, and four more
        // steps make it 50000.
        for (; decimals < 6; ++decimals) fraction *= 10;
    }
    // One space at most is skipped; a second stays in the unit, which then matches none.
    if (i < text.size() && text[i] == ' ') ++i;
    const std::string_view unit = text.substr(i);
    std::uint64_t factor = 1;
    bool volume = false;
    if (EqualsIgnoringCase(unit, "g"))
        factor = 1, volume = false;
    else if (EqualsIgnoringCase(unit, "kg"))
        factor = 1000, volume = false;
    else if (EqualsIgnoringCase(unit, "ml"))
        factor = 1, volume = true;
    else if (EqualsIgnoringCase(unit, "l"))
        factor = 1000, volume = true;
    else
        return std::nullopt;
    const std::uint64_t micro_units = (whole * kMicro + fraction) * factor;
    // Zero can only be caught here, since "0.5 g" also has a whole part of 0.
    if (micro_units == 0 || micro_units > kLargestAmountMicroUnits) return std::nullopt;
    return FoodAmount{micro_units, volume};
}

std::string FoodAmountBounds() {
    return "above 0, up to " + std::to_string(kLargestAmountMicroUnits / kMicro / 1000) +
           " kg or l, with up to six decimals";
}

// Tests the form alone, with no limit on size or decimals: "0 g" and "1.1234567 g" pass here,
// though ParseFoodAmount refuses both.
bool LooksLikeFoodAmount(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == 0) return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t point = i++;
        while (i < text.size() && IsDigit(text[i])) ++i;
        if (i == point + 1) return false;
    }
    if (i < text.size() && text[i] == ' ') ++i;
    const std::string_view unit = text.substr(i);
    return EqualsIgnoringCase(unit, "g") || EqualsIgnoringCase(unit, "kg") || EqualsIgnoringCase(unit, "ml") ||
           EqualsIgnoringCase(unit, "l");
}

bool ExactEnergy::Add(const ExactEnergy& other) {
    const std::uint32_t fraction = hundred_millionths + other.hundred_millionths;  // below 2 * 10^8
    const std::uint64_t carry = fraction >= kHundredMillion ? 1 : 0;
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    // Checked before anything is written, so a false return leaves the sum as it was. The first
    // test also keeps the subtraction in the second from wrapping.
    if (other.whole > kMost - whole || carry > kMost - whole - other.whole) return false;
    whole += other.whole + carry;
    // Fractions of 60000000 and 70000000 make 130000000: 1 is carried into whole and 30000000
    // stays, below kHundredMillion again.
    hundred_millionths = fraction - static_cast<std::uint32_t>(carry) * kHundredMillion;
    return true;
}

// For 33 g at 52 per hundred, hundreds is 0 and rest is 52 * 33000000 = 1716000000, giving whole
// 17 and 16000000 hundred-millionths, exactly 17.16.
ExactEnergy ExactEnergyOf(const FoodAmount& amount, std::uint32_t per_hundred) {
    static_assert(kMicroPerHundred == kHundredMillion);
    // Whole hundreds and the rest apart: neither product leaves 64 bits.
    const std::uint64_t hundreds = amount.micro_units / kMicroPerHundred;
    const std::uint64_t rest = per_hundred * (amount.micro_units % kMicroPerHundred);
    return ExactEnergy{per_hundred * hundreds + rest / kMicroPerHundred,
                       static_cast<std::uint32_t>(rest % kMicroPerHundred)};
}

std::uint64_t EnergyOf(const FoodAmount& amount, std::uint32_t per_hundred) {
    return ExactEnergyOf(amount, per_hundred).Rounded();
}

bool PortionFits(const FoodAmount& amount, WideView portion) {
    return portion == (amount.volume ? kPerHundredMillilitres : kPerHundredGrams);
}

std::uint32_t DensityOf(std::int32_t index) {
    // The binary search needs FoodDensities sorted by rising index. It stops at the first entry
    // not below the index, which may belong to a later food, hence the equality test; 0 means no
    // density.
    const auto found = std::lower_bound(FoodDensities.begin(), FoodDensities.end(), index,
                                        [](const FoodDensity& entry, std::int32_t i) { return entry.index < i; });
    return found != FoodDensities.end() && found->index == index ? found->grams_per_litre : 0;
}

FoodAmount OtherKind(const FoodAmount& amount, std::uint32_t grams_per_litre) {
    // g per litre is mg per ml: a mass in micrograms times 1000 over it is microlitres. The largest
    // amount times 10000 stays within 64 bits.
    constexpr std::uint64_t kMilli = 1000;
    const std::uint64_t density = grams_per_litre;
    // Half the divisor is added to round to the nearest unit. 100 ml at 1030 g per litre becomes
    // 103 g, and 50 g at 800 becomes 62.5 ml. The density must not be 0 for a mass, which is
    // divided by it.
    const std::uint64_t converted = amount.volume ? (amount.micro_units * density + kMilli / 2) / kMilli
                                                  : (amount.micro_units * kMilli + density / 2) / density;
    return FoodAmount{converted, !amount.volume};
}

std::optional<RecordAmount> AmountForRecord(const FoodAmount& amount, std::int32_t index, WideView portion) {
    // A density of 0 in the result tells that the amount was used as given, without conversion.
    if (PortionFits(amount, portion)) return RecordAmount{amount, 0};
    // PortionFits looks only at the kind, so the 1 has no effect.
    const FoodAmount other_kind{1, !amount.volume};
    if (!PortionFits(other_kind, portion)) return std::nullopt;
    const std::uint32_t density = DensityOf(index);
    // Also keeps OtherKind from dividing by zero.
    if (density == 0) return std::nullopt;
    return RecordAmount{OtherKind(amount, density), density};
}

}  // namespace kelvoran::host
