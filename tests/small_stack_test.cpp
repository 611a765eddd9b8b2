// The largest inputs on a thread with the small stack of a handheld device.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <string>
#include <vector>

#include "bad_inputs.h"

namespace {

using kelvoran::testing::BadInput;
using kelvoran::testing::Lookup;
using kelvoran::testing::Utf8;

constexpr std::size_t kStackBytes = 64 * 1024;

struct SmallStackRun {
    std::vector<const BadInput*> inputs;
    std::vector<std::string> answers;
    std::size_t stack_bytes = 0;
};

void* AnswerAll(void* argument) {
    auto& run = *static_cast<SmallStackRun*>(argument);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &run.stack_bytes);
        pthread_attr_destroy(&attributes);
    }
    for (const BadInput* input : run.inputs) run.answers.push_back(Utf8(kelvoran::testing::Call(*input)));
    return nullptr;
}

TEST(SmallStack, LargestInputsOnA64KilobyteStack) {
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer raises every thread's stack to its own minimum (TLS + 128 KB), so no
    // thread here has 64 KB; the ci and asan suites run this test on a true 64 KB stack.
    GTEST_SKIP() << "the thread sanitizer enlarges small thread stacks";
#endif
    SmallStackRun run;
    bool lookups_seen[3] = {};
    for (const BadInput& input : kelvoran::testing::BadInputs()) {
        const bool large = input.text && input.text->size() > kelvoran::testing::kLargeUnits;
        if (large || input.lookup == Lookup::kFoodPicker) {
            run.inputs.push_back(&input);
            lookups_seen[static_cast<int>(input.lookup)] = true;
        }
    }
    ASSERT_TRUE(lookups_seen[0] && lookups_seen[1] && lookups_seen[2]) << "every export on the small stack";
    run.answers.reserve(run.inputs.size());

    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackBytes), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, AnswerAll, &run), 0);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);

    EXPECT_EQ(run.stack_bytes, kStackBytes);
    ASSERT_EQ(run.answers.size(), run.inputs.size());
    for (std::size_t i = 0; i < run.inputs.size(); ++i) {
        EXPECT_EQ(run.answers[i], run.inputs[i]->answer) << run.inputs[i]->what;
    }
}

}  // namespace
