// What the commands and their options are and do, written once: the parser registers the options
// from here, --help is made from here, and the tests hold the man page to it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kelvoran::cli {

struct OptionDoc {
    std::string_view names;     // for CLI11: "-n,--limit"
    std::string_view value;     // the value's name, "" for a flag
    std::string_view commands;  // the commands that take it, space-separated
    std::string_view help;      // one line of --help
};

struct CommandDoc {
    std::string_view name;
    std::string_view usage;     // the usage lines after "kelvoran ", one a line
    std::string_view summary;   // for the list of commands
    std::string_view about;     // the paragraph of its --help
    std::string_view examples;  // command lines after "kelvoran ", one a line
};

std::span<const OptionDoc> OptionDocs();
std::span<const CommandDoc> CommandDocs();

// The option of this long name ("--limit"); every name the parser uses is in OptionDocs().
const OptionDoc& OptionNamed(std::string_view long_name);
std::string_view LongName(const OptionDoc& option);
bool Takes(const OptionDoc& option, std::string_view command);
// "find and filter", "get, find and filter".
std::string CommandList(const OptionDoc& option);
// Null when no command has the name.
const CommandDoc* CommandNamed(std::string_view name);

}  // namespace kelvoran::cli
