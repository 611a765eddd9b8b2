// Food records as rows: their columns and cells in each output form, and the writer for a form.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/output.h"
#include "host/forgiving_search.h"
#include "host/utf.h"

namespace kelvoran::cli {

// How many records the library holds, asked through FoodPicker.
std::int32_t RecordCount();

// What a ranked listing says of its query's words, once for all its rows.
struct QueryNotes {
    std::vector<std::string> unknown_words;  // as typed: no record holds them
    // Words read otherwise, as typed and as read: a typo of a record word, another name of a food.
    std::vector<std::pair<std::string, std::string>> corrections;
    // The best answer holds some of the food words only: no record holds them all.
    bool no_record_holds_all = false;
};

// One record of an answer, with the stretches of it to highlight.
struct FoodRow {
    std::int32_t index = 0;
    host::WideString record;
    std::vector<host::RecordSpan> spans;
    std::size_t rank = 0;                     // 1 for the best answer of a ranked listing; 0 unranked
    std::shared_ptr<const QueryNotes> notes;  // of a ranked listing's query
    bool contains_only = false;               // answered only because the record contains the text
};

// Writes food records in the options' form, one answer after another. In a batch each row names
// its query, and the table's columns are as wide as the longest fields of the whole food table, so
// that rows can be written as they come.
class RecordWriter {
  public:
    RecordWriter(Output& out, const Options& options, bool batch);
    // Writes rows that all answer query; outside a batch the table fits its widths to these rows.
    void Write(const std::vector<FoodRow>& rows, const std::string& query = "");

  private:
    std::vector<Cell> Cells(const FoodRow& row, const std::string& query);

    Output& out_;
    const Options& options_;
    const bool batch_;
    std::vector<Column> columns_;
    std::unique_ptr<RowWriter> writer_;
    bool told_other_unit_ = false;
};

}  // namespace kelvoran::cli
