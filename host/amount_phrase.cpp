#include "host/amount_phrase.h"

#include <array>

namespace kelvoran::host {

namespace {

constexpr std::uint64_t kMicro = 1'000'000;
// A count's whole part: a milligram of the largest amount, with room to spare.
constexpr std::uint64_t kLargestCount = kLargestAmountMicroUnits / 1000;
constexpr std::size_t kMostDecimals = 6;
constexpr std::size_t kMostServingWords = 3;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

// The fraction characters read as counts, in UTF-8.
struct FractionCharacter {
    std::string_view utf8;
    std::uint64_t numerator;
    std::uint64_t denominator;
};
constexpr std::array<FractionCharacter, 6> kFractionCharacters = {
    {{"\u00bd", 1, 2}, {"\u00bc", 1, 4}, {"\u00be", 3, 4}, {"\u2153", 1, 3}, {"\u2154", 2, 3}, {"\u215b", 1, 8}}};

const FractionCharacter* FractionAt(std::string_view text, std::size_t i) {
    for (const FractionCharacter& f : kFractionCharacters) {
        if (text.substr(i).starts_with(f.utf8)) return &f;
    }
    return nullptr;
}

bool NumberStartsAt(std::string_view text, std::size_t i) {
    if (IsDigit(text[i]) || FractionAt(text, i)) return true;
    return text[i] == '.' && i + 1 < text.size() && IsDigit(text[i + 1]);
}

// Each blank-separated word, cut where a number meets letters: "150g" is "150" and "g".
std::vector<Lexeme> LexemesOf(std::string_view text) {
    std::vector<Lexeme> lexemes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        const std::size_t word_end = [&] {
            std::size_t e = i;
            while (e < text.size() && !IsBlank(text[e])) ++e;
            return e;
        }();
        while (i < word_end) {
            const bool number = NumberStartsAt(text, i);
            const std::size_t begin = i;
            while (i < word_end) {
                if (const FractionCharacter* f = FractionAt(text, i); f && number) {
                    i += f->utf8.size();
                    continue;
                }
                const char c = text[i];
                const bool in_number = IsDigit(c) || c == '.' || c == ',' || c == '/';
                if (number ? !in_number : NumberStartsAt(text, i)) break;
                ++i;
            }
            lexemes.push_back({begin, i, number});
        }
    }
    return lexemes;
}

struct ParsedNumber {
    AmountTrouble trouble = AmountTrouble::kNone;
    Count count;
};

// Digits, with a point or a comma and decimals, as a fraction of a power of ten.
ParsedNumber ParseDecimal(std::string_view text) {
    std::uint64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (whole > kLargestCount) return {AmountTrouble::kOutOfRange, {}};
        whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (i == text.size()) {
        if (whole > kLargestCount) return {AmountTrouble::kOutOfRange, {}};
        return {AmountTrouble::kNone, {whole, 1}};
    }
    const char separator = text[i];
    if (separator != '.' && separator != ',') return {AmountTrouble::kNotANumber, {}};
    const std::string_view decimals = text.substr(i + 1);
    if (decimals.empty()) return {AmountTrouble::kNotANumber, {}};
    for (const char c : decimals) {
        if (!IsDigit(c)) return {AmountTrouble::kNotANumber, {}};
    }
    // "1,500" is 1500 in one country and 1.5 in another: neither is assumed.
    if (separator == ',' && decimals.size() == 3 && i > 0) return {AmountTrouble::kAmbiguousNumber, {}};
    if (decimals.size() > kMostDecimals) return {AmountTrouble::kOutOfRange, {}};
    if (whole > kLargestCount) return {AmountTrouble::kOutOfRange, {}};
    std::uint64_t numerator = whole, denominator = 1;
    for (const char c : decimals) {
        numerator = numerator * 10 + static_cast<std::uint64_t>(c - '0');
        denominator *= 10;
    }
    return {AmountTrouble::kNone, {numerator, denominator}};
}

// One number lexeme: "2", "2.5", "2,5", "1/2", "½", "1½".
ParsedNumber ParseNumber(std::string_view text) {
    for (const FractionCharacter& f : kFractionCharacters) {
        if (text.ends_with(f.utf8)) {
            const std::string_view whole = text.substr(0, text.size() - f.utf8.size());
            if (whole.empty()) return {AmountTrouble::kNone, {f.numerator, f.denominator}};
            for (const char c : whole) {
                if (!IsDigit(c)) return {AmountTrouble::kNotANumber, {}};
            }
            const ParsedNumber w = ParseDecimal(whole);
            if (w.trouble != AmountTrouble::kNone) return w;
            return {AmountTrouble::kNone, {w.count.numerator * f.denominator + f.numerator, f.denominator}};
        }
    }
    if (FractionAt(text, 0) || text.find("\xc2") != std::string_view::npos ||
        text.find("\xe2") != std::string_view::npos) {
        return {AmountTrouble::kNotANumber, {}};
    }
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        const std::string_view top = text.substr(0, slash), bottom = text.substr(slash + 1);
        if (top.empty() || bottom.empty()) return {AmountTrouble::kNotANumber, {}};
        for (const char c : top) {
            if (!IsDigit(c)) return {AmountTrouble::kNotANumber, {}};
        }
        for (const char c : bottom) {
            if (!IsDigit(c)) return {AmountTrouble::kNotANumber, {}};
        }
        const ParsedNumber n = ParseDecimal(top), d = ParseDecimal(bottom);
        if (n.trouble != AmountTrouble::kNone) return n;
        if (d.trouble != AmountTrouble::kNone) return d;
        if (d.count.numerator == 0) return {AmountTrouble::kOutOfRange, {}};
        if (d.count.numerator > 1000) return {AmountTrouble::kOutOfRange, {}};
        return {AmountTrouble::kNone, {n.count.numerator, d.count.numerator}};
    }
    if (text.find_first_of(".,") != text.rfind('.') && text.find_first_of(".,") != text.rfind(',')) {
        return {AmountTrouble::kNotANumber, {}};  // "1.2.3", "1.000,5"
    }
    if (text.front() == '.') return ParseDecimal("0" + std::string(text));
    return ParseDecimal(text);
}

