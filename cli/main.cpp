// kelvoran: look up foods from a terminal or a script, through the library's three lookups.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/food_record.h"
#include "host/utf.h"
#include "lookup/food_picker.h"

namespace {

using kelvoran::host::WideString;
using kelvoran::host::WideView;

constexpr int kFound = 0;
constexpr int kNothing = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageLine = "usage: kelvoran {get|find|filter|categories} [options] [arguments]";

constexpr const char* kHelp[] = {
    // general
    "usage: kelvoran {get|find|filter|categories} [options] [arguments]\n"
    "\n"
    "Look up foods and their energy per 100 g or 100 ml.\n"
    "\n"
    "commands:\n"
    "  get INDEX...      the records at the given indices (0 to 2224)\n"
    "  find TEXT         every record that contains TEXT, letter case ignored\n"
    "  filter QUERY      every record that contains every ';'-closed term of QUERY\n"
    "  categories        the food categories with their index ranges and portions\n"
    "\n"
    "options:\n"
    "  --json            one JSON object per line\n"
    "  --raw             each answer exactly as the library gives it\n"
    "  --help            help for a command: kelvoran find --help\n"
    "  --version         the version\n"
    "\n"
    "exit status: 0 found, 1 nothing found or index out of range, 2 usage error\n",
    // get
    "usage: kelvoran get [--json|--raw] INDEX...\n"
    "\n"
    "Shows the records at the given indices, 0 to 2224.\n"
    "  kelvoran get 0 1043\n",
    // find
    "usage: kelvoran find [--from N] [--first] [--limit N] [--json|--raw] TEXT\n"
    "\n"
    "Lists every record that contains TEXT anywhere (category, food, portion or\n"
    "figures), letter case ignored, in index order.\n"
    "  --from N     start at index N (default 0)\n"
    "  --first      only the first match\n"
    "  --limit N    at most N matches\n"
    "  kelvoran find apple\n"
    "  kelvoran find '53 cal' --first\n",
    // filter
    "usage: kelvoran filter [--from N] [--first] [--limit N] [--json|--raw] QUERY\n"
    "\n"
    "Lists every record that contains every term of QUERY, letter case ignored.\n"
    "Each term is closed by ';': 'juice;apple;' has two terms. Text after the\n"
    "last ';' is no term; a query without ';' matches every record.\n"
    "  --from N     start at index N (default 0)\n"
    "  --first      only the first match\n"
    "  --limit N    at most N matches\n"
    "  kelvoran filter 'juice;apple;'\n",
    // categories
    "usage: kelvoran categories [--json]\n"
    "\n"
    "Lists the food categories in table order with their first and last index,\n"
    "record count and portions.\n",
};

enum class Command { kNone, kGet, kFind, kFilter, kCategories };
enum class Form { kTable, kJson, kRaw };

struct Options {
    Command command = Command::kNone;
    Form form = Form::kTable;
    std::int32_t from = 0;
    std::optional<long long> limit;
    std::vector<std::string> arguments;
};

struct Row {
    std::int32_t index;
    WideString answer;  // the record, or for --raw the answer as given
};

// Output ---------------------------------------------------------------------------------------

void Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        if (errno == EPIPE) std::exit(kFound);  // the reader has gone: end quietly
        std::perror("kelvoran: cannot write");
        std::exit(kNothing);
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

void PrintTable(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right_aligned) {
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string padding(widths[c] - DisplayWidth(row[c]), ' ');
            if (c > 0) line += "  ";
            line += right_aligned[c] ? padding + row[c] : row[c] + (c + 1 < row.size() ? padding : "");
        }
        out += line + "\n";
    }
    Write(out);
}

