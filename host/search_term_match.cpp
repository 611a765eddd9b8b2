#include "host/search_term_match.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "host/word_forms.h"

namespace kelvoran::host {

namespace {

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

// How a last word being typed, with a typo but its first letter right, begins a term: "straberr".
std::optional<WordMatch> MatchPrefixWithTypos(const SearchWord& word, const TermView& term) {
    const std::u32string_view q = word.folded;
    const std::u32string_view t = term.text;
    const std::size_t allowance = TypoAllowance(q.size());
    if (t.size() <= q.size() || static_cast<std::size_t>(std::popcount(word.letters & ~term.letters)) > allowance) {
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
std::optional<WordMatch> MatchWithTypos(const SearchWord& word, const TermView& term) {
    const std::size_t allowance = TypoAllowance(word.folded.size());
    // Each edit brings in at most one letter the other word lacks: most terms fail on their letters.
    const auto near = [allowance](std::uint32_t a, std::uint32_t b) {
        return static_cast<std::size_t>(std::popcount(a & ~b)) <= allowance &&
               static_cast<std::size_t>(std::popcount(b & ~a)) <= allowance;
    };
    std::size_t typos = allowance + 1;
    if (near(word.letters, term.letters)) typos = BoundedEditDistance(word.folded, term.text, allowance);
    if (typos > allowance && term.singular != term.text && near(word.singular_letters, term.singular_letters)) {
        typos = BoundedEditDistance(word.singular, term.singular, allowance);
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
        word.optional = token.optional;
        words.push_back(std::move(word));
    }
    if (!words.empty()) {
        // The last word may still be being typed, so it may be a prefix of any length; a space
        // after it says it is whole.
        const std::u32string_view after = text.substr(words.back().end);
        words.back().last = after.find_first_of(U" \t\r\n\u00A0\u3000") == std::u32string_view::npos;
    }
    if (std::all_of(words.begin(), words.end(), [](const SearchWord& w) { return w.optional; })) {
        for (SearchWord& word : words) word.optional = false;
    }
    return words;
}

SearchWord JoinedWords(const SearchWord& first, const SearchWord& second) {
    if (first.optional || second.optional) return {};
    SearchWord pair = SearchWordOf(first.folded + second.folded);
    pair.last = second.last;
    return pair;
}

TermMatcher::TermMatcher(const SearchIndex& index) : index_(index), seen_(index.data().terms.size(), 0) {}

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
    const auto same_start = [&](auto match, bool as_typed) {
        for (std::uint32_t i = data.first_of_start[list]; i < data.first_of_start[list + 1]; ++i) {
            const std::uint32_t t = data.terms_by_start[i];
            const TermView term = index_.term(t);
            if (term.text[0] != first || seen_[t] == stamp_) continue;
            // Words of 3 letters or more that match as typed share their second letter too.
            if (as_typed && word.folded.size() >= 3 && term.text.size() >= 3 && term.text[1] != word.folded[1]) {
                continue;
            }
            if (const auto found = match(word, term)) add(t, *found);
        }
    };
    same_start(MatchAsTyped, true);
    for (const std::u32string_view form : word.listed_forms) {
        if (const auto t = index_.Find(form)) add(*t, WordMatch{0, MatchKind::kForm});
    }
    const std::size_t allowance = TypoAllowance(word.folded.size());
    if (matched.size() != matched_before || allowance == 0 || pair) return;
    if (word.last) same_start(MatchPrefixWithTypos, false);
    // A typo moves the length by the allowance at most, a singular by three more.
    const std::size_t shortest = word.folded.size() > allowance + 3 ? word.folded.size() - allowance - 3 : 0;
    const std::size_t longest = std::min(word.folded.size() + allowance + 3, data.first_of_length.size() - 2);
    for (std::uint32_t i = data.first_of_length[shortest]; i < data.first_of_length[longest + 1]; ++i) {
        const std::uint32_t t = data.words_by_length[i];
        if (seen_[t] == stamp_) continue;
        if (const auto match = MatchWithTypos(word, index_.term(t))) add(t, *match);
    }
}

}  // namespace kelvoran::host
