// kelvoran: look up foods from a terminal or a script. The exact searches are the library's own
// lookups; the default, forgiving ones use host/forgiving_search.h over the records FoodPicker gives.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/messages.h"
#include "host/food_amount.h"
#include "host/food_record.h"
#include "host/forgiving_search.h"
#include "host/utf.h"
#include "lookup/food_picker.h"

namespace {

using kelvoran::cli::Quote;
using kelvoran::host::RecordSpan;
using kelvoran::host::SearchField;
using kelvoran::host::Utf16ToUtf8;
using kelvoran::host::WideString;
using kelvoran::host::WideView;

constexpr int kFound = 0;
constexpr int kNothing = 1;
constexpr int kUsage = 2;

// The worst outcome so far; it stays the exit status when the reader goes away.
int exit_status = kFound;
void Raise(int status) { exit_status = std::max(exit_status, status); }

constexpr const char* kUsageLine = "usage: kelvoran {get|find|filter|categories|help} [options] [arguments]";

enum class Command { kNone, kGet, kFind, kFilter, kCategories, kHelp };

constexpr const char* kHelp[] = {
    // general
    "usage: kelvoran {get|find|filter|categories|help} [options] [arguments]\n"
    "\n"
    "Look up foods and their energy per 100 g or 100 ml.\n"
    "\n"
    "commands:\n"
    "  get INDEX...        the records at the given indices (0 to 2224)\n"
    "  find TEXT           every record that contains TEXT\n"
    "  filter QUERY        every record that contains every ';'-closed term of QUERY\n"
    "  categories          the food categories with their index ranges and portions\n"
    "  help [COMMAND]      help for a command\n"
    "\n"
    "Searches ignore letter case and accents, and take ' ` and \xE2\x80\x99 as one character;\n"
    "--exact uses the library's own lookups instead. Options follow the command.\n"
    "\n"
    "output (one of):\n"
    "  (default)           an aligned table\n"
    "  -j, --json          one JSON object per line\n"
    "  --tsv, --csv        tab- or comma-separated, with a header line\n"
    "  --raw               each answer exactly as the library gives it\n"
    "  -c, --count         the number of matches only\n"
    "  -q, --quiet         nothing: the exit status only\n"
    "  --color WHEN        highlight matches in the table: auto (default), always, never\n"
    "  -a, --amount AMOUNT add the energy of AMOUNT (250g, 330ml, 1.5kg, 2l) to each row\n"
    "  -h, --help          help; kelvoran find --help for a command\n"
    "  --version           the version\n"
    "\n"
    "exit status: 0 found, 1 nothing found or index out of range,\n"
    "2 usage error or a batch line that is not UTF-8\n",
    // get
    "usage: kelvoran get [options] INDEX...\n"
    "\n"
    "Shows the records at the given indices, 0 to 2224. A negative number is an index.\n"
    "  -a, --amount AMOUNT  add the energy of AMOUNT (250g, 330ml, 1.5kg, 2l)\n"
    "  -j, --json | --tsv | --csv | --raw | -c, --count | -q, --quiet\n"
    "  kelvoran get 0 1043\n"
    "  kelvoran get 1043 --amount 330ml\n",
    // find
    "usage: kelvoran find [options] TEXT\n"
    "       kelvoran find [options] -         (one TEXT per line from standard input)\n"
    "       kelvoran find [options] --file F  (one TEXT per line from F)\n"
    "\n"
    "Lists every record that contains TEXT, in index order: letter case and accents\n"
    "ignored, ' ` and \xE2\x80\x99 one character, Unicode forms normalised.\n"
    "  -e, --exact          the library's own search: case of a-z and Windows-1252 letters\n"
    "                       ignored, nothing else\n"
    "  -k, --field FIELD    search only the food name (name) or the category (category);\n"
    "                       record (default) searches the whole record\n"
    "  -s, --from N         start at index N (default 0)\n"
    "  -n, --limit N        at most N matches (for each TEXT)\n"
    "  --first              only the first match, as --limit 1\n"
    "  -f, --file F         read the TEXTs from F, one a line ('-': standard input)\n"
    "  -a, --amount AMOUNT  add the energy of AMOUNT (250g, 330ml, 1.5kg, 2l)\n"
    "  -j, --json | --tsv | --csv | --raw | -c, --count | -q, --quiet\n"
    "  --color WHEN         highlight the matched text: auto, always, never\n"
    "  kelvoran find rosti\n"
    "  kelvoran find apple --field name --limit 3\n"
    "  kelvoran find '53 cal' --first --raw\n",
    // filter
    "usage: kelvoran filter [options] QUERY\n"
    "       kelvoran filter [options] -         (one QUERY per line from standard input)\n"
    "       kelvoran filter [options] --file F  (one QUERY per line from F)\n"
    "\n"
    "Lists every record that contains every term of QUERY, matched as find matches.\n"
    "Each term is closed by ';': 'juice;apple;' has two terms. Text after the\n"
    "last ';' is no term (a warning says so); a query without ';' matches every record.\n"
    "  -e, --exact          the library's own filter\n"
    "  -k, --field FIELD    name, category or record (default)\n"
    "  -s, --from N         start at index N (default 0)\n"
    "  -n, --limit N        at most N matches (for each QUERY)\n"
    "  --first              only the first match, as --limit 1\n"
    "  -f, --file F         read the QUERYs from F, one a line ('-': standard input)\n"
    "  -a, --amount AMOUNT  add the energy of AMOUNT (250g, 330ml, 1.5kg, 2l)\n"
    "  -j, --json | --tsv | --csv | --raw | -c, --count | -q, --quiet\n"
    "  --color WHEN         highlight the matched terms: auto, always, never\n"
    "  kelvoran filter 'juice;apple;'\n",
    // categories
    "usage: kelvoran categories [--json|--tsv|--csv]\n"
    "\n"
    "Lists the food categories in table order with their first and last index,\n"
    "record count and portions. -j is --json.\n",
    // help
    "usage: kelvoran help [COMMAND]\n"
    "\n"
    "Help for kelvoran, or for one of its commands: get, find, filter, categories.\n",
};

constexpr std::pair<const char*, Command> kCommands[] = {
    {"get", Command::kGet},       {"find", Command::kFind}, {"filter", Command::kFilter},
    {"categories", Command::kCategories}, {"help", Command::kHelp},
};

enum class Form { kTable, kJson, kRaw, kTsv, kCsv, kCount, kQuiet };

// An amount of food, and how the headings and rows name it.
struct Amount {
    std::string text;
    kelvoran::host::FoodAmount measure;
};

struct Options {
    Command command = Command::kNone;
    Form form = Form::kTable;
    std::int32_t from = 0;
    std::optional<long long> limit;
    bool exact = false;
    SearchField field = SearchField::kRecord;
    std::optional<Amount> amount;
    std::optional<std::string> file;
    bool color = false;
    std::vector<std::string> arguments;
};

// Output ---------------------------------------------------------------------------------------

void Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        if (errno == EPIPE) std::exit(exit_status);  // the reader has gone: end quietly, keeping the status
        std::perror("kelvoran: cannot write");
        std::exit(std::max(exit_status, kNothing));
    }
}

