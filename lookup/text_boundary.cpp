/*
 * Converts between wide and 8-bit text and builds the answers written to a result. Narrowing and
 * widening return pointers into the caller's scratch, so their text lasts only until that scratch
 * is reused or goes away.
 */
#include "lookup/text_boundary.h"

#include <cstring>

namespace kelvoran {

NarrowedText NarrowText(const WideChar* wide, std::span<char> scratch) {
    if (wide == nullptr) return {nullptr, 0, false};
    const std::size_t units = platform::WideLength(wide);
    // Two bytes for each unit, as a multi-byte ANSI code page may need.
    if (units >= scratch.size() / 2) return {nullptr, 0, true};
    // The check above keeps this within the scratch: 3 units need 8 bytes, so a scratch of 8
    // passes.
    const int capacity = static_cast<int>((units + 1) * 2);
    // If the conversion writes nothing, the length measured below is 0.
    scratch[0] = '\0';
    // The whole text with its terminator, measured once.
    platform::WideToAnsi(wide, static_cast<int>(units + 1), scratch.data(), capacity);
    return {scratch.data(), platform::AnsiLength(scratch.data()), false};
}

const WideChar* WidenText(const char* text, std::size_t length, std::span<WideChar> scratch) {
    if (text == nullptr) return nullptr;
    scratch[0] = 0;
    if (length < scratch.size()) {
        const int units = static_cast<int>(length + 1);  // with the terminator
        platform::AnsiToWide(text, units, scratch.data(), units);
    }
    return scratch.data();
}

void FormatHit(WideChar* result, std::int32_t index, IndexTextArea& index_text) {
    WideChar scratch[kLongestRecord + 1];
    constexpr char kDash[] = "-";
    constexpr std::size_t kDashLength = sizeof kDash - 1;
    platform::IntegerToAnsi(index, index_text, 10);
    const std::size_t digits = platform::AnsiLength(index_text);
    // Each piece is copied out before the next overwrites the shared scratch. For index 42 the
    // dash goes at offset 2, the record at 3.
    platform::CopyWide(result, WidenText(index_text, digits, scratch), digits);
    platform::AppendWide(result, digits, WidenText(kDash, kDashLength, scratch), kDashLength);
    const std::size_t length = FoodRecordLength[index];
    platform::AppendWide(result, digits + kDashLength, WidenText(FoodTable[index], length, scratch), length);
}

// The length leaves out the terminator: 10 for "NOT FOUND!".
void WriteAnswer(WideChar* result, const WideChar* answer, std::size_t length) {
    platform::CopyWide(result, answer, length);
}

}  // namespace kelvoran
