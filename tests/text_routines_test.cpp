// The text routines work in runs of several bytes at a time, in whole runs
// past the text where its room allows; every length, position and room must
// give what one byte at a time gives, and leave the bytes past the text as
// they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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
        out += UpperCaseAnsi(one, 1, sizeof one)[0];
    }
    return out;
}

// A text in an area of exactly room bytes, so that the address sanitizer
// sees any access past it: the text, its terminator, then bytes that a
// routine must leave alone, small letters and bytes from 0x80 up among them.
std::vector<char> InArea(const std::string& text, std::size_t room, std::mt19937& random,
                         const std::string& at_the_end = "") {
    const std::string past = RandomText(random, room - text.size() - 1 - at_the_end.size()) + at_the_end;
    const std::string bytes = text + '\0' + past;
    return {bytes.begin(), bytes.end()};
}

// Rooms that hold the text only, that hold it in whole runs of 16 bytes, and
// as large as the lookups' record work area.
enum class Room { kTextOnly, kWholeRuns, kWorkArea };

std::size_t RoomFor(std::size_t length, Room room) {
    switch (room) {
        case Room::kTextOnly:
            return length + 1;
        case Room::kWholeRuns:
            return (length + 16) / 16 * 16 + 16;
        case Room::kWorkArea:
            break;
    }
    return std::max<std::size_t>(3000, length + 1);
}

constexpr Room kRooms[] = {Room::kTextOnly, Room::kWholeRuns, Room::kWorkArea};

TEST(TextRoutines, UpperCasingALongTextMapsEachByteAsAloneWhateverItsPlace) {
    std::mt19937 random(7);
    for (const Room room_kind : kRooms) {
        for (std::size_t length = 0; length <= 80; ++length) {
            for (int round = 0; round < 20; ++round) {
                const std::string text = RandomText(random, length);
                const std::size_t room = RoomFor(length, room_kind);
                const std::vector<char> area = InArea(text, room, random);
                std::vector<char> worked = area;
                EXPECT_EQ(UpperCaseAnsi(worked.data(), length, room), worked.data());
                ASSERT_EQ(std::string(worked.data(), length), UpperCasedByteByByte(text)) << "length " << length;
                ASSERT_TRUE(std::equal(worked.begin() + static_cast<std::ptrdiff_t>(length), worked.end(),
                                       area.begin() + static_cast<std::ptrdiff_t>(length)))
                    << "past the text, length " << length;
            }
        }
    }
    char every_byte[256];
    for (int i = 1; i < 256; ++i) every_byte[i - 1] = static_cast<char>(i);
    every_byte[255] = '\0';
    const std::string expected = UpperCasedByteByByte(every_byte);
    EXPECT_EQ(std::string(UpperCaseAnsi(every_byte, 255, sizeof every_byte)), expected);
}

TEST(TextRoutines, FindAnsiAgreesWithStrstrAtEveryLengthAndPosition) {
    std::mt19937 random(11);
    for (const Room room_kind : kRooms) {
        for (std::size_t haystack_length = 0; haystack_length <= 150; ++haystack_length) {
            for (std::size_t needle_length = 0; needle_length <= 70; needle_length += needle_length < 20 ? 1 : 7) {
                for (int round = 0; round < 6; ++round) {
                    const std::string haystack = RandomText(random, haystack_length);
                    std::string needle = RandomText(random, needle_length);
                    if (round % 2 == 1 && needle_length <= haystack_length) {
                        // A needle taken from the haystack, sometimes spoilt in its middle.
                        std::uniform_int_distribution<std::size_t> at(0, haystack_length - needle_length);
                        needle = haystack.substr(at(random), needle_length);
                        if (round == 3 && needle_length > 2) needle[needle_length / 2] = 'z';
                    }
                    // The bytes past the haystack end in the needle: a search that reads them
                    // as part of the text finds it there.
                    const std::size_t room = RoomFor(haystack_length, room_kind) + needle_length;
                    const std::vector<char> area = InArea(haystack, room, random, needle);
                    const char* found = FindAnsi(area.data(), haystack_length, room, needle.data(), needle_length);
                    const char* expected = std::strstr(area.data(), needle.c_str());
                    ASSERT_EQ(found, expected) << "'" << needle << "' in '" << haystack << "'";
                }
            }
        }
    }
}

TEST(TextRoutines, ANeedleLongerThanTheHaystackIsFoundNowhere) {
    // The area holds the needle right after the haystack's terminator.
    char area[64] = "ab\0abc";
    EXPECT_EQ(FindAnsi(area, 2, sizeof area, area + 3, 3), nullptr);
    EXPECT_EQ(FindAnsi(area, 2, sizeof area, area + 3, 2), area);
    EXPECT_EQ(FindAnsi(area, 0, sizeof area, area + 3, 0), area);
}

TEST(TextRoutines, WideCopiesTakeTheGivenLengthAndTheTerminatorOnly) {
    WideChar text[12];
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(CopyWide(text, u"6", 1), text);
    EXPECT_EQ(AppendWide(text, 1, u"-", 1), text);
    EXPECT_EQ(AppendWide(text, 2, u"Figs", 4), text);
    EXPECT_EQ(std::u16string(text), u"6-Figs");
    EXPECT_EQ(text[7], u'#');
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
        // A given length that counts the terminator converts the same.
        WideChar measured[82];
        const int units = static_cast<int>(length + 1);
        ASSERT_EQ(AnsiToWide(text.c_str(), units, measured, units), units);
        ASSERT_EQ(host::WideString(measured), one_by_one) << "length " << length;
        // The capacity counts the terminator: one unit short converts no text.
        EXPECT_EQ(AnsiToWide(text.c_str(), -1, wide, static_cast<int>(length)), 0);

        char narrow[2 * 82];
        ASSERT_EQ(WideToAnsi(wide, -1, narrow, sizeof narrow), static_cast<int>(length + 1));
        EXPECT_EQ(std::string(narrow), text) << "length " << length;
        char narrowed_measured[2 * 82];
        ASSERT_EQ(WideToAnsi(wide, units, narrowed_measured, sizeof narrowed_measured), units);
        EXPECT_EQ(std::string(narrowed_measured), text) << "length " << length;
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
        EXPECT_EQ(std::string(narrow), std::string(prefix, 'a') +
                                           "??\x92"
                                           "b")
            << "prefix " << prefix;
    }
}

}  // namespace
}  // namespace kelvoran::platform
