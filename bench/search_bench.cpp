// How well and how fast a search finds what people mean: kelvoran's search against SQLite FTS5
// over the same records, scored on the query tables (tests/data/search_queries.tsv and
// tests/data/everyday_queries.tsv unless given): a query counts for top-1 when the first answer is
// a food it means, for top-5 when one of the first five is, and adds 1/rank of the first food it
// means among the first five to the mean reciprocal rank. Times are per query: each query's median
// over the rounds, then the median, 95th and 99th percentiles of those over the query set; the same
// again on an everyday mix drawn from the tables (EverydayMix).
// bench/search_report.py puts this beside the node peers.
//     kelvoran_search_bench [--queries FILE]... [--rounds N] [--json] [--misses]
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/food_record.h"
#include "host/forgiving_search.h"
#include "host/ranked_search.h"
#include "host/utf.h"
#include "lookup/food_picker.h"

namespace {

using kelvoran::host::WideView;

// The one door to kelvoran's search: the indices of the best answers to query, best first (no total,
// as FTS5 counts none).
const kelvoran::host::RankedSearch& Kelvoran() {
    // Built on first use and shared by all calls. main asks for its index bytes while listing the
    // engines, so the building is over before scoring and timing start.
    static const kelvoran::host::RankedSearch search;
    return search;
}

std::vector<std::int32_t> KelvoranTop(std::u32string_view query, std::size_t limit) {
    std::vector<std::int32_t> top;
    for (const kelvoran::host::RankedMatch& match :
         Kelvoran().Search(query, {.limit = limit, .count_total = false}).matches) {
        top.push_back(match.index);
    }
    return top;
}

// The bytes kelvoran's search keeps for its records, where the search says.
std::optional<std::size_t> KelvoranIndexBytes() { return Kelvoran().index_bytes(); }

// Both Score and Time pass this as the limit, so the calls that are timed do the same work as
// those that are scored.
constexpr std::size_t kTopMost = 5;

// A Food's position in the vector is its record index. Query::meant, the rowids of Fts5Search and
// Answers all depend on that.
struct Food {
    std::string category;        // the catalogue label, "Milk&DairyProducts"
    std::string category_words;  // as the peers index it, "Milk Dairy Products"
    std::string name;
};

// The label in words: split where a small letter meets a capital, and at anything but letters,
// digits and "-" (web/bench/search/search_bench.mjs does the same; the report compares them).
std::string CategoryWords(std::string_view label) {
    // Plain ASCII ranges, independent of the locale; a byte of a non-ASCII letter therefore
    // separates words.
    auto is_lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto is_word = [&](char c) { return is_lower(c) || is_upper(c) || (c >= '0' && c <= '9') || c == '-'; };
    std::string words;
    // A break that is due but not yet written. It becomes a space when the next word character
    // arrives, so a run of separators gives one space, and none appears at either end.
    bool separate = false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (!is_word(c)) {
            separate = true;
            continue;
        }
        // In "Milk&DairyProducts" the '&' sets the break before D, and the step from y to P sets
        // the next one, giving "Milk Dairy Products". A capital after a capital or a digit does
        // not split.
        if (i > 0 && is_lower(label[i - 1]) && is_upper(c)) separate = true;
        if (separate && !words.empty()) words += ' ';
        separate = false;
        words += c;
    }
    return words;
}

// Every record, through FoodPicker from index 0 until it answers no record.
std::vector<Food> ReadFoods() {
    std::vector<Food> foods;
    // Needs no record count: the loop ends on FoodPicker's own answer for an index past the last
    // record.
    for (std::int32_t index = 0;; ++index) {
        const WideView record(FoodPicker(index));
        // Tested before the split, since this answer is not a record and would otherwise raise the
        // error below.
        if (kelvoran::host::Utf16ToUtf8(record) == "Out of range") break;
        const auto fields = kelvoran::host::SplitFoodRecord(record);
        // Skipping such a record would shift all later positions away from their record indices,
        // so reading stops instead.
        if (!fields) throw std::runtime_error("record " + std::to_string(index) + " does not split into its fields");
        const std::string category = kelvoran::host::Utf16ToUtf8(fields->category);
        foods.push_back({category, CategoryWords(category), kelvoran::host::Utf16ToUtf8(fields->name)});
    }
    return foods;
}

