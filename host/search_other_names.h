// Reading a search with the other names people use for a food (food_data/other_names.h): "courgette"
// as "zucchini", "double cream" as "heavy cream", "chips" as "french fries" and as "potato chips".
// A name matches whole search words (a plural too), the longest name first; its reading's words then
// take the name's place, as whole words, never as a prefix or with a typo.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/search_term_match.h"

namespace kelvoran::host {

// Readings of one search beyond the words as typed: at most this many.
inline constexpr std::size_t kMostOtherReadings = 4;

struct OtherNameReading {
    struct Phrase {
        std::size_t first = 0, count = 0;            // the search words the name covers
        std::size_t read_first = 0, read_count = 0;  // the words of this reading in their place
        std::u32string read_as;                      // "heavy cream"
    };
    std::vector<SearchWord> words;  // the search's words, each name's replaced by its reading's
    std::vector<Phrase> phrases;    // in the order of the search
};

// The search words each other name covers, as (first, count), in order; none where no name matches.
std::vector<std::pair<std::size_t, std::size_t>> OtherNamesIn(const std::vector<SearchWord>& words);

// Every reading of the search with its other names, one food per name in each (a name of two foods
// gives two readings); empty where no name matches.
std::vector<OtherNameReading> OtherNameReadings(const std::vector<SearchWord>& words);

}  // namespace kelvoran::host
