// Reading the lookups' answers: a hit's index, and a record's five fields.
#pragma once

#include <cstdint>
#include <optional>

#include "host/utf.h"

namespace kelvoran::host {

struct FoodFields {
    WideView category;
    WideView name;
    WideView portion;
    std::int32_t kilocalories;
    std::int32_t kilojoules;
};

struct Hit {
    std::int32_t index;
    WideView record;
};

// A record splits one way only: the catalogue label that begins it, the last
// three comma-separated fields, and the food name between them (which may hold a comma).
std::optional<FoodFields> SplitFoodRecord(WideView record);

// "<index>-<record>" as the searches answer; null for "NOT FOUND!" or anything else.
std::optional<Hit> ParseHit(WideView answer);

}  // namespace kelvoran::host
