#include "host/serving.h"

#include <array>
#include <optional>
#include <set>
#include <string>

#include "host/amount_phrase.h"

namespace kelvoran::host {

const FoodServing* FindServing(std::int32_t index, std::string_view key) {
    for (const FoodServing& serving : ServingsOf(index)) {
        if (serving.serving == key) return &serving;
    }
    // "a large slice" is the table's "slice large": a size said before the measure.
    if (const std::size_t space = key.find(' ');
        space != std::string_view::npos && key.find(' ', space + 1) == key.npos) {
        const std::string swapped = std::string(key.substr(space + 1)) + " " + std::string(key.substr(0, space));
        for (const FoodServing& serving : ServingsOf(index)) {
            if (serving.serving == swapped) return &serving;
        }
    }
    return nullptr;
}

namespace {

using Words = std::set<std::string, std::less<>>;

Words ServingWordsOf(std::int32_t record_count) {
    Words all;
    for (std::int32_t index = 0; index < record_count; ++index) {
        for (const FoodServing& serving : ServingsOf(index)) {
            std::string_view rest = serving.serving;
            while (!rest.empty()) {
                const std::size_t space = rest.find(' ');
                all.emplace(rest.substr(0, space));
                rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
            }
        }
    }
    return all;
}

// The words of a loaded table's servings (one thread only), read again after each load.
std::optional<Words>& LoadedServingWords() {
    static std::optional<Words> words;
    return words;
}

}  // namespace

void ForgetServingWords() { LoadedServingWords().reset(); }

std::int32_t RecordsWithServings(std::int32_t record_count) {
    std::int32_t with = 0;
    for (std::int32_t index = 0; index < record_count; ++index) with += ServingsOf(index).empty() ? 0 : 1;
    return with;
}

bool IsServingWord(std::string_view key, std::int32_t record_count) {
    if (ServingsCompiledIn()) {
        static const Words words = ServingWordsOf(record_count);  // built once, then read by any thread
        return words.contains(key);
    }
    auto& loaded = LoadedServingWords();
    if (!loaded) loaded = ServingWordsOf(record_count);
    return loaded->contains(key);
}

const FoodServing* PieceServing(std::int32_t index) {
    static constexpr std::array<std::string_view, 4> kPieces = {"medium", "piece", "each", "whole"};
    for (const std::string_view piece : kPieces) {
        if (const FoodServing* serving = FindServing(index, piece)) return serving;
    }
    return nullptr;
}

std::string ServingAmountText(const FoodServing& serving) {
    return MicroText(serving.micro_amount) + (serving.volume ? " ml" : " g");
}

std::string ServingsText(std::int32_t index) {
    std::string text;
    for (const FoodServing& serving : ServingsOf(index)) {
        if (!text.empty()) text += ", ";
        text += std::string(serving.serving) + " (" + ServingAmountText(serving) + ")";
    }
    return text;
}

}  // namespace kelvoran::host
