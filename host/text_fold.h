// The fold that forgiving search compares texts by, one code point at a time, so that any build
// can reproduce it exactly (from utf8proc here, from a generated table elsewhere).
//
// A code point folds to: compatibility decomposition (full-width and other compatibility forms to
// their plain letters), case folding, combining marks and default-ignorable characters removed, and
// every character of the apostrophe class (U+0027 ', U+0060 `, U+00B4 ´, U+02BC ʼ, U+2018 ‘,
// U+2019 ’) as U+0027, and every dash of the hyphen class (U+2010 to U+2014) as U+002D -. A text's fold is the concatenation of its code points' folds, so "é" and
// "e" + U+0301 fold alike. A surrogate or a value above U+10FFFF folds to U+FFFD.
#pragma once

#include <string>

namespace kelvoran::host {

inline constexpr char32_t kFoldedApostrophe = U'\'';
inline constexpr char32_t kFoldedDash = U'-';

// The fold of a code point below U+0080, which is one code point: every build's own fold agrees
// with this, which spares the common case its lookup.
constexpr char32_t AsciiSearchFold(char32_t code_point) {
    return code_point >= U'A' && code_point <= U'Z' ? code_point + (U'a' - U'A')
           : code_point == U'`'                     ? kFoldedApostrophe
                                                    : code_point;
}

// The apostrophe class, each folded to kFoldedApostrophe; help texts list it from here.
inline constexpr char32_t kApostropheClass[] = {U'\'', U'`', U'\u00B4', U'\u02BC', U'\u2018', U'\u2019'};

// Appends the fold of code_point to folded: nothing (a mark), one code point, or several ("ß" to "ss").
void AppendSearchFold(char32_t code_point, std::u32string& folded);

}  // namespace kelvoran::host
