// Forgiving search over the food records: texts are compared by their search fold
// (host/text_fold.h), so letter case, accents, compatibility forms and the kind of apostrophe
// don't matter: "rosti" finds "Rösti", "mcdonald's" finds "McDonald’s".
//
// The records are read once through FoodPicker, as any host reads them, and kept folded in the
// host's memory together with where each folded character came from, so that a match can be shown
// in the record. Standard C++ only: no I/O, nothing thrown on purpose, const calls safe from any
// number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/search_index.h"
#include "host/utf.h"

namespace kelvoran::host {

// The fold of a whole text: the concatenation of its code points' folds.
std::u32string SearchFold(std::u32string_view text);

// The set of the bytes of a text, in 64 bits: a text that lacks a byte of another cannot hold it.
std::uint64_t ByteSetOf(std::string_view bytes);

// Which part of a record a search looks in. A match within the whole record may cross fields,
// as it does for the library's own lookups.
enum class SearchField { kRecord, kCategory, kName };

// A stretch of a record in UTF-16 units, the record being the text FoodPicker answers.
struct RecordSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const RecordSpan&, const RecordSpan&) = default;
};

// What to look for, folded once.
class SearchQuery {
  public:
    // One text, as for find: it is one term.
    static SearchQuery Text(std::u32string_view text);
    // The grammar of FoodPickerFilter (host/query_terms.h, TermPolicy::kLibrary): only ";"-closed
    // terms count, so a query without ";" has none; an empty term is held by every record.
    static SearchQuery Filter(std::u32string_view query);
    // Terms that must all be present, as host/query_terms.h reads them.
    static SearchQuery Terms(const std::vector<std::u32string>& terms);

    const std::vector<std::u32string>& folded_terms() const { return folded_terms_; }
    // Each term's units as bytes, those above U+00FE as 0xFF, for a first fast search.
    const std::vector<std::string>& folded_bytes() const { return folded_bytes_; }
    // Each term's bytes as a set (ByteSetOf): a record whose set lacks one of them cannot hold it.
    const std::vector<std::uint64_t>& byte_sets() const { return byte_sets_; }

  private:
    void Add(std::u32string folded);

    std::vector<std::u32string> folded_terms_;
    std::vector<std::string> folded_bytes_;
    std::vector<std::uint64_t> byte_sets_;
};

struct SearchMatch {
    std::int32_t index = 0;
    // For each term in query order, its first occurrence in the field searched; a term that folds
    // to nothing has an empty span at the field's start.
    std::vector<RecordSpan> spans;
};

class ForgivingSearch {
  public:
    // The records of the process: the first ForgivingSearch made reads and folds every record
    // (FoodPicker from index 0 until "Out of range"), and every other shares them. The folds come
    // from the compiled-in index when it was made from these very records.
    ForgivingSearch();

    // A checksum of the records read (host/search_index.h).
    std::uint64_t records_checksum() const { return folds_->checksum; }
    // For the index generator: the records' folds as plain data; null when they cannot be (a fold
    // that is not ASCII, or a character that does not fold to one unit).
    std::optional<std::pair<std::string, std::vector<FoldedRecord>>> FoldsAsData() const;

    std::int32_t record_count() const { return static_cast<std::int32_t>(folds_->records.size()); }
    // The record as FoodPicker gives it; empty outside 0 to record_count() - 1.
    WideView record(std::int32_t index) const;

    // The category and the name of record index, as SplitFoodRecord gives them, without splitting
    // it again; none outside the records or for a record that does not split.
    std::optional<std::pair<WideView, WideView>> CategoryAndName(std::int32_t index) const;

    // Whether the field of record index holds every term, and where.
    std::optional<SearchMatch> MatchAt(const SearchQuery& query, std::int32_t index,
                                       SearchField field = SearchField::kRecord) const;
    // The first record at or after start that matches; a negative start counts as 0.
    std::optional<SearchMatch> First(const SearchQuery& query, std::int32_t start,
                                     SearchField field = SearchField::kRecord) const;
    // The index of the first record at or after start that matches, or -1: nothing is allocated.
    std::int32_t NextHolding(const SearchQuery& query, std::int32_t start,
                             SearchField field = SearchField::kRecord) const;
    // Every record at or after start that matches, in index order, at most limit of them.
    std::vector<SearchMatch> All(const SearchQuery& query, std::int32_t start, SearchField field = SearchField::kRecord,
                                 std::size_t limit = static_cast<std::size_t>(-1)) const;

  private:
    struct FoldRange {
        std::size_t begin = 0;  // positions in the folds
        std::size_t end = 0;
    };
    static constexpr std::size_t kOneToOne = static_cast<std::size_t>(-1);
    struct Record {
        std::size_t text_begin = 0;  // in texts
        std::size_t text_size = 0;
        FoldRange whole;
        // Empty and not found for a record that does not split into its fields.
        std::optional<FoldRange> category;
        std::optional<FoldRange> name;
        // Where its units' characters begin in sources; kOneToOne when each unit folds to one unit.
        std::size_t sources = kOneToOne;
        // Its category and name in UTF-16 units of the record, when it splits into its fields.
        struct {
            std::size_t category_begin = 0, category_size = 0, name_begin = 0, name_size = 0;
        } fields;
    };

    // The records and their folds: read once per process, shared by every search.
    struct Folds {
        WideString texts;  // every record, one after the other
        // Every record's fold, one after the other; empty when every unit is ASCII (as the
        // compiled-in folds are), so that the bytes are the units.
        std::u32string folded;
        // The same as bytes, each unit above U+00FE as 0xFF: searched first, fast; the compiled-in
        // folds are bytes only.
        std::string own_folded_bytes;
        std::string_view compiled_bytes;
        std::string_view bytes() const { return own_folded_bytes.empty() ? compiled_bytes : own_folded_bytes; }
        // For each unit of the records that do not fold one to one, the character of its record it folds.
        std::vector<RecordSpan> sources;
        std::vector<Record> records;
        std::vector<std::uint64_t> byte_sets;  // of each record's folded bytes, so most are passed over unread
        std::uint64_t checksum = kRecordsChecksumStart;
    };
    static const Folds& SharedFolds();
    static Folds ReadAndFold();

    std::optional<FoldRange> FieldRange(const Record& record, SearchField field) const;
    // The range of the field when the record's field holds every term, with where each lies in it
    // (positions has room for every term, or is null).
    std::optional<FoldRange> Holds(const SearchQuery& query, std::int32_t index, SearchField field,
                                   std::size_t* positions) const;
    // The character of its record that unit position of the folds folds.
    RecordSpan SourceOf(const Record& record, std::size_t position) const;

    const Folds* folds_;
};

}  // namespace kelvoran::host
