#include "host/search_notes.h"

namespace kelvoran::host {

std::vector<Correction> CorrectionsOf(const std::vector<QueryWord>& words) {
    std::vector<Correction> corrections;
    for (std::size_t j = 0; j < words.size(); ++j) {
        const QueryWord& word = words[j];
        if (word.match == QueryWordMatch::kTypo) {
            corrections.push_back({word.typed, word.read_as});
        } else if (word.match == QueryWordMatch::kOtherName) {
            std::u32string typed = word.typed;
            while (j + 1 < words.size() && words[j + 1].match == QueryWordMatch::kOtherName &&
                   words[j + 1].read_as == word.read_as) {
                typed += U' ';
                typed += words[++j].typed;
            }
            corrections.push_back({std::move(typed), word.read_as});
        }
    }
    return corrections;
}

}  // namespace kelvoran::host
