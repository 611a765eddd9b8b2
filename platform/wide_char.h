// The 16-bit code unit of every wide text, for the platform layer and the
// lookups alike. The public header names the same type KelvoranWideChar on
// its own, so that installed hosts need nothing else; lookup/text_boundary.h
// checks that the two agree.
#pragma once

namespace kelvoran {

#ifdef _WIN32
using WideChar = wchar_t;  // 16-bit on Windows
#else
using WideChar = char16_t;
#endif

}  // namespace kelvoran