// 64 x 64 bits into 128, and 128 over 64 (a divisor below 2^32), for counts times sizes.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

Wide Multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_low = a & 0xffffffffu, a_high = a >> 32;
    const std::uint64_t b_low = b & 0xffffffffu, b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_high = a_high * b_high;
    const std::uint64_t middle = (low_low >> 32) + (high_low & 0xffffffffu) + (low_high & 0xffffffffu);
    return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32), (middle << 32) | (low_low & 0xffffffffu)};
}

// value / divisor rounded half up, or null when above limit: long division a bit at a time.
std::optional<std::uint64_t> DivideRounded(Wide value, std::uint64_t divisor, std::uint64_t limit) {
    Wide quotient;
    std::uint64_t rest = 0;
    for (int bit = 127; bit >= 0; --bit) {
        const std::uint64_t next = bit >= 64 ? (value.high >> (bit - 64)) & 1 : (value.low >> bit) & 1;
        const bool carry = (rest >> 63) != 0;  // rest * 2 would pass 64 bits: it is then above the divisor
        rest = (rest << 1) | next;
        if (carry || rest >= divisor) {
            rest -= divisor;
            if (bit >= 64)
                quotient.high |= std::uint64_t{1} << (bit - 64);
            else
                quotient.low |= std::uint64_t{1} << bit;
        }
    }
    if (quotient.high != 0) return std::nullopt;
    std::uint64_t result = quotient.low;
    if (rest >= divisor - rest) ++result;  // rest * 2 >= divisor, without overflow
    if (result > limit) return std::nullopt;
    return result;
}

