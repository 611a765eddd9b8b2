// UTF-8, UTF-16 and code points for hosts that talk to people and scripts in UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/food_picker.h"

namespace kelvoran::host {

using WideString = std::basic_string<KelvoranWideChar>;
using WideView = std::basic_string_view<KelvoranWideChar>;

// The code point that begins at position, which moves past it; for an ill-formed sequence
// (overlong, surrogate, above U+10FFFF, cut short, a stray continuation byte) null, and
// position moves one byte on. At the end of the text null, and position stays.
std::optional<char32_t> NextUtf8(std::string_view utf8, std::size_t& position);

// The code point that begins at position, which moves past it: a surrogate pair is one code
// point, a lone surrogate U+FFFD. Position must be below utf16.size().
char32_t NextUtf16(WideView utf16, std::size_t& position);

// Null when the text is not well-formed UTF-8.
std::optional<WideString> Utf8ToUtf16(std::string_view utf8);
std::optional<std::u32string> Utf8ToUtf32(std::string_view utf8);

// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(WideView utf16);
std::u32string Utf16ToUtf32(WideView utf16);

// A surrogate or a value above U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);
void AppendUtf16(WideString& out, char32_t code_point);

}  // namespace kelvoran::host