struct Query {
    std::size_t line = 0;
    std::string set;  // the table's file name
    std::string kind;
    std::string text;
    std::string food;      // one name, several joined by "|", or "*" for any name in the category
    std::string category;  // empty: any record with that food name; several joined by "|"
    std::u32string text32;
    // Record indices in ascending order; ReadQueries lets no query through with this empty.
    std::vector<std::int32_t> meant;  // the records that count as found
};

// Keeps empty fields, so n tabs give n + 1 fields: "a\tb\t" gives "a", "b" and "". A row without a
// category must still have its last tab.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (std::size_t tab; (tab = line.find('\t', begin)) != std::string::npos; begin = tab + 1) {
        fields.push_back(line.substr(begin, tab - begin));
    }
    fields.push_back(line.substr(begin));
    return fields;
}

bool Among(const std::vector<std::string>& choices, const std::string& value) {
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

std::vector<std::string> SplitBars(const std::string& field) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t bar; (bar = field.find('|', begin)) != std::string::npos; begin = bar + 1) {
        parts.push_back(field.substr(begin, bar - begin));
    }
    parts.push_back(field.substr(begin));
    return parts;
}

// Appends the queries of one table; kinds must not repeat across tables, which are scored apart.
void ReadQueries(const std::string& path, const std::vector<Food>& foods, std::vector<Query>& queries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    const std::string header = "kind\tquery\tfood\tcategory";
    const std::string set = path.substr(path.find_last_of('/') + 1);
    const std::size_t first = queries.size();
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (number == 1) {
            if (line != header) throw std::runtime_error(where + "the header must be '" + header + "'");
            continue;
        }
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != 4 || fields[0].empty() || fields[1].empty() || fields[2].empty()) {
            throw std::runtime_error(where + "expected kind, query, food and an optional category");
        }
        if (fields[2] == "*" && fields[3].empty()) throw std::runtime_error(where + "'*' needs a category");
        Query query{number, set, fields[0], fields[1], fields[2], fields[3], {}, {}};
        for (std::size_t q = 0; q < first; ++q) {
            if (queries[q].kind == query.kind)
                throw std::runtime_error(where + "kind '" + query.kind + "' is in " + queries[q].set + " too");
        }
        const auto text32 = kelvoran::host::Utf8ToUtf32(query.text);
        if (!text32) throw std::runtime_error(where + "the query is not UTF-8");
        query.text32 = *text32;
        const std::vector<std::string> names = SplitBars(query.food);
        const std::vector<std::string> categories = SplitBars(query.category);
        for (const std::string& name : names) {
            if (name == "*") continue;
            const bool named = std::any_of(foods.begin(), foods.end(), [&](const Food& f) {
                return f.name == name && (query.category.empty() || Among(categories, f.category));
            });
            if (!named) {
                throw std::runtime_error(where + "no record is the food '" + name + "'" +
                                         (query.category.empty() ? "" : " in " + query.category));
            }
        }
        for (std::size_t i = 0; i < foods.size(); ++i) {
            if ((query.food == "*" || Among(names, foods[i].name)) &&
                (query.category.empty() || Among(categories, foods[i].category))) {
                query.meant.push_back(static_cast<std::int32_t>(i));
            }
        }
        if (query.meant.empty()) throw std::runtime_error(where + "no record is in " + query.category);
        queries.push_back(std::move(query));
    }
    if (queries.size() == first) throw std::runtime_error(path + " holds no queries");
}

void Check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

// SQLite FTS5 as its documentation sets it up for a search box: porter stemming over unicode61
// with diacritics removed, prefix indexes, each query word a prefix term, ranked by bm25 with
// the food name weighted above the category.
class Fts5Search {
  public:
    // kAnd asks for all the words of a query, kOr for at least one and leaves the rest to the
    // ranking.
    enum class Join { kAnd, kOr };

