// kelvoran sum ITEM...: a meal's energy item by item and in total, by host/meal.h. Items come from
// the command line or, one a line, from standard input or a file, where they are summed as they come.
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

class SumWriter {
  public:
    SumWriter(Output& out, const Options& options) : out_(out), options_(options) {
        const bool table = options.form == Form::kTable;
        columns_ = {{"item", "item", true},          {"amount", "amount", false}, {"index", "index", true},
                    {"category", "category", false}, {"food", "food", false},     {"portion", "portion", false},
                    {"kcal", "kcal", true},          {"kJ", "kJ", true},          {"converted", "converted", false}};
        if (!table) columns_.push_back({"density", "density", true});
    }

    std::vector<Cell> ItemCells(const MealItem& item) const {
        const host::FoodFields& fields = *item.fields;
        const bool converted = item.in_record_kind.grams_per_litre != 0;
        std::vector<Cell> cells = {Number(item.position),
                                   Text(item.amount_text),
                                   Number(static_cast<std::uint64_t>(item.index)),
                                   Text(host::Utf16ToUtf8(fields.category)),
                                   Text(host::Utf16ToUtf8(fields.name)),
                                   Text(host::Utf16ToUtf8(fields.portion)),
                                   Number(item.kilocalories.Rounded()),
                                   Number(item.kilojoules.Rounded())};
        const auto& in_kind = item.in_record_kind;
        if (options_.form == Form::kTable) {
            cells.push_back(converted ? Text(host::ConversionNote(in_kind.amount, in_kind.grams_per_litre)) : Text(""));
        } else {
            cells.push_back(converted ? Text(host::AmountText(in_kind.amount)) : Blank());
            cells.push_back(converted ? Cell{host::DensityFigure(in_kind.grams_per_litre), true, {}} : Blank(true));
        }
        return cells;
    }

    std::vector<Cell> TotalCells(const Meal& meal) const {
        const bool table = options_.form == Form::kTable;
        std::vector<Cell> cells(columns_.size(), table ? Text("") : Blank());
        cells[table ? 1 : 0] = Text("total");
        cells[6] = Number(meal.kilocalories().Rounded());
        cells[7] = Number(meal.kilojoules().Rounded());
        if (table && !meal.complete()) {
            cells[8] = Text("incomplete: " + std::to_string(meal.missing_count()) + " of " +
                            std::to_string(meal.item_count()) + " items not summed");
        }
        return cells;
    }

    // The table's widths fit these rows; without them (items still to come) the longest fields of
    // every record.
    void Begin(const std::vector<std::vector<Cell>>& rows) {
        switch (options_.form) {
            case Form::kTable: {
                std::vector<std::vector<Cell>> fitted = rows;
                if (fitted.empty()) {
                    for (std::int32_t index = 0; index < RecordCount(); ++index) {
                        const host::WideString record = FoodPicker(index);
                        const auto fields = host::SplitFoodRecord(record);
                        if (!fields) continue;
                        // Room for a long meal's positions, amounts and figures too.
                        std::vector<Cell> row = {Text("99999"), Text("1000 ml"), Text(""),       Text(""), Text(""),
                                                 Text(""),      Text("99999"),   Text("999999"), Text("")};
                        row[3] = Text(host::Utf16ToUtf8(fields->category));
                        row[4] = Text(host::Utf16ToUtf8(fields->name));
                        fitted.push_back(std::move(row));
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
            case Form::kJson:
                out_.Write((first_ ? "\n" : ",\n") + JsonObject(columns_, ItemCells(item)));
                first_ = false;
                break;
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
    if (!item.summed())
        Warn(where + ": " + host::MealProblemText(item, [](std::string_view text) { return Quote(text); }));
}

}  // namespace

void RunSum(const Options& options, Output& out, RunStatus& status) {
    static const host::RankedSearch search;
    Meal meal(search);
    SumWriter writer(out, options);
    if (!options.file) {
        std::vector<MealItem> items;
        std::vector<std::vector<Cell>> rows;
        for (const std::string& operand : options.operands) {
            items.push_back(meal.Read(operand));
            meal.Add(items.back());
            if (items.back().summed()) rows.push_back(writer.ItemCells(items.back()));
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
            MealItem item;
            if (line.problem) {  // the rule meal.Read holds items to, found as the line was read
                item.problem = MealProblem::kNotUtf8;
                item.text_problem = line.problem;
                item.text_problem_in = "the item";
            } else if (!line.whole) {
                Warn("line " + std::to_string(number) + ": the item is longer than " + std::to_string(kKeptLineBytes) +
                     " bytes, which no amount and food need");
                item.problem = MealProblem::kNoFood;
                meal.Add(item);
                continue;
            } else if (line.text.find_first_not_of(" \t") == std::string::npos) {
                continue;  // no item
            } else {
                item = meal.Read(line.text);
            }
            meal.Add(item);
            Tell(item, "line " + std::to_string(number));
            writer.Write(item);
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
