#include "host/meal.h"

#include "host/search_everyday_words.h"
#include "host/serving.h"

#include <limits>
#include <optional>
#include <utility>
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

std::string DefaultQuote(std::string_view text) { return "'" + std::string(text) + "'"; }

const char* KindOf(bool volume) { return volume ? "a volume" : "a mass"; }

}  // namespace

std::optional<std::int32_t> FoodIndexOf(std::string_view food) {
    const bool negative = !food.empty() && food.front() == '-';
    if (negative) food.remove_prefix(1);
    if (food.empty()) return std::nullopt;
    // One past the magnitude of the lowest 32-bit value, so a number too large stays out of range
    // with either sign until the final clamp.
    constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t value = 0;
    for (const char c : food) {
        if (!IsDigit(c)) return std::nullopt;
        // Capping at each digit keeps a long run of digits from overflowing 64 bits: "99999999999"
        // stops at 2147483649 and ends as 2147483647.
        value = std::min(kBeyond, value * 10 + (c - '0'));
    }
    value = negative ? std::max<std::int64_t>(-value, std::numeric_limits<std::int32_t>::min())
                     : std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(value);
}

struct Meal::Food {
    std::int32_t index = -1;
    bool by_index = false;
    bool clean = false;            // every word matched as typed, in another form or as another name
    bool first_word_held = false;  // the first word is a record's word: "3" of "3 musketeers"
    std::vector<MealCandidate> candidates;
};

Meal::Meal(const RankedSearch& search, MealOptions options) : search_(search), options_(options) {}

Meal::Food Meal::FindFood(const std::string& text) const {
    Food food;
    const ForgivingSearch& records = search_.forgiving();
    if (const auto index = FoodIndexOf(text)) {
        food.by_index = true;
        food.clean = true;
        if (*index >= 0 && *index < records.record_count()) food.index = *index;
        return food;
    }
    const auto utf32 = Utf8ToUtf32(text);  // checked by Read
    if (!utf32 || text.empty()) return food;
    constexpr std::size_t kCandidates = 3;
    const RankedAnswer answer = search_.Search(*utf32, {.limit = kCandidates, .count_total = false});
    if (answer.matches.empty()) return food;
    food.index = answer.matches.front().index;
    for (const RankedMatch& match : answer.matches) {
        const auto fields = SplitFoodRecord(records.record(match.index));
        food.candidates.push_back({match.index, fields ? Utf16ToUtf8(fields->name) : std::string()});
    }
    // A food is named when its record holds each of its words; a typo, an unknown word or a record
    // holding only some of the words is a guess.
    food.clean =
        answer.unknown_words.empty() && !answer.matches.front().contains_only && answer.matches.front().every_word;
    for (const QueryWord& word : answer.words) {
        if (word.match == QueryWordMatch::kTypo || word.match == QueryWordMatch::kUnknown) food.clean = false;
    }
    food.first_word_held = answer.words.empty() ? food.clean
                                                : answer.words.front().match == QueryWordMatch::kAsTyped ||
                                                      answer.words.front().match == QueryWordMatch::kOtherForm;
    food.first_word_held = food.first_word_held && food.clean;
    return food;
}

