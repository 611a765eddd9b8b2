#include "host/meal.h"

#include <limits>
#include <vector>

namespace kelvoran::host {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

struct Word {
    std::size_t begin;
    std::size_t end;
};

std::vector<Word> WordsOf(std::string_view text) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        words.push_back({begin, i});
    }
    return words;
}

// One or two words ("150g", "330 ml") at either end, as the amount, and the rest as the food.
struct Split {
    std::string amount;
    std::string_view food;
};

std::optional<Split> SplitItem(std::string_view text, bool (*is_amount)(std::string_view)) {
    const std::vector<Word> words = WordsOf(text);
    auto joined = [&](std::size_t first, std::size_t count) {
        std::string amount;
        for (std::size_t w = first; w < first + count; ++w) {
            if (!amount.empty()) amount += ' ';
            amount += text.substr(words[w].begin, words[w].end - words[w].begin);
        }
        return amount;
    };
    for (std::size_t count = 1; count <= 2 && count <= words.size(); ++count) {
        if (std::string amount = joined(0, count); is_amount(amount)) {
            return Split{amount, Trimmed(text.substr(words[count - 1].end))};
        }
    }
    for (std::size_t count = 1; count <= 2 && count <= words.size(); ++count) {
        const std::size_t first = words.size() - count;
        if (std::string amount = joined(first, count); is_amount(amount)) {
            return Split{amount, Trimmed(text.substr(0, words[first].begin))};
        }
    }
    return std::nullopt;
}

bool IsFoodAmount(std::string_view text) { return ParseFoodAmount(text).has_value(); }

std::string DefaultQuote(std::string_view text) { return "'" + std::string(text) + "'"; }

const char* KindOf(bool volume) { return volume ? "a volume" : "a mass"; }

}  // namespace

std::optional<std::int32_t> FoodIndexOf(std::string_view food) {
    const bool negative = !food.empty() && food.front() == '-';
    if (negative) food.remove_prefix(1);
    if (food.empty()) return std::nullopt;
    constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t value = 0;
    for (const char c : food) {
        if (!IsDigit(c)) return std::nullopt;
        value = std::min(kBeyond, value * 10 + (c - '0'));
    }
    value = negative ? std::max<std::int64_t>(-value, std::numeric_limits<std::int32_t>::min())
                     : std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}

Meal::Meal(const RankedSearch& search) : search_(search) {}

MealItem Meal::Read(std::string_view text) const {
    MealItem item;
    if ((item.text_problem = FindTextProblem(text))) {
        item.problem = MealProblem::kNotUtf8;
        item.text_problem_in = "the item";
        return item;
    }
    text = Trimmed(text);
    if (auto split = SplitItem(text, IsFoodAmount)) {
        item.amount_text = std::move(split->amount);
        item.food_text = std::string(split->food);
        item.amount = *ParseFoodAmount(item.amount_text);
        Resolve(item);
    } else if (auto shaped = SplitItem(text, LooksLikeFoodAmount)) {
        item.amount_text = std::move(shaped->amount);
        item.food_text = std::string(shaped->food);
        item.problem = MealProblem::kAmountOutOfRange;
    } else {
        item.food_text = std::string(text);
        item.problem = MealProblem::kNoAmount;
    }
    return item;
}

MealItem Meal::Read(std::string_view amount, std::string_view food) const {
    MealItem item;
    item.text_problem = FindTextProblem(amount);
    item.text_problem_in = "the amount";
    if (!item.text_problem) item.text_problem = FindTextProblem(food), item.text_problem_in = "the food";
    if (item.text_problem) {
        item.problem = MealProblem::kNotUtf8;
        return item;
    }
    item.amount_text = std::string(Trimmed(amount));
    item.food_text = std::string(Trimmed(food));
    if (const auto parsed = ParseFoodAmount(item.amount_text)) {
        item.amount = *parsed;
        Resolve(item);
    } else {
        item.problem = LooksLikeFoodAmount(item.amount_text) ? MealProblem::kAmountOutOfRange : MealProblem::kNoAmount;
    }
    return item;
}

void Meal::Resolve(MealItem& item) const {
    const ForgivingSearch& records = search_.forgiving();
    if (const auto index = FoodIndexOf(item.food_text)) {
        item.by_index = true;
        if (*index < 0 || *index >= records.record_count()) {
            item.problem = MealProblem::kNoFood;
            return;
        }
        item.index = *index;
    } else {
        const auto text = Utf8ToUtf32(item.food_text);  // checked by Read
        const RankedAnswer answer = item.food_text.empty() ? RankedAnswer{} : search_.Search(*text, {.limit = 1});
        if (answer.matches.empty()) {
            item.problem = MealProblem::kNoFood;
            return;
        }
        item.index = answer.matches.front().index;
    }
    item.record = records.record(item.index);
    item.fields = SplitFoodRecord(item.record);
    const auto in_record_kind =
        item.fields ? AmountForRecord(item.amount, item.index, item.fields->portion) : std::nullopt;
    if (!in_record_kind) {
        item.problem = MealProblem::kNoDensity;
        return;
    }
    item.in_record_kind = *in_record_kind;
    item.kilocalories =
        ExactEnergyOf(item.in_record_kind.amount, static_cast<std::uint32_t>(item.fields->kilocalories));
    item.kilojoules = ExactEnergyOf(item.in_record_kind.amount, static_cast<std::uint32_t>(item.fields->kilojoules));
}

void Meal::Add(MealItem& item) {
    item.position = ++item_count_;
    if (item.summed()) {
        ExactEnergy kilocalories = kilocalories_;
        ExactEnergy kilojoules = kilojoules_;
        if (kilocalories.Add(item.kilocalories) && kilojoules.Add(item.kilojoules)) {
            kilocalories_ = kilocalories;
            kilojoules_ = kilojoules;
            return;
        }
        item.problem = MealProblem::kTotalTooLarge;
    }
    ++missing_count_;
}

std::string MealProblemText(const MealItem& item, const QuoteText& quote_text) {
    const QuoteText& quote = quote_text ? quote_text : QuoteText(DefaultQuote);
    switch (item.problem) {
        case MealProblem::kNone:
            return {};
        case MealProblem::kNotUtf8:
            if (!item.text_problem) return "not valid UTF-8";
            return std::string(item.text_problem_in) + " " + TextProblemMessage(*item.text_problem);
        case MealProblem::kNoAmount:
            return "no amount in " + quote(item.food_text) +
                   ": give one as 150g, 330 ml, 1.5kg or 2l, before or after the food";
        case MealProblem::kAmountOutOfRange:
            return "amount " + quote(item.amount_text) + " out of range: " + FoodAmountBounds();
        case MealProblem::kNoFood:
            if (item.food_text.empty()) return "no food given with " + quote(item.amount_text);
            if (item.by_index) return "no record at index " + quote(item.food_text);
            return "no food found for " + quote(item.food_text);
        case MealProblem::kNoDensity: {
            const std::string food = item.fields ? Utf16ToUtf8(item.fields->name) : Utf16ToUtf8(item.record);
            const std::string portion = item.fields ? Utf16ToUtf8(item.fields->portion) : "its portion";
            return quote(item.amount_text) + " is " + KindOf(item.amount.volume) + ", and record " +
                   std::to_string(item.index) + " (" + food + ") is given per " + portion + " (" +
                   KindOf(!item.amount.volume) + ") with no density known to convert it";
        }
        case MealProblem::kTotalTooLarge:
            return "the total would pass " + std::to_string(std::numeric_limits<std::uint64_t>::max());
    }
    return {};
}

}  // namespace kelvoran::host
