// kelvoran sum ITEM...: a meal's energy item by item and in total, by host/meal.h. Each ITEM may hold
// several items ("2 slices of toast and a glass of orange juice"). Items come from the command line
// or, one line at a time, from standard input or a file, where they are summed as they come.
#include <limits>
#include <optional>

#include "cli/batch_input.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/records.h"
#include "host/amount_text.h"
#include "host/meal.h"

namespace kelvoran::cli {

namespace {

using host::Meal;
using host::MealItem;
using host::MealProblem;

Cell Text(std::string text) { return Cell{std::move(text), false, {}}; }
Cell Number(std::uint64_t value) { return Cell{std::to_string(value), true, {}}; }
Cell Blank(bool number = false) { return Cell{std::nullopt, number, {}}; }
Cell Flag(bool value) { return Cell{value ? "true" : "false", true, {}}; }

// How an item's weight was reached, and its conversion to the record's kind: for the table's last column.
std::string HowText(const MealItem& item) {
    std::string how = item.amount_text;
    if (!item.how.empty()) how += ": " + item.how;
    if (item.in_record_kind.grams_per_litre != 0) {
        how += (item.how.empty() ? ": " : "; ") + host::AmountText(item.amount) + " is " +
               host::ConversionNote(item.in_record_kind.amount, item.in_record_kind.grams_per_litre);
    }
    if (item.guessed) how += "; the best match for " + Quote(item.food_text) + ", guessed as asked";
    return how;
}

class SumWriter {
  public:
    SumWriter(Output& out, const Options& options) : out_(out), options_(options) {
        if (options.form == Form::kTable) {
            // Every column but the last has a bounded width, so that a meal of any length stays aligned.
            columns_ = {{"item", "item", true},          {"index", "index", true},
                        {"category", "category", false}, {"food", "food", false},
                        {"portion", "portion", false},   {"weight", "weight", true},
                        {"kcal", "kcal", true},          {"kJ", "kJ", true},
                        {"amount", "amount", false}};
        } else {
            columns_ = {{"item", "item", true},       {"amount", "amount", false},   {"serving", "serving", false},
                        {"weight", "weight", false},  {"index", "index", true},      {"category", "category", false},
                        {"food", "food", false},      {"portion", "portion", false}, {"kcal", "kcal", true},
                        {"kJ", "kJ", true},           {"how", "how", false},         {"converted", "converted", false},
                        {"density", "density", true}, {"guessed", "guessed", true},  {"missing", "missing", true}};
        }
    }

    std::vector<Cell> ItemCells(const MealItem& item) const {
        const host::FoodFields& fields = *item.fields;
        const bool converted = item.in_record_kind.grams_per_litre != 0;
        if (options_.form == Form::kTable) {
            return {Number(item.position),
                    Number(static_cast<std::uint64_t>(item.index)),
                    Text(host::Utf16ToUtf8(fields.category)),
                    Text(host::Utf16ToUtf8(fields.name)),
                    Text(host::Utf16ToUtf8(fields.portion)),
                    Text(host::AmountText(item.amount)),
                    Number(item.kilocalories.Rounded()),
                    Number(item.kilojoules.Rounded()),
                    Text(HowText(item))};
        }
        return {Number(item.position),
                Text(item.amount_text),
                item.serving.empty() ? Blank() : Text(item.serving),
                Text(host::AmountText(item.amount)),
                Number(static_cast<std::uint64_t>(item.index)),
                Text(host::Utf16ToUtf8(fields.category)),
                Text(host::Utf16ToUtf8(fields.name)),
                Text(host::Utf16ToUtf8(fields.portion)),
                Number(item.kilocalories.Rounded()),
                Number(item.kilojoules.Rounded()),
                item.how.empty() ? Blank() : Text(item.how),
                converted ? Text(host::AmountText(item.in_record_kind.amount)) : Blank(),
                converted ? Cell{host::DensityFigure(item.in_record_kind.grams_per_litre), true, {}} : Blank(true),
                Flag(item.guessed),
                Blank(true)};
    }

    std::vector<Cell> TotalCells(const Meal& meal) const {
        const bool table = options_.form == Form::kTable;
        std::vector<Cell> cells(columns_.size(), table ? Text("") : Blank());
        if (table) {
            cells[4] = Text("total");
            cells[6] = Number(meal.kilocalories().Rounded());
            cells[7] = Number(meal.kilojoules().Rounded());
            if (!meal.complete()) {
                cells[8] = Text("incomplete: " + std::to_string(meal.missing_count()) + " of " +
                                std::to_string(meal.item_count()) + " items not summed");
            }
            return cells;
        }
        cells[0] = Text("total");
        cells[8] = Number(meal.kilocalories().Rounded());
        cells[9] = Number(meal.kilojoules().Rounded());
        cells[14] = Number(meal.missing_count());
        return cells;
    }

