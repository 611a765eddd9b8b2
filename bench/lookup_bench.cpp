// The three lookups against peers doing the same search over the same
// records. Run through bench/ratios.py for the table of ratios.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "heap_counter.h"
#include "food_data/food_facts.h"
#include "host/utf.h"
#include "lookup/food_picker.h"
#include "peers.h"

namespace kelvoran::bench {
namespace {

// One text search, run against the library and all three peers. The texts stay in UTF-8, which the
// peers take as it is; the library's benchmark widens them first.
struct TextCase {
    const char* name;
    const char* text;
    bool absent;  // contained in no record: every record is tested
};

// 4 and 55 bytes; the long one differs from record 6 only in its last figure.
const TextCase kTextCases[] = {
    {"absent_short", "kcal", true},
    {"absent_long", "CannedFruit,Canned Crushed Pineapple,100g,53 cal,224 kJ", true},
    {"listing_common", "e", false},
    {"listing_rare", "mango", false},
};

// One filter query, in which a ';' closes each term. CheckCases counts those marks against terms
// and runs the query to test absent.
struct FilterCase {
    const char* name;
    const char* query;
    int terms;
    bool absent;
};

// The absent queries end in "kcal;", the text that kTextCases lists as contained in no record.
const FilterCase kFilterCases[] = {
    {"absent_1", "kcal;", 1, true},
    {"absent_5", "canned;fruit;100g;cal;kcal;", 5, true},
    {"absent_20",
     "canned;fruit;100g;cal;kj;juice;apple;pear;peach;sauce;syrup;light;sweet;dried;fresh;cream;ice;white;red;"
     "kcal;",
     20, true},
    {"listing_two_terms", "apple;juice;", 2, false},
};

// Returns an owning string: callers keep it in a local for as long as they use its c_str().
host::WideString Wide(const char* utf8) { return host::Utf8ToUtf16(utf8).value(); }

// The index that a hit text begins with, or kNoHit for "NOT FOUND!".
int HitIndex(const KelvoranWideChar* answer) {
    // The first character decides: a hit text starts with its index, so anything but a digit there
    // means no hit.
    if (answer[0] < u'0' || answer[0] > u'9') return kNoHit;
    int index = 0;
    // Stops at the first character that is no digit, the closing null included. An answer starting
    // "105" goes through 1 and 10 to 105.
    for (; *answer >= u'0' && *answer <= u'9'; ++answer) index = index * 10 + (*answer - u'0');
    return index;
}

// These two give the library's lookups the shape the templates below expect: a start index in, a
// hit index or kNoHit out. The answer text is parsed at once, so no pointer to it is kept.
int KelvoranText(const KelvoranWideChar* text, int start) { return HitIndex(FoodPickerText(text, start)); }
int KelvoranFilter(const KelvoranWideChar* query, int start) { return HitIndex(FoodPickerFilter(query, start)); }

// Every hit, resuming one past the previous one, as hosts list them.
template <typename Find>
int CountListing(Find find) {
    // With hits at 0, 7 and 9 this searches from 0, 1, 8 and 10 and returns 3: one search more
    // than there are hits. Find must therefore accept a start past the last record and answer
    // kNoHit.
    int hits = 0;
    for (int start = 0; (start = find(start)) != kNoHit; ++start) ++hits;
    return hits;
}

template <typename Find>
std::vector<int> Listing(Find find) {
    // The same walk as CountListing, but it keeps the indices for CheckCases to compare. Measure
    // uses the counting form, since a growing vector would add its own allocations to heap_allocs.
    std::vector<int> indices;
    for (int start = 0; (start = find(start)) != kNoHit; ++start) indices.push_back(start);
    return indices;
}

// One search from 0 for an absent text, the whole listing otherwise.
template <typename Find>
void Measure(benchmark::State& state, bool absent, Find find) {
    // Both the allocation count and the timing use this one closure, so they describe the same
    // work. For a listing, that is the whole walk, not a single search.
    const auto run = [&] { return absent ? find(0) : CountListing(find); };
    // Stands outside the timed loop, so its warm-up call and counted calls add nothing to the
    // time.
    state.counters["heap_allocs"] = AllocationsPerCall(run);
    // Without DoNotOptimize the compiler could drop a search whose result nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(run());
}

// Built together, each member from Records().
struct Peers {
    StrcasestrLoop strcasestr;
    SqliteTable sqlite;
    MemmemLimit memmem;
};

// Built on the first call, which CheckCases makes before any benchmark runs, so filling the table
// and the joined string is not timed.
Peers& ThePeers() {
    static Peers peers;
    return peers;
}

void RegisterTextCases() {
    for (const TextCase& c : kTextCases) {
        const std::string prefix = std::string("Text/") + c.name + "/";
        // The lambda runs later, from RunSpecifiedBenchmarks, and so holds its own copy of the
        // case. The name has the form Text/case/engine.
        benchmark::RegisterBenchmark((prefix + "kelvoran").c_str(), [c](benchmark::State& state) {
            // Converted ahead of Measure, so the widening is neither timed nor counted as an
            // allocation of the search.
            const host::WideString text = Wide(c.text);
            Measure(state, c.absent, [&](int start) { return KelvoranText(text.c_str(), start); });
        });
        benchmark::RegisterBenchmark((prefix + "strcasestr").c_str(), [c](benchmark::State& state) {
            Measure(state, c.absent, [&](int start) { return ThePeers().strcasestr.Find(c.text, start); });
        });
        benchmark::RegisterBenchmark((prefix + "sqlite").c_str(), [c](benchmark::State& state) {
            Measure(state, c.absent, [&](int start) { return ThePeers().sqlite.Find(c.text, start); });
        });
        benchmark::RegisterBenchmark((prefix + "memmem").c_str(), [c](benchmark::State& state) {
            Measure(state, c.absent, [&](int start) { return ThePeers().memmem.Find(c.text, start); });
        });
    }
}

// Filter queries are registered for the library alone; the peers search for one needle and have no
// notion of terms.
void RegisterFilterCases() {
    for (const FilterCase& c : kFilterCases) {
        benchmark::RegisterBenchmark(
            (std::string("Filter/") + c.name + "/kelvoran").c_str(), [c](benchmark::State& state) {
                const host::WideString query = Wide(c.query);
                Measure(state, c.absent, [&](int start) { return KelvoranFilter(query.c_str(), start); });
            });
    }
}

void BM_FoodPicker(benchmark::State& state) {
    // The record index comes from the Arg values given at registration: the first, a middle and
    // the last record.
    const auto index = static_cast<std::int32_t>(state.range(0));
    state.counters["heap_allocs"] = AllocationsPerCall([&] { return FoodPicker(index); });
    for (auto _ : state) benchmark::DoNotOptimize(FoodPicker(index));
}
BENCHMARK(BM_FoodPicker)->Name("Record/kelvoran")->Arg(0)->Arg(kFoodCount / 2)->Arg(kLastFoodIndex);

// The least a record answer costs: widen the record's bytes into a buffer.
void BM_PlainWiden(benchmark::State& state) {
    const std::string& record = Records()[static_cast<std::size_t>(state.range(0))];
    // The copy below is bounded by the record's closing null alone, so a record and that null must
    // fit in these 3000 units.
    KelvoranWideChar buffer[3000];
    for (auto _ : state) {
        const char* byte = record.c_str();
        // Makes the pointer opaque to the compiler, which then cannot work out the copy once and
        // reuse it for later rounds.
        benchmark::DoNotOptimize(byte);
        // The condition does the copying, closing null included, so the body is empty. The cast
        // keeps a byte such as 0xC3 at 0x00C3 instead of sign-extending it; UTF-8 is widened byte
        // by byte, not decoded.
        for (std::size_t i = 0; (buffer[i] = static_cast<unsigned char>(byte[i])) != 0; ++i) {
        }
        // This and ClobberMemory make the writes count as observed, so the copy cannot be removed
        // as dead.
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainWiden)->Name("Record/plain_widen")->Arg(0)->Arg(kLastFoodIndex);

// The cases must mean what their names say, and the peers must agree with
// the library, or the ratios compare different work.
bool CheckCases() {
    bool good = true;
    // Records a failure and lets the checks go on, so one run reports all the cases that are
    // wrong.
    const auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "kelvoran_bench: %s\n", what.c_str());
        good = false;
    };
    for (const TextCase& c : kTextCases) {
        const host::WideString text = Wide(c.text);
        const std::vector<int> expected = Listing([&](int start) { return KelvoranText(text.c_str(), start); });
        // Fails both ways: an absent text that has a hit, and a listing text that has none.
        if (c.absent != expected.empty()) fail(std::string("text case ") + c.name + " does not fit its name");
        Peers& peers = ThePeers();
        // Whole listings are compared, so a peer must find the same records in the same order,
        // resuming from the same starts.
        if (Listing([&](int start) { return peers.strcasestr.Find(c.text, start); }) != expected ||
            Listing([&](int start) { return peers.sqlite.Find(c.text, start); }) != expected ||
            Listing([&](int start) { return peers.memmem.Find(c.text, start); }) != expected) {
            fail(std::string("a peer disagrees with FoodPickerText in text case ") + c.name);
        }
    }
    for (const FilterCase& c : kFilterCases) {
        const host::WideString query = Wide(c.query);
        int terms = 0;
        // Adds 1 for each ';', so "apple;juice;" gives 2.
        for (const char* p = c.query; *p; ++p) terms += *p == ';';
        // One search from 0 settles whether there is any hit; no listing is needed.
        const bool none = KelvoranFilter(query.c_str(), 0) == kNoHit;
        if (terms != c.terms || none != c.absent) fail(std::string("filter case ") + c.name + " does not fit its name");
    }
    return good;
}

}  // namespace
}  // namespace kelvoran::bench

int main(int argc, char** argv) {
    using namespace kelvoran::bench;
    Records();  // taken from FoodPicker before anything is timed
    // A failed check ends the run before a benchmark is registered, so no figures come from unlike
    // work.
    if (!CheckCases()) return 1;
    RegisterTextCases();
    RegisterFilterCases();
    // Initialize takes the flags it knows out of argv, so whatever is left for the next check is
    // unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