// Units of fixed size. A US cup is half a US pint of 473.176473 ml; a US fluid ounce is a sixteenth
// of the pint, a tablespoon half an ounce, a teaspoon a third of a tablespoon. An avoirdupois ounce is
// 28.349523125 g, a pound 453.59237 g.
constexpr std::uint64_t kUsPint = 473'176'473;  // micro-ml
constexpr Unit kGram{"g", kMicro, 1, false, UnitSystem::kNone, false, ""};
constexpr Unit kMilligram{"mg", 1000, 1, false, UnitSystem::kNone, false, ""};
constexpr Unit kKilogram{"kg", 1000 * kMicro, 1, false, UnitSystem::kNone, false, ""};
constexpr Unit kOunce{"oz", 226'796'185, 8, false, UnitSystem::kNone, false, ""};
constexpr Unit kPound{"lb", 453'592'370, 1, false, UnitSystem::kNone, false, ""};
constexpr Unit kMillilitre{"ml", kMicro, 1, true, UnitSystem::kNone, false, ""};
constexpr Unit kCentilitre{"cl", 10 * kMicro, 1, true, UnitSystem::kNone, false, ""};
constexpr Unit kDecilitre{"dl", 100 * kMicro, 1, true, UnitSystem::kNone, false, ""};
constexpr Unit kLitre{"l", 1000 * kMicro, 1, true, UnitSystem::kNone, false, ""};
constexpr Unit kUsFluidOunce{"fl oz", kUsPint, 16, true, UnitSystem::kUs, false, "fl oz"};
constexpr Unit kImperialFluidOunce{"fl oz", 56'826'125, 2, true, UnitSystem::kImperial, false, "fl oz"};
constexpr Unit kUsCup{"cup", kUsPint, 2, true, UnitSystem::kUs, false, "cup"};
constexpr Unit kImperialCup{"cup", 284'130'625, 1, true, UnitSystem::kImperial, false, "cup"};
constexpr Unit kMetricCup{"cup", 250 * kMicro, 1, true, UnitSystem::kMetric, false, "cup"};
constexpr Unit kUsTablespoon{"tbsp", kUsPint, 32, true, UnitSystem::kUs, false, "tbsp"};
constexpr Unit kMetricTablespoon{"tbsp", 15 * kMicro, 1, true, UnitSystem::kMetric, false, "tbsp"};
constexpr Unit kUsTeaspoon{"tsp", kUsPint, 96, true, UnitSystem::kUs, false, "tsp"};
constexpr Unit kMetricTeaspoon{"tsp", 5 * kMicro, 1, true, UnitSystem::kMetric, false, "tsp"};
constexpr Unit kUsPintUnit{"pint", kUsPint, 1, true, UnitSystem::kUs, false, "pint"};
constexpr Unit kImperialPint{"pint", 568'261'250, 1, true, UnitSystem::kImperial, false, "pint"};

// The single words of the units; "fl oz" and "fluid ounce" are two words, read apart.
struct UnitWord {
    std::string_view word;
    const Unit* us_or_fixed;  // the unit, or its default (US) form
    const Unit* imperial;     // null where the unit has no such form
    const Unit* metric;
};

const std::vector<UnitWord>& UnitWords() {
    static const std::vector<UnitWord> words = [] {
        std::vector<UnitWord> w;
        auto add = [&](std::initializer_list<std::string_view> spellings, const Unit* unit,
                       const Unit* imperial = nullptr, const Unit* metric = nullptr) {
            for (const std::string_view s : spellings) w.push_back({s, unit, imperial, metric});
        };
        add({"mg", "milligram", "milligrams", "milligramme", "milligrammes"}, &kMilligram);
        add({"g", "gram", "grams", "gramme", "grammes"}, &kGram);
        add({"kg", "kgs", "kilo", "kilos", "kilogram", "kilograms", "kilogramme", "kilogrammes"}, &kKilogram);
        add({"oz", "ounce", "ounces"}, &kOunce);
        add({"lb", "lbs", "pound", "pounds"}, &kPound);
        add({"ml", "mls", "millilitre", "millilitres", "milliliter", "milliliters"}, &kMillilitre);
        add({"cl", "centilitre", "centilitres", "centiliter", "centiliters"}, &kCentilitre);
        add({"dl", "decilitre", "decilitres", "deciliter", "deciliters"}, &kDecilitre);
        add({"l", "litre", "litres", "liter", "liters"}, &kLitre);
        add({"cup", "cups"}, &kUsCup, &kImperialCup, &kMetricCup);
        add({"tbsp", "tbsps", "tbs", "tablespoon", "tablespoons"}, &kUsTablespoon, nullptr, &kMetricTablespoon);
        add({"tsp", "tsps", "teaspoon", "teaspoons"}, &kUsTeaspoon, nullptr, &kMetricTeaspoon);
        add({"pint", "pints", "pt"}, &kUsPintUnit, &kImperialPint);
        add({"floz"}, &kUsFluidOunce, &kImperialFluidOunce);
        return w;
    }();
    return words;
}

const UnitWord* UnitWordOf(std::string_view lower) {
    if (lower.size() > 1 && lower.back() == '.') lower.remove_suffix(1);  // "oz.", "tbsp."
    for (const UnitWord& w : UnitWords()) {
        if (w.word == lower) return &w;
    }
    return nullptr;
}

