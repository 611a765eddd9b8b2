// The one rule for text from every door, from the shared table tests/data/text_problems.tsv: each
// text in UTF-8 and in UTF-16, and in UTF-8 cut into pieces anywhere, as a line is read.
#include "host/text_validation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/utf.h"
#include "text_problems.h"

namespace {

using kelvoran::host::FindTextProblem;
using kelvoran::host::TextFault;
using kelvoran::host::TextProblem;
using kelvoran::host::Utf8Validator;

using kelvoran::testing::TextCase;

std::vector<TextCase> Cases() { return kelvoran::testing::TextCases(); }
std::string Answer(const std::optional<TextProblem>& problem) { return kelvoran::testing::TableAnswer(problem); }

TEST(TextValidation, EachEncodingAnswersAsTheTableSays) {
    for (const TextCase& c : Cases()) {
        EXPECT_EQ(Answer(FindTextProblem(c.text.utf8)), c.utf8) << c.name;
        if (c.utf16 == "-") {
            EXPECT_FALSE(c.text.utf16_can_carry) << c.name << ": UTF-16 can carry this text";
        } else {
            ASSERT_TRUE(c.text.utf16_can_carry) << c.name;
            EXPECT_EQ(Answer(FindTextProblem(c.text.utf16)), c.utf16) << c.name;
        }
    }
}

TEST(TextValidation, PiecesCutAnywhereAnswerAsTheWholeText) {
    for (const TextCase& c : Cases()) {
        const std::string& text = c.text.utf8;
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            Utf8Validator validator;
            validator.Add(std::string_view(text).substr(0, cut));
            validator.Add(std::string_view(text).substr(cut));
            EXPECT_EQ(Answer(validator.Finish()), c.utf8) << c.name << " cut at " << cut;
        }
        Utf8Validator bytewise;
        for (const char byte : text) bytewise.Add(std::string_view(&byte, 1));
        EXPECT_EQ(Answer(bytewise.Finish()), c.utf8) << c.name << " a byte at a time";
        if (c.utf8 == "text") {
            EXPECT_EQ(bytewise.bytes(), text.size()) << c.name;
            EXPECT_EQ(bytewise.characters(), kelvoran::host::Utf8ToUtf32(text)->size()) << c.name;
        }
    }
}

TEST(TextValidation, LongTextsAreReadPastTheFastStretches) {
    // The ASCII stretches are read eight bytes at a time: a problem at any place in them is found there.
    for (std::size_t at = 0; at < 24; ++at) {
        for (const char* bad : {"\0", "\xFF", "\xC3"}) {
            std::string text(24, 'a');
            text[at] = *bad == 0 ? '\0' : *bad;
            const auto problem = FindTextProblem(text);
            ASSERT_TRUE(problem) << at;
            EXPECT_EQ(problem->offset, at);
            EXPECT_EQ(problem->character, at + 1);
        }
    }
}

TEST(TextValidation, MessagesNameTheFaultAndTheCharacter) {
    const std::pair<TextProblem, const char*> cases[] = {
        {{TextFault::kNul, 4, 3}, "holds a NUL character at character 4"},
        {{TextFault::kNotUtf8, 1, 0}, "is not valid UTF-8 at character 1"},
        {{TextFault::kLoneSurrogate, 12, 20}, "holds a lone surrogate at character 12"},
    };
    for (const auto& [problem, message] : cases) EXPECT_EQ(kelvoran::host::TextProblemMessage(problem), message);
}

}  // namespace
