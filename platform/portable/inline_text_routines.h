// Text routines for platforms without a device library: the ANSI code page
// is Windows-1252, converted and upper-cased as Windows does it.
//
// Included by platform/text_routines.h. The routines are inline so that the
// compiler builds them into each lookup's loop over the records; what is
// rare (characters from 0x80 up that change when narrowed or upper-cased)
// is left to platform/portable/text_routines.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// 32-bit x86 without SSE passes 16-byte vectors otherwise than newer
// targets; these routines pass them between their own functions only. The
// note comes as the compiler emits the functions, at the end of the unit,
// so it stays off for the rest of the unit.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace kelvoran::platform {

namespace portable {

// Texts are worked in runs of this many units, in loops of a fixed count
// that the compiler turns into vector code. A text of at least one run ends
// with a run that overlaps the one before it: every routine here writes each
// unit from its own source unit only, so doing a unit twice changes nothing.
inline constexpr std::size_t kRun = 16;

using Byte = unsigned char;
using Word = std::uint64_t;

// Unicode of the bytes 0x80 to 0x9F. The five bytes that Windows-1252
// leaves undefined map to the C1 controls of the same value.
inline constexpr WideChar kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline WideChar WidenByte(Byte byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : WideChar{byte};
}

// The rare cases, out of line (text_routines.cpp).
// WideToAnsi from unit `from` on, all units before it plain ASCII and written.
int NarrowFrom(const WideChar* source, int length, char* destination, int capacity, int from);
// Every byte of the text through the code page's upper-casing table.
void UpperCaseCodePage(Byte* bytes, std::size_t length);

constexpr Word kEveryByte(Byte value) { return 0x0101010101010101u * value; }

// The per-unit loops below store their results into small arrays, and the
// tests over a whole run look at it as two 64-bit words: that keeps the
// compiler's vector code when a run is inlined into the loop over runs.
inline bool AnyBitOf(const void* run_of_bytes, Word mask) {
    Word words[2];
    std::memcpy(words, run_of_bytes, sizeof words);
    return ((words[0] | words[1]) & mask) != 0;
}

// Sixteen bytes as one value, which the compiler keeps in a vector register
// where the target has them (the GNU vector extension of GCC and Clang).
// Comparisons give a mask: every bit of a byte set where it holds.
using Run = Byte __attribute__((vector_size(kRun)));

inline Run LoadRun(const Byte* bytes) {
    Run run;
    std::memcpy(&run, bytes, sizeof run);
    return run;
}

inline void StoreRun(Byte* bytes, Run run) { std::memcpy(bytes, &run, sizeof run); }

inline Run EveryByteOf(Byte value) { return Run{} + value; }

// Bit i set where byte i of the mask is: one instruction where the target
// has one (SSE2, WebAssembly SIMD), a loop over the bytes elsewhere.
inline Word MaskBits(Run mask) {
#if defined(__SSE2__)
    return static_cast<Word>(static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(mask))));
#elif defined(__wasm_simd128__)
    return static_cast<Word>(static_cast<std::uint32_t>(wasm_i8x16_bitmask(reinterpret_cast<v128_t>(mask))));
#else
    Word bits = 0;
    for (std::size_t i = 0; i < kRun; ++i) bits |= Word{static_cast<Byte>(mask[i] >> 7)} << i;
    return bits;
#endif
}

// A read of bytes from two writes just made waits until both have reached
// the cache, so the routines here read and write a text in the same runs:
// whole runs from its start where its room holds them, the bytes past the
// text read and written back as they were (the lookups copy their records
// into their work area in such runs). Where the room is too small, a text of
// at least one run ends with a last run that overlaps the one before.
inline std::size_t WholeRunsOf(std::size_t length) { return (length + kRun - 1) / kRun; }

inline bool FitsWholeRuns(std::size_t length, std::size_t room) { return WholeRunsOf(length) * kRun <= room; }

inline std::size_t LastRunOf(std::size_t length) { return length - kRun; }

// A text of at most one block of four runs, in a room that holds the whole
// block, is worked in all four runs: a loop of a fixed count, whatever the
// text's length, so that texts of different lengths one after another, as
// the records are, cost no mispredicted branches.
inline constexpr std::size_t kBlock = 4 * kRun;

inline bool InOneBlock(std::size_t length, std::size_t room) { return length <= kBlock && room >= kBlock; }

