#include "host/ranked_search.h"

#include <algorithm>
#include <tuple>

#include "host/search_score.h"
#include "host/search_term_match.h"

namespace kelvoran::host {

namespace {

// The terms each word matches, and each pair of neighbours run together.
WordTerms MatchEveryWord(const SearchIndex& index, const std::vector<SearchWord>& words) {
    const std::size_t n = words.size();
    WordTerms terms{std::vector<std::vector<TermMatch>>(n), std::vector<std::vector<TermMatch>>(n)};
    TermMatcher matcher(index);
    for (std::size_t j = 0; j < n; ++j) {
        matcher.Match(words[j], false, terms.words[j]);
        if (j + 1 == n) break;
        const SearchWord pair = JoinedWords(words[j], words[j + 1]);
        if (!pair.folded.empty()) matcher.Match(pair, true, terms.pairs[j]);
    }
    return terms;
}

// Of the terms matched in one way, the one with the fewest typos, then the commonest, then the first by text.
std::u32string ReadAs(const SearchIndex& index, const std::vector<TermMatch>& matched,
                      bool (*in_way)(const WordMatch&)) {
    const TermMatch* best = nullptr;
    const auto key = [&](const TermMatch& m) {
        return std::tuple(m.match.typos, ~index.data().terms[m.term].occurrence_count, index.term(m.term).text);
    };
    for (const TermMatch& m : matched) {
        if (in_way(m.match) && (best == nullptr || key(m) < key(*best))) best = &m;
    }
    return best == nullptr ? std::u32string() : std::u32string(index.term(best->term).text);
}

bool AsTyped(const WordMatch& m) {
    return m.typos == 0 && (m.kind == MatchKind::kExact || m.kind == MatchKind::kPrefix);
}
bool AsForm(const WordMatch& m) { return m.typos == 0 && m.kind == MatchKind::kForm; }
bool WithTypos(const WordMatch& m) { return m.typos > 0; }

// How each word was read, from the terms it matched alone or run together with a neighbour.
void ReadEveryWord(const SearchIndex& index, std::u32string_view text, const std::vector<SearchWord>& words,
                   const WordTerms& terms, RankedAnswer& answer) {
    const auto any = [](const std::vector<TermMatch>& matched, bool (*in_way)(const WordMatch&)) {
        return std::any_of(matched.begin(), matched.end(), [&](const TermMatch& m) { return in_way(m.match); });
    };
    for (std::size_t j = 0; j < words.size(); ++j) {
        QueryWord word{
            std::u32string(text.substr(words[j].begin, words[j].end - words[j].begin)), QueryWordMatch::kUnknown, {}};
        const std::vector<TermMatch>& alone = terms.words[j];
        const std::vector<TermMatch>* paired = nullptr;
        if (j > 0 && !terms.pairs[j - 1].empty()) paired = &terms.pairs[j - 1];
        if (!terms.pairs[j].empty()) paired = &terms.pairs[j];
        if (any(alone, AsTyped)) {
            word.match = QueryWordMatch::kAsTyped;
        } else if (any(alone, AsForm)) {
            word = {std::move(word.typed), QueryWordMatch::kOtherForm, ReadAs(index, alone, AsForm)};
        } else if (any(alone, WithTypos)) {
            word = {std::move(word.typed), QueryWordMatch::kTypo, ReadAs(index, alone, WithTypos)};
        } else if (paired != nullptr) {
            // Run together with a neighbour ("apple sauce" for "applesauce"): a spacing, never a typo.
            if (any(*paired, AsTyped)) {
                word.match = QueryWordMatch::kAsTyped;
            } else {
                word = {std::move(word.typed), QueryWordMatch::kOtherForm, ReadAs(index, *paired, AsForm)};
            }
        } else if (words[j].optional) {
            word.match = QueryWordMatch::kAsTyped;  // need not match
        } else {
            answer.unknown_words.push_back(word.typed);
        }
        answer.words.push_back(std::move(word));
    }
}

// The score of every record the words meet; only those matching the most required words stay.
std::vector<Score> ScoreTheBest(const SearchIndexData& data, const RecordHits& hits,
                                const std::vector<SearchWord>& words) {
    std::vector<Score> scores;
    scores.reserve(hits.records().size());
    std::vector<WordHit> chosen(words.size());
    std::uint32_t best_required = 0;
    for (const std::int32_t record : hits.records()) {
        hits.Choose(record, chosen);
        scores.push_back(ScoreOf(data, record, chosen, words));
        best_required = std::max(best_required, scores.back().required);
    }
    std::erase_if(scores, [&](const Score& s) { return s.required < best_required || best_required == 0; });
    return scores;
}

}  // namespace

RankedSearch::RankedSearch() : index_(SearchIndex::Shared()) {}

RankedSearch::~RankedSearch() = default;

RankedAnswer RankedSearch::Search(std::u32string_view text, const RankedSearchOptions& options) const {
    RankedAnswer answer;
    const SearchIndexData& data = index_.data();
    const std::int32_t from = std::max(options.from, 0);
    const std::size_t limit = options.limit;
    std::vector<bool> answered(data.records.size(), false);
    std::size_t ranked = 0;

    const std::vector<SearchWord> words = ReadSearchWords(text);
    if (!words.empty()) {
        const WordTerms terms = MatchEveryWord(index_, words);
        ReadEveryWord(index_, text, words, terms, answer);
        RecordHits hits(data, words.size());
        hits.Gather(terms, words, from, options.field);
        std::vector<Score> scores = ScoreTheBest(data, hits, words);
        for (const Score& score : scores) answered[static_cast<std::size_t>(score.index)] = true;
        ranked = scores.size();
        // Only the answers returned are put in order and given their spans.
        const std::size_t returned = std::min(limit, scores.size());
        std::partial_sort(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(returned), scores.end(), Ranks);
        std::vector<WordHit> chosen(words.size());
        for (std::size_t i = 0; i < returned; ++i) {
            hits.Choose(scores[i].index, chosen);
            answer.matches.push_back({scores[i].index, SpansOf(data, chosen), false});
        }
    }

    // Then every other record that holds the whole text, in index order: counted unless no total
    // is asked for and the limit is already met.
    std::size_t contained = 0;
    if (options.count_total || answer.matches.size() < limit) {
        const SearchQuery whole = SearchQuery::Text(text);
        for (std::int32_t index = forgiving_.NextHolding(whole, from, options.field); index >= 0;
             index = forgiving_.NextHolding(whole, index + 1, options.field)) {
            if (answered[static_cast<std::size_t>(index)]) continue;
            ++contained;
            if (answer.matches.size() < limit) {
                answer.matches.push_back({index, forgiving_.MatchAt(whole, index, options.field)->spans, true});
            }
            if (!options.count_total && answer.matches.size() == limit) break;
        }
    }
    answer.total = options.count_total ? ranked + contained : answer.matches.size();
    return answer;
}

}  // namespace kelvoran::host
