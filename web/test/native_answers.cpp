// The native answers the module's must equal. Reads one case a line from stdin:
//     KIND START HEX
// KIND is get, find, filter, search (forgiving, one text), search-terms (forgiving, ";"-closed terms,
// a tail no ";" closes refused, as the package reads a query) or rank (the ranked search); a search's kind may end in :name or :category for the field
// it looks in. START is the index to start from; HEX the text's UTF-16 units, four hex digits each
// (any units, lone surrogates too). Writes one line a case: the library's answer as HEX, or for the
// searches a JSON object {"indices":[...],"contains":[0|1,...] (a ranked row answered only as containing the text),"spans":[[begin,end,...],...],"unknown":"HEX","words":
// [["HEX",match,"HEX"],...]}, the unknown words each followed by a line feed, each word typed, how it
// was read and what as, "corrections":[["HEX","HEX"],...], "some_words":0|1 (the best rows hold only some of the food words); or, for any kind but get, meal, line and amount, {"refused":true} for a text the host interface refuses. KIND meal sums the
// items of HEX, separated by ";", as host/meal.h does: {"items":[[index,"problem",kcal,kJ,"note"],...],
// "kcal":K,"kJ":J,"missing":M}, a problem named as the interface names it, the note of a conversion;
// KIND line the same for HEX read as one line of items. KIND amount reads HEX as an amount for the
// record at START, as get --amount does: {"problem":"problem","amount":micro-units,"volume":0|1,
// "kcal":K,"kJ":J,"refused":B}, B whether --amount refuses the text before any record is known.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/amount_text.h"
#include "host/forgiving_search.h"
#include "host/meal.h"
#include "host/query_terms.h"
#include "host/ranked_search.h"
#include "host/search_notes.h"
#include "host/text_validation.h"
#include "host/utf.h"
#include "lookup/food_picker.h"

using namespace kelvoran::host;

namespace {

WideString FromHex(const std::string& hex) {
    WideString text;
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
        text += static_cast<KelvoranWideChar>(std::stoul(hex.substr(i, 4), nullptr, 16));
    }
    return text;
}

std::string ToHex(WideView text) {
    std::string hex;
    char unit[8];
    for (const KelvoranWideChar c : text) {
        std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
        hex += unit;
    }
    return hex;
}

// The field a kind names after its ":", the whole record when it names none; nothing for another name.
std::optional<SearchField> FieldOf(const std::string& kind) {
    const std::size_t colon = kind.find(':');
    if (colon == std::string::npos) return SearchField::kRecord;
    const std::string name = kind.substr(colon + 1);
    if (name == "name") return SearchField::kName;
    if (name == "category") return SearchField::kCategory;
    return std::nullopt;
}

WideString Utf16Of(const std::u32string& points) {
    WideString units;
    for (const char32_t c : points) AppendUtf16(units, c);
    return units;
}

// As the host interface names them: a text that is not UTF-8 never reaches a meal there.
const char* ProblemName(MealProblem problem) {
    return problem == MealProblem::kNotUtf8 ? "no-food" : kelvoran::host::MealProblemName(problem);
}

std::string MealAnswer(const RankedSearch& ranked, const WideString& text, bool one_line) {
    Meal meal(ranked);
    std::vector<MealItem> items;
    if (one_line) {
        items = meal.ReadLine(Utf16ToUtf8(text));
    } else {
        for (std::size_t begin = 0; begin <= text.size();) {
            std::size_t end = text.find(u';', begin);
            if (end == WideString::npos) end = text.size();
            items.push_back(meal.Read(Utf16ToUtf8(WideView(text).substr(begin, end - begin))));
            begin = end + 1;
        }
    }
    std::string json = "{\"items\":[";
    for (MealItem& item : items) {
        meal.Add(item);
        const auto& in_kind = item.in_record_kind;
        const std::string note =
            in_kind.grams_per_litre != 0 ? ConversionNote(in_kind.amount, in_kind.grams_per_litre) : "";
        json += std::string(json.back() == '[' ? "[" : ",[") + std::to_string(item.index) + ",\"" +
                ProblemName(item.problem) + "\"," + std::to_string(item.summed() ? item.kilocalories.Rounded() : 0) +
                "," + std::to_string(item.summed() ? item.kilojoules.Rounded() : 0) + ",\"" + note + "\"]";
    }
    return json + "],\"kcal\":" + std::to_string(meal.kilocalories().Rounded()) +
           ",\"kJ\":" + std::to_string(meal.kilojoules().Rounded()) +
           ",\"missing\":" + std::to_string(meal.missing_count()) + "}";
}

std::string AmountAnswer(const ForgivingSearch& search, std::int32_t index, const WideString& text) {
    MealItem item;
    if (index >= 0 && index < search.record_count()) {
        item = AmountOfRecord(Utf16ToUtf8(text), index, search.record(index));
    } else {
        item.problem = MealProblem::kNoFood;
    }
    return "{\"problem\":\"" + std::string(ProblemName(item.problem)) + "\",\"amount\":" +
           std::to_string(item.amount.micro_units) + ",\"volume\":" + (item.amount.volume ? "1" : "0") +
           ",\"kcal\":" + std::to_string(item.summed() ? item.kilocalories.Rounded() : 0) +
           ",\"kJ\":" + std::to_string(item.summed() ? item.kilojoules.Rounded() : 0) +
           ",\"refused\":" +
           (AmountAloneProblem(Utf16ToUtf8(text)) != MealProblem::kNone ? "true" : "false") + "}";
}

