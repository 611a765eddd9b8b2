// The one rule for text from every door, from the shared table tests/data/text_problems.tsv: each
// text in UTF-8 and in UTF-16, and in UTF-8 cut into pieces anywhere, as a line is read.
#include "host/text_validation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/utf.h"

namespace {

using kelvoran::host::FindTextProblem;
using kelvoran::host::TextFault;
using kelvoran::host::TextProblem;
using kelvoran::host::Utf8Validator;

struct Encoded {
    std::string utf8;
    std::u16string utf16;
    bool utf16_can_carry = true;  // no raw bytes
};

// The table's text: \xNN a raw byte, \u{X} a code point (a surrogate as itself in both encodings).
Encoded Decode(const std::string& text) {
    Encoded out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "\\x") == 0) {
            out.utf8 += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            out.utf16_can_carry = false;
            i += 4;
        } else if (text.compare(i, 3, "\\u{") == 0) {
            const std::size_t close = text.find('}', i);
            const auto code = static_cast<char32_t>(std::stoul(text.substr(i + 3, close - i - 3), nullptr, 16));
            if (code >= 0xD800 && code <= 0xDFFF) {  // written as a three-byte sequence, as some encoders do
                out.utf8 += static_cast<char>(0xE0 | (code >> 12));
                out.utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out.utf8 += static_cast<char>(0x80 | (code & 0x3F));
                out.utf16 += static_cast<char16_t>(code);
            } else {
                kelvoran::host::AppendUtf8(out.utf8, code);
                kelvoran::host::WideString wide;
                kelvoran::host::AppendUtf16(wide, code);
                out.utf16.append(wide.begin(), wide.end());
            }
            i = close + 1;
        } else {
            out.utf8 += text[i];
            out.utf16 += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
            ++i;
        }
    }
    return out;
}

std::string Answer(const std::optional<TextProblem>& problem) {
    if (!problem) return "text";
    static const std::map<TextFault, std::string> names = {
        {TextFault::kNul, "nul"}, {TextFault::kNotUtf8, "not-utf8"}, {TextFault::kLoneSurrogate, "lone-surrogate"}};
    return names.at(problem->fault) + " " + std::to_string(problem->character) + " " + std::to_string(problem->offset);
}

struct Case {
    std::string name;
    Encoded text;
    std::string utf8;
    std::string utf16;
};

std::vector<Case> Cases() {
    std::ifstream file(KELVORAN_TEXT_PROBLEMS);
    EXPECT_TRUE(file) << KELVORAN_TEXT_PROBLEMS;
    std::vector<Case> cases;
    bool header = true;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> columns;
        std::stringstream row(line);
        for (std::string column; std::getline(row, column, '\t');) columns.push_back(column);
        if (line.back() == '\t') columns.emplace_back();
        EXPECT_EQ(columns.size(), 4u) << line;
        if (columns.size() != 4) continue;
        cases.push_back({columns[0], Decode(columns[1]), columns[2], columns[3]});
    }
    EXPECT_GE(cases.size(), 1u);
    return cases;
}

TEST(TextValidation, EachEncodingAnswersAsTheTableSays) {
    for (const Case& c : Cases()) {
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
    for (const Case& c : Cases()) {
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
