// The kelvoran command end to end: the built binary, its output, messages and exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <optional>
#include <tuple>
#include <string_view>
#include <vector>

#include "food_data/food_facts.h"
#include "answers.h"
#include "cli/output.h"
#include "food_data/food_catalogue.h"
#include "food_data/food_servings.h"
#include "host/text_fold.h"
#include "host/utf.h"
#include "plain_scan.h"
#include "text_problems.h"

// POSIX leaves this for the program to declare; Run copies it to build the command's environment.
extern char** environ;

namespace {

using kelvoran::testing::HitText;
using kelvoran::testing::Utf8;

// What one run of the command left behind. The status stays -1 when the command could not be
// started or was ended by a signal, so such a run never passes for an exit with 0, 1 or 2.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    // Counts what the pipe accepted, which can be more than the command read, since bytes may
    // still wait in the pipe when it stops. Tests therefore compare it with half of the input and
    // not with an exact number.
    std::size_t input_taken = 0;  // bytes of the input written before the command stopped reading
};

// Where a standard stream of the command goes instead of our pipe.
struct Redirect {
    std::string path;  // opened in its place
    // With this set the path is ignored and the command starts without the descriptor at all, so
    // that reading it fails with "Bad file descriptor".
    bool closed = false;
};

// One run of the command, with everything but the arguments optional. The defaults are positional:
// a test that redirects stdout has to spell out each part before it, as in {arguments, "", {},
// false, false, std::nullopt, Redirect{"/dev/full"}}.
struct Invocation {
    Invocation(std::vector<std::string> arguments_, std::string input_ = "", std::vector<std::string> environment_ = {},
               bool close_output_ = false, bool terminal_ = false, std::optional<Redirect> stdin_ = std::nullopt,
               std::optional<Redirect> stdout_ = std::nullopt)
        : arguments(std::move(arguments_)),
          input(std::move(input_)),
          environment(std::move(environment_)),
          close_output(close_output_),
          terminal(terminal_),
          stdin_from(std::move(stdin_)),
          stdout_to(std::move(stdout_)) {}

    std::vector<std::string> arguments;
    std::string input;                     // standard input
    // An entry takes the place of a variable of the same name in the test's own environment.
    std::vector<std::string> environment;  // NAME=value, added to ours
    bool close_output;                     // the reader of stdout goes away at once
    // A terminal takes the place of the output pipe only; stdin and stderr stay pipes.
    bool terminal;                         // stdout is a terminal
    std::optional<Redirect> stdin_from;
    std::optional<Redirect> stdout_to;
};

