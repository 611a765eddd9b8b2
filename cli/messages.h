// Texts from the command line shown back in messages and tables: always one line, nothing that a
// terminal acts on, and in messages of bounded length however long the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvoran::cli {

// How many characters of a text a message shows before cutting it with "…".
inline constexpr std::size_t kQuotedCharacters = 60;

// The text with control and line-breaking characters and bidirectional controls escaped (\n, \t,
// \x1b, \u{2028}), bytes that are not UTF-8 shown as \xNN and a backslash as \\.
std::string Printable(std::string_view text);

// Printable(text) in single quotes, cut after kQuotedCharacters characters.
std::string Quote(std::string_view text);

// "kelvoran: message" on standard error.
void Warn(std::string_view message);

}  // namespace kelvoran::cli
