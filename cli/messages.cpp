/*
 * Makes text from outside fit to show on one line. Printable and Quote both run Escaped, without
 * and with a cut; Escaped decodes one character at a time and leaves the spelling of escapes to
 * Escape. Warn prints its message as given, so such text must go through Quote first.
 */
#include "cli/messages.h"

#include <cstdio>
#include <optional>

#include "host/utf.h"

namespace kelvoran::cli {

namespace {

bool NeedsEscape(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Escape(char32_t c) {
    switch (c) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    char escaped[16];
    if (c < 0x80) {
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
    } else {
        std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(c));
    }
    return escaped;
}

// Escapes text, cut with "…" after limit characters.
std::string Escaped(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++shown) {
        // Tested only while text remains, so 60 characters show whole and the 61st brings the "…".
        // The limit counts characters read, not the longer escapes written.
        if (shown == limit) {
            out += "\u2026";
            break;
        }
        const std::size_t at = i;
        const std::optional<char32_t> c = host::NextUtf8(text, i);
        if (!c) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[at]));
            out += escaped;
        } else if (*c == '\\') {
            out += "\\\\";
        } else if (NeedsEscape(*c)) {
            out += Escape(*c);
        } else {
            out.append(text.substr(at, i - at));
        }
    }
    return out;
}

}  // namespace

std::string Printable(std::string_view text) { return Escaped(text, static_cast<std::size_t>(-1)); }

std::string Quote(std::string_view text) { return "'" + Escaped(text, kQuotedCharacters) + "'"; }

void Warn(std::string_view message) {
    std::fprintf(stderr, "kelvoran: %.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace kelvoran::cli
