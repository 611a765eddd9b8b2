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

// Whether a folded code point belongs to a word; punctuation and symbols part words.
bool IsWordCharacter(char32_t c) {
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    if (c <= 0xBF || c == 0xD7 || c == 0xF7) return false;                           // Latin-1 punctuation and signs
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x2E00 && c <= 0x2E7F)) return false;  // punctuation, symbols
    if (c >= 0x3000 && c <= 0x303F) return false;                                    // CJK punctuation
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
        const char32_t c = NextUtf16(field, i);
        points.push_back({c, offset + begin, offset + i});
    }
    return SplitWords(
        points.size(), [&](std::size_t i) { return std::tuple(points[i].c, points[i].begin, points[i].end); },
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

// A term as the matching reads it.
struct TermView {
    std::u32string_view text;
    std::u32string_view singular;
    std::uint32_t letters;
    std::uint32_t singular_letters;
};

}  // namespace

// The index's arrays (host/search_index.h): the compiled-in ones, or built here and owned.
struct RankedSearch::Index {
    SearchIndexData data;

    TermView term(std::uint32_t t) const {
        const IndexTerm& term = data.terms[t];
        return {data.pool.substr(term.text, term.text_size), data.pool.substr(term.singular, term.singular_size),
                term.letters, term.singular_letters};
    }
    // The index of the term with this text, if there is one.
    std::optional<std::uint32_t> Find(std::u32string_view text) const {
        const auto found = std::lower_bound(data.terms_by_text.begin(), data.terms_by_text.end(), text,
                                            [&](std::uint32_t t, std::u32string_view x) { return term(t).text < x; });
        if (found == data.terms_by_text.end() || term(*found).text != text) return std::nullopt;
        return *found;
    }

    // What a built index owns.
    std::u32string pool;
    std::vector<IndexTerm> terms;
    std::vector<IndexOccurrence> occurrences;
    std::vector<IndexWord> words;
    std::vector<IndexRecord> records;
    std::vector<std::uint32_t> terms_by_start, first_of_start, words_by_length, first_of_length, terms_by_text;
};

RankedSearch::~RankedSearch() = default;

namespace {

std::unique_ptr<RankedSearch::Index> CompiledIndexFor(const ForgivingSearch& records) {
    const SearchIndexData* compiled = CompiledSearchIndex();
    if (compiled == nullptr || compiled->record_count != records.record_count() ||
        compiled->records_checksum != records.records_checksum()) {
        return nullptr;
    }
    auto index = std::make_unique<RankedSearch::Index>();
    index->data = *compiled;
    return index;
}

}  // namespace