// Starts the command, then writes its input and reads both of its outputs in a single poll loop
// before waiting for its exit. Doing these one after another could hang: a command that has filled
// its output pipe waits for a reader, while the test would still be waiting to hand over the rest
// of the input.
Outcome Run(const Invocation& run) {
    // The pointers borrow the strings of run, which outlives the spawn. posix_spawn takes pointers
    // to non-const characters but leaves the strings as they are, hence the casts.
    std::vector<char*> argv = {const_cast<char*>(KELVORAN_CLI)};
    for (const std::string& a : run.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view variable = *e;
        // The name keeps its '=', so that an entry TERM=dumb replaces TERM=xterm but leaves a
        // variable such as TERMINAL=x in place.
        const std::string_view name = variable.substr(0, variable.find('=') + 1);
        const bool replaced =
            std::ranges::any_of(run.environment, [&](const std::string& v) { return v.starts_with(name); });
        // NO_COLOR is dropped even when no test replaces it, so that a developer's own setting
        // cannot change what the colour tests see. A test that wants it passes it in the
        // invocation.
        if (name != "NO_COLOR=" && !replaced) environment.emplace_back(variable);
    }
    // The list has to be complete before the loop below takes pointers into its strings: a later
    // insertion could move them and leave envp dangling.
    environment.insert(environment.end(), run.environment.begin(), run.environment.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int in_pipe[2], out_pipe[2], err_pipe[2];
    // An early return gives the default outcome, whose status of -1 fails the caller's check.
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    int terminal_side = -1;
    if (run.terminal) {  // a pseudo-terminal in place of the output pipe
        close(out_pipe[0]);
        close(out_pipe[1]);
        // The test keeps this side and reads from it as it would from the pipe. O_NOCTTY stops the
        // terminal from becoming the controlling terminal of the test process.
        out_pipe[0] = posix_openpt(O_RDWR | O_NOCTTY);
        if (out_pipe[0] < 0 || grantpt(out_pipe[0]) != 0 || unlockpt(out_pipe[0]) != 0) return {};
        // The other side takes the place of the pipe's writing end, so that the code from here on
        // treats a pipe and a terminal alike.
        out_pipe[1] = terminal_side = open(ptsname(out_pipe[0]), O_RDWR | O_NOCTTY);
        termios settings;
        tcgetattr(terminal_side, &settings);
        cfmakeraw(&settings);  // no CR added to each LF
        tcsetattr(terminal_side, TCSANOW, &settings);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the new process in the order they are added. The three ends are first
    // copied onto 0, 1 and 2, and only then are the originals closed; the other way round there
    // would be nothing left to copy.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The ends that belong to the test are closed in the command too. If the command kept a copy
    // of the writing end of its own input, that input would never end, and a batch read from it
    // would wait for ever.
    for (const int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    // Redirects are added last, so that they override the pipe just put on the descriptor. Opening
    // onto a descriptor in use closes it first. The mode is 0 because neither set of flags creates
    // a file: the path has to exist.
    for (const auto& [redirect, fd, flags] :
         {std::tuple{&run.stdin_from, 0, O_RDONLY}, {&run.stdout_to, 1, O_WRONLY}}) {
        if (!*redirect) continue;
        if ((*redirect)->closed)
            posix_spawn_file_actions_addclose(&actions, fd);
        else
            posix_spawn_file_actions_addopen(&actions, fd, (*redirect)->path.c_str(), flags, 0);
    }
    pid_t pid = 0;
    // The result is an error number, not -1 with errno. When it is not 0 there is no process, and
    // both the loop and the wait below are skipped.
    const int spawned = posix_spawn(&pid, KELVORAN_CLI, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The test has to give up its copies of the command's ends. While it still held a writing end
    // of an output, reading that output would never reach the end, even after the command had
    // exited.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // With no reader left, the command's writes to stdout fail with a broken pipe.
    if (run.close_output) close(out_pipe[0]);
    // A write then hands over what fits and returns, where a blocking one would stop the loop from
    // emptying the outputs until all of the input was taken.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    // Writing to a command that has stopped reading then fails with an error the loop can handle,
    // where the signal's default action would end the whole test program.
    signal(SIGPIPE, SIG_IGN);

    Outcome outcome;
    std::size_t written = 0;
    // poll skips entries with a negative descriptor, so -1 marks a stream that is closed or was
    // never used. The order matters: entries 0 and 1 match the two sinks below, and entry 2 is the
    // input.
    std::array<pollfd, 3> fds = {
        {{run.close_output ? -1 : out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}}};
    // Closed at once, so that a command reading its input meets the end and does not wait.
    if (run.input.empty()) {
        close(in_pipe[1]);
        fds[2].fd = -1;
    }
    std::string* sinks[] = {&outcome.out, &outcome.err};
    // Goes on until both outputs have ended, whether or not all input was taken: a command may
    // stop reading early and still have something to say. With close_output only stderr is left to
    // wait for.
    while (spawned == 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
        if (poll(fds.data(), fds.size(), -1) < 0) break;
        // Any event counts, not only room for writing: when the command has closed its input, poll
        // reports an error here, and the failing write below is what closes our end.
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t put = write(fds[2].fd, run.input.data() + written, run.input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            // Closing after the last byte is what tells the command that its input is complete. A
            // failed write ends the input in the same way, with the count of accepted bytes kept.
            if (put < 0 || written == run.input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
        for (std::size_t i = 0; i < 2; ++i) {
            // A hang-up without data also gets through, because the read has to run once more to
            // see the end of the stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {  // the end, or for a terminal EIO once the command has closed it
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    // Still open when the command closed its outputs before it had taken all of its input.
    if (fds[2].fd >= 0) close(fds[2].fd);
    outcome.input_taken = written;
    int wait_status = 0;
    // The wait comes after the outputs have ended, so the command cannot be stuck on a full pipe
    // while the test waits for it. It also clears away the finished process.
    if (spawned == 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
        outcome.status = WEXITSTATUS(wait_status);
    }
    return outcome;
}

// Runs the command with the arguments; with close_output, the reader of its stdout goes away at once.
Outcome RunKelvoran(const std::vector<std::string>& arguments, bool close_output = false) {
    return Run({arguments, "", {}, close_output, false});
}

// Takes the text from the library itself, so that an expected listing follows the table's data and
// only its indices are written into the tests.
std::string Record(int index) { return Utf8(FoodPicker(index)); }

// What --raw prints for a listing of these indices.
std::string RawListing(const std::vector<int>& indices) {
    // Each line is the index, a hyphen and the record: index 0 gives
    // "0-CannedFruit,Applesauce,100g,62 cal,260 kJ". An empty list gives an empty text.
    std::string out;
    for (const int i : indices) out += HitText(i, Record(i)) + "\n";
    return out;
}

// Counts line feeds, so a last line without one is not counted.
std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The table's size as the command writes it.
const std::string kCount = std::to_string(kelvoran::kFoodCount);
const std::string kLast = std::to_string(kelvoran::kLastFoodIndex);
// Uses kLast and so has to stay below it: strings at namespace scope in one file are initialised
// in the order they are defined.
const std::string kOutOfRange = " is out of range (0 to " + kLast + ")\n";

// The general usage, expected when the first argument names no known command, and also as the
// opening of the general help.
constexpr const char* kUsageLine = "usage: kelvoran {get|find|filter|categories|sum|help} [options] [arguments]\n";

// What a usage error prints on stderr: the message, the usage of the command named first (if any)
// and where its help is.
std::string UsageMessage(const std::string& message, const std::vector<std::string>& arguments) {
    const std::pair<std::string, std::string> usages[] = {
        {"get", "get [options] INDEX..."},    {"find", "find [options] TEXT"},
        {"filter", "filter [options] QUERY"}, {"categories", "categories [--json|--tsv|--csv]"},
        {"sum", "sum [options] ITEM..."},     {"help", "help [COMMAND]"}};
    // Only the first argument decides. {"help", "lookup"} gets the usage of help, although the
    // message is about lookup, while {"lookup", "apple"} and {"--json", "get", "0"} match no entry
    // and fall through to the general usage.
    for (const auto& [command, usage] : usages) {
        if (!arguments.empty() && arguments.front() == command) {
            return "kelvoran: " + message + "\nusage: kelvoran " + usage + "\nSee 'kelvoran " + command + " --help'.\n";
        }
    }
    return "kelvoran: " + message + "\n" + kUsageLine +
           "See 'kelvoran --help', or 'kelvoran COMMAND --help' for a command.\n";
}

TEST(KelvoranCommand, PrintsRecordsInEachForm) {
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"get", "0", "--raw"}, "CannedFruit,Applesauce,100g,62 cal,260 kJ\n"},
        {{"get", "1043", "--json"},
         R"({"index":1043,"category":"(Fruit)Juices","food":"Apple Juice","portion":"100ml","kcal":46,"kJ":193})"
         "\n"},
        // Labels with a comma, and the one food name with a comma, split by the catalogue.
        {{"get", "1399", "2054", "--json"},
         R"({"index":1399,"category":"Oatmeal,Muesli&Cereals","food":"Bran Flakes","portion":"100g","kcal":356,"kJ":1495})"
         "\n"
         R"({"index":2054,"category":"Pastries,Breads&Rolls","food":"Apple Pie","portion":"100g","kcal":237,"kJ":995})"
         "\n"},
        {{"get", "--json", "2209"},
         "{\"index\":2209,\"category\":\"Spreads\",\"food\":\"P\u00E2t\u00E9 (720), Pate\",\"portion\":\"100g\","
         "\"kcal\":319,\"kJ\":1340}\n"},
        // Columns aligned by characters, not bytes: ö and ’ take one column each.
        {{"get", "154", "680", "1751"},
         "index  category        food           portion  kcal    kJ\n"
         "  154  PotatoProducts  R\u00F6sti          100g      138   580\n"
         "  680  Pork            Pig\u2019s Tail     100g      396  1663\n"
         " 1751  Oils&Fats       Cod Liver Oil  100ml    1000  4200\n"},
        {{"get", "2209"},
         "index  category  food              portion  kcal    kJ\n"
         " 2209  Spreads   P\u00E2t\u00E9 (720), Pate  100g      319  1340\n"},
        {{"find", "--order", "index", "--first", "--raw", "apple"}, "0-CannedFruit,Applesauce,100g,62 cal,260 kJ\n"},
        {{"find", "apple", "--order", "index", "--from", "1", "--first", "--raw"},
         "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ\n"},
        {{"find", "apple", "--order", "index", "--limit", "2", "--raw"},
         "0-CannedFruit,Applesauce,100g,62 cal,260 kJ\n6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ\n"},
        {{"find", "cal", "--from", "2224", "--raw"}, "2224-Spreads,Wild Honey,100g,286 cal,1201 kJ\n"},
        // UTF-8 in, letter case ignored for the accented letter too, UTF-8 out.
        {{"find", "R\u00D6STI", "--raw", "--exact"}, "154-PotatoProducts,R\u00F6sti,100g,138 cal,580 kJ\n"},
        // A ranked listing carries each answer's rank, how it matched, the words no record holds
        // and the words read otherwise, as arrays.
        {{"find", "pig\u2019s tail", "--json"},
         "{\"rank\":1,\"match\":\"words\",\"index\":680,\"category\":\"Pork\",\"food\":\"Pig\u2019s Tail\","
         "\"portion\":\"100g\",\"kcal\":396,\"kJ\":1663,\"unknown_words\":[],\"corrections\":[]}\n"},
        {{"find", "scallion zzqx", "-n1", "--json"},
         "{\"rank\":1,\"match\":\"words\",\"index\":1953,\"category\":\"Fish&Seafood\",\"food\":\"Scallops\","
         "\"portion\":\"100g\",\"kcal\":69,\"kJ\":290,\"unknown_words\":[\"zzqx\"],"
         "\"corrections\":[[\"scallion\",\"scallops\"]]}\n"},
        {{"filter", "cod liver;oil;", "--first", "--raw", "--from", "1751"},
         "1751-Oils&Fats,Cod Liver Oil,100ml,1000 cal,4200 kJ\n"},
        {{"--version"}, "kelvoran 1.0.0.1 (food list edition " + std::to_string(kelvoran::kFoodEdition) + ")\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunKelvoran(c.arguments);
        EXPECT_EQ(outcome.status, 0) << c.arguments.front() << " " << c.arguments.back();
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
}

// Compares the command with scans that share no code with its search. The scans list in index
// order, so each listing compared line by line has to come in that order too: find needs --exact
// or --order index for it, as its default is by rank.
TEST(KelvoranCommand, ListsExactlyWhatAPlainScanFinds) {
    using kelvoran::testing::PlainFilter;
    using kelvoran::testing::PlainFind;
    EXPECT_EQ(RunKelvoran({"find", "e", "--raw", "--exact"}).out, RawListing(PlainFind("e")));
    EXPECT_EQ(RunKelvoran({"find", "e", "--raw", "--order", "index"}).out, RawListing(PlainFind("e")));
    // Two rules in one run: a negative start counts as 0, so nothing is left out, and JUICE finds
    // what juice finds.
    EXPECT_EQ(RunKelvoran({"find", "JUICE", "--raw", "--from", "-5", "--order", "index"}).out,
              RawListing(PlainFind("juice")));
    EXPECT_EQ(RunKelvoran({"filter", "juice;apple;", "--raw"}).out, RawListing(PlainFilter("juice;apple;")));
    // With --lenient, text after the last ';' is no term, as for the library.
    EXPECT_EQ(RunKelvoran({"filter", "raisin;bran;crunch", "--raw", "--lenient"}).out,
              RawListing(PlainFilter("raisin;bran;")));

    // Both repeated records are listed, each once.
    const Outcome repeated = RunKelvoran({"filter", "raisin bran crunch;", "--raw"});
    // The expected text joins both lines, so the test passes only if the two records with equal
    // content follow each other directly, neither one dropped as a duplicate.
    EXPECT_NE(repeated.out.find(HitText(1454, Record(1454)) + "\n" + HitText(1455, Record(1455)) + "\n"),
              std::string::npos);

    const Outcome table = RunKelvoran({"find", "e", "--order", "index"});
    EXPECT_EQ(LineCount(table.out), PlainFind("e").size() + 1);  // a header line, then one line a record
    const Outcome json = RunKelvoran({"filter", "juice;apple;", "--json"});
    // The JSON form has no header, so its lines equal the records, where the table above has one
    // more.
    EXPECT_EQ(LineCount(json.out), PlainFilter("juice;apple;").size());
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // starts with the given one.
    EXPECT_EQ(json.out.rfind("{\"index\":", 0), 0u);
}

// Builds the expected JSON from the catalogue, one object a line in catalogue order, so that new
// categories need no change here. Both bounds are inclusive, hence the + 1: CannedFruit runs from
// 0 to 28 and holds 29 records.
TEST(KelvoranCommand, CategoriesFollowTheCatalogue) {
    const Outcome json = RunKelvoran({"categories", "--json"});
    ASSERT_EQ(json.status, 0);
    std::string expected;
    for (const kelvoran::FoodCategory& c : kelvoran::FoodCatalogue) {
        expected += "{\"category\":\"" + std::string(c.label) + "\",\"first\":" + std::to_string(c.first) +
                    ",\"last\":" + std::to_string(c.last) + ",\"records\":" + std::to_string(c.last - c.first + 1) +
                    ",\"100g\":" + std::to_string(c.gram_portions) +
                    ",\"100ml\":" + std::to_string(c.millilitre_portions) + "}\n";
    }
    EXPECT_EQ(json.out, expected);

    const Outcome table = RunKelvoran({"categories"});
    EXPECT_EQ(LineCount(table.out), 45u);
    // The line feed before the label ties it to the start of a line, and the space after it shows
    // that the table pads the label and does not quote it for its comma.
    EXPECT_NE(table.out.find("\nOatmeal,Muesli&Cereals "), std::string::npos);
}

// Status 1 means that the command was used correctly but some answer is missing, as against 2 for
// a usage error. The message repeats what was asked, with the start index when one was given. An
// index out of range does not hold back the others: {"get", "0", "2147483647"} prints record 0 and
// still exits 1.
TEST(KelvoranCommand, NothingFoundExitsOneNamingWhatWasAsked) {
    const struct {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    } cases[] = {
        {{"find", "zzqx"}, "", "kelvoran: no food contains 'zzqx'\n"},
        {{"find", "apple", "--from", kCount}, "", "kelvoran: no food contains 'apple' from index " + kCount + "\n"},
        {{"find", "Pig's", "--exact"}, "", "kelvoran: no food contains 'Pig's'\n"},  // the record has ’, not '
        {{"filter", "juice;zzqx;"}, "", "kelvoran: no food matches the query 'juice;zzqx;'\n"},
        {{"get", kCount}, "", "kelvoran: index " + kCount + kOutOfRange},
        {{"get", "-1", "--raw"}, "", "kelvoran: index -1" + kOutOfRange},
        // What is in range is still printed.
        {{"get", "0", "2147483647", "--raw"},
         "CannedFruit,Applesauce,100g,62 cal,260 kJ\n",
         "kelvoran: index 2147483647" + kOutOfRange},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunKelvoran(c.arguments);
        EXPECT_EQ(outcome.status, 1) << c.err;
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
}

TEST(KelvoranCommand, UsageErrorsExitTwoWithTheUsageLine) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "missing command"},
        {{"lookup", "apple"}, "unknown command 'lookup'"},
        {{"find", "--colour", "apple"}, "unknown option '--colour'"},
        {{"find"}, "find needs one TEXT"},
        {{"find", "pork", "chop"}, "find needs one TEXT (quote it if it holds spaces)"},
        {{"filter"}, "filter needs one QUERY"},
        {{"get"}, "get needs at least one INDEX"},
        {{"get", "twelve"}, "INDEX 'twelve' is not a whole number within 32 bits"},
        {{"get", "1.5"}, "INDEX '1.5' is not a whole number within 32 bits"},
        {{"get", "2147483648"}, "INDEX '2147483648' is not a whole number within 32 bits"},
        {{"get", "-2147483649"}, "INDEX '-2147483649' is not a whole number within 32 bits"},
        {{"find", "apple", "--from"}, "--from needs a value"},
        {{"find", "apple", "--from", "x"}, "--from 'x' is not a whole number within 32 bits"},
        {{"find", "apple", "--limit", "0"}, "--limit '0' is not a whole number from 1 to 2147483647"},
        {{"find", "apple", "--limit", "99999999999999"},
         "--limit '99999999999999' is not a whole number from 1 to 2147483647"},
        {{"get", "0", "--first"}, "--first applies to find and filter only"},
        {{"find", "apple", "--json", "--raw"}, "--json and --raw exclude each other"},
        {{"categories", "extra"}, "categories takes no arguments"},
        {{"categories", "--raw"}, "--raw applies to get, find, filter and sum only"},
        {{"find", "\xFF"}, "TEXT is not valid UTF-8 at character 1"},
        {{"filter", "a\xC3;"}, "QUERY is not valid UTF-8 at character 2"},
        {{"find", "cr\xC3\xA8me \xED\xA0\x80"}, "TEXT holds a lone surrogate at character 7"},
        {{"get", "0", "--amount", "1\xFFg"}, "--amount '1\\xffg' is not valid UTF-8 at character 2"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunKelvoran(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, UsageMessage(c.message, c.arguments));
    }
}

TEST(KelvoranCommand, HelpForEachCommand) {
    for (const std::string command : {"get", "find", "filter", "categories", "sum"}) {
        const Outcome outcome = RunKelvoran({command, "--help"});
        EXPECT_EQ(outcome.status, 0);
        // Only the opening is fixed here; the options listed below it are compared with the man
        // page in a later test.
        EXPECT_EQ(outcome.out.rfind("usage: kelvoran " + command, 0), 0u) << outcome.out;
    }
    const Outcome general = RunKelvoran({"--help"});
    EXPECT_EQ(general.status, 0);
    EXPECT_EQ(general.out.rfind(kUsageLine, 0), 0u);
}

TEST(KelvoranCommand, ABrokenPipeEndsQuietly) {
    const Outcome outcome = RunKelvoran({"find", "e"}, /*close_output=*/true);
    // Needs the command to exit by itself. If the broken pipe's signal ended it, Run would report
    // -1.
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
}

// Expected answers written from the records as FoodPicker gives them.
std::string RawRecords(const std::vector<int>& indices) {
    // The form of get --raw: the bare record without its index, since the caller named the
    // indices. RawListing is the counterpart for searches.
    std::string out;
    for (const int i : indices) out += Record(i) + "\n";
    return out;
}

// One row of ExpectOutcomes. In a row such as {{{"find", "rosti"}}, out, err, 0} the outer braces
// make the Case, the next the Invocation and the innermost the argument list; standard input goes
// after the argument list, inside the Invocation's braces.
struct Case {
    Invocation run;
    std::string out;
    std::string err;
    int status;
};

// Runs every row and checks all three results of each, going on after a failure so that one run
// shows all the rows that differ.
void ExpectOutcomes(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string called;
        // Arguments are cut to 40 bytes, because some rows pass texts of 100,000 characters that
        // would bury the failure message.
        for (const std::string& a : c.run.arguments) called += " " + a.substr(0, 40);
        const Outcome outcome = Run(c.run);
        EXPECT_EQ(outcome.status, c.status) << called;
        EXPECT_EQ(outcome.out, c.out) << called;
        EXPECT_EQ(outcome.err, c.err) << called;
    }
}

TEST(KelvoranCommand, SearchesForgivinglyByDefault) {
    ExpectOutcomes({
        {{{"find", "rosti", "--first", "--raw"}}, RawListing({154}), "", 0},
        {{{"find", "\uFF32\uFF2F\uFF33\uFF34\uFF29", "--first", "--raw"}}, RawListing({154}), "", 0},  // full width
        {{{"find", "PATE", "--field", "name", "--raw", "--order", "index"}}, RawListing({2193, 2199, 2209}), "", 0},
        // decomposed â and é; the count (720) need not match, and ranks first the record that holds it
        {{{"find", "pa\u0302te\u0301 (720)", "--raw"}}, RawListing({2209, 2193, 2199}), "", 0},
        {{{"find", "mcdonald's", "--raw", "--order", "index"}}, RawListing({276, 1021}), "", 0},
        {{{"find", "McDonald`s", "--raw", "--order", "index"}}, RawListing({276, 1021}), "", 0},
        {{{"find", "Pig's", "--raw", "--order", "index"}}, RawListing({680, 681}), "", 0},
        {{{"filter", "rosti;potato;", "--raw"}}, RawListing({154}), "", 0},
        // --exact is the library's own search.
        {{{"find", "Pig's", "-e"}}, "", "kelvoran: no food contains 'Pig's'\n", 1},
        {{{"filter", "rosti;potato;", "--exact", "--raw"}},
         "",
         "kelvoran: no food matches the query 'rosti;potato;'\n",
         1},
        {{{"filter", "pig\u2019s;tail;", "--exact", "--raw"}}, RawListing({680}), "", 0},
    });
}

TEST(KelvoranCommand, RanksWhatPeopleMeanFirst) {
    ExpectOutcomes({
        {{{"find", "apple", "--first", "--raw"}}, RawListing({29}), "", 0},
        {{{"find", "bannana", "-n1", "--raw"}}, RawListing({86}), "", 0},  // a typo
        {{{"find", "tacos beef", "-n1", "--raw"}}, RawListing({1525}), "", 0},
        // A word no record holds is named in the table form, and carried by the script forms.
        {{{"find", "beef tacos with zzqx", "-n1", "--raw"}}, RawListing({1525}), "", 0},
        {{{"find", "beef tacos with zzqx", "-n1"}},
         "index  category      food        portion  kcal   kJ\n 1525  Dishes&Meals  Beef Tacos  100g      215  903\n",
         "kelvoran: no food holds 'zzqx': the answers hold the other words\n",
         0},
        {{{"find", "beef tacos with zzqx", "-n1", "--csv"}},
         "rank,match,index,category,food,portion,kcal,kJ,unknown_words,corrections\r\n1,words,1525,Dishes&Meals,Beef "
         "Tacos,100g,215,903,zzqx,\r\n",
         "",
         0},
        // Corrections: a typo, and the words of another name together; one line a query.
        {{{"find", "double cream bannana", "-n1", "--tsv"}},
         "rank\tmatch\tindex\tcategory\tfood\tportion\tkcal\tkJ\tunknown_words\tcorrections\n"
         "1\twords\t423\tMilk&DairyProducts\tHeavy Cream\t100ml\t342\t1436\t\tdouble cream=heavy cream, "
         "bannana=banana\n",
         "",
         0},
        {{{"find", "scallion", "-n1"}},
         "index  category      food      portion  kcal   kJ\n 1953  Fish&Seafood  Scallops  100g       69  290\n",
         "kelvoran: showing 'scallops' for 'scallion'\n",
         0},
        {{{"find", "courgette zzqx", "-n1"}},
         "index  category    food      portion  kcal  kJ\n  223  Vegetables  Zucchini  100g       17  71\n",
         "kelvoran: showing 'zucchini' for 'courgette'; no food holds 'zzqx': the answers hold the other words\n",
         0},
        // A word no record holds, answered only by the records containing it: no other words claimed.
        {{{"find", "ppl", "-n1", "--csv"}},
         "rank,match,index,category,food,portion,kcal,kJ,unknown_words,corrections\r\n"
         "1,contains,0,CannedFruit,Applesauce,100g,62,260,ppl,\r\n",
         "",
         0},
        {{{"find", "ppl", "-n1"}},
         "index  category     food        portion  kcal   kJ\n    0  CannedFruit  Applesauce  100g       62  260\n",
         "kelvoran: no food holds 'ppl' as a word: the answers contain it\n",
         0},
        // Each word meets some record, none all of them: said, so that the first row is not taken for the food.
        {{{"find", "chocolate banana", "-n1"}},
         "index  category               food     portion  kcal   kJ\n"
         "   86  Tropical&ExoticFruits  Bananas  100g       89  374\n",
         "kelvoran: no food holds every word: the answers hold some of them\n",
         0},
        // Words about energy and servings are no unknown words.
        {{{"find", "calories in a glass of milk", "-n1"}},
         "index  category            food        portion  kcal   kJ\n  441  Milk&DairyProducts  Whole Milk  100ml      63  265\n",
         "",
         0},
        // Highlights are the record words that matched, typos included.
        {{{"find", "aple pie", "-n1", "--color=always"}},
         "index  category    food       portion  kcal   kJ\n"
         "  827  Cakes&Pies  \x1b[1;31mApple\x1b[0m \x1b[1;31mPie\x1b[0m  100g      237  995\n",
         "kelvoran: showing 'apple' for 'aple'\n",
         0},
    });
    // The ranked answer holds every record the index-ordered listing finds, and counts them.
    for (const char* text : {"apple", "53 cal", "e", "pie"}) {
        const Outcome ranked = RunKelvoran({"find", text, "--raw"});
        const Outcome listed = RunKelvoran({"find", text, "--raw", "--order", "index"});
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(ranked.out.find(line + "\n"), std::string::npos) << text << ": " << line;
        }
        EXPECT_EQ(std::stoul(RunKelvoran({"find", text, "--count"}).out), LineCount(ranked.out)) << text;
    }
}

TEST(KelvoranCommand, SearchesOneField) {
    ExpectOutcomes({
        {{{"find", "canned", "--field", "category", "--count"}}, "29\n", "", 0},
        {{{"find", "canned", "-k", "name", "-c"}}, "12\n", "", 0},
        {{{"find", "100", "--field", "name", "--raw"}}, RawListing({915}), "", 0},  // not the portions
        {{{"find", "100", "--count"}}, kCount + "\n", "", 0},
        {{{"find", "muesli", "--field", "category", "--first", "--raw", "--order", "index"}},
         RawListing({1399}),
         "",
         0},
        {{{"find", "(720), pate", "--field=food", "--raw"}}, RawListing({2209, 2193, 2199}), "", 0},
        {{{"find", "fruit,canned", "--field", "name", "--order", "index"}},
         "",
         "kelvoran: no food name contains 'fruit,canned'\n",
         1},
        {{{"find", "juicy", "--field", "category", "--order", "index"}},
         "",
         "kelvoran: no category contains 'juicy'\n",
         1},
        {{{"filter", "zzqx;", "--field", "name", "--from", "7"}},
         "",
         "kelvoran: no food name matches the query 'zzqx;' from index 7\n",
         1},
    });
}

TEST(KelvoranCommand, AddsTheEnergyOfAnAmount) {
    // A mass asked of a record per 100 ml without a known density is a note and no failure: the
    // cells for that record stay empty and the status is 0.
    const std::string other_unit =
        "kelvoran: 250g is a mass: records given per 100ml without a density show no energy for it (none is assumed)\n";
    ExpectOutcomes({
        {{{"get", "1043", "--amount", "330ml", "--json"}},
         R"({"index":1043,"category":"(Fruit)Juices","food":"Apple Juice","portion":"100ml","kcal":46,"kJ":193,)"
         R"("amount":"330ml","amount_kcal":152,"amount_kJ":637})"
         "\n",  // 151.8 and 636.9
         "",
         0},
        {{{"get", "0", "1043", "1044", "--amount", "250g"}},
         "index  category       food                          portion  kcal   kJ  kcal/250g  kJ/250g\n"
         "    0  CannedFruit    Applesauce                    100g       62  260        155      650\n"
         " 1043  (Fruit)Juices  Apple Juice                   100ml      46  193\n"
         " 1044  (Fruit)Juices  Apple Juice from Concentrate  100ml      47  197\n",
         other_unit,
         0},  // said once
        {{{"get", "0", "1043", "-a", "1.5kg", "--csv"}},
         "index,category,food,portion,kcal,kJ,amount,amount_kcal,amount_kJ\r\n"
         "0,CannedFruit,Applesauce,100g,62,260,1.5kg,930,3900\r\n"
         "1043,(Fruit)Juices,Apple Juice,100ml,46,193,1.5kg,,\r\n",
         "kelvoran: 1.5kg is a mass: records given per 100ml without a density show no energy for it (none is "
         "assumed)\n",
         0},
        // A mass of a record per 100 ml at its density: 30 g of maple syrup (1.33 g/ml) is 22.556391 ml.
        {{{"get", "1866", "--amount", "30g", "--tsv"}},
         "index\tcategory\tfood\tportion\tkcal\tkJ\tamount\tamount_kcal\tamount_kJ\n"
         "1866\tBakingIngredients\tMaple Syrup\t100ml\t346\t1453\t30g\t78\t328\n",
         "",
         0},
        {{{"find", "cod liver", "--amount=2 L", "--tsv", "--order", "index"}},
         "index\tcategory\tfood\tportion\tkcal\tkJ\tamount\tamount_kcal\tamount_kJ\n"
         "1751\tOils&Fats\tCod Liver Oil\t100ml\t1000\t4200\t2l\t20000\t84000\n",
         "",
         0},
        {{{"get", "615", "--amount", "0.001g", "--tsv"}},  // 163 kcal a 100 g: 0.00163 rounds to 0
         "index\tcategory\tfood\tportion\tkcal\tkJ\tamount\tamount_kcal\tamount_kJ\n"
         "615\tMeat\tHam\t100g\t163\t685\t0.001g\t0\t0\n",
         "",
         0},
    });
}

TEST(KelvoranCommand, AnswersEachLineOfABatch) {
    const std::string long_line(1 << 20, 'a');
    const std::string path = testing::TempDir() + "kelvoran_queries.txt";
    std::ofstream(path, std::ios::binary) << "juice;apple;\nrosti;\n";
    ExpectOutcomes({
        {{{"find", "-", "--limit", "1", "--tsv", "--order", "index"}, "apple\nrosti\n"},
         "query\tindex\tcategory\tfood\tportion\tkcal\tkJ\n"
         "apple\t0\tCannedFruit\tApplesauce\t100g\t62\t260\n"
         "rosti\t154\tPotatoProducts\tR\u00F6sti\t100g\t138\t580\n",
         "",
         0},
        {{{"filter", "--file", path, "-n", "1", "--json"}},
         R"({"query":"juice;apple;","index":1042,"category":"(Fruit)Juices","food":"Apple & Grape","portion":"100ml","kcal":50,"kJ":210})"
         "\n"
         "{\"query\":\"rosti;\",\"index\":154,\"category\":\"PotatoProducts\",\"food\":\"R\u00F6sti\",\"portion\":"
         "\"100g\","
         "\"kcal\":138,\"kJ\":580}\n",
         "",
         0},
        // One table for the batch, as wide as the food table's longest fields, the query last; CR LF
        // ends a line too.
        {{{"find", "-", "--first", "--order", "index"}, "meat,ham,\r\nrosti\n"},
         "index  category                       food                           portion  kcal    kJ  query\n"
         "  615  Meat                           Ham                            100g      163   685  meat,ham,\n"
         "  154  PotatoProducts                 R\u00F6sti                          100g      138   580  rosti\n",
         "",
         0},
        // A line that is no text is named; every line has its count in its place, and the status says so.
        {{{"find", "-", "--count", "--order", "index"}, "apple\n\xFF\xFE\nzzqx\nro\xCC\x88sti\n"},
         "28\n0\n0\n4\n",
         "kelvoran: line 2 is not valid UTF-8 at character 1\n",
         2},
        {{{"find", "-", "--count", "--order", "index"}, std::string("apple\nap\0ple\n", 13)},
         "28\n0\n",
         "kelvoran: line 2 holds a NUL character at character 3\n",
         2},
        // A line of any length: 1 MB is contained in no record.
        {{{"find", "-", "--json"}, "apple\n" + long_line + "\n"},
         ::Run(Invocation({"find", "-", "--json"}, "apple\n")).out,
         "kelvoran: line 2: no food contains '" + long_line.substr(0, 60) + "\u2026'\n",
         1},
        {{{"find", "-", "--count", "--exact"}, "apple\n" + long_line + "\n"}, "28\n0\n", "", 1},
        // The tail of a query that no ';' closes is refused, line by line; --lenient drops it.
        {{{"filter", "-", "-c"}, "juice;apple\njuice;\n"},
         "0\n" + RunKelvoran({"filter", "juice;", "-c"}).out,
         "kelvoran: line 1 ends in 'apple', which no ';' closes (close it, or --lenient drops it)\n",
         2},
        {{{"filter", "-", "-c", "--lenient"}, "juice;apple\n"}, RunKelvoran({"filter", "juice;", "-c"}).out, "", 0},
        // --raw: an empty line ends each line's answers, none for a line that found nothing.
        {{{"find", "-", "--raw", "-n1", "--order", "index"}, "apple\nzzqx\nrosti\n"},
         RawListing({0}) + "\n\n" + RawListing({154}) + "\n",
         "kelvoran: line 2: no food contains 'zzqx'\n",
         1},
        {{{"find", "--file", "/nonexistent/queries"}},
         "",
         "kelvoran: cannot read '/nonexistent/queries': No such file or directory\n",
         2},
    });
}

// CSV ends its lines with CR LF and quotes a field that holds a comma; TSV ends them with LF and
// quotes nothing. Messages stay on stderr, so the output can be read by a program even when
// something was not found. With --count or --quiet a missing answer is told by the status alone.
TEST(KelvoranCommand, WritesFormsForScripts) {
    ExpectOutcomes({
        {{{"get", "1399", "2209", "--csv"}},
         "index,category,food,portion,kcal,kJ\r\n"
         "1399,\"Oatmeal,Muesli&Cereals\",Bran Flakes,100g,356,1495\r\n"
         "2209,Spreads,\"P\u00E2t\u00E9 (720), Pate\",100g,319,1340\r\n",
         "",
         0},
        {{{"get", "0", "--tsv"}},
         "index\tcategory\tfood\tportion\tkcal\tkJ\n0\tCannedFruit\tApplesauce\t100g\t62\t260\n",
         "",
         0},
        // The header line always, so that an empty answer is told from a broken one.
        {{{"find", "-", "--tsv", "-n1", "--order", "index"}, "juice\tapple\\;\n"},
         "query\tindex\tcategory\tfood\tportion\tkcal\tkJ\n",
         "kelvoran: line 1: no food contains 'juice\\tapple\\\\;'\n",
         1},
        {{{"find", "zzqx", "--csv", "--order", "index"}},
         "index,category,food,portion,kcal,kJ\r\n",
         "kelvoran: no food contains 'zzqx'\n",
         1},
        {{{"get", "5000", "--tsv", "-a", "1g"}},
         "index\tcategory\tfood\tportion\tkcal\tkJ\tamount\tamount_kcal\tamount_kJ\n",
         "kelvoran: index 5000" + kOutOfRange,
         1},
        {{{"find", "-", "--csv", "--order", "index"}, ""},
         "query,index,category,food,portion,kcal,kJ\r\n",
         "kelvoran: standard input holds no line to answer\n",
         1},
        // --count and --quiet are for scripts: the status says what was not found.
        {{{"find", "apple", "--count", "--order", "index"}}, "28\n", "", 0},
        {{{"find", "zzqx", "--count"}}, "0\n", "", 1},
        {{{"get", "0", "5000", "-c"}}, "1\n", "", 1},
        {{{"find", "-", "--count"}, ""}, "", "", 1},
        {{{"find", "apple", "--quiet"}}, "", "", 0},
        {{{"find", "zzqx", "-q"}}, "", "", 1},
        {{{"get", "5000", "-q"}}, "", "", 1},
    });
    const Outcome categories = RunKelvoran({"categories", "--csv"});
    // The header is 38 characters long and its CR LF takes two more, so a search from 40 starts at
    // the first data row and finds that row's end. The + 2 keeps the CR LF in the compared text.
    EXPECT_EQ(categories.out.substr(0, categories.out.find("\r\n", 40) + 2),
              "category,first,last,records,100g,100ml\r\nCannedFruit,0,28,29,29,0\r\n");
    // The line ends on both sides make this a whole row. The bounds agree with the count: 1474 -
    // 1399 + 1 is 76.
    EXPECT_NE(categories.out.find("\r\n\"Oatmeal,Muesli&Cereals\",1399,1474,76,76,0\r\n"), std::string::npos);
}

// Colour follows the strongest wish given: --color on the command line first, then a NO_COLOR that
// is not empty, then whether stdout is a terminal. JSON stays without marks even when colour is
// asked for, as they would break the text for its readers.
TEST(KelvoranCommand, HighlightsMatchesOnATerminal) {
    // The marks take no width: the columns after the food stand where they do in the plain table
    // below. Only the matched letters are marked, and not the rest of the word.
    const std::string marked =
        "index  category     food        portion  kcal   kJ\n"
        "    0  CannedFruit  \x1b[1;31mApple\x1b[0msauce  100g       62  260\n";
    const std::string plain =
        "index  category     food        portion  kcal   kJ\n"
        "    0  CannedFruit  Applesauce  100g       62  260\n";
    const std::vector<std::string> first_apple = {"find", "apple", "--first", "--order", "index"};
    // Gives the shared arguments with more at the end; the copy leaves first_apple as it is for
    // the other rows.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = first_apple;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    ExpectOutcomes({
        {{first_apple, "", {}, false, true}, marked, "", 0},
        {{first_apple, "", {"NO_COLOR=1"}, false, true}, plain, "", 0},
        {{first_apple, "", {"NO_COLOR="}, false, true}, marked, "", 0},  // set but empty: no effect
        {{with({"--color=never"}), "", {}, false, true}, plain, "", 0},
        {{first_apple}, plain, "", 0},  // a pipe
        {{with({"--color", "always"})}, marked, "", 0},
        {{with({"--color=always"}), "", {"NO_COLOR=1"}}, marked, "", 0},  // asked for on the command line
        {{with({"--exact", "--color=always"})}, marked, "", 0},
        {{{"filter", "juice;apple;", "--first", "--color=always"}},
         "index  category       food           portion  kcal   kJ\n"
         " 1042  (Fruit)\x1b[1;31mJuice\x1b[0ms  \x1b[1;31mApple\x1b[0m & Grape  100ml      50  210\n",
         "",
         0},
        {{{"find", "r\u00F6sti", "--color=always", "--first"}},
         "index  category        food   portion  kcal   kJ\n"
         "  154  PotatoProducts  \x1b[1;31mR\u00F6sti\x1b[0m  100g      138  580\n",
         "",
         0},
        {{{"find", "apple", "--first", "--json", "--color=always", "--order", "index"}},
         R"({"index":0,"category":"CannedFruit","food":"Applesauce","portion":"100g","kcal":62,"kJ":260})"
         "\n",
         "",
         0},
    });
}

// Values may follow as "--limit 2", "--limit=2", "-n 2" or "-n2", and short options may share one
// hyphen, as -jqc does. A repeated option takes its last value, and --first acts as a limit of 1
// in that order: after --limit 3 it leaves one answer, before it three. Repeating the same form is
// allowed, while two different forms are refused.
TEST(KelvoranCommand, ReadsOptionsAsOtherToolsDo) {
    // Taken once before the rows, so that "help find" can be compared with "find --help" word for
    // word.
    const std::string help = RunKelvoran({"find", "--help"}).out;
    ExpectOutcomes({
        {{{"find", "apple", "--limit=2", "--raw", "--order", "index"}}, RawListing({0, 6}), "", 0},
        {{{"find", "apple", "-n", "2", "--raw", "--order", "index"}}, RawListing({0, 6}), "", 0},
        {{{"find", "apple", "-n2", "--raw", "--order", "index"}}, RawListing({0, 6}), "", 0},
        {{{"find", "apple", "--limit", "1", "--limit", "3", "-c"}}, "3\n", "", 0},  // the last one wins
        {{{"find", "apple", "--limit", "3", "--first", "-c"}}, "1\n", "", 0},
        {{{"find", "apple", "--first", "--limit", "3", "-c"}}, "3\n", "", 0},
        {{{"find", "apple", "--from", "100", "--from=7", "-s", "1", "-n1", "--raw", "--order", "index"}},
         RawListing({6}),
         "",
         0},
        {{{"find", "apple", "--field", "category", "--field", "name", "-c"}},
         RunKelvoran({"find", "apple", "--field", "name", "-c"}).out,
         "",
         0},
        {{{"find", "-jqc", "apple"}}, "", UsageMessage("--json and --quiet exclude each other", {"find"}), 2},
        {{{"find", "apple", "-n1", "-j", "--json", "--order", "index"}},
         R"({"index":0,"category":"CannedFruit","food":"Applesauce","portion":"100g","kcal":62,"kJ":260})"
         "\n",
         "",
         0},
        {{{"help", "find"}}, help, "", 0},
        {{{"find", "--", "-zzqx"}}, "", "kelvoran: no food contains '-zzqx'\n", 1},
    });
    EXPECT_EQ(help.rfind("usage: kelvoran find", 0), 0u);
    EXPECT_EQ(RunKelvoran({"help"}).out, RunKelvoran({"--help"}).out);
}

// Guards three rules at once. An error found before the reader went away still sets the status,
// though the broken pipe alone would give 0. Leading zeros and a plus sign do not make a number
// too long, because its value counts and not its digits. Texts echoed in messages are cut after 60
// characters and show line feeds, escapes and direction marks as visible codes.
TEST(KelvoranCommand, KeepsItsStatusReadsLongNumbersAndEchoesSafely) {
    const std::string huge(100'000, 'x');
    ExpectOutcomes({
        // An error keeps its status when the reader goes away.
        {{{"get", "99999", "0"}, "", {}, true}, "", "kelvoran: index 99999" + kOutOfRange, 1},
        {{{"find", "-", "--json"}, "zzqx\napple\n", {}, true}, "", "kelvoran: line 1: no food contains 'zzqx'\n", 1},
        // Numbers of any length.
        {{{"get", "0000000000001", "--raw"}}, RawRecords({1}), "", 0},
        {{{"get", "00000000000000000000000000000" + kLast, "+7", "--raw"}},
         RawRecords({kelvoran::kLastFoodIndex, 7}),
         "",
         0},
        {{{"get", "-0000000000001"}}, "", "kelvoran: index -1" + kOutOfRange, 1},
        {{{"find", "apple", "--from", "-0000000000000000005", "-n1", "--raw", "--order", "index"}},
         RawListing({0}),
         "",
         0},
        // Echoed texts stay one line, escape what a terminal acts on, and are cut.
        {{{"find", "a\nb", "--order", "index"}}, "", "kelvoran: no food contains 'a\\nb'\n", 1},
        {{{"find", "\x1b[31mred\\", "--order", "index"}}, "", "kelvoran: no food contains '\\x1b[31mred\\\\'\n", 1},
        {{{"find", "a\u202Eb\u2028", "--order", "index"}},
         "",
         "kelvoran: no food contains 'a\\u{202E}b\\u{2028}'\n",
         1},
        {{{"find", huge}}, "", "kelvoran: no food contains '" + huge.substr(0, 60) + "\u2026'\n", 1},
        {{{"get", "\xFF\n"}}, "", UsageMessage("INDEX '\\xff\\n' is not a whole number within 32 bits", {"get"}), 2},
        // Text after the last ';' is refused; --lenient answers as the library, where it is no term.
        {{{"filter", "raisin;bran;crunch", "--raw"}},
         "",
         UsageMessage("QUERY ends in 'crunch', which no ';' closes (close it, or --lenient drops it)", {"filter"}),
         2},
        {{{"filter", "raisin;bran;crunch", "--raw", "--lenient"}},
         RunKelvoran({"filter", "raisin;bran;", "--raw"}).out,
         "",
         0},
        {{{"filter", "juice", "-c", "--lenient"}}, kCount + "\n", "", 0},
        {{{"filter", "", "-c"}}, kCount + "\n", "", 0},  // no term at all, and nothing left unclosed
        {{{"find", "apple", "--limit", "1", "--limit", "5", "-c"}}, "5\n", "", 0},
    });
}

// Every usage error the command can give, and the man page names each of them.
TEST(KelvoranCommand, EveryUsageErrorIsInTheManPage) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
        std::string in_man_page;  // how the man page lists it
    } cases[] = {
        {{}, "missing command", "missing command"},
        {{"lookup"}, "unknown command 'lookup'", "unknown command"},
        {{"help", "lookup"}, "unknown command 'lookup'", "unknown command"},
        {{"help", "get", "find"}, "help takes one COMMAND at most", "help takes one COMMAND at most"},
        {{"find", "--colour", "x"}, "unknown option '--colour'", "unknown option"},
        {{"--json", "get", "0"}, "options follow the command: '--json'", "options follow the command"},
        {{"find"}, "find needs one TEXT", "needs one TEXT"},
        {{"filter", "a", "b"}, "filter needs one QUERY (quote it if it holds spaces)", "needs one QUERY"},
        {{"find", "x", "--file", "f"}, "TEXT and --file exclude each other", "and --file exclude each other"},
        {{"get"}, "get needs at least one INDEX", "get needs at least one INDEX"},
        {{"categories", "x"}, "categories takes no arguments", "categories takes no arguments"},
        {{"get", "1.5"}, "INDEX '1.5' is not a whole number within 32 bits", "is not a whole number within 32 bits"},
        {{"find", "x", "-s", "4294967296"},
         "--from '4294967296' is not a whole number within 32 bits",
         "is not a whole number within 32 bits"},
        {{"find", "x", "--from"}, "--from needs a value", "needs a value"},
        {{"find", "x", "-n", "0"},
         "--limit '0' is not a whole number from 1 to 2147483647",
         "is not a whole number from 1 to 2147483647"},
        {{"find", "x", "--field", "label"},
         "--field 'label' is not name, food, category or record",
         "is not name, food, category or record"},
        {{"find", "x", "--exact", "--field", "name"},
         "--field does not combine with --exact: the library searches whole records",
         "does not combine with --exact"},
        {{"find", "x", "--order", "best"}, "--order 'best' is not rank or index", "is not rank or index"},
        {{"find", "x", "--exact", "--order", "rank"},
         "--order rank does not combine with --exact: the library's search answers in index order",
         "--order rank does not combine with --exact"},
        {{"filter", "x;", "--order", "index"}, "--order applies to find only", "applies to find only"},
        {{"get", "0", "--amount", "250"},
         "--amount '250' is not an amount such as 250g, 330ml, 1.5kg, 2l, 8 oz, 1 cup or 1 medium (above 0, up to "
         "1000000kg)",
         "is not an amount"},
        {{"get", "0", "--amount", "0g"},
         "--amount '0g' is not an amount such as 250g, 330ml, 1.5kg, 2l, 8 oz, 1 cup or 1 medium (above 0, up to "
         "1000000kg): amount '0g' out of range: above 0, up to 1000000 kg or l, with up to six decimals",
         "is not an amount"},
        {{"get", "0", "--amount", "1.0000001kg"},
         "--amount '1.0000001kg' is not an amount such as 250g, 330ml, 1.5kg, 2l, 8 oz, 1 cup or 1 medium (above 0, "
         "up to 1000000kg): amount '1.0000001kg' out of range: above 0, up to 1000000 kg or l, with up to six "
         "decimals",
         "is not an amount"},
        {{"get", "0", "--amount", "1,500 g"},
         "--amount '1,500 g' is not an amount such as 250g, 330ml, 1.5kg, 2l, 8 oz, 1 cup or 1 medium (above 0, up "
         "to 1000000kg): '1,500 g' is ambiguous: write '1500 g' or '1.5 g'",
         "is not an amount"},
        {{"get", "0", "--servings", "--raw"},
         "--servings does not combine with --raw",
         "--servings does not combine with --raw"},
        {{"get", "0", "--servings", "--amount", "1g"},
         "--servings does not combine with --amount",
         "--servings does not combine with --amount"},
        {{"find", "x", "--servings"}, "--servings applies to get only", "applies to get only"},
        {{"get", "0", "--best-match"}, "--best-match applies to sum only", "applies to sum only"},
        {{"get", "0", "--amount", "1g", "--raw"},
         "--amount does not combine with --raw",
         "--amount does not combine with --raw"},
        {{"categories", "-a", "1g"},
         "--amount applies to get, find and filter only",
         "applies to get, find and filter only"},
        {{"categories", "--count"},
         "--count applies to get, find and filter only",
         "applies to get, find and filter only"},
        {{"get", "0", "--color=never"}, "--color applies to find and filter only", "applies to find and filter only"},
        {{"find", "x", "--lenient"}, "--lenient applies to filter only", "applies to filter only"},
        {{"filter", "a;b"},
         "QUERY ends in 'b', which no ';' closes (close it, or --lenient drops it)",
         "which no ';' closes"},
        {{"filter", "a;b", "--csv"},
         "QUERY ends in 'b', which no ';' closes (close it, or --lenient drops it)",
         "which no ';' closes"},
        {{"find", "\xFF", "--tsv"}, "TEXT is not valid UTF-8 at character 1", "is not valid UTF-8 at character"},
        {{"find", "x", "--color", "yes"}, "--color 'yes' is not auto, always or never", "is not auto, always or never"},
        {{"get", "0", "--first"}, "--first applies to find and filter only", "applies to find and filter only"},
        {{"get", "0", "--file", "f"},
         "--file applies to find, filter and sum only",
         "applies to find, filter and sum only"},
        {{"sum"}, "sum needs at least one ITEM", "sum needs at least one ITEM"},
        {{"sum", "150g 827", "--file", "f"},
         "ITEM and --file exclude each other",
         "ITEM and --file exclude each other"},
        {{"sum", "150g 827", "-a", "1g"},
         "--amount applies to get, find and filter only",
         "applies to get, find and filter only"},
        {{"sum", "150g 827", "--count"},
         "--count applies to get, find and filter only",
         "applies to get, find and filter only"},
        {{"find", "x", "--json", "--raw"}, "--json and --raw exclude each other", "exclude each other"},
        {{"find", "\xFF"}, "TEXT is not valid UTF-8 at character 1", "is not valid UTF-8 at character"},
        {{"filter", "a\xC3;"}, "QUERY is not valid UTF-8 at character 2", "is not valid UTF-8 at character"},
    };
    std::ifstream man_file(KELVORAN_MAN_PAGE);
    std::string man((std::istreambuf_iterator<char>(man_file)), std::istreambuf_iterator<char>());
    // As the text reads once formatted: no font changes, no escaped hyphens.
    for (const std::string escape : {"\\fB", "\\fI", "\\fR", "\\fP"}) {
        for (std::size_t at; (at = man.find(escape)) != std::string::npos;) man.erase(at, escape.size());
    }
    for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
    for (std::size_t at; (at = man.find("\\(aq")) != std::string::npos;) man.replace(at, 4, "'");
    ASSERT_FALSE(man.empty());
    for (const auto& c : cases) {
        const Outcome outcome = RunKelvoran(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, UsageMessage(c.message, c.arguments));
        EXPECT_NE(man.find(c.in_man_page), std::string::npos) << "the man page lacks: " << c.in_man_page;
    }
}

}  // namespace

