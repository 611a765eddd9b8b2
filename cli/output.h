// Standard output, and one writer per output form. Rows are written as they come: nothing waits for
// the end of a run, so a batch of any length runs in the same memory and stops at a closed pipe.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvoran::cli {

enum class Form { kTable, kJson, kRaw, kTsv, kCsv, kCount, kQuiet };

// Thrown when the reader of the output has gone away (EPIPE): the run ends quietly.
struct OutputClosed {};
// Thrown when the output cannot be written for another reason; error is the errno.
struct OutputFailed {
    int error;
};

class Output {
  public:
    explicit Output(std::FILE* file) : file_(file) {}
    // Into a text, for a part of the output made apart and written later in its place.
    explicit Output(std::string* text) : file_(nullptr), text_(text) {}
    void Write(std::string_view text);
    // Hands what is written so far on: after each answer, so that a reader sees it at once.
    void Flush();

  private:
    [[noreturn]] void Fail() const;
    std::FILE* file_;
    std::string* text_ = nullptr;
};

// How many characters of its query a batch row repeats: a longer query is cut there, and the cut
// marked with "…", so that output grows with the answer and not with the query.
inline constexpr std::size_t kEchoedQueryCharacters = 256;

// The query as a batch row names it: whole, or cut after kEchoedQueryCharacters characters and
// ended with "…" (cut: the text given is already only the query's start).
std::string EchoedQuery(std::string_view query, bool cut = false);

// How wide a text shows on a terminal, by utf8proc's character widths: wide characters take two
// columns, combining marks none.
std::size_t DisplayWidth(std::string_view utf8);

struct Cell {
    Cell(std::optional<std::string> shown = std::nullopt, bool is_number = false,
         std::vector<std::pair<std::size_t, std::size_t>> marked = {})
        : text(std::move(shown)), number(is_number), marks(std::move(marked)) {}

    std::optional<std::string> text;  // null: no figure
    bool number = false;
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // byte ranges to highlight
    // In JSON an array rather than the text: of strings, or of pairs of strings. TSV and CSV show
    // the text, which joins them.
    std::optional<std::vector<std::string>> strings;
    std::optional<std::vector<std::pair<std::string, std::string>>> pairs;
};

struct Column {
    std::string heading;  // in the table
    std::string key;      // in JSON, TSV and CSV
    bool right_aligned = false;
};

class RowWriter {
  public:
    virtual ~RowWriter() = default;
    virtual void Write(const std::vector<Cell>& row) = 0;
};

// A row as one JSON object of the columns' keys: a number as it is, a text quoted, no figure null.
std::string JsonObject(const std::vector<Column>& columns, const std::vector<Cell>& row);
std::unique_ptr<RowWriter> JsonWriter(Output& out, std::vector<Column> columns);
// TSV or CSV; the header line is written at once, so an answer without rows still has it.
std::unique_ptr<RowWriter> DelimitedWriter(Output& out, std::vector<Column> columns, bool csv);
// An aligned table with the given column widths (the last column is not padded); the heading line
// comes before the first row. marked: highlight the cells' marks.
std::unique_ptr<RowWriter> TableWriter(Output& out, std::vector<Column> columns, std::vector<std::size_t> widths,
                                       bool marked);

// The writer of a form of rows: the table, JSON, TSV or CSV.
std::unique_ptr<RowWriter> WriterFor(Form form, Output& out, std::vector<Column> columns,
                                     std::vector<std::size_t> widths, bool marked);

// The widths that fit the headings and these rows.
std::vector<std::size_t> FittingWidths(const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows);

}  // namespace kelvoran::cli
