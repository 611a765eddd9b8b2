// Text routines for platforms without a device library: the ANSI code page
// is Windows-1252, converted and upper-cased as Windows does it.
#include "platform/text_routines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvoran::platform {

namespace {

// Texts are worked in runs of this many units, in loops of a fixed count
// that the compiler turns into vector code. A text of at least one run ends
// with a run that overlaps the one before it: every routine here writes each
// unit from its own source unit only, so doing a unit twice changes nothing.
constexpr std::size_t kRun = 16;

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

using Byte = unsigned char;

// Calls work(offset) for every run of a text of length >= kRun, in order, the
// last one overlapping; stops at the first run for which work gives true.
// One call site inside one loop keeps each run's loop a vector loop.
template <typename Work>
bool AnyRun(std::size_t length, Work work) {
    for (std::size_t offset = 0;; offset += kRun) {
        if (offset + kRun > length) offset = length - kRun;
        if (work(offset)) return true;
        if (offset + kRun == length) return false;
    }
}

// The per-unit loops below store their results into small arrays, and the
// tests over a whole run look at it as two 64-bit words: that keeps the
// compiler's vector code when a run is inlined into the loop over runs.
bool AnyBitOf(const void* run_of_bytes, std::uint64_t mask) {
    std::uint64_t words[2];
    std::memcpy(words, run_of_bytes, sizeof words);
    return ((words[0] | words[1]) & mask) != 0;
}

constexpr std::uint64_t kEveryByte(Byte value) { return 0x0101010101010101u * value; }

// Eight bytes at a time in a 64-bit word: a byte equal to
// b is a zero byte of the word xor every-byte-b, marked exactly (no carry
// crosses a byte) by the top bit of that byte.
using Word = std::uint64_t;
constexpr std::size_t kWordBytes = sizeof(Word);

Word LoadWord(const Byte* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

Word MarkEqualBytes(Word word, Byte b) {
    constexpr Word kLow7 = kEveryByte(0x7F);
    const Word differ = word ^ kEveryByte(b);
    return ~(((differ & kLow7) + kLow7) | differ) & kEveryByte(0x80);
}

// The first marked byte in memory order, and the marks without it.
std::size_t FirstMarked(Word marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
    }
}

Word WithoutFirstMarked(Word marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return marks & (marks - 1);
    } else {
        return marks & ~(Word{1} << (63 - std::countl_zero(marks)));
    }
}

struct UpperCasedRun {
    bool written;  // it held a small letter a to z
    bool high;     // it holds a byte from 0x80 up, which only the table maps
};

// a to z become A to Z and every other byte stays. A run without small
// letters is not written back.
UpperCasedRun UpperCaseAsciiRun(const Byte* source, Byte* destination) {
    Byte in[kRun];
    Byte small[kRun];
    Byte out[kRun];
    std::memcpy(in, source, kRun);
    for (std::size_t i = 0; i < kRun; ++i) {
        small[i] = static_cast<Byte>(static_cast<Byte>(in[i] - 'a') < 26);
        out[i] = static_cast<Byte>(in[i] - (small[i] << 5));
    }
    const bool written = AnyBitOf(small, kEveryByte(1));
    if (written) std::memcpy(destination, out, kRun);
    return {written, AnyBitOf(in, kEveryByte(0x80))};
}

// Every byte to its unit; the bytes 0x80 to 0x9F through the table.
void WidenRun(const Byte* source, WideChar* destination) {
    Byte in[kRun];
    WideChar out[kRun];
    std::memcpy(in, source, kRun);
    for (std::size_t i = 0; i < kRun; ++i) out[i] = in[i];
    std::memcpy(destination, out, sizeof out);
    const Word high_controls = MarkEqualBytes(LoadWord(in) & kEveryByte(0xE0), 0x80) |
                               MarkEqualBytes(LoadWord(in + kWordBytes) & kEveryByte(0xE0), 0x80);
    if (high_controls != 0) {
        for (std::size_t i = 0; i < kRun; ++i) destination[i] = WidenByte(in[i]);
    }
}

// Narrows a run of units below 0x80, which stand for themselves; false, with
// nothing written, when the run holds any other unit.
bool NarrowAsciiRun(const WideChar* source, char* destination) {
    WideChar in[kRun];
    std::memcpy(in, source, sizeof in);
    Byte other[kRun];
    for (std::size_t i = 0; i < kRun; ++i) other[i] = static_cast<Byte>(in[i] >= 0x80);
    if (AnyBitOf(other, kEveryByte(1))) return false;
    char out[kRun];
    for (std::size_t i = 0; i < kRun; ++i) out[i] = static_cast<char>(in[i]);
    std::memcpy(destination, out, kRun);
    return true;
}


}  // namespace

std::size_t AnsiLength(const char* text) { return std::strlen(text); }

