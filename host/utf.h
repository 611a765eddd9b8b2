// UTF-8 and UTF-16 for hosts that talk to people and scripts in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lookup/food_picker.h"

namespace kelvoran::host {

using WideString = std::basic_string<KelvoranWideChar>;
using WideView = std::basic_string_view<KelvoranWideChar>;

// Null when the text is not well-formed UTF-8.
std::optional<WideString> Utf8ToUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(WideView utf16);

}  // namespace kelvoran::host