namespace {

MealProblem ProblemOf(AmountTrouble trouble) {
    switch (trouble) {
        case AmountTrouble::kNone:
            return MealProblem::kNone;
        case AmountTrouble::kNoAmount:
        case AmountTrouble::kNoCountAfterTimes:
            return MealProblem::kNoAmount;
        case AmountTrouble::kOutOfRange:
            return MealProblem::kAmountOutOfRange;
        case AmountTrouble::kNotANumber:
            return MealProblem::kNotANumber;
        case AmountTrouble::kAmbiguousNumber:
            return MealProblem::kAmbiguousNumber;
        case AmountTrouble::kUnitAlone:
            return MealProblem::kUnitAlone;
        case AmountTrouble::kTwoAmounts:
            return MealProblem::kTwoAmounts;
    }
    return MealProblem::kNoAmount;
}

std::string MicroAmountText(std::uint64_t micro, bool volume) { return MicroText(micro) + (volume ? " ml" : " g"); }

// The US size of a serving named by a volume measure, in micro-ml over a denominator: a food's cup of
// 158 g is 158 g per 236.588 ml, whatever unit of volume is asked.
std::optional<Unit> MeasureNamed(std::string_view serving) { return ReadUnit(serving); }

constexpr std::string_view kVolumeMeasures[] = {"cup", "tbsp", "tsp", "fl oz"};

// The note each answer carries for a unit whose size differs between countries, typed without saying which.
std::string DefaultNote(const Unit& unit) {
    if (unit.system == UnitSystem::kNone || unit.system_typed) return {};
    return ", the default " + std::string(unit.name) + " (say metric, imperial or US for another)";
}

bool Weigh(MealItem& item, const AmountPhrase& phrase, const std::string& key, bool unit_alone) {
    const bool record_volume = item.fields->portion == WideView(u"100ml");
    const Count& count = phrase.count;
    const std::string count_text = CountText(count);
    auto take = [&](std::uint64_t micro_numerator, std::uint64_t micro_denominator, bool volume, std::string serving,
                    std::string how) {
        const std::optional<std::uint64_t> micro = ScaledMicroUnits(count, micro_numerator, micro_denominator);
        if (!micro) {
            item.problem = MealProblem::kAmountOutOfRange;
            return false;
        }
        item.amount = FoodAmount{*micro, volume};
        item.serving = std::move(serving);
        item.how = how.empty() ? std::string() : count_text + " x " + how;
        return true;
    };
    auto serving_how = [](const FoodServing& s) {
        return std::string(s.serving) + " of " + ServingAmountText(s) + " (" + std::string(s.source) + ")";
    };
    if (phrase.unit && unit_alone) {
        const Unit& unit = *phrase.unit;
        if (!unit.volume || record_volume) {
            // The food's own measure of a unit that differs between countries comes first: a pint of lager
            // is the pint it is served by.
            if (!unit.serving_word.empty() && !unit.system_typed) {
                if (const FoodServing* own = FindServing(item.index, unit.serving_word); own && own->volume) {
                    return take(own->micro_amount, 1, true, std::string(own->serving),
                                serving_how(*own) + ", the food's own " + std::string(unit.serving_word));
                }
            }
            // A metric unit says its size; others say how much it is.
            if (unit.system == UnitSystem::kNone && unit.name != "oz" && unit.name != "lb") {
                return take(unit.micro_numerator, unit.micro_denominator, unit.volume, "", "");  // as typed
            }
            return take(unit.micro_numerator, unit.micro_denominator, unit.volume, std::string(unit.name),
                        UnitSizeText(unit) + DefaultNote(unit));
        }
        // A volume of a food measured by weight: its own measure of that volume, scaled between measures.
        const std::optional<std::uint64_t> wanted =
            ScaledMicroUnits({1, 1}, unit.micro_numerator, unit.micro_denominator);
        for (const bool exact : {true, false}) {
            for (const std::string_view measure : kVolumeMeasures) {
                if (exact && measure != unit.serving_word) continue;
                const FoodServing* own = FindServing(item.index, measure);
                const std::optional<Unit> size = MeasureNamed(measure);
                if (!own || own->volume || !size || !wanted) continue;
                // The measure's weight times the volume asked over the measure's, in one step, rounded once.
                const std::optional<Count> share =
                    TimesCount(count, {unit.micro_numerator, unit.micro_denominator * size->micro_numerator});
                const std::optional<std::uint64_t> weight =
                    share ? ScaledMicroUnits(*share, own->micro_amount * size->micro_denominator, 1) : std::nullopt;
                const std::optional<std::uint64_t> per_unit =
                    ScaledMicroUnits({unit.micro_numerator, unit.micro_denominator * size->micro_numerator},
                                     own->micro_amount * size->micro_denominator, 1);
                if (!weight || !per_unit) {
                    item.problem = MealProblem::kAmountOutOfRange;
                    return false;
                }
                std::string how = std::string(unit.name) + " of " + MicroAmountText(*per_unit, false);
                if (measure == unit.serving_word && !unit.system_typed) {
                    how = serving_how(*own);
                } else {
                    how += " (from its " + serving_how(*own) + ", as " + UnitSizeText(unit) + ")";
                }
                item.amount = FoodAmount{*weight, false};
                item.serving = std::string(unit.name);
                item.how = count_text + " x " + how;
                return true;
            }
        }
        if (const auto typed = ScaledMicroUnits(count, unit.micro_numerator, unit.micro_denominator)) {
            item.amount = FoodAmount{*typed, true};
        }
        // Named by a measure a food's servings use (a cup): refused with the servings it has; a metric
        // volume of a food weighed per 100 g asks for a density, which none is assumed.
        item.problem = unit.serving_word.empty() ? MealProblem::kNoDensity : MealProblem::kNoServing;
        item.serving = std::string(unit.serving_word);
        return false;
    }
    if (key.empty()) {
        // A bare count: the food's piece.
        if (const FoodServing* piece = PieceServing(item.index)) {
            return take(piece->micro_amount, 1, piece->volume, std::string(piece->serving), serving_how(*piece));
        }
        item.problem = MealProblem::kNoServing;
        item.serving.clear();
        return false;
    }
    if (const FoodServing* serving = FindServing(item.index, key)) {
        return take(serving->micro_amount, 1, serving->volume, std::string(serving->serving), serving_how(*serving));
    }
    item.problem = MealProblem::kNoServing;
    item.serving = key;
    return false;
}

bool Convert(MealItem& item) {
    const auto in_record_kind = AmountForRecord(item.amount, item.index, item.fields->portion);
    if (!in_record_kind) {
        item.problem = MealProblem::kNoDensity;
        return false;
    }
    item.in_record_kind = *in_record_kind;
    item.kilocalories =
        ExactEnergyOf(item.in_record_kind.amount, static_cast<std::uint32_t>(item.fields->kilocalories));
    item.kilojoules = ExactEnergyOf(item.in_record_kind.amount, static_cast<std::uint32_t>(item.fields->kilojoules));
    item.problem = MealProblem::kNone;
    return true;
}

// Whether an amount read alone, for a record, names none: a bare count ("2", "250") counts pieces only
// beside a food in a meal ("2 86"), since "250" alone is far likelier 250 g than 250 bananas.
bool NoAmountAlone(const AmountPhrase& phrase) {
    return phrase.amount_at_end || (!phrase.unit && phrase.serving_words.empty());
}

}  // namespace

