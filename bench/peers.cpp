/*
 * Answers one substring search in three ways over a shared list of records. Records() reads that
 * list from FoodPicker once, and list position, table id and offset position all equal the record
 * index. The loop scans the list directly, while the other two classes build their own form of it
 * in their constructors, which leaves little but the search itself to Find.
 */
#include "peers.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "food_data/food_facts.h"
#include "host/utf.h"
#include "lookup/food_picker.h"

namespace kelvoran::bench {

namespace {

// Bounds the stack buffers of both Find methods below; a longer needle is cut to its first 255
// bytes.
constexpr std::size_t kLongestNeedle = 255;

// Independent of the locale; bytes outside a to z, those of UTF-8 sequences included, pass
// unchanged.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// SQLITE_DONE passes because a completed INSERT steps to it. The message is read from db, so db
// must be the connection that returned code.
void Check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

}  // namespace

const std::vector<std::string>& Records() {
    // Filled on the first call and constant afterwards, so references and c_str() pointers into it
    // stay good.
    static const std::vector<std::string> records = [] {
        std::vector<std::string> all;
        for (int i = 0; i < kFoodCount; ++i) all.push_back(host::Utf16ToUtf8(FoodPicker(i)));
        return all;
    }();
    return records;
}

int StrcasestrLoop::Find(const char* needle, int start) const {
    const std::vector<std::string>& records = Records();
    for (int i = start; i < kFoodCount; ++i) {
        if (strcasestr(records[static_cast<std::size_t>(i)].c_str(), needle) != nullptr) return i;
    }
    return kNoHit;
}

SqliteTable::SqliteTable() {
    Check(sqlite3_open(":memory:", &db_), db_, "open");
    Check(sqlite3_exec(db_, "CREATE TABLE food (id INTEGER PRIMARY KEY, rec TEXT NOT NULL)", nullptr, nullptr, nullptr),
          db_, "create");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db_, "INSERT INTO food (id, rec) VALUES (?, ?)", -1, &insert, nullptr), db_,
          "prepare insert");
    const std::vector<std::string>& records = Records();
    for (int i = 0; i < kFoodCount; ++i) {
        const std::string& record = records[static_cast<std::size_t>(i)];
        sqlite3_bind_int(insert, 1, i);
        // SQLITE_STATIC makes SQLite use the text in place, which works because Records() outlives
        // the statement.
        sqlite3_bind_text(insert, 2, record.c_str(), static_cast<int>(record.size()), SQLITE_STATIC);
        Check(sqlite3_step(insert), db_, "insert");
        // A stepped statement must be reset before it accepts the next row's values.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // Ordering by id with LIMIT 1 yields the first hit at or after start. LIKE ignores the case of
    // ASCII letters by default.
    Check(sqlite3_prepare_v2(db_, "SELECT id FROM food WHERE id >= ? AND rec LIKE ? ORDER BY id LIMIT 1", -1, &query_,
                             nullptr),
          db_, "prepare query");
}

SqliteTable::~SqliteTable() {
    // Statements go first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(query_);
    sqlite3_close(db_);
}

int SqliteTable::Find(const char* needle, int start) {
    // The needles measured hold no '%' or '_', so no escaping is needed.
    char pattern[kLongestNeedle + 3];
    // "mango" becomes "%mango%": 5 bytes plus 2. The length is passed to SQLite, so no closing
    // null is written.
    const std::size_t length = std::min(std::strlen(needle), kLongestNeedle);
    pattern[0] = '%';
    std::memcpy(pattern + 1, needle, length);
    pattern[length + 1] = '%';
    // The previous call may have stopped on a row; without the reset the new values would be
    // refused.
    sqlite3_reset(query_);
    sqlite3_bind_int(query_, 1, start);
    sqlite3_bind_text(query_, 2, pattern, static_cast<int>(length + 2), SQLITE_STATIC);
    return sqlite3_step(query_) == SQLITE_ROW ? sqlite3_column_int(query_, 0) : kNoHit;
}

MemmemLimit::MemmemLimit() {
    for (const std::string& record : Records()) {
        // Taken before the record is appended, so it is the record's first byte. Records "ab" and
        // "cde" give "AB\nCDE\n" and offsets 0 and 3.
        offsets_.push_back(table_.size());
        for (const char c : record) table_ += AsciiUpper(c);
        table_ += '\n';
    }
}

int MemmemLimit::Find(const char* needle, int start) const {
    // Keeps start inside offsets_, which has one entry per record.
    if (start >= kFoodCount) return kNoHit;
    char upper[kLongestNeedle];
    const std::size_t length = std::min(std::strlen(needle), kLongestNeedle);
    for (std::size_t i = 0; i < length; ++i) upper[i] = AsciiUpper(needle[i]);
    const std::size_t from = offsets_[static_cast<std::size_t>(start)];
    const void* hit = memmem(table_.data() + from, table_.size() - from, upper, length);
    if (hit == nullptr) return kNoHit;
    // A needle holds no '\n', so a hit lies inside one record.
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - table_.data());
    // Finds the first record that starts after the hit and steps one back. With offsets 0 and 3, a
    // hit at 3 or 4 gives 2 - 1 = 1.
    return static_cast<int>(std::upper_bound(offsets_.begin(), offsets_.end(), at) - offsets_.begin()) - 1;
}

}  // namespace kelvoran::bench