RankedSearch::RankedSearch() : index_(CompiledIndexFor(forgiving_)), index_is_compiled_(index_ != nullptr) {
    if (index_is_compiled_) return;
    auto index = std::make_unique<Index>();
    std::unordered_map<std::u32string, std::uint32_t> term_ids;
    std::vector<std::pair<std::uint32_t, IndexOccurrence>> found;  // term, occurrence
    const auto add_to_pool = [&](std::u32string_view text) {
        const auto at = static_cast<std::uint32_t>(index->pool.size());
        index->pool += text;
        return at;
    };
    const auto term_of = [&](std::u32string text, bool joined) {
        const auto [it, added] = term_ids.try_emplace(std::move(text), static_cast<std::uint32_t>(index->terms.size()));
        if (added) {
            const std::u32string singular = SingularOf(it->first);
            IndexTerm term{};
            term.text = add_to_pool(it->first);
            term.text_size = static_cast<std::uint8_t>(it->first.size());
            term.singular = add_to_pool(singular);
            term.singular_size = static_cast<std::uint8_t>(singular.size());
            term.joined = joined ? 1 : 0;
            term.letters = LettersOf(it->first);
            term.singular_letters = LettersOf(singular);
            index->terms.push_back(term);
        }
        return it->second;
    };

    for (std::int32_t r = 0; r < forgiving_.record_count() && r <= UINT16_MAX; ++r) {
        const WideView record = forgiving_.record(r);
        IndexRecord entry{static_cast<std::uint32_t>(index->words.size()), 0, 0};
        std::size_t count = 0;  // the record's words so far
        if (const auto fields = SplitFoodRecord(record)) {
            for (const Field field : {Field::kCategory, Field::kName}) {
                if (field == Field::kName) entry.first_name_word = static_cast<std::uint8_t>(count);
                std::vector<Token> tokens = SplitRecordField(
                    record, field == Field::kName ? fields->name : fields->category, field == Field::kCategory);
                for (std::size_t t = 0; t < tokens.size() && count < 255; ++t, ++count) {
                    tokens[t].folded.resize(std::min<std::size_t>(tokens[t].folded.size(), 127));
                    index->words.push_back({static_cast<std::uint16_t>(tokens[t].begin),
                                            static_cast<std::uint16_t>(tokens[t].end), static_cast<std::uint8_t>(field),
                                            static_cast<std::uint8_t>(t),
                                            static_cast<std::uint8_t>(tokens[t].optional ? 1 : 0)});
                    const auto word = static_cast<std::uint8_t>(count);
                    const auto record_index = static_cast<std::uint16_t>(r);
                    found.push_back({term_of(tokens[t].folded, false), {record_index, word, 1}});
                    if (t > 0 && !tokens[t].optional && !tokens[t - 1].optional) {
                        found.push_back({term_of(tokens[t - 1].folded + tokens[t].folded, true),
                                         {record_index, static_cast<std::uint8_t>(word - 1), 2}});
                    }
                }
            }
        }
        entry.word_count = static_cast<std::uint8_t>(count);
        index->records.push_back(entry);
    }
    // Occurrences grouped by term, in record order within each.
    for (const auto& [term, occurrence] : found) ++index->terms[term].occurrence_count;
    std::uint32_t next = 0;
    for (IndexTerm& term : index->terms) {
        term.first_occurrence = next;
        next += term.occurrence_count;
    }
    index->occurrences.resize(found.size());
    std::vector<std::uint32_t> filled(index->terms.size(), 0);
    for (const auto& [term, occurrence] : found) {
        index->occurrences[index->terms[term].first_occurrence + filled[term]++] = occurrence;
    }
    // The lookups' orders.
    const auto text_of = [&](std::uint32_t t) {
        return std::u32string_view(index->pool).substr(index->terms[t].text, index->terms[t].text_size);
    };
    const auto start_of = [&](std::uint32_t t) {
        const char32_t first = text_of(t)[0];
        return first < 128 ? first : 128;
    };
    std::vector<std::uint32_t> all(index->terms.size());
    for (std::uint32_t t = 0; t < all.size(); ++t) all[t] = t;
    index->terms_by_start = all;
    std::stable_sort(index->terms_by_start.begin(), index->terms_by_start.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return start_of(a) < start_of(b); });
    for (std::uint32_t start = 0, i = 0; start <= 129; ++start) {
        while (i < all.size() && start_of(index->terms_by_start[i]) < start) ++i;
        index->first_of_start.push_back(i);
    }
    for (const std::uint32_t t : all) {
        if (!index->terms[t].joined) index->words_by_length.push_back(t);
    }
    std::stable_sort(index->words_by_length.begin(), index->words_by_length.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return text_of(a).size() < text_of(b).size(); });
    for (std::size_t length = 0, i = 0; length <= kLongestSearchWord + 9; ++length) {
        while (i < index->words_by_length.size() && text_of(index->words_by_length[i]).size() < length) ++i;
        index->first_of_length.push_back(static_cast<std::uint32_t>(i));
    }
    index->terms_by_text = all;
    std::sort(index->terms_by_text.begin(), index->terms_by_text.end(),
              [&](std::uint32_t a, std::uint32_t b) { return text_of(a) < text_of(b); });

    SearchIndexData& data = index->data;
    data.pool = index->pool;
    data.record_count = forgiving_.record_count();
    data.records_checksum = forgiving_.records_checksum();
    data.terms = index->terms;
    data.occurrences = index->occurrences;
    data.words = index->words;
    data.records = index->records;
    data.terms_by_start = index->terms_by_start;
    data.first_of_start = index->first_of_start;
    data.words_by_length = index->words_by_length;
    data.first_of_length = index->first_of_length;
    data.terms_by_text = index->terms_by_text;
    index_ = std::move(index);
}