MealItem AmountOfRecord(std::string_view amount, std::int32_t index, WideView record) {
    MealItem item;
    if ((item.text_problem = FindTextProblem(amount))) {
        item.problem = MealProblem::kNotUtf8;
        item.text_problem_in = "the amount";
        return item;
    }
    amount = Trimmed(amount);
    const AmountPhrase phrase = ReadAmountPhrase(amount, false);
    item.amount_text = std::string(amount);
    item.food_text = std::to_string(index);
    item.index = index;
    item.by_index = true;
    item.record = record;
    item.fields = SplitFoodRecord(record);
    if (phrase.trouble != AmountTrouble::kNone || NoAmountAlone(phrase)) {
        item.problem = phrase.trouble == AmountTrouble::kNone ? MealProblem::kNoAmount : ProblemOf(phrase.trouble);
        if (phrase.trouble != AmountTrouble::kNone) item.amount_text = phrase.trouble_text;
        return item;
    }
    if (!item.fields) {
        item.problem = MealProblem::kNoFood;
        return item;
    }
    const std::size_t least = phrase.unit && !phrase.unit->serving_word.empty() ? 1 : 0;
    if (Weigh(item, phrase, ServingKey(phrase.serving_words), phrase.serving_words.size() == least)) Convert(item);
    return item;
}

