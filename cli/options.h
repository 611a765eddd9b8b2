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

// An amount of food, and how headings and rows name it.
struct Amount {
    std::string text;
    host::FoodAmount measure;
};

struct Options {
    std::string command;
    Form form = Form::kTable;
    std::int32_t from = 0;
    std::optional<std::size_t> limit;
    bool exact = false;
    bool lenient = false;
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

CommandLine ReadCommandLine(int argc, const char* const* argv);

// A whole number within 32 bits, of any length (leading zeros, a sign); what names it in the message.
std::int32_t ParseIndex(std::string_view text, std::string_view what, const std::string& command);

}  // namespace kelvoran::cli
