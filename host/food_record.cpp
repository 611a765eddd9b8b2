/*
 * Takes apart the text the lookups answer without copying it: the views in each result point into
 * the text passed in, so that text must outlive them. A record is read from both ends, a catalogue
 * label off the front and three fields off the back, because the name left between may hold commas
 * of its own. A hit is split at its first dash. Whatever departs from these patterns gives null,
 * not a partial result.
 */
#include "host/food_record.h"

#include "food_data/food_catalogue.h"

namespace kelvoran::host {

namespace {

bool BeginsWithLabel(WideView record, const char* label) {
    std::size_t i = 0;
    for (; label[i] != '\0'; ++i) {
        if (i >= record.size() || record[i] != static_cast<KelvoranWideChar>(label[i])) return false;
    }
    // The comma must follow at once, so a label that is only the start of a longer word does not
    // match.
    return i < record.size() && record[i] == u',';
}

// A figure of one to four digits without leading zero, then the unit.
std::optional<std::int32_t> ParseFigure(WideView field, WideView unit) {
    // A field no longer than its unit is turned away first, so the subtraction in the next test
    // cannot wrap.
    if (field.size() <= unit.size() || field.substr(field.size() - unit.size()) != unit) return std::nullopt;
    const WideView digits = field.substr(0, field.size() - unit.size());
    if (digits.empty() || digits.size() > 4 || (digits.size() > 1 && digits[0] == u'0')) return std::nullopt;
    std::int32_t value = 0;
    for (const KelvoranWideChar unit_char : digits) {
        if (unit_char < u'0' || unit_char > u'9') return std::nullopt;
        value = value * 10 + (unit_char - u'0');
    }
    return value;
}

constexpr KelvoranWideChar kCal[] = {' ', 'c', 'a', 'l', 0};
constexpr KelvoranWideChar kKj[] = {' ', 'k', 'J', 0};

}  // namespace

std::optional<FoodFields> SplitFoodRecord(WideView record) {
    for (const FoodCategory& category : FoodCatalogue) {
        if (!BeginsWithLabel(record, category.label)) continue;
        const WideView label = record.substr(0, std::char_traits<char>::length(category.label));
        WideView rest = record.substr(label.size() + 1);
        WideView fields[3];
        // Cuts from the right, last field first: "Pea, green,100ml,50 cal,209 kJ" gives "209 kJ",
        // "50 cal" and "100ml", and leaves "Pea, green" as the name.
        for (int k = 2; k >= 0; --k) {
            const std::size_t comma = rest.rfind(u',');
            if (comma == WideView::npos) return std::nullopt;
            fields[k] = rest.substr(comma + 1);
            rest = rest.substr(0, comma);
        }
        const auto kcal = ParseFigure(fields[1], kCal);
        const auto kj = ParseFigure(fields[2], kKj);
        if (rest.empty() || !kcal || !kj) return std::nullopt;
        return FoodFields{label, rest, fields[0], *kcal, *kj};
    }
    return std::nullopt;
}

std::optional<Hit> ParseHit(WideView answer) {
    const std::size_t dash = answer.find(u'-');
    // At most four digits may stand before the dash, so the index stays within 9999 and cannot
    // overflow.
    if (dash == 0 || dash == WideView::npos || dash > 4) return std::nullopt;
    std::int32_t index = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (answer[i] < u'0' || answer[i] > u'9') return std::nullopt;
        index = index * 10 + (answer[i] - u'0');
    }
    return Hit{index, answer.substr(dash + 1)};
}

}  // namespace kelvoran::host