void Warn(const std::string& message) { std::fprintf(stderr, "kelvoran: %s\n", message.c_str()); }

[[noreturn]] void UsageError(const std::string& message) {
    Warn(message);
    std::fprintf(stderr, "%s\n", kUsageLine);
    std::exit(kUsage);
}

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (const char c : utf8) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// RFC 4180: a field with a comma, a quotation mark or a line break is quoted, quotation marks doubled.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Tabs, line breaks and backslashes of a field escaped, so that each row stays one line of fields.
std::string TsvField(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    return out;
}

constexpr const char* kMarkOn = "\x1b[1;31m";
constexpr const char* kMarkOff = "\x1b[0m";

struct Cell {
    std::optional<std::string> text;  // null: no figure
    bool number = false;
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // byte ranges to highlight
};

struct Column {
    std::string heading;  // in the table
    std::string key;      // in JSON, TSV and CSV
    bool right_aligned = false;
};

std::string Marked(const Cell& cell) {
    const std::string& text = *cell.text;
    if (cell.marks.empty()) return text;
    std::vector<bool> marked(text.size(), false);
    for (const auto& [begin, end] : cell.marks) {
        for (std::size_t i = begin; i < end && i < text.size(); ++i) marked[i] = true;
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (marked[i] && (i == 0 || !marked[i - 1])) out += kMarkOn;
        out += text[i];
        if (marked[i] && (i + 1 == text.size() || !marked[i + 1])) out += kMarkOff;
    }
    return out;
}

