// The text routines work in runs of several bytes at a time; every length
// and position must give what one byte at a time gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "answers.h"
#include "platform/text_routines.h"

namespace kelvoran::platform {
namespace {

// Few letters, both cases, and bytes from 0x80 up, so that matches and near misses are common.
std::string RandomText(std::mt19937& random, std::size_t length) {
    static const char kAlphabet[] = "abAB,\x80\x92\x9A\xE4\xFF";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += kAlphabet[pick(random)];
    return text;
}

std::string UpperCasedByteByByte(const std::string& text) {
    std::string out;
    for (const char c : text) {
        char one[2] = {c, '\0'};
        out += UpperCaseAnsi(one)[0];
    }
    return out;
}

TEST(TextRoutines, UpperCasingALongTextMapsEachByteAsAloneWhateverItsPlace) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 80; ++length) {
        for (int round = 0; round < 20; ++round) {
            const std::string text = RandomText(random, length);
            std::string copy = text;
            UpperCaseAnsi(copy.data());
            ASSERT_EQ(copy, UpperCasedByteByByte(text)) << "length " << length;
        }
    }
    char every_byte[256];
    for (int i = 1; i < 256; ++i) every_byte[i - 1] = static_cast<char>(i);
    every_byte[255] = '\0';
    const std::string expected = UpperCasedByteByByte(every_byte);
    EXPECT_EQ(std::string(UpperCaseAnsi(every_byte)), expected);
}

TEST(TextRoutines, FindAnsiAgreesWithStrstrAtEveryLengthAndPosition) {
    std::mt19937 random(11);
    for (std::size_t haystack_length = 0; haystack_length <= 80; ++haystack_length) {
        for (std::size_t needle_length = 0; needle_length <= 20; ++needle_length) {
            for (int round = 0; round < 6; ++round) {
                const std::string haystack = RandomText(random, haystack_length);
                std::string needle = RandomText(random, needle_length);
                if (round % 2 == 1 && needle_length <= haystack_length) {
                    // A needle taken from the haystack, sometimes spoilt in its middle.
                    std::uniform_int_distribution<std::size_t> at(0, haystack_length - needle_length);
                    needle = haystack.substr(at(random), needle_length);
                    if (round == 3 && needle_length > 2) needle[needle_length / 2] = 'z';
                }
                ASSERT_EQ(FindAnsi(haystack.c_str(), needle.c_str()), std::strstr(haystack.c_str(), needle.c_str()))
                    << "'" << needle << "' in '" << haystack << "'";
            }
        }
    }
}

TEST(TextRoutines, ConvertingALongTextConvertsEachCharacterAsAlone) {
    std::mt19937 random(13);
    for (std::size_t length = 0; length <= 80; ++length) {
        const std::string text = RandomText(random, length);
        host::WideString one_by_one;
        for (const char c : text) {
            const char one[2] = {c, '\0'};
            WideChar unit[2];
            ASSERT_EQ(AnsiToWide(one, -1, unit, 2), 2);
            one_by_one += unit[0];
        }
        WideChar wide[82];
        ASSERT_EQ(AnsiToWide(text.c_str(), -1, wide, 82), static_cast<int>(length + 1));
        ASSERT_EQ(host::WideString(wide), one_by_one) << "length " << length;
        // The capacity counts the terminator: one unit short converts no text.
        EXPECT_EQ(AnsiToWide(text.c_str(), -1, wide, static_cast<int>(length)), 0);

        char narrow[2 * 82];
        ASSERT_EQ(WideToAnsi(wide, -1, narrow, sizeof narrow), static_cast<int>(length + 1));
        EXPECT_EQ(std::string(narrow), text) << "length " << length;
        EXPECT_EQ(WideToAnsi(wide, -1, narrow, static_cast<int>(length)), 0);
    }
}

TEST(TextRoutines, NarrowingStaysRightWhenAsciiRunsMeetOtherCharacters) {
    // Runs of ASCII before a surrogate pair, a character missing from the
    // code page and one that it has beyond ASCII.
    for (std::size_t prefix = 0; prefix <= 40; ++prefix) {
        const host::WideString wide = testing::Wide(std::string(prefix, 'a') + "\U0001F34E\u4E2D\u2019b");
        char narrow[2 * 50];
        ASSERT_EQ(WideToAnsi(wide.c_str(), -1, narrow, sizeof narrow), static_cast<int>(prefix + 5));
        EXPECT_EQ(std::string(narrow), std::string(prefix, 'a') + "??\x92" "b") << "prefix " << prefix;
    }
}

}  // namespace
}  // namespace kelvoran::platform
