// A plain scan over the records as FoodPicker gives them, for ASCII search texts.
#pragma once

#include <string>
#include <vector>

#include "food_data/food_facts.h"
#include "answers.h"
#include "lookup/food_picker.h"

namespace kelvoran::testing {

inline std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

inline bool Holds(const std::string& record, const std::string& ascii_text) {
    return AsciiUpper(record).find(AsciiUpper(ascii_text)) != std::string::npos;
}

// Indices of the records that hold every ';'-closed term.
inline std::vector<int> PlainFilter(const std::string& query) {
    std::vector<std::string> terms;
    std::string term;
    for (const char c : query) {
        if (c == ';') {
            terms.push_back(term);
            term.clear();
        } else {
            term += c;
        }
    }
    std::vector<int> indices;
    for (int i = 0; i <= kelvoran::kLastFoodIndex; ++i) {
        const std::string record = Utf8(FoodPicker(i));
        bool all = true;
        for (const std::string& t : terms) all = all && Holds(record, t);
        if (all) indices.push_back(i);
    }
    return indices;
}

inline std::vector<int> PlainFind(const std::string& text) { return PlainFilter(text + ";"); }

// Every hit of a lookup, listed the way hosts do: resume one past each hit.
template <typename Lookup>
std::vector<int> Listing(Lookup lookup, const host::WideString& text) {
    std::vector<int> indices;
    for (int start = 0;;) {
        const std::string answer = Utf8(lookup(text.c_str(), start));
        if (answer == "NOT FOUND!") break;
        const int index = std::stoi(answer.substr(0, answer.find('-')));
        if (index < start || answer != HitText(index, Utf8(FoodPicker(index)))) {
            ADD_FAILURE() << "bad hit " << answer << " from " << start;
            break;
        }
        indices.push_back(index);
        start = index + 1;
    }
    return indices;
}

}  // namespace kelvoran::testing
