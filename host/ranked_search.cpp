#include "host/ranked_search.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <unordered_map>

#include "host/food_record.h"
#include "host/text_fold.h"
#include "host/word_forms.h"

namespace kelvoran::host {

namespace {

enum class Field : std::uint8_t { kName, kCategory };

// How a search word matched a record word, best first.
enum class Kind : std::uint8_t { kExact, kForm, kPrefix, kTypo };

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether a folded code point belongs to a word; punctuation and symbols part words.
bool IsWordCharacter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    if (c <= 0xBF || c == 0xD7 || c == 0xF7) return false;          // Latin-1 punctuation and signs
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x2E00 && c <= 0x2E7F)) return false;  // punctuation, symbols
    if (c >= 0x3000 && c <= 0x303F) return false;                    // CJK punctuation
    return c != 0xFFFD;
}

bool IsAsciiUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool IsAsciiLower(char32_t c) { return c >= U'a' && c <= U'z'; }

struct Token {
    std::u32string folded;  // connectors as "&"
    std::size_t begin = 0;  // in the text tokenised: UTF-16 units of a record, code points of a search
    std::size_t end = 0;
    bool optional = false;  // a connector or a stop word
};

// Splits code points into words by their fold: apostrophes vanish inside a word ("mcdonald's" is
// "mcdonalds"), "&" is a word of its own, and with camel_case a capital after a small letter
// begins a word ("CreamCheese"). position(i) gives where code point i lies in the original text.
// At most max_words words are split off; the rest of the text is not read.
template <typename CodePointAt>
std::vector<Token> SplitWords(std::size_t count, CodePointAt code_point_at, bool camel_case,
                              std::size_t max_words = static_cast<std::size_t>(-1)) {
    std::vector<Token> words;
    Token word;
    bool in_word = false;
    const auto close = [&] {
        if (in_word && !word.folded.empty()) {
            if (IsConnector(word.folded)) {
                word.folded = U"&";
                word.optional = true;
            } else {
                word.optional = IsStopWord(word.folded);
            }
            words.push_back(word);
        }
        word = Token{};
        in_word = false;
    };
    std::u32string folds;
    char32_t before = 0;
    for (std::size_t i = 0; i < count && words.size() < max_words; ++i) {
        const auto [c, begin, end] = code_point_at(i);
        folds.clear();
        AppendSearchFold(c, folds);
        if (camel_case && in_word && IsAsciiUpper(c) && IsAsciiLower(before)) close();
        before = c;
        for (const char32_t f : folds) {
            if (f == kFoldedApostrophe) continue;  // neither part of a word nor a break
            if (f == U'&') {
                close();
                words.push_back(Token{U"&", begin, end, true});
                continue;
            }
            if (!IsWordCharacter(f)) {
                close();
                continue;
            }
            if (!in_word) {
                in_word = true;
                word.begin = begin;
            }
            word.folded += f;
            word.end = end;
        }
    }
    close();
    if (words.size() > max_words) words.resize(max_words);
    return words;
}

std::vector<Token> SplitRecordField(WideView record, WideView field, bool camel_case) {
    // Code points of the field with their UTF-16 positions in the record.
    struct Point {
        char32_t c;
        std::size_t begin, end;
    };
    std::vector<Point> points;
    const std::size_t offset = static_cast<std::size_t>(field.data() - record.data());
    for (std::size_t i = 0; i < field.size();) {
        const std::size_t begin = i;
        char32_t c = static_cast<std::uint16_t>(field[i++]);
        if (IsHighSurrogate(c) && i < field.size() && IsLowSurrogate(static_cast<std::uint16_t>(field[i]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint16_t>(field[i++]) - 0xDC00);
        }
        points.push_back({c, offset + begin, offset + i});
    }
    return SplitWords(points.size(), [&](std::size_t i) { return std::tuple(points[i].c, points[i].begin, points[i].end); },
                      camel_case);
}

std::uint32_t LettersOf(std::u32string_view word) {
    std::uint32_t mask = 0;
    for (const char32_t c : word) mask |= 1u << (c % 32);
    return mask;
}

// One way a search word matches a term, or none.
struct WordMatch {
    std::uint8_t typos = 0;
    Kind kind = Kind::kExact;
};

// A distinct word of the records, or two neighbouring words run together ("hashbrowns").
struct IndexTerm {
    std::u32string text;
    std::u32string singular;
    std::uint32_t letters = 0;           // of text: a set of code points modulo 32
    std::uint32_t singular_letters = 0;
    std::uint32_t first_occurrence = 0;  // in the index's occurrences
    std::uint32_t occurrence_count = 0;
    bool joined = false;
};

}  // namespace