namespace {

// A failure to read differs from an input with no lines: the first exits 2 with the system's
// reason, the second exits 1. A directory serves as the unreadable input because it can be opened
// for reading but then fails on the first read. With --quiet the empty input still exits 1,
// without its message.
TEST(KelvoranCommand, InputThatCannotBeReadIsAnError) {
    const std::string directory = testing::TempDir();
    ExpectOutcomes({
        {{{"find", "-"}, "", {}, false, false, Redirect{"", true}},
         "",
         "kelvoran: cannot read standard input: Bad file descriptor\n",
         2},
        {{{"find", "-", "-c"}, "", {}, false, false, Redirect{directory}},
         "",
         "kelvoran: cannot read standard input: Is a directory\n",
         2},
        {{{"filter", "--file", directory}}, "", "kelvoran: cannot read '" + directory + "': Is a directory\n", 2},
        {{{"find", "-"}, ""}, "", "kelvoran: standard input holds no line to answer\n", 1},
        {{{"find", "-", "-q"}, ""}, "", "", 1},
    });
}

// After "--" nothing is an option or the sign for standard input. "--raw" there is a bad index,
// and "-" is a hyphen to search for. A "-" before the marker still means standard input, which the
// row with "rosti" as input shows; its extra line feed is the empty line that ends each batch
// line's raw answers.
TEST(KelvoranCommand, OperandsAfterTheMarkerStayOperands) {
    using kelvoran::testing::PlainFind;
    ExpectOutcomes({
        {{{"get", "--raw", "0", "--", "1"}}, RawRecords({0, 1}), "", 0},
        {{{"get", "0", "--", "--raw"}},
         "",
         UsageMessage("INDEX '--raw' is not a whole number within 32 bits", {"get"}),
         2},
        {{{"find", "--raw", "--", "-"}}, RawListing(PlainFind("-")), "", 0},  // the text "-", not standard input
        {{{"find", "--raw", "-n2", "-", "--"}, "rosti\n"}, RawListing({154, 1832}) + "\n", "", 0},
        {{{"find", "--", "-zzqx"}}, "", "kelvoran: no food contains '-zzqx'\n", 1},
    });
}

// /dev/full is a Linux device that accepts an open but fails every write for lack of space. The
// write error gives 2 and outranks the 1 of an index out of range, and both messages appear in the
// order they arose.
TEST(KelvoranCommand, AWriteErrorIsAnError) {
    ExpectOutcomes({
        {{{"find", "a"}, "", {}, false, false, std::nullopt, Redirect{"/dev/full"}},
         "",
         "kelvoran: cannot write: No space left on device\n",
         2},
        {{{"get", "99999", "0"}, "", {}, false, false, std::nullopt, Redirect{"/dev/full"}},
         "",
         "kelvoran: index 99999" + kOutOfRange + "kelvoran: cannot write: No space left on device\n",
         2},
    });
}

// A batch is answered as it is read: a reader that goes away ends it long before its end.
TEST(KelvoranCommand, ABatchStreamsAndStopsAtAClosedPipe) {
    std::string many;
    // 200,000 lines of 6 bytes make 1,200,000 bytes, far more than a pipe usually buffers, so a
    // command that read to the end first would take them all and fail the check against half,
    // 600,000.
    for (int i = 0; i < 200'000; ++i) many += "apple\n";
    for (const char* form : {"--json", "--tsv", "--raw", "--count"}) {
        const Outcome outcome = ::Run(Invocation({"find", "-", form}, many, {}, /*close_output=*/true));
        EXPECT_EQ(outcome.status, 0) << form;
        EXPECT_EQ(outcome.err, "") << form;
        EXPECT_LT(outcome.input_taken, many.size() / 2) << form;
    }
    // The table form is run apart from the loop because it is the default and has no option to
    // pass. It can stream only because a batch table takes its widths from the whole food table
    // and not from the answers.
    const Outcome table = ::Run(Invocation({"find", "-"}, many, {}, /*close_output=*/true));
    EXPECT_EQ(table.status, 0);
    EXPECT_LT(table.input_taken, many.size() / 2);
}

// A query is shown in two places, the message and the last column, and in both a control character
// has to appear as a visible code. A term made of one is held by no record and so finds nothing.
// With --lenient the part after the last ';' is left out of the search, yet the query column shows
// the line in full.
TEST(KelvoranCommand, ATableShowsQueriesSafely) {
    // Wider than the table of a single search, because a batch fixes its widths before any answer
    // is known.
    const std::string header =
        "index  category                       food                           portion  kcal    kJ  query\n";
    const std::string rosti =
        "  154  PotatoProducts                 R\u00F6sti                          100g      138   580  ";
    ExpectOutcomes({
        // Escape sequences and tabs of a query are shown, not acted on.
        {{{"filter", "-", "-n1"}, "rosti;\x1b[2J;\n"},
         "",
         "kelvoran: line 1: no food matches the query 'rosti;\\x1b[2J;'\n",
         1},
        {{{"filter", "-", "-n1"}, "rosti;\t;\n"}, "", "kelvoran: line 1: no food matches the query 'rosti;\\t;'\n", 1},
        {{{"filter", "-", "-n1"}, "rosti;\x1b;\n"},
         "",
         "kelvoran: line 1: no food matches the query 'rosti;\\x1b;'\n",
         1},
        {{{"filter", "-", "-n1", "--lenient"}, "rosti;\x1b[2J\trö\n"},
         header + rosti + "rosti;\\x1b[2J\\tr\u00F6\n",
         "",
         0},
    });
}

// The output is a real terminal here, so it is the TERM value alone that turns the marks off. Run
// puts the entry in place of the TERM of the test's own environment.
TEST(KelvoranCommand, ColourOnlyWhereItCanShow) {
    const std::vector<std::string> first_apple = {"find", "apple", "--first", "--order", "index"};
    const std::string plain =
        "index  category     food        portion  kcal   kJ\n"
        "    0  CannedFruit  Applesauce  100g       62  260\n";
    ExpectOutcomes({
        {{first_apple, "", {"TERM=dumb"}, false, true}, plain, "", 0},
    });
}

}  // namespace

namespace {

// Gives an empty text when the file cannot be opened; callers have to check for what they need in
// it.
std::string FileText(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Takes the line feeds off but keeps a carriage return. A last line counts whether or not a line
// feed ends it.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The man page's option entries and the options of every command's --help name the same options.
TEST(KelvoranCommand, ManPageHasTheOptionsOfTheHelp) {
    const std::regex help_option(R"(^  (-[a-z], )?(--[a-z][a-z-]*))");
    std::set<std::string> in_help;
    for (const std::string command : {"get", "find", "filter", "categories", "sum", "help"}) {
        for (const std::string& line : LinesOf(RunKelvoran({command, "--help"}).out)) {
            std::smatch match;
            if (std::regex_search(line, match, help_option)) in_help.insert(match[2]);
        }
    }
    ASSERT_GT(in_help.size(), 10u);
    // An entry is the line after .TP in the OPTIONS section: ".BR \-n ", " \-\-limit " \fIN\fP"".
    const std::vector<std::string> man = LinesOf(FileText(KELVORAN_MAN_PAGE));
    const auto options = std::find(man.begin(), man.end(), ".SH OPTIONS");
    const auto options_end = std::find(options, man.end(), ".SH EXIT STATUS");
    const std::regex man_option(R"(\\-\\-([a-z]+(\\-[a-z]+)*))");
    std::set<std::string> in_man;
    for (auto line = options; line != options_end && line + 1 != options_end; ++line) {
        if (*line != ".TP") continue;
        for (std::sregex_iterator match(line[1].begin(), line[1].end(), man_option), end; match != end; ++match) {
            std::string name = (*match)[1].str();
            std::erase(name, '\\');  // "best\-match" is best-match formatted
            in_man.insert("--" + name);
        }
    }
    EXPECT_EQ(in_man, in_help);
}

// The apostrophes that search takes as one are listed whole in the help, the man page and the command's docs.
TEST(KelvoranCommand, DocsListTheApostropheClass) {
    // The way the man page writes each apostrophe, since troff gives some of them a meaning of its
    // own. A character added to the class needs an entry here as well.
    const std::map<char32_t, std::string> groff = {{U'\'', "\\(aq"},     {U'`', "\\(ga"},
                                                   {U'\u00B4', "\\(aa"}, {U'\u02BC', "\\[u02BC]"},
                                                   {U'\u2018', "\\(oq"}, {U'\u2019', "\\(cq"}};
    std::string help_list, man_list, readme_list;
    for (const char32_t c : kelvoran::host::kApostropheClass) {
        std::string utf8;
        kelvoran::host::AppendUtf8(utf8, c);
        help_list += (help_list.empty() ? "" : " ") + utf8;
        // Reported as a failure of this test; the lookup two lines below would throw for a
        // character without an entry.
        ASSERT_TRUE(groff.contains(c));
        man_list += (man_list.empty() ? "" : " ") + groff.at(c);
        // The backtick is the exception because in Markdown a code span set off by single
        // backticks cannot hold one: it takes double backticks and a space on each side.
        readme_list += (readme_list.empty() ? "" : ", ") + (c == U'`' ? std::string("`` ` ``") : "`" + utf8 + "`");
    }
    // The text after the list, a line feed here and words in the checks below, pins its end.
    // Without it, a document that listed further characters would still pass.
    EXPECT_NE(RunKelvoran({"--help"}).out.find("apostrophes " + help_list + "\n"), std::string::npos) << help_list;
    EXPECT_NE(RunKelvoran({"find", "--help"}).out.find("apostrophes " + help_list + " one"), std::string::npos);
    EXPECT_NE(FileText(KELVORAN_MAN_PAGE).find("apostrophes " + man_list + " are one"), std::string::npos) << man_list;
    std::string docs = FileText(KELVORAN_COMMAND_DOCS);
    // The docs wrap their lines, so the sentence may be split anywhere; with spaces in place of
    // line feeds it can be found as one text.
    for (std::size_t at; (at = docs.find('\n')) != std::string::npos;) docs[at] = ' ';
    EXPECT_NE(docs.find("take " + readme_list + " as one character"), std::string::npos) << readme_list;
}

// Splits a command line as the shell does for the documented examples: words, '...' and "...".
std::vector<std::string> ShellWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from the word's text, so that a pair of quotes with nothing between them still
    // makes an empty word, while a run of spaces makes none.
    bool in_word = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\'' || c == '"') {
            // Looks for the same kind of quote that opened, so the other kind inside is plain
            // text. Each quote has to be closed on the line. Quoted and bare parts that touch form
            // one word: a'b c' gives "ab c".
            const std::size_t end = line.find(c, i + 1);
            word += line.substr(i + 1, end - i - 1);
            // Leaves the position on the closing quote; the loop's own step then moves past it.
            i = end;
            in_word = true;
        } else if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    // The last word has no space after it to end it.
    if (in_word) words.push_back(word);
    return words;
}

// Checks each line of text that runs kelvoran and shows what it prints after "# prints "; answers how many.
std::size_t ExpectExamplesPrintWhatTheyShow(const std::string& text) {
    std::size_t checked = 0;
    for (const std::string& line : LinesOf(text)) {
        const std::size_t prints = line.find("# prints ");
        // Lines without a shown answer, and those that run something else, are passed over and not
        // counted.
        if (!line.starts_with("kelvoran ") || prints == std::string::npos) continue;
        // Both "kelvoran " and "# prints " are 9 characters long. The arguments lie between them,
        // and the spaces in front of the '#' add no word.
        std::vector<std::string> arguments = ShellWords(std::string_view(line).substr(9, prints - 9));
        std::string shown = line.substr(prints + 9);
        const Outcome outcome = RunKelvoran(arguments);
        EXPECT_EQ(outcome.status, 0) << line;
        // Stops at a carriage return too, because the CSV form ends its lines with CR LF.
        // Documentation shows just the first line of a longer answer.
        const std::string first_line = outcome.out.substr(0, outcome.out.find_first_of("\r\n"));
        const std::string_view cut = "\u2026";
        // An ellipsis at the end means that the answer goes on, so its start is compared; one at
        // the front means that only the answer's end is shown. The mark takes three bytes in
        // UTF-8, hence its size and not 1.
        if (shown.ends_with(cut)) {
            shown.resize(shown.size() - cut.size());
            EXPECT_TRUE(first_line.starts_with(shown)) << line << "\n" << first_line;
        } else if (shown.starts_with(cut)) {
            EXPECT_TRUE(first_line.ends_with(shown.substr(cut.size()))) << line << "\n" << first_line;
        } else {
            EXPECT_EQ(first_line, shown) << line;
        }
        // Counted so that callers can ask for a minimum: if the wording of the examples changed
        // and none was recognised, nothing would be compared and the test would pass without this.
        ++checked;
    }
    return checked;
}

// Every example that shows output, in the README's command section and on the command's page, prints
// what it shows; the page shows the whole answer of the README's first command.
TEST(KelvoranCommand, DocumentedExamplesPrintWhatTheyShow) {
    const std::string readme = FileText(KELVORAN_README);
    const std::size_t section = readme.find("## The kelvoran command");
    ASSERT_NE(section, std::string::npos);
    // From the heading to the next one of the same level. The search starts one further on, so as
    // not to begin at this heading, and when no other follows the section runs to the end of the
    // file.
    const std::string readme_examples = readme.substr(section, readme.find("\n## ", section + 1) - section);
    const std::string docs = FileText(KELVORAN_COMMAND_DOCS);

    const std::string shown_intro = "`./kelvoran.sh find apple` prints:\n\n```text\n";
    const std::size_t table = docs.find(shown_intro);
    ASSERT_NE(table, std::string::npos);
    // The shown table starts right after the opening fence and ends at the next one, so the
    // comparison includes the line feed of its last row.
    const std::size_t table_begin = table + shown_intro.size();
    EXPECT_EQ(RunKelvoran({"find", "apple"}).out,
              docs.substr(table_begin, docs.find("```", table_begin) - table_begin));

    // Lower bounds, so that examples may be added freely but not fall out of the check unseen.
    EXPECT_GE(ExpectExamplesPrintWhatTheyShow(readme_examples), 3u);
    EXPECT_GE(ExpectExamplesPrintWhatTheyShow(docs), 5u);
}

}  // namespace

