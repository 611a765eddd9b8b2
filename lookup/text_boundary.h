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
    static constexpr std::size_t length = N - 1;  // units before the terminator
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
// 8-bit text of length bytes to wide text; null gives null, a text too long
// for the scratch the empty text. Every caller knows the length already.
const WideChar* WidenText(const char* text, std::size_t length, std::span<WideChar> scratch);

// The first step of ContainsNoCase: the record at index, with its terminator,
// into the work area. Gives the record's length.
std::size_t CopyRecord(std::int32_t index, RecordWorkArea& work_area);

// Whether the record holds the needle, the needle_length bytes at the start of
// needle_area, letter case ignored. Leaves the needle upper-cased; the rest
// of its area is left as it was, and the record itself is only read.
bool ContainsNoCase(std::int32_t index, std::span<char> needle_area, std::size_t needle_length,
                    RecordWorkArea& work_area);

// result becomes "<index>-<record>".
void FormatHit(WideChar* result, std::int32_t index, IndexTextArea& index_text);

// result becomes answer, of length units.
void WriteAnswer(WideChar* result, const WideChar* answer, std::size_t length);
template <std::size_t N>
void WriteAnswer(WideChar* result, const WideLiteral<N>& answer) {
    WriteAnswer(result, answer.text, answer.length);
}

// Starts below 0 scan from the first record.
inline std::int32_t ScanStart(std::int32_t start) { return start < 0 ? 0 : start; }

}  // namespace kelvoran
