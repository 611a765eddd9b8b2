// What a door tells a person of how their search words were read: the corrections. One rule for every
// door: each typo as itself, the words of one other name together ("double cream" read as "heavy
// cream"); plurals and other spellings are no correction.
#pragma once

#include <string>
#include <vector>

#include "host/ranked_search.h"

namespace kelvoran::host {

struct Correction {
    std::u32string typed;    // as typed; the words of one other name joined by a space
    std::u32string read_as;  // the record word or other name it was read as
    friend bool operator==(const Correction&, const Correction&) = default;
};

std::vector<Correction> CorrectionsOf(const std::vector<QueryWord>& words);

}  // namespace kelvoran::host