namespace {

// A C++ string literal of ASCII text (with prefix, "U" for char32_t), in lines of at most 100 characters.
std::string Literal(std::string_view text, const char* prefix = "") {
    std::string out = "\n    " + std::string(prefix) + "\"";
    std::size_t line = 0;
    for (const char c : text) {
        if (line >= 100) {
            out += "\"\n    \"";
            line = 0;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
        ++line;
    }
    return out + "\"";
}

template <typename Item, typename Write>
std::string ArrayOf(const char* type, const char* name, std::span<const Item> items, Write write) {
    std::string out = "constexpr " + std::string(type) + " " + name + "[] = {\n";
    for (const Item& item : items) out += "    " + write(item) + ",\n";
    if (items.empty()) out += "    {},\n";
    return out + "};\n";
}

std::string Numbers(std::initializer_list<std::uint64_t> numbers) {
    std::string out = "{";
    for (const std::uint64_t n : numbers) out += (out.size() > 1 ? ", " : "") + std::to_string(n);
    return out + "}";
}

}  // namespace

std::string RankedSearch::CompiledIndexSource() const {
    std::string out =
        "// Generated by host/search_index_gen.cpp from the records the library gives: do not edit.\n"
        "#include \"host/search_index.h\"\n\nnamespace kelvoran::host {\n\n";
    const auto folds = forgiving_.FoldsAsData();
    const std::u32string_view pool = index_->data.pool;
    const bool ascii = std::all_of(pool.begin(), pool.end(), [](char32_t c) { return c < 0x80; });
    if (!folds || !ascii) {
        return out +
               "// These records cannot be compiled in: the searches index them when they start.\n"
               "const SearchIndexData* CompiledSearchIndex() { return nullptr; }\n\n}  // namespace kelvoran::host\n";
    }
    const SearchIndexData& d = index_->data;
    const auto list = [](std::span<const std::uint32_t> ids) {
        std::string text = "{";
        for (std::size_t i = 0; i < ids.size(); ++i)
            text += (i % 16 == 0 ? "\n    " : " ") + std::to_string(ids[i]) + ",";
        return text + "\n}";
    };
    out += "namespace {\n\n";
    out += "constexpr char kFolded[] =" + Literal(folds->first) + ";\n";
    out += ArrayOf<FoldedRecord>("FoldedRecord", "kFoldedRecords", folds->second, [](const FoldedRecord& r) {
        return Numbers({r.begin, r.category_end, r.name_begin, r.name_end, r.end});
    });
    out += "constexpr char32_t kPool[] =" + Literal(std::string(pool.begin(), pool.end()), "U") + ";\n";
    out += ArrayOf<IndexTerm>("IndexTerm", "kTerms", d.terms, [](const IndexTerm& t) {
        return Numbers({t.text, t.singular, t.text_size, t.singular_size, t.joined, t.letters, t.singular_letters,
                        t.first_occurrence, t.occurrence_count});
    });
    out += ArrayOf<IndexOccurrence>("IndexOccurrence", "kOccurrences", d.occurrences, [](const IndexOccurrence& o) {
        return Numbers({o.record, o.word, o.width});
    });
    out += ArrayOf<IndexWord>("IndexWord", "kWords", d.words, [](const IndexWord& w) {
        return Numbers({w.begin, w.end, w.field, w.position, w.optional});
    });
    out += ArrayOf<IndexRecord>("IndexRecord", "kRecords", d.records, [](const IndexRecord& r) {
        return Numbers({r.first_word, r.word_count, r.first_name_word});
    });
    const std::pair<const char*, std::span<const std::uint32_t>> lists[] = {{"kTermsByStart", d.terms_by_start},
                                                                            {"kFirstOfStart", d.first_of_start},
                                                                            {"kWordsByLength", d.words_by_length},
                                                                            {"kFirstOfLength", d.first_of_length},
                                                                            {"kTermsByText", d.terms_by_text}};
    for (const auto& [name, ids] : lists)
        out += "constexpr std::uint32_t " + std::string(name) + "[] = " + list(ids) + ";\n";
    out += "\nconstexpr SearchIndexData kIndex{" + std::to_string(d.record_count) + ", " +
           std::to_string(d.records_checksum) + "ull,\n    {kFolded, sizeof kFolded - 1}, kFoldedRecords,\n" +
           "    {kPool, sizeof kPool - 1}, kTerms, kOccurrences, kWords, kRecords,\n" +
           "    kTermsByStart, kFirstOfStart, kWordsByLength, kFirstOfLength, kTermsByText};\n\n";
    return out +
           "}  // namespace\n\nconst SearchIndexData* CompiledSearchIndex() { return &kIndex; }\n\n"
           "}  // namespace kelvoran::host\n";
}

std::size_t RankedSearch::index_bytes() const {
    const SearchIndexData& d = index_->data;
    return d.pool.size() * sizeof(char32_t) + d.terms.size_bytes() + d.occurrences.size_bytes() + d.words.size_bytes() +
           d.records.size_bytes() + d.terms_by_start.size_bytes() + d.first_of_start.size_bytes() +
           d.words_by_length.size_bytes() + d.first_of_length.size_bytes() + d.terms_by_text.size_bytes();
}

namespace {

struct SearchWord {
    std::u32string folded;
    std::u32string singular;
    std::uint32_t letters = 0;
    std::uint32_t singular_letters = 0;
    std::vector<std::u32string_view> listed_forms;  // irregular plurals, other spellings
    std::size_t begin = 0, end = 0;                 // code points of the search text
    bool optional = false;
    bool last = false;  // may be a prefix whatever its length
};

// How word matches a term beginning with its own first letter as typed: the same word, the other
// number of a regular noun, or the beginning of the term.
std::optional<WordMatch> MatchAsTyped(const SearchWord& word, const TermView& term) {
    const std::u32string_view q = word.folded;
    const std::u32string_view t = term.text;
    const std::size_t difference = t.size() > q.size() ? t.size() - q.size() : q.size() - t.size();
    if (difference == 0 && q == t) return WordMatch{0, Kind::kExact};
    if (difference <= 3 && AreRegularPluralForms(q, t)) return WordMatch{0, Kind::kForm};
    const bool may_be_prefix = word.last || q.size() >= 3;
    if (may_be_prefix && t.size() > q.size() && t.substr(0, q.size()) == q) return WordMatch{0, Kind::kPrefix};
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
    if (typos <= allowance) return WordMatch{static_cast<std::uint8_t>(typos), Kind::kPrefix};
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
    std::uint32_t kinds = 0;  // sum of the kinds: exact words before forms before prefixes
    std::uint32_t neighbours = 0;
    std::uint32_t inversions = 0;
    std::uint32_t extra_words = 0;
    std::vector<RecordSpan> spans;
};

bool Ranks(const Score& a, const Score& b) {
    return std::tuple(b.required, b.optional, a.typos, b.in_name, b.exactness, a.kinds, b.neighbours, a.inversions,
                      a.extra_words, a.index) < std::tuple(a.required, a.optional, b.typos, a.in_name, a.exactness,
                                                           b.kinds, a.neighbours, b.inversions, b.extra_words, b.index);
}

}  // namespace

RankedAnswer RankedSearch::Search(std::u32string_view text, const RankedSearchOptions& options) const {
    RankedAnswer answer;
    const Index& index = *index_;
    const std::int32_t from = std::max(options.from, 0);
    const std::size_t limit = options.limit;
    const auto wanted_field = [&](Field field) {
        return options.field == SearchField::kRecord ||
               (options.field == SearchField::kName) == (field == Field::kName);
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
    const SearchIndexData& data = index.data;
    std::vector<bool> answered(data.records.size(), false);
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
        std::vector<std::uint32_t> seen(data.terms.size(), 0);  // the last search word that matched each term
        std::uint32_t stamp = 0;
        // Two search words run together are a spacing, not a typo: they match single words without typos.
        const auto match_terms = [&](const SearchWord& word, bool pair,
                                     std::vector<std::pair<std::uint32_t, WordMatch>>& matched) {
            ++stamp;
            const auto add = [&](std::uint32_t t, const WordMatch& match) {
                if (seen[t] == stamp || (pair && data.terms[t].joined)) return;
                seen[t] = stamp;
                matched.push_back({t, match});
            };
            const char32_t first = word.folded[0];
            const std::size_t list = first < 128 ? first : 128;
            const auto same_start = [&](auto match, bool as_typed) {
                for (std::uint32_t i = data.first_of_start[list]; i < data.first_of_start[list + 1]; ++i) {
                    const std::uint32_t t = data.terms_by_start[i];
                    const TermView term = index.term(t);
                    if (term.text[0] != first || seen[t] == stamp) continue;
                    // Words of 3 letters or more that match as typed share their second letter too.
                    if (as_typed && word.folded.size() >= 3 && term.text.size() >= 3 &&
                        term.text[1] != word.folded[1]) {
                        continue;
                    }
                    if (const auto found = match(word, term)) add(t, *found);
                }
            };
            same_start(MatchAsTyped, true);
            for (const std::u32string_view form : word.listed_forms) {
                if (const auto t = index.Find(form)) add(*t, WordMatch{0, Kind::kForm});
            }
            // Typos are looked for only where the word matches nothing as typed: a word that is in
            // the records means what it says ("pigs" is no typo for "pies").
            const std::size_t allowance = TypoAllowance(word.folded.size());
            if (!matched.empty() || allowance == 0 || pair) return;
            if (word.last) same_start(MatchPrefixWithTypos, false);
            // A typo moves the length by the allowance at most, a singular by three more.
            const std::size_t shortest = word.folded.size() > allowance + 3 ? word.folded.size() - allowance - 3 : 0;
            const std::size_t longest = std::min(word.folded.size() + allowance + 3, data.first_of_length.size() - 2);
            for (std::uint32_t i = data.first_of_length[shortest]; i < data.first_of_length[longest + 1]; ++i) {
                const std::uint32_t t = data.words_by_length[i];
                if (seen[t] == stamp) continue;
                if (const auto match = MatchWithTypos(word, index.term(t))) add(t, *match);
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
        std::vector<std::int32_t> slot_of(data.records.size(), -1);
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
        const auto gather = [&](const std::vector<std::vector<std::pair<std::uint32_t, WordMatch>>>& terms, bool pair) {
            for (std::size_t j = 0; j < n; ++j) {
                for (const auto& [t, match] : terms[j]) {
                    const IndexTerm& term = data.terms[t];
                    for (std::uint32_t o = 0; o < term.occurrence_count; ++o) {
                        const IndexOccurrence& occurrence = data.occurrences[term.first_occurrence + o];
                        if (occurrence.record < from) continue;
                        const std::uint32_t at = data.records[occurrence.record].first_word + occurrence.word;
                        const IndexWord& word = data.words[at];
                        const auto field = static_cast<Field>(word.field);
                        if (!wanted_field(field)) continue;
                        WordHit hit{true, match, field, word.position, occurrence.width, at, pair};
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
            const IndexRecord& words_of = data.records[static_cast<std::size_t>(record)];
            std::vector<bool> covered(words_of.word_count, false);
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
                for (std::uint32_t w = hit.word; w < hit.word + hit.width; ++w) covered[w - words_of.first_word] = true;
                const IndexWord& first = data.words[hit.word];
                const IndexWord& last = data.words[hit.word + hit.width - 1];
                score.spans.push_back({first.begin, last.end});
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
            for (std::uint32_t w = words_of.first_word + words_of.first_name_word;
                 w < words_of.first_word + words_of.word_count; ++w) {
                if (data.words[w].optional) continue;
                ++name_words;
                const bool is_covered = covered[w - words_of.first_word];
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
