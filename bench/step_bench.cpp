// Where the time of a search goes: ContainsNoCase over every record, as a
// search that finds nothing runs it, and the calls of a listing by
// resumption, each with one or more of its steps left out. Built from the
// library's own objects, so that every step is the library's code; the
// lookups never leave a step out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "lookup/text_boundary.h"

namespace kelvoran::bench {
namespace {

// The absent texts of lookup_bench.cpp, already narrowed.
const struct {
    const char* name;
    const char* needle;
} kNeedles[] = {
    {"absent_short", "kcal"},
    {"absent_long", "CannedFruit,Canned Crushed Pineapple,100g,53 cal,224 kJ"},
};

struct Steps {
    const char* name;
    bool upper_case_needle;
    bool upper_case_copy;
    bool search;
};

// The record copy is always made: every other step works on it.
constexpr Steps kStepSets[] = {
    {"copy", false, false, false},
    {"copy+needle", true, false, false},
    {"copy+needle+record", true, true, false},
    {"copy+record+search", false, true, true},
    {"copy+needle+record+search", true, true, true},
};

using SearchArea = char[kLongestRecord + 1];  // as FoodPickerText holds it

int CountHolding(const Steps& steps, SearchArea& needle, std::size_t needle_length, RecordWorkArea& work_area) {
    int holding = 0;
    for (std::int32_t index = 0; index <= kLastFoodIndex; ++index) {
        const std::size_t length = CopyRecord(index, work_area);
        if (steps.upper_case_needle) platform::UpperCaseAnsi(needle, needle_length, sizeof needle);
        if (steps.upper_case_copy) platform::UpperCaseAnsi(work_area, length, sizeof work_area);
        if (steps.search) {
            holding += platform::FindAnsi(work_area, length, sizeof work_area, needle, needle_length) != nullptr;
        }
    }
    return holding;
}

// The steps as the lookups run them, through ContainsNoCase.
int CountHoldingAsLookups(SearchArea& needle, std::size_t needle_length, RecordWorkArea& work_area) {
    int holding = 0;
    for (std::int32_t index = 0; index <= kLastFoodIndex; ++index) {
        holding += ContainsNoCase(index, needle, needle_length, work_area);
    }
    return holding;
}

// The steps of one FoodPickerText call, as a listing by resumption makes
// them, each set with the steps before it: the argument narrowed and copied
// into the search area, "NOT FOUND!" written, the scan to the hit, the hit
// text. The export adds only its call and its start-index tests.
enum class CallSteps { kNarrow, kAnswer, kScan, kHit };

constexpr struct {
    const char* name;
    CallSteps last;
} kCallStepSets[] = {
    {"narrow+copy", CallSteps::kNarrow},
    {"narrow+copy+answer", CallSteps::kAnswer},
    {"narrow+copy+answer+scan", CallSteps::kScan},
    {"narrow+copy+answer+scan+hit", CallSteps::kHit},
};

// The listing of the records that hold text, as FoodPickerText gives it.
std::vector<std::int32_t> Hits(const WideChar* text) {
    std::vector<std::int32_t> hits;
    for (std::int32_t start = 0; start <= kLastFoodIndex; ++start) {
        NarrowScratch<kLongestRecord * 2> scratch;
        const NarrowedText narrowed = NarrowText(text, scratch);
        SearchArea needle;
        CopyText(needle, narrowed.text, narrowed.length);
        RecordWorkArea work_area;
        while (start <= kLastFoodIndex && !ContainsNoCase(start, needle, narrowed.length, work_area)) ++start;
        if (start <= kLastFoodIndex) hits.push_back(start);
    }
    return hits;
}

int ListWithSteps(CallSteps last, const WideChar* text, const std::vector<std::int32_t>& hits) {
    int listed = 0;
    WideChar* const result = ResultTextOf(Export::kFoodPickerText);
    std::int32_t start = 0;
    for (const std::int32_t hit : hits) {
        NarrowScratch<kLongestRecord * 2> scratch;
        const NarrowedText narrowed = NarrowText(text, scratch);
        SearchArea needle;
        CopyText(needle, narrowed.text, narrowed.length);
        benchmark::DoNotOptimize(needle);
        if (last >= CallSteps::kAnswer) WriteAnswer(result, kNotFound);
        std::int32_t found = hit;
        if (last >= CallSteps::kScan) {
            RecordWorkArea work_area;
            for (found = start; !ContainsNoCase(found, needle, narrowed.length, work_area); ++found) {
            }
        }
        if (last >= CallSteps::kHit) {
            IndexTextArea index_text;
            FormatHit(result, found, index_text);
        }
        benchmark::ClobberMemory();
        listed += found == hit;
        start = hit + 1;
    }
    return listed;
}

void RegisterListing() {
    static const WideChar kText[] = u"e";  // the common listing of lookup_bench.cpp
    static const std::vector<std::int32_t> hits = Hits(kText);
    for (const auto& steps : kCallStepSets) {
        benchmark::RegisterBenchmark((std::string("Steps/listing_common/") + steps.name).c_str(),
                                     [steps](benchmark::State& state) {
                                         for (auto _ : state) {
                                             benchmark::DoNotOptimize(ListWithSteps(steps.last, kText, hits));
                                         }
                                     });
    }
}

void Register() {
    for (const auto& n : kNeedles) {
        const std::string prefix = std::string("Steps/") + n.name + "/";
        for (const Steps& steps : kStepSets) {
            benchmark::RegisterBenchmark((prefix + steps.name).c_str(), [n, steps](benchmark::State& state) {
                SearchArea needle;
                const std::size_t length = std::strlen(n.needle);
                std::memcpy(needle, n.needle, length + 1);
                RecordWorkArea work_area;
                for (auto _ : state) {
                    benchmark::DoNotOptimize(CountHolding(steps, needle, length, work_area));
                    benchmark::ClobberMemory();
                }
            });
        }
        benchmark::RegisterBenchmark((prefix + "ContainsNoCase").c_str(), [n](benchmark::State& state) {
            SearchArea needle;
            const std::size_t length = std::strlen(n.needle);
            std::memcpy(needle, n.needle, length + 1);
            RecordWorkArea work_area;
            for (auto _ : state) {
                benchmark::DoNotOptimize(CountHoldingAsLookups(needle, length, work_area));
                benchmark::ClobberMemory();
            }
        });
    }
}

}  // namespace
}  // namespace kelvoran::bench

int main(int argc, char** argv) {
    kelvoran::bench::Register();
    kelvoran::bench::RegisterListing();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
