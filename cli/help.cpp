/*
 * Builds the help and usage texts as strings from the tables that CommandDocs and OptionDocs
 * return; it prints nothing and keeps no state. HelpText puts a command's page together from
 * Usage, Filled and OptionLines, or lists the commands when the name matches none. UsageHint gives
 * the short form that follows an error. Lines is the splitter beneath them, so a multi-line entry
 * in the reference keeps its line breaks while each line gets its own prefix or indent.
 */
#include "cli/help.h"

#include <algorithm>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/records.h"
#include "cli/reference.h"
#include "host/text_fold.h"
#include "host/utf.h"

namespace kelvoran::cli {

namespace {

std::string Apostrophes() {
    std::string out;
    for (const char32_t c : host::kApostropheClass) {
        if (!out.empty()) out += ' ';
        host::AppendUtf8(out, c);
    }
    return out;
}

// The reference's placeholders filled in.
std::string Filled(std::string_view text) {
    // Each key is searched again from the start until it is gone, so a placeholder may occur
    // several times. This ends only because no value contains its own key; a new fill must keep to
    // that.
    std::string out(text);
    const std::pair<std::string, std::string> fills[] = {{"{last}", std::to_string(RecordCount() - 1)},
                                                         {"{apostrophes}", Apostrophes()},
                                                         {"{most_items}", std::to_string(kMostSumItems)}};
    for (const auto& [key, value] : fills) {
        for (std::size_t at; (at = out.find(key)) != std::string::npos;) out.replace(at, key.size(), value);
    }
    return out;
}

// The returned views point into the caller's text, which has to outlive them. A final newline adds
// no empty line ("a\nb\n" gives a and b), a blank line in the middle is kept, and empty text gives
// no lines.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::string GeneralUsage() {
    std::string names;
    for (const CommandDoc& command : CommandDocs()) names += (names.empty() ? "" : "|") + std::string(command.name);
    return "kelvoran {" + names + "} [options] [arguments]";
}

std::string Usage(const CommandDoc& command) {
    std::string out;
    for (const std::string_view line : Lines(command.usage)) {
        // The seven spaces match the width of "usage: ", so further usage lines align under the
        // first.
        out += (out.empty() ? "usage: kelvoran " : "       kelvoran ") + std::string(line) + "\n";
    }
    return out;
}

// "  -n, --limit N        at most N ...", continuation lines indented under the text.
std::string OptionLines(const OptionDoc& option) {
    std::string names(option.names);
    if (const std::size_t comma = names.find(','); comma != std::string::npos) names.replace(comma, 1, ", ");
    if (!option.value.empty()) names += " " + std::string(option.value);
    constexpr std::size_t kTextColumn = 23;
    std::string out;
    for (const std::string_view line : Lines(option.help)) {
        std::string left = out.empty() ? "  " + names : "";
        // "  -n, --limit N" has 15 characters and is padded to 23. Names of 22 or more push the
        // text right on the first line alone, with two spaces kept between; continuation lines
        // stay at 23.
        left.resize(std::max(kTextColumn, left.size() + 2), ' ');
        out += left + std::string(line) + "\n";
    }
    return out;
}

}  // namespace

std::string HelpText(std::string_view name) {
    if (const CommandDoc* command = CommandNamed(name)) {
        std::string out = Usage(*command) + "\n" + Filled(command->about) + "\n";
        std::string options;
        for (const OptionDoc& option : OptionDocs()) {
            if (Takes(option, name)) options += OptionLines(option);
        }
        if (!options.empty()) out += "\noptions:\n" + options;
        if (!command->examples.empty()) {
            out += "\nexamples:\n";
            for (const std::string_view line : Lines(command->examples))
                out += "  kelvoran " + std::string(line) + "\n";
        }
        return out;
    }
    std::string out =
        "usage: " + GeneralUsage() + "\n\nLook up foods and their energy per 100 g or 100 ml.\n\ncommands:\n";
    for (const CommandDoc& command : CommandDocs()) {
        // The first usage line must begin with the command's name and run at least one character
        // past it, because substr throws when its start lies beyond the end.
        std::string left = "  " + std::string(command.name) + " " +
                           std::string(Lines(command.usage).front().substr(command.name.size() + 1));
        // The 10 is the length of "[options] " with its space. An "[options]" that ends the line
        // has no such space and stays.
        if (const std::size_t options = left.find("[options] "); options != std::string::npos) left.erase(options, 10);
        left.resize(std::max<std::size_t>(34, left.size() + 1), ' ');
        out += left + Filled(command.summary) + "\n";
    }
    out += "\nSearches ignore letter case and accents, and take the apostrophes " + Apostrophes() +
           "\nas one character; --exact uses the library's own lookups instead.\n"
           "Options follow the command: kelvoran COMMAND --help lists them.\n\n" +
           OptionLines(OptionNamed("--help")) + OptionLines(OptionNamed("--version")) +
           "\nexit status: 0 found, 1 nothing found or index out of range,\n"
           "2 usage error, input that cannot be read, or output that cannot be written\n";
    return out;
}

std::string UsageHint(std::string_view name) {
    if (const CommandDoc* command = CommandNamed(name)) {
        return "usage: kelvoran " + std::string(Lines(command->usage).front()) + "\nSee 'kelvoran " +
               std::string(name) + " --help'.\n";
    }
    return "usage: " + GeneralUsage() + "\nSee 'kelvoran --help', or 'kelvoran COMMAND --help' for a command.\n";
}

}  // namespace kelvoran::cli