struct RankedSearch::Index {
    using Term = IndexTerm;
    struct Occurrence {
        std::int32_t record;
        std::uint32_t word;  // the first record word it covers, in words
        std::uint8_t width;  // 1, or 2 for a joined term
    };
    struct Word {
        RecordSpan span;
        Field field;
        std::uint8_t position;  // among the words of its field
        bool optional;
    };
    struct RecordWords {
        std::uint32_t first = 0;  // in words
        std::uint32_t count = 0;
        std::uint32_t first_name_word = 0;  // the name's words follow the category's
    };

    std::vector<Term> terms;
    // Terms by their first code point (below U+0080; the rest share the last list), and the terms of
    // one word by their length, for the typos: the few terms a search word can match are found fast.
    std::vector<std::vector<std::uint32_t>> by_start = std::vector<std::vector<std::uint32_t>>(129);
    std::vector<std::uint32_t> words_by_length;
    std::vector<std::uint32_t> first_of_length;  // in words_by_length, for each length and one past
    std::unordered_map<std::u32string, std::uint32_t> term_ids;
    std::vector<Occurrence> occurrences;  // grouped by term
    std::vector<Word> words;
    std::vector<RecordWords> records;

    std::size_t bytes() const {
        std::size_t total = terms.capacity() * sizeof(Term) + occurrences.capacity() * sizeof(Occurrence) +
                            words.capacity() * sizeof(Word) + records.capacity() * sizeof(RecordWords);
        for (const Term& term : terms) {
            total += (term.text.capacity() + term.singular.capacity()) * sizeof(char32_t);
        }
        for (const auto& list : by_start) total += list.capacity() * sizeof(std::uint32_t);
        total += (words_by_length.capacity() + first_of_length.capacity()) * sizeof(std::uint32_t);
        // The map's nodes: a key and a value each, and a bucket.
        total += term_ids.size() * (sizeof(std::u32string) + sizeof(std::uint32_t) + 2 * sizeof(void*)) +
                 term_ids.bucket_count() * sizeof(void*);
        return total;
    }
};

RankedSearch::~RankedSearch() = default;

