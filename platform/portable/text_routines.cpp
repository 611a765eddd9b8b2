// The rare cases of the portable text routines (inline_text_routines.h):
// characters that narrow to bytes from 0x80 up or that the code page lacks,
// and the upper-casing of bytes from 0x80 up.
#include "platform/text_routines.h"

namespace kelvoran::platform::portable {

namespace {

constexpr char kMissingCharacter = '?';

char NarrowUnit(WideChar unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
    }
    return kMissingCharacter;
}

bool IsHighSurrogate(WideChar unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(WideChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

struct UpperCaseTable {
    Byte map[256];
    constexpr UpperCaseTable() : map() {
        for (int i = 0; i < 256; ++i) map[i] = static_cast<Byte>(i);
        for (int i = 'a'; i <= 'z'; ++i) map[i] = static_cast<Byte>(i - 0x20);
        for (int i = 0xE0; i <= 0xFE; ++i) {
            if (i != 0xF7) map[i] = static_cast<Byte>(i - 0x20);  // 0xF7 is the division sign
        }
        map[0x9A] = 0x8A;  // š
        map[0x9C] = 0x8C;  // œ
        map[0x9E] = 0x8E;  // ž
        map[0xFF] = 0x9F;  // ÿ
    }
};
constexpr UpperCaseTable kUpperCase;

}  // namespace

int NarrowFrom(const WideChar* source, int length, char* destination, int capacity, int from) {
    int written = from;
    for (int i = from; i < length; ++i) {
        const WideChar unit = source[i];
        if (written == capacity) return 0;
        if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(source[i + 1])) {
            ++i;  // one character, which the code page lacks
            destination[written++] = kMissingCharacter;
            continue;
        }
        destination[written++] = NarrowUnit(unit);
    }
    return written;
}

void UpperCaseCodePage(Byte* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) bytes[i] = kUpperCase.map[bytes[i]];
}

}  // namespace kelvoran::platform::portable
