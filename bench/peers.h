// Other ways of doing the lookups' search over the same records, for
// comparison: each answers the first index at or after start whose record
// holds the needle, letter case of a to z ignored, or kNoHit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvoran::bench {

inline constexpr int kNoHit = -1;

// The records as FoodPicker answers them, in UTF-8.
const std::vector<std::string>& Records();

// A loop of glibc strcasestr over the records.
class StrcasestrLoop {
  public:
    int Find(const char* needle, int start) const;
};

// An in-memory table queried with a prepared LIKE statement.
class SqliteTable {
  public:
    SqliteTable();
    ~SqliteTable();
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;
    int Find(const char* needle, int start);

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* query_ = nullptr;
};

// The practical limit: one memmem over one upper-cased copy of the whole
// table; only the needle is upper-cased per call.
class MemmemLimit {
  public:
    MemmemLimit();
    int Find(const char* needle, int start) const;

  private:
    std::string table_;                 // records joined by '\n'
    std::vector<std::size_t> offsets_;  // where each record starts in table_
};

}  // namespace kelvoran::bench
