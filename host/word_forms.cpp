#include "host/word_forms.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace kelvoran::host {

namespace {

// Plural and singular of the irregular nouns a food list holds or a searcher may type.
constexpr std::pair<std::u32string_view, std::u32string_view> kIrregularPlurals[] = {
    {U"loaves", U"loaf"},     {U"halves", U"half"},    {U"leaves", U"leaf"},       {U"knives", U"knife"},
    {U"calves", U"calf"},     {U"shelves", U"shelf"},  {U"wolves", U"wolf"},       {U"geese", U"goose"},
    {U"mice", U"mouse"},      {U"teeth", U"tooth"},    {U"feet", U"foot"},         {U"children", U"child"},
    {U"men", U"man"},         {U"women", U"woman"},    {U"oxen", U"ox"},           {U"cacti", U"cactus"},
    {U"fungi", U"fungus"},    {U"octopi", U"octopus"}, {U"octopuses", U"octopus"}, {U"potatoes", U"potato"},
    {U"tomatoes", U"tomato"}, {U"mangoes", U"mango"},  {U"dice", U"die"},
};

// Spellings of one word, British beside American, beyond what one or two typos join.
constexpr std::pair<std::u32string_view, std::u32string_view> kSpellingVariants[] = {
    {U"doughnut", U"donut"},     {U"doughnuts", U"donuts"}, {U"kebab", U"kabob"},      {U"kebabs", U"kabobs"},
    {U"ketchup", U"catsup"},     {U"yoghurt", U"yogurt"},   {U"yoghurts", U"yogurts"}, {U"chilli", U"chili"},
    {U"chillies", U"chilies"},   {U"whisky", U"whiskey"},   {U"mould", U"mold"},       {U"racquet", U"racket"},
    {U"aluminium", U"aluminum"}, {U"moussaka", U"musaka"},  {U"sulphur", U"sulfur"},   {U"hummus", U"houmous"},
};

constexpr std::u32string_view kConnectors[] = {U"and", U"&", U"n", U"plus"};
constexpr std::u32string_view kStopWords[] = {U"with", U"of", U"in", U"a", U"an", U"the", U"on", U"for", U"style"};

bool IsVowel(char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u'; }

bool EndsWith(std::u32string_view word, std::u32string_view end) {
    return word.size() >= end.size() && word.substr(word.size() - end.size()) == end;
}

// Whether plural is a regular plural of singular.
bool IsRegularPluralOf(std::u32string_view plural, std::u32string_view singular) {
    // The -y rule below reads the code point before the last, so the singular needs two. A plural
    // must also be longer than its singular, so equal words fail here.
    if (singular.size() < 2 || plural.size() <= singular.size()) return false;
    const std::u32string_view tail = plural.substr(singular.size());
    if (plural.substr(0, singular.size()) == singular && (tail == U"s" || tail == U"es")) return true;
    // berry, berries; but not day, daies
    if (EndsWith(plural, U"ies") && EndsWith(singular, U"y") && !IsVowel(singular[singular.size() - 2]) &&
        plural.substr(0, plural.size() - 3) == singular.substr(0, singular.size() - 1)) {
        return true;
    }
    // half, halves; knife, knives
    if (EndsWith(plural, U"ves")) {
        // The stem is matched against the singular without its ending: knives and knife both leave
        // kni, halves and half both leave hal.
        const std::u32string_view stem = plural.substr(0, plural.size() - 3);
        if ((EndsWith(singular, U"f") && singular.substr(0, singular.size() - 1) == stem) ||
            (EndsWith(singular, U"fe") && singular.substr(0, singular.size() - 2) == stem)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool AreRegularPluralForms(std::u32string_view a, std::u32string_view b) {
    return a != b && (IsRegularPluralOf(a, b) || IsRegularPluralOf(b, a));
}

bool ArePluralForms(std::u32string_view a, std::u32string_view b) {
    if (AreRegularPluralForms(a, b)) return true;
    for (const auto& [plural, singular] : kIrregularPlurals) {
        if ((plural == a && singular == b) || (plural == b && singular == a)) return true;
    }
    return false;
}

// Collects from both tables, as a word may have several forms: octopus gives octopi and octopuses.
// Only listed pairs count, so berry gives nothing. The views point at the tables' literals, so
// they outlive the call.
std::vector<std::u32string_view> ListedFormsOf(std::u32string_view word) {
    std::vector<std::u32string_view> forms;
    for (const auto& [plural, singular] : kIrregularPlurals) {
        if (plural == word) forms.push_back(singular);
        if (singular == word) forms.push_back(plural);
    }
    for (const auto& [british, american] : kSpellingVariants) {
        if (british == word) forms.push_back(american);
        if (american == word) forms.push_back(british);
    }
    return forms;
}

void SingularOf(std::u32string_view word, std::u32string& singular) {
    for (const auto& [plural, one] : kIrregularPlurals) {
        if (plural == word) {
            singular.assign(one);
            return;
        }
    }
    if (word.size() > 4 && EndsWith(word, U"ies")) {
        singular.assign(word.substr(0, word.size() - 3)).push_back(U'y');
        return;
    }
    for (const std::u32string_view end : {U"ches", U"shes", U"sses", U"xes", U"zes", U"oes"}) {
        if (word.size() > end.size() + 1 && EndsWith(word, end)) {
            singular.assign(word.substr(0, word.size() - 2));
            return;
        }
    }
    if (word.size() > 3 && EndsWith(word, U"s") && !EndsWith(word, U"ss") && !EndsWith(word, U"us") &&
        !EndsWith(word, U"is")) {
        singular.assign(word.substr(0, word.size() - 1));
        return;
    }
    singular.assign(word);
}

std::u32string SingularOf(std::u32string_view word) {
    std::u32string singular;
    SingularOf(word, singular);
    return singular;
}

bool AreSpellingVariants(std::u32string_view a, std::u32string_view b) {
    // Whole words only, so a plural is joined only where it has a row of its own, as doughnuts and
    // donuts have.
    for (const auto& [british, american] : kSpellingVariants) {
        if ((a == british && b == american) || (a == american && b == british)) return true;
    }
    return false;
}

bool IsConnector(std::u32string_view word) {
    return std::find(std::begin(kConnectors), std::end(kConnectors), word) != std::end(kConnectors);
}

bool IsStopWord(std::u32string_view word) {
    return std::find(std::begin(kStopWords), std::end(kStopWords), word) != std::end(kStopWords);
}

std::size_t TypoAllowance(std::size_t length) { return length <= 3 ? 0 : length <= 7 ? 1 : 2; }

// Cell j of row i holds the cost of turning the first i code points of a into the first j of b.
// For tofu and tfou, cell 3 of row 3 takes cell 1 of row 1, which is 0, and adds one for the swap.
std::size_t BoundedEditDistance(std::u32string_view a, std::u32string_view b, std::size_t bound) {
    const std::size_t too_far = bound + 1;
    if (a.size() > b.size() + bound || b.size() > a.size() + bound) return too_far;
    if (a.size() > 63 || b.size() > 63) return a == b ? 0 : too_far;  // longer than any word of a record
    // Three rows of the alignment table (two back for the swap, one back, this one), each filled only
    // within bound of its diagonal: a cell further off costs more than bound edits.
    std::array<std::array<std::uint8_t, 65>, 3> rows;
    // Cells are bytes, so bound must be below 255 for bound + 1 to fit.
    for (auto& row : rows) row.fill(static_cast<std::uint8_t>(too_far));
    for (std::size_t j = 0; j <= std::min(b.size(), bound); ++j) rows[1][j] = static_cast<std::uint8_t>(j);
    std::size_t before = 0, previous = 1, current = 2;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        auto& row = rows[current];
        const auto& up = rows[previous];
        const std::size_t from = i > bound ? i - bound : 1;
        const std::size_t to = std::min(b.size(), i + bound);
        // Rows are reused, so old costs must go: the cells just outside the band are read as
        // neighbours and have to count as too far.
        row.fill(static_cast<std::uint8_t>(too_far));
        if (i <= bound) row[0] = static_cast<std::uint8_t>(i);
        std::size_t row_best = too_far;
        for (std::size_t j = from; j <= to; ++j) {
            std::size_t best =
                std::min<std::size_t>(up[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), std::min(up[j], row[j - 1]) + 1u);
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min<std::size_t>(best, rows[before][j - 2] + 1u);
            }
            row[j] = static_cast<std::uint8_t>(std::min(best, too_far));
            row_best = std::min(row_best, best);
        }
        if (row_best > bound) return too_far;
        before = previous;
        previous = current;
        // The three indices add up to 3, so this picks the row that is free again.
        current = 3 - before - previous;
    }
    // Here previous is the last row filled, or row zero when a is empty, which gives the length of
    // b.
    return std::min<std::size_t>(rows[previous][b.size()], too_far);
}

}  // namespace kelvoran::host
