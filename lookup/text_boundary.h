// What the three lookups share: conversion between wide and 8-bit text,
// the fixed answers, the hit text and the case-ignoring containment test.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "food_data/food_table.h"
#include "lookup/food_picker.h"
#include "platform/result_storage.h"
#include "platform/text_routines.h"

namespace kelvoran {

// The public header names the code unit on its own, for installed hosts.
static_assert(std::is_same_v<KelvoranWideChar, WideChar>, "the exports' code unit is the platform's");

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
inline NarrowedText NarrowText(const WideChar* wide, std::span<char> scratch) {
    if (wide == nullptr) return {nullptr, 0, false};
    const std::size_t units = platform::WideLength(wide);
    // Two bytes for each unit, as a multi-byte ANSI code page may need.
    if (units >= scratch.size() / 2) return {nullptr, 0, true};
    const int capacity = static_cast<int>((units + 1) * 2);
    scratch[0] = '\0';
    // The whole text with its terminator, measured once.
    platform::WideToAnsi(wide, static_cast<int>(units + 1), scratch.data(), capacity);
    return {scratch.data(), platform::AnsiLength(scratch.data()), false};
}

// 8-bit text of length bytes to wide text; null gives null, a text too long
// for the scratch the empty text. Every caller knows the length already.
inline const WideChar* WidenText(const char* text, std::size_t length, std::span<WideChar> scratch) {
    if (text == nullptr) return nullptr;
    scratch[0] = 0;
    if (length < scratch.size()) {
        const int units = static_cast<int>(length + 1);  // with the terminator
        platform::AnsiToWide(text, units, scratch.data(), units);
    }
    return scratch.data();
}

// A plain copy of an 8-bit text of length bytes with its terminator.
inline void CopyText(char* destination, const char* source, std::size_t length) {
    std::memcpy(destination, source, length + 1);
}

// The first step of ContainsNoCase: the record at index, with its terminator,
// into the work area. Gives the record's length.
//
// The copy is written in whole runs of 16 bytes from the start of the work
// area, the runs that the platform's routines read and write it in where the
// room allows: a read of bytes from two writes just made would wait until
// both had reached the cache. The run that holds the terminator takes the
// record's last bytes, the terminator and zeros, shifted out of the record's
// own last 16 bytes, since the table holds nothing past a terminator to read.
inline std::size_t CopyRecord(std::int32_t index, RecordWorkArea& work_area) {
    constexpr std::size_t kRun = 16;
    constexpr std::size_t kBlock = 4 * kRun;
    const char* const record = FoodTable[index];
    const std::size_t length = FoodRecordLength[index];
    if (std::endian::native != std::endian::little || length < kRun) {
        CopyText(work_area, record, length);
        return length;
    }
    const std::size_t rest = length % kRun;  // bytes before the terminator in its run
    const std::size_t whole = length - rest;
    const char* const last_run = record + length - kRun;
    if (length < kBlock) {
        // Four runs whatever the length, the runs from the terminator's on
        // taken from the last 16 bytes (and the terminator's replaced below).
        for (std::size_t offset = 0; offset < kBlock; offset += kRun) {
            std::memcpy(work_area + offset, std::min(record + offset, last_run), kRun);
        }
    } else {
        for (std::size_t offset = 0; offset < whole; offset += kRun) {
            std::memcpy(work_area + offset, record + offset, kRun);
        }
    }
    // The last 16 bytes as two words, shifted down by 16 - rest bytes.
    std::uint64_t low, high;
    std::memcpy(&low, last_run, sizeof low);
    std::memcpy(&high, last_run + sizeof low, sizeof high);
    const unsigned drop = 8 * static_cast<unsigned>(kRun - rest) % 64;
    const std::uint64_t high_down = high >> drop;
    const std::uint64_t both_down = (low >> drop) | ((high << 1) << (63 - drop));
    const std::uint64_t two_words = 0 - std::uint64_t{rest > 8};  // the rest spans both words
    const std::uint64_t some = 0 - std::uint64_t{rest > 0};
    using Pair = std::uint64_t __attribute__((vector_size(kRun)));
    const Pair terminator_run = {((both_down & two_words) | (high_down & ~two_words)) & some, high_down & two_words};
    std::memcpy(work_area + whole, &terminator_run, kRun);
    return length;
}

// Whether the record holds the needle, the needle_length bytes at the start of
// needle_area, letter case ignored: the record copied afresh into the work
// area, the needle and the copy upper-cased in place, the copy searched.
// Leaves the needle upper-cased; the rest of its area is left as it was, and
// the record itself is only read.
inline bool ContainsNoCase(std::int32_t index, std::span<char> needle_area, std::size_t needle_length,
                           RecordWorkArea& work_area) {
    const std::size_t length = CopyRecord(index, work_area);
    char* const needle = needle_area.data();
    platform::UpperCaseAnsi(needle, needle_length, needle_area.size());
    platform::UpperCaseAnsi(work_area, length, sizeof work_area);
    return platform::FindAnsi(work_area, length, sizeof work_area, needle, needle_length) != nullptr;
}

// result becomes "<index>-<record>".
inline void FormatHit(WideChar* result, std::int32_t index, IndexTextArea& index_text) {
    WideChar scratch[kLongestRecord + 1];
    constexpr char kDash[] = "-";
    constexpr std::size_t kDashLength = sizeof kDash - 1;
    platform::IntegerToAnsi(index, index_text, 10);
    const std::size_t digits = platform::AnsiLength(index_text);
    platform::CopyWide(result, WidenText(index_text, digits, scratch), digits);
    platform::AppendWide(result, digits, WidenText(kDash, kDashLength, scratch), kDashLength);
    const std::size_t length = FoodRecordLength[index];
    platform::AppendWide(result, digits + kDashLength, WidenText(FoodTable[index], length, scratch), length);
}

// result becomes answer, of length units.
inline void WriteAnswer(WideChar* result, const WideChar* answer, std::size_t length) {
    platform::CopyWide(result, answer, length);
}
template <std::size_t N>
void WriteAnswer(WideChar* result, const WideLiteral<N>& answer) {
    WriteAnswer(result, answer.text, answer.length);
}

// Starts below 0 scan from the first record.
inline std::int32_t ScanStart(std::int32_t start) { return start < 0 ? 0 : start; }

}  // namespace kelvoran
