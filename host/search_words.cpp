#include "host/search_words.h"

#include <tuple>

#include "host/text_fold.h"
#include "host/word_forms.h"

namespace kelvoran::host {

namespace {

bool IsAsciiUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool IsAsciiLower(char32_t c) { return c >= U'a' && c <= U'z'; }

// Splits count code points into words; code_point_at(i) gives code point i with where it lies in
// the original text.
template <typename CodePointAt>
std::vector<TextWord> SplitWords(std::size_t count, CodePointAt code_point_at, bool camel_case,
                                 std::size_t max_words = static_cast<std::size_t>(-1)) {
    std::vector<TextWord> words;
    TextWord word;
    bool in_word = false;
    const auto close = [&] {
        if (in_word && !word.folded.empty()) {
            if (IsConnector(word.folded)) {
                word.folded = U"&";
                word.optional = true;
            } else {
                word.optional = IsStopWord(word.folded);
            }
            words.push_back(word);
        }
        word = TextWord{};
        in_word = false;
    };
    std::u32string folds;
    char32_t before = 0;
    for (std::size_t i = 0; i < count && words.size() < max_words; ++i) {
        const auto [c, begin, end] = code_point_at(i);
        folds.clear();
        AppendSearchFold(c, folds);
        if (camel_case && in_word && IsAsciiUpper(c) && IsAsciiLower(before)) close();
        before = c;
        for (const char32_t f : folds) {
            if (f == kFoldedApostrophe) continue;  // neither part of a word nor a break
            if (f == U'&') {
                close();
                words.push_back(TextWord{U"&", begin, end, true});
                continue;
            }
            if (!IsSearchWordCharacter(f)) {
                close();
                continue;
            }
            if (!in_word) {
                in_word = true;
                word.begin = begin;
            }
            word.folded += f;
            word.end = end;
        }
    }
    close();
    if (words.size() > max_words) words.resize(max_words);
    return words;
}

}  // namespace

bool IsSearchWordCharacter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    if (c <= 0xBF || c == 0xD7 || c == 0xF7) return false;                           // Latin-1 punctuation and signs
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x2E00 && c <= 0x2E7F)) return false;  // punctuation, symbols
    if (c >= 0x3000 && c <= 0x303F) return false;                                    // CJK punctuation
    return c != 0xFFFD;
}

std::vector<TextWord> WordsOfSearch(std::u32string_view text, std::size_t max_words) {
    return SplitWords(
        text.size(), [&](std::size_t i) { return std::tuple(text[i], i, i + 1); }, false, max_words);
}

std::vector<TextWord> WordsOfRecordField(WideView record, WideView field, bool camel_case) {
    // Code points of the field with their UTF-16 positions in the record.
    struct Point {
        char32_t c;
        std::size_t begin, end;
    };
    std::vector<Point> points;
    const std::size_t offset = static_cast<std::size_t>(field.data() - record.data());
    for (std::size_t i = 0; i < field.size();) {
        const std::size_t begin = i;
        const char32_t c = NextUtf16(field, i);
        points.push_back({c, offset + begin, offset + i});
    }
    return SplitWords(
        points.size(), [&](std::size_t i) { return std::tuple(points[i].c, points[i].begin, points[i].end); },
        camel_case);
}

std::uint32_t LettersOf(std::u32string_view word) {
    std::uint32_t mask = 0;
    for (const char32_t c : word) mask |= 1u << (c % 32);
    return mask;
}

}  // namespace kelvoran::host
