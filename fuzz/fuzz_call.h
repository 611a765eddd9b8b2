// Turns fuzzer bytes into one call of an export, and reports a wrong answer.
//
// Byte layout (fuzz/make_seeds.py writes the same):
//   control byte: bits 0-2 how the start is given, bits 3-5 all set for a null
//                 text, bits 6-7 how often the text is repeated;
//   start:        start forms 0, 6, 7: four bytes, little-endian int32;
//                 1: one byte b, start b;          2: one byte b, start kLastFoodIndex - b;
//                 3: one byte b, start 9 * b;      4: one byte b, an extreme (kExtremeStarts[b % n]);
//                 5: one byte b, start -1 - b;
//   repeat count: repeat form 1: one byte b, b + 1 times; 2: one byte b, 64 * (b + 1) times;
//                 0 and 3: once;
//   text units:   a byte below 0xF0 is that unit (ASCII, C1 controls, Latin-1);
//                 0xF0-0xFE a unit of kNotableUnits; 0xFF then two bytes, a raw
//                 little-endian unit. A unit 0 ends the text there, as it would for a host.
// Missing bytes read as 0, so every input is a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvoran::fuzz {

struct FuzzCall {
    std::int32_t start = 0;
    bool null_text = false;
    std::u16string text;  // repeated and cut to kMaxTextUnits; ends at its first unit 0 when passed

    const char16_t* TextArgument() const { return null_text ? nullptr : text.c_str(); }
};

inline constexpr std::size_t kMaxTextUnits = std::size_t{1} << 14;

FuzzCall DecodeCall(const std::uint8_t* data, std::size_t size);

// Aborts with the call, the answer and the expected answer when they differ.
void CheckAnswer(const char* export_name, const FuzzCall& call, const char16_t* answer, const std::u16string& expected);

using Search = const char16_t* (*)(const char16_t*, std::int32_t);
using SearchModel = std::u16string (*)(const char16_t*, std::int32_t);

// One input through a search export: the answer must be the model's, and the
// caller's text must be as it was.
void CheckSearch(const char* export_name, Search search, SearchModel model, const std::uint8_t* data, std::size_t size);

}  // namespace kelvoran::fuzz
