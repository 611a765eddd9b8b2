#include "host/search_words.h"

#include <array>

#include "host/text_fold.h"
#include "host/word_forms.h"

namespace kelvoran::host {

namespace {

bool IsAsciiUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool IsAsciiLower(char32_t c) { return c >= U'a' && c <= U'z'; }

// Splits code points, given one at a time with where each lies in the original text, into words,
// each given to emit(const WordOfText&) as it ends.
template <typename Emit>
class WordSplitter {
  public:
    WordSplitter(bool camel_case, Emit emit) : camel_case_(camel_case), emit_(emit) {}

    void Add(char32_t c, std::size_t begin, std::size_t end) {
        if (camel_case_ && in_word_ && IsAsciiUpper(c) && IsAsciiLower(before_)) Close();
        before_ = c;
        if (c < 0x80) {  // most are, and fold to one code point
            AddFolded(AsciiSearchFold(c), begin, end);
            return;
        }
        folds_.clear();
        AppendSearchFold(c, folds_);
        for (const char32_t f : folds_) AddFolded(f, begin, end);
    }

    void Finish() { Close(); }

  private:
    void AddFolded(char32_t f, std::size_t begin, std::size_t end) {
        if (f == kFoldedApostrophe) return;  // neither part of a word nor a break
        if (f == U'&') {
            Close();
            emit_(WordOfText{U"&", begin, end, true});
            return;
        }
        if (!IsSearchWordCharacter(f)) {
            Close();
            return;
        }
        if (!in_word_) {
            in_word_ = true;
            begin_ = begin;
        }
        if (size_ < kKept) folded_[size_++] = f;
        end_ = end;
    }

    void Close() {
        if (in_word_ && size_ > 0) {
            const std::u32string_view folded(folded_.data(), size_);
            if (IsConnector(folded)) {
                emit_(WordOfText{U"&", begin_, end_, true});
            } else {
                emit_(WordOfText{folded, begin_, end_, IsStopWord(folded)});
            }
        }
        size_ = 0;
        in_word_ = false;
    }

    const bool camel_case_;
    Emit emit_;
    // The word's first code points: more than a search or the index keeps of any word.
    static constexpr std::size_t kKept = 128;
    std::array<char32_t, kKept> folded_;
    std::size_t size_ = 0;
    std::size_t begin_ = 0, end_ = 0;
    bool in_word_ = false;
    char32_t before_ = 0;
    std::u32string folds_;
};

template <typename Emit>
void SplitRecordField(WideView record, WideView field, bool camel_case, Emit emit) {
    // Positions in UTF-16 units of the record.
    WordSplitter<Emit> splitter(camel_case, emit);
    const std::size_t offset = static_cast<std::size_t>(field.data() - record.data());
    for (std::size_t i = 0; i < field.size();) {
        const std::size_t begin = i;
        const char32_t c = field[i] < 0x80 ? field[i++] : NextUtf16(field, i);  // most are ASCII
        splitter.Add(c, offset + begin, offset + i);
    }
    splitter.Finish();
}

TextWord Owned(const WordOfText& word) {
    return TextWord{std::u32string(word.folded), word.begin, word.end, word.optional};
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
    std::vector<TextWord> words;
    const auto keep = [&](const WordOfText& word) { words.push_back(Owned(word)); };
    WordSplitter<decltype(keep)> splitter(false, keep);
    for (std::size_t i = 0; i < text.size() && words.size() < max_words; ++i) splitter.Add(text[i], i, i + 1);
    splitter.Finish();
    if (words.size() > max_words) words.resize(max_words);
    return words;
}

void ForEachWordOfRecordField(WideView record, WideView field, bool camel_case,
                              void (*word)(void* context, const WordOfText&), void* context) {
    SplitRecordField(record, field, camel_case, [&](const WordOfText& w) { word(context, w); });
}

std::uint32_t LettersOf(std::u32string_view word) {
    std::uint32_t mask = 0;
    for (const char32_t c : word) mask |= 1u << (c % 32);
    return mask;
}

}  // namespace kelvoran::host
