#include "cli/records.h"

#include <algorithm>

#include "cli/messages.h"
#include "host/food_amount.h"
#include "host/meal.h"
#include "host/food_record.h"
#include "lookup/food_picker.h"

namespace kelvoran::cli {

using host::Utf16ToUtf8;
using host::WideView;

// Relies on the records having no gaps: every index below the count must split and every one from
// it on must not. If the range were 0 to 5 with 3 records, the probes 2, 4 and 3 would leave low
// at 3. The search runs once, and later calls return the stored count.
std::int32_t RecordCount() {
    static const std::int32_t count = [] {
        // The first index that answers "Out of range", by halving: records are numbered from 0 on.
        std::int64_t low = 0, high = INT32_MAX;
        while (low < high) {
            // 64-bit arithmetic leaves room for middle + 1 at the top of the 32-bit range.
            const std::int64_t middle = low + (high - low) / 2;
            if (host::SplitFoodRecord(FoodPicker(static_cast<std::int32_t>(middle))))
                low = middle + 1;
            else
                high = middle;
        }
        return static_cast<std::int32_t>(low);
    }();
    return count;
}

namespace {

Cell NumberCell(std::int64_t value) { return Cell{std::to_string(value), true, {}}; }

// The field must be a view into the record, because its offset comes from subtracting the two
// pointers. Spans count UTF-16 units of the record, marks count UTF-8 bytes of the field, so the
// text before each edge is converted and measured. For "Crème" at offset 10, the span 12 to 14
// becomes units 2 to 4 and then bytes 2 to 5, as "è" takes two bytes.
Cell TextCell(WideView record, WideView field, const std::vector<host::RecordSpan>& spans) {
    Cell cell{Utf16ToUtf8(field), false, {}};
    const std::size_t offset = static_cast<std::size_t>(field.data() - record.data());
    for (const host::RecordSpan& span : spans) {
        const std::size_t begin = std::max(span.begin, offset);
        const std::size_t end = std::min(span.end, offset + field.size());
        // Skips spans that lie wholly in another field; one that crosses fields is marked in each.
        if (begin >= end) continue;
        cell.marks.emplace_back(Utf16ToUtf8(field.substr(0, begin - offset)).size(),
                                Utf16ToUtf8(field.substr(0, end - offset)).size());
    }
    return cell;
}

}  // namespace

RecordWriter::RecordWriter(Output& out, const Options& options, bool batch)
    : out_(out), options_(options), batch_(batch) {
    const bool table = options.form == Form::kTable;
    // The table names the query last, where its length moves no other column.
    if (batch && !table) columns_.push_back({"query", "query", false});
    if (RanksAnswers(options) && !table) {
        columns_.push_back({"rank", "rank", true});
        columns_.push_back({"match", "match", false});
    }
    for (const char* name : {"index", "category", "food", "portion", "kcal", "kJ"}) {
        const std::string_view n = name;
        columns_.push_back({name, name, n == "index" || n == "kcal" || n == "kJ"});
    }
    if (options.amount) {
        const std::string& text = options.amount->text;
        if (!table) columns_.push_back({"", "amount", false});  // the table's headings name it
        columns_.push_back({"kcal/" + text, "amount_kcal", true});
        columns_.push_back({"kJ/" + text, "amount_kJ", true});
    }
    if (RanksAnswers(options) && !table) {
        columns_.push_back({"unknown_words", "unknown_words", false});
        columns_.push_back({"corrections", "corrections", false});
    }
    if (batch && table) columns_.push_back({"query", "query", false});
    if (!table || batch) {
        std::vector<std::size_t> widths;
        if (table) {  // the longest fields of every record
            std::vector<std::vector<Cell>> every;
            const bool told = told_other_unit_;
            told_other_unit_ = true;  // measuring says nothing
            for (std::int32_t index = 0; index < RecordCount(); ++index) {
                every.push_back(Cells({index, FoodPicker(index), {}, 0, {}, false}, ""));
            }
            told_other_unit_ = told;
            widths = FittingWidths(columns_, every);
        }
        writer_ = WriterFor(options.form, out, columns_, std::move(widths), options.color);
    }
}

std::vector<Cell> RecordWriter::Cells(const FoodRow& row, const std::string& query) {
    const auto fields = host::SplitFoodRecord(row.record);
    if (!fields) return {};
    const bool table = options_.form == Form::kTable;
    std::vector<Cell> cells;
    const bool ranked = RanksAnswers(options_);
    if (batch_ && !table) cells.push_back(Cell{query, false, {}});
    if (ranked && !table) {
        cells.push_back(NumberCell(static_cast<std::int64_t>(row.rank)));
        cells.push_back(Cell{row.contains_only ? "contains" : "words", false, {}});
    }
    cells.push_back(NumberCell(row.index));
    cells.push_back(TextCell(row.record, fields->category, row.spans));
    cells.push_back(TextCell(row.record, fields->name, row.spans));
    cells.push_back(TextCell(row.record, fields->portion, row.spans));
    cells.push_back(NumberCell(fields->kilocalories));
    cells.push_back(NumberCell(fields->kilojoules));
    if (options_.amount) {
        const Amount& amount = *options_.amount;
        if (!table) cells.push_back(Cell{amount.text, false, {}});
        // The meal's rule: a serving the record has, an amount of the other kind at its own density, or no figure.
        const host::MealItem item = host::AmountOfRecord(amount.text, row.index, row.record);
        if (item.summed()) {
            cells.push_back(NumberCell(static_cast<std::int64_t>(item.kilocalories.Rounded())));
            cells.push_back(NumberCell(static_cast<std::int64_t>(item.kilojoules.Rounded())));
        } else {
            cells.push_back(Cell{std::nullopt, true, {}});
            cells.push_back(Cell{std::nullopt, true, {}});
            if (!told_other_unit_) {
                told_other_unit_ = true;
                if (item.problem == host::MealProblem::kNoDensity) {
                    Warn(amount.text + (item.amount.volume ? " is a volume" : " is a mass") + ": records given per " +
                         Utf16ToUtf8(fields->portion) + " without a density show no energy for it (none is assumed)");
                } else {
                    Warn(amount.text + ": records without that serving show no energy for it (" +
                         host::MealProblemText(item, [](std::string_view t) { return Quote(t); }) + ")");
                }
            }
        }
    }
    if (ranked && !table) {
        static const QueryNotes kNone;
        const QueryNotes& notes = row.notes ? *row.notes : kNone;
        // TSV and CSV: the words spaced; the corrections as typed=read pairs, joined by ", ".
        std::string unknown, corrections;
        for (const std::string& word : notes.unknown_words) unknown += (unknown.empty() ? "" : " ") + word;
        for (const auto& [typed, read] : notes.corrections) {
            corrections += (corrections.empty() ? "" : ", ") + typed + "=" + read;
        }
        cells.push_back(Cell{unknown});
        cells.back().strings = notes.unknown_words;
        cells.push_back(Cell{corrections});
        cells.back().pairs = notes.corrections;
    }
    if (batch_ && table) cells.push_back(Cell{query, false, {}});
    return cells;
}

// Collects the cells of all rows before writing any, since a table's widths may depend on them.
void RecordWriter::Write(const std::vector<FoodRow>& rows, const std::string& query) {
    if (options_.form == Form::kRaw) {
        std::string out;
        for (const FoodRow& row : rows) {
            const std::string record = Utf16ToUtf8(row.record);
            // For get the record stands alone; other commands put the index first, as in "12-" and
            // then the record.
            out += options_.command == "get" ? record + "\n" : std::to_string(row.index) + "-" + record + "\n";
        }
        out_.Write(out);
        return;
    }
    std::vector<std::vector<Cell>> cells;
    for (const FoodRow& row : rows) {
        cells.push_back(Cells(row, query));
        if (cells.back().empty()) {
            Warn("cannot split record " + std::to_string(row.index) + ": " + Quote(Utf16ToUtf8(row.record)));
            // An empty row must not reach the writers, which read a cell for each column.
            cells.pop_back();
        }
    }
    if (!writer_) {
        // Without rows no writer is made, so a later call can still fit the widths to its own
        // rows. Once made, the writer and its widths stay for all further calls.
        if (cells.empty()) return;
        writer_ = WriterFor(options_.form, out_, columns_, FittingWidths(columns_, cells), options_.color);
    }
    for (const auto& row : cells) writer_->Write(row);
}

}  // namespace kelvoran::cli