    // Each instance fills a database of its own, so the AND and OR engines share no statement or
    // cache between them.
    Fts5Search(const std::vector<Food>& foods, Join join) : join_(join) {
        Check(sqlite3_open(":memory:", &db_), db_, "open");
        Check(sqlite3_exec(db_,
                           "CREATE VIRTUAL TABLE food USING fts5(name, category, "
                           "tokenize = 'porter unicode61 remove_diacritics 2', prefix = '2 3')",
                           nullptr, nullptr, nullptr),
              db_, "create");
        sqlite3_stmt* insert = nullptr;
        Check(
            sqlite3_prepare_v2(db_, "INSERT INTO food (rowid, name, category) VALUES (?, ?, ?)", -1, &insert, nullptr),
            db_, "prepare insert");
        for (std::size_t i = 0; i < foods.size(); ++i) {
            // The rowid is the record index, 0 included, so Top can return rowids without
            // translating them.
            sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
            // The strings belong to foods, which stays unchanged during the constructor, so SQLite
            // may read them in place.
            sqlite3_bind_text(insert, 2, foods[i].name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, foods[i].category_words.c_str(), -1, SQLITE_STATIC);
            Check(sqlite3_step(insert), db_, "insert");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // FTS5's own command, written as an insert into the column named after the table: it
        // merges the index pieces the inserts left behind, before any search runs.
        Check(sqlite3_exec(db_, "INSERT INTO food (food) VALUES ('optimize')", nullptr, nullptr, nullptr), db_,
              "optimize");
        // bm25 gives better matches lower values, so the plain ascending order puts the best
        // first. The weights 10.0 and 1.0 follow the column order, name and then category.
        Check(
            sqlite3_prepare_v2(db_, "SELECT rowid FROM food WHERE food MATCH ? ORDER BY bm25(food, 10.0, 1.0) LIMIT ?",
                               -1, &query_, nullptr),
            db_, "prepare query");
    }
    ~Fts5Search() {
        // The order matters: while a statement is open, sqlite3_close fails and the connection
        // stays.
        sqlite3_finalize(query_);
        sqlite3_close(db_);
    }
    // The handles are owned, so a copy would finalize and close them a second time.
    Fts5Search(const Fts5Search&) = delete;
    Fts5Search& operator=(const Fts5Search&) = delete;

    std::vector<std::int32_t> Top(std::string_view text, std::size_t limit) {
        const std::string match = MatchExpression(text);
        std::vector<std::int32_t> top;
        // A text with no usable word, such as "&", leaves nothing to match and answers an empty
        // list without running the query.
        if (match.empty()) return top;
        // Ends the previous run of the statement; new values cannot be bound while it is still
        // active.
        sqlite3_reset(query_);
        // SQLITE_TRANSIENT makes SQLite copy the text: match is a local, while the statement keeps
        // its bindings after this call returns.
        sqlite3_bind_text(query_, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(query_, 2, static_cast<sqlite3_int64>(limit));
        int code;
        while ((code = sqlite3_step(query_)) == SQLITE_ROW) top.push_back(sqlite3_column_int(query_, 0));
        // The loop ends on any code but a row, so this tells the normal end, SQLITE_DONE, from an
        // error.
        Check(code, db_, "query");
        return top;
    }

    // The whole in-memory database: the records' text and the full-text index.
    std::size_t DatabaseBytes() const { return static_cast<std::size_t>(Pragma("page_count") * Pragma("page_size")); }

  private:
    // "word"* for each word that holds a letter or digit (the tokenizer drops the rest), quotes
    // doubled, joined by AND or OR.
    std::string MatchExpression(std::string_view text) const {
        // With kAnd, "ice & cream" becomes "ice"* AND "cream"*. Words are split at white space
        // alone, so punctuation inside a word stays for the tokenizer to handle.
        std::string match;
        std::istringstream words{std::string(text)};
        for (std::string word; words >> word;) {
            const bool holds_token = std::any_of(word.begin(), word.end(), [](char c) {
                // The cast is needed because isalnum is undefined for negative values. Bytes from
                // 0x80 up count as part of a token, so words in non-ASCII letters are kept.
                const auto byte = static_cast<unsigned char>(c);
                return byte >= 0x80 || std::isalnum(byte);
            });
            // Skipped before the joining word is added, so a dropped word leaves no stray AND or
            // OR.
            if (!holds_token) continue;
            if (!match.empty()) match += join_ == Join::kAnd ? " AND " : " OR ";
            match += '"';
            // Inside quotes FTS5 reads a typed AND, '-' or '*' as text, not as an operator. A
            // quote in the word is doubled so that it does not end the string: 5" becomes "5"""*.
            for (const char c : word) match += c == '"' ? std::string("\"\"") : std::string(1, c);
            match += "\"*";
        }
        return match;
    }

    sqlite3_int64 Pragma(const char* name) const {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(db_, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr), db_, name);
        Check(sqlite3_step(statement), db_, name);
        // Read before the statement is finalized, which ends the row.
        const sqlite3_int64 value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

    Join join_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

// Lets Score and Time treat all engines alike. top receives the whole Query, so each engine picks
// the encoding it needs. An empty index_bytes is printed as null or n/a.
struct Engine {
    std::string name;
    std::function<std::vector<std::int32_t>(const Query&, std::size_t)> top;
    std::optional<std::size_t> index_bytes;
};

struct Miss {
    // Points into the vector of queries, which must outlive the results and not grow or move
    // meanwhile; in main it is const and declared first.
    const Query* query;
    std::vector<std::int32_t> answers;
};

struct Result {
    std::map<std::string, int> top1;  // by kind
    std::map<std::string, int> top5;
    std::map<std::string, double> reciprocal_ranks;  // summed, by kind
    int total_top1 = 0;
    int total_top5 = 0;
    std::vector<Miss> misses;  // not among the first five
    std::vector<double> per_query_us;
    double median_us = 0;
    double p95_us = 0;
    double p99_us = 0;
};

bool Meant(const Query& query, std::int32_t index) {
    return std::find(query.meant.begin(), query.meant.end(), index) != query.meant.end();
}

void Score(const Engine& engine, const std::vector<Query>& queries, Result& result) {
    for (const Query& query : queries) {
        const std::vector<std::int32_t> answers = engine.top(query, kTopMost);
        const bool first = !answers.empty() && Meant(query, answers.front());
        const auto found =
            std::find_if(answers.begin(), answers.end(), [&](std::int32_t i) { return Meant(query, i); });
        const bool among = found != answers.end();
        result.reciprocal_ranks[query.kind] += among ? 1.0 / static_cast<double>(found - answers.begin() + 1) : 0.0;
        result.top1[query.kind] += first ? 1 : 0;
        result.top5[query.kind] += among ? 1 : 0;
        result.total_top1 += first ? 1 : 0;
        result.total_top5 += among ? 1 : 0;
        if (!among) result.misses.push_back({&query, answers});
    }
}

// The value at or below which the given share of the sorted values lie (nearest rank).
double Percentile(std::vector<double> values, double share) {
    // Sorts its own copy, so the caller's values keep their order.
    std::sort(values.begin(), values.end());
    // For 15 values the median has rank ceil(7.5) = 8, the middle one. For 4 values it has rank 2,
    // the lower of the middle pair, without averaging. The 95th percentile of 10 values is rank
    // 10, the largest.
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    // The rank counts from 1, the index from 0. Raising the rank to 1 covers a share of 0; the
    // values must not be empty.
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// Each round times every engine on every query in turn, so that a slow moment hits all alike;
// a query's calls are repeated until a batch takes at least a fifth of a millisecond.
void Time(const std::vector<Engine>& engines, const std::vector<Query>& queries, int rounds,
          std::vector<Result>& results) {
    using Clock = std::chrono::steady_clock;
    volatile std::size_t sink = 0;
    auto batch_us = [&](const Engine& engine, const Query& query, long calls) {
        const auto begin = Clock::now();
        for (long i = 0; i < calls; ++i) sink = sink + engine.top(query, kTopMost).size();
        return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
    };
    std::vector<std::vector<long>> calls(engines.size(), std::vector<long>(queries.size(), 1));
    for (std::size_t e = 0; e < engines.size(); ++e) {
        for (std::size_t q = 0; q < queries.size(); ++q) {
            while (batch_us(engines[e], queries[q], calls[e][q]) < 200.0) calls[e][q] *= 2;
        }
    }
    std::vector<std::vector<std::vector<double>>> samples(engines.size(),
                                                          std::vector<std::vector<double>>(queries.size()));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t e = 0; e < engines.size(); ++e) {
            for (std::size_t q = 0; q < queries.size(); ++q) {
                samples[e][q].push_back(batch_us(engines[e], queries[q], calls[e][q]) /
                                        static_cast<double>(calls[e][q]));
            }
        }
    }
    for (std::size_t e = 0; e < engines.size(); ++e) {
        for (std::size_t q = 0; q < queries.size(); ++q) {
            results[e].per_query_us.push_back(Percentile(samples[e][q], 0.5));
        }
        results[e].median_us = Percentile(results[e].per_query_us, 0.5);
        results[e].p95_us = Percentile(results[e].per_query_us, 0.95);
        results[e].p99_us = Percentile(results[e].per_query_us, 0.99);
    }
}

// The everyday mix the speed goals are measured on, taken from the query tables: plain words,
// two-word foods, typos, and searches typed a letter at a time (every beginning of a few dishes).
std::vector<Query> EverydayMix(const std::vector<Query>& queries) {
    std::vector<Query> mix;
    const auto take = [&](std::size_t count, auto wanted) {
        for (const Query& query : queries) {
            if (count == 0) return;
            if (wanted(query)) {
                mix.push_back(query);
                --count;
            }
        }
    };
    const auto words = [](const Query& q) {
        std::istringstream in(q.text);
        std::size_t count = 0;
        for (std::string word; in >> word;) ++count;
        return count;
    };
    take(60, [&](const Query& q) { return q.kind == "word"; });
    take(50, [&](const Query& q) { return q.kind != "word" && q.kind != "near" && words(q) == 2; });
    take(30, [&](const Query& q) { return q.kind == "typo" || q.kind == "near"; });
    std::size_t prefixes = 60;
    for (const Query& query : queries) {
        if (query.kind != "dish") continue;
        for (std::size_t length = 1; length <= query.text32.size() && prefixes > 0; ++length, --prefixes) {
            Query prefix = query;
            prefix.text32 = query.text32.substr(0, length);
            prefix.text.clear();
            for (const char32_t c : prefix.text32) kelvoran::host::AppendUtf8(prefix.text, c);
            mix.push_back(std::move(prefix));
        }
    }
    return mix;
}

// Returns the text as a quoted JSON string. Bytes from 0x80 up are copied unchanged, so UTF-8
// stays UTF-8.
std::string Json(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, those high bytes are negative and would pass the test for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The kinds in the order the table first names them.
std::vector<std::string> Kinds(const std::vector<Query>& queries) {
    // A linear search keeps the order of first appearance; the maps in Result would give
    // alphabetical order.
    std::vector<std::string> kinds;
    for (const Query& query : queries) {
        if (std::find(kinds.begin(), kinds.end(), query.kind) == kinds.end()) kinds.push_back(query.kind);
    }
    return kinds;
}

// Joins the names of the answers with "; ", best first. The answers must be record indices, since
// they index foods directly.
std::string Answers(const std::vector<Food>& foods, const std::vector<std::int32_t>& answers) {
    std::string names;
    for (const std::int32_t index : answers) {
        if (!names.empty()) names += "; ";
        names += foods[static_cast<std::size_t>(index)].name;
    }
    return names.empty() ? "(nothing)" : names;
}

void PrintJson(const std::vector<Food>& foods, const std::vector<Query>& queries, int rounds,
               const std::vector<Engine>& engines, const std::vector<Result>& results, std::size_t mix_size,
               const std::vector<Result>& mix) {
    const std::vector<std::string> kinds = Kinds(queries);
    std::ostringstream out;
    out << "{\"where\":\"native\",\"records\":" << foods.size() << ",\"rounds\":" << rounds << ",\"kinds\":{";
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        out << (k ? "," : "") << Json(kinds[k]) << ":"
            << std::count_if(queries.begin(), queries.end(), [&](const Query& q) { return q.kind == kinds[k]; });
    }
    out << "},\"kind_sets\":{";
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const auto of_kind =
            std::find_if(queries.begin(), queries.end(), [&](const Query& q) { return q.kind == kinds[k]; });
        out << (k ? "," : "") << Json(kinds[k]) << ":" << Json(of_kind->set);
    }
    out << "},\"category_words\":{";
    std::string previous;
    for (const Food& food : foods) {
        if (food.category == previous) continue;
        out << (previous.empty() ? "" : ",") << Json(food.category) << ":" << Json(food.category_words);
        previous = food.category;
    }
    out << "},\"engines\":[";
    for (std::size_t e = 0; e < engines.size(); ++e) {
        const Result& result = results[e];
        out << (e ? "," : "") << "{\"name\":" << Json(engines[e].name) << ",\"top1\":" << result.total_top1
            << ",\"top5\":" << result.total_top5 << ",\"median_us\":" << result.median_us
            << ",\"p95_us\":" << result.p95_us << ",\"p99_us\":" << result.p99_us << ",\"index_bytes\":";
        if (engines[e].index_bytes)
            out << *engines[e].index_bytes;
        else
            out << "null";
        for (const auto* field : {"top1_by_kind", "top5_by_kind"}) {
            const auto& by_kind = std::string(field) == "top1_by_kind" ? result.top1 : result.top5;
            out << ",\"" << field << "\":{";
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                out << (k ? "," : "") << Json(kinds[k]) << ":" << (by_kind.count(kinds[k]) ? by_kind.at(kinds[k]) : 0);
            }
            out << "}";
        }
        out << ",\"mrr_by_kind\":{";
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const auto count =
                std::count_if(queries.begin(), queries.end(), [&](const Query& q) { return q.kind == kinds[k]; });
            const double sum = result.reciprocal_ranks.count(kinds[k]) ? result.reciprocal_ranks.at(kinds[k]) : 0.0;
            out << (k ? "," : "") << Json(kinds[k]) << ":" << sum / static_cast<double>(count);
        }
        out << "}";
        out << ",\"misses\":[";
        for (std::size_t m = 0; m < result.misses.size(); ++m) {
            const Miss& miss = result.misses[m];
            out << (m ? "," : "") << "{\"kind\":" << Json(miss.query->kind) << ",\"query\":" << Json(miss.query->text)
                << ",\"food\":" << Json(miss.query->food) << ",\"answers\":" << Json(Answers(foods, miss.answers))
                << "}";
        }
        out << "]}";
    }
    out << "],\"mix\":{\"queries\":" << mix_size << ",\"engines\":[";
    for (std::size_t e = 0; e < engines.size(); ++e) {
        out << (e ? "," : "") << "{\"name\":" << Json(engines[e].name) << ",\"median_us\":" << mix[e].median_us
            << ",\"p95_us\":" << mix[e].p95_us << ",\"p99_us\":" << mix[e].p99_us << "}";
    }
    out << "]}}\n";
    std::cout << out.str();
}

