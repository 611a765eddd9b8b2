// The conversions, containment test and hit text that the lookups share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "answers.h"
#include "lookup/text_boundary.h"

namespace kelvoran {
namespace {

using testing::Utf8;
using testing::Wide;

// Exercises the steps a lookup is built from: narrowing a search text to the ANSI code page,
// widening a record, upper-casing, decimal text, case-blind containment and the text of a hit.
// Each test supplies its own scratch buffers and reads the results out of them, and several reuse
// one buffer on purpose, so that leftovers of an earlier call would show. The narrowing cases go
// through Narrow, which copies the result into a string by its length before its scratch goes out
// of scope.
std::string Narrow(const host::WideString& wide) {
    NarrowScratch<64> scratch;
    const NarrowedText narrowed = NarrowText(wide.c_str(), scratch);
    EXPECT_FALSE(narrowed.too_long);
    return {narrowed.text, narrowed.length};
}

TEST(NarrowText, MapsToWindows1252AndMarksWhatItLacks) {
    const struct {
        std::u16string wide;
        std::string ansi;
    } cases[] = {
        {u"apple", "apple"},
        {u"", ""},
        {u"Pig\u2019s", "Pig\x92s"},
        {u"R\u00F6sti", "R\xF6sti"},
        {u"\u20AC\u0178\u017E", "\x80\x9F\x9E"},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // undefined bytes round-trip
        {u"\u0100\u4E2D", "??"},                                      // not in the code page
        {u"a\U0001F34Eb", "a?b"},                                     // a surrogate pair is one character
        {u"\xD800x\xDC00", "?x?"},                                    // lone surrogates
        {u"\u0080\uFFFF", "??"},
    };
    for (const auto& c : cases) EXPECT_EQ(Narrow(c.wide), c.ansi) << Utf8(c.wide.c_str());
}

TEST(NarrowText, NullGivesNullAndTooLongIsRefused) {
    // The size counts characters without the terminator: with 4, the text abcd still fits and
    // abcde is the first to be refused.
    NarrowScratch<4> scratch;
    EXPECT_EQ(NarrowText(nullptr, scratch).text, nullptr);
    EXPECT_FALSE(NarrowText(nullptr, scratch).too_long);
    EXPECT_EQ(std::string(NarrowText(u"abcd", scratch).text), "abcd");
    const NarrowedText refused = NarrowText(u"abcde", scratch);
    EXPECT_TRUE(refused.too_long);
    // Null text alone is ambiguous, since a null input gives it too; too_long is what tells a
    // refusal from a missing text.
    EXPECT_EQ(refused.text, nullptr);
}

TEST(WidenText, EveryByteBecomesOneUnit) {
    WideChar scratch[kLongestRecord + 1];
    EXPECT_EQ(WidenText(nullptr, 0, scratch), nullptr);
    const std::string record = FoodTable[680];
    const WideChar* wide = WidenText(record.c_str(), record.size(), scratch);
    // Equal lengths hold only because one byte becomes one unit, the apostrophe byte 0x92 in this
    // record included.
    EXPECT_EQ(platform::WideLength(wide), record.size());
    EXPECT_EQ(Utf8(wide), "Pork,Pig\u2019s Tail,100g,396 cal,1663 kJ");
    const char high[] = "\x80\x81\x92\xA0\xFF";
    EXPECT_EQ(std::u16string(WidenText(high, sizeof high - 1, scratch)), u"\u20AC\u0081\u2019\u00A0\u00FF");
    // Seven characters do not fit in four units, and the result is an empty text, not the first
    // few characters.
    EXPECT_EQ(WidenText("toolong", 7, std::span<WideChar>(scratch, 4))[0], 0);
}

TEST(UpperCaseAnsi, LettersOfTheCodePageBecomeCapitals) {
    char text[] = "azAZ09,;\xE4\xF6\xE9\xE0\xFE\xF7\xFF\x9A\x9C\x9E\xDF\xB5";
    EXPECT_EQ(platform::UpperCaseAnsi(text, sizeof text - 1, sizeof text), text);
    // Capitals are not a fixed distance away: 0xE4 becomes 0xC4, but 0xFF becomes 0x9F and 0x9A
    // becomes 0x8A. The bytes 0xF7, 0xDF and 0xB5 stay as they are.
    EXPECT_STREQ(text, "AZAZ09,;\xC4\xD6\xC9\xC0\xDE\xF7\x9F\x8A\x8C\x8E\xDF\xB5");
}

TEST(IntegerToAnsi, DecimalWithoutLeadingZeros) {
    char buffer[kIndexTextBytes];
    EXPECT_STREQ(platform::IntegerToAnsi(0, buffer, 10), "0");
    EXPECT_STREQ(platform::IntegerToAnsi(2224, buffer, 10), "2224");
    // The smallest int has no positive counterpart, so negating it as an int would overflow. Its
    // text is also the longest in base 10: 11 characters and a terminator.
    EXPECT_STREQ(platform::IntegerToAnsi(-2147483647 - 1, buffer, 10), "-2147483648");
    EXPECT_STREQ(platform::IntegerToAnsi(255, buffer, 16), "ff");
}

struct ContainsCase {
    int index;
    const char* needle;
    bool contained;
};

TEST(ContainsNoCase, IgnoresCaseOfLettersOnly) {
    const ContainsCase cases[] = {
        {0, "", true},
        {2224, "", true},
        {0, "apple", true},
        {0, "APPLE", true},
        {0, "aPpLe", true},
        {0, "Fruit,Apple", true},  // across a field boundary
        {0, "62 cal,260", true},
        {0, "applesauce,100ml", false},
        {154, "R\xF6sti", true},
        {154, "R\xD6STI", true},
        {154, "Rosti", false},
        {680, "pig\x92s", true},
        {680, "pig's", false},
        {6, "CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ", true},
        {6, "CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ ", false},
    };
    RecordWorkArea work_area;
    for (const ContainsCase& c : cases) {
        // The search upper-cases its needle in place, so the literal is copied into a writable
        // array first. The longest needle here has 56 characters.
        char needle[80];
        std::strcpy(needle, c.needle);
        EXPECT_EQ(ContainsNoCase(c.index, needle, std::strlen(needle), work_area), c.contained)
            << c.index << " " << c.needle;
    }
}

TEST(CopyRecord, EveryRecordWithItsTerminatorWhateverTheWorkAreaHeld) {
    RecordWorkArea work_area;
    // A fill without zero bytes makes a forgotten terminator visible: the text would run on into
    // the x bytes.
    std::memset(work_area, 'x', sizeof work_area);
    // Each copy lands on the bytes of the one before, as in a search.
    for (std::int32_t index = 0; index <= kLastFoodIndex; ++index) {
        ASSERT_EQ(CopyRecord(index, work_area), std::strlen(FoodTable[index])) << index;
        ASSERT_STREQ(work_area, FoodTable[index]) << index;
    }
}

TEST(ContainsNoCase, LeavesTheNeedleUpperCasedAndTheTableUnchanged) {
    const std::string before = FoodTable[0];
    // What follows the needle's terminator in its area is not the needle's.
    char needle[32] = "sauce\0bytes after";
    RecordWorkArea work_area;
    // The length 5 stops the upper-casing at the terminator. The small letters from needle + 6 on
    // would turn into capitals if it went further.
    EXPECT_TRUE(ContainsNoCase(0, needle, 5, work_area));
    EXPECT_STREQ(needle, "SAUCE");
    EXPECT_STREQ(needle + 6, "bytes after");
    EXPECT_EQ(std::string(FoodTable[0]), before);
    // The record is upper-cased in the work area, which is why the table itself can stay as it is.
    EXPECT_STREQ(work_area, "CANNEDFRUIT,APPLESAUCE,100G,62 CAL,260 KJ");
}

TEST(FormatHit, IndexDashRecordReplacingWhatWasThere) {
    WideChar result[kResultTextUnits];
    IndexTextArea index_text;
    WriteAnswer(result, kNotFound);
    FormatHit(result, 2224, index_text);
    EXPECT_EQ(Utf8(result), "2224-Spreads,Wild Honey,100g,286 cal,1201 kJ");
    // This hit has 43 characters and the one before it 44, so a missing terminator would leave the
    // old last letter standing.
    FormatHit(result, 0, index_text);
    EXPECT_EQ(Utf8(result), "0-CannedFruit,Applesauce,100g,62 cal,260 kJ");
    FormatHit(result, 122, index_text);
    EXPECT_EQ(Utf8(result), "122-PotatoProducts,All-blue Potatoes,100g,61 cal,256 kJ");
}

}  // namespace
}  // namespace kelvoran
