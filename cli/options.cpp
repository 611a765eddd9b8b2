#include "cli/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "cli/commands.h"
#include "cli/help.h"
#include "cli/messages.h"
#include "cli/reference.h"
#include "cli/run_status.h"
#include "food_data/food_facts.h"
#include "host/meal.h"
#include "host/text_validation.h"

namespace kelvoran::cli {

namespace {

// A whole number of any length: sign, digits (leading zeros too); null beyond 64 bits or if not one.
// CLI11's own conversion reads "010" as octal, so numbers are read here.
std::optional<long long> ParseWhole(std::string_view text) {
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Catches both empty text and a lone sign, so text[0] can be read at the end.
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // Tested before the multiplication, so value * 10 + 9 cannot overflow: above
        // 922337203685477579 no further digit is accepted. Leading zeros leave value at 0 and may
        // be of any number.
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// An amount as a meal reads it (host/meal.h). One of grams or millilitres is shown as given with its
// unit in lower case and without the space ("2 L" is shown "2l"); any other as typed.
std::optional<Amount> ParseAmount(std::string_view text, std::string& trouble) {
    if (host::ParseFoodAmount(text)) {
        const std::size_t number_end = text.find_first_not_of("0123456789.");
        std::string shown(text.substr(0, number_end));
        for (const char c : text.substr(number_end)) {
            if (c != ' ') shown += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return Amount{std::move(shown)};
    }
    const std::size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view trimmed = text.substr(first, last - first + 1);
    host::MealItem probe;
    probe.problem = host::AmountAloneProblem(trimmed, &probe.amount_text);
    if (probe.problem == host::MealProblem::kNone) return Amount{std::string(trimmed)};
    if (probe.problem != host::MealProblem::kNoAmount && probe.problem != host::MealProblem::kNotUtf8) {
        trouble = host::MealProblemText(probe, [](std::string_view t) { return Quote(t); });
    }
    return std::nullopt;
}

// CLI11 names an option by all its names ("-n,--limit: 1 required TEXT missing"): the long one.
std::string OptionIn(const std::string& what) {
    // For "-n,--limit: 1 required" this keeps "-n,--limit", and the part after the last comma is
    // "--limit". It depends on CLI11 putting the names before the first colon.
    std::string names = what.substr(0, what.find(':'));
    const std::size_t comma = names.rfind(',');
    return comma == std::string::npos ? names : names.substr(comma + 1);
}

// The option a command-line token names ("--limit=3", "-n3"), if any command takes it.
const OptionDoc* OptionOfToken(std::string_view token) {
    // A long option is cut at '=' and a short one to two characters, so "--limit=3" is looked up
    // as "--limit" and "-n3" as "-n".
    const std::string_view name = token.starts_with("--") ? token.substr(0, token.find('=')) : token.substr(0, 2);
    for (const OptionDoc& option : OptionDocs()) {
        for (std::string_view names = option.names; !names.empty();) {
            const std::size_t end = std::min(names.find(','), names.size());
            if (names.substr(0, end) == name) return &option;
            names.remove_prefix(std::min(end + 1, names.size()));
        }
    }
    return nullptr;
}

// always and never are settled without a look at the environment. auto needs a terminal on
// standard output, a NO_COLOR that is unset or empty, and a TERM other than dumb; an unset TERM is
// accepted.
bool ColorWanted(std::string_view when) {
    if (when != "auto") return when == "always";
    const char* no_color = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && !(no_color && *no_color) && !(term && std::string_view(term) == "dumb");
}

// Registers each option of one command, from the reference, with what reading it does.
class CommandOptions {
  public:
    // Only references to the three arguments are kept, and the callbacks registered later capture
    // this. The object must therefore stay at its address until parsing is over, which is why
    // ReadCommandLine holds each one in a unique_ptr.
    CommandOptions(CLI::App& sub, Options& options, std::string& color)
        : sub_(sub), options_(options), color_(color), name_(sub.get_name()) {}

    void AddAll() {
        Flag("--exact", [this] { options_.exact = true; });
        Value("--field", [this](const std::string& v) {
            if (v == "record")
                options_.field = host::SearchField::kRecord;
            else if (v == "name" || v == "food")
                options_.field = host::SearchField::kName;
            else if (v == "category")
                options_.field = host::SearchField::kCategory;
            else
                Refuse("--field " + Quote(v) + " is not name, food, category or record");
        });
        Value("--from", [this](const std::string& v) { options_.from = ParseIndex(v, "--from", name_); });
        Value("--limit", [this](const std::string& v) {
            const auto limit = ParseWhole(v);
            if (!limit || *limit < 1 || *limit > INT32_MAX) {
                Refuse("--limit " + Quote(v) + " is not a whole number from 1 to 2147483647");
            }
            options_.limit = static_cast<std::size_t>(*limit);
        });
        Flag("--first", [this] { options_.limit = 1; });
        Value("--file", [this](const std::string& v) { options_.file = v; });
        Flag("--lenient", [this] { options_.lenient = true; });
        Value("--order", [this](const std::string& v) {
            if (v == "rank")
                options_.order = Order::kRank;
            else if (v == "index")
                options_.order = Order::kIndex;
            else
                Refuse("--order " + Quote(v) + " is not rank or index");
        });
        Value("--amount", [this](const std::string& v) {
            if (const auto problem = host::FindTextProblem(v)) {
                Refuse("--amount " + Quote(v) + " " + host::TextProblemMessage(*problem));
            }
            std::string trouble;
            options_.amount = ParseAmount(v, trouble);
            if (!options_.amount) {
                Refuse("--amount " + Quote(v) +
                       " is not an amount such as 250g, 330ml, 1.5kg, 2l, 8 oz, 1 cup or 1 medium (above 0, up to "
                       "1000000kg)" +
                       (trouble.empty() ? "" : ": " + trouble));
            }
        });
        Flag("--best-match", [this] { options_.best_match = true; });
        Flag("--servings", [this] { options_.servings = true; });
        for (const auto& [name, form] : {std::pair{"--json", Form::kJson},
                                         {"--tsv", Form::kTsv},
                                         {"--csv", Form::kCsv},
                                         {"--raw", Form::kRaw},
                                         {"--count", Form::kCount},
                                         {"--quiet", Form::kQuiet}}) {
            Flag(name, [this, name = std::string(name), form = form] {
                if (!form_name_.empty() && form_name_ != name)
                    Refuse(form_name_ + " and " + name + " exclude each other");
                form_name_ = name;
                options_.form = form;
            });
        }
        Value("--color", [this](const std::string& v) {
            if (v != "auto" && v != "always" && v != "never")
                Refuse("--color " + Quote(v) + " is not auto, always or never");
            color_ = v;
        });
        Flag("--version", [this] { version_ = true; });
        const OptionDoc& help = OptionNamed("--help");
        sub_.set_help_flag(std::string(help.names), std::string(help.help));
    }

    bool version() const { return version_; }

  private:
    [[noreturn]] void Refuse(const std::string& message) const { throw UsageError(message, name_); }

    void Flag(const char* long_name, std::function<void()> read) {
        const OptionDoc& doc = OptionNamed(long_name);
        if (!Takes(doc, name_)) return;
        sub_.add_flag_callback(std::string(doc.names), std::move(read), std::string(doc.help))->trigger_on_parse();
    }

    void Value(const char* long_name, std::function<void(const std::string&)> read) {
        const OptionDoc& doc = OptionNamed(long_name);
        if (!Takes(doc, name_)) return;
        // Taken as a string, so that CLI11 converts nothing and the callback does its own reading
        // and refusing.
        sub_.add_option_function<std::string>(std::string(doc.names), std::move(read), std::string(doc.help))
            ->type_name(std::string(doc.value))
            ->trigger_on_parse();
    }

    CLI::App& sub_;
    Options& options_;
    std::string& color_;
    const std::string name_;
    std::string form_name_;
    bool version_ = false;
};

}  // namespace

bool RanksAnswers(const Options& options) {
    // An order that was not given counts as rank. It stays unset in the options so that
    // CheckCommand can tell a plain --exact, which is fine, from --exact with an explicit --order
    // rank, which is refused.
    return options.command == "find" && !options.exact && options.order.value_or(Order::kRank) == Order::kRank;
}

namespace {

// The list's edition beside the program's version: a host that keeps indices stores both. One line,
// the version its second word, for scripts that read it.
const std::string kVersion =
    "kelvoran " KELVORAN_VERSION " (food list edition " + std::to_string(kelvoran::kFoodEdition) + ")\n";

// The checks that concern options and operands together, once all are read.
void CheckCommand(Options& options, bool operands_literal) {
    const std::string& command = options.command;
    auto refuse = [&](const std::string& message) { throw UsageError(message, command); };
    if (options.amount && options.form == Form::kRaw) refuse("--amount does not combine with --raw");
    if (options.servings && options.form == Form::kRaw) refuse("--servings does not combine with --raw");
    if (options.servings && options.amount) refuse("--servings does not combine with --amount");
    if (options.exact && options.field != host::SearchField::kRecord) {
        refuse("--field does not combine with --exact: the library searches whole records");
    }
    if (options.exact && options.order == Order::kRank) {
        refuse("--order rank does not combine with --exact: the library's search answers in index order");
    }
    if (command == "get") {
        if (options.operands.empty()) refuse("get needs at least one INDEX");
    } else if (command == "find" || command == "filter") {
        const std::string what = command == "find" ? "TEXT" : "QUERY";
        if (options.file) {
            if (!options.operands.empty()) refuse(what + " and --file exclude each other");
        } else if (options.operands.size() != 1) {
            refuse(command + " needs one " + what + (options.operands.empty() ? "" : " (quote it if it holds spaces)"));
        } else if (options.operands.front() == "-" && !operands_literal) {
            options.file = "-";
            options.operands.clear();
        }
    } else if (command == "sum") {
        if (options.file) {
            if (!options.operands.empty()) refuse("ITEM and --file exclude each other");
        } else if (options.operands.empty()) {
            refuse("sum needs at least one ITEM");
        } else if (options.operands.size() > kMostSumItems) {
            refuse("sum takes at most " + std::to_string(kMostSumItems) +
                   " ITEMs on the command line; give more on standard input, one a line (sum -)");
        } else if (options.operands.size() == 1 && options.operands.front() == "-" && !operands_literal) {
            options.file = "-";
            options.operands.clear();
        }
    } else if (command == "categories") {
        if (!options.operands.empty()) refuse("categories takes no arguments");
    }
}

}  // namespace

std::int32_t ParseIndex(std::string_view text, std::string_view what, const std::string& command) {
    const auto value = ParseWhole(text);
    // The 64-bit value is compared before it is narrowed, so 2147483648 is refused instead of
    // wrapping. Negative numbers pass, and nothing here compares the index with the number of
    // records.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
        throw UsageError(std::string(what) + " " + Quote(text) + " is not a whole number within 32 bits", command);
    }
    return static_cast<std::int32_t>(*value);
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    // After the first "--" every argument is an operand. CLI11 would hand those of a command back to
    // the top level, and never takes "--" as an option's value, so they are set apart here.
    std::vector<std::string> arguments, after_marker;
    bool marker = false;
    for (int i = 1; i < argc; ++i) {
        // Only the first "--" is dropped. A second one is an operand itself: "get -- 1 -- 2" puts
        // 1, -- and 2 in after_marker.
        if (!marker && std::string_view(argv[i]) == "--") {
            marker = true;
            continue;
        }
        (marker ? after_marker : arguments).emplace_back(argv[i]);
    }
    std::reverse(arguments.begin(), arguments.end());  // CLI11 reads a vector from its back

    CLI::App app{"Look up foods and their energy per 100 g or 100 ml.", "kelvoran"};
    // Must come before any option or subcommand is added, since CLI11 hands these defaults on when
    // it creates them.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Removes CLI11's built-in help flag at the top level. --help is added below as an ordinary
    // flag instead, so leftover arguments are reported before it is answered.
    app.set_help_flag();
    // Unknown arguments are collected rather than thrown, here and in each subcommand, so that the
    // messages below can be worded for this program.
    app.allow_extras();
    // A minimum of none leaves "missing command" to be reported below. The maximum of one lets
    // "help find" keep find as an operand instead of starting a second command.
    app.require_subcommand(0, 1);
    app.formatter_fn([](const CLI::App*, std::string, CLI::AppFormatMode) { return HelpText(""); });
    bool help = false, version = false;
    app.add_flag("-h,--help", help, std::string(OptionNamed("--help").help));
    app.add_flag("--version", version, std::string(OptionNamed("--version").help));

    CommandLine line;
    Options& options = line.options;
    std::string color = "auto";
    // The subcommands write to the same options and color, and those of them that were not named
    // stay silent. These locals have to live until app.parse returns.
    std::vector<std::pair<CLI::App*, std::unique_ptr<CommandOptions>>> commands;
    for (const CommandDoc& doc : CommandDocs()) {
        CLI::App* sub = app.add_subcommand(std::string(doc.name), std::string(doc.summary));
        sub->allow_extras();
        sub->formatter_fn([](const CLI::App* a, std::string, CLI::AppFormatMode) { return HelpText(a->get_name()); });
        auto reader = std::make_unique<CommandOptions>(*sub, options, color);
        reader->AddAll();
        sub->add_option("operands", options.operands);
        commands.emplace_back(sub, std::move(reader));
    }
    const auto parsed = [&]() -> std::pair<CLI::App*, CommandOptions*> {
        for (auto& [sub, reader] : commands) {
            if (sub->parsed()) return {sub, reader.get()};
        }
        return {nullptr, nullptr};
    };

    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        CLI::App* sub = parsed().first;
        line.text = sub ? sub->help() : app.help();
        return line;
    } catch (const CLI::ArgumentMismatch& e) {
        CLI::App* sub = parsed().first;
        throw UsageError(OptionIn(e.what()) + " needs a value", sub ? sub->get_name() : "");
    } catch (const CLI::ParseError& e) {
        CLI::App* sub = parsed().first;
        throw UsageError(Quote(e.what()), sub ? sub->get_name() : "");
    }
    const auto [sub, reader] = parsed();
    // What the top level did not take: an unknown command, or an option before the command.
    for (const std::string& extra : app.remaining()) {
        // Each path throws, so only the first leftover is reported. "fnd" is an unknown command;
        // in "--exact find x" the option was known but came too early; with no command at all it
        // is an unknown option.
        if (extra.empty() || extra[0] != '-') throw UsageError("unknown command " + Quote(extra));
        if (sub) throw UsageError("options follow the command: " + Quote(extra));
        throw UsageError("unknown option " + Quote(extra));
    }
    if (!sub) {
        if (help)
            line.text = HelpText("");
        else if (version)
            line.text = kVersion;
        else
            throw UsageError("missing command");
        return line;
    }
    options.command = sub->get_name();
    for (const std::string& extra : sub->remaining()) {
        // An option that belongs to other commands gets a message naming them; one that no command
        // has is simply unknown.
        const OptionDoc* option = OptionOfToken(extra);
        if (option)
            throw UsageError(std::string(LongName(*option)) + " applies to " + CommandList(*option) + " only",
                             options.command);
        throw UsageError("unknown option " + Quote(extra), options.command);
    }
    // Answered before CheckCommand, so "find --version" needs no TEXT.
    if (reader->version()) {
        line.text = kVersion;
        return line;
    }
    options.operands.insert(options.operands.end(), after_marker.begin(), after_marker.end());
    // help has no entry in kCommandRuns; its answer is made here as a text, and main never looks
    // for a function to run.
    if (options.command == "help") {
        if (options.operands.size() > 1) throw UsageError("help takes one COMMAND at most", "help");
        if (options.operands.empty()) {
            line.text = HelpText("");
        } else if (CommandNamed(options.operands.front())) {
            line.text = HelpText(options.operands.front());
        } else {
            throw UsageError("unknown command " + Quote(options.operands.front()), "help");
        }
        return line;
    }
    // "-" is standard input unless it comes after "--".
    const bool operands_literal = marker && options.operands.size() == after_marker.size();
    // The flag is true when every operand came after "--". For "find -- -" both counts are 1, so
    // "-" is searched for as text; for "find - --" they are 1 and 0, so it still means standard
    // input.
    CheckCommand(options, operands_literal);
    options.color = options.form == Form::kTable && ColorWanted(color);
    return line;
}

}  // namespace kelvoran::cli