void PrintRecords(const std::vector<Row>& rows, Form form) {
    using kelvoran::host::Utf16ToUtf8;
    if (form == Form::kRaw) {
        std::string out;
        for (const Row& row : rows) out += Utf16ToUtf8(row.answer) + "\n";
        Write(out);
        return;
    }
    std::vector<std::vector<std::string>> table = {{"index", "category", "food", "portion", "kcal", "kJ"}};
    std::string json;
    for (const Row& row : rows) {
        const auto fields = kelvoran::host::SplitFoodRecord(row.answer);
        if (!fields) {
            Warn("cannot split record " + std::to_string(row.index) + ": " + Utf16ToUtf8(row.answer));
            continue;
        }
        const std::string category = Utf16ToUtf8(fields->category);
        const std::string name = Utf16ToUtf8(fields->name);
        const std::string portion = Utf16ToUtf8(fields->portion);
        if (form == Form::kJson) {
            json += "{\"index\":" + std::to_string(row.index) + ",\"category\":" + JsonString(category) +
                    ",\"food\":" + JsonString(name) + ",\"portion\":" + JsonString(portion) +
                    ",\"kcal\":" + std::to_string(fields->kilocalories) +
                    ",\"kJ\":" + std::to_string(fields->kilojoules) + "}\n";
        } else {
            table.push_back({std::to_string(row.index), category, name, portion,
                             std::to_string(fields->kilocalories), std::to_string(fields->kilojoules)});
        }
    }
    if (form == Form::kJson) {
        Write(json);
    } else if (table.size() > 1) {
        PrintTable(table, {true, false, false, false, true, true});
    }
}

// Arguments ------------------------------------------------------------------------------------

std::optional<long long> ParseWhole(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

std::int32_t ParseIndex(std::string_view text, const char* what) {
    const auto value = ParseWhole(text);
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
        UsageError(std::string(what) + " '" + std::string(text) + "' is not a whole number within 32 bits");
    }
    return static_cast<std::int32_t>(*value);
}

WideString ToWide(const std::string& utf8, const char* what) {
    auto wide = kelvoran::host::Utf8ToUtf16(utf8);
    if (!wide) UsageError(std::string(what) + " is not valid UTF-8");
    return *wide;
}

void PrintHelp(Command command) {
    Write(kHelp[static_cast<int>(command)]);
    std::exit(kFound);
}

