#include "lookup/text_boundary.h"

#include <cstring>

namespace kelvoran {

NarrowedText NarrowText(const WideChar* wide, std::span<char> scratch) {
    if (wide == nullptr) return {nullptr, 0, false};
    const std::size_t units = platform::WideLength(wide);
    // Two bytes for each unit, as a multi-byte ANSI code page may need.
    if (units >= scratch.size() / 2) return {nullptr, 0, true};
    const int capacity = static_cast<int>((units + 1) * 2);
    scratch[0] = '\0';
    platform::WideToAnsi(wide, -1, scratch.data(), capacity);
    return {scratch.data(), platform::AnsiLength(scratch.data()), false};
}

const WideChar* WidenText(const char* text, std::span<WideChar> scratch) {
    if (text == nullptr) return nullptr;
    const std::size_t bytes = platform::AnsiLength(text);
    scratch[0] = 0;
    if (bytes < scratch.size()) {
        platform::AnsiToWide(text, -1, scratch.data(), static_cast<int>(bytes + 1));
    }
    return scratch.data();
}

namespace {

// The record with its terminator, copied in runs of 16 bytes whose last one
// ends with the record, and the terminator alone: the upper-casing that
// follows reads the copy in the same runs, and a read that spans two
// writes just made would wait for both.
void CopyRecord(std::int32_t index, RecordWorkArea& work_area) {
    constexpr std::size_t kRun = 16;
    const char* record = FoodTable[index];
    const std::size_t length = FoodRecordLength[index];
    if (length < kRun) {
        std::memcpy(work_area, record, length + 1);
        return;
    }
    for (std::size_t offset = 0; offset + kRun <= length; offset += kRun) {
        std::memcpy(work_area + offset, record + offset, kRun);
    }
    std::memcpy(work_area + length - kRun, record + length - kRun, kRun);
    work_area[length] = '\0';
}

}  // namespace

bool ContainsNoCase(std::int32_t index, char* needle, RecordWorkArea& work_area) {
    CopyRecord(index, work_area);
    platform::UpperCaseAnsi(needle);
    platform::UpperCaseAnsi(work_area);
    return platform::FindAnsi(work_area, needle) != nullptr;
}

void FormatHit(WideChar* result, std::int32_t index, IndexTextArea& index_text) {
    WideChar scratch[kLongestRecord + 1];
    platform::IntegerToAnsi(index, index_text, 10);
    platform::CopyWide(result, WidenText(index_text, scratch));
    platform::AppendWide(result, WidenText("-", scratch));
    platform::AppendWide(result, WidenText(FoodTable[index], scratch));
}

void WriteAnswer(WideChar* result, const WideChar* answer) { platform::CopyWide(result, answer); }

}  // namespace kelvoran
