#include "host/bounded_query.h"

#include <algorithm>

#include "food_data/food_facts.h"
#include "host/search_words.h"
#include "host/text_fold.h"

namespace kelvoran::host {

namespace {

// The library's lookups contain no text of more units than this (a wide text narrows to at least a
// byte a unit): a text of one code point more answers as any longer one does.
constexpr std::size_t kExactKeptCodePoints = 2 * static_cast<std::size_t>(kLongestRecord) + 1;

bool IsEnder(char32_t c) { return kSearchWordEnders.find(c) != std::u32string_view::npos; }

}  // namespace

std::size_t LongestRecordFold(const ForgivingSearch& search) {
    std::size_t longest = 0;
    for (std::int32_t index = 0; index < search.record_count(); ++index) {
        longest = std::max(longest, SearchFold(Utf16ToUtf32(search.record(index))).size());
    }
    return longest;
}

BoundedQuery::BoundedQuery(QueryUse use, std::size_t longest_fold) : use_(use), longest_fold_(longest_fold) {}

void BoundedQuery::Add(char32_t c) {
    switch (use_) {
        case QueryUse::kExactFilter:
            if (c == U';') {
                CloseExactFilterTerm();
                tail_.clear();
                return;
            }
            if (tail_.size() < kKeptFilterTail) tail_ += c;
            if (unheld_.empty() && !overflow_ && term_.size() < kExactKeptCodePoints) term_ += c;
            return;
        case QueryUse::kExactSearch:
            if (kept_.size() < kExactKeptCodePoints) kept_ += c;
            return;
        case QueryUse::kSearch:
            if (settled()) return;
            break;
        case QueryUse::kFilter:
            if (c == U';') {
                CloseFilterTerm();
                tail_.clear();
                return;
            }
            if (tail_.size() < kKeptFilterTail) tail_ += c;
            if (!unheld_.empty() || term_too_long_) return;
            break;
    }
    std::u32string folds;
    if (c < 0x80) {
        folds += AsciiSearchFold(c);  // what every build's fold gives, without its lookup
    } else {
        AppendSearchFold(c, folds);
    }
    if (folds.empty()) return;  // the searches do not see it
    if (use_ == QueryUse::kSearch) {
        AddToSearch(c, folds);
    } else {
        AddToFilter(c, folds);
    }
}

void BoundedQuery::AddToSearch(char32_t c, const std::u32string& folds) {
    const bool ender = IsEnder(c);
    bool keep = true;
    if (fold_length_ <= longest_fold_) {
        keep = true;  // the whole text may still be contained
    } else if (words_ >= kMostSearchWords) {
        keep = ender && !ender_kept_;  // only whether the last word is followed by a space
    } else {
        bool words_only = true, apostrophes_only = true, parts_only = true;
        for (const char32_t f : folds) {
            const bool apostrophe = f == kFoldedApostrophe;
            const bool word = !apostrophe && f != U'&' && IsSearchWordCharacter(f);
            words_only = words_only && (word || apostrophe);
            apostrophes_only = apostrophes_only && apostrophe;
            parts_only = parts_only && !word && f != U'&';
        }
        if (apostrophes_only) {
            keep = false;  // vanishes from words, and the text is too long to be contained
        } else if (words_only && in_word_ && word_length_ > kLongestSearchWord) {
            keep = false;  // past the part of a long word that is matched
        } else if (parts_only && !in_word_) {
            keep = ender && !ender_kept_;  // a further character between two words
        }
    }
    if (keep) kept_ += c;
    const auto close = [&] {
        if (in_word_) ++words_;
        in_word_ = false;
    };
    for (const char32_t f : folds) {
        ++fold_length_;
        if (f == kFoldedApostrophe) continue;
        if (f == U'&') {
            close();
            ++words_;
            ender_kept_ = false;
        } else if (!IsSearchWordCharacter(f)) {
            close();
        } else {
            if (!in_word_) {
                in_word_ = true;
                word_length_ = 0;
                ender_kept_ = false;
            }
            ++word_length_;
        }
    }
    if (keep && ender) ender_kept_ = true;
}

void BoundedQuery::AddToFilter(char32_t c, const std::u32string& folds) {
    term_ += c;
    term_fold_ += folds;
    if (term_fold_.size() > longest_fold_) term_too_long_ = true;
}

void BoundedQuery::CloseFilterTerm() {
    if (unheld_.empty()) {
        const std::size_t n = longest_fold_;
        if (term_too_long_) {
            unheld_ = term_;
        } else if (term_folds_.insert(term_fold_).second) {
            term_units_ += term_fold_.size();
            terms_ += term_;
            terms_ += U';';
            // No record holds more distinct texts, or more of their code points, than these.
            if (term_folds_.size() > n * (n + 1) / 2 + 1 || term_units_ > n * (n + 1) * (n + 2) / 6) {
                unheld_ = std::u32string(n + 1, U'x');
            }
        }
        if (!unheld_.empty()) {
            term_folds_.clear();
            terms_.clear();
        }
    }
    term_.clear();
    term_fold_.clear();
    term_too_long_ = false;
}

void BoundedQuery::CloseExactFilterTerm() {
    if (unheld_.empty() && !overflow_) {
        if (term_.size() >= kExactKeptCodePoints) {
            unheld_ = term_;  // longer than the lookup contains
        } else {
            // Terms the lookup surely reads alike (a-z in either case) count once.
            std::u32string key = term_;
            for (char32_t& k : key) k = k >= U'A' && k <= U'Z' ? k + (U'a' - U'A') : k;
            if (term_folds_.insert(key).second) {
                term_units_ += term_.size() + 1;
                terms_ += term_;
                terms_ += U';';
                overflow_ = term_units_ > kMostExactFilterTerms;
            }
        }
        if (!unheld_.empty() || overflow_) {
            term_folds_.clear();
            terms_.clear();
        }
    }
    term_.clear();
}

bool BoundedQuery::settled() const {
    return use_ == QueryUse::kSearch && fold_length_ > longest_fold_ && words_ >= kMostSearchWords && ender_kept_;
}

std::u32string BoundedQuery::Text() const {
    switch (use_) {
        case QueryUse::kSearch:
        case QueryUse::kExactSearch:
            return kept_;
        case QueryUse::kExactFilter:
        case QueryUse::kFilter:
            break;
    }
    return (unheld_.empty() ? terms_ : unheld_ + U";") + tail_;
}

}  // namespace kelvoran::host
