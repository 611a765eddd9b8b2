#include "host/amount_text.h"

namespace kelvoran::host {

namespace {

// whole.fraction with fraction of digits digits, its trailing zeros (and a bare point) left out.
std::string Decimal(std::uint64_t whole, std::uint64_t fraction, std::uint64_t scale) {
    std::string text = std::to_string(whole);
    if (fraction == 0) return text;
    std::string digits = std::to_string(scale + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    return text + "." + digits;
}

}  // namespace

std::string AmountText(const FoodAmount& amount) {
    constexpr std::uint64_t kMicro = 1'000'000;
    return Decimal(amount.micro_units / kMicro, amount.micro_units % kMicro, kMicro) + (amount.volume ? " ml" : " g");
}

std::string DensityFigure(std::uint32_t grams_per_litre) {
    return Decimal(grams_per_litre / 1000, grams_per_litre % 1000, 1000);
}

std::string DensityText(std::uint32_t grams_per_litre) { return DensityFigure(grams_per_litre) + " g/ml"; }

std::string ConversionNote(const FoodAmount& converted, std::uint32_t grams_per_litre) {
    return AmountText(converted) + " at " + DensityText(grams_per_litre);
}

}  // namespace kelvoran::host