// Prints rows in a form; the header once per run for TSV and CSV.
void PrintRows(const std::vector<Column>& columns, const std::vector<std::vector<Cell>>& rows, Form form) {
    static bool header_written = false;
    if (rows.empty()) return;
    std::string out;
    if (form == Form::kJson) {
        for (const auto& row : rows) {
            out += "{";
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c > 0) out += ",";
                out += JsonString(columns[c].key) + ":";
                const Cell& cell = row[c];
                out += !cell.text ? "null" : cell.number ? *cell.text : JsonString(*cell.text);
            }
            out += "}\n";
        }
    } else if (form == Form::kTsv || form == Form::kCsv) {
        const bool csv = form == Form::kCsv;
        const char* separator = csv ? "," : "\t";
        const char* line_end = csv ? "\r\n" : "\n";
        auto field = [&](std::string_view text) { return csv ? CsvField(text) : TsvField(text); };
        if (!header_written) {
            for (std::size_t c = 0; c < columns.size(); ++c) out += (c > 0 ? separator : "") + field(columns[c].key);
            out += line_end;
            header_written = true;
        }
        for (const auto& row : rows) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                out += (c > 0 ? separator : "") + field(row[c].text.value_or(""));
            }
            out += line_end;
        }
    } else {
        std::vector<std::size_t> widths;
        for (const Column& column : columns) widths.push_back(DisplayWidth(column.heading));
        for (const auto& row : rows) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                widths[c] = std::max(widths[c], DisplayWidth(row[c].text.value_or("")));
            }
        }
        auto line = [&](const std::vector<std::string>& plain, const std::vector<std::string>& shown) {
            std::string text;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const std::string padding(widths[c] - DisplayWidth(plain[c]), ' ');
                if (c > 0) text += "  ";
                text += columns[c].right_aligned ? padding + shown[c]
                                                 : shown[c] + (c + 1 < columns.size() ? padding : "");
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            return text + "\n";
        };
        std::vector<std::string> headings;
        for (const Column& column : columns) headings.push_back(column.heading);
        out += line(headings, headings);
        for (const auto& row : rows) {
            std::vector<std::string> plain, shown;
            for (const Cell& cell : row) {
                plain.push_back(cell.text.value_or(""));
                shown.push_back(cell.text ? Marked(cell) : "");
            }
            out += line(plain, shown);
        }
    }
    Write(out);
}

// Records ------------------------------------------------------------------------------------

struct Row {
    std::int32_t index;
    WideString record;
    std::vector<RecordSpan> spans;  // matched text, for highlighting
    std::string query;              // in a batch, the query it answers
};

Cell EnergyCell(const Amount& amount, std::int32_t per_hundred) {
    return Cell{std::to_string(kelvoran::host::EnergyOf(amount.measure, static_cast<std::uint32_t>(per_hundred))),
                true, {}};
}

Cell TextCell(WideView record, WideView field, const std::vector<RecordSpan>& spans) {
    Cell cell{Utf16ToUtf8(field), false, {}};
    const std::size_t offset = static_cast<std::size_t>(field.data() - record.data());
    for (const RecordSpan& span : spans) {
        const std::size_t begin = std::max(span.begin, offset);
        const std::size_t end = std::min(span.end, offset + field.size());
        if (begin >= end) continue;
        cell.marks.emplace_back(Utf16ToUtf8(field.substr(0, begin - offset)).size(),
                                Utf16ToUtf8(field.substr(0, end - offset)).size());
    }
    return cell;
}

Cell NumberCell(std::int64_t value) { return Cell{std::to_string(value), true, {}}; }

