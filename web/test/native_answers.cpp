// The native answers the module's must equal. Reads one case a line from stdin:
//     KIND START HEX
// KIND is get, find, filter, search (forgiving, one text) or search-terms (forgiving, the filter's
// grammar); HEX the text's UTF-16 units, four hex digits each (any units, lone surrogates too).
// Writes one line a case: the library's answer as HEX, or for the searches the indices found,
// separated by commas.
#include <cstdio>
#include <iostream>
#include <string>

#include "host/forgiving_search.h"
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

}  // namespace

int main() {
    const ForgivingSearch search;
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
        if (kind == "get") {
            std::cout << ToHex(FoodPicker(index)) << '\n';
        } else if (kind == "find") {
            std::cout << ToHex(FoodPickerText(text.c_str(), index)) << '\n';
        } else if (kind == "filter") {
            std::cout << ToHex(FoodPickerFilter(text.c_str(), index)) << '\n';
        } else if (kind == "search" || kind == "search-terms") {
            const std::u32string points = Utf16ToUtf32(text);
            const SearchQuery query = kind == "search" ? SearchQuery::Text(points) : SearchQuery::Filter(points);
            std::string indices;
            for (const SearchMatch& match : search.All(query, index)) {
                if (!indices.empty()) indices += ',';
                indices += std::to_string(match.index);
            }
            std::cout << indices << '\n';
        } else {
            std::cerr << "kelvoran_web_answers: unknown kind " << kind << '\n';
            return 2;
        }
    }
    return 0;
}