UnitSystem SystemWord(std::string_view lower) {
    if (lower == "us" || lower == "u.s." || lower == "american") return UnitSystem::kUs;
    if (lower == "imperial" || lower == "uk" || lower == "british") return UnitSystem::kImperial;
    if (lower == "metric") return UnitSystem::kMetric;
    return UnitSystem::kNone;
}

struct Reader {
    std::string_view text;
    std::vector<Lexeme> lexemes;

    std::string_view At(std::size_t i) const {
        return i < lexemes.size() ? text.substr(lexemes[i].begin, lexemes[i].end - lexemes[i].begin)
                                  : std::string_view{};
    }
    std::string LowerAt(std::size_t i) const { return Lower(At(i)); }
    // Whether lexeme i begins a word (is not glued to the one before).
    bool StartsWord(std::size_t i) const {
        return i == 0 || (i < lexemes.size() && lexemes[i].begin != lexemes[i - 1].end);
    }
    bool GluedToNext(std::size_t i) const { return i + 1 < lexemes.size() && lexemes[i + 1].begin == lexemes[i].end; }
    // The whole blank-separated word that lexeme i begins.
    std::string_view WordAt(std::size_t i) const {
        std::size_t last = i;
        while (GluedToNext(last)) ++last;
        return text.substr(lexemes[i].begin, lexemes[last].end - lexemes[i].begin);
    }

    // A unit at i (with "US", "imperial" or "metric" before it, or "fl oz", "fluid ounce"); moves i past it.
    std::optional<Unit> UnitAt(std::size_t& i) const {
        std::size_t j = i;
        const UnitSystem system = SystemWord(LowerAt(j));
        if (system != UnitSystem::kNone) ++j;
        const Unit* unit = nullptr;
        const UnitWord* word = nullptr;
        const std::string first = LowerAt(j);
        if ((first == "fl" || first == "fl." || first == "fluid") && j + 1 < lexemes.size()) {
            const std::string second = LowerAt(j + 1);
            const bool ounce = second == "oz" || second == "oz." || second == "ounce" || second == "ounces";
            if (ounce) {
                word = UnitWordOf("floz");
                j += 2;
            }
        } else if (!lexemes.empty() && j < lexemes.size() && !lexemes[j].number) {
            word = UnitWordOf(first);
            if (word) ++j;
        }
        if (!word) return std::nullopt;
        // A unit is a word of its own, or the letters glued to its number ("150g"), never a word's start ("gin").
        if (j < lexemes.size() && !StartsWord(j)) return std::nullopt;
        switch (system) {
            case UnitSystem::kNone:
                unit = word->us_or_fixed;
                break;
            case UnitSystem::kUs:
                unit = word->us_or_fixed->system == UnitSystem::kUs ? word->us_or_fixed : nullptr;
                break;
            case UnitSystem::kImperial:
                unit = word->imperial;
                break;
            case UnitSystem::kMetric:
                unit = word->metric;
                break;
        }
        if (!unit) return std::nullopt;
        Unit read = *unit;
        read.system_typed = system != UnitSystem::kNone;
        i = j;
        return read;
    }