namespace {

// Run, as named inside a test, is the test's own.
Outcome RunInvocation(const Invocation& run) { return Run(run); }

TEST(KelvoranCommand, SumsAMealInEachForm) {
    const std::string kSumHeader =
        "item\tamount\tserving\tweight\tindex\tcategory\tfood\tportion\tkcal\tkJ\thow\tconverted\tdensity\tguessed\t"
        "missing\n";
    const std::string kNoItems = "total\t\t\t\t\t\t\t\t0\t0\t\t\t\t\t";
    ExpectOutcomes({
        {{{"sum", "150g apple pie", "30g maple syrup"}},
         "item  index  category           food         portion  weight  kcal    kJ  amount\n"
         "   1    827  Cakes&Pies         Apple Pie    100g      150 g   356  1493  150g\n"
         "   2   1866  BakingIngredients  Maple Syrup  100ml      30 g    78   328  30g: 30 g is 22.556391 ml at 1.33 "
         "g/ml\n"
         "                                             total             434  1820\n",
         "",
         0},
        {{{"sum", "150g apple pie", "zzzz 100g", "--json"}},
         "{\"items\":[\n"
         R"({"item":1,"amount":"150g","serving":null,"weight":"150 g","index":827,"category":"Cakes&Pies",)"
         R"("food":"Apple Pie","portion":"100g","kcal":356,"kJ":1493,"how":null,"converted":null,"density":null,)"
         R"("guessed":false})"
         "\n"
         R"(],"total":{"kcal":356,"kJ":1493,"missing":1}})"
         "\n",
         "kelvoran: item 2: no food found for 'zzzz'\n",
         2},
        {{{"sum", "-", "--csv"}, "apple pie 150g\r\n\n2l 1043\nbad\n40g vodka\n"},
         "item,amount,serving,weight,index,category,food,portion,kcal,kJ,how,converted,density,guessed,missing\r\n"
         "1,150g,,150 g,827,Cakes&Pies,Apple Pie,100g,356,1493,,,,false,\r\n"
         "2,2l,,2000 ml,1043,(Fruit)Juices,Apple Juice,100ml,920,3860,,,,false,\r\n"
         "4,40g,,40 g,1132,AlcoholicDrinks&Beverages,Vodka,100ml,92,387,,42.105263 ml,0.95,false,\r\n"
         "total,,,,,,,,1368,5740,,,,,1\r\n",
         "kelvoran: line 4: no amount in 'bad': give one as 150g, 330 ml, 2 slices, a cup of or 1/2 cup, before the "
         "food (or 150g after it)\n",
         2},
        {{{"sum", "1 l apple pie", "--tsv"}},
         kSumHeader + kNoItems + "1\n",
         "kelvoran: item 1: '1 l' is a volume, and record 827 (Apple Pie) is given per 100g (a mass) with no density "
         "known to convert it\n",
         2},
        {{{"sum", "150g apple pie", "2l 1043", "--raw"}}, RawListing({827, 1043}), "", 0},
        {{{"sum", "150g apple pie", "-q"}}, "", "", 0},
        {{{"sum", "-", "--tsv"}, "\n \n"},
         kSumHeader + kNoItems + "0\n",
         "kelvoran: standard input holds no item to sum\n",
         1},
        {{{"sum", "--tsv", "--", "-"}},
         kSumHeader + kNoItems + "1\n",
         "kelvoran: item 1: no amount in '-': give one as 150g, 330 ml, 2 slices, a cup of or 1/2 cup, before the "
         "food (or 150g after it)\n",
         2},
    });
}

// Servings, units and several items in one argument: each item's record, serving, weight and energy, and
// how the weight was reached, naming the serving's source.
TEST(KelvoranCommand, SumsServingsAndSeveralItemsInOneArgument) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::vector<std::string>> items;  // index, serving, weight, kcal, "own" for the food's own serving
        std::string total_kcal;
    } cases[] = {
        {{"2 slices of white bread and a glass of whole milk, 200ml coffee with milk"},
         {{"2129", "slice", "56 g", "148", "own"},
          {"441", "glass", "250 ml", "158", "own"},
          {"1233", "", "200 ml", "50", ""}},
         "356"},  // 148.4 + 157.5 + 50
        {{"1 US pint 1174", "1 1/2 cups 441"},
         {{"1174", "pint", "473.176473 ml", "194", ""}, {"441", "cup", "", "224", "own"}},
         "418"},  // 194.002 + 1.5 cups at 63 kcal/100 ml: 223.587 with the milk's own 236.6 ml cup
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"sum", "--tsv"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunKelvoran(arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::vector<std::string> lines = LinesOf(outcome.out);
        ASSERT_EQ(lines.size(), c.items.size() + 2) << outcome.out;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            std::vector<std::string> fields;
            std::stringstream row(lines[i + 1]);
            for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
            ASSERT_GE(fields.size(), 11u) << lines[i + 1];
            const std::vector<std::string>& want = c.items[i];
            EXPECT_EQ(fields[4], want[0]) << lines[i + 1];
            EXPECT_EQ(fields[2], want[1]) << lines[i + 1];
            if (!want[2].empty()) {
                EXPECT_EQ(fields[3], want[2]) << lines[i + 1];
            }
            EXPECT_EQ(fields[8], want[3]) << lines[i + 1];
            // A serving of the food's own says where its figure comes from.
            const std::int32_t index = std::stoi(want[0]);
            for (const kelvoran::FoodServing& serving : kelvoran::ServingsOf(index)) {
                if (want[4] == "own" && serving.serving == want[1]) {
                    EXPECT_NE(fields[10].find(serving.source), std::string::npos) << lines[i + 1];
                }
            }
        }
        EXPECT_TRUE(lines.back().starts_with("total\t\t\t\t\t\t\t\t" + c.total_kcal + "\t")) << lines.back();
    }
}

