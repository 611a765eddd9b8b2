#include "host/search_term_match.h"

#include <algorithm>
#include <optional>

#include "host/search_everyday_words.h"
#include "host/word_forms.h"

namespace kelvoran::host {

namespace {

// Whether set a holds at most count letters that set b lacks.
bool FewLettersBeyond(std::uint32_t a, std::uint32_t b, std::size_t count) {
    std::uint32_t beyond = a & ~b;
    for (std::size_t k = 0; k < count && beyond != 0; ++k) beyond &= beyond - 1;
    return beyond == 0;
}

// How word matches a term beginning with its own first letter as typed: the same word, the other
// number of a regular noun, or the beginning of the term.
std::optional<WordMatch> MatchAsTyped(const SearchWord& word, const TermView& term) {
    const std::u32string_view q = word.folded;
    const std::u32string_view t = term.text;
    const std::size_t difference = t.size() > q.size() ? t.size() - q.size() : q.size() - t.size();
    if (difference == 0 && q == t) return WordMatch{0, MatchKind::kExact};
    if (difference <= 3 && AreRegularPluralForms(q, t)) return WordMatch{0, MatchKind::kForm};
    const bool may_be_prefix = word.last || q.size() >= 3;
    if (may_be_prefix && t.size() > q.size() && t.substr(0, q.size()) == q) return WordMatch{0, MatchKind::kPrefix};
    return std::nullopt;
}

// The words a regular plural or singular of word would be, among them every term that is one
// which does not begin with word (those that do are found as its prefixes): -ies for -y, -ves for
// -f and -fe, and back.
std::vector<std::u32string> OtherNumbersOf(std::u32string_view word) {
    std::vector<std::u32string> forms;
    const auto ends = [&](std::u32string_view end) {
        return word.size() >= end.size() && word.substr(word.size() - end.size()) == end;
    };
    const auto but_last = [&](std::size_t count) { return std::u32string(word.substr(0, word.size() - count)); };
    if (ends(U"y")) forms.push_back(but_last(1) + U"ies");
    if (ends(U"f")) forms.push_back(but_last(1) + U"ves");
    if (ends(U"fe")) forms.push_back(but_last(2) + U"ves");
    if (ends(U"s")) forms.push_back(but_last(1));
    if (ends(U"es")) forms.push_back(but_last(2));
    if (ends(U"ies")) forms.push_back(but_last(3) + U"y");
    if (ends(U"ves")) {
        forms.push_back(but_last(3) + U"f");
        forms.push_back(but_last(3) + U"fe");
    }
    return forms;
}

// How a last word being typed, with a typo but its first letter right, begins a term: "straberr".
std::optional<WordMatch> MatchPrefixWithTypos(const SearchWord& word, const TermView& term) {
    const std::u32string_view q = word.folded;
    const std::u32string_view t = term.text;
    const std::size_t allowance = TypoAllowance(q.size());
    if (t.size() <= q.size() || !FewLettersBeyond(word.letters, term.letters, allowance)) {
        return std::nullopt;
    }
    std::size_t typos = allowance + 1;
    for (std::size_t length = q.size() - 1; length <= q.size() + 1 && length < t.size(); ++length) {
        typos = std::min(typos, BoundedEditDistance(q, t.substr(0, length), allowance));
    }
    if (typos <= allowance) return WordMatch{static_cast<std::uint8_t>(typos), MatchKind::kPrefix};
    return std::nullopt;
}

// How word matches a term with typos, the term or its singular against the word or its singular.
// Each edit changes the length by one at most and brings in at most one letter the other word
// lacks: most terms fail on their lengths and letters before any distance is worked out.
std::optional<WordMatch> MatchWithTypos(const SearchWord& word, const SearchIndex& index, std::uint32_t t) {
    const IndexTerm& term = index.data().terms[t];
    const std::size_t allowance = TypoAllowance(word.folded.size());
    const auto near = [allowance](std::size_t size_a, std::uint32_t a, std::size_t size_b, std::uint32_t b) {
        return size_a <= size_b + allowance && size_b <= size_a + allowance && FewLettersBeyond(a, b, allowance) &&
               FewLettersBeyond(b, a, allowance);
    };
    std::size_t typos = allowance + 1;
    const bool text_near = near(word.folded.size(), word.letters, term.text_size, term.letters);
    const bool singular_near =
        near(word.singular.size(), word.singular_letters, term.singular_size, term.singular_letters);
    if (!text_near && !singular_near) return std::nullopt;
    const TermView view = index.term(t);
    if (text_near) typos = BoundedEditDistance(word.folded, view.text, allowance);
    if (typos > allowance && singular_near && view.singular != view.text) {
        typos = BoundedEditDistance(word.singular, view.singular, allowance);
    }
    if (typos <= allowance) return WordMatch{static_cast<std::uint8_t>(typos), MatchKind::kTypo};
    return std::nullopt;
}

SearchWord SearchWordOf(std::u32string folded) {
    SearchWord word;
    word.singular = SingularOf(folded);
    word.letters = LettersOf(folded);
    word.singular_letters = LettersOf(word.singular);
    word.folded = std::move(folded);
    word.listed_forms = ListedFormsOf(word.folded);
    return word;
}

}  // namespace

std::vector<SearchWord> ReadSearchWords(std::u32string_view text) {
    std::vector<SearchWord> words;
    for (TextWord& token : WordsOfSearch(text, kMostSearchWords)) {
        if (token.folded.size() > kLongestSearchWord) token.folded.resize(kLongestSearchWord);
        SearchWord word = SearchWordOf(std::move(token.folded));
        word.begin = token.begin;
        word.end = token.end;
        word.not_food = !token.optional && IsNotFoodWord(word.folded);
        word.optional = token.optional || word.not_food;
        word.no_typos = word.not_food;
        words.push_back(std::move(word));
    }
    if (!words.empty()) {
        // The last word may still be being typed, so it may be a prefix of any length; a space
        // after it says it is whole.
        const std::u32string_view after = text.substr(words.back().end);
        words.back().last = after.find_first_of(kSearchWordEnders) == std::u32string_view::npos;
    }
    if (std::all_of(words.begin(), words.end(), [](const SearchWord& w) { return w.optional; })) {
        for (SearchWord& word : words) word.optional = word.not_food = false;
    }
    return words;
}

SearchWord JoinedWords(const SearchWord& first, const SearchWord& second) {
    if ((first.optional && !first.not_food) || (second.optional && !second.not_food)) return {};
    SearchWord pair = SearchWordOf(first.folded + second.folded);
    pair.last = second.last;
    return pair;
}

TermMatcher::TermMatcher(const SearchIndex& index) : index_(index), seen_(index.data().terms.size(), 0) {}

void TermMatcher::MatchAsTyped(const SearchWord& word, std::vector<TermMatch>& matched) {
    const SearchIndexData& data = index_.data();
    const std::u32string_view q = word.folded;
    // Every term that is the word or begins with it lies in one stretch of the terms by text.
    auto at = std::lower_bound(data.terms_by_text.begin(), data.terms_by_text.end(), q,
                               [&](std::uint32_t t, std::u32string_view x) { return index_.term(t).text < x; });
    candidates_.clear();
    for (; at != data.terms_by_text.end(); ++at) {
        const TermView term = index_.term(*at);
        if (term.text.substr(0, q.size()) != q) break;
        if (const auto found = host::MatchAsTyped(word, term)) {
            candidates_.push_back({*at, *found});
            seen_[*at] = stamp_;
        }
    }
    for (const std::u32string& form : OtherNumbersOf(q)) {
        const auto t = index_.Find(form);
        if (!t || seen_[*t] == stamp_) continue;
        const TermView term = index_.term(*t);
        // As the terms of the word's first letter were read: those of 3 letters or more share the second too.
        if (term.text[0] != q[0] || (q.size() >= 3 && term.text.size() >= 3 && term.text[1] != q[1])) continue;
        if (const auto found = host::MatchAsTyped(word, term)) {
            candidates_.push_back({*t, *found});
            seen_[*t] = stamp_;
        }
    }
    // In the order of the terms, as ties between hits are settled by the first.
    std::sort(candidates_.begin(), candidates_.end(),
              [](const TermMatch& a, const TermMatch& b) { return a.term < b.term; });
    matched.insert(matched.end(), candidates_.begin(), candidates_.end());
}

void TermMatcher::Match(const SearchWord& word, bool pair, std::vector<TermMatch>& matched) {
    const SearchIndexData& data = index_.data();
    const std::size_t matched_before = matched.size();
    ++stamp_;
    const auto add = [&](std::uint32_t t, const WordMatch& match) {
        if (seen_[t] == stamp_ || (pair && data.terms[t].joined)) return;
        seen_[t] = stamp_;
        matched.push_back({t, match});
    };
    const char32_t first = word.folded[0];
    const std::size_t list = first < 128 ? first : 128;
    const auto same_start = [&](auto match) {
        for (std::uint32_t i = data.first_of_start[list]; i < data.first_of_start[list + 1]; ++i) {
            const std::uint32_t t = data.terms_by_start[i];
            const TermView term = index_.term(t);
            if (term.text[0] != first || seen_[t] == stamp_) continue;
            if (const auto found = match(word, term)) add(t, *found);
        }
    };
    MatchAsTyped(word, matched);
    if (pair) {  // two words run together match single record words only
        matched.erase(std::remove_if(matched.begin() + static_cast<std::ptrdiff_t>(matched_before), matched.end(),
                                     [&](const TermMatch& m) { return data.terms[m.term].joined != 0; }),
                      matched.end());
    }
    for (const std::u32string_view form : word.listed_forms) {
        if (const auto t = index_.Find(form)) add(*t, WordMatch{0, MatchKind::kForm});
    }
    const std::size_t allowance = TypoAllowance(word.folded.size());
    if (matched.size() != matched_before || allowance == 0 || word.no_typos) return;
    if (word.last) same_start(MatchPrefixWithTypos);
    // A typo moves the length by the allowance at most, a singular by three more.
    const std::size_t shortest = word.folded.size() > allowance + 3 ? word.folded.size() - allowance - 3 : 0;
    const std::size_t longest = std::min(word.folded.size() + allowance + 3, data.first_of_length.size() - 2);
    const std::size_t begun_with_typos = matched.size();
    for (std::uint32_t i = data.first_of_length[shortest]; i < data.first_of_length[longest + 1]; ++i) {
        const std::uint32_t t = data.words_by_length[i];
        if (seen_[t] == stamp_) continue;
        if (const auto match = MatchWithTypos(word, index_, t)) add(t, *match);
    }
    // A term the word only began with a typo may be the whole word with one ("cofee" is coffee, not
    // its beginning): it is read so where that needs no more typos, and then names the record's food.
    for (std::size_t m = matched_before; m < begun_with_typos; ++m) {
        TermMatch& begun = matched[m];
        if (begun.match.kind != MatchKind::kPrefix || begun.match.typos == 0) continue;
        const auto whole = MatchWithTypos(word, index_, begun.term);
        if (whole && whole->typos <= begun.match.typos) begun.match = *whole;
    }
}

}  // namespace kelvoran::host