// Rows in the options' form; with_query, a batch's, naming the query of each.
void PrintRecords(const std::vector<Row>& rows, const Options& options, bool with_query) {
    if (options.form == Form::kRaw) {
        std::string out;
        for (const Row& row : rows) {
            const std::string record = Utf16ToUtf8(row.record);
            out += options.command == Command::kGet ? record + "\n" : std::to_string(row.index) + "-" + record + "\n";
        }
        Write(out);
        return;
    }
    std::vector<Column> columns;
    if (with_query) columns.push_back({"query", "query", false});
    for (const char* name : {"index", "category", "food", "portion", "kcal", "kJ"}) {
        const std::string_view n = name;
        columns.push_back({name, name, n == "index" || n == "kcal" || n == "kJ"});
    }
    if (options.amount) {
        const std::string& text = options.amount->text;
        columns.push_back({"", "amount", false});
        columns.push_back({"kcal/" + text, "amount_kcal", true});
        columns.push_back({"kJ/" + text, "amount_kJ", true});
        if (options.form == Form::kTable) columns.erase(columns.end() - 3);  // the headings name it
    }
    static bool told_other_unit = false;
    std::vector<std::vector<Cell>> table;
    for (const Row& row : rows) {
        const auto fields = kelvoran::host::SplitFoodRecord(row.record);
        if (!fields) {
            Warn("cannot split record " + std::to_string(row.index) + ": " + Quote(Utf16ToUtf8(row.record)));
            continue;
        }
        std::vector<Cell> cells;
        if (with_query) cells.push_back(Cell{row.query, false, {}});
        cells.push_back(NumberCell(row.index));
        cells.push_back(TextCell(row.record, fields->category, row.spans));
        cells.push_back(TextCell(row.record, fields->name, row.spans));
        cells.push_back(TextCell(row.record, fields->portion, row.spans));
        cells.push_back(NumberCell(fields->kilocalories));
        cells.push_back(NumberCell(fields->kilojoules));
        if (options.amount) {
            const Amount& amount = *options.amount;
            if (options.form != Form::kTable) cells.push_back(Cell{amount.text, false, {}});
            if (kelvoran::host::PortionFits(amount.measure, fields->portion)) {
                cells.push_back(EnergyCell(amount, fields->kilocalories));
                cells.push_back(EnergyCell(amount, fields->kilojoules));
            } else {
                cells.push_back(Cell{std::nullopt, true, {}});
                cells.push_back(Cell{std::nullopt, true, {}});
                if (!told_other_unit) {
                    told_other_unit = true;
                    Warn(amount.text + (amount.measure.volume ? " is a volume" : " is a mass") +
                         ": records given per " + Utf16ToUtf8(fields->portion) +
                         " show no energy for it (no density is assumed)");
                }
            }
        }
        if (!options.color) {
            for (Cell& cell : cells) cell.marks.clear();
        }
        table.push_back(std::move(cells));
    }
    PrintRows(columns, table, options.form);
}

// Arguments ------------------------------------------------------------------------------------