TEST(KelvoranCommand, SumTakesAThousandItemsOnTheCommandLineAndAnyNumberOnStandardInput) {
    std::vector<std::string> arguments = {"sum", "--tsv"};
    std::string lines;
    for (int i = 0; i < 1000; ++i) {
        arguments.push_back("1g 0");  // 0.62 kcal, 2.6 kJ
        lines += "1g 0\n";
    }
    const std::string thousand = "total\t\t\t\t\t\t\t\t620\t2600\t\t\t\t\t0\n";
    const Outcome most = RunKelvoran(arguments);
    EXPECT_EQ(most.status, 0) << most.err;
    EXPECT_TRUE(most.out.ends_with(thousand));
    arguments.push_back("1g 0");
    const Outcome over = RunKelvoran(arguments);
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(over.err, UsageMessage("sum takes at most 1000 ITEMs on the command line; give more on standard input, "
                                     "one a line (sum -)",
                                     {"sum"}));
    const Outcome streamed = RunInvocation({{"sum", "-", "--tsv"}, lines + lines + lines});
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_TRUE(streamed.out.ends_with("total\t\t\t\t\t\t\t\t1860\t7800\t\t\t\t\t0\n"))
        << streamed.out.substr(streamed.out.size() - 80);
}

// The shared table of meals, through the command: the totals, and the exit status of a meal with bad items.
TEST(KelvoranCommand, SumsEveryMealOfTheSharedTable) {
    // Picks the three numbers out of the closing total object; the items before it are not checked
    // here.
    const std::regex total(R"("total":\{"kcal":(\d+),"kJ":(\d+),"missing":(\d+)\})");
    int meals = 0;
    for (const std::string& line : LinesOf(FileText(KELVORAN_MEALS))) {
        // Lines that begin with '#' are comments in the table of meals.
        if (line.empty() || line.front() == '#') continue;
        std::vector<std::string> columns, arguments = {"sum", "--json"};
        std::stringstream row(line);
        for (std::string column; std::getline(row, column, '\t');) columns.push_back(column);
        // Four columns are read, set apart by tabs: the items, the record found for each, and the
        // totals in kcal and kJ. Further columns are allowed and ignored.
        ASSERT_GE(columns.size(), 4u) << line;
        std::stringstream items(columns[0]);
        // A meal's items are set apart by ';' in the first column, and each becomes one argument
        // of the command.
        for (std::string item; std::getline(items, item, ';');) arguments.push_back(item);
        // A '-' in the second column stands for an item that should fail, so counting them tells
        // whether the meal has bad items.
        const std::size_t bad = static_cast<std::size_t>(std::count(columns[1].begin(), columns[1].end(), '-'));
        ++meals;
        const Outcome outcome = RunKelvoran(arguments);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(outcome.out, match, total)) << line << "\n" << outcome.out;
        EXPECT_EQ(match[1].str(), columns[2]) << line;
        EXPECT_EQ(match[2].str(), columns[3]) << line;
        // Compares only whether something is missing, not how much. The status follows the same
        // rule: 2 as soon as one item is bad, although the totals of the others are still given.
        EXPECT_EQ(match[3].str() != "0", bad > 0) << line;
        EXPECT_EQ(outcome.status, bad > 0 ? 2 : 0) << line << "\n" << outcome.err;
    }
    // An absent or empty table would leave the loop without a single meal, and every check above
    // would pass unrun.
    EXPECT_GT(meals, 10);
}

