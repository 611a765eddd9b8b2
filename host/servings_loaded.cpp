// Servings loaded at run time: the browser's module has no table compiled in, to keep the page's first
// visit small, and its host passes the table's text (gen_food_servings.py --text) when it needs it.
// Until then every record has no servings, and meals take units of fixed size only.
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "host/serving.h"

namespace kelvoran {

namespace {

struct LoadedTable {
    std::string text;  // the servings' words and sources point into it
    std::vector<FoodServing> servings;
    std::vector<std::uint32_t> first;  // record i's servings are servings[first[i]] up to servings[first[i + 1]]
};

std::unique_ptr<LoadedTable>& Loaded() {
    static std::unique_ptr<LoadedTable> table;
    return table;
}

// The next tab-separated field of line, taken from its front.
std::string_view NextField(std::string_view& line) {
    const std::size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    line = tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1);
    return field;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::span<const FoodServing> ServingsOf(std::int32_t index) {
    const auto& table = Loaded();
    if (!table || index < 0 || static_cast<std::size_t>(index) + 1 >= table->first.size()) return {};
    const auto at = static_cast<std::size_t>(index);
    return std::span<const FoodServing>(table->servings).subspan(table->first[at], table->first[at + 1] - table->first[at]);
}

namespace host {

bool ServingsCompiledIn() { return false; }

// One line a serving: index, serving, amount in millionths, g or ml, source; in index order; lines
// that begin with "#" are notes.
bool LoadServings(std::string_view text, std::int32_t record_count) {
    if (record_count < 0) return false;
    auto table = std::make_unique<LoadedTable>();
    table->text = std::string(text);
    table->first.assign(static_cast<std::size_t>(record_count) + 1, 0);
    std::string_view rest = table->text;
    std::int32_t previous = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        std::int32_t index = -1;
        FoodServing serving{};
        if (!ReadNumber(NextField(line), index) || index < previous || index >= record_count) return false;
        serving.serving = NextField(line);
        if (serving.serving.empty() || !ReadNumber(NextField(line), serving.micro_amount) ||
            serving.micro_amount == 0) {
            return false;
        }
        const std::string_view unit = NextField(line);
        if (unit != "g" && unit != "ml") return false;
        serving.volume = unit == "ml";
        serving.source = NextField(line);
        if (!line.empty()) return false;
        table->servings.push_back(serving);
        ++table->first[static_cast<std::size_t>(index) + 1];
        previous = index;
    }
    for (std::size_t i = 1; i < table->first.size(); ++i) table->first[i] += table->first[i - 1];
    Loaded() = std::move(table);
    ForgetServingWords();
    return true;
}

}  // namespace host

}  // namespace kelvoran
