#include "cli/reference.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace kelvoran::cli {

namespace {

// {last} stands for the last index, which help.cpp asks the library for.
constexpr CommandDoc kCommands[] = {
    {"get", "get [options] INDEX...", "the records at the given indices (0 to {last})",
     "Shows the records at the given indices, 0 to {last}, in the order given. An index\n"
     "is a whole number within 32 bits; leading zeros are allowed, and a negative\n"
     "number is an index.",
     "get 0 1043\nget 1043 --amount 330ml\n"},
    {"find",
     "find [options] TEXT\nfind [options] -         (one TEXT a line from standard input)\n"
     "find [options] --file F  (one TEXT a line from F)",
     "the foods TEXT means, best match first",
     "Lists the foods that TEXT means, best match first. Each word of TEXT is matched\n"
     "against the words of a record's food name and category: the same word, its\n"
     "singular or plural, another spelling, the beginning of a word (the last word of\n"
     "TEXT always, others of 3 letters or more), or the word with typos (none up to 3\n"
     "letters, one up to 7, two from 8); two words may be written as one and one as\n"
     "two, and 'and', '&', 'n' and words such as 'with' or 'of' may be left out.\n"
     "Answers rank by: more words matched, fewer typos, words in the food name before\n"
     "the category alone, exactness (the name is TEXT, then begins with it, then whole\n"
     "words), words in TEXT's order and side by side, shorter names, then index.\n"
     "Where no record holds every word, those holding the most are answered; a word\n"
     "no record holds is named on standard error. After them come, in index order,\n"
     "the other records that contain TEXT as it stands (\"53 cal\", \"Pineapple\" for\n"
     "apple). Letter case and accents are ignored, the apostrophes {apostrophes} one\n"
     "character, the dashes \u2010 \u2011 \u2012 \u2013 \u2014 '-'. --order index lists every\n"
     "record that contains TEXT, in index order, as --exact does with the library's\n"
     "own search. After --, TEXT is taken as it is: 'find -- -' searches for '-'.",
     "find rosti\nfind 'apple pie' --first\nfind apple --field name --order index --limit 3\n"
     "find '53 cal' --order index --first --raw\n"},
    {"filter",
     "filter [options] QUERY\nfilter [options] -         (one QUERY a line from standard input)\n"
     "filter [options] --file F  (one QUERY a line from F)",
     "every record with every ';'-closed term",
     "Lists every record that contains every term of QUERY, matched as find matches.\n"
     "Each term is closed by ';': 'juice;apple;' has two terms. Text after the\n"
     "last ';' is refused, unless --lenient drops it as the library does.",
     "filter 'juice;apple;'\nfilter 'juice;apple;' --csv\n"},
    {"categories", "categories [--json|--tsv|--csv]", "the categories, index ranges, portions",
     "Lists the food categories in table order with their first and last index,\n"
     "record count and portions.",
     "categories --json\n"},
    {"sum",
     "sum [options] ITEM...\nsum [options] -         (one ITEM a line from standard input)\n"
     "sum [options] --file F  (one ITEM a line from F)",
     "a meal's energy: each ITEM and the total",
     "Sums the energy of a meal. An ITEM is an amount and a food: '150g apple pie',\n"
     "'2 slices of white bread', 'a can of coca cola', 'half a cup of whole milk',\n"
     "'8 oz steak', '2 x 30g cheddar', '2l 1043', 'apple pie 150g'; one ITEM may hold\n"
     "several, joined by commas, 'and' or 'with' where each has its own amount. A\n"
     "serving is the food's own (see get --servings); a cup or spoon of a food\n"
     "weighed per 100 g is its own measure of that volume, never a guessed density.\n"
     "US cups, pints and fluid ounces unless 'metric cup' or 'imperial pint' says\n"
     "otherwise. A number is an index; a text takes the best answer of the ranked\n"
     "search only where every word of it matched (--best-match takes it anyway and\n"
     "says so). Grams of a food given per 100 ml are converted at the density the\n"
     "food data holds for it, else refused. Each item is rounded half up; the total\n"
     "is the exact sum, rounded once. An item that cannot be summed is named with\n"
     "its position and the reason, and the exit status is 2. At most {most_items}\n"
     "ITEMs on the command line; standard input takes any number, one a line.",
     "sum '150g apple pie' '330 ml coca cola'\nsum '2 slices of toast and a glass of orange juice'\n"
     "sum '30g maple syrup' '2l 1043' --json\n"},
    {"help", "help [COMMAND]", "help for a command", "The help of a command, as 'kelvoran COMMAND --help' shows it.",
     ""},
};

// These lists are matched against the names in kCommands, with one space between names. A misspelt
// name raises no error: Takes just answers false for the command that was meant.
constexpr const char* kListings = "find filter";
// The commands that read one entry a line; get is not among them, as it takes its indices from the
// command line.
constexpr const char* kBatches = "find filter sum";
// Leaves out sum, so --amount and --count are not offered there: its items carry their own
// amounts.
constexpr const char* kRecordCommands = "get find filter";
constexpr const char* kAnswers = "get find filter sum";
// Adds categories to the commands with answers, since it can be shown in the row forms but has no
// raw or quiet form.
constexpr const char* kTables = "get find filter categories sum";
// A new command has to be added here as well, or Takes will deny it --help and --version.
constexpr const char* kEvery = "get find filter categories sum help";

constexpr OptionDoc kOptions[] = {
    {"-e,--exact", "", kListings,
     "the library's own search: case of a-z and of the\nWindows-1252 letters ignored, nothing else"},
    {"-k,--field", "FIELD", kListings,
     "search only the food name (name, also food) or the\ncategory (category); record, the default, searches\n"
     "the whole record; not with --exact"},
    {"-s,--from", "N", kListings, "start at index N (default 0; below 0 counts as 0)"},
    {"-n,--limit", "N", kListings, "at most N matches for each TEXT or QUERY,\nN from 1 to 2147483647"},
    {"--first", "", kListings, "only the first match, as --limit 1"},
    {"--order", "ORDER", "find",
     "rank (the default): best match first; index: every\nrecord containing TEXT, in index order (with\n"
     "--exact, always index)"},
    {"-f,--file", "F", kBatches, "a batch: one TEXT, QUERY or ITEM a line from F\n('-': standard input)"},
    {"--lenient", "", "filter", "drop text after the last ';' as the library does,\ninstead of refusing it"},
    {"-a,--amount", "AMOUNT", kRecordCommands,
     "add the energy of AMOUNT (250g, 330ml, 1.5kg, 2l, 8 oz,\n1 cup, 1 medium: the grammar of sum's items)"},
    {"--servings", "", "get", "each record's servings, one a row, with their\nweight and energy"},
    {"--best-match", "", "sum",
     "sum the best match of a food whose words did not\nall match (a typo, an unknown word), saying so"},
    {"-j,--json", "", kTables, "one JSON object per line; for sum one object,\n{\"items\": [...], \"total\": {...}}"},
    {"--tsv", "", kTables, "tab-separated, always with a header line"},
    {"--csv", "", kTables, "comma-separated (RFC 4180), always with a header line"},
    {"--raw", "", kAnswers,
     "each answer exactly as the library gives it; in a batch,\nan empty line ends the answers of each line;\n"
     "for sum, each item's record as <index>-<record>"},
    {"-c,--count", "", kRecordCommands, "the number of matches only, a number for each batch line"},
    {"-q,--quiet", "", kAnswers, "nothing: the exit status only"},
    {"--color", "WHEN", kListings,
     "highlight the matched text in the table: auto (the\ndefault: when standard output is a terminal, NO_COLOR\n"
     "is unset or empty and TERM is not dumb), always, never"},
    {"-h,--help", "", kEvery, "this help"},
    {"--version", "", kEvery, "the version, and the food list's edition"},
};

}  // namespace

