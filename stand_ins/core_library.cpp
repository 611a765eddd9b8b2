// Stand-in for the device's core system library on desktop Windows: each role,
// at its ordinal (module_shell/windows/coredll.def), done by the Windows API
// in the given code page or by the C library.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#define KELVORAN_CORE_LIBRARY_STAND_IN
#include "platform/coredll/core_library.h"

std::size_t __cdecl CoreAnsiLength(const char* text) { return std::strlen(text); }

std::size_t __cdecl CoreWideLength(const kelvoran::WideChar* text) { return std::wcslen(text); }

// The role puts the code page's default character in place of a character the
// code page lacks; desktop Windows would otherwise pick a look-alike (U+0101 to "a").
int __stdcall CoreWideToAnsi(unsigned code_page, unsigned long flags, const kelvoran::WideChar* source,
                             int source_length, char* destination, int capacity, const char* default_character,
                             int* used_default) {
    return WideCharToMultiByte(code_page, flags | WC_NO_BEST_FIT_CHARS, source, source_length, destination, capacity,
                               default_character, used_default);
}

// Upper-casing as the ANSI code page knows it, so 0xF6 becomes 0xD6 in Windows-1252.
char* __cdecl CoreUpperCaseAnsi(char* text) {
    CharUpperBuffA(text, static_cast<DWORD>(std::strlen(text)));
    return text;
}

const char* __cdecl CoreFindAnsi(const char* haystack, const char* needle) { return std::strstr(haystack, needle); }

char* __cdecl CoreIntegerToAnsi(int value, char* buffer, int radix) { return _itoa(value, buffer, radix); }

kelvoran::WideChar* __cdecl CoreCopyWide(kelvoran::WideChar* destination, const kelvoran::WideChar* source) {
    return std::wcscpy(destination, source);
}

int __stdcall CoreAnsiToWide(unsigned code_page, unsigned long flags, const char* source, int source_length,
                             kelvoran::WideChar* destination, int capacity) {
    return MultiByteToWideChar(code_page, flags, source, source_length, destination, capacity);
}

kelvoran::WideChar* __cdecl CoreAppendWide(kelvoran::WideChar* destination, const kelvoran::WideChar* source) {
    return std::wcscat(destination, source);
}
