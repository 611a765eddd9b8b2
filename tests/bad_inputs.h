// Inputs no host should send, each with the answer the library defines for it.
// Expected answers come from the records (through plain scans) or are fixed texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "answers.h"
#include "food_data/food_facts.h"
#include "plain_scan.h"

namespace kelvoran::testing {

enum class Lookup { kFoodPicker, kFoodPickerText, kFoodPickerFilter };

struct BadInput {
    std::string what;
    Lookup lookup;
    std::optional<host::WideString> text;  // none: a null pointer (ignored by FoodPicker)
    std::int32_t start;
    std::string answer;  // UTF-8
};

inline const KelvoranWideChar* Call(const BadInput& input) {
    const KelvoranWideChar* text = input.text ? input.text->c_str() : nullptr;
    switch (input.lookup) {
        case Lookup::kFoodPicker:
            return FoodPicker(input.start);
        case Lookup::kFoodPickerText:
            return FoodPickerText(text, input.start);
        case Lookup::kFoodPickerFilter:
            return FoodPickerFilter(text, input.start);
    }
    return nullptr;
}

// Texts of more than this many code units are the table's largest.
inline constexpr std::size_t kLargeUnits = 1 << 16;

inline const std::vector<BadInput>& BadInputs() {
    static const std::vector<BadInput> inputs = [] {
        constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
        constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
        constexpr std::size_t kMegabyteUnits = (1 << 20) / sizeof(KelvoranWideChar);
        const std::string not_found = "NOT FOUND!";
        const auto record = [](std::int32_t index) { return Utf8(FoodPicker(index)); };
        const auto hit = [&](std::int32_t index) { return HitText(index, record(index)); };
        // The answer of a search from start, from a plain scan of the records (a to z ignore case).
        const auto first = [&](const std::string& query, std::int32_t start) {
            for (const int index : PlainFilter(query)) {
                if (index >= start) return hit(index);
            }
            return not_found;
        };
        const auto repeat = [](const host::WideString& text, std::size_t times) {
            host::WideString out;
            for (std::size_t i = 0; i < times; ++i) out += text;
            return out;
        };
        const auto numbered_terms = [](int count) {
            host::WideString out;
            for (int i = 0; i < count; ++i) out += Wide(std::to_string(i) + ";");
            return out;
        };
        using L = Lookup;
        const host::WideString pair = u"\U0001F34E";  // one character beyond U+FFFF

        std::vector<BadInput> table = {
            // Starts at and past both ends; a negative start counts as 0.
            {"minus the last index is no index", L::kFoodPicker, {}, -kLastFoodIndex, "Out of range"},
            {"smallest start + 1", L::kFoodPicker, {}, kMin + 1, "Out of range"},
            {"largest start - 1", L::kFoodPicker, {}, kMax - 1, "Out of range"},
            {"start 2^16", L::kFoodPicker, {}, 1 << 16, "Out of range"},
            {"empty text from minus the last index", L::kFoodPickerText, u"", -kLastFoodIndex, hit(0)},
            {"text from the smallest start", L::kFoodPickerText, u"juice", kMin, first("juice;", 0)},
            {"text from the largest start", L::kFoodPickerText, u"", kMax, not_found},
            {"query from minus the last index", L::kFoodPickerFilter, u"honey;", -kLastFoodIndex, first("honey;", 0)},
            {"query from the smallest start + 1", L::kFoodPickerFilter, u"juice;apple;", kMin + 1,
             first("juice;apple;", 0)},
            {"query from the largest start", L::kFoodPickerFilter, u";", kMax, not_found},
            // Null texts, also with the extreme starts.
            {"null text from the smallest start", L::kFoodPickerText, {}, kMin, not_found},
            {"null text from -1", L::kFoodPickerText, {}, -1, not_found},
            {"null text from the largest start", L::kFoodPickerText, {}, kMax, not_found},
            {"null query from the smallest start", L::kFoodPickerFilter, {}, kMin, not_found},
            {"null query from the last index", L::kFoodPickerFilter, {}, kLastFoodIndex, not_found},
            // Surrogates and U+FFFF narrow to '?', which no record holds.
            {"lone high surrogate", L::kFoodPickerText, u"\xD800", 0, first("?;", 0)},
            {"lone low surrogate inside a word", L::kFoodPickerText, u"app\xDC00le", 0, first("app?le;", 0)},
            {"low before high", L::kFoodPickerText, u"\xDC00\xD800", 0, first("??;", 0)},
            {"lone high surrogate at the end", L::kFoodPickerText, u"juice\xDBFF", 0, first("juice?;", 0)},
            {"surrogate pair", L::kFoodPickerText, u"pine" + pair, 0, first("pine?;", 0)},
            {"U+FFFF", L::kFoodPickerText, u"\uFFFF", 0, first("?;", 0)},
            {"lone surrogate as a term", L::kFoodPickerFilter, u"juice;\xDFFF;", 0, first("juice;?;", 0)},
            {"surrogate pair after the last ';'", L::kFoodPickerFilter, u"pine;" + pair, 0, first("pine;", 0)},
            {"U+FFFF after the last ';'", L::kFoodPickerFilter, u"canned;\uFFFF", 3, first("canned;", 3)},
            {"U+FFFF as a term", L::kFoodPickerFilter, u"canned;\uFFFF;", 0, first("canned;?;", 0)},
            // Characters outside Windows-1252: a C1 control looking like the byte of the apostrophe,
            // a letter the code page lacks, and an unassigned byte's control, which no record holds.
            {"U+0092 is not the apostrophe", L::kFoodPickerText, u"Pig\u0092s", 0, first("Pig?s;", 0)},
            {"o with macron", L::kFoodPickerText, u"R\u014Dsti", 0, first("R?sti;", 0)},
            {"CJK term", L::kFoodPickerFilter, u"\u4E2D;potato;", 0, first("?;potato;", 0)},
            {"unassigned byte 0x81", L::kFoodPickerText, u"\u0081", 0, first("\u0081;", 0)},
            // Texts of a megabyte.
            {"1 MB of surrogate pairs", L::kFoodPickerText, repeat(pair, kMegabyteUnits / 2), 0, not_found},
            {"1 MB of lone surrogates", L::kFoodPickerText, repeat(u"\xD800", kMegabyteUnits), 0, not_found},
            {"1 MB query without ';'", L::kFoodPickerFilter, repeat(u"x", kMegabyteUnits), 2000, hit(2000)},
            {"1 MB after the last term", L::kFoodPickerFilter, u"pine;" + repeat(u"\xD800", kMegabyteUnits), 0,
             first("pine;", 0)},
            {"1 MB term", L::kFoodPickerFilter, repeat(u"e", kMegabyteUnits) + u";", 0, not_found},
            // 100,000 terms.
            {"100,000 terms of two kinds", L::kFoodPickerFilter, repeat(u"pine;canned;", 50000), 0,
             first("pine;canned;", 0)},
            // 0;1;...;99999; : a record holding them all would hold 10000 and 99999, which none does.
            {"100,000 distinct terms", L::kFoodPickerFilter, numbered_terms(100000), 0, first("10000;99999;", 0)},
            {"100,002 terms met by the first record", L::kFoodPickerFilter, repeat(u"Canned;c;,;", 100000 / 3 + 1), 0,
             first("Canned;c;,;", 0)},
            // Queries of nothing but ';': empty terms, held by every record.
            {"one ';'", L::kFoodPickerFilter, u";", kLastFoodIndex, hit(kLastFoodIndex)},
            {"20 ';'", L::kFoodPickerFilter, repeat(u";", 20), 100, hit(100)},
            {"21 ';'", L::kFoodPickerFilter, repeat(u";", 21), 101, hit(101)},
            {"3000 ';'", L::kFoodPickerFilter, repeat(u";", 3000), 1500, hit(1500)},
            {"1 MB of ';'", L::kFoodPickerFilter, repeat(u";", kMegabyteUnits), kLastFoodIndex, hit(kLastFoodIndex)},
            {"1 MB of ';' from the smallest start", L::kFoodPickerFilter, repeat(u";", kMegabyteUnits), kMin, hit(0)},
            {"1 MB of ';' past the end", L::kFoodPickerFilter, repeat(u";", kMegabyteUnits), kFoodCount, not_found},
        };
        return table;
    }();
    return inputs;
}

}  // namespace kelvoran::testing
