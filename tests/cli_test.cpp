// The kelvoran command end to end: the built binary, its output, messages and exit status.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "answers.h"
#include "food_data/food_catalogue.h"
#include "plain_scan.h"

extern char** environ;

namespace {

using kelvoran::testing::HitText;
using kelvoran::testing::Utf8;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command with the arguments; with close_output, the reader of its stdout goes away at once.
Outcome RunKelvoran(const std::vector<std::string>& arguments, bool close_output = false) {
    std::vector<char*> argv = {const_cast<char*>(KELVORAN_CLI)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    for (const int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KELVORAN_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (close_output) close(out_pipe[0]);

    Outcome outcome;
    std::array<pollfd, 2> fds = {{{close_output ? -1 : out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
    std::string* sinks[] = {&outcome.out, &outcome.err};
    while (spawned == 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
        if (poll(fds.data(), fds.size(), -1) < 0) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    int wait_status = 0;
    if (spawned == 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
        outcome.status = WEXITSTATUS(wait_status);
    }
    return outcome;
}

std::string Record(int index) { return Utf8(FoodPicker(index)); }

// What --raw prints for a listing of these indices.
std::string RawListing(const std::vector<int>& indices) {
    std::string out;
    for (const int i : indices) out += HitText(i, Record(i)) + "\n";
    return out;
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

constexpr const char* kUsageLine = "usage: kelvoran {get|find|filter|categories|help} [options] [arguments]\n";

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
        {{"find", "--first", "--raw", "apple"}, "0-CannedFruit,Applesauce,100g,62 cal,260 kJ\n"},
        {{"find", "apple", "--from", "1", "--first", "--raw"},
         "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ\n"},
        {{"find", "apple", "--limit", "2", "--raw"},
         "0-CannedFruit,Applesauce,100g,62 cal,260 kJ\n6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ\n"},
        {{"find", "cal", "--from", "2224", "--raw"}, "2224-Spreads,Wild Honey,100g,286 cal,1201 kJ\n"},
        // UTF-8 in, letter case ignored for the accented letter too, UTF-8 out.
        {{"find", "R\u00D6STI", "--raw", "--exact"}, "154-PotatoProducts,R\u00F6sti,100g,138 cal,580 kJ\n"},
        {{"find", "pig\u2019s tail", "--json"},
         "{\"index\":680,\"category\":\"Pork\",\"food\":\"Pig\u2019s Tail\",\"portion\":\"100g\",\"kcal\":396,"
         "\"kJ\":1663}\n"},
        {{"filter", "cod liver;oil;", "--first", "--raw", "--from", "1751"},
         "1751-Oils&Fats,Cod Liver Oil,100ml,1000 cal,4200 kJ\n"},
        {{"--version"}, "kelvoran 1.0.0.1\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunKelvoran(c.arguments);
        EXPECT_EQ(outcome.status, 0) << c.arguments.front() << " " << c.arguments.back();
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(KelvoranCommand, ListsExactlyWhatAPlainScanFinds) {
    using kelvoran::testing::PlainFilter;
    using kelvoran::testing::PlainFind;
    EXPECT_EQ(RunKelvoran({"find", "e", "--raw", "--exact"}).out, RawListing(PlainFind("e")));
    EXPECT_EQ(RunKelvoran({"find", "e", "--raw"}).out, RawListing(PlainFind("e")));
    EXPECT_EQ(RunKelvoran({"find", "JUICE", "--raw", "--from", "-5"}).out, RawListing(PlainFind("juice")));
    EXPECT_EQ(RunKelvoran({"filter", "juice;apple;", "--raw"}).out, RawListing(PlainFilter("juice;apple;")));
    // Text after the last ';' is no term.
    EXPECT_EQ(RunKelvoran({"filter", "raisin;bran;crunch", "--raw"}).out, RawListing(PlainFilter("raisin;bran;")));

    // Both repeated records are listed, each once.
    const Outcome repeated = RunKelvoran({"filter", "raisin bran crunch;", "--raw"});
    EXPECT_NE(repeated.out.find(HitText(1454, Record(1454)) + "\n" + HitText(1455, Record(1455)) + "\n"),
              std::string::npos);

    const Outcome table = RunKelvoran({"find", "e"});
    EXPECT_EQ(LineCount(table.out), PlainFind("e").size() + 1);  // a header line, then one line a record
    const Outcome json = RunKelvoran({"filter", "juice;apple;", "--json"});
    EXPECT_EQ(LineCount(json.out), PlainFilter("juice;apple;").size());
    EXPECT_EQ(json.out.rfind("{\"index\":", 0), 0u);
}

TEST(KelvoranCommand, CategoriesFollowTheCatalogue) {
    const Outcome json = RunKelvoran({"categories", "--json"});
    ASSERT_EQ(json.status, 0);
    std::string expected;
    for (const kelvoran::FoodCategory& c : kelvoran::FoodCatalogue) {
        expected += "{\"category\":\"" + std::string(c.label) + "\",\"first\":" + std::to_string(c.first) +
                    ",\"last\":" + std::to_string(c.last) + ",\"records\":" + std::to_string(c.last - c.first + 1) +
                    ",\"100g\":" + std::to_string(c.gram_portions) + ",\"100ml\":" +
                    std::to_string(c.millilitre_portions) + "}\n";
    }
    EXPECT_EQ(json.out, expected);

    const Outcome table = RunKelvoran({"categories"});
    EXPECT_EQ(LineCount(table.out), 45u);
    EXPECT_NE(table.out.find("\nOatmeal,Muesli&Cereals "), std::string::npos);
}

TEST(KelvoranCommand, NothingFoundExitsOneNamingWhatWasAsked) {
    const struct {
        std::vector<std::string> arguments;
        std::string out;
        std::string err;
    } cases[] = {
        {{"find", "zzqx"}, "", "kelvoran: no food contains 'zzqx'\n"},
        {{"find", "apple", "--from", "2225"}, "", "kelvoran: no food contains 'apple' from index 2225\n"},
        {{"find", "Pig's", "--exact"}, "", "kelvoran: no food contains 'Pig's'\n"},  // the record has ’, not '
        {{"filter", "juice;zzqx;"}, "", "kelvoran: no food matches the query 'juice;zzqx;'\n"},
        {{"get", "2225"}, "", "kelvoran: index 2225 is out of range (0 to 2224)\n"},
        {{"get", "-1", "--raw"}, "", "kelvoran: index -1 is out of range (0 to 2224)\n"},
        // What is in range is still printed.
        {{"get", "0", "2147483647", "--raw"},
         "CannedFruit,Applesauce,100g,62 cal,260 kJ\n",
         "kelvoran: index 2147483647 is out of range (0 to 2224)\n"},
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
        {{"categories", "--raw"}, "--raw does not apply to categories"},
        {{"find", "\xFF"}, "TEXT is not valid UTF-8"},
        {{"filter", "a\xC3;"}, "QUERY is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunKelvoran(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "kelvoran: " + c.message + "\n" + kUsageLine);
    }
}

TEST(KelvoranCommand, HelpForEachCommand) {
    for (const std::string command : {"get", "find", "filter", "categories"}) {
        const Outcome outcome = RunKelvoran({command, "--help"});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out.rfind("usage: kelvoran " + command, 0), 0u) << outcome.out;
    }
    const Outcome general = RunKelvoran({"--help"});
    EXPECT_EQ(general.status, 0);
    EXPECT_EQ(general.out.rfind(kUsageLine, 0), 0u);
}

TEST(KelvoranCommand, ABrokenPipeEndsQuietly) {
    const Outcome outcome = RunKelvoran({"find", "e"}, /*close_output=*/true);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
