// Text routines for platforms without a device library: the ANSI code page
// is Windows-1252, converted and upper-cased as Windows does it.
#include "platform/text_routines.h"

#include <cstring>

namespace kelvoran::platform {

namespace {

// Unicode of the bytes 0x80 to 0x9F. The five bytes that Windows-1252
// leaves undefined map to the C1 controls of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kMissingCharacter = '?';

char16_t WidenByte(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t{byte};
}

char NarrowUnit(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
    }
    return kMissingCharacter;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

struct UpperCaseTable {
    unsigned char map[256];
    constexpr UpperCaseTable() : map() {
        for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
        for (int i = 'a'; i <= 'z'; ++i) map[i] = static_cast<unsigned char>(i - 0x20);
        for (int i = 0xE0; i <= 0xFE; ++i) {
            if (i != 0xF7) map[i] = static_cast<unsigned char>(i - 0x20);  // 0xF7 is the division sign
        }
        map[0x9A] = 0x8A;  // š
        map[0x9C] = 0x8C;  // œ
        map[0x9E] = 0x8E;  // ž
        map[0xFF] = 0x9F;  // ÿ
    }
};
constexpr UpperCaseTable kUpperCase;

}  // namespace

std::size_t AnsiLength(const char* text) { return std::strlen(text); }

std::size_t WideLength(const WideChar* text) {
    const WideChar* end = text;
    while (*end) ++end;
    return static_cast<std::size_t>(end - text);
}

int WideToAnsi(const WideChar* source, int source_length, char* destination, int capacity) {
    const bool through_terminator = source_length < 0;
    int written = 0;
    for (int i = 0; through_terminator || i < source_length; ++i) {
        const char16_t unit = source[i];
        if (written == capacity) return 0;
        if (IsHighSurrogate(unit) && (through_terminator || i + 1 < source_length) &&
            IsLowSurrogate(source[i + 1])) {
            ++i;  // one character, which the code page lacks
            destination[written++] = kMissingCharacter;
            continue;
        }
        destination[written++] = NarrowUnit(unit);
        if (through_terminator && unit == 0) break;
    }
    return written;
}

int AnsiToWide(const char* source, int source_length, WideChar* destination, int capacity) {
    const bool through_terminator = source_length < 0;
    int written = 0;
    for (int i = 0; through_terminator || i < source_length; ++i) {
        if (written == capacity) return 0;
        const auto byte = static_cast<unsigned char>(source[i]);
        destination[written++] = WidenByte(byte);
        if (through_terminator && byte == 0) break;
    }
    return written;
}

char* UpperCaseAnsi(char* text) {
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p) *p = kUpperCase.map[*p];
    return text;
}

const char* FindAnsi(const char* haystack, const char* needle) { return std::strstr(haystack, needle); }

char* IntegerToAnsi(int value, char* buffer, int radix) {
    char digits[sizeof(int) * 8 + 1];
    int count = 0;
    const bool negative = value < 0 && radix == 10;
    unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        const unsigned digit = magnitude % static_cast<unsigned>(radix);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    char* out = buffer;
    if (negative) *out++ = '-';
    while (count > 0) *out++ = digits[--count];
    *out = '\0';
    return buffer;
}

WideChar* CopyWide(WideChar* destination, const WideChar* source) {
    WideChar* out = destination;
    while ((*out++ = *source++) != 0) {
    }
    return destination;
}

WideChar* AppendWide(WideChar* destination, const WideChar* source) {
    CopyWide(destination + WideLength(destination), source);
    return destination;
}

}  // namespace kelvoran::platform