// Each row's fields but the query it names.
std::string WithoutQueries(const std::string& json) {
    return std::regex_replace(json, std::regex(R"re("query":"(\\.|[^"\\])*",)re"), "");
}

TEST(KelvoranCommand, LongLinesAnswerAsTheirSearchesReadThem) {
    // Lines past what is kept whole answer as a short line the searches read alike; the echo is cut.
    const std::string z(70000, 'z');
    const std::string spaces(70000, ' ');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"apple " + z, "apple " + z.substr(0, 100)},
        {"apple" + spaces + "pie", "apple pie"},
        {"apple pie" + std::string(70000, '.'), "apple pie..."},
    };
    for (const auto& [line, alike] : cases) {
        const Outcome whole = RunInvocation(Invocation({"find", "-", "--json", "--limit", "5"}, alike + "\n"));
        const Outcome cut = RunInvocation(Invocation({"find", "-", "--json", "--limit", "5"}, line + "\n"));
        EXPECT_EQ(cut.status, whole.status);
        EXPECT_FALSE(whole.out.empty());
        EXPECT_EQ(WithoutQueries(cut.out), WithoutQueries(whole.out)) << alike;
        EXPECT_LT(cut.out.size(), 5 * 2000) << "output grows with the query: " << alike;
    }
    // The echo: a query up to the stated length as it is, a longer one cut and marked.
    const std::string at_most = "apple " + std::string(kelvoran::cli::kEchoedQueryCharacters - 6, 'e');
    for (const auto& [query, echoed] :
         std::vector<std::pair<std::string, std::string>>{{at_most, at_most},
                                                          {at_most + "b", at_most + "\u2026"},
                                                          {"apple " + z, ("apple " + z).substr(0, 256) + "\u2026"}}) {
        const Outcome outcome = RunInvocation(Invocation({"find", "-", "--tsv", "--first"}, query + "\n"));
        EXPECT_NE(outcome.out.find("\n" + echoed + "\t"), std::string::npos) << outcome.out.substr(0, 400);
    }
    // A sum item that long is refused, not summed from part of it.
    const Outcome sum = RunInvocation(Invocation({"sum", "-", "--tsv"}, "100g apple" + spaces + "\n"));
    EXPECT_EQ(sum.status, 2);
    EXPECT_EQ(sum.err, "kelvoran: line 1: the item is longer than 65536 bytes, which no amount and food need\n");
}

TEST(KelvoranCommand, ASummedBatchKeepsItsColumnsForAnyFigures) {
    // Items as they come cannot be measured first: the columns hold the largest position and energy
    // there can be, so the largest amounts and their total stay under their headings.
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += i % 2 ? "1000000 kg 6\n" : "1 g apple\n";
    const Outcome got = ::Run(Invocation({"sum", "-"}, lines));
    ASSERT_EQ(got.status, 0) << got.err;
    std::vector<std::string> rows;
    std::istringstream in(got.out);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 32u);
    for (const std::string heading : {"item", "kcal", "kJ"}) {
        const std::size_t end = rows[0].find(" " + heading + " ") + heading.size() + 1;  // right-aligned
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::string& row = rows[r];
            if (r + 1 == rows.size() && heading == "item") continue;  // the total has no position
            ASSERT_GE(row.size(), end) << row;
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(row[end - 1])) && (row.size() == end || row[end] == ' '))
                << heading << " in row " << r << ":\n" << rows[0] << "\n" << row;
        }
    }
    EXPECT_NE(rows.back().find(" 7950000008 "), std::string::npos) << rows.back();
}

