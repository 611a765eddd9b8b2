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

// Sixteen bytes as one value, which the compiler keeps in a vector register
// where the target has them (the GNU vector extension of GCC and Clang).
// Comparisons give a mask: every bit of a byte set where it holds.
using Run = Byte __attribute__((vector_size(kRun)));

Run LoadRun(const Byte* bytes) {
    Run run;
    std::memcpy(&run, bytes, sizeof run);
    return run;
}

void StoreRun(Byte* bytes, Run run) { std::memcpy(bytes, &run, sizeof run); }

Run EveryByteOf(Byte value) { return Run{} + value; }

bool AnyByteOf(Run run) {
    std::uint64_t words[2];
    std::memcpy(words, &run, sizeof words);
    return (words[0] | words[1]) != 0;
}

// Bit i set where byte i of the mask is: one instruction on targets with SSE2.
Word MaskBits(Run mask) {
#if defined(__SSE2__)
    using Chars = char __attribute__((vector_size(kRun)));
    return static_cast<Word>(static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(mask))));
#else
    Word bits = 0;
    for (std::size_t i = 0; i < kRun; ++i) bits |= Word{static_cast<Byte>(mask[i] >> 7)} << i;
    return bits;
#endif
}

// A read of bytes from two writes just made waits until both have reached
// the cache, so the routines here read and write a text in the same runs:
// whole runs from its start where its room holds them, the bytes past the
// text read and written back as they were. Where the room is too small, a
// text of at least one run ends with a last run that overlaps the one before.
std::size_t WholeRunsOf(std::size_t length) { return (length + kRun - 1) / kRun; }

bool FitsWholeRuns(std::size_t length, std::size_t room) { return WholeRunsOf(length) * kRun <= room; }

std::size_t LastRunOf(std::size_t length) { return length - kRun; }

// Every byte set for the first count bytes of a run, clear for the others.
Run FirstBytes(std::size_t count) {
    constexpr Run kIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return reinterpret_cast<Run>(kIndex < static_cast<Byte>(count));
}

// Masks of the bytes that upper-casing changes: the small letters a to z,
// and from 0x80 up those of the code page (see kUpperCase).
Run SmallAscii(Run run) { return reinterpret_cast<Run>(run - Byte{'a'} < Byte{26}); }

Run UpperCaseAscii(Run run) { return run - (SmallAscii(run) & Byte{0x20}); }

Run UpperCaseCodePage(Run run) {
    const Run less_0x20 =
        SmallAscii(run) | reinterpret_cast<Run>((run - Byte{0xE0} < Byte{0x1F}) & (run != Byte{0xF7}));
    const Run less_0x10 = reinterpret_cast<Run>((run == Byte{0x9A}) | (run == Byte{0x9C}) | (run == Byte{0x9E}));
    const Run less_0x60 = reinterpret_cast<Run>(run == Byte{0xFF});
    return run - (less_0x20 & Byte{0x20}) - (less_0x10 & Byte{0x10}) - (less_0x60 & Byte{0x60});
}

// The whole runs of a text, its last run's bytes past the text written back
// as they were. Gives the bytes of the text or-ed together.
template <Run (*upper_case)(Run)>
Run UpperCaseWholeRuns(Byte* bytes, std::size_t length) {
    const std::size_t last = (WholeRunsOf(length) - 1) * kRun;
    Run seen{};
    for (std::size_t offset = 0; offset < last; offset += kRun) {
        const Run run = LoadRun(bytes + offset);
        seen |= run;
        StoreRun(bytes + offset, upper_case(run));
    }
    const Run run = LoadRun(bytes + last);
    const Run text = FirstBytes(length - last);
    seen |= run & text;
    StoreRun(bytes + last, (upper_case(run) & text) | (run & ~text));
    return seen;
}

// Upper-casing a capital changes nothing, so the byte that two runs share
// may be done twice.
template <Run (*upper_case)(Run)>
void UpperCaseRuns(Byte* bytes, std::size_t length) {
    const std::size_t last = LastRunOf(length);
    // The last run is read before the others are written back.
    const Run last_run = upper_case(LoadRun(bytes + last));
    for (std::size_t offset = 0; offset < last; offset += kRun) {
        StoreRun(bytes + offset, upper_case(LoadRun(bytes + offset)));
    }
    StoreRun(bytes + last, last_run);
}

