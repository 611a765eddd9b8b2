// The core system library's routines that the lookups import, by ordinal only
// (module_shell/windows/coredll.def). The C routines use the C calling
// convention; the two code page conversions use the platform's API convention
// (__stdcall on 32-bit x86; ARM has only one convention).
#pragma once

#include <cstddef>

#include "platform/wide_char.h"

#ifdef KELVORAN_CORE_LIBRARY_STAND_IN
#define KELVORAN_CORE_ROUTINE extern "C"
#else
#define KELVORAN_CORE_ROUTINE extern "C" __declspec(dllimport)
#endif

namespace kelvoran::core_library {

// The platform's value that names its ANSI code page.
inline constexpr unsigned kAnsiCodePage = 0;

}  // namespace kelvoran::core_library

KELVORAN_CORE_ROUTINE std::size_t __cdecl CoreAnsiLength(const char* text);
KELVORAN_CORE_ROUTINE std::size_t __cdecl CoreWideLength(const kelvoran::WideChar* text);
KELVORAN_CORE_ROUTINE int __stdcall CoreWideToAnsi(unsigned code_page, unsigned long flags,
                                                   const kelvoran::WideChar* source, int source_length,
                                                   char* destination, int capacity, const char* default_character,
                                                   int* used_default);
KELVORAN_CORE_ROUTINE char* __cdecl CoreUpperCaseAnsi(char* text);
KELVORAN_CORE_ROUTINE const char* __cdecl CoreFindAnsi(const char* haystack, const char* needle);
KELVORAN_CORE_ROUTINE char* __cdecl CoreIntegerToAnsi(int value, char* buffer, int radix);
KELVORAN_CORE_ROUTINE kelvoran::WideChar* __cdecl CoreCopyWide(kelvoran::WideChar* destination,
                                                               const kelvoran::WideChar* source);
KELVORAN_CORE_ROUTINE int __stdcall CoreAnsiToWide(unsigned code_page, unsigned long flags, const char* source,
                                                   int source_length, kelvoran::WideChar* destination, int capacity);
KELVORAN_CORE_ROUTINE kelvoran::WideChar* __cdecl CoreAppendWide(kelvoran::WideChar* destination,
                                                                 const kelvoran::WideChar* source);
