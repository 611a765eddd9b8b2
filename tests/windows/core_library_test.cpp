// The core-library stand-in against the Linux build's text routines: for
// every byte and every code unit they convert and upper-case alike, so the
// Windows DLL answers every search as the Linux library does.
#include <gtest/gtest.h>

#include <string>

#include "platform/coredll/core_library.h"
#include "platform/text_routines.h"
#include "windows_host.h"

namespace {

using namespace kelvoran::windows_testing;
namespace portable = kelvoran::platform;
using kelvoran::core_library::kAnsiCodePage;

// Runs the same input through the core library's functions and the portable text routines and
// compares the results. The fixture loads the library as it is constructed, and a test fetches the
// functions it needs through Ordinal, by number and with the signature of the matching
// declaration. A failed load ends the test in SetUp, before its body uses the handle. GoogleTest
// builds a new fixture for each test, so each one loads and frees the library for itself.
class CoreLibraryStandIn : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(core_, nullptr); }
    void TearDown() override {
        // TearDown also runs after a fatal failure in SetUp, when there is no handle to free.
        if (core_ != nullptr) FreeLibrary(core_);
    }
    template <typename Function>
    Function Ordinal(WORD ordinal) const {
        // GetProcAddress takes an ordinal in place of a name when the number sits in the low word
        // of the pointer, which is what the macro builds.
        return Export<Function>(core_, MAKEINTRESOURCEA(ordinal));
    }
    HMODULE core_ = LoadLibraryW(L"COREDLL.dll");
};

TEST_F(CoreLibraryStandIn, UpperCasesEveryByteAlike) {
    const auto upper_case = Ordinal<decltype(&CoreUpperCaseAnsi)>(1416);
    ASSERT_NE(upper_case, nullptr);
    // Byte 0 is left out because it would end the text.
    for (int byte = 1; byte < 256; ++byte) {
        // The letter after the tested byte shows that the conversion goes on past it. Both sides
        // work in place, so each needs its own copy.
        char stand_in[] = {static_cast<char>(byte), 'a', '\0'};
        char linux_build[] = {static_cast<char>(byte), 'a', '\0'};
        EXPECT_EQ(upper_case(stand_in), stand_in);
        portable::UpperCaseAnsi(linux_build, 2, sizeof linux_build);
        EXPECT_EQ(std::string(stand_in), std::string(linux_build)) << "byte " << byte;
    }
}

TEST_F(CoreLibraryStandIn, WidensEveryByteAlike) {
    const auto to_wide = Ordinal<decltype(&CoreAnsiToWide)>(196);
    ASSERT_NE(to_wide, nullptr);
    for (int byte = 1; byte < 256; ++byte) {
        const char text[] = {static_cast<char>(byte), '\0'};
        wchar_t stand_in[4] = {}, linux_build[4] = {};
        // A length of -1 means up to the terminator, which is converted and counted too, so one
        // character gives 2.
        EXPECT_EQ(to_wide(kAnsiCodePage, 0, text, -1, stand_in, 4), portable::AnsiToWide(text, -1, linux_build, 4));
        EXPECT_EQ(std::wstring(stand_in), std::wstring(linux_build)) << "byte " << byte;
    }
}

TEST_F(CoreLibraryStandIn, NarrowsEveryCodeUnitAlike) {
    const auto to_ansi = Ordinal<decltype(&CoreWideToAnsi)>(197);
    ASSERT_NE(to_ansi, nullptr);
    const auto narrow_both = [&](const std::wstring& text) {
        // The zero fill keeps both buffers terminated for the comparison even if a conversion
        // writes nothing.
        char stand_in[8] = {}, linux_build[8] = {};
        const int written = to_ansi(kAnsiCodePage, 0, text.c_str(), -1, stand_in, 8, nullptr, nullptr);
        EXPECT_EQ(written, portable::WideToAnsi(text.c_str(), -1, linux_build, 8)) << std::hex << unsigned{text[0]};
        EXPECT_EQ(std::string(stand_in), std::string(linux_build)) << std::hex << unsigned{text[0]};
    };
    // Every unit alone, lone surrogates included.
    for (unsigned unit = 1; unit <= 0xFFFF; ++unit) narrow_both(std::wstring(1, static_cast<wchar_t>(unit)));
}