// Every byte set where the run at offset holds a byte of a text of length
// bytes, at most kBlock, clear for the others: a window into a table of set
// bytes followed by clear ones.
inline Run TextBytes(std::size_t length, std::size_t offset) {
    struct Window {
        Byte bytes[2 * kBlock];
        constexpr Window() : bytes() {
            for (std::size_t i = 0; i < kBlock; ++i) bytes[i] = 0xFF;
        }
    };
    static constexpr Window kWindow;
    return LoadRun(kWindow.bytes + kBlock - length + offset);
}

// Every byte set for the first count bytes of a run, at most kRun, clear for
// the others.
inline Run FirstBytes(std::size_t count) { return TextBytes(count, 0); }

// The small letters a to z become capitals; bytes from 0x80 up are left to
// UpperCaseCodePage.
inline Run SmallAscii(Run run) { return reinterpret_cast<Run>(run - Byte{'a'} < Byte{26}); }

// Upper-casing a capital changes nothing, so a run without small letters is
// only read: a text already in capitals, as a needle is from its second
// test on, is not written, and the next test's reads of it need not wait
// for this test's writes.
inline void UpperCaseAsciiRun(Byte* bytes, Run run, Run text) {
    const Run small = SmallAscii(run) & text;
    if (MaskBits(small) != 0) StoreRun(bytes, run - (small & Byte{0x20}));
}

// A text of at least one run, of which the bytes that the last run shares
// with the one before may be done twice. Gives whether any byte is from 0x80 up.
inline bool UpperCaseAsciiRuns(Byte* bytes, std::size_t length) {
    const std::size_t last = LastRunOf(length);
    const Run every = EveryByteOf(0xFF);
    // The last run is read before the others are written back.
    const Run last_run = LoadRun(bytes + last);
    Run seen = last_run;
    for (std::size_t offset = 0; offset < last; offset += kRun) {
        const Run run = LoadRun(bytes + offset);
        seen |= run;
        UpperCaseAsciiRun(bytes + offset, run, every);
    }
    UpperCaseAsciiRun(bytes + last, last_run, every);
    return MaskBits(seen) != 0;
}

// The whole runs of a text, the bytes past it left as they were.
inline bool UpperCaseAsciiWholeRuns(Byte* bytes, std::size_t length) {
    const std::size_t last = (WholeRunsOf(length) - 1) * kRun;
    const Run every = EveryByteOf(0xFF);
    Run seen{};
    for (std::size_t offset = 0; offset < last; offset += kRun) {
        const Run run = LoadRun(bytes + offset);
        seen |= run;
        UpperCaseAsciiRun(bytes + offset, run, every);
    }
    const Run run = LoadRun(bytes + last);
    const Run text = FirstBytes(length - last);
    seen |= run & text;
    UpperCaseAsciiRun(bytes + last, run, text);
    return MaskBits(seen) != 0;
}

// One test of the whole block before any write, so that a text already in
// capitals is only read.
inline bool UpperCaseAsciiBlock(Byte* bytes, std::size_t length) {
    constexpr std::size_t kRuns = kBlock / kRun;
    Run runs[kRuns];
    Run small[kRuns];
    Run seen{};
    Run any_small{};
    for (std::size_t i = 0; i < kRuns; ++i) {
        runs[i] = LoadRun(bytes + i * kRun);
        const Run text = TextBytes(length, i * kRun);
        small[i] = SmallAscii(runs[i]) & text;
        seen |= runs[i] & text;
        any_small |= small[i];
    }
    if (MaskBits(any_small) != 0) {
        for (std::size_t i = 0; i < kRuns; ++i) StoreRun(bytes + i * kRun, runs[i] - (small[i] & Byte{0x20}));
    }
    return MaskBits(seen) != 0;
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

// A text shorter than a run, without the room for one, as two pieces of the
// given size, which overlap unless the length is twice the size: length >=
// sizeof(Piece). A text already in capitals is only read.
template <typename Piece>
bool UpperCaseAsciiPieces(Byte* bytes, std::size_t length) {
    Piece head, tail;
    std::memcpy(&head, bytes, sizeof head);
    std::memcpy(&tail, bytes + length - sizeof tail, sizeof tail);
    if (((head | tail) & static_cast<Piece>(kEveryByte(0x80))) != 0) return true;
    const Piece head_small = SmallAsciiMarks(head);
    const Piece tail_small = SmallAsciiMarks(tail);
    if ((head_small | tail_small) == 0) return false;
    // The top bit of a byte, moved down to 0x20, is what a capital lacks.
    head = static_cast<Piece>(head - (head_small >> 2));
    tail = static_cast<Piece>(tail - (tail_small >> 2));
    std::memcpy(bytes, &head, sizeof head);
    std::memcpy(bytes + length - sizeof tail, &tail, sizeof tail);
    return false;
}

inline bool UpperCaseAsciiBytes(Byte* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) return true;
        if (static_cast<Byte>(bytes[i] - 'a') < 26) bytes[i] = static_cast<Byte>(bytes[i] - 0x20);
    }
    return false;
}