    // A count at i in figures or words; moves i past it. Trouble for a number in a form not read.
    std::optional<ParsedNumber> CountAt(std::size_t& i, bool& in_words) const {
        if (i >= lexemes.size()) return std::nullopt;
        in_words = false;
        if (lexemes[i].number) {
            ParsedNumber n = ParseNumber(At(i));
            if (n.trouble != AmountTrouble::kNone) {
                ++i;
                return n;
            }
            std::size_t j = i + 1;
            // "1 1/2", "1 ½": a whole number and a fraction, a word each.
            if (n.count.denominator == 1 && j < lexemes.size() && StartsWord(j) && lexemes[j].number &&
                !GluedToNext(i)) {
                const std::string_view next = At(j);
                const bool fraction = next.find('/') != std::string_view::npos || FractionAt(next, 0);
                if (fraction) {
                    const ParsedNumber f = ParseNumber(next);
                    if (f.trouble != AmountTrouble::kNone) return f;
                    if (f.count.numerator < f.count.denominator) {
                        n.count = {n.count.numerator * f.count.denominator + f.count.numerator, f.count.denominator};
                        ++j;
                    }
                }
            }
            i = j;
            return n;
        }
        static constexpr std::array<std::string_view, 10> kNumberWords = {"one", "two",   "three", "four", "five",
                                                                          "six", "seven", "eight", "nine", "ten"};
        const std::string word = LowerAt(i);
        auto is = [&](std::size_t k, std::string_view w) { return k < lexemes.size() && LowerAt(k) == w; };
        auto article = [&](std::size_t k) { return is(k, "a") || is(k, "an"); };
        auto done = [&](std::size_t next, Count count) {
            i = next;
            in_words = true;
            return ParsedNumber{AmountTrouble::kNone, count};
        };
        std::size_t unit_probe = 0;
        for (std::size_t n = 0; n < kNumberWords.size(); ++n) {
            if (word == kNumberWords[n]) return done(i + 1, {n + 1, 1});
        }
        if (word == "half" || (article(i) && is(i + 1, "half"))) {
            std::size_t j = word == "half" ? i + 1 : i + 2;
            if (is(j, "of")) ++j;
            if (article(j)) ++j;
            if (j == (word == "half" ? i + 1 : i + 2) && !UnitAt(unit_probe = j)) return std::nullopt;  // "Half & Half"
            return done(j, {1, 2});
        }
        if (article(i) && is(i + 1, "quarter")) {
            std::size_t j = i + 2;
            if (is(j, "of")) ++j;
            if (article(j)) ++j;
            return done(j, {1, 4});
        }
        if (article(i) && is(i + 1, "couple") && is(i + 2, "of")) return done(i + 3, {2, 1});
        if (article(i)) return done(i + 1, {1, 1});
        return std::nullopt;
    }
};

// Null when the product leaves 64 bits, which is far above any amount.
std::optional<Count> Times(const Count& a, const Count& b) {
    const Wide numerator = Multiply(a.numerator, b.numerator);
    const Wide denominator = Multiply(a.denominator, b.denominator);
    if (numerator.high != 0 || denominator.high != 0) return std::nullopt;
    return Count{numerator.low, denominator.low};
}

bool IsTimes(std::string_view lower) { return lower == "x" || lower == "\u00d7"; }