RankedSearch::RankedSearch() {
    auto index = std::make_unique<Index>();
    std::unordered_map<std::u32string, std::uint32_t>& term_ids = index->term_ids;
    std::vector<std::pair<std::uint32_t, Index::Occurrence>> found;  // term, occurrence
    const auto term_of = [&](std::u32string text, bool joined) {
        const auto [it, added] = term_ids.try_emplace(std::move(text), static_cast<std::uint32_t>(index->terms.size()));
        if (added) {
            Index::Term term;
            term.text = it->first;
            term.singular = SingularOf(term.text);
            term.letters = LettersOf(term.text);
            term.singular_letters = LettersOf(term.singular);
            term.joined = joined;
            index->terms.push_back(std::move(term));
        }
        return it->second;
    };

    for (std::int32_t r = 0; r < forgiving_.record_count(); ++r) {
        const WideView record = forgiving_.record(r);
        Index::RecordWords entry;
        entry.first = static_cast<std::uint32_t>(index->words.size());
        if (const auto fields = SplitFoodRecord(record)) {
            for (const Field field : {Field::kCategory, Field::kName}) {
                if (field == Field::kName) entry.first_name_word = static_cast<std::uint32_t>(index->words.size());
                const std::vector<Token> tokens = SplitRecordField(
                    record, field == Field::kName ? fields->name : fields->category, field == Field::kCategory);
                for (std::size_t t = 0; t < tokens.size() && t < 255; ++t) {
                    const auto word = static_cast<std::uint32_t>(index->words.size());
                    index->words.push_back({RecordSpan{tokens[t].begin, tokens[t].end}, field,
                                            static_cast<std::uint8_t>(t), tokens[t].optional});
                    found.push_back({term_of(tokens[t].folded, false), {r, word, 1}});
                    if (t > 0 && !tokens[t].optional && !tokens[t - 1].optional) {
                        found.push_back({term_of(tokens[t - 1].folded + tokens[t].folded, true), {r, word - 1, 2}});
                    }
                }
            }
        }
        entry.count = static_cast<std::uint32_t>(index->words.size()) - entry.first;
        index->records.push_back(entry);
    }
    // Occurrences grouped by term, in record order within each.
    for (const auto& [term, occurrence] : found) ++index->terms[term].occurrence_count;
    std::uint32_t next = 0;
    for (Index::Term& term : index->terms) {
        term.first_occurrence = next;
        next += term.occurrence_count;
    }
    for (std::uint32_t t = 0; t < index->terms.size(); ++t) {
        const char32_t first = index->terms[t].text[0];
        index->by_start[first < 128 ? first : 128].push_back(t);
        if (!index->terms[t].joined) index->words_by_length.push_back(t);
    }
    std::stable_sort(index->words_by_length.begin(), index->words_by_length.end(), [&](std::uint32_t a, std::uint32_t b) {
        return index->terms[a].text.size() < index->terms[b].text.size();
    });
    for (std::size_t length = 0, i = 0; length <= kLongestSearchWord + 8; ++length) {
        while (i < index->words_by_length.size() && index->terms[index->words_by_length[i]].text.size() < length) ++i;
        index->first_of_length.push_back(static_cast<std::uint32_t>(i));
    }
    index->first_of_length.push_back(static_cast<std::uint32_t>(index->words_by_length.size()));
    index->occurrences.resize(found.size());
    std::vector<std::uint32_t> filled(index->terms.size(), 0);
    for (const auto& [term, occurrence] : found) {
        index->occurrences[index->terms[term].first_occurrence + filled[term]++] = occurrence;
    }
    index_ = std::move(index);
}

std::size_t RankedSearch::index_bytes() const { return index_->bytes(); }

namespace {

struct SearchWord {
    std::u32string folded;
    std::u32string singular;
    std::uint32_t letters = 0;
    std::uint32_t singular_letters = 0;
    std::vector<std::u32string_view> listed_forms;  // irregular plurals, other spellings
    std::size_t begin = 0, end = 0;  // code points of the search text
    bool optional = false;
    bool last = false;        // may be a prefix whatever its length
};

// How word matches a term beginning with its own first letter, without typos: the same word, the
// other number of a regular noun, or the beginning of the term; or a last word being typed with a
// typo (but its first letter right): "straberr".
std::optional<WordMatch> MatchSameStart(const SearchWord& word, const IndexTerm& term) {
    const std::u32string_view q = word.folded;
    const std::u32string_view t = term.text;
    const std::size_t difference = t.size() > q.size() ? t.size() - q.size() : q.size() - t.size();
    if (difference == 0 && q == t) return WordMatch{0, Kind::kExact};
    if (difference <= 3 && AreRegularPluralForms(q, t)) return WordMatch{0, Kind::kForm};
    const bool may_be_prefix = word.last || q.size() >= 3;
    if (may_be_prefix && t.size() > q.size() && t.substr(0, q.size()) == q) return WordMatch{0, Kind::kPrefix};
    const std::size_t allowance = TypoAllowance(q.size());
    if (word.last && allowance > 0 && t.size() > q.size() &&
        static_cast<std::size_t>(std::popcount(word.letters & ~term.letters)) <= allowance) {
        std::size_t typos = allowance + 1;
        for (std::size_t length = q.size() - 1; length <= q.size() + 1 && length < t.size(); ++length) {
            typos = std::min(typos, BoundedEditDistance(q, t.substr(0, length), allowance));
        }
        if (typos <= allowance) return WordMatch{static_cast<std::uint8_t>(typos), Kind::kPrefix};
    }
    return std::nullopt;
}

// How word matches a term with typos, the term or its singular against the word or its singular.
std::optional<WordMatch> MatchWithTypos(const SearchWord& word, const IndexTerm& term) {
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
    if (typos <= allowance) return WordMatch{static_cast<std::uint8_t>(typos), Kind::kTypo};
    return std::nullopt;
}

// The best way a search word (or two run together) meets a record.
struct WordHit {
    bool found = false;
    WordMatch match;
    Field field = Field::kName;
    std::uint8_t position = 0;
    std::uint8_t width = 1;  // record words covered
    std::uint32_t word = 0;  // the first of them
    bool pair = false;       // this and the next search word, run together, matched
};

// Which of two hits serves a search word better: fewer typos, then the name, then the better kind.
bool Better(const WordHit& a, const WordHit& b) {
    if (!b.found) return a.found;
    if (!a.found) return false;
    return std::tuple(a.match.typos, a.field, a.match.kind, a.position) <
           std::tuple(b.match.typos, b.field, b.match.kind, b.position);
}

struct Score {
    std::int32_t index = 0;
    std::uint32_t required = 0;  // required search words matched
    std::uint32_t optional = 0;
    std::uint32_t typos = 0;
    std::uint32_t in_name = 0;
    // Whole words (no prefix) first; then 3 the name is the search, 2 the name begins with it, 1 else.
    std::uint32_t exactness = 0;
    std::uint32_t kinds = 0;      // sum of the kinds: exact words before forms before prefixes
    std::uint32_t neighbours = 0;
    std::uint32_t inversions = 0;
    std::uint32_t extra_words = 0;
    std::vector<RecordSpan> spans;
};

bool Ranks(const Score& a, const Score& b) {
    return std::tuple(b.required, b.optional, a.typos, b.in_name, b.exactness, a.kinds, b.neighbours, a.inversions,
                      a.extra_words, a.index) <
           std::tuple(a.required, a.optional, b.typos, a.in_name, a.exactness, b.kinds, a.neighbours, b.inversions,
                      b.extra_words, b.index);
}

}  // namespace

