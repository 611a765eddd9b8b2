#include "host/ranked_search.h"

#include <algorithm>
#include <tuple>

#include "host/search_other_names.h"
#include "host/search_plain_food.h"
#include "host/search_score.h"
#include "host/search_term_match.h"
#include "host/word_forms.h"

namespace kelvoran::host {

namespace {

// The terms each word matches, and each pair of neighbours run together.
WordTerms MatchEveryWord(const SearchIndex& index, const std::vector<SearchWord>& words) {
    const std::size_t n = words.size();
    WordTerms terms{std::vector<std::vector<TermMatch>>(n), std::vector<std::vector<TermMatch>>(n)};
    TermMatcher matcher(index);
    for (std::size_t j = 0; j < n; ++j) matcher.Match(words[j], false, terms.words[j]);
    // Two words run together are a spacing, not a typo, unless one of them is met only by a typo
    // and no record holds both: "chese burger" is a cheeseburger.
    const auto typo_only = [&](std::size_t j) {
        return !terms.words[j].empty() && std::none_of(terms.words[j].begin(), terms.words[j].end(),
                                                       [](const TermMatch& m) { return m.match.typos == 0; });
    };
    std::vector<std::uint32_t> holding;  // the last pair whose first word each record holds
    const auto held_together = [&](std::size_t j) {
        const SearchIndexData& data = index.data();
        if (holding.empty()) holding.assign(data.records.size(), 0);
        const auto records = [&](std::size_t k, auto&& visit) {
            for (const TermMatch& m : terms.words[k]) {
                const IndexTerm& term = data.terms[m.term];
                for (std::uint32_t o = 0; o < term.occurrence_count; ++o) {
                    if (visit(data.occurrences[term.first_occurrence + o].record)) return true;
                }
            }
            return false;
        };
        const auto stamp = static_cast<std::uint32_t>(j + 1);
        records(j, [&](std::uint32_t r) {
            holding[r] = stamp;
            return false;
        });
        return records(j + 1, [&](std::uint32_t r) { return holding[r] == stamp; });
    };
    for (std::size_t j = 0; j + 1 < n; ++j) {
        SearchWord pair = JoinedWords(words[j], words[j + 1]);
        if (pair.folded.empty()) continue;
        pair.no_typos = !(typo_only(j) || typo_only(j + 1)) || held_together(j);
        matcher.Match(pair, true, terms.pairs[j]);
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

// Two record words run together, written apart where both are terms of their own.
std::u32string ApartAgain(const SearchIndex& index, std::u32string_view joined) {
    for (std::size_t k = 1; k < joined.size(); ++k) {
        if (index.Find(joined.substr(0, k)) && index.Find(joined.substr(k))) {
            return std::u32string(joined.substr(0, k)) + U' ' + std::u32string(joined.substr(k));
        }
    }
    return std::u32string(joined);
}

// One way of reading the search: its words as typed, or with other names in their place.
struct Reading {
    std::vector<SearchWord> words;
    std::vector<OtherNameReading::Phrase> phrases;  // none for the words as typed
    WordTerms terms;
    RecordHits hits;

    Reading(const SearchIndex& index, std::vector<SearchWord> read, std::vector<OtherNameReading::Phrase> names,
            std::int32_t from, SearchField field)
        : words(std::move(read)),
          phrases(std::move(names)),
          terms(MatchEveryWord(index, words)),
          hits(index.data(), words.size()) {
        hits.Gather(terms, words, from, field);
    }
};

// How many search words a record matched read this way: another name counts for the words it covers
// where the record holds every word of its reading, else for none.
std::uint32_t RequiredOf(const Reading& reading, std::span<const WordHit> chosen, std::uint32_t required) {
    for (const OtherNameReading::Phrase& phrase : reading.phrases) {
        std::uint32_t found = 0, needed = 0;
        for (std::size_t w = phrase.read_first; w < phrase.read_first + phrase.read_count; ++w) {
            if (reading.words[w].optional) continue;
            ++needed;
            found += chosen[w].found ? 1 : 0;
        }
        required = required - found + (found == needed ? static_cast<std::uint32_t>(phrase.count) : 0);
    }
    return required;
}

struct ReadScore {
    Score score;
    std::size_t reading = 0;
};

// The score of every record the readings meet, each record's best; only those matching the most
// required words stay.
std::vector<ReadScore> ScoreTheBest(const SearchIndexData& data, const std::vector<Reading>& readings) {
    const PlainFoods& foods = PlainFoods::Shared();
    const std::vector<SearchWord>& typed = readings.front().words;
    const bool asks_dry = std::any_of(typed.begin(), typed.end(),
                                      [](const SearchWord& word) { return PlainFoods::AsksForDryForm(word.folded); });
    std::vector<ReadScore> scores;
    std::vector<std::int32_t> slot_of;  // where a record's score is, with more than one reading
    if (readings.size() > 1) slot_of.assign(data.records.size(), -1);
    std::uint32_t best_required = 0;
    for (std::size_t r = 0; r < readings.size(); ++r) {
        const Reading& reading = readings[r];
        std::vector<WordHit> chosen(reading.words.size());
        for (const std::int32_t record : reading.hits.records()) {
            reading.hits.Choose(record, chosen);
            ReadScore read{ScoreOf(data, record, chosen, reading.words), r};
            if (!reading.phrases.empty()) read.score.required = RequiredOf(reading, chosen, read.score.required);
            foods.ScoreFood(data, record, chosen, asks_dry, read.score);
            best_required = std::max(best_required, read.score.required);
            if (slot_of.empty()) {
                scores.push_back(std::move(read));
                continue;
            }
            std::int32_t& slot = slot_of[static_cast<std::size_t>(record)];
            if (slot < 0) {
                slot = static_cast<std::int32_t>(scores.size());
                scores.push_back(std::move(read));
            } else if (Ranks(read.score, scores[static_cast<std::size_t>(slot)].score)) {
                scores[static_cast<std::size_t>(slot)] = std::move(read);
            }
        }
    }
    std::erase_if(scores, [&](const ReadScore& s) { return s.score.required < best_required || best_required == 0; });
    return scores;
}

// The words another name covers, read as that name where the best answer was found so, or where
// the words as typed found nothing better than a typo; words about energy and servings the best
// answer does not hold, as such.
void ReadNamesAndServings(const SearchIndex& index, const std::vector<Reading>& readings,
                          const std::vector<ReadScore>& best, RankedAnswer& answer) {
    const std::size_t first_reading = best.empty() ? 0 : best.front().reading;
    std::vector<WordHit> chosen;
    if (!best.empty()) {
        chosen.resize(readings[first_reading].words.size());
        readings[first_reading].hits.Choose(best.front().score.index, chosen);
    }
    const std::vector<SearchWord>& typed = readings.front().words;
    for (std::size_t j = 0; j < typed.size() && j < answer.words.size(); ++j) {
        if (typed[j].not_food && (first_reading != 0 || best.empty() || !chosen[j].found)) {
            answer.words[j].match = QueryWordMatch::kNotFood;
        }
        // A typo is named by the words the best answer holds ("scallops" for "scallion"; "sweet
        // cherries" for "swede", which begins them run together).
        QueryWord& word = answer.words[j];
        if (word.match == QueryWordMatch::kTypo && first_reading == 0 && !best.empty() && chosen[j].found &&
            !chosen[j].pair) {
            const TermView term = index.term(chosen[j].term);
            if (index.data().terms[chosen[j].term].joined != 0) {
                word.read_as = ApartAgain(index, term.text);
            } else if (term.singular != SingularOf(word.read_as)) {
                word.read_as = term.text;
            }
        }
    }
    for (std::size_t r = 1; r < readings.size(); ++r) {
        for (const OtherNameReading::Phrase& phrase : readings[r].phrases) {
            const bool read_so =
                r == first_reading ||
                std::any_of(answer.words.begin() + static_cast<std::ptrdiff_t>(phrase.first),
                            answer.words.begin() + static_cast<std::ptrdiff_t>(phrase.first + phrase.count),
                            [](const QueryWord& w) {
                                return w.match == QueryWordMatch::kUnknown || w.match == QueryWordMatch::kTypo;
                            });
            if (!read_so) continue;
            for (std::size_t j = phrase.first; j < phrase.first + phrase.count && j < answer.words.size(); ++j) {
                if (r != first_reading && answer.words[j].match == QueryWordMatch::kOtherName) continue;
                answer.words[j].match = QueryWordMatch::kOtherName;
                answer.words[j].read_as = phrase.read_as;
            }
        }
    }
    answer.unknown_words.clear();
    for (const QueryWord& word : answer.words) {
        if (word.match == QueryWordMatch::kUnknown) answer.unknown_words.push_back(word.typed);
    }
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

    std::vector<SearchWord> typed = ReadSearchWords(text);
    if (!typed.empty()) {
        // The words as typed, then with each other name read as each of its foods. A word another
        // name covers is no typo of a record word.
        std::vector<OtherNameReading> other = OtherNameReadings(typed);
        for (const OtherNameReading& reading : other) {
            for (const OtherNameReading::Phrase& phrase : reading.phrases) {
                for (std::size_t j = phrase.first; j < phrase.first + phrase.count; ++j) typed[j].no_typos = true;
            }
        }
        std::vector<Reading> readings;
        readings.reserve(1 + other.size());
        readings.emplace_back(index_, typed, std::vector<OtherNameReading::Phrase>{}, from, options.field);
        for (OtherNameReading& reading : other) {
            readings.emplace_back(index_, std::move(reading.words), std::move(reading.phrases), from, options.field);
        }
        ReadEveryWord(index_, text, readings.front().words, readings.front().terms, answer);
        const auto food_words = static_cast<std::uint32_t>(
            std::count_if(typed.begin(), typed.end(), [](const SearchWord& word) { return !word.optional; }));
        std::vector<ReadScore> scores = ScoreTheBest(data, readings);
        for (const ReadScore& read : scores) answered[static_cast<std::size_t>(read.score.index)] = true;
        ranked = scores.size();
        // Only the answers returned are put in order and given their spans.
        const std::size_t returned = std::min(limit, scores.size());
        std::partial_sort(scores.begin(), scores.begin() + static_cast<std::ptrdiff_t>(returned), scores.end(),
                          [](const ReadScore& a, const ReadScore& b) { return Ranks(a.score, b.score); });
        ReadNamesAndServings(index_, readings, scores, answer);
        for (std::size_t i = 0; i < returned; ++i) {
            const Reading& reading = readings[scores[i].reading];
            std::vector<WordHit> chosen(reading.words.size());
            reading.hits.Choose(scores[i].score.index, chosen);
            answer.matches.push_back(
                {scores[i].score.index, SpansOf(data, chosen), false, scores[i].score.required >= food_words});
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