// A word that cannot be a count and must not pass as one: "1e308g", "0x10g", "NaN", "+5g".
AmountTrouble MalformedNumber(std::string_view word, bool before_unit) {
    const std::string lower = Lower(word);
    std::size_t i = 0;
    if (!lower.empty() && (lower[0] == '-' || lower[0] == '+')) {
        if (lower.size() > 1 && (IsDigit(lower[1]) || lower[1] == '.')) {
            return lower[0] == '-' ? AmountTrouble::kOutOfRange : AmountTrouble::kNotANumber;
        }
        return AmountTrouble::kNone;
    }
    if (lower.starts_with("0x") && lower.size() > 2 &&
        std::string_view("0123456789abcdef").find(lower[2]) != std::string_view::npos) {
        return AmountTrouble::kNotANumber;
    }
    while (i < lower.size() && (IsDigit(lower[i]) || lower[i] == '.')) ++i;
    if (i > 0 && i + 1 < lower.size() && lower[i] == 'e' &&
        (IsDigit(lower[i + 1]) || ((lower[i + 1] == '-' || lower[i + 1] == '+') && i + 2 < lower.size()))) {
        return AmountTrouble::kNotANumber;
    }
    if (before_unit && (lower == "nan" || lower == "inf" || lower == "infinity")) return AmountTrouble::kNotANumber;
    return AmountTrouble::kNone;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A count and a unit (or serving words) from lexeme i; fills the phrase's amount, or its trouble.
// Answers whether an amount was read; i moves past it.
bool ReadAmountAt(const Reader& r, std::size_t& i, AmountPhrase& phrase, bool allow_serving_words,
                  bool food_follows = true) {
    const std::size_t start = i;
    bool in_words = false;
    std::optional<ParsedNumber> count = r.CountAt(i, in_words);
    if (!count) return false;
    // "7up", "3musketeers": a number glued to letters that are no unit is part of a name.
    if (!in_words && count->trouble == AmountTrouble::kNone && r.GluedToNext(i - 1)) {
        std::size_t probe = i;
        const bool unit_follows = r.UnitAt(probe).has_value() || IsTimes(r.LowerAt(i));
        if (!unit_follows) {
            i = start;
            return false;
        }
    }
    auto fail = [&](AmountTrouble trouble, std::size_t end) {
        phrase.trouble = trouble;
        const std::size_t last = std::min(end, r.lexemes.size()) - 1;
        phrase.trouble_text =
            std::string(r.text.substr(r.lexemes[start].begin, r.lexemes[last].end - r.lexemes[start].begin));
        return true;
    };
    if (count->trouble != AmountTrouble::kNone) {
        std::size_t end = i;
        std::size_t probe = end;
        if (r.UnitAt(probe)) end = probe;  // name the unit too: "1,500 g"
        return fail(count->trouble, end);
    }
    Count total = count->count;
    if (i < r.lexemes.size() && IsTimes(r.LowerAt(i))) {
        ++i;
        bool words = false;
        const std::optional<ParsedNumber> times = r.CountAt(i, words);
        if (!times) return fail(AmountTrouble::kNoCountAfterTimes, i);
        if (times->trouble != AmountTrouble::kNone) return fail(times->trouble, i);
        const std::optional<Count> product = Times(total, times->count);
        if (!product) return fail(AmountTrouble::kOutOfRange, i);
        total = *product;
    }
    if (total.numerator == 0) {
        std::size_t end = i;
        r.UnitAt(end);
        return fail(AmountTrouble::kOutOfRange, end);
    }
    phrase.count = total;
    phrase.count_typed = true;
    phrase.count_in_words = in_words;
    std::size_t after_unit = i;
    phrase.unit = r.UnitAt(after_unit);
    // The words that may name a serving: after a unit a food's servings may qualify it ("cup sliced").
    std::vector<std::string> words;
    std::size_t next = i;
    if (phrase.unit) {
        next = after_unit;
        if (!phrase.unit->serving_word.empty()) words.emplace_back(phrase.unit->serving_word);
    }
    const std::size_t least = words.size();
    std::vector<std::size_t> begins;
    auto begin_of = [&](std::size_t k) { return k < r.lexemes.size() ? r.lexemes[k].begin : r.text.size(); };
    for (std::size_t k = 0; k < least; ++k) begins.push_back(kNone);
    begins.push_back(begin_of(next));
    if (allow_serving_words && (!phrase.unit || !phrase.unit->serving_word.empty())) {
        std::size_t k = next;
        const std::size_t food_words = food_follows ? 1 : 0;
        while (words.size() < kMostServingWords && k + food_words < r.lexemes.size() && r.StartsWord(k) &&
               !r.lexemes[k].number && r.LowerAt(k) != "of" && (k + 1 == r.lexemes.size() || r.StartsWord(k + 1))) {
            words.emplace_back(r.At(k));
            ++k;
            begins.push_back(begin_of(k));
        }
        // "2 slices of toast": the food follows "of", the words before it name the serving.
        if (k < r.lexemes.size() && r.LowerAt(k) == "of" && words.size() > least) {
            phrase.of_follows = true;
            begins.back() = begin_of(k + 1);
        }
    }
    if (phrase.unit && phrase.unit->serving_word.empty() && next < r.lexemes.size() && r.LowerAt(next) == "of") {
        begins.back() = begin_of(next + 1);  // "100 g of rice"
    }
    if (phrase.unit && !phrase.unit->serving_word.empty() && words.size() == least && next < r.lexemes.size() &&
        r.LowerAt(next) == "of") {
        begins.back() = begin_of(next + 1);  // "a cup of rice"
    }
    phrase.serving_words = std::move(words);
    phrase.food_begin = std::move(begins);
    // The amount as typed: the count and the unit, the serving words being the food's to settle.
    const std::size_t amount_end = phrase.unit ? after_unit : i;
    phrase.amount_text =
        std::string(r.text.substr(r.lexemes[start].begin, r.lexemes[amount_end - 1].end - r.lexemes[start].begin));
    i = amount_end;
    return true;
}

}  // namespace

