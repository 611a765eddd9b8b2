// The data the forgiving and ranked searches keep about the records, as plain arrays: built when a
// search starts, or generated at build time from the same records (host/search_index_gen.cpp) and
// compiled in, so that a command starts without indexing anything. A compiled index is used only
// when the records FoodPicker gives are the ones it was made from (their checksum).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/utf.h"

namespace kelvoran::host {

// A record's fold: positions in the folded text of all records. The category's fold begins it.
struct FoldedRecord {
    std::uint32_t begin, category_end, name_begin, name_end, end;
};

// A distinct word of the records' names and categories, or two neighbouring words run together.
struct IndexTerm {
    std::uint32_t text;      // in the pool
    std::uint32_t singular;  // in the pool
    std::uint8_t text_size;
    std::uint8_t singular_size;
    std::uint8_t joined;    // 1 for two words run together ("hashbrowns")
    std::uint32_t letters;  // of text: a set of code points modulo 32
    std::uint32_t singular_letters;
    std::uint32_t first_occurrence;  // in occurrences
    std::uint32_t occurrence_count;
};

// Where a term stands: the record, the first of its record words it covers, and how many (1 or 2).
struct IndexOccurrence {
    std::uint16_t record;
    std::uint8_t word;  // among the record's words
    std::uint8_t width;
};

// A word of a record: where it lies in the record (UTF-16 units), its field (0 name, 1 category),
// its position among the words of that field, and whether it is a connector or stop word.
struct IndexWord {
    std::uint16_t begin, end;
    std::uint8_t field, position, optional;
};

// A record's words: the category's, then the name's.
struct IndexRecord {
    std::uint32_t first_word;
    std::uint8_t word_count;
    std::uint8_t first_name_word;  // among the record's words
};

struct SearchIndexData {
    std::int32_t record_count = 0;
    std::uint64_t records_checksum = 0;
    std::string_view folded;  // every record's fold, one after the other; ASCII
    std::span<const FoldedRecord> folded_records;
    std::u32string_view pool;  // the terms' texts and singulars
    std::span<const IndexTerm> terms;
    std::span<const IndexOccurrence> occurrences;  // grouped by term, in record order within each
    std::span<const IndexWord> words;
    std::span<const IndexRecord> records;
    // Term ids by their first code point (below U+0080; the rest share list 128), with the first of
    // each list and one past; the terms of one word by length, with the first of each length; and
    // every term by its text, for looking one up.
    std::span<const std::uint32_t> terms_by_start, first_of_start, words_by_length, first_of_length, terms_by_text;
};

// The compiled-in index, or null in a build without one.
const SearchIndexData* CompiledSearchIndex();

// A checksum of the records' UTF-16 units, each record ended by a 0 unit.
constexpr std::uint64_t kRecordsChecksumStart = 14695981039346656037ull;  // FNV-1a
constexpr std::uint64_t AddToRecordsChecksum(std::uint64_t sum, KelvoranWideChar unit) {
    return (sum ^ static_cast<std::uint16_t>(unit)) * 1099511628211ull;
}

}  // namespace kelvoran::host
