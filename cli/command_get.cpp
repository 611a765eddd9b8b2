// kelvoran get INDEX...: the records at the indices, in the order given.
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/records.h"
#include "lookup/food_picker.h"

namespace kelvoran::cli {

void RunGet(const Options& options, Output& out, RunStatus& status) {
    static const host::WideString kOutOfRange = *host::Utf8ToUtf16("Out of range");
    std::vector<std::int32_t> indices;
    // Every operand is parsed before the first record is looked up, so no lookup or warning comes
    // before the parsing is done.
    for (const std::string& operand : options.operands) indices.push_back(ParseIndex(operand, "INDEX", "get"));
    const bool scripted = options.form == Form::kCount || options.form == Form::kQuiet;
    std::vector<FoodRow> rows;
    for (const std::int32_t index : indices) {
        host::WideString answer = FoodPicker(index);
        // The lookup reports a bad index by its answer text, so the text is compared to tell a
        // miss from a record.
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
    // Only records found are counted: three indices with one out of range give 2. An index given
    // twice counts twice.
    if (options.form == Form::kCount) {
        out.Write(std::to_string(rows.size()) + "\n");
    } else if (options.form != Form::kQuiet) {
        RecordWriter(out, options, false).Write(rows);
    }
}

}  // namespace kelvoran::cli
