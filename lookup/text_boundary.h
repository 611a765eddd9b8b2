// What the three lookups share: conversion between wide and 8-bit text,
// the fixed answers, the hit text and the case-ignoring containment test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "food_data/food_table.h"
#include "platform/result_storage.h"
#include "platform/text_routines.h"

namespace kelvoran {

inline constexpr std::size_t kRecordWorkAreaBytes = 3000;
inline constexpr std::size_t kIndexTextBytes = 24;

using RecordWorkArea = char[kRecordWorkAreaBytes];
using IndexTextArea = char[kIndexTextBytes];

// An ASCII literal as a wide text, made at compile time.
template <std::size_t N>
struct WideLiteral {
    WideChar text[N];
    consteval WideLiteral(const char (&ascii)[N]) : text() {
        for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<WideChar>(ascii[i]);
    }
};

inline constexpr WideLiteral kOutOfRange("Out of range");
inline constexpr WideLiteral kNotFound("NOT FOUND!");

// Scratch for narrowing a wide text of up to `units` code units.
template <std::size_t units>
using NarrowScratch = char[(units + 1) * 2];

struct NarrowedText {
    const char* text;    // null for a null argument or a text too long for the scratch
    std::size_t length;  // bytes before the terminator
    bool too_long;
};

// Wide text to 8-bit text in the ANSI code page. A text whose conversion
// could need more than the scratch holds is not converted (too_long).
NarrowedText NarrowText(const WideChar* wide, std::span<char> scratch);
// 8-bit text to wide text; null gives null, a text too long for the scratch the empty text.
const WideChar* WidenText(const char* text, std::span<WideChar> scratch);

// Whether the record holds needle, letter case ignored. Leaves the needle
// upper-cased; the record itself is only read.
bool ContainsNoCase(std::int32_t index, char* needle, RecordWorkArea& work_area);

// result becomes "<index>-<record>".
void FormatHit(WideChar* result, std::int32_t index, IndexTextArea& index_text);

void WriteAnswer(WideChar* result, const WideChar* answer);

// Starts below 0 scan from the first record.
inline std::int32_t ScanStart(std::int32_t start) { return start < 0 ? 0 : start; }

}  // namespace kelvoran