// A whole number of any length: sign, digits (leading zeros too); null beyond 64 bits or if not one.
std::optional<long long> ParseWhole(std::string_view text) {
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

std::int32_t ParseIndex(std::string_view text, const char* what) {
    const auto value = ParseWhole(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
        UsageError(std::string(what) + " " + Quote(text) + " is not a whole number within 32 bits");
    }
    return static_cast<std::int32_t>(*value);
}

// An amount as kelvoran::host::ParseFoodAmount takes it, shown as given with its unit in lower case
// and without the space: "2 L" is shown "2l".
std::optional<Amount> ParseAmount(std::string_view text) {
    const auto measure = kelvoran::host::ParseFoodAmount(text);
    if (!measure) return std::nullopt;
    const std::size_t number_end = text.find_first_not_of("0123456789.");
    std::string shown(text.substr(0, number_end));
    for (const char c : text.substr(number_end)) {
        if (c != ' ') shown += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return Amount{std::move(shown), *measure};
}

const char* CommandName(Command command) {
    for (const auto& [name, value] : kCommands) {
        if (value == command) return name;
    }
    return "";
}

[[noreturn]] void PrintHelp(Command command) {
    Write(kHelp[static_cast<int>(command)]);
    std::exit(kFound);
}

// What each command's parser fills; strings are checked here, with messages of our own.
struct Given {
    bool help = false;
    bool version = false;
    std::string from, limit, field, amount, file, color;
    std::vector<std::string> arguments;
};

struct CommandParser {
    Command command;
    CLI::App* app;
    std::map<const CLI::Option*, std::string> names;  // long names, for messages
    std::map<const CLI::Option*, Form> forms;
};

CommandParser AddCommand(CLI::App& app, const char* name, Command command, Given& given) {
    CommandParser parser{command, app.add_subcommand(name), {}, {}};
    CLI::App& sub = *parser.app;
    sub.allow_extras();
    auto named = [&](CLI::Option* option, const char* long_name) {
        parser.names[option] = long_name;
        return option;
    };
    named(sub.add_flag("-h,--help", given.help), "--help");
    named(sub.add_flag("--version", given.version), "--version");
    for (const auto& [flags, form] : std::initializer_list<std::pair<const char*, Form>>{
             {"-j,--json", Form::kJson}, {"--raw", Form::kRaw}, {"--tsv", Form::kTsv}, {"--csv", Form::kCsv},
             {"-c,--count", Form::kCount}, {"-q,--quiet", Form::kQuiet}}) {
        CLI::Option* option = sub.add_flag(flags);
        parser.forms[option] = form;
        const std::string_view f = flags;
        parser.names[option] = std::string(f.substr(f.find("--")));
    }
    named(sub.add_option("-s,--from", given.from), "--from");
    named(sub.add_option("-n,--limit", given.limit), "--limit");
    named(sub.add_flag("--first"), "--first");
    named(sub.add_flag("-e,--exact"), "--exact");
    named(sub.add_option("-k,--field", given.field), "--field");
    named(sub.add_option("-a,--amount", given.amount), "--amount");
    named(sub.add_option("-f,--file", given.file), "--file");
    named(sub.add_option("--color", given.color), "--color");
    sub.add_option("arguments", given.arguments);
    return parser;
}

// CLI11 names an option by all its names ("-n,--limit: 1 required TEXT missing"): the long one.
std::string OptionNamed(const std::string& what) {
    std::string names = what.substr(0, what.find(':'));
    const std::size_t comma = names.rfind(',');
    return comma == std::string::npos ? names : names.substr(comma + 1);
}

Options ParseArguments(int argc, char** argv) {
    CLI::App app{"kelvoran"};
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_help_flag();
    app.allow_extras();
    app.require_subcommand(0, 1);
    bool help = false;
    bool version = false;
    app.add_flag("-h,--help", help);
    app.add_flag("--version", version);
    Given given;
    std::vector<CommandParser> parsers;
    for (const auto& [name, command] : kCommands) parsers.push_back(AddCommand(app, name, command, given));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
        UsageError(OptionNamed(e.what()) + " needs a value");
    } catch (const CLI::ParseError& e) {
        UsageError(Quote(e.what()));
    }

    Options options;
    const CommandParser* parser = nullptr;
    for (const CommandParser& p : parsers) {
        if (p.app->parsed()) parser = &p;
    }
    // What the top level did not take: an unknown command, or an option before the command.
    for (const std::string& extra : app.remaining()) {
        if (extra == "--") continue;
        if (extra.empty() || extra[0] != '-') UsageError("unknown command " + Quote(extra));
        if (parser) UsageError("options follow the command: " + Quote(extra));
        UsageError("unknown option " + Quote(extra));
    }
    if (help || version) {
        if (help) PrintHelp(Command::kNone);
        Write("kelvoran " KELVORAN_VERSION "\n");
        std::exit(kFound);
    }
    if (!parser) UsageError("missing command");
    options.command = parser->command;
    for (const std::string& extra : parser->app->remaining()) {
        if (extra != "--") UsageError("unknown option " + Quote(extra));
    }
    if (given.help) PrintHelp(options.command);
    if (given.version) {
        Write("kelvoran " KELVORAN_VERSION "\n");
        std::exit(kFound);
    }
    options.arguments = given.arguments;
    if (options.command == Command::kHelp) {
        if (options.arguments.size() > 1) UsageError("help takes one COMMAND at most");
        if (options.arguments.empty()) PrintHelp(Command::kNone);
        for (const auto& [name, command] : kCommands) {
            if (options.arguments.front() == name) PrintHelp(command);
        }
        UsageError("unknown command " + Quote(options.arguments.front()));
    }

    // Forms exclude each other; --limit and --first, the later one counts.
    std::string form_name;
    std::string first_given;  // the first option given that only find and filter take
    bool limit_last = false, first_last = false;
    for (const CLI::Option* option : parser->app->parse_order()) {
        const auto name = parser->names.find(option);
        if (name == parser->names.end()) continue;
        if (const auto form = parser->forms.find(option); form != parser->forms.end()) {
            if (!form_name.empty() && form_name != name->second) {
                UsageError(form_name + " and " + name->second + " exclude each other");
            }
            form_name = name->second;
            options.form = form->second;
        }
        const std::string& n = name->second;
        if (n == "--from" || n == "--limit" || n == "--first" || n == "--exact" || n == "--field" || n == "--file") {
            if (first_given.empty()) first_given = n;
        }
        if (n == "--limit") limit_last = true, first_last = false;
        if (n == "--first") first_last = true, limit_last = false;
        if (n == "--exact") options.exact = true;
    }
    const auto given_option = [&](const char* long_name) {
        for (const auto& [option, name] : parser->names) {
            if (name == long_name && option->count() > 0) return true;
        }
        return false;
    };
    const bool listing = options.command == Command::kFind || options.command == Command::kFilter;
    if (!listing && !first_given.empty()) UsageError(first_given + " applies to find and filter only");
    if (given_option("--from")) options.from = ParseIndex(given.from, "--from");
    if (limit_last) {
        const auto limit = ParseWhole(given.limit);
        if (!limit || *limit < 1 || *limit > INT32_MAX) {
            UsageError("--limit " + Quote(given.limit) + " is not a whole number from 1 to 2147483647");
        }
        options.limit = *limit;
    }
    if (first_last) options.limit = 1;
    if (given_option("--field")) {
        if (given.field == "record") options.field = SearchField::kRecord;
        else if (given.field == "name" || given.field == "food") options.field = SearchField::kName;
        else if (given.field == "category") options.field = SearchField::kCategory;
        else UsageError("--field " + Quote(given.field) + " is not name, category or record");
        if (options.exact && options.field != SearchField::kRecord) {
            UsageError("--field does not combine with --exact: the library searches whole records");
        }
    }
    if (given_option("--amount")) {
        options.amount = ParseAmount(given.amount);
        if (!options.amount) {
            UsageError("--amount " + Quote(given.amount) +
                       " is not an amount such as 250g, 330ml, 1.5kg or 2l (above 0, up to 1000000kg)");
        }
        if (options.command == Command::kCategories) UsageError("--amount does not apply to categories");
        if (options.form == Form::kRaw) UsageError("--amount does not combine with --raw");
    }
    std::string color = "auto";
    if (given_option("--color")) {
        color = given.color;
        if (color != "auto" && color != "always" && color != "never") {
            UsageError("--color " + Quote(color) + " is not auto, always or never");
        }
    }
    const char* no_color = std::getenv("NO_COLOR");
    options.color = options.form == Form::kTable &&
                    (color == "always" || (color == "auto" && isatty(STDOUT_FILENO) && !(no_color && *no_color)));
    if (given_option("--file")) options.file = given.file;

    switch (options.command) {
        case Command::kGet:
            if (options.arguments.empty()) UsageError("get needs at least one INDEX");
            break;
        case Command::kFind:
        case Command::kFilter: {
            const std::string what = options.command == Command::kFind ? "TEXT" : "QUERY";
            if (options.file) {
                if (!options.arguments.empty()) UsageError(what + " and --file exclude each other");
            } else if (options.arguments.size() != 1) {
                UsageError(std::string(CommandName(options.command)) + " needs one " + what +
                           (options.arguments.empty() ? "" : " (quote it if it holds spaces)"));
            } else if (options.arguments.front() == "-") {
                options.file = "-";
                options.arguments.clear();
            }
            break;
        }
        case Command::kCategories:
            if (!options.arguments.empty()) UsageError("categories takes no arguments");
            if (options.form == Form::kRaw || options.form == Form::kCount || options.form == Form::kQuiet) {
                UsageError(form_name + " does not apply to categories");
            }
            break;
        case Command::kNone:
        case Command::kHelp:
            break;
    }
    return options;
}

// Commands -------------------------------------------------------------------------------------

int RunGet(const Options& options) {
    static const WideString kOutOfRange = *kelvoran::host::Utf8ToUtf16("Out of range");
    std::vector<std::int32_t> indices;
    for (const std::string& arg : options.arguments) indices.push_back(ParseIndex(arg, "INDEX"));
    std::vector<Row> rows;
    for (const std::int32_t index : indices) {
        const WideString answer = FoodPicker(index);
        if (answer == kOutOfRange) {
            if (options.form != Form::kQuiet) Warn("index " + std::to_string(index) + " is out of range (0 to 2224)");
            Raise(kNothing);
        } else {
            rows.push_back({index, answer, {}, {}});
        }
    }
    if (options.form == Form::kCount) {
        Write(std::to_string(rows.size()) + "\n");
    } else if (options.form != Form::kQuiet) {
        PrintRecords(rows, options, false);
    }
    return exit_status;
}

class Lister {
  public:
    explicit Lister(const Options& options) : options_(options), find_(options.command == Command::kFind) {
        if (!options.exact || options.color) search_ = std::make_unique<kelvoran::host::ForgivingSearch>();
    }

    // Answers one query; line names its line in a batch.
    void Answer(const std::string& text, std::optional<std::size_t> line) {
        const std::string where = line ? "line " + std::to_string(*line) + ": " : "";
        const auto wide = kelvoran::host::Utf8ToUtf16(text);
        if (!wide || wide->find(u'\0') != WideString::npos) {
            const std::string problem = !wide ? " is not valid UTF-8" : " holds a NUL character";
            if (!line) UsageError(std::string(find_ ? "TEXT" : "QUERY") + problem);
            Warn("line " + std::to_string(*line) + problem);
            Raise(kUsage);
            return;
        }
        if (!find_) {
            const std::size_t semicolon = text.rfind(';');
            const std::string_view after = semicolon == std::string::npos ? text : std::string_view(text).substr(semicolon + 1);
            if (!after.empty()) Warn(where + Quote(after) + " is no term: only text closed by ';' counts");
        }
        const std::u32string code_points = *kelvoran::host::Utf8ToUtf32(text);
        const auto query = find_ ? kelvoran::host::SearchQuery::Text(code_points)
                                 : kelvoran::host::SearchQuery::Filter(code_points);
        // For the status alone, the first match settles it.
        const std::size_t limit = options_.form == Form::kQuiet ? 1
                                  : options_.limit              ? static_cast<std::size_t>(*options_.limit)
                                                                : SIZE_MAX;
        std::vector<Row> rows;
        if (options_.exact) {
            // Every match, by resuming one past each hit, as any host of the library does.
            for (std::int64_t start = options_.from; start <= INT32_MAX && rows.size() < limit;) {
                const auto lookup = find_ ? FoodPickerText : FoodPickerFilter;
                const auto hit = kelvoran::host::ParseHit(lookup(wide->c_str(), static_cast<std::int32_t>(start)));
                if (!hit) break;
                rows.push_back({hit->index, WideString(hit->record), {}, text});
                if (options_.color) {
                    if (const auto match = search_->MatchAt(query, hit->index)) rows.back().spans = match->spans;
                }
                start = std::max<std::int64_t>(start, hit->index) + 1;
            }
        } else {
            for (auto& match : search_->All(query, options_.from, options_.field, limit)) {
                rows.push_back({match.index, WideString(search_->record(match.index)), std::move(match.spans), text});
            }
        }
        if (rows.empty()) {
            Raise(kNothing);
            if (options_.form == Form::kQuiet) return;
            const char* subject = options_.field == SearchField::kName       ? "no food name"
                                  : options_.field == SearchField::kCategory ? "no category"
                                                                             : "no food";
            Warn(where + subject + (find_ ? " contains " : " matches the query ") + Quote(text) +
                 (options_.from > 0 ? " from index " + std::to_string(options_.from) : ""));
            if (options_.form != Form::kCount) return;
        }
        switch (options_.form) {
            case Form::kQuiet:
                break;
            case Form::kCount:
                Write(std::to_string(rows.size()) + "\n");
                break;
            case Form::kTable:
                if (line) {  // one table for the whole batch, aligned: printed by Finish
                    for (Row& row : rows) batch_.push_back(std::move(row));
                } else {
                    PrintRecords(rows, options_, false);
                }
                break;
            default:
                PrintRecords(rows, options_, line.has_value());
        }
    }

    // The table of a batch, once every line is answered.
    void Finish() {
        if (!batch_.empty()) PrintRecords(batch_, options_, true);
    }

  private:
    const Options& options_;
    const bool find_;
    std::unique_ptr<kelvoran::host::ForgivingSearch> search_;
    std::vector<Row> batch_;
};

int RunListing(const Options& options) {
    Lister lister(options);
    if (!options.file) {
        lister.Answer(options.arguments.front(), std::nullopt);
        return exit_status;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (*options.file != "-") {
        file.open(*options.file, std::ios::binary);
        if (!file) {
            Warn("cannot read " + Quote(*options.file) + ": " + std::strerror(errno));
            return kUsage;
        }
        in = &file;
    }
    std::string line;
    std::size_t number = 0;
    while (std::getline(*in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lister.Answer(line, number);
    }
    if (in->bad()) {
        Warn("cannot read " + Quote(*options.file == "-" ? "standard input" : *options.file) + " to its end");
        Raise(kUsage);
    }
    lister.Finish();
    return exit_status;
}

int RunCategories(const Options& options) {
    struct Run {
        std::string label;
        std::int32_t first, last, grams, millilitres;
    };
    std::vector<Run> runs;
    for (std::int32_t index = 0;; ++index) {
        const WideString record = FoodPicker(index);
        const auto fields = kelvoran::host::SplitFoodRecord(record);
        if (!fields) break;  // "Out of range" past the last record
        const std::string label = Utf16ToUtf8(fields->category);
        if (runs.empty() || runs.back().label != label) runs.push_back({label, index, index, 0, 0});
        Run& run = runs.back();
        run.last = index;
        (fields->portion.size() == 4 ? run.grams : run.millilitres) += 1;
    }
    const bool table = options.form == Form::kTable;
    std::vector<Column> columns = {{"category", "category", false}, {"first", "first", true},
                                   {"last", "last", true},          {"records", "records", true}};
    if (table) {
        columns.push_back({"portions", "portions", false});
    } else {
        columns.push_back({"100g", "100g", true});
        columns.push_back({"100ml", "100ml", true});
    }
    std::vector<std::vector<Cell>> rows;
    for (const Run& run : runs) {
        std::vector<Cell> row = {Cell{run.label, false, {}}, NumberCell(run.first), NumberCell(run.last),
                                 NumberCell(run.last - run.first + 1)};
        if (table) {
            row.push_back(Cell{run.millilitres == 0 ? "100g"
                               : run.grams == 0     ? "100ml"
                                                    : "100g (" + std::to_string(run.grams) + "), 100ml (" +
                                                          std::to_string(run.millilitres) + ")",
                               false, {}});
        } else {
            row.push_back(NumberCell(run.grams));
            row.push_back(NumberCell(run.millilitres));
        }
        rows.push_back(std::move(row));
    }
    PrintRows(columns, rows, options.form);
    return runs.empty() ? kNothing : kFound;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const Options options = ParseArguments(argc, argv);
    switch (options.command) {
        case Command::kGet:
            return RunGet(options);
        case Command::kFind:
        case Command::kFilter:
            return RunListing(options);
        case Command::kCategories:
            return RunCategories(options);
        case Command::kNone:
        case Command::kHelp:
            break;
    }
    return kUsage;
}
