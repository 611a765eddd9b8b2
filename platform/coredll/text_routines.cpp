// The text roles, each taken from the core system library. Its routines work
// on terminated texts: the lengths that callers know are passed on where a
// routine takes one (the conversions) and ignored elsewhere.
#include "platform/text_routines.h"

#include "platform/coredll/core_library.h"

namespace kelvoran::platform {

using core_library::kAnsiCodePage;

std::size_t AnsiLength(const char* text) { return CoreAnsiLength(text); }

std::size_t WideLength(const WideChar* text) { return CoreWideLength(text); }

int WideToAnsi(const WideChar* source, int source_length, char* destination, int capacity) {
    // No replacement character of our own, and no question whether one was used.
    return CoreWideToAnsi(kAnsiCodePage, 0, source, source_length, destination, capacity, nullptr, nullptr);
}

int AnsiToWide(const char* source, int source_length, WideChar* destination, int capacity) {
    return CoreAnsiToWide(kAnsiCodePage, 0, source, source_length, destination, capacity);
}

char* UpperCaseAnsi(char* text, std::size_t /*length*/, std::size_t /*room*/) { return CoreUpperCaseAnsi(text); }

const char* FindAnsi(const char* haystack, std::size_t /*haystack_length*/, std::size_t /*haystack_room*/,
                     const char* needle, std::size_t /*needle_length*/) {
    return CoreFindAnsi(haystack, needle);
}

char* IntegerToAnsi(int value, char* buffer, int radix) { return CoreIntegerToAnsi(value, buffer, radix); }

WideChar* CopyWide(WideChar* destination, const WideChar* source, std::size_t /*length*/) {
    return CoreCopyWide(destination, source);
}

WideChar* AppendWide(WideChar* destination, std::size_t /*destination_length*/, const WideChar* source,
                     std::size_t /*source_length*/) {
    return CoreAppendWide(destination, source);
}

}  // namespace kelvoran::platform