    // The table's widths fit these rows; without them (items still to come) the bounds of every
    // column: any position and total of 64 bits, the longest fields of every record.
    void Begin(const std::vector<std::vector<Cell>>& rows) {
        switch (options_.form) {
            case Form::kTable: {
                std::vector<std::vector<Cell>> fitted = rows;
                if (fitted.empty()) {
                    const std::string most = std::to_string(std::numeric_limits<std::uint64_t>::max());
                    const std::string weight = host::AmountText({host::kLargestAmountMicroUnits - 1, true});
                    for (std::int32_t index = 0; index < RecordCount(); ++index) {
                        const host::WideString record = FoodPicker(index);
                        const auto fields = host::SplitFoodRecord(record);
                        if (!fields) continue;
                        fitted.push_back({Text(most), Text(std::to_string(RecordCount() - 1)),
                                          Text(host::Utf16ToUtf8(fields->category)),
                                          Text(host::Utf16ToUtf8(fields->name)), Text("total"), Text(weight),
                                          Text(most), Text(most), Text("")});
                    }
                }
                writer_ = TableWriter(out_, columns_, FittingWidths(columns_, fitted), false);
                break;
            }
            case Form::kTsv:
            case Form::kCsv:
                writer_ = WriterFor(options_.form, out_, columns_, {}, false);
                break;
            case Form::kJson:
                out_.Write("{\"items\":[");
                break;
            default:
                break;
        }
    }

    void Write(const MealItem& item) {
        if (!item.summed()) return;
        switch (options_.form) {
            case Form::kJson: {
                std::vector<Column> columns(columns_.begin(), columns_.end() - 1);  // "missing" is the total's
                std::vector<Cell> cells = ItemCells(item);
                cells.pop_back();
                out_.Write((first_ ? "\n" : ",\n") + JsonObject(columns, cells));
                first_ = false;
                break;
            }
            case Form::kRaw:
                out_.Write(std::to_string(item.index) + "-" + host::Utf16ToUtf8(item.record) + "\n");
                break;
            case Form::kQuiet:
                break;
            default:
                writer_->Write(ItemCells(item));
        }
    }

    void End(const Meal& meal) {
        switch (options_.form) {
            case Form::kJson:
                out_.Write("\n],\"total\":{\"kcal\":" + std::to_string(meal.kilocalories().Rounded()) +
                           ",\"kJ\":" + std::to_string(meal.kilojoules().Rounded()) +
                           ",\"missing\":" + std::to_string(meal.missing_count()) + "}}\n");
                break;
            case Form::kRaw:
            case Form::kQuiet:
                break;
            default:
                // The total goes through the same row writer as the items, so it is the last row
                // under the same columns.
                writer_->Write(TotalCells(meal));
        }
    }

  private:
    Output& out_;
    const Options& options_;
    std::vector<Column> columns_;
    std::unique_ptr<RowWriter> writer_;
    bool first_ = true;
};

void Tell(const MealItem& item, const std::string& where) {
    const auto quote = [](std::string_view text) { return Quote(text); };
    if (!item.summed()) {
        Warn(where + ": " + host::MealProblemText(item, quote));
    } else if (item.guessed) {
        Warn(where + ": " + Quote(item.food_text) + " is not a food; summed as " +
             host::Utf16ToUtf8(item.fields->name) + " (" + std::to_string(item.index) +
             "), the best match, as --best-match asks");
    }
}

}  // namespace

void RunSum(const Options& options, Output& out, RunStatus& status) {
    static const host::RankedSearch search;
    Meal meal(search, {.take_best_match = options.best_match});
    SumWriter writer(out, options);
    if (!options.file) {
        std::vector<MealItem> items;
        std::vector<std::vector<Cell>> rows;
        for (const std::string& operand : options.operands) {
            for (MealItem& item : meal.ReadLine(operand)) {
                items.push_back(std::move(item));
                meal.Add(items.back());
                if (items.back().summed()) rows.push_back(writer.ItemCells(items.back()));
            }
        }
        rows.push_back(writer.TotalCells(meal));
        for (const MealItem& item : items) Tell(item, "item " + std::to_string(item.position));
        writer.Begin(rows);
        for (const MealItem& item : items) writer.Write(item);
        writer.End(meal);
    } else {
        std::optional<BatchInput> input = BatchInput::OpenFor(*options.file, status);
        if (!input) return;
        writer.Begin({});
        BatchLine line;
        for (std::size_t number = 1; input->Next(line); ++number) {
            std::vector<MealItem> items(1);
            if (line.problem) {  // the rule meal.Read holds items to, found as the line was read
                items[0].problem = MealProblem::kNotUtf8;
                items[0].text_problem = line.problem;
                items[0].text_problem_in = "the item";
            } else if (!line.whole) {
                Warn("line " + std::to_string(number) + ": the item is longer than " + std::to_string(kKeptLineBytes) +
                     " bytes, which no amount and food need");
                items[0].problem = MealProblem::kNoFood;
                meal.Add(items[0]);
                continue;
            } else if (line.text.find_first_not_of(" \t") == std::string::npos) {
                continue;  // no item
            } else {
                items = meal.ReadLine(line.text);
            }
            for (MealItem& item : items) {
                meal.Add(item);
                Tell(item, items.size() == 1
                               ? "line " + std::to_string(number)
                               : "line " + std::to_string(number) + " item " + std::to_string(item.position));
                writer.Write(item);
            }
            out.Flush();
        }
        writer.End(meal);
        if (input->error()) {
            Warn(*input->error());
            status.Raise(kTrouble);
        } else if (meal.item_count() == 0) {
            Warn(input->name() + " holds no item to sum");
            status.Raise(kNothingFound);
        }
    }
    if (!meal.complete()) status.Raise(kTrouble);
}

}  // namespace kelvoran::cli
