#include "host/search_other_names.h"

#include <algorithm>
#include <optional>

#include "food_data/other_names.h"
#include "host/search_words.h"

namespace kelvoran::host {

namespace {

struct Name {
    std::vector<std::u32string> words;  // folded as a search folds them ("and" as "&")
    std::vector<std::u32string> foods;  // each food's words as text ("heavy cream")
};

std::u32string Widen(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

std::vector<std::u32string> FoldedWords(std::string_view ascii) {
    std::vector<std::u32string> words;
    for (TextWord& word : WordsOfSearch(Widen(ascii), kMostSearchWords)) words.push_back(std::move(word.folded));
    return words;
}

const std::vector<Name>& Names() {
    static const std::vector<Name> names = [] {
        std::vector<Name> all;
        for (const OtherName& entry : OtherNames()) {
            Name name{FoldedWords(entry.name), {}};
            for (std::size_t begin = 0; begin <= entry.read_as.size();) {
                const std::size_t bar = std::min(entry.read_as.find('|', begin), entry.read_as.size());
                name.foods.push_back(Widen(entry.read_as.substr(begin, bar - begin)));
                begin = bar + 1;
            }
            all.push_back(std::move(name));
        }
        // The longest names first, so that "semi skimmed" wins over "skimmed".
        std::stable_sort(all.begin(), all.end(),
                         [](const Name& a, const Name& b) { return a.words.size() > b.words.size(); });
        return all;
    }();
    return names;
}

// Whether a search word is this word of a name: the same, or its plural.
bool IsNameWord(const SearchWord& word, std::u32string_view name_word) {
    return word.folded == name_word || word.singular == name_word;
}

// The name that begins at search word j, if any.
const Name* NameAt(const std::vector<SearchWord>& words, std::size_t j) {
    for (const Name& name : Names()) {
        if (name.words.empty() || j + name.words.size() > words.size()) continue;
        bool all = true;
        for (std::size_t i = 0; i < name.words.size() && all; ++i) all = IsNameWord(words[j + i], name.words[i]);
        if (all) return &name;
    }
    return nullptr;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> OtherNamesIn(const std::vector<SearchWord>& words) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t j = 0; j < words.size();) {
        const Name* name = words[j].optional ? nullptr : NameAt(words, j);
        if (name == nullptr) {
            ++j;
            continue;
        }
        found.push_back({j, name->words.size()});
        j += name->words.size();
    }
    return found;
}

std::vector<OtherNameReading> OtherNameReadings(const std::vector<SearchWord>& words) {
    std::vector<std::pair<std::size_t, const Name*>> found;  // first word, name
    for (const auto& [first, count] : OtherNamesIn(words)) found.push_back({first, NameAt(words, first)});
    std::vector<OtherNameReading> readings;
    if (found.empty()) return readings;
    // Each reading takes one food of each name: the first reading the first foods, and so on, until
    // every food of every name has been in a reading or the readings are as many as allowed.
    std::size_t most_foods = 0;
    for (const auto& [first, name] : found) most_foods = std::max(most_foods, name->foods.size());
    for (std::size_t r = 0; r < std::min(most_foods, kMostOtherReadings); ++r) {
        OtherNameReading reading;
        std::size_t next = 0;  // the next search word to copy
        for (const auto& [first, name] : found) {
            for (; next < first; ++next) reading.words.push_back(words[next]);
            const std::u32string& food = name->foods[std::min(r, name->foods.size() - 1)];
            OtherNameReading::Phrase phrase{first, name->words.size(), reading.words.size(), 0, food};
            for (SearchWord& word : ReadSearchWords(food)) {
                word.begin = words[first].begin;
                word.end = words[first + name->words.size() - 1].end;
                word.last = false;
                word.no_typos = true;
                reading.words.push_back(std::move(word));
                ++phrase.read_count;
            }
            reading.phrases.push_back(std::move(phrase));
            next = first + name->words.size();
        }
        for (; next < words.size(); ++next) reading.words.push_back(words[next]);
        readings.push_back(std::move(reading));
    }
    return readings;
}

}  // namespace kelvoran::host
