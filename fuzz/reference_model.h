// What the three lookups answer, written as plainly as possible so that the
// fuzzers can hold the library to it. Nothing here comes from the library's
// code: the code page table, the upper-casing rule, the substring test and the
// query grammar are written again from their meaning. Records are read from
// the generated table only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvoran::reference {

// Windows-1252, one byte per character; '?' for a character the code page lacks,
// a surrogate pair being one such character and a lone surrogate another.
std::string ToWindows1252(std::u16string_view wide);
std::u16string FromWindows1252(std::string_view bytes);

// Every small letter of the code page whose capital is also in the code page
// becomes that capital; every other byte stays.
std::string UpperCase(std::string_view bytes);

bool Contains(std::string_view haystack, std::string_view needle);

// The answers. A null text pointer is allowed.
std::u16string FoodPickerAnswer(std::int32_t index);
std::u16string FoodPickerTextAnswer(const char16_t* text, std::int32_t start);
std::u16string FoodPickerFilterAnswer(const char16_t* query, std::int32_t start);

}  // namespace kelvoran::reference
