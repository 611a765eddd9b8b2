// A C++ host of the installed library: prints the answer to FoodPickerText(TEXT, START) as UTF-8.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "lookup/food_picker.h"

namespace {

// Walks the UTF-16 units, joining a surrogate pair into one code point before choosing a length of
// one to four bytes. The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
// takes four bytes.
std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate that ends the text
        // falls through to U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: first_match TEXT START\n";
        return 2;
    }
    std::u16string text;
    for (const char* c = argv[1]; *c != '\0'; ++c) {
        // Plain char may be signed, so the cast is what lets bytes from 0x80 up compare as large.
        // ASCII bytes have the same value in UTF-16, so widening them is the whole conversion.
        if (static_cast<unsigned char>(*c) >= 0x80) {
            std::cerr << "first_match: TEXT must be ASCII\n";
            return 2;
        }
        text += static_cast<char16_t>(*c);
    }
    const auto start = static_cast<std::int32_t>(std::strtol(argv[2], nullptr, 10));
    std::cout << ToUtf8(FoodPickerText(text.c_str(), start)) << '\n';
    // The stream tests false if this flush or an earlier write failed, and the exit code then
    // reports it.
    return std::cout.flush() ? 0 : 1;
}
