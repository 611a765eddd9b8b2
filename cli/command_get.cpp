// kelvoran get INDEX...: the records at the indices, in the order given; with --servings each
// record's servings (food_data/food_servings.h) with their weight and energy.
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/records.h"
#include "host/amount_phrase.h"
#include "host/amount_text.h"
#include "host/food_record.h"
#include "host/serving.h"
#include "lookup/food_picker.h"

namespace kelvoran::cli {

namespace {

// One row a serving: the record, the serving, one serving's weight and its energy, the figure's source.
void WriteServings(const std::vector<FoodRow>& rows, const Options& options, Output& out, RunStatus& status) {
    const std::vector<Column> columns = {{"index", "index", true},
                                         {"food", "food", false},
                                         {"portion", "portion", false},
                                         {"serving", "serving", false},
                                         {"weight", "weight", true},
                                         {"kcal", "kcal", true},
                                         {"kJ", "kJ", true},
                                         {"source", "source", false}};
    std::vector<std::vector<Cell>> cells;
    for (const FoodRow& row : rows) {
        const auto fields = host::SplitFoodRecord(row.record);
        if (!fields) continue;
        const std::span<const FoodServing> servings = ServingsOf(row.index);
        if (servings.empty()) {
            Warn("record " + std::to_string(row.index) + " (" + host::Utf16ToUtf8(fields->name) +
                 ") has no servings in the food data: give its amount in " +
                 (fields->portion == host::WideView(u"100ml") ? "ml" : "g"));
        }
        for (const FoodServing& serving : servings) {
            const host::FoodAmount amount{serving.micro_amount, serving.volume};
            const auto in_kind = host::AmountForRecord(amount, row.index, fields->portion);
            auto energy = [&](std::int32_t per_hundred) {
                if (!in_kind) return Cell{std::nullopt, true, {}};
                return Cell{
                    std::to_string(host::EnergyOf(in_kind->amount, static_cast<std::uint32_t>(per_hundred))), true, {}};
            };
            cells.push_back(
                {Cell{std::to_string(row.index), true, {}}, Cell{host::Utf16ToUtf8(fields->name), false, {}},
                 Cell{host::Utf16ToUtf8(fields->portion), false, {}}, Cell{std::string(serving.serving), false, {}},
                 Cell{host::AmountText({serving.micro_amount, serving.volume}), true, {}},
                 energy(fields->kilocalories), energy(fields->kilojoules),
                 Cell{std::string(serving.source), false, {}}});
        }
    }
    if (cells.empty()) status.Raise(kNothingFound);
    if (options.form == Form::kCount) {
        out.Write(std::to_string(cells.size()) + "\n");
        return;
    }
    if (options.form == Form::kQuiet) return;
    const std::unique_ptr<RowWriter> writer =
        WriterFor(options.form, out, columns,
                  options.form == Form::kTable ? FittingWidths(columns, cells) : std::vector<std::size_t>{}, false);
    for (const std::vector<Cell>& row : cells) writer->Write(row);
}

}  // namespace

void RunGet(const Options& options, Output& out, RunStatus& status) {
    static const host::WideString kOutOfRange = *host::Utf8ToUtf16("Out of range");
    std::vector<std::int32_t> indices;
    for (const std::string& operand : options.operands) indices.push_back(ParseIndex(operand, "INDEX", "get"));
    const bool scripted = options.form == Form::kCount || options.form == Form::kQuiet;
    std::vector<FoodRow> rows;
    for (const std::int32_t index : indices) {
        host::WideString answer = FoodPicker(index);
        if (answer == kOutOfRange) {
            status.Raise(kNothingFound);
            if (!scripted) {
                Warn("index " + std::to_string(index) + " is out of range (0 to " + std::to_string(RecordCount() - 1) +
                     ")");
            }
        } else {
            rows.push_back({index, std::move(answer), {}, 0, {}});
        }
    }
    if (options.servings) {
        WriteServings(rows, options, out, status);
    } else if (options.form == Form::kCount) {
        out.Write(std::to_string(rows.size()) + "\n");
    } else if (options.form != Form::kQuiet) {
        RecordWriter(out, options, false).Write(rows);
    }
}

}  // namespace kelvoran::cli