MealProblem AmountAloneProblem(std::string_view amount, std::string* what) {
    if (FindTextProblem(amount)) return MealProblem::kNotUtf8;
    const AmountPhrase phrase = ReadAmountPhrase(Trimmed(amount), false);
    if (what) *what = phrase.trouble_text;
    if (phrase.trouble != AmountTrouble::kNone) return ProblemOf(phrase.trouble);
    if (NoAmountAlone(phrase)) return MealProblem::kNoAmount;
    if (phrase.unit && !ScaledMicroUnits(phrase.count, phrase.unit->micro_numerator, phrase.unit->micro_denominator)) {
        if (what) *what = phrase.amount_text;
        return MealProblem::kAmountOutOfRange;
    }
    return MealProblem::kNone;
}

bool Meal::HasAmount(std::string_view part) const {
    const AmountPhrase phrase = ReadAmountPhrase(part);
    return phrase.trouble != AmountTrouble::kNoAmount && phrase.trouble != AmountTrouble::kUnitAlone &&
           (phrase.trouble != AmountTrouble::kNone || phrase.count_typed);
}

MealItem Meal::Read(std::string_view text) const {
    MealItem item;
    if ((item.text_problem = FindTextProblem(text))) {
        item.problem = MealProblem::kNotUtf8;
        item.text_problem_in = "the item";
        return item;
    }
    text = Trimmed(text);
    const AmountPhrase phrase = ReadAmountPhrase(text);
    if (phrase.trouble != AmountTrouble::kNone) {
        item.problem = ProblemOf(phrase.trouble);
        item.amount_text = phrase.trouble == AmountTrouble::kNoAmount ? phrase.amount_text : phrase.trouble_text;
        item.food_text = std::string(text);
        if (phrase.trouble == AmountTrouble::kNoAmount && !phrase.count_typed) item.amount_text.clear();
        return item;
    }
    Resolve(item, phrase, text);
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
    amount = Trimmed(amount);
    food = Trimmed(food);
    const AmountPhrase alone = ReadAmountPhrase(amount);
    if (alone.trouble != AmountTrouble::kNone || alone.amount_at_end) {
        item.problem = alone.trouble == AmountTrouble::kNone ? MealProblem::kNoAmount : ProblemOf(alone.trouble);
        item.amount_text = alone.trouble == AmountTrouble::kNone ? std::string(amount) : alone.trouble_text;
        item.food_text = std::string(food);
        return item;
    }
    const std::string joined = std::string(amount) + " " + std::string(food);
    item = Read(joined);
    return item;
}

