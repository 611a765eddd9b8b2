// The command line read into what a command needs: CLI11 parses it, each option validated as it
// is read; what is wrong is thrown as a UsageError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/output.h"
#include "host/food_amount.h"
#include "host/forgiving_search.h"

namespace kelvoran::cli {

// An amount of food as a meal reads it (host/meal.h: "250g", "1 medium", "2 tbsp"), and how headings
// and rows name it.
struct Amount {
    std::string text;
};

enum class Order { kRank, kIndex };

struct Options {
    std::string command;
    Form form = Form::kTable;
    std::int32_t from = 0;
    std::optional<std::size_t> limit;
    bool exact = false;
    bool lenient = false;
    bool best_match = false;  // sum: the best match of a food whose words did not all match
    bool servings = false;    // get: each record's servings
    // find: best match first (the default), or every record containing the text in index order.
    std::optional<Order> order;
    host::SearchField field = host::SearchField::kRecord;
    std::optional<Amount> amount;
    std::optional<std::string> file;  // a batch: "-" for standard input
    bool color = false;
    std::vector<std::string> operands;
};

// What the command line asks for: a text to print at once (help, the version), or a command to run.
struct CommandLine {
    std::optional<std::string> text;
    Options options;
};

// Whether a listing ranks its answers: find does, unless --exact or --order index says otherwise.
bool RanksAnswers(const Options& options);

CommandLine ReadCommandLine(int argc, const char* const* argv);

// A whole number within 32 bits, of any length (leading zeros, a sign); what names it in the message.
std::int32_t ParseIndex(std::string_view text, std::string_view what, const std::string& command);

}  // namespace kelvoran::cli