TEST(KelvoranCommand, EveryCommandHoldsItsLinesToTheOneRuleForText) {
    // The shared table's texts in UTF-8, each as the first line of a batch: every command names the
    // same fault at the same character, and answers the next line.
    const std::string apple_count = RunKelvoran({"find", "apple", "--count"}).out;
    for (const kelvoran::testing::TextCase& c : kelvoran::testing::TextCases()) {
        const auto problem = kelvoran::testing::TableProblem(c.utf8);
        const std::string message = problem ? kelvoran::host::TextProblemMessage(*problem) : "";
        // The item's amount before the text moves the fault five characters on.
        auto in_item = problem.value_or(kelvoran::host::TextProblem{});
        in_item.character += 5;
        const std::string item_message = kelvoran::host::TextProblemMessage(in_item);
        const std::string& line = c.text.utf8;
        const std::tuple<std::vector<std::string>, std::string, std::string> runs[] = {
            {{"find", "-", "--count"}, line, "kelvoran: line 1 " + message + "\n"},
            {{"find", "-", "--count", "--exact"}, line, "kelvoran: line 1 " + message + "\n"},
            {{"filter", "-", "--count"}, line + ";", "kelvoran: line 1 " + message + "\n"},
            {{"sum", "-", "--tsv"}, "100g " + line, "kelvoran: line 1: the item " + item_message + "\n"},
        };
        for (const auto& [arguments, first, said] : runs) {
            const std::string second = arguments[0] == "sum" ? "100g apple" : "apple";
            const Outcome got = ::Run(Invocation(arguments, first + "\n" + second + "\n"));
            const std::string what = c.name + ": " + arguments[0] + " " + arguments.back();
            if (!problem) {
                EXPECT_EQ(got.err.find(" at character "), std::string::npos) << what << ": " << got.err;
                continue;
            }
            EXPECT_EQ(got.status, 2) << what;
            EXPECT_NE(got.err.find(said), std::string::npos) << what << ": " << got.err;
            if (arguments[0] == "find" && arguments.back() == "--count") {
                EXPECT_EQ(got.out, "0\n" + apple_count) << what;
            } else if (arguments[0] == "sum") {
                EXPECT_NE(got.out.find("\tApples\t"), std::string::npos) << what << ": " << got.out;
            }
        }
    }
}

