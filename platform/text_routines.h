// The platform's text routines, one per role. Linux builds take them from
// platform/portable; Windows builds from the device's core system library.
#pragma once

#include <cstddef>

#include "lookup/food_picker.h"

namespace kelvoran {

using WideChar = KelvoranWideChar;

namespace platform {

std::size_t AnsiLength(const char* text);
std::size_t WideLength(const WideChar* text);

// Conversions in the ANSI code page. A source length of -1 includes the
// terminator. Give the number of units written, 0 when the destination is too small.
int WideToAnsi(const WideChar* source, int source_length, char* destination, int capacity);
int AnsiToWide(const char* source, int source_length, WideChar* destination, int capacity);

// Upper-cases in place and gives back the same text.
char* UpperCaseAnsi(char* text);
// The first occurrence of needle in haystack, or null.
const char* FindAnsi(const char* haystack, const char* needle);
// Writes value in the radix, with a '-' for negative values; gives buffer.
char* IntegerToAnsi(int value, char* buffer, int radix);

WideChar* CopyWide(WideChar* destination, const WideChar* source);
WideChar* AppendWide(WideChar* destination, const WideChar* source);

}  // namespace platform
}  // namespace kelvoran