// The span covers the table in the order written above, so moving an entry changes the order that
// callers see.
std::span<const OptionDoc> OptionDocs() { return kOptions; }
// The texts still contain placeholders such as {last} and {most_items}; nothing here replaces
// them.
std::span<const CommandDoc> CommandDocs() { return kCommands; }

// Cuts off the short name: in "-n,--limit" the dashes are found at 3, which leaves "--limit",
// while "--first" is returned whole. An entry without a long name would make substr throw
// std::out_of_range, as find then returns npos. The result points into the table's own text and
// needs no copy.
std::string_view LongName(const OptionDoc& option) { return option.names.substr(option.names.find("--")); }

// The name must include its dashes and match in full: "--limit" is found, "limit" is not. It is
// meant for names fixed in the program, not for what a user typed, because an unknown one ends the
// process.
const OptionDoc& OptionNamed(std::string_view long_name) {
    const auto found = std::ranges::find_if(kOptions, [&](const OptionDoc& o) { return LongName(o) == long_name; });
    if (found == std::end(kOptions)) std::abort();  // a parser's name missing from the table: a build fault
    return *found;
}

// Compares whole words, so "fi" does not match "find". With "get find filter" and the command
// "filter", the words start at 0, 4 and 9; the last has no space after it and ends at the length,
// 15. An empty list is never entered and gives false.
bool Takes(const OptionDoc& option, std::string_view command) {
    for (std::size_t at = 0; at < option.commands.size();) {
        // After the last word find returns npos, and the min turns that into the end of the
        // string. Without it, end + 1 would wrap round to 0 and the loop would start again.
        const std::size_t end = std::min(option.commands.find(' ', at), option.commands.size());
        if (option.commands.substr(at, end - at) == command) return true;
        // Steps over the space; after the last word this lies past the end and stops the loop.
        at = end + 1;
    }
    return false;
}

// The names come out in the order of kCommands, whatever the order in the option's own list. A
// word in that list that is no command is left out.
std::string CommandList(const OptionDoc& option) {
    std::vector<std::string_view> names;
    for (const CommandDoc& command : kCommands) {
        if (Takes(option, command.name)) names.push_back(command.name);
    }
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last name is joined by "and", the ones between by commas. The first test comes
        // before the last-name test so that a single name gets no "and" in front; with no names
        // the result is empty.
        out += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// An unknown name is an ordinary outcome here, unlike in OptionNamed, so the caller must check for
// null before using the result. The match is exact, including letter case.
const CommandDoc* CommandNamed(std::string_view name) {
    const auto found = std::ranges::find_if(kCommands, [&](const CommandDoc& c) { return c.name == name; });
    return found == std::end(kCommands) ? nullptr : &*found;
}

}  // namespace kelvoran::cli
