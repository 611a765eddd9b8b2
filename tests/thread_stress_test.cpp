// Sixteen threads call all three exports at once, each with its own queries, and every answer
// is the one computed beforehand on the main thread, also when read after the others have run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "food_data/food_facts.h"
#include "answers.h"
#include "plain_scan.h"

namespace {

using kelvoran::testing::HitText;
using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

// Plans the calls and their expected answers on the main thread, then lets the threads repeat
// those calls together and compare. Each thread only reads its entry of the plan and writes only
// its own slots of the result vectors, which the main thread reads after joining. An answer kept
// in storage that threads share would be overwritten by another thread's query and counted as
// wrong.
constexpr int kThreads = 16;
constexpr int kRounds = 150;

// One search with the answer it must give, already formatted as index, dash and record or as the
// text for no hit.
struct SearchCall {
    kelvoran::host::WideString text;
    std::int32_t start;
    std::u16string answer;
};

struct ThreadCalls {
    std::int32_t index;
    std::u16string record;
    SearchCall text;
    SearchCall filter;
};

// The indices must be in ascending order for the binary search. With hits at 3, 7 and 9, a start
// of 4 gives 7 and a start of 10 gives the text for no hit.
std::u16string FirstFrom(const std::vector<int>& indices, std::int32_t start) {
    const auto hit = std::lower_bound(indices.begin(), indices.end(), start);
    if (hit == indices.end()) return u"NOT FOUND!";
    return Wide(HitText(*hit, Utf8(FoodPicker(*hit))));
}

std::vector<ThreadCalls> PlanCalls() {
    const std::string texts[] = {"apple",      "juice", "CAL",        "e",     "100ml", "zzz",
                                 "R\u00F6sti", "pine",  "Pig\u2019s", "water", ",",     "kJ"};
    const std::string queries[] = {"apple;juice;", "canned;", "e;a;", "juice ;",       "",
                                   "100ml;0 cal;", "honey;",  ";;",   "potato;chips;", "nothing;here;"};
    std::vector<ThreadCalls> plan;
    for (int t = 0; t < kThreads; ++t) {
        // Threads 4, 9 and 14 are the ones that go past the end.
        ThreadCalls calls;
        // Some threads ask for indices outside the table.
        calls.index = t % 5 == 4 ? kelvoran::kFoodCount + t : (t * 139) % kelvoran::kFoodCount;
        // The assignment copies the text, so later calls cannot change the expectation. It comes
        // from the export itself, unlike the searches, whose hits come from the plain scans.
        calls.record = FoodPicker(calls.index);
        const std::string& text = texts[t % std::size(texts)];
        // Threads 6 and 13 start at -6 and -13. A negative start is expected to act like 0, hence
        // the max in the expected answer.
        const std::int32_t text_start = t % 7 == 6 ? -t : (t * 137) % kelvoran::kFoodCount;
        calls.text = {Wide(text), text_start, FirstFrom(kelvoran::testing::PlainFind(text), std::max(text_start, 0))};
        const std::string& query = queries[t % std::size(queries)];
        const std::int32_t query_start = (t * 89) % kelvoran::kFoodCount;
        calls.filter = {Wide(query), query_start, FirstFrom(kelvoran::testing::PlainFilter(query), query_start)};
        plan.push_back(calls);
    }
    return plan;
}

TEST(ThreadStress, SixteenThreadsGetTheirOwnRightAnswers) {
    const std::vector<ThreadCalls> plan = PlanCalls();
    // Sized before the threads start, so the vectors never reallocate, and writing to different
    // elements from different threads is no data race.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::string> first_wrong(kThreads);
    std::latch all_ready(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([&, t] {
            const ThreadCalls& calls = plan[t];
            const auto check = [&](const char* lookup, const char16_t* answer, const std::u16string& expected) {
                if (answer != expected) {
                    if (wrong[t]++ == 0) {
                        first_wrong[t] =
                            std::string(lookup) + " answered " + Utf8(answer) + ", expected " + Utf8(expected.c_str());
                    }
                }
            };
            // Without this wait the first threads could be done before the last ones had started,
            // and few calls would overlap.
            all_ready.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                // All three pointers are fetched before one is checked, so an export that
                // overwrote another's answer would show up as well.
                const char16_t* record = FoodPicker(calls.index);
                const char16_t* text_hit = FoodPickerText(calls.text.text.c_str(), calls.text.start);
                const char16_t* filter_hit = FoodPickerFilter(calls.filter.text.c_str(), calls.filter.start);
                std::this_thread::yield();  // let the other threads overwrite what they can
                check("FoodPicker", record, calls.record);
                check("FoodPickerText", text_hit, calls.text.answer);
                check("FoodPickerFilter", filter_hit, calls.filter.answer);
            }
        });
    }
    // Joining makes the threads' writes visible here, and destroying a thread that is still
    // joinable would end the process.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t << ": " << first_wrong[t];
    }
}

}  // namespace