RankedAnswer RankedSearch::Search(std::u32string_view text, const RankedSearchOptions& options) const {
    RankedAnswer answer;
    const Index& index = *index_;
    const std::int32_t from = std::max(options.from, 0);
    const std::size_t limit = options.limit;
    const auto wanted_field = [&](Field field) {
        return options.field == SearchField::kRecord || (options.field == SearchField::kName) == (field == Field::kName);
    };

    // The search's words, bounded in number and length.
    std::vector<SearchWord> words;
    {
        std::vector<Token> tokens = SplitWords(
            text.size(), [&](std::size_t i) { return std::tuple(text[i], i, i + 1); }, false, kMostSearchWords);
        for (Token& token : tokens) {
            if (token.folded.size() > kLongestSearchWord) token.folded.resize(kLongestSearchWord);
            SearchWord word;
            word.singular = SingularOf(token.folded);
            word.letters = LettersOf(token.folded);
            word.singular_letters = LettersOf(word.singular);
            word.folded = std::move(token.folded);
            word.listed_forms = ListedFormsOf(word.folded);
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
    }

    std::vector<RankedMatch> ranked;
    std::vector<bool> answered(index.records.size(), false);
    if (!words.empty()) {
        const std::size_t n = words.size();
        // Every term each word (and each pair of neighbours run together) matches.
        std::vector<std::vector<std::pair<std::uint32_t, WordMatch>>> word_terms(n), pair_terms(n);
        std::vector<SearchWord> pairs(n);
        for (std::size_t j = 0; j + 1 < n; ++j) {
            if (words[j].optional || words[j + 1].optional) continue;
            SearchWord& pair = pairs[j];
            pair.folded = words[j].folded + words[j + 1].folded;
            pair.singular = SingularOf(pair.folded);
            pair.letters = LettersOf(pair.folded);
            pair.singular_letters = LettersOf(pair.singular);
            pair.listed_forms = ListedFormsOf(pair.folded);
            pair.last = words[j + 1].last;
        }
        std::vector<std::uint32_t> seen(index.terms.size(), 0);  // the last search word that matched each term
        std::uint32_t stamp = 0;
        // Two search words run together are a spacing, not a typo: they match single words without typos.
        const auto match_terms = [&](const SearchWord& word, bool pair,
                                     std::vector<std::pair<std::uint32_t, WordMatch>>& matched) {
            ++stamp;
            const auto add = [&](std::uint32_t t, const WordMatch& match) {
                if (seen[t] == stamp || (pair && index.terms[t].joined)) return;
                seen[t] = stamp;
                matched.push_back({t, match});
            };
            const char32_t first = word.folded[0];
            for (const std::uint32_t t : index.by_start[first < 128 ? first : 128]) {
                if (index.terms[t].text[0] != first) continue;
                if (const auto match = MatchSameStart(word, index.terms[t])) add(t, *match);
            }
            for (const std::u32string_view form : word.listed_forms) {
                if (const auto it = index.term_ids.find(std::u32string(form)); it != index.term_ids.end()) {
                    add(it->second, WordMatch{0, Kind::kForm});
                }
            }
            const std::size_t allowance = TypoAllowance(word.folded.size());
            if (allowance == 0 || pair) return;
            // A typo moves the length by the allowance at most, a singular by three more.
            const std::size_t shortest = word.folded.size() > allowance + 3 ? word.folded.size() - allowance - 3 : 0;
            const std::size_t longest = std::min(word.folded.size() + allowance + 3, index.first_of_length.size() - 2);
            for (std::uint32_t i = index.first_of_length[shortest]; i < index.first_of_length[longest + 1]; ++i) {
                const std::uint32_t t = index.words_by_length[i];
                if (seen[t] == stamp) continue;
                if (const auto match = MatchWithTypos(word, index.terms[t])) add(t, *match);
            }
        };
        for (std::size_t j = 0; j < n; ++j) {
            match_terms(words[j], false, word_terms[j]);
            if (!pairs[j].folded.empty()) match_terms(pairs[j], true, pair_terms[j]);
        }
        for (std::size_t j = 0; j < n; ++j) {
            const bool paired = (j > 0 && !pair_terms[j - 1].empty()) || !pair_terms[j].empty();
            if (word_terms[j].empty() && !paired && !words[j].optional) {
                answer.unknown_words.emplace_back(text.substr(words[j].begin, words[j].end - words[j].begin));
            }
        }

        // The best hit of each word in each record that any word meets.
        std::vector<std::int32_t> slot_of(index.records.size(), -1);
        std::vector<std::int32_t> touched;
        std::vector<WordHit> hits;  // n per touched record
        std::vector<WordHit> pair_hits;
        const auto slot = [&](std::int32_t record) {
            if (slot_of[static_cast<std::size_t>(record)] < 0) {
                slot_of[static_cast<std::size_t>(record)] = static_cast<std::int32_t>(touched.size());
                touched.push_back(record);
                hits.resize(hits.size() + n);
                pair_hits.resize(pair_hits.size() + n);
            }
            return static_cast<std::size_t>(slot_of[static_cast<std::size_t>(record)]) * n;
        };
        const auto gather = [&](const std::vector<std::vector<std::pair<std::uint32_t, WordMatch>>>& terms,
                                bool pair) {
            for (std::size_t j = 0; j < n; ++j) {
                for (const auto& [t, match] : terms[j]) {
                    const Index::Term& term = index.terms[t];
                    for (std::uint32_t o = 0; o < term.occurrence_count; ++o) {
                        const Index::Occurrence& occurrence = index.occurrences[term.first_occurrence + o];
                        if (occurrence.record < from) continue;
                        const Index::Word& word = index.words[occurrence.word];
                        if (!wanted_field(word.field)) continue;
                        WordHit hit{true, match, word.field, word.position, occurrence.width, occurrence.word, pair};
                        WordHit& best = (pair ? pair_hits : hits)[slot(occurrence.record) + j];
                        if (Better(hit, best)) best = hit;
                    }
                }
            }
        };
        gather(word_terms, false);
        gather(pair_terms, true);

        std::vector<Score> scores;
        scores.reserve(touched.size());
        std::uint32_t best_required = 0;
        std::vector<WordHit> chosen(n);
        for (const std::int32_t record : touched) {
            const std::size_t base = static_cast<std::size_t>(slot_of[static_cast<std::size_t>(record)]) * n;
            for (std::size_t j = 0; j < n; ++j) chosen[j] = hits[base + j];
            // Two words run together serve both where that beats what they found apart.
            for (std::size_t j = 0; j + 1 < n; ++j) {
                const WordHit& pair = pair_hits[base + j];
                if (!pair.found) continue;
                const bool apart_found = chosen[j].found && chosen[j + 1].found;
                const std::uint32_t apart_typos = apart_found ? chosen[j].match.typos + chosen[j + 1].match.typos : 0;
                if (!apart_found || pair.match.typos < apart_typos) {
                    chosen[j] = pair;
                    chosen[j + 1] = pair;
                    ++j;
                }
            }
            Score score;
            score.index = record;
            const Index::RecordWords& words_of = index.records[static_cast<std::size_t>(record)];
            std::vector<bool> covered(words_of.count, false);
            bool all_in_name = true, all_whole = true;  // whole: no word matched as a prefix
            for (std::size_t j = 0; j < n; ++j) {
                const WordHit& hit = chosen[j];
                const bool second_of_pair = j > 0 && hit.pair && chosen[j - 1].pair && chosen[j - 1].word == hit.word;
                if (!hit.found) continue;
                (words[j].optional ? score.optional : score.required) += 1;
                if (second_of_pair) continue;  // counted once below
                score.typos += hit.match.typos;
                score.kinds += static_cast<std::uint32_t>(hit.match.kind);
                if (hit.match.kind == Kind::kPrefix) all_whole = false;
                if (hit.field == Field::kName) {
                    score.in_name += hit.pair ? 2 : 1;
                } else if (!words[j].optional) {
                    all_in_name = false;
                }
                for (std::uint32_t w = hit.word; w < hit.word + hit.width; ++w) covered[w - words_of.first] = true;
                const Index::Word& first = index.words[hit.word];
                const Index::Word& last = index.words[hit.word + hit.width - 1];
                score.spans.push_back({first.span.begin, last.span.end});
            }
            // Order and neighbourhood of consecutive words that matched in one field.
            for (std::size_t j = 0; j + 1 < n; ++j) {
                const WordHit& a = chosen[j];
                const WordHit& b = chosen[j + 1];
                if (!a.found || !b.found || a.field != b.field || (a.pair && b.pair && a.word == b.word)) continue;
                if (b.position == a.position + a.width) ++score.neighbours;
                if (b.position < a.position) ++score.inversions;
            }
            // The name's own words: which the search did not ask for, and whether it is the search
            // (the words this record matched, that is: more matched words rank first anyway).
            std::uint32_t name_words = 0, name_covered = 0;
            bool prefix_of_name = true;  // the covered name words are its first ones
            for (std::uint32_t w = words_of.first_name_word; w < words_of.first + words_of.count; ++w) {
                if (index.words[w].optional) continue;
                ++name_words;
                const bool is_covered = covered[w - words_of.first];
                if (is_covered) {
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
            best_required = std::max(best_required, score.required);
            scores.push_back(std::move(score));
        }
        std::erase_if(scores, [&](const Score& s) { return s.required < best_required || best_required == 0; });
        std::sort(scores.begin(), scores.end(), Ranks);
        for (Score& score : scores) {
            std::sort(score.spans.begin(), score.spans.end(),
                      [](const RecordSpan& a, const RecordSpan& b) { return a.begin < b.begin; });
            score.spans.erase(std::unique(score.spans.begin(), score.spans.end()), score.spans.end());
            answered[static_cast<std::size_t>(score.index)] = true;
            ranked.push_back({score.index, std::move(score.spans), false});
        }
    }

    // Then every other record that holds the whole text, in index order.
    const SearchQuery whole = SearchQuery::Text(text);
    for (SearchMatch& match : forgiving_.All(whole, from, options.field)) {
        if (answered[static_cast<std::size_t>(match.index)]) continue;
        ranked.push_back({match.index, std::move(match.spans), true});
    }
    answer.total = ranked.size();
    if (ranked.size() > limit) ranked.resize(limit);
    answer.matches = std::move(ranked);
    return answer;
}

}  // namespace kelvoran::host