void Meal::Resolve(MealItem& item, const AmountPhrase& phrase, std::string_view text) const {
    const ForgivingSearch& records = search_.forgiving();
    const std::size_t least = phrase.unit && !phrase.unit->serving_word.empty() ? 1 : 0;
    auto food_at = [&](std::size_t k) {
        return std::string(Trimmed(text.substr(phrase.food_begin[k], phrase.food_end - phrase.food_begin[k])));
    };
    auto amount_at = [&](std::size_t k) {
        if (phrase.amount_at_end) return std::string(Trimmed(text.substr(phrase.food_end)));
        std::string_view typed = Trimmed(text.substr(0, phrase.food_begin[k]));
        if (typed.size() > 3 && (typed.ends_with(" of") || typed.ends_with(" Of") || typed.ends_with(" OF"))) {
            typed = Trimmed(typed.substr(0, typed.size() - 2));
        }
        return std::string(typed);
    };
    // A second amount in the food: "200g 300g apple", "2 cups 200g", "150g 2 eggs".
    {
        const std::string food = food_at(least);
        bool second = !FoodIndexOf(food) && SecondAmountIn(food);
        if (!second && BeginsWithNumber(food) && !FoodIndexOf(food)) {
            // A number that begins a food's name ("3 musketeers") is the food's; any other is a count.
            second = !FindFood(food).first_word_held;
        }
        if (second) {
            item.problem = MealProblem::kTwoAmounts;
            item.amount_text = amount_at(least);
            item.food_text = food;
            return;
        }
    }
    // A food whose name begins with a number, typed alone: "3 musketeers", "100 grand".
    if (!phrase.amount_at_end && !phrase.unit && !phrase.count_in_words && BeginsWithNumber(text) &&
        !FoodIndexOf(food_at(0))) {
        const Food whole = FindFood(std::string(text));
        if (whole.first_word_held && whole.index >= 0) {
            item.problem = MealProblem::kNoAmount;
            item.food_text = std::string(text);
            return;
        }
    }

    struct Attempt {
        MealItem item;
        bool tried = false;
        bool clean = false;
    };
    std::optional<Attempt> reported;  // the failure to name when no reading fits
    for (std::size_t k = phrase.serving_words.size() + 1; k-- > least;) {
        if (phrase.food_begin[k] == static_cast<std::size_t>(-1)) continue;
        // Words beyond the unit are tried as a serving only where some record's serving holds them.
        // A word such as "standard" is no serving's but may stand before one ("a standard glass").
        // A measure's word ("a handful of", "a bowl of") is the serving asked for even where no record
        // has it: refused by the food's servings, never read as a count of the food's pieces.
        const auto names_serving = [&](const std::string& key) {
            return IsServingWord(key, records.record_count()) || IsMeasureWord(std::u32string(key.begin(), key.end()));
        };
        bool plausible = true, filler_only = k > least;
        for (std::size_t w = least; w < k; ++w) {
            const std::string key = ServingKey({phrase.serving_words[w]});
            if (key.empty()) continue;
            filler_only = false;
            if (!names_serving(key)) plausible = false;
        }
        if (!plausible || filler_only) continue;
        // A bare count is no reading where a serving word follows it: "2 slices of bananas" asks for a slice.
        if (k == 0 && !phrase.unit && !phrase.serving_words.empty()) {
            const std::string first = ServingKey({phrase.serving_words.front()});
            if (!first.empty() && names_serving(first) && reported) break;
        }
        MealItem attempt;
        // An amount of fixed size is known before its food is: named in every answer, found or not.
        if (phrase.unit && phrase.unit->serving_word.empty()) {
            if (const auto fixed =
                    ScaledMicroUnits(phrase.count, phrase.unit->micro_numerator, phrase.unit->micro_denominator)) {
                attempt.amount = FoodAmount{*fixed, phrase.unit->volume};
            }
        }
        attempt.amount_text = amount_at(k);
        attempt.food_text = food_at(k);
        if (attempt.food_text.empty()) {
            attempt.problem = MealProblem::kNoFood;
            if (!reported) reported = Attempt{attempt, true, true};
            continue;
        }
        const Food food = FindFood(attempt.food_text);
        attempt.by_index = food.by_index;
        attempt.index = food.index;
        if (food.index < 0) {
            attempt.problem = MealProblem::kNoFood;
            if (!reported) reported = Attempt{attempt, true, false};
            continue;
        }
        attempt.record = records.record(food.index);
        attempt.fields = SplitFoodRecord(attempt.record);
        if (!attempt.fields) {
            attempt.problem = MealProblem::kNoFood;
            continue;
        }
        if (!food.clean && !options_.take_best_match) {
            attempt.problem = MealProblem::kNotAFood;
            attempt.candidates = food.candidates;
            if (!reported || (!reported->clean && reported->item.problem == MealProblem::kNoFood))
                reported = Attempt{attempt, true, false};
            continue;
        }
        attempt.guessed = !food.clean;
        const std::vector<std::string> words(phrase.serving_words.begin(), phrase.serving_words.begin() + k);
        if (Weigh(attempt, phrase, ServingKey(words), k == least)) {
            if (Convert(attempt)) {
                item = std::move(attempt);
                return;
            }
        }
        if (!reported || !reported->clean) reported = Attempt{attempt, true, true};
    }
    if (reported) {
        item = std::move(reported->item);
    } else {
        item.problem = MealProblem::kNoFood;
        item.amount_text = amount_at(least);
        item.food_text = food_at(least);
    }
}