TEST_F(CoreLibraryStandIn, FindsEveryNeedleAlike) {
    const auto find = Ordinal<decltype(&CoreFindAnsi)>(1072);
    ASSERT_NE(find, nullptr);
    // Every piece of a text of several runs, and pieces spoilt at either end,
    // in an area that holds the text only and in one that holds whole runs.
    const std::string text = "CANNEDFRUIT,CANNED CRUSHED PINEAPPLE,100G,53 CAL,223 KJ,APPLE JUICE,100ML,46 CAL";
    for (std::size_t length = 0; length <= text.size(); length += 7) {
        std::string area = text.substr(0, length) + '\0' + std::string(32, 'A');
        // The smaller room ends at the terminator; the larger has 32 more bytes, enough for a
        // search that reads in whole runs.
        for (const std::size_t room : {length + 1, area.size()}) {
            for (std::size_t at = 0; at < length; at += 3) {
                for (const std::size_t size : {1u, 2u, 5u, 16u, 33u}) {
                    // The needle comes from the full text, so it can reach past the cut. With
                    // length 7 and at 6, the needle FRUIT has only its F in the area and must not
                    // be found.
                    std::string needle = text.substr(at, size);
                    for (const bool spoilt : {false, true}) {
                        // The text has no Q, so a spoilt needle must give null on both sides,
                        // however much of it matches before the last byte.
                        if (spoilt) needle.back() = 'Q';
                        // Both searches return a pointer into the same area, so equality means the
                        // same position, not just that both found something. Only the portable one
                        // is told the length; the other stops at the terminator.
                        EXPECT_EQ(portable::FindAnsi(area.data(), length, room, needle.c_str(), needle.size()),
                                  find(area.c_str(), needle.c_str()))
                            << needle << " in " << length << " bytes, room " << room;
                    }
                }
            }
        }
    }
}

TEST_F(CoreLibraryStandIn, TheOtherRolesDoWhatTheirNamesSay) {
    const auto ansi_length = Ordinal<decltype(&CoreAnsiLength)>(1068);
    const auto wide_length = Ordinal<decltype(&CoreWideLength)>(63);
    const auto find = Ordinal<decltype(&CoreFindAnsi)>(1072);
    const auto integer_to_text = Ordinal<decltype(&CoreIntegerToAnsi)>(1025);
    const auto copy = Ordinal<decltype(&CoreCopyWide)>(61);
    const auto append = Ordinal<decltype(&CoreAppendWide)>(58);
    // Checked together before the first call, since calling through a null pointer would crash the
    // test program.
    ASSERT_TRUE(ansi_length && wide_length && find && integer_to_text && copy && append);

    EXPECT_EQ(ansi_length("Pig\x92s"), 5u);
    EXPECT_EQ(wide_length(L"Pig\u2019s"), 5u);
    const char haystack[] = "CANNEDFRUIT,APPLESAUCE";
    // CANNEDFRUIT and its comma take 12 bytes. The search itself minds case, as the small-letter
    // needle below shows.
    EXPECT_EQ(find(haystack, "APPLE"), haystack + 12);
    EXPECT_EQ(find(haystack, ""), haystack);
    EXPECT_EQ(find(haystack, "apple"), nullptr);
    char digits[24];
    for (const int value : {0, 7, 122, 2224, -15}) {
        char expected[24];
        EXPECT_EQ(integer_to_text(value, digits, 10), digits);
        EXPECT_EQ(std::string(digits), portable::IntegerToAnsi(value, expected, 10));
    }
    // The old text is longer than the copied one, so the append lands right after the 6 only if
    // the copy wrote its terminator.
    wchar_t text[16] = L"stale";
    EXPECT_EQ(copy(text, L"6"), text);
    EXPECT_EQ(append(text, L"-"), text);
    append(text, L"Figs");
    EXPECT_EQ(std::wstring(text), L"6-Figs");
}

}  // namespace
