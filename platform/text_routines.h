// The platform's text routines, one per role. The Windows module takes them
// from the device's core system library, through calls into it (its build
// defines KELVORAN_CORE_LIBRARY_ROUTINES); every other build from
// platform/portable, whose routines are defined inline below so that the
// compiler builds them into the loops of the lookups that call them.
//
// Where a caller already knows a text's length it passes it, so that no text
// is scanned for its terminator again: a length counts the units before the
// terminator, which is still there. A platform whose routines take only
// terminated texts may ignore the lengths.
#pragma once

#include <cstddef>

#include "platform/wide_char.h"

namespace kelvoran::platform {

std::size_t AnsiLength(const char* text);
std::size_t WideLength(const WideChar* text);

// Conversions in the ANSI code page. A source length of -1 includes the
// terminator, as does a length that counts it. Give the number of units
// written, 0 when the destination is too small.
int WideToAnsi(const WideChar* source, int source_length, char* destination, int capacity);
int AnsiToWide(const char* source, int source_length, WideChar* destination, int capacity);

// A room counts the bytes of the caller's area from the text on, at least
// its length + 1 for the terminator. Routines may read the bytes past the
// terminator up to the room and write them back unchanged, so that they can
// work in whole runs of bytes.

// Upper-cases the text of length bytes in place and gives back the same text.
char* UpperCaseAnsi(char* text, std::size_t length, std::size_t room);
// The first occurrence of needle in haystack, or null; a needle longer than
// the haystack is found nowhere.
const char* FindAnsi(const char* haystack, std::size_t haystack_length, std::size_t haystack_room, const char* needle,
                     std::size_t needle_length);
// Writes value in the radix, with a '-' for negative values; gives buffer.
char* IntegerToAnsi(int value, char* buffer, int radix);

// Copies source, of length units, with its terminator; gives destination.
WideChar* CopyWide(WideChar* destination, const WideChar* source, std::size_t length);
// Appends source, of source_length units, to destination, of destination_length; gives destination.
WideChar* AppendWide(WideChar* destination, std::size_t destination_length, const WideChar* source,
                     std::size_t source_length);

}  // namespace kelvoran::platform

#ifndef KELVORAN_CORE_LIBRARY_ROUTINES
#include "platform/portable/inline_text_routines.h"
#endif
