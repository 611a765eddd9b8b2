// The browser's table fold against utf8proc's, for every code point: equal, or the true fold holds
// a character of no folded record while the code point itself is no such character either.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/folded_record_alphabet.h"
#include "host/text_fold.h"
#include "host/text_fold_table.h"

namespace kelvoran::host {
namespace {

TEST(TextFoldTable, AnswersAsUtf8procForEveryCodePoint) {
    const std::set<char32_t> alphabet = FoldedRecordAlphabet();
    ASSERT_GT(alphabet.size(), 40u);
    const auto outside = [&](const std::u32string& text) {
        for (const char32_t c : text) {
            if (alphabet.count(c) == 0) return true;
        }
        return false;
    };
    int differing = 0;
    for (char32_t c = 0; c <= 0x110000; ++c) {  // one past the last, and the surrogates: U+FFFD both
        std::u32string truth, table;
        AppendSearchFold(c, truth);
        AppendTableFold(c, table);
        if (table == truth) continue;
        ++differing;
        ASSERT_TRUE(outside(truth) && alphabet.count(c) == 0) << "U+" << std::hex << static_cast<unsigned>(c);
    }
    // The table leaves out most of what utf8proc folds: it is no copy of it.
    EXPECT_GT(differing, 1000);
}

TEST(TextFoldTable, FoldsWhatTheRecordsNeed) {
    const struct {
        std::u32string text;
        std::u32string folded;
    } cases[] = {
        {U"R\u00D6STI", U"rosti"},               // capital, accent
        {U"Ro\u0308sti", U"rosti"},              // decomposed
        {U"\uFF30\uFF41\uFF54\uFF45", U"pate"},  // full-width
        {U"McDonald`s", U"mcdonald's"},          // the apostrophe class
        {U"Stra\u00DFe", U"strasse"},            // one to two
        {U"a\u200Db", U"ab"},                    // an ignorable
        {U"\U0001F34E", U"\U0001F34E"},          // an emoji: itself, no record has it
    };
    for (const auto& [text, folded] : cases) {
        std::u32string table;
        for (const char32_t c : text) AppendTableFold(c, table);
        EXPECT_EQ(table, folded);
    }
}

}  // namespace
}  // namespace kelvoran::host
