// Where the time of a search that finds nothing goes: ContainsNoCase over
// every record, and the same loop with one or more of its steps left out.
// Built from the library's own objects, so that every step is the
// library's code; the lookups never leave a step out.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <string>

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