AmountPhrase ReadAmountPhrase(std::string_view item, bool food_follows) {
    item = Trimmed(item);
    AmountPhrase phrase;
    phrase.food_end = item.size();
    Reader r{item, LexemesOf(item)};
    if (r.lexemes.empty()) {
        phrase.trouble = AmountTrouble::kNoAmount;
        phrase.food_begin = {0};
        return phrase;
    }
    auto malformed = [&](std::size_t word_start) {
        const std::string_view word = r.WordAt(word_start);
        std::size_t after = word_start;
        while (r.GluedToNext(after)) ++after;
        ++after;
        std::size_t probe = after;
        const bool unit_follows = r.UnitAt(probe).has_value();
        const AmountTrouble trouble = MalformedNumber(word, unit_follows);
        if (trouble == AmountTrouble::kNone) return false;
        phrase.trouble = trouble;
        phrase.trouble_text = unit_follows
                                  ? std::string(item.substr(r.lexemes[word_start].begin,
                                                            r.lexemes[probe - 1].end - r.lexemes[word_start].begin))
                                  : std::string(word);
        return true;
    };
    if (malformed(0)) return phrase;
    std::size_t i = 0;
    if (ReadAmountAt(r, i, phrase, true, food_follows)) {
        if (!food_follows && phrase.trouble == AmountTrouble::kNone && phrase.food_begin.back() != item.size()) {
            // More than an amount: a second one ("2 cups 200g"), or words that name no serving.
            const std::string_view rest = item.substr(phrase.food_begin.back());
            phrase.trouble = SecondAmountIn(rest) ? AmountTrouble::kTwoAmounts : AmountTrouble::kNoAmount;
            phrase.trouble_text = std::string(item);
        }
        return phrase;
    }
    if (!food_follows) {
        std::size_t probe = 0;
        phrase.trouble = r.UnitAt(probe) ? AmountTrouble::kUnitAlone : AmountTrouble::kNoAmount;
        phrase.trouble_text = std::string(item);
        return phrase;
    }
    // "apple pie 150g": an amount with a unit that ends the item.
    const std::size_t n = r.lexemes.size();
    for (std::size_t s = n > 5 ? n - 5 : 1; s < n; ++s) {
        if (!r.StartsWord(s)) continue;
        if (malformed(s)) return phrase;
        AmountPhrase tail;
        std::size_t j = s;
        if (!ReadAmountAt(r, j, tail, false)) continue;
        if (tail.trouble != AmountTrouble::kNone) return tail;
        if (j != n || !tail.unit) continue;
        tail.amount_at_end = true;
        tail.food_begin = {0};
        if (!tail.unit->serving_word.empty()) tail.food_begin = {kNone, 0};
        if (!tail.unit->serving_word.empty()) tail.serving_words = {std::string(tail.unit->serving_word)};
        tail.food_end = r.lexemes[s].begin;
        return tail;
    }
    phrase.food_begin = {0};
    std::size_t probe = 0;
    phrase.trouble = r.UnitAt(probe) ? AmountTrouble::kUnitAlone : AmountTrouble::kNoAmount;
    if (phrase.trouble == AmountTrouble::kUnitAlone) {
        phrase.trouble_text = std::string(item.substr(0, r.lexemes[probe - 1].end));
    }
    return phrase;
}

bool SecondAmountIn(std::string_view food) {
    food = Trimmed(food);
    if (food.empty()) return false;
    Reader r{food, LexemesOf(food)};
    if (r.lexemes.empty()) return false;
    if (MalformedNumber(r.WordAt(0), true) != AmountTrouble::kNone) return true;
    AmountPhrase head;
    std::size_t i = 0;
    if (ReadAmountAt(r, i, head, false) && (head.unit || head.trouble != AmountTrouble::kNone)) return true;
    // Anywhere after the start, too: "apple pie 330 ml coca cola" is two items without a comma, never
    // the apple pie alone. No record's name holds a number with a unit.
    const std::size_t n = r.lexemes.size();
    for (std::size_t s = 1; s < n; ++s) {
        if (!r.StartsWord(s) || !r.lexemes[s].number) continue;
        AmountPhrase inner;
        std::size_t j = s;
        if (ReadAmountAt(r, j, inner, false) && inner.unit) return true;
    }
    return false;
}

bool BeginsWithNumber(std::string_view food) {
    food = Trimmed(food);
    if (food.empty()) return false;
    Reader r{food, LexemesOf(food)};
    return !r.lexemes.empty() && r.lexemes[0].number && !r.GluedToNext(0);
}

std::optional<std::uint64_t> ScaledMicroUnits(const Count& count, std::uint64_t micro_numerator,
                                              std::uint64_t micro_denominator) {
    if (count.numerator == 0 || count.denominator == 0 || micro_numerator == 0 || micro_denominator == 0) {
        return std::nullopt;
    }
    const Wide product = Multiply(count.numerator, micro_numerator);
    const Wide divisor = Multiply(count.denominator, micro_denominator);
    if (divisor.high != 0) return std::nullopt;
    const std::optional<std::uint64_t> result = DivideRounded(product, divisor.low, kLargestAmountMicroUnits);
    if (!result || *result == 0) return std::nullopt;
    return result;
}

