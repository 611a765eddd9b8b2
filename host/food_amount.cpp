#include "host/food_amount.h"

namespace kelvoran::host {

namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
            if (decimals == 6) return std::nullopt;
            fraction = fraction * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        if (decimals == 0) return std::nullopt;
        for (; decimals < 6; ++decimals) fraction *= 10;
    }
    if (i < text.size() && text[i] == ' ') ++i;
    const std::string_view unit = text.substr(i);
    std::uint64_t factor = 1;
    bool volume = false;
    if (EqualsIgnoringCase(unit, "g")) factor = 1, volume = false;
    else if (EqualsIgnoringCase(unit, "kg")) factor = 1000, volume = false;
    else if (EqualsIgnoringCase(unit, "ml")) factor = 1, volume = true;
    else if (EqualsIgnoringCase(unit, "l")) factor = 1000, volume = true;
    else return std::nullopt;
    const std::uint64_t micro_units = (whole * kMicro + fraction) * factor;
    if (micro_units == 0 || micro_units > kLargestAmountMicroUnits) return std::nullopt;
    return FoodAmount{micro_units, volume};
}

std::uint64_t EnergyOf(const FoodAmount& amount, std::uint32_t per_hundred) {
    // Whole hundreds and the rest apart: neither product leaves 64 bits.
    const std::uint64_t hundreds = amount.micro_units / kMicroPerHundred;
    const std::uint64_t rest = amount.micro_units % kMicroPerHundred;
    return per_hundred * hundreds + (per_hundred * rest + kMicroPerHundred / 2) / kMicroPerHundred;
}

bool PortionFits(const FoodAmount& amount, WideView portion) {
    return portion == (amount.volume ? kPerHundredMillilitres : kPerHundredGrams);
}

}  // namespace kelvoran::host