std::string SearchAnswer(const std::vector<std::int32_t>& indices, const std::vector<std::vector<RecordSpan>>& spans,
                         WideView unknown, const std::vector<QueryWord>& words = {},
                         const std::vector<bool>& contains_only = {}, bool some_words = false) {
    std::string json = "{\"indices\":[";
    for (std::size_t i = 0; i < indices.size(); ++i) json += (i > 0 ? "," : "") + std::to_string(indices[i]);
    json += "],\"contains\":[";
    for (std::size_t i = 0; i < contains_only.size(); ++i) json += std::string(i > 0 ? "," : "") + (contains_only[i] ? "1" : "0");
    json += "],\"spans\":[";
    for (std::size_t i = 0; i < spans.size(); ++i) {
        json += i > 0 ? ",[" : "[";
        for (std::size_t j = 0; j < spans[i].size(); ++j) {
            json += (j > 0 ? "," : "") + std::to_string(spans[i][j].begin) + "," + std::to_string(spans[i][j].end);
        }
        json += "]";
    }
    json += "],\"unknown\":\"" + ToHex(unknown) + "\",\"words\":[";
    for (std::size_t i = 0; i < words.size(); ++i) {
        json += (i > 0 ? ",[\"" : "[\"") + ToHex(Utf16Of(words[i].typed)) + "\"," +
                std::to_string(static_cast<int>(words[i].match)) + ",\"" + ToHex(Utf16Of(words[i].read_as)) + "\"]";
    }
    json += "],\"corrections\":[";
    const auto corrections = CorrectionsOf(words);
    for (std::size_t i = 0; i < corrections.size(); ++i) {
        json += (i > 0 ? ",[\"" : "[\"") + ToHex(Utf16Of(corrections[i].typed)) + "\",\"" +
                ToHex(Utf16Of(corrections[i].read_as)) + "\"]";
    }
    return json + "],\"some_words\":" + (some_words ? "1" : "0") + "}";
}

}  // namespace

int main() {
    const ForgivingSearch search;
    const RankedSearch ranked;
    std::string kind, hex;
    long start = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::size_t first = line.find(' ');
        const std::size_t second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            std::cerr << "kelvoran_web_answers: a line is KIND START HEX\n";
            return 2;
        }
        kind = line.substr(0, first);
        start = std::stol(line.substr(first + 1, second - first - 1));
        const WideString text = FromHex(line.substr(second + 1));
        const auto index = static_cast<std::int32_t>(start);
        const std::string base = kind.substr(0, kind.find(':'));
        const std::optional<SearchField> field = FieldOf(kind);
        std::vector<std::int32_t> indices;
        std::vector<std::vector<RecordSpan>> spans;
        if (base == "meal" || base == "line") {
            std::cout << MealAnswer(ranked, text, base == "line") << '\n';
        } else if (base == "amount") {
            std::cout << AmountAnswer(search, index, text) << '\n';
        } else if (base == "get") {
            std::cout << ToHex(FoodPicker(index)) << '\n';
        } else if (FindTextProblem(std::u16string_view(text.data(), text.size()))) {
            std::cout << "{\"refused\":true}\n";  // every door holds its texts to the rule, the lookups' too
        } else if (base == "find") {
            std::cout << ToHex(FoodPickerText(text.c_str(), index)) << '\n';
        } else if (base == "filter") {
            std::cout << ToHex(FoodPickerFilter(text.c_str(), index)) << '\n';
        } else if ((base == "search" || base == "search-terms") && field) {
            const std::u32string points = Utf16ToUtf32(text);
            const QueryTerms terms = ReadTerms(points, TermPolicy::kClosed);
            if (base == "search-terms" && !terms.unclosed.empty()) {
                std::cout << "{\"refused\":true}\n";
                continue;
            }
            const SearchQuery query = base == "search" ? SearchQuery::Text(points) : SearchQuery::Terms(terms.terms);
            for (const SearchMatch& match : search.All(query, index, *field)) {
                indices.push_back(match.index);
                spans.push_back(match.spans);
            }
            std::cout << SearchAnswer(indices, spans, {}) << '\n';
        } else if (base == "rank" && field) {
            const RankedAnswer answer = ranked.Search(Utf16ToUtf32(text), {.from = index, .field = *field});
            std::vector<bool> contains_only;
            for (const RankedMatch& match : answer.matches) {
                indices.push_back(match.index);
                spans.push_back(match.spans);
                contains_only.push_back(match.contains_only);
            }
            WideString unknown;
            for (const std::u32string& word : answer.unknown_words) {
                for (const char32_t c : word) AppendUtf16(unknown, c);
                unknown += u'\n';
            }
            std::cout << SearchAnswer(indices, spans, unknown, answer.words, contains_only, answer.SomeWordsOnly()) << '\n';
        } else {
            std::cerr << "kelvoran_web_answers: unknown kind " << kind << '\n';
            return 2;
        }
    }
    return 0;
}
