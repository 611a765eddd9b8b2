#include "host/serving.h"

#include <array>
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

bool IsServingWord(std::string_view key, std::int32_t record_count) {
    static const std::set<std::string, std::less<>> words = [record_count] {
        std::set<std::string, std::less<>> all;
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
    }();
    return words.find(key) != words.end();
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