// Four units a round, each read only once the one before it is known not
// to end the text.
std::size_t WideLength(const WideChar* text) {
    for (std::size_t length = 0;; length += 4) {
        if (text[length] == 0) return length;
        if (text[length + 1] == 0) return length + 1;
        if (text[length + 2] == 0) return length + 2;
        if (text[length + 3] == 0) return length + 3;
    }
}

int WideToAnsi(const WideChar* source, int source_length, char* destination, int capacity) {
    // With the terminator counted the text is converted up to and including it.
    const int length = source_length < 0 ? static_cast<int>(WideLength(source)) + 1 : source_length;
    int i = 0;
    // Leading runs of plain ASCII narrow one unit to one byte.
    while (i + static_cast<int>(kRun) <= std::min(length, capacity) && NarrowAsciiRun(source + i, destination + i)) {
        i += static_cast<int>(kRun);
    }
    int written = i;
    for (; i < length; ++i) {
        const char16_t unit = source[i];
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

int AnsiToWide(const char* source, int source_length, WideChar* destination, int capacity) {
    const std::size_t length =
        source_length < 0 ? AnsiLength(source) + 1 : static_cast<std::size_t>(source_length);
    // Every byte is one unit: what does not fit is cut at the capacity and reported as 0.
    const std::size_t count = std::min(length, static_cast<std::size_t>(std::max(capacity, 0)));
    const auto* bytes = reinterpret_cast<const Byte*>(source);
    if (count < kRun) {
        for (std::size_t i = 0; i < count; ++i) destination[i] = WidenByte(bytes[i]);
    } else {
        AnyRun(count, [&](std::size_t offset) {
            WidenRun(bytes + offset, destination + offset);
            return false;
        });
    }
    return count == length ? static_cast<int>(count) : 0;
}

// A text that is already in capitals is left unwritten: the next reader of
// a byte just written waits for the write when its read is wider.
char* UpperCaseAnsi(char* text) {
    auto* bytes = reinterpret_cast<Byte*>(text);
    const std::size_t length = AnsiLength(text);
    bool high = true;  // short texts go through the table alone
    if (length >= kRun) {
        // The last run, which may overlap the one before, is read before any
        // run is written back, for the same reason.
        const std::size_t last = length - kRun;
        Byte last_run[kRun];
        const UpperCasedRun last_case = UpperCaseAsciiRun(bytes + last, last_run);
        high = last_case.high;
        for (std::size_t offset = 0; offset + kRun <= length; offset += kRun) {
            high |= UpperCaseAsciiRun(bytes + offset, bytes + offset).high;
        }
        if (last_case.written) std::memcpy(bytes + last, last_run, kRun);
    }
    // The table leaves capitals as they are, so it may follow the ASCII pass.
    if (high) {
        for (std::size_t i = 0; i < length; ++i) {
            const Byte upper = kUpperCase.map[bytes[i]];
            if (upper != bytes[i]) bytes[i] = upper;
        }
    }
    return text;
}

// Positions whose first and last bytes match, eight at a time; only
// those are compared in full.
const char* FindAnsi(const char* haystack, const char* needle) {
    const std::size_t needle_length = AnsiLength(needle);
    if (needle_length == 0) return haystack;
    const std::size_t haystack_length = AnsiLength(haystack);
    if (needle_length > haystack_length) return nullptr;
    const auto* hay = reinterpret_cast<const Byte*>(haystack);
    const std::size_t last_offset = needle_length - 1;
    const Byte first = static_cast<Byte>(needle[0]);
    const Byte last = static_cast<Byte>(needle[last_offset]);
    const std::size_t positions = haystack_length - needle_length + 1;
    // The bytes between the first and the last.
    const auto middle_matches = [&](std::size_t at) {
        return needle_length < 3 || std::memcmp(hay + at + 1, needle + 1, needle_length - 2) == 0;
    };
    if (positions < kWordBytes) {
        for (std::size_t at = 0; at < positions; ++at) {
            if (hay[at] == first && hay[at + last_offset] == last && middle_matches(at)) return haystack + at;
        }
        return nullptr;
    }
    for (std::size_t offset = 0;; offset += kWordBytes) {
        // Earlier positions of an overlapping last word have already failed.
        if (offset + kWordBytes > positions) offset = positions - kWordBytes;
        Word marks = MarkEqualBytes(LoadWord(hay + offset), first) &
                     MarkEqualBytes(LoadWord(hay + offset + last_offset), last);
        for (; marks != 0; marks = WithoutFirstMarked(marks)) {
            const std::size_t at = offset + FirstMarked(marks);
            if (middle_matches(at)) return haystack + at;
        }
        if (offset + kWordBytes == positions) return nullptr;
    }
}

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
    std::memcpy(destination, source, (WideLength(source) + 1) * sizeof(WideChar));
    return destination;
}

WideChar* AppendWide(WideChar* destination, const WideChar* source) {
    CopyWide(destination + WideLength(destination), source);
    return destination;
}

}  // namespace kelvoran::platform