// Rounds for display: 12.34 with 1 decimal gives "12.3". Text beyond 31 characters would be cut.
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintTables(const std::vector<Food>& foods, const std::vector<Query>& queries, int rounds,
                 const std::vector<Engine>& engines, const std::vector<Result>& results, bool misses) {
    const std::vector<std::string> kinds = Kinds(queries);
    const double count = static_cast<double>(queries.size());
    std::cout << queries.size() << " queries over " << foods.size() << " records; per query the median of " << rounds
              << " rounds, then the median and p95 of those over the queries.\n\n"
              << "| engine | top-1 | top-5 | median µs | p95 µs | p99 µs | index bytes "
                 "|\n|---|---:|---:|---:|---:|---:|---:|\n";
    for (std::size_t e = 0; e < engines.size(); ++e) {
        const Result& r = results[e];
        std::cout << "| " << engines[e].name << " | " << Fixed(100 * r.total_top1 / count, 1) << "% | "
                  << Fixed(100 * r.total_top5 / count, 1) << "% | " << Fixed(r.median_us, 1) << " | "
                  << Fixed(r.p95_us, 1) << " | " << Fixed(r.p99_us, 1) << " | "
                  << (engines[e].index_bytes ? std::to_string(*engines[e].index_bytes) : "n/a") << " |\n";
    }
    std::cout << "\nQueries found, top-1 / top-5 / mean reciprocal rank, by kind:\n\n| kind | queries |";
    for (const Engine& engine : engines) std::cout << ' ' << engine.name << " |";
    std::cout << "\n|---|---:|";
    for (std::size_t e = 0; e < engines.size(); ++e) std::cout << "---:|";
    std::cout << '\n';
    for (const std::string& kind : kinds) {
        std::cout << "| " << kind << " | "
                  << std::count_if(queries.begin(), queries.end(), [&](const Query& q) { return q.kind == kind; })
                  << " |";
        for (const Result& r : results) {
            const auto in_kind =
                std::count_if(queries.begin(), queries.end(), [&](const Query& q) { return q.kind == kind; });
            std::cout << ' ' << (r.top1.count(kind) ? r.top1.at(kind) : 0) << " / "
                      << (r.top5.count(kind) ? r.top5.at(kind) : 0) << " / "
                      << Fixed((r.reciprocal_ranks.count(kind) ? r.reciprocal_ranks.at(kind) : 0.0) /
                                   static_cast<double>(in_kind),
                               2)
                      << " |";
        }
        std::cout << '\n';
    }
    if (!misses) return;
    for (std::size_t e = 0; e < engines.size(); ++e) {
        std::cout << "\n"
                  << engines[e].name << ": not in the first " << kTopMost << " (" << results[e].misses.size() << ")\n";
        for (const Miss& miss : results[e].misses) {
            std::cout << "  " << miss.query->kind << "  '" << miss.query->text << "' (" << miss.query->food
                      << "): " << Answers(foods, miss.answers) << '\n';
        }
    }
}

