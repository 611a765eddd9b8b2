// kelvoran categories: the categories in table order, with index ranges and portions.
#include "cli/commands.h"
#include "cli/records.h"
#include "host/food_record.h"
#include "lookup/food_picker.h"

namespace kelvoran::cli {

namespace {

Cell NumberCell(std::int64_t value) { return Cell{std::to_string(value), true, {}}; }
Cell TextCell(std::string text) { return Cell{std::move(text), false, {}}; }

}  // namespace

// One pass groups neighbouring records of the same category into runs, and a second loop turns the
// runs into rows. A label is compared only with the last run, so a category that came back after
// another one would start a second run.
void RunCategories(const Options& options, Output& out, RunStatus& status) {
    struct Run {
        std::string label;
        std::int32_t first, last, grams, millilitres;
    };
    std::vector<Run> runs;
    for (std::int32_t index = 0; index < RecordCount(); ++index) {
        const host::WideString record = FoodPicker(index);
        const auto fields = host::SplitFoodRecord(record);
        if (!fields) continue;
        const std::string label = host::Utf16ToUtf8(fields->category);
        if (runs.empty() || runs.back().label != label) runs.push_back({label, index, index, 0, 0});
        Run& run = runs.back();
        // last moves on with each record: a category at indices 10, 11 and 12 ends with first 10
        // and last 12, which the row shows as 12 - 10 + 1 = 3 records.
        run.last = index;
        (host::Utf16ToUtf8(fields->portion) == "100g" ? run.grams : run.millilitres) += 1;
    }
    const bool table = options.form == Form::kTable;
    std::vector<Column> columns = {{"category", "category", false},
                                   {"first", "first", true},
                                   {"last", "last", true},
                                   {"records", "records", true}};
    if (table) {
        columns.push_back({"portions", "portions", false});
    } else {
        columns.push_back({"100g", "100g", true});
        columns.push_back({"100ml", "100ml", true});
    }
    std::vector<std::vector<Cell>> rows;
    for (const Run& run : runs) {
        std::vector<Cell> row = {TextCell(run.label), NumberCell(run.first), NumberCell(run.last),
                                 NumberCell(run.last - run.first + 1)};
        if (table) {
            // A run holds at least one record, so the two counts are never both zero. With 5 and 0
            // the cell is "100g", with 0 and 5 "100ml", with 40 and 3 "100g (40), 100ml (3)".
            row.push_back(TextCell(run.millilitres == 0 ? "100g"
                                   : run.grams == 0     ? "100ml"
                                                        : "100g (" + std::to_string(run.grams) + "), 100ml (" +
                                                          std::to_string(run.millilitres) + ")"));
        } else {
            row.push_back(NumberCell(run.grams));
            row.push_back(NumberCell(run.millilitres));
        }
        rows.push_back(std::move(row));
    }
    // The rows are complete before the writer is made, because the column widths are fitted to all
    // of them.
    const auto writer = WriterFor(options.form, out, columns, FittingWidths(columns, rows), false);
    for (const auto& row : rows) writer->Write(row);
    if (runs.empty()) status.Raise(kNothingFound);
}

}  // namespace kelvoran::cli