// Whether the bytes between the first and the last of a candidate match:
// few of them are compared before a mismatch, fewer than a call would cost.
inline bool MiddleMatches(const Byte* candidate, const char* needle, std::size_t needle_length) {
    for (std::size_t i = 1; i + 1 < needle_length; ++i) {
        if (candidate[i] != static_cast<Byte>(needle[i])) return false;
    }
    return true;
}

// A needle's first and last bytes, each in every byte of a run.
struct NeedleEnds {
    std::size_t last_offset;
    Run firsts;
    Run lasts;
    NeedleEnds(const char* needle, std::size_t length)
        : last_offset(length - 1),
          firsts(EveryByteOf(static_cast<Byte>(needle[0]))),
          lasts(EveryByteOf(static_cast<Byte>(needle[length - 1]))) {}
};

// The first candidate, bit p standing for position from + p, whose bytes
// between the first and the last match as well; null if none does.
inline const char* FirstFullMatch(const char* haystack, std::size_t from, Word candidates, const char* needle,
                                  std::size_t needle_length) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(candidates));
        if (MiddleMatches(reinterpret_cast<const Byte*>(haystack) + at, needle, needle_length)) return haystack + at;
    }
    return nullptr;
}

// Bits of the 64 bytes of a text from at, a multiple of kBlock, that equal
// one byte and another, read in the text's runs. Past the text the bits are
// clear in a text worked with a last run, and may be set in one worked in
// whole runs.
struct EqualBits {
    Word first;
    Word second;
};