// Per query on the everyday mix, each engine's times and how many times kelvoran's speed it is.
void PrintMix(std::size_t mix_size, const std::vector<Engine>& engines, const std::vector<Result>& mix) {
    std::cout << "\nEveryday mix, " << mix_size << " queries (plain words, two-word foods, typos, dishes typed a "
              << "letter at a time), 5 answers a query:\n\n"
              << "| engine | median µs | p95 µs | p99 µs | its time / kelvoran's at the median | p95 | p99 |\n"
              << "|---|---:|---:|---:|---:|---:|---:|\n";
    for (std::size_t e = 0; e < engines.size(); ++e) {
        std::cout << "| " << engines[e].name << " | " << Fixed(mix[e].median_us, 1) << " | " << Fixed(mix[e].p95_us, 1)
                  << " | " << Fixed(mix[e].p99_us, 1) << " | " << Fixed(mix[e].median_us / mix[0].median_us, 2) << " | "
                  << Fixed(mix[e].p95_us / mix[0].p95_us, 2) << " | " << Fixed(mix[e].p99_us / mix[0].p99_us, 2)
                  << " |\n";
    }
}

int Usage() {
    std::cerr << "usage: kelvoran_search_bench [--queries FILE]... [--rounds N] [--json] [--misses]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> queries_paths;
    int rounds = 15;
    bool json = false;
    bool misses = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--queries" && i + 1 < argc) {
            queries_paths.push_back(argv[++i]);
        } else if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
            if (rounds <= 0) return Usage();
        } else if (argument == "--json") {
            json = true;
        } else if (argument == "--misses") {
            misses = true;
        } else {
            return Usage();
        }
    }
    try {
        const std::vector<Food> foods = ReadFoods();
        if (queries_paths.empty()) queries_paths = {KELVORAN_SEARCH_QUERIES, KELVORAN_EVERYDAY_QUERIES};
        std::vector<Query> queries;
        for (const std::string& path : queries_paths) ReadQueries(path, foods, queries);
        Fts5Search fts5_and(foods, Fts5Search::Join::kAnd);
        Fts5Search fts5_or(foods, Fts5Search::Join::kOr);
        const std::vector<Engine> engines = {
            {"kelvoran", [](const Query& q, std::size_t limit) { return KelvoranTop(q.text32, limit); },
             KelvoranIndexBytes()},
            {"SQLite FTS5, AND", [&](const Query& q, std::size_t limit) { return fts5_and.Top(q.text, limit); },
             fts5_and.DatabaseBytes()},
            {"SQLite FTS5, OR", [&](const Query& q, std::size_t limit) { return fts5_or.Top(q.text, limit); },
             fts5_or.DatabaseBytes()},
        };
        std::vector<Result> results(engines.size());
        for (std::size_t e = 0; e < engines.size(); ++e) Score(engines[e], queries, results[e]);
        Time(engines, queries, rounds, results);
        const std::vector<Query> mix = EverydayMix(queries);
        std::vector<Result> mix_results(engines.size());
        Time(engines, mix, rounds, mix_results);
        if (json) {
            PrintJson(foods, queries, rounds, engines, results, mix.size(), mix_results);
        } else {
            PrintTables(foods, queries, rounds, engines, results, misses);
            PrintMix(mix.size(), engines, mix_results);
        }
    } catch (const std::exception& error) {
        std::cerr << "kelvoran_search_bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
