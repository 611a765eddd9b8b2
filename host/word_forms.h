// How one word of a search relates to one word of a record: plural forms, spelling variants, typos
// and the small words a search may leave out. Every word here is already folded
// (host/text_fold.h) and holds no apostrophe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::host {

// Whether the two words are the singular and plural of one English noun, in either order:
// -s, -es, -ies/-y, -ves/-f(e) and the irregular nouns of word_forms.cpp. A word is no plural of itself.
bool ArePluralForms(std::u32string_view a, std::u32string_view b);

// The same for the regular forms only (-s, -es, -ies/-y, -ves/-f(e)): no table is read.
bool AreRegularPluralForms(std::u32string_view a, std::u32string_view b);

// The words that the tables join to this one: its irregular plural or singular and its other spellings.
std::vector<std::u32string_view> ListedFormsOf(std::u32string_view word);

// The singular of a regular or irregular plural, or the word itself ("berries" -> "berry").
std::u32string SingularOf(std::u32string_view word);
// The same into a string of the caller's, which a loop over many words reuses.
void SingularOf(std::u32string_view word, std::u32string& singular);

// Whether the two are spellings of one word that a typo allowance would not join
// (British and American spellings such as "doughnut" and "donut").
bool AreSpellingVariants(std::u32string_view a, std::u32string_view b);

// Connectors ("and", "&", "n" as in 'n') and stop words ("with", "of", "in", ...): a search need not
// find them, and a record's are no words the searcher left out.
bool IsConnector(std::u32string_view word);
bool IsStopWord(std::u32string_view word);

// The typos a search word of this many code points may carry: none up to 3, one from 4 to 7, two from 8.
std::size_t TypoAllowance(std::size_t length);

// The optimal-string-alignment distance (insertions, deletions, substitutions and swaps of
// neighbours) when it is at most bound, else bound + 1.
std::size_t BoundedEditDistance(std::u32string_view a, std::u32string_view b, std::size_t bound);

}  // namespace kelvoran::host