TEST(KelvoranCommand, OutOfMemoryIsAnErrorNeverAnAnswer) {
    // Under address-space limits from too small to start to enough: each run answers in full, or says
    // it ran out of memory with status 2 (what it wrote before being a part of the answer), or never
    // started. Sanitizer builds reserve more than any limit here (and may die before they can say
    // so), so the test says nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build reserves more address space than the limits tried";
#endif
    const std::string input = "apple\nzzqx\n" + std::string(100000, 'a') + " pie\nbanana\n";
    char path[] = "/tmp/kelvoran-oom-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    const std::vector<std::string> arguments = {"find", "--file", path, "--count"};
    const Outcome full = RunKelvoran(arguments);
    ASSERT_EQ(full.status, 1) << full.err;  // zzqx finds nothing
    ASSERT_EQ(std::count(full.out.begin(), full.out.end(), '\n'), 4);
    std::size_t answered = 0, out_of_memory = 0;
    for (rlim_t kb = 4096; kb <= 24576; kb += 256) {
        int out_pipe[2], err_pipe[2];
        ASSERT_EQ(pipe(out_pipe), 0);
        ASSERT_EQ(pipe(err_pipe), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            const rlimit limit{kb * 1024, kb * 1024};
            setrlimit(RLIMIT_AS, &limit);
            dup2(out_pipe[1], 1);
            dup2(err_pipe[1], 2);
            std::vector<char*> argv = {const_cast<char*>(KELVORAN_CLI)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KELVORAN_CLI, argv.data());
            _exit(127);
        }
        close(out_pipe[1]);
        close(err_pipe[1]);
        std::string out, err;
        char buffer[4096];
        for (ssize_t got; (got = read(out_pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, got);
        for (ssize_t got; (got = read(err_pipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, got);
        close(out_pipe[0]);
        close(err_pipe[0]);
        int wait_status = 0;
        waitpid(pid, &wait_status, 0);
        // Closer to the loader's own needs, the C++ runtime may get no memory to raise an exception
        // with (its reserve is made as it starts), and ends the program: no answer is given either.
        if (WIFSIGNALED(wait_status) && out.empty() && err == "terminate called without an active exception\n")
            continue;
        ASSERT_TRUE(WIFEXITED(wait_status)) << kb << " KB: " << err;
        const int status = WEXITSTATUS(wait_status);
        if (status == 127) continue;  // the loader could not map the program
        if (status == 1 && out == full.out) {
            ++answered;
        } else {
            EXPECT_EQ(status, 2) << kb << " KB: " << err;
            EXPECT_TRUE(err.starts_with("kelvoran: out of memory")) << kb << " KB: " << err;
            EXPECT_TRUE(full.out.starts_with(out)) << kb << " KB: " << out;
            ++out_of_memory;
        }
    }
    unlink(path);
    EXPECT_GT(answered, 0u);
    EXPECT_GT(out_of_memory, 0u);
}

TEST(KelvoranCommand, ABatchAnsweredOnEveryCoreKeepsItsOrder) {
    // More lines than are answered at once: each line's rows in its place, the same for the same query.
    const std::vector<std::string> queries = {"apple", "zzqx", "banana split", "rosti", "milk", "", "ch", "tea"};
    std::string input;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < 2500; ++i) {
        lines.push_back(queries[(i * 7 + i / 3) % queries.size()] + (i % 2 ? "" : " "));
        input += lines.back() + "\n";
    }
    const Outcome batch = RunInvocation(Invocation({"find", "-", "--tsv", "--limit", "3"}, input));
    EXPECT_EQ(batch.status, 1);                  // zzqx finds nothing
    std::map<std::string, std::string> rows_of;  // each query's rows, from a batch of it alone
    for (const std::string& query : std::set<std::string>(lines.begin(), lines.end())) {
        const Outcome alone = RunInvocation(Invocation({"find", "-", "--tsv", "--limit", "3"}, query + "\n"));
        rows_of[query] = alone.out.substr(alone.out.find('\n') + 1);
    }
    std::string expected = batch.out.substr(0, batch.out.find('\n') + 1);
    for (const std::string& line : lines) expected += rows_of[line];
    EXPECT_EQ(batch.out, expected);
    std::size_t warned = 0, from = 0;  // each in the order of the lines
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("zzqx")) {
            const std::string message = "kelvoran: line " + std::to_string(i + 1) + ": no food contains";
            const std::size_t at = batch.err.find(message, from);
            ASSERT_NE(at, std::string::npos) << message;
            from = at;
            ++warned;
        }
    }
    EXPECT_GT(warned, 100u);
}

}  // namespace