// Small ASCII letters of a word, each marked by the top bit of its byte.
template <typename Piece>
Piece SmallAsciiMarks(Piece piece) {
    constexpr auto every = [](Byte value) { return static_cast<Piece>(kEveryByte(value)); };
    const Piece low7 = piece & every(0x7F);
    // No sum carries into the next byte: low7 holds no byte above 0x7F.
    const Piece from_a = low7 + every(0x80 - 'a');
    const Piece after_z = low7 + every(0x80 - 'z' - 1);
    return from_a & ~after_z & ~piece & every(0x80);
}

// A text shorter than a run as two pieces of the given size, which overlap
// unless the length is twice the size: length >= sizeof(Piece).
template <typename Piece>
void UpperCaseShort(Byte* bytes, std::size_t length) {
    Piece head, tail;
    std::memcpy(&head, bytes, sizeof head);
    std::memcpy(&tail, bytes + length - sizeof tail, sizeof tail);
    if (((head | tail) & static_cast<Piece>(kEveryByte(0x80))) != 0) {
        for (std::size_t i = 0; i < length; ++i) bytes[i] = kUpperCase.map[bytes[i]];
        return;
    }
    const Piece head_small = SmallAsciiMarks(head);
    const Piece tail_small = SmallAsciiMarks(tail);
    if ((head_small | tail_small) == 0) return;
    // The top bit of a byte, moved down to 0x20, is what a capital lacks.
    head = static_cast<Piece>(head - (head_small >> 2));
    tail = static_cast<Piece>(tail - (tail_small >> 2));
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + length - sizeof tail, &tail, sizeof tail);
}

// Bits of the 64 bytes of a text from at, a multiple of kRun, that equal
// one byte and another, read in the text's runs. Past the text the bits are
// clear in a text without room, and may be set in one read in whole runs.
struct EqualBits {
    Word first;
    Word second;
};

