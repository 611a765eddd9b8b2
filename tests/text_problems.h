// The shared table of the one rule for text (tests/data/text_problems.tsv), read for each door's
// tests: each text in UTF-8 and UTF-16 with the answer the table gives for each encoding.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/text_validation.h"
#include "host/utf.h"

namespace kelvoran::testing {

struct EncodedText {
    std::string utf8;
    std::u16string utf16;
    bool utf16_can_carry = true;  // no raw bytes
};

// The table's text: \xNN a raw byte, \u{X} a code point (a surrogate as itself in both encodings).
inline EncodedText DecodeTableText(const std::string& text) {
    EncodedText out;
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
                host::AppendUtf8(out.utf8, code);
                host::WideString wide;
                host::AppendUtf16(wide, code);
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

// An answer in the table's words: "text", or the fault, its character and its offset.
inline std::string TableAnswer(const std::optional<host::TextProblem>& problem) {
    if (!problem) return "text";
    static const std::map<host::TextFault, std::string> names = {{host::TextFault::kNul, "nul"},
                                                                 {host::TextFault::kNotUtf8, "not-utf8"},
                                                                 {host::TextFault::kLoneSurrogate, "lone-surrogate"}};
    return names.at(problem->fault) + " " + std::to_string(problem->character) + " " + std::to_string(problem->offset);
}

// The problem a table answer names; null for "text" (and for "-").
inline std::optional<host::TextProblem> TableProblem(const std::string& answer) {
    static const std::map<std::string, host::TextFault> faults = {{"nul", host::TextFault::kNul},
                                                                  {"not-utf8", host::TextFault::kNotUtf8},
                                                                  {"lone-surrogate", host::TextFault::kLoneSurrogate}};
    std::istringstream in(answer);
    std::string fault;
    host::TextProblem problem;
    if (!(in >> fault >> problem.character >> problem.offset) || !faults.contains(fault)) return std::nullopt;
    problem.fault = faults.at(fault);
    return problem;
}

struct TextCase {
    std::string name;
    EncodedText text;
    std::string utf8;   // the table's answer for the text in UTF-8
    std::string utf16;  // and in UTF-16, or "-"
};

inline std::vector<TextCase> TextCases() {
    std::ifstream file(KELVORAN_TEXT_PROBLEMS);
    EXPECT_TRUE(file) << KELVORAN_TEXT_PROBLEMS;
    std::vector<TextCase> cases;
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
        cases.push_back({columns[0], DecodeTableText(columns[1]), columns[2], columns[3]});
    }
    EXPECT_GE(cases.size(), 10u);
    return cases;
}

}  // namespace kelvoran::testing
