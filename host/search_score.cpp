#include "host/search_score.h"

#include <algorithm>
#include <tuple>

namespace kelvoran::host {

namespace {

// Which of two hits serves a search word better: fewer typos, then the name, then the better kind.
bool Better(const WordHit& a, const WordHit& b) {
    if (!b.found) return a.found;
    if (!a.found) return false;
    return std::tuple(a.match.typos, a.field, a.match.kind, a.position) <
           std::tuple(b.match.typos, b.field, b.match.kind, b.position);
}

bool SecondOfPair(std::span<const WordHit> chosen, std::size_t j) {
    return j > 0 && chosen[j].pair && chosen[j - 1].pair && chosen[j - 1].word == chosen[j].word;
}

// Whether the words either side of a connector or stop word (past others of its kind) are found:
// "of" counts in Cream of Rice for "cream of rice", not for "a bowl of rice".
bool JoinsFoundWords(std::span<const WordHit> chosen, std::span<const SearchWord> words, std::size_t j) {
    const auto plain_optional = [&](std::size_t k) { return words[k].optional && !words[k].not_food; };
    std::size_t before = j, after = j + 1;
    while (before > 0 && plain_optional(before - 1)) --before;
    while (after < words.size() && plain_optional(after)) ++after;
    return before > 0 && after < words.size() && chosen[before - 1].found && chosen[after].found;
}

}  // namespace

RecordHits::RecordHits(const SearchIndexData& data, std::size_t word_count)
    : data_(data), n_(word_count), slot_of_(data.records.size(), -1) {}

std::size_t RecordHits::SlotOf(std::int32_t record) {
    std::int32_t& slot = slot_of_[static_cast<std::size_t>(record)];
    if (slot < 0) {
        slot = static_cast<std::int32_t>(touched_.size());
        touched_.push_back(record);
        hits_.resize(hits_.size() + n_);
        pair_hits_.resize(pair_hits_.size() + n_);
    }
    return static_cast<std::size_t>(slot) * n_;
}

void RecordHits::Gather(const WordTerms& terms, std::span<const SearchWord> words, std::int32_t from,
                        SearchField field) {
    // A record that no required word meets is answered by no score: the optional words only add to
    // the records met already.
    Gather(terms.words, words, kRequired, from, field);
    Gather(terms.pairs, words, kPairs, from, field);
    Gather(terms.words, words, kOptional, from, field);
}

void RecordHits::Gather(const std::vector<std::vector<TermMatch>>& terms, std::span<const SearchWord> words, Pass pass,
                        std::int32_t from, SearchField field) {
    const auto wanted = [&](RecordField f) {
        return field == SearchField::kRecord || (field == SearchField::kName) == (f == RecordField::kName);
    };
    const bool pair = pass == kPairs;
    for (std::size_t j = 0; j < terms.size(); ++j) {
        if (!pair && words[j].optional != (pass == kOptional)) continue;
        for (const auto& [t, match] : terms[j]) {
            const IndexTerm& term = data_.terms[t];
            for (std::uint32_t o = 0; o < term.occurrence_count; ++o) {
                const IndexOccurrence& occurrence = data_.occurrences[term.first_occurrence + o];
                if (occurrence.record < from) continue;
                const std::uint32_t at = data_.records[occurrence.record].first_word + occurrence.word;
                const IndexWord& word = data_.words[at];
                const auto word_field = static_cast<RecordField>(word.field);
                if (!wanted(word_field)) continue;
                if (pass == kOptional && slot_of_[occurrence.record] < 0) continue;
                const WordHit hit{true, match, word_field, word.position, occurrence.width, at, pair, t};
                WordHit& best = (pair ? pair_hits_ : hits_)[SlotOf(occurrence.record) + j];
                if (Better(hit, best)) best = hit;
            }
        }
    }
}

void RecordHits::Choose(std::int32_t record, std::span<WordHit> chosen) const {
    const std::size_t base = static_cast<std::size_t>(slot_of_[static_cast<std::size_t>(record)]) * n_;
    for (std::size_t j = 0; j < n_; ++j) chosen[j] = hits_[base + j];
    for (std::size_t j = 0; j + 1 < n_; ++j) {
        const WordHit& pair = pair_hits_[base + j];
        if (!pair.found) continue;
        const bool apart_found = chosen[j].found && chosen[j + 1].found;
        const std::uint32_t apart_typos = apart_found ? chosen[j].match.typos + chosen[j + 1].match.typos : 0;
        if (!apart_found || pair.match.typos < apart_typos) {
            chosen[j] = pair;
            chosen[j + 1] = pair;
            ++j;
        }
    }
}

Score ScoreOf(const SearchIndexData& data, std::int32_t record, std::span<const WordHit> chosen,
              std::span<const SearchWord> words) {
    const std::size_t n = chosen.size();
    Score score;
    score.index = record;
    const IndexRecord& words_of = data.records[static_cast<std::size_t>(record)];
    std::bitset<256> covered;                   // of the record's words
    bool all_in_name = true, all_whole = true;  // whole: no word matched as a prefix
    for (std::size_t j = 0; j < n; ++j) {
        const WordHit& hit = chosen[j];
        if (!hit.found) continue;
        if (!words[j].optional) {
            ++score.required;
        } else if (words[j].not_food || JoinsFoundWords(chosen, words, j)) {
            ++score.optional;
        }
        if (SecondOfPair(chosen, j)) continue;  // counted once with the first
        score.typos += hit.match.typos;
        score.kinds += static_cast<std::uint32_t>(hit.match.kind);
        if (hit.match.kind == MatchKind::kPrefix) all_whole = false;
        if (hit.field == RecordField::kName) {
            score.in_name += hit.pair ? 2 : 1;
        } else if (!words[j].optional) {
            all_in_name = false;
        }
        for (std::uint32_t w = hit.word; w < hit.word + hit.width; ++w) covered.set(w - words_of.first_word);
    }
    // Order and neighbourhood of consecutive words that matched in one field.
    for (std::size_t j = 0; j + 1 < n; ++j) {
        const WordHit& a = chosen[j];
        const WordHit& b = chosen[j + 1];
        if (!a.found || !b.found || a.field != b.field || (a.pair && b.pair && a.word == b.word)) continue;
        if (b.position == a.position + a.width) ++score.neighbours;
        if (b.position < a.position) ++score.inversions;
    }
    // The name's own words: which the search did not ask for, and whether it is the search (the
    // words this record matched, that is: more matched words rank first anyway).
    std::uint32_t name_words = 0, name_covered = 0;
    bool prefix_of_name = true;  // the covered name words are its first ones
    for (std::uint32_t w = words_of.first_word + words_of.first_name_word;
         w < words_of.first_word + words_of.word_count; ++w) {
        if (data.words[w].optional) continue;
        ++name_words;
        if (covered.test(w - words_of.first_word)) {
            if (name_covered + 1 != name_words) prefix_of_name = false;
            ++name_covered;
        }
    }
    score.extra_words = name_words - name_covered;
    const bool in_order = score.inversions == 0;
    std::uint32_t tier = 1;
    if (all_in_name && in_order && prefix_of_name && name_covered > 0) {
        tier = score.extra_words == 0 && all_whole ? 3 : 2;
    }
    score.exactness = (all_whole ? 4 : 0) + tier;
    return score;
}

bool Ranks(const Score& a, const Score& b) {
    return std::tuple(b.required, b.optional, a.typos, b.head_named, b.category_named, a.variants, a.food_qualifiers, a.qualifiers,
                      a.dry_form, b.in_name, b.exactness, a.kinds, b.neighbours, a.inversions, a.extra_words, a.index) <
           std::tuple(a.required, a.optional, b.typos, a.head_named, a.category_named, b.variants, b.food_qualifiers, b.qualifiers,
                      b.dry_form, a.in_name, a.exactness, b.kinds, a.neighbours, b.inversions, b.extra_words, b.index);
}

std::vector<RecordSpan> SpansOf(const SearchIndexData& data, std::span<const WordHit> chosen) {
    std::vector<RecordSpan> spans;
    for (std::size_t j = 0; j < chosen.size(); ++j) {
        const WordHit& hit = chosen[j];
        if (!hit.found || SecondOfPair(chosen, j)) continue;
        spans.push_back({data.words[hit.word].begin, data.words[hit.word + hit.width - 1].end});
    }
    std::sort(spans.begin(), spans.end(), [](const RecordSpan& a, const RecordSpan& b) { return a.begin < b.begin; });
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}

}  // namespace kelvoran::host