template <bool whole_runs>
[[gnu::always_inline]] inline EqualBits EqualBitsFrom(const Byte* text, std::size_t length, std::size_t at,
                                                      Run first, Run second) {
    constexpr std::size_t kBlock = 64;
    EqualBits bits{0, 0};
    if constexpr (whole_runs) {
        const std::size_t end = WholeRunsOf(length) * kRun;
        for (std::size_t offset = at; offset < end && offset < at + kBlock; offset += kRun) {
            const Run run = LoadRun(text + offset);
            bits.first |= MaskBits(reinterpret_cast<Run>(run == first)) << (offset - at);
            bits.second |= MaskBits(reinterpret_cast<Run>(run == second)) << (offset - at);
        }
        return bits;
    }
    const std::size_t last = LastRunOf(length);
    for (std::size_t offset = at; offset < last && offset < at + kBlock; offset += kRun) {
        const Run run = LoadRun(text + offset);
        bits.first |= MaskBits(reinterpret_cast<Run>(run == first)) << (offset - at);
        bits.second |= MaskBits(reinterpret_cast<Run>(run == second)) << (offset - at);
    }
    if (last < at + kBlock && last + kRun > at) {
        const Run run = LoadRun(text + last);
        const Word first_bits = MaskBits(reinterpret_cast<Run>(run == first));
        const Word second_bits = MaskBits(reinterpret_cast<Run>(run == second));
        bits.first |= last >= at ? first_bits << (last - at) : first_bits >> (at - last);
        bits.second |= last >= at ? second_bits << (last - at) : second_bits >> (at - last);
    }
    return bits;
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

char* UpperCaseAnsi(char* text, std::size_t length, std::size_t room) {
    auto* bytes = reinterpret_cast<Byte*>(text);
    if (length == 0) return text;
    if (FitsWholeRuns(length, room)) {
        // Bytes from 0x80 up are rare: the code page's letters among them take a second pass.
        if (AnyByteOf(UpperCaseWholeRuns<UpperCaseAscii>(bytes, length) & Byte{0x80})) {
            UpperCaseWholeRuns<UpperCaseCodePage>(bytes, length);
        }
        return text;
    }
    // Without the room a text that is already in capitals, as a needle is
    // from its second test on, is only read.
    if (length < kRun) {
        if (length >= sizeof(std::uint64_t)) {
            UpperCaseShort<std::uint64_t>(bytes, length);
        } else if (length >= sizeof(std::uint32_t)) {
            UpperCaseShort<std::uint32_t>(bytes, length);
        } else {
            for (std::size_t i = 0; i < length; ++i) bytes[i] = kUpperCase.map[bytes[i]];
        }
        return text;
    }
    // Small ASCII letters in the low bit of each byte, bytes from 0x80 up in the high bit.
    const std::size_t last = LastRunOf(length);
    const Run last_run = LoadRun(bytes + last);
    Run seen = (SmallAscii(last_run) & Byte{1}) | (last_run & Byte{0x80});
    for (std::size_t offset = 0; offset < last; offset += kRun) {
        const Run run = LoadRun(bytes + offset);
        seen |= (SmallAscii(run) & Byte{1}) | (run & Byte{0x80});
    }
    if (AnyByteOf(seen & Byte{0x80})) {
        UpperCaseRuns<UpperCaseCodePage>(bytes, length);
    } else if (AnyByteOf(seen)) {
        UpperCaseRuns<UpperCaseAscii>(bytes, length);
    }
    return text;
}

namespace {

// Positions whose first byte and last byte match, found as bits 64
// positions at a time, from the runs the text was upper-cased in; only those
// are compared in full.
template <bool whole_runs>
const char* FindInRuns(const char* haystack, std::size_t haystack_length, const char* needle,
                       std::size_t needle_length) {
    constexpr std::size_t kBlock = 64;
    const auto* hay = reinterpret_cast<const Byte*>(haystack);
    const std::size_t last_offset = needle_length - 1;
    const Run firsts = EveryByteOf(static_cast<Byte>(needle[0]));
    const Run lasts = EveryByteOf(static_cast<Byte>(needle[last_offset]));
    const std::size_t positions = haystack_length - needle_length + 1;
    for (std::size_t block = 0; block < positions; block += kBlock) {
        // Position p is a candidate when byte p is the first and byte p + last_offset the last.
        const EqualBits here = EqualBitsFrom<whole_runs>(hay, haystack_length, block, firsts, lasts);
        const std::size_t from = block + last_offset;
        const std::size_t shift = from % kBlock;
        const std::size_t chunk = from - shift;
        Word last_bits = chunk == block ? here.second
                                        : EqualBitsFrom<whole_runs>(hay, haystack_length, chunk, lasts, lasts).first;
        last_bits >>= shift;
        if (shift != 0 && chunk + kBlock < haystack_length) {
            last_bits |= EqualBitsFrom<whole_runs>(hay, haystack_length, chunk + kBlock, lasts, lasts).first
                         << (kBlock - shift);
        }
        Word candidates = here.first & last_bits;
        if (positions - block < kBlock) candidates &= (Word{1} << (positions - block)) - 1;
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(candidates));
            if (needle_length < 3 || std::memcmp(hay + at + 1, needle + 1, needle_length - 2) == 0) {
                return haystack + at;
            }
        }
    }
    return nullptr;
}

}  // namespace

const char* FindAnsi(const char* haystack, std::size_t haystack_length, std::size_t haystack_room,
                     const char* needle, std::size_t needle_length) {
    if (needle_length == 0) return haystack;
    if (needle_length > haystack_length) return nullptr;
    if (FitsWholeRuns(haystack_length, haystack_room)) {
        return FindInRuns<true>(haystack, haystack_length, needle, needle_length);
    }
    if (haystack_length >= kRun) return FindInRuns<false>(haystack, haystack_length, needle, needle_length);
    const auto* hay = reinterpret_cast<const Byte*>(haystack);
    for (std::size_t at = 0; at + needle_length <= haystack_length; ++at) {
        if (std::memcmp(hay + at, needle, needle_length) == 0) return haystack + at;
    }
    return nullptr;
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

WideChar* CopyWide(WideChar* destination, const WideChar* source, std::size_t length) {
    std::memcpy(destination, source, (length + 1) * sizeof(WideChar));
    return destination;
}

WideChar* AppendWide(WideChar* destination, std::size_t destination_length, const WideChar* source,
                     std::size_t source_length) {
    CopyWide(destination + destination_length, source, source_length);
    return destination;
}

}  // namespace kelvoran::platform
