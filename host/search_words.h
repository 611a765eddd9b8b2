// The words of a text as the searches read them: split by their fold (host/text_fold.h), with
// where each lies in the text, and whether it is a connector or a stop word a search need not find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/utf.h"

namespace kelvoran::host {

// Words beyond these bounds are not matched one by one (the whole text is still searched for as it
// stands): a search of any length answers in bounded time and memory.
inline constexpr std::size_t kMostSearchWords = 32;
inline constexpr std::size_t kLongestSearchWord = 64;  // code points

// Whether a folded code point (host/text_fold.h) belongs to a word; the others part words, but for
// the apostrophe, which vanishes, and "&", a word of its own.
bool IsSearchWordCharacter(char32_t folded);
// Characters after a search's last word that say it is whole, not a prefix still being typed.
inline constexpr std::u32string_view kSearchWordEnders = U" \t\r\n\u00A0\u3000";

struct TextWord {
    std::u32string folded;  // connectors as "&"
    std::size_t begin = 0;  // in the text split: UTF-16 units of a record, code points of a search
    std::size_t end = 0;
    bool optional = false;  // a connector or a stop word
};

// The first max_words words of a search. Apostrophes vanish inside a word ("mcdonald's" is
// "mcdonalds"), "&" is a word of its own and punctuation parts words; the rest of the text is not read,
// nor more than the first 128 code points of a word (more than any word is matched by).
std::vector<TextWord> WordsOfSearch(std::u32string_view text, std::size_t max_words);

// A word as the splitting finds it: folded (its first 128 code points, beyond what any word is kept
// to) lives only until the next word is split.
struct WordOfText {
    std::u32string_view folded;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool optional = false;
};

// The words of one field of a record (a view into it), placed in the record, each given to
// word(context, ...) as it is split, so that nothing is allocated for each: the index is built from
// every record's words at start. With camel_case a capital after a small letter begins a word, as
// category labels run their words together ("CreamCheese").
void ForEachWordOfRecordField(WideView record, WideView field, bool camel_case,
                              void (*word)(void* context, const WordOfText&), void* context);

// The set of a word's code points modulo 32: two words whose sets differ by more letters than an
// allowance of typos cannot be within it.
std::uint32_t LettersOf(std::u32string_view word);

}  // namespace kelvoran::host