std::optional<Count> TimesCount(const Count& a, const Count& b) { return Times(a, b); }

std::string CountText(const Count& count) {
    if (count.denominator == 0) return "?";
    // Powers of ten as decimals, other fractions as they are.
    std::uint64_t d = count.denominator;
    while (d % 10 == 0) d /= 10;
    if (d == 1) {
        const std::optional<std::uint64_t> micro = ScaledMicroUnits(count, kMicro, 1);
        if (micro) return MicroText(*micro);
    }
    const std::uint64_t whole = count.numerator / count.denominator;
    const std::uint64_t rest = count.numerator % count.denominator;
    if (rest == 0) return std::to_string(whole);
    return (whole ? std::to_string(whole) + " " : "") + std::to_string(rest) + "/" + std::to_string(count.denominator);
}

std::string MicroText(std::uint64_t micro_units) {
    std::string text = std::to_string(micro_units / kMicro);
    if (const std::uint64_t fraction = micro_units % kMicro; fraction != 0) {
        std::string digits = std::to_string(kMicro + fraction).substr(1);
        while (digits.back() == '0') digits.pop_back();
        text += "." + digits;
    }
    return text;
}

std::string UnitSizeText(const Unit& unit) {
    const Count one{1, 1};
    const std::uint64_t micro = ScaledMicroUnits(one, unit.micro_numerator, unit.micro_denominator).value_or(0);
    // Three decimals are enough to check a figure by: 236.588 ml.
    const std::uint64_t rounded = (micro + 500) / 1000 * 1000;
    std::string system;
    switch (unit.system) {
        case UnitSystem::kUs:
            system = "US ";
            break;
        case UnitSystem::kImperial:
            system = "imperial ";
            break;
        case UnitSystem::kMetric:
            system = "metric ";
            break;
        case UnitSystem::kNone:
            break;
    }
    return system + std::string(unit.name) + " of " + MicroText(rounded) + (unit.volume ? " ml" : " g");
}

std::string ServingKey(const std::vector<std::string>& words) {
    std::string key;
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::string word = Lower(words[w]);
        while (!word.empty() && (word.back() == '.' || word.back() == ',')) word.pop_back();
        // "a standard glass": the serving is the glass.
        if (word.empty() || word == "standard" || word == "regular" || word == "normal" || word == "usual") continue;
        if (const UnitWord* unit = UnitWordOf(word); unit && !unit->us_or_fixed->serving_word.empty()) {
            word = std::string(unit->us_or_fixed->serving_word);
        } else if (word == "fl" && w + 1 < words.size()) {
            continue;  // "fl oz" follows
        } else if (word.size() > 3 && (word.ends_with("ches") || word.ends_with("shes") || word.ends_with("sses") ||
                                       word.ends_with("xes"))) {
            word.resize(word.size() - 2);  // pouches, dishes, glasses, boxes
        } else if (word.size() > 3 && word.ends_with("ies")) {
            word.resize(word.size() - 3);
            word += 'y';  // patties
        } else if (word.size() > 2 && word.ends_with('s') && !word.ends_with("ss") && !word.ends_with("us")) {
            word.pop_back();
        }
        if (word == "oz" && !key.empty() && key.ends_with("fl")) {
            key += " oz";
            continue;
        }
        if (w > 0 && Lower(words[w - 1]) == "fl" && word == "oz") word = "fl oz";
        if (!key.empty()) key += ' ';
        key += word;
    }
    return key;
}

const std::vector<UnitSpelling>& UnitSpellings() {
    static const std::vector<UnitSpelling> spellings = [] {
        std::vector<UnitSpelling> s;
        for (const UnitWord& w : UnitWords()) {
            if (w.word == "floz") continue;
            s.push_back({w.word, *w.us_or_fixed});
        }
        s.push_back({"fl oz", kUsFluidOunce});
        s.push_back({"fluid ounce", kUsFluidOunce});
        return s;
    }();
    return spellings;
}

std::optional<Unit> ReadUnit(std::string_view text) {
    text = Trimmed(text);
    Reader r{text, LexemesOf(text)};
    std::size_t i = 0;
    std::optional<Unit> unit = r.UnitAt(i);
    if (!unit || i != r.lexemes.size()) return std::nullopt;
    return unit;
}

}  // namespace kelvoran::host
