// The commands, each in its own file, and the table main finds them in. A new command is a file
// with its Run function, a line below, its entry in cli/reference.cpp, and its options there.
#pragma once

#include <cstddef>
#include <string_view>

#include "cli/options.h"
#include "cli/output.h"
#include "cli/run_status.h"

namespace kelvoran::cli {

using CommandRun = void (*)(const Options& options, Output& out, RunStatus& status);

void RunGet(const Options& options, Output& out, RunStatus& status);
void RunListing(const Options& options, Output& out, RunStatus& status);  // find and filter
void RunCategories(const Options& options, Output& out, RunStatus& status);
void RunSum(const Options& options, Output& out, RunStatus& status);

// Items on the command line, at most; standard input takes any number.
inline constexpr std::size_t kMostSumItems = 1000;

inline constexpr std::pair<std::string_view, CommandRun> kCommandRuns[] = {
    {"get", RunGet}, {"find", RunListing}, {"filter", RunListing}, {"categories", RunCategories}, {"sum", RunSum},
};

}  // namespace kelvoran::cli