Options ParseArguments(int argc, char** argv) {
    Options options;
    bool help = false;
    bool only_arguments = false;
    const char* form_option = nullptr;
    std::vector<std::string> listing_options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value_of = [&](const char* name) -> std::string_view {
            if (i + 1 >= argc) UsageError(std::string(name) + " needs a value");
            return argv[++i];
        };
        if (only_arguments || arg.empty() || arg[0] != '-' || arg == "-" || ParseWhole(arg)) {
            if (options.command == Command::kNone) {
                if (arg == "get") options.command = Command::kGet;
                else if (arg == "find") options.command = Command::kFind;
                else if (arg == "filter") options.command = Command::kFilter;
                else if (arg == "categories") options.command = Command::kCategories;
                else UsageError("unknown command '" + std::string(arg) + "'");
            } else {
                options.arguments.emplace_back(arg);
            }
        } else if (arg == "--") {
            only_arguments = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            Write("kelvoran " KELVORAN_VERSION "\n");
            std::exit(kFound);
        } else if (arg == "--json" || arg == "--raw") {
            if (form_option != nullptr && arg != form_option) UsageError("--json and --raw exclude each other");
            form_option = arg == "--json" ? "--json" : "--raw";
            options.form = arg == "--json" ? Form::kJson : Form::kRaw;
        } else if (arg == "--from") {
            options.from = ParseIndex(value_of("--from"), "--from");
            listing_options.emplace_back(arg);
        } else if (arg == "--limit") {
            const std::string_view text = value_of("--limit");
            const auto limit = ParseWhole(text);
            if (!limit || *limit < 1 || *limit > INT32_MAX) {
                UsageError("--limit '" + std::string(text) + "' is not a whole number from 1 to 2147483647");
            }
            options.limit = std::min(*limit, options.limit.value_or(*limit));
            listing_options.emplace_back(arg);
        } else if (arg == "--first") {
            options.limit = 1;
            listing_options.emplace_back(arg);
        } else {
            UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (help) PrintHelp(options.command);
    const bool listing = options.command == Command::kFind || options.command == Command::kFilter;
    if (!listing && !listing_options.empty()) {
        UsageError(listing_options.front() + " applies to find and filter only");
    }
    switch (options.command) {
        case Command::kNone:
            UsageError("missing command");
        case Command::kGet:
            if (options.arguments.empty()) UsageError("get needs at least one INDEX");
            break;
        case Command::kFind:
        case Command::kFilter:
            if (options.arguments.size() != 1) {
                UsageError(std::string(options.command == Command::kFind ? "find needs one TEXT"
                                                                         : "filter needs one QUERY") +
                           (options.arguments.empty() ? "" : " (quote it if it holds spaces)"));
            }
            break;
        case Command::kCategories:
            if (!options.arguments.empty()) UsageError("categories takes no arguments");
            if (options.form == Form::kRaw) UsageError("--raw does not apply to categories");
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
    int status = kFound;
    for (const std::int32_t index : indices) {
        const WideString answer = FoodPicker(index);
        if (answer == kOutOfRange) {
            Warn("index " + std::to_string(index) + " is out of range (0 to 2224)");
            status = kNothing;
        } else {
            rows.push_back({index, answer});
        }
    }
    PrintRecords(rows, options.form);
    return status;
}

// Lists every match by resuming one past the previous hit, as any host does.
int RunListing(const Options& options) {
    const bool find = options.command == Command::kFind;
    const WideString text = ToWide(options.arguments.front(), find ? "TEXT" : "QUERY");
    std::vector<Row> rows;
    std::int64_t start = options.from;
    while (start <= INT32_MAX && (!options.limit || static_cast<long long>(rows.size()) < *options.limit)) {
        const auto lookup = find ? FoodPickerText : FoodPickerFilter;
        const WideString answer = lookup(text.c_str(), static_cast<std::int32_t>(start));
        const auto hit = kelvoran::host::ParseHit(answer);
        if (!hit) break;
        rows.push_back({hit->index, options.form == Form::kRaw ? answer : WideString(hit->record)});
        start = std::max<std::int64_t>(start, hit->index) + 1;
    }
    if (rows.empty()) {
        Warn(std::string(find ? "no food contains '" : "no food matches the query '") +
             options.arguments.front() + "'" + (options.from > 0 ? " from index " + std::to_string(options.from) : ""));
        return kNothing;
    }
    PrintRecords(rows, options.form);
    return kFound;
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
        const std::string label = kelvoran::host::Utf16ToUtf8(fields->category);
        if (runs.empty() || runs.back().label != label) runs.push_back({label, index, index, 0, 0});
        Run& run = runs.back();
        run.last = index;
        (fields->portion.size() == 4 ? run.grams : run.millilitres) += 1;
    }
    std::vector<std::vector<std::string>> table = {{"category", "first", "last", "records", "portions"}};
    std::string json;
    for (const Run& run : runs) {
        const std::int32_t count = run.last - run.first + 1;
        if (options.form == Form::kJson) {
            json += "{\"category\":" + JsonString(run.label) + ",\"first\":" + std::to_string(run.first) +
                    ",\"last\":" + std::to_string(run.last) + ",\"records\":" + std::to_string(count) +
                    ",\"100g\":" + std::to_string(run.grams) + ",\"100ml\":" + std::to_string(run.millilitres) +
                    "}\n";
            continue;
        }
        std::string portions = run.millilitres == 0 ? "100g"
                               : run.grams == 0     ? "100ml"
                                                    : "100g (" + std::to_string(run.grams) + "), 100ml (" +
                                                      std::to_string(run.millilitres) + ")";
        table.push_back({run.label, std::to_string(run.first), std::to_string(run.last), std::to_string(count),
                         portions});
    }
    if (options.form == Form::kJson) {
        Write(json);
    } else {
        PrintTable(table, {false, true, true, true, false});
    }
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
            break;
    }
    return kUsage;
}