std::vector<MealItem> Meal::ReadLine(std::string_view line) const {
    if (FindTextProblem(line)) return {Read(line)};
    line = Trimmed(line);
    // The parts between commas and the words "and" and "with"; a comma between digits is a number's.
    struct Part {
        std::size_t begin;
        std::size_t end;
        std::size_t next;  // where the next part begins, past the separator
    };
    std::vector<Part> parts;
    std::size_t begin = 0;
    auto word_at = [&](std::size_t i, std::string_view word) {
        if (i == 0 || !IsBlank(line[i - 1]) || i + word.size() >= line.size() || !IsBlank(line[i + word.size()]))
            return false;
        for (std::size_t c = 0; c < word.size(); ++c) {
            const char ch = line[i + c];
            if ((ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch) != word[c]) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        std::size_t length = 0;
        if (line[i] == ',' && !(i > 0 && IsDigit(line[i - 1]) && i + 1 < line.size() && IsDigit(line[i + 1]))) {
            length = 1;
        } else if (word_at(i, "and")) {
            length = 3;
        } else if (word_at(i, "with")) {
            length = 4;
        }
        if (length == 0) continue;
        parts.push_back({begin, i, i + length});
        begin = i + length;
        i += length - 1;
    }
    parts.push_back({begin, line.size(), line.size()});
    if (parts.size() == 1) return {Read(line)};
    // Each item is a part with an amount and the parts without one beside it: those after an amount
    // at the start ("150g fish | and chips"), those before an amount at the end ("fish and | chips 150g").
    std::vector<std::pair<std::size_t, std::size_t>> items;  // byte ranges
    constexpr std::size_t kNoPart = static_cast<std::size_t>(-1);
    std::size_t pending = kNoPart;  // where amountless parts begin that wait for an amount at the end
    bool last_open = false;         // the last item's amount is at its start
    for (const Part& part : parts) {
        const std::string_view text = Trimmed(line.substr(part.begin, part.end - part.begin));
        const bool has = !text.empty() && HasAmount(text);
        const bool at_end = has && ReadAmountPhrase(text).amount_at_end;
        if (!has) {
            if (last_open && pending == kNoPart) {
                items.back().second = part.end;
            } else if (pending == kNoPart) {
                pending = part.begin;
            }
            continue;
        }
        if (at_end && pending != kNoPart) {
            items.push_back({pending, part.end});
            pending = kNoPart;
            last_open = false;
            continue;
        }
        if (pending != kNoPart) {
            items.push_back({pending, part.begin});  // amountless text before an amount: its own item
            pending = kNoPart;
        }
        items.push_back({part.begin, part.end});
        last_open = !at_end;
    }
    if (pending != kNoPart) items.push_back({pending, line.size()});
    std::vector<MealItem> read;
    for (const auto& [from, to] : items) {
        std::string_view text = Trimmed(line.substr(from, to - from));
        // A separator left at an item's edge: "..., and a coke".
        while (!text.empty() && (text.back() == ',' || IsBlank(text.back()))) text.remove_suffix(1);
        while (!text.empty() && (text.front() == ',' || IsBlank(text.front()))) text.remove_prefix(1);
        read.push_back(Read(text));
    }
    return read;
}

void Meal::Add(MealItem& item) {
    item.position = ++item_count_;
    if (item.summed()) {
        // Both sums are tried on copies, so that when either overflows neither total changes and a
        // smaller item can still be added.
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

const char* MealProblemName(MealProblem problem) {
    switch (problem) {
        case MealProblem::kNone:
            return "";
        case MealProblem::kNoAmount:
            return "no-amount";
        case MealProblem::kAmountOutOfRange:
            return "amount-out-of-range";
        case MealProblem::kNoFood:
            return "no-food";
        case MealProblem::kNoDensity:
            return "no-density";
        case MealProblem::kNotUtf8:
            return "not-utf8";
        case MealProblem::kTotalTooLarge:
            return "total-too-large";
        case MealProblem::kNotANumber:
            return "not-a-number";
        case MealProblem::kAmbiguousNumber:
            return "ambiguous-number";
        case MealProblem::kUnitAlone:
            return "unit-alone";
        case MealProblem::kTwoAmounts:
            return "two-amounts";
        case MealProblem::kNoServing:
            return "no-serving";
        case MealProblem::kNotAFood:
            return "not-a-food";
    }
    return "";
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
            if (!item.amount_text.empty()) {
                return "nothing to multiply after " + quote(item.amount_text) +
                       ": write the amount after x, as 2 x 30g";
            }
            return "no amount in " + quote(item.food_text) +
                   ": give one as 150g, 330 ml, 2 slices, a cup of or 1/2 cup, before the food (or 150g after it)";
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
        case MealProblem::kNotANumber:
            return quote(item.amount_text) +
                   " is not an amount: write the number in digits (150, 2.5, 2,5, 1/2, 1 1/2, \u00bd) or words (a, "
                   "two, half a), without a sign or an exponent";
        case MealProblem::kAmbiguousNumber: {
            // "1,500 g": without the comma, or with a point for it.
            std::string thousands = item.amount_text, decimal = item.amount_text;
            thousands.erase(thousands.find(','), 1);
            decimal[decimal.find(',')] = '.';
            const std::size_t digits_end = decimal.find_first_not_of("0123456789.");
            std::string number = decimal.substr(0, digits_end);
            while (number.back() == '0') number.pop_back();
            if (number.back() == '.') number.pop_back();
            decimal = number + decimal.substr(std::min(digits_end, decimal.size()));
            return quote(item.amount_text) + " is ambiguous: write " + quote(thousands) + " or " + quote(decimal);
        }
        case MealProblem::kUnitAlone:
            return "no count before the unit in " + quote(item.amount_text) + ": give one as 150g, 2 cups or a cup of";
        case MealProblem::kTwoAmounts:
            return "two amounts in one item: " + quote(item.amount_text) + " and " + quote(item.food_text) +
                   "; give one amount an item (2 x 30g for a count of amounts)";
        case MealProblem::kNoServing: {
            const std::string food = (item.fields ? Utf16ToUtf8(item.fields->name) : std::string("the food")) + " (" +
                                     std::to_string(item.index) + ")";
            const std::string servings = ServingsText(item.index);
            const bool volume = item.fields && item.fields->portion == WideView(u"100ml");
            const std::string instead = volume ? "250ml" : "150g";
            const std::string has = servings.empty()
                                        ? "it has no servings in the data; give an amount as " + instead
                                        : "its servings are " + servings + "; or give an amount as " + instead;
            if (item.serving.empty()) {
                return quote(item.amount_text) + " is a count, and " + food +
                       " has no piece to count (medium, piece, each, whole): " + has;
            }
            return food + " has no serving " + quote(item.serving) + ": " + has;
        }
        case MealProblem::kNotAFood: {
            std::string text = quote(item.food_text) + " is not a food";
            if (!item.candidates.empty()) {
                text += "; did you mean ";
                for (std::size_t c = 0; c < item.candidates.size(); ++c) {
                    if (c > 0) text += ", ";
                    text += item.candidates[c].name + " (" + std::to_string(item.candidates[c].index) + ")";
                }
                text += "?";
            }
            return text;
        }
    }
    return {};
}

}  // namespace kelvoran::host
