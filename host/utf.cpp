/*
 * Converts texts between UTF-8, UTF-16 and UTF-32 one code point at a time. The whole-text
 * functions run a decoding loop over NextUtf8 or NextUtf16, which move a position along the input,
 * and hand each code point to a lambda that appends it to the output. Ill-formed UTF-8 ends a
 * conversion with null and drops what was gathered, while a lone surrogate in UTF-16 turns into
 * U+FFFD and the conversion goes on.
 */
#include "host/utf.h"

#include <cstdint>

namespace kelvoran::host {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

}  // namespace

char32_t NextUtf16(WideView utf16, std::size_t& position) {
    const char32_t unit = static_cast<std::uint16_t>(utf16[position++]);
    if (unit >= 0xD800 && unit <= 0xDBFF && position < utf16.size()) {
        // Only peeked at: if it is no low surrogate, position stays on it and the next call reads
        // it as a unit of its own.
        const char32_t low = static_cast<std::uint16_t>(utf16[position]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++position;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return IsSurrogate(unit) ? kReplacement : unit;
}

namespace {

// Calls emit with each code point of utf16, a lone surrogate as U+FFFD.
template <typename Emit>
void DecodeUtf16(WideView utf16, Emit emit) {
    for (std::size_t i = 0; i < utf16.size();) emit(NextUtf16(utf16, i));
}

// Calls emit with each code point of utf8; false at the first ill-formed sequence.
template <typename Emit>
bool DecodeUtf8(std::string_view utf8, Emit emit) {
    for (std::size_t i = 0; i < utf8.size();) {
        const auto code = NextUtf8(utf8, i);
        if (!code) return false;
        emit(*code);
    }
    return true;
}

}  // namespace

std::optional<char32_t> NextUtf8(std::string_view utf8, std::size_t& position) {
    if (position >= utf8.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(utf8[position]);
    std::size_t extra;
    char32_t code;
    // The lowest value that needs this sequence length; a smaller result is an overlong form, such
    // as C0 80 for zero.
    char32_t smallest;
    if (lead < 0x80) {
        extra = 0, code = lead, smallest = 0;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, smallest = 0x10000;
    } else {
        ++position;
        return std::nullopt;
    }
    // Written as a subtraction from the size, which cannot wrap since position is below it. A
    // three-byte lead with two bytes left fails here, as 2 >= 2.
    if (extra >= utf8.size() - position) {  // cut short
        ++position;
        return std::nullopt;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto byte = static_cast<unsigned char>(utf8[position + k]);
        if (!IsContinuation(byte)) {
            // Steps over the lead alone, so the byte that broke the sequence is read next as a
            // lead: E2 41 gives null, then A.
            ++position;
            return std::nullopt;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || IsSurrogate(code)) {
        ++position;
        return std::nullopt;
    }
    position += extra + 1;
    return code;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || IsSurrogate(code)) code = kReplacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(WideString& out, char32_t code) {
    if (code > 0x10FFFF || IsSurrogate(code)) code = kReplacement;
    if (code >= 0x10000) {
        code -= 0x10000;
        out += static_cast<KelvoranWideChar>(0xD800 + (code >> 10));
        out += static_cast<KelvoranWideChar>(0xDC00 + (code & 0x3FF));
    } else {
        out += static_cast<KelvoranWideChar>(code);
    }
}

std::optional<WideString> Utf8ToUtf16(std::string_view utf8) {
    WideString out;
    // Enough for any input, as no sequence yields more units than it has bytes: four bytes give
    // two units, shorter ones give one.
    out.reserve(utf8.size());
    const bool valid = DecodeUtf8(utf8, [&](char32_t code) { AppendUtf16(out, code); });
    if (!valid) return std::nullopt;
    return out;
}

std::optional<std::u32string> Utf8ToUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    if (!DecodeUtf8(utf8, [&](char32_t code) { out += code; })) return std::nullopt;
    return out;
}

std::string Utf16ToUtf8(WideView utf16) {
    std::string out;
    // A starting size only: one unit can take three bytes, so the string may grow.
    out.reserve(utf16.size());
    DecodeUtf16(utf16, [&](char32_t code) { AppendUtf8(out, code); });
    return out;
}

std::u32string Utf16ToUtf32(WideView utf16) {
    std::u32string out;
    out.reserve(utf16.size());
    DecodeUtf16(utf16, [&](char32_t code) { out += code; });
    return out;
}

}  // namespace kelvoran::host