template <bool whole_runs>
[[gnu::always_inline]] inline EqualBits EqualBitsFrom(const Byte* text, std::size_t length, std::size_t at, Run first,
                                                      Run second) {
    EqualBits bits{0, 0};
    if constexpr (whole_runs) {
        const std::size_t end = std::min(WholeRunsOf(length) * kRun, at + kBlock);
        for (std::size_t offset = at; offset < end; offset += kRun) {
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

// Positions whose first byte and last byte match, found as bits 64
// positions at a time, from the runs the text was upper-cased in; only those
// are compared in full.
template <bool whole_runs>
inline const char* FindInRuns(const char* haystack, std::size_t haystack_length, const char* needle,
                              std::size_t needle_length) {
    const auto* hay = reinterpret_cast<const Byte*>(haystack);
    const NeedleEnds ends(needle, needle_length);
    const std::size_t positions = haystack_length - needle_length + 1;
    for (std::size_t block = 0; block < positions; block += kBlock) {
        // Position p is a candidate when byte p is the needle's first and byte p + last_offset its last.
        const EqualBits here = EqualBitsFrom<whole_runs>(hay, haystack_length, block, ends.firsts, ends.lasts);
        const std::size_t from = block + ends.last_offset;
        const std::size_t shift = from % kBlock;
        const std::size_t chunk = from - shift;
        Word last_bits = chunk == block
                             ? here.second
                             : EqualBitsFrom<whole_runs>(hay, haystack_length, chunk, ends.lasts, ends.lasts).first;
        last_bits >>= shift;
        if (shift != 0 && chunk + kBlock < haystack_length) {
            last_bits |= EqualBitsFrom<whole_runs>(hay, haystack_length, chunk + kBlock, ends.lasts, ends.lasts).first
                         << (kBlock - shift);
        }
        Word candidates = here.first & last_bits;
        if (positions - block < kBlock) candidates &= (Word{1} << (positions - block)) - 1;
        if (const char* found = FirstFullMatch(haystack, block, candidates, needle, needle_length)) return found;
    }
    return nullptr;
}

// A haystack of at most one block in a room that holds it: the positions as
// the bits of one word.
inline const char* FindInBlock(const char* haystack, std::size_t haystack_length, const char* needle,
                               std::size_t needle_length) {
    const auto* hay = reinterpret_cast<const Byte*>(haystack);
    const NeedleEnds ends(needle, needle_length);
    Word first_bits = 0;
    Word last_bits = 0;
    for (std::size_t offset = 0; offset < kBlock; offset += kRun) {
        const Run run = LoadRun(hay + offset);
        first_bits |= MaskBits(reinterpret_cast<Run>(run == ends.firsts)) << offset;
        last_bits |= MaskBits(reinterpret_cast<Run>(run == ends.lasts)) << offset;
    }
    // Position p is a candidate when byte p is the needle's first and byte p + last_offset its last.
    const std::size_t positions = haystack_length - ends.last_offset;  // 1 to 64
    Word candidates = first_bits & (last_bits >> ends.last_offset) & (~Word{0} >> (kBlock - positions));
    return FirstFullMatch(haystack, 0, candidates, needle, needle_length);
}

// Eight units, as one value in a vector register where the target has them.
using Units = WideChar __attribute__((vector_size(kRun)));

// The first and the last eight bytes of a run, each to its unit: one
// instruction each where the target has one (SSE2, WebAssembly SIMD).
inline void WidenHalves(Run run, Units& low, Units& high) {
#if defined(__SSE2__)
    low = reinterpret_cast<Units>(_mm_unpacklo_epi8(reinterpret_cast<__m128i>(run), _mm_setzero_si128()));
    high = reinterpret_cast<Units>(_mm_unpackhi_epi8(reinterpret_cast<__m128i>(run), _mm_setzero_si128()));
#elif defined(__wasm_simd128__)
    low = reinterpret_cast<Units>(wasm_u16x8_extend_low_u8x16(reinterpret_cast<v128_t>(run)));
    high = reinterpret_cast<Units>(wasm_u16x8_extend_high_u8x16(reinterpret_cast<v128_t>(run)));
#else
    for (std::size_t i = 0; i < kRun / 2; ++i) {
        low[i] = run[i];
        high[i] = run[i + kRun / 2];
    }
#endif
}

// Every byte to its unit; the bytes 0x80 to 0x9F through the table.
inline void WidenRun(const Byte* source, WideChar* destination) {
    const Run run = LoadRun(source);
    Units low, high;
    WidenHalves(run, low, high);
    std::memcpy(destination, &low, sizeof low);
    std::memcpy(destination + kRun / 2, &high, sizeof high);
    if (MaskBits(reinterpret_cast<Run>((run & Byte{0xE0}) == Byte{0x80})) != 0) {
        for (std::size_t i = 0; i < kRun; ++i) destination[i] = WidenByte(source[i]);
    }
}

// Narrows a run of units below 0x80, which stand for themselves; false, with
// nothing written, when the run holds any other unit.
inline bool NarrowAsciiRun(const WideChar* source, char* destination) {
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

// count units, in the runs that AnsiToWide writes them in: a run at a time
// from the start and a last run that ends with the text, one by one when
// there are fewer.
inline void CopyUnits(WideChar* destination, const WideChar* source, std::size_t count) {
    if (count < kRun) {
        for (std::size_t i = 0; i < count; ++i) destination[i] = source[i];
        return;
    }
    constexpr std::size_t kRunBytes = kRun * sizeof(WideChar);
    const std::size_t last = count - kRun;
    for (std::size_t offset = 0; offset < last; offset += kRun) {
        std::memcpy(destination + offset, source + offset, kRunBytes);
    }
    std::memcpy(destination + last, source + last, kRunBytes);
}

}  // namespace portable

namespace portable {

// Four units a round, each read only once the one before it is known not
// to end the text.
template <typename Unit>
std::size_t LengthOf(const Unit* text) {
    for (std::size_t length = 0;; length += 4) {
        if (text[length] == 0) return length;
        if (text[length + 1] == 0) return length + 1;
        if (text[length + 2] == 0) return length + 2;
        if (text[length + 3] == 0) return length + 3;
    }
}

}  // namespace portable

inline std::size_t AnsiLength(const char* text) { return portable::LengthOf(text); }

inline std::size_t WideLength(const WideChar* text) { return portable::LengthOf(text); }

inline int WideToAnsi(const WideChar* source, int source_length, char* destination, int capacity) {
    using namespace portable;
    // With the terminator counted the text is converted up to and including it.
    const int length = source_length < 0 ? static_cast<int>(WideLength(source)) + 1 : source_length;
    int i = 0;
    // Leading runs of plain ASCII narrow one unit to one byte.
    while (i + static_cast<int>(kRun) <= std::min(length, capacity) && NarrowAsciiRun(source + i, destination + i)) {
        i += static_cast<int>(kRun);
    }
    for (; i < length; ++i) {
        if (i == capacity) return 0;
        if (source[i] >= 0x80) return NarrowFrom(source, length, destination, capacity, i);
        destination[i] = static_cast<char>(source[i]);
    }
    return length;
}

inline int AnsiToWide(const char* source, int source_length, WideChar* destination, int capacity) {
    using namespace portable;
    const std::size_t length = source_length < 0 ? AnsiLength(source) + 1 : static_cast<std::size_t>(source_length);
    // Every byte is one unit: what does not fit is cut at the capacity and reported as 0.
    const std::size_t count = std::min(length, static_cast<std::size_t>(std::max(capacity, 0)));
    const auto* bytes = reinterpret_cast<const Byte*>(source);
    if (count < kRun) {
        for (std::size_t i = 0; i < count; ++i) destination[i] = WidenByte(bytes[i]);
    } else {
        const std::size_t last = count - kRun;
        for (std::size_t offset = 0; offset < last; offset += kRun) WidenRun(bytes + offset, destination + offset);
        WidenRun(bytes + last, destination + last);
    }
    return count == length ? static_cast<int>(count) : 0;
}

inline char* UpperCaseAnsi(char* text, std::size_t length, std::size_t room) {
    using namespace portable;
    auto* bytes = reinterpret_cast<Byte*>(text);
    bool from_0x80 = false;
    if (length == 0) return text;
    if (length > kRun && InOneBlock(length, room)) {
        from_0x80 = UpperCaseAsciiBlock(bytes, length);
    } else if (FitsWholeRuns(length, room)) {
        from_0x80 = UpperCaseAsciiWholeRuns(bytes, length);
    } else if (length >= kRun) {
        from_0x80 = UpperCaseAsciiRuns(bytes, length);
    } else if (length >= sizeof(std::uint64_t)) {
        from_0x80 = UpperCaseAsciiPieces<std::uint64_t>(bytes, length);
    } else if (length >= sizeof(std::uint32_t)) {
        from_0x80 = UpperCaseAsciiPieces<std::uint32_t>(bytes, length);
    } else {
        from_0x80 = UpperCaseAsciiBytes(bytes, length);
    }
    // Bytes from 0x80 up are rare: the code page's letters among them take a second pass.
    if (from_0x80) UpperCaseCodePage(bytes, length);
    return text;
}

inline const char* FindAnsi(const char* haystack, std::size_t haystack_length, std::size_t haystack_room,
                            const char* needle, std::size_t needle_length) {
    using namespace portable;
    if (needle_length == 0) return haystack;
    if (needle_length > haystack_length) return nullptr;
    if (InOneBlock(haystack_length, haystack_room))
        return FindInBlock(haystack, haystack_length, needle, needle_length);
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

// Counts the digits first and then writes them from the last, so that they
// need no second copy; in radix 10 the count comes from comparisons and the
// digits two at a time.
inline char* IntegerToAnsi(int value, char* buffer, int radix) {
    const auto base = static_cast<unsigned>(radix);
    const bool negative = value < 0 && radix == 10;
    unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char* out = buffer;
    if (negative) *out++ = '-';
    std::size_t count = 1;
    if (base == 10) {
        constexpr unsigned kPowers[] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
        for (const unsigned power : kPowers) count += magnitude >= power;
        out[count] = '\0';
        struct Pairs {
            char digits[200];
            constexpr Pairs() : digits() {
                for (int i = 0; i < 100; ++i) {
                    digits[2 * i] = static_cast<char>('0' + i / 10);
                    digits[2 * i + 1] = static_cast<char>('0' + i % 10);
                }
            }
        };
        static constexpr Pairs kPairs;
        for (; magnitude >= 10; magnitude /= 100, count -= 2) {
            const unsigned pair = magnitude % 100;
            out[count - 1] = kPairs.digits[2 * pair + 1];
            out[count - 2] = kPairs.digits[2 * pair];
        }
        if (count == 1) out[0] = static_cast<char>('0' + magnitude);
        return buffer;
    }
    for (unsigned rest = magnitude / base; rest != 0; rest /= base) ++count;
    out[count] = '\0';
    do {
        const unsigned digit = magnitude % base;
        out[--count] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        magnitude /= base;
    } while (magnitude != 0);
    return buffer;
}

inline WideChar* CopyWide(WideChar* destination, const WideChar* source, std::size_t length) {
    portable::CopyUnits(destination, source, length + 1);
    return destination;
}

inline WideChar* AppendWide(WideChar* destination, std::size_t destination_length, const WideChar* source,
                            std::size_t source_length) {
    CopyWide(destination + destination_length, source, source_length);
    return destination;
}

}  // namespace kelvoran::platform
