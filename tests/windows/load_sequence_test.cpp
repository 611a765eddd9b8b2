// Load and unload: the module registers with the class library, and releases
// itself again, in a fixed order, and its lookups never depend on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stand_ins/class_library_stand_in.h"
#include "windows_host.h"

namespace {

using namespace kelvoran::windows_testing;
using kelvoran::class_library::ModuleState;
using kelvoran::stand_in::ClassLibraryCall;

// Loads and unloads the module against a class library that logs the calls it receives, then
// checks their order, arguments and answers. Calls copies the log, so a test can hold what
// happened at load beside what unload added, and Ordinals reduces it to the sequence. The fixture
// clears the failure setting and the log before each test; a test that wants a failing step has to
// name it before it constructs LoadedModule, because the calls are made during the load.
std::vector<ClassLibraryCall> Calls() {
    const ClassLibraryCall* calls = nullptr;
    const int count = StandInCalls(&calls);
    return {calls, calls + count};
}

// Order and repeats are kept, so comparing with a fixed list also catches an extra or missing
// call.
std::vector<int> Ordinals(const std::vector<ClassLibraryCall>& calls) {
    std::vector<int> ordinals;
    for (const auto& call : calls) ordinals.push_back(call.ordinal);
    return ordinals;
}

// The log holds addresses as integers, and this brings pointers into the same form.
std::uintptr_t Bits(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// Whether the address lies in the module's mapped image, its static data included.
bool InImage(HMODULE module, std::uintptr_t address) {
    // A module handle is the address the image is mapped at. The DOS header there gives the offset
    // of the NT headers, whose SizeOfImage bounds the range; the end address itself is outside.
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return address >= Bits(base) && address < Bits(base) + nt->OptionalHeader.SizeOfImage;
}

class LoadSequence : public ::testing::Test {
  protected:
    void SetUp() override {
        TellStandIn(nullptr);
        // The tests compare the log from its first entry, so calls left by an earlier test would
        // shift all the positions.
        StandInReset();
    }
    // The setting is an environment variable of the whole process and would otherwise carry over
    // into later tests.
    void TearDown() override { TellStandIn(nullptr); }
    static void TellStandIn(const char* failure) {
        // A null value deletes the variable.
        SetEnvironmentVariableA(kelvoran::stand_in::kFailVariable, failure);
    }
};

TEST_F(LoadSequence, LoadAndUnloadCallTheClassLibraryInOrder) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr) << "load error " << module.load_error();
    std::vector<ClassLibraryCall> calls = Calls();
    // Fatal on purpose: the checks below index the first four calls.
    ASSERT_EQ(Ordinals(calls), (std::vector<int>{644, 655, 315, 88}));

    EXPECT_EQ(calls[0].answer, Bits(StandInModuleState()));
    // This address is the thread through the sequence: the same record goes to 655, then to 88,
    // and at unload to 699.
    const std::uintptr_t record = calls[1].arguments[0];
    EXPECT_TRUE(InImage(module.handle(), record)) << "the extension-module record is not static data";
    EXPECT_EQ(calls[1].arguments[1], Bits(module.handle()));
    EXPECT_EQ(calls[1].arguments[2], 1u) << "the extension-module record was not all zero at load";
    EXPECT_EQ(calls[2].arguments[0], 64u);
    // Must not be zero, or the next comparison could hold with no memory allocated.
    ASSERT_NE(calls[2].answer, 0u);
    EXPECT_EQ(calls[3].arguments[0], calls[2].answer);  // constructed in the memory allocated
    EXPECT_EQ(calls[3].arguments[1], record);
    EXPECT_EQ(calls[3].arguments[2], 0u);

    module.Unload();
    calls = Calls();
    // The log was not reset, so unloading shows as exactly one more entry.
    ASSERT_EQ(Ordinals(calls), (std::vector<int>{644, 655, 315, 88, 699}));
    EXPECT_EQ(calls[4].arguments[0], record);
    EXPECT_EQ(calls[4].arguments[1], 0u);
}

TEST_F(LoadSequence, PreInitialisationMovesBothListHeadsAside) {
    ModuleState* state = StandInModuleState();
    // Both lists must start out filled; otherwise the null heads after the load would prove
    // nothing.
    ASSERT_NE(state->run_time_classes.head, nullptr);
    ASSERT_NE(state->class_factories.head, nullptr);

    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    EXPECT_EQ(state->run_time_classes.head, nullptr);
    EXPECT_EQ(state->run_time_classes.moved_head, StandInRegisteredRunTimeClasses());
    EXPECT_EQ(state->class_factories.head, nullptr);
    EXPECT_EQ(state->class_factories.moved_head, StandInRegisteredClassFactories());

    // At unload the pre-initialisation entry leaves the state record alone.
    module.Unload();
    EXPECT_EQ(state->run_time_classes.head, nullptr);
    // Moving the heads a second time would put the null head over the saved one, and both lists
    // would be lost.
    EXPECT_EQ(state->run_time_classes.moved_head, StandInRegisteredRunTimeClasses());
    EXPECT_EQ(state->class_factories.head, nullptr);
    EXPECT_EQ(state->class_factories.moved_head, StandInRegisteredClassFactories());
}

TEST_F(LoadSequence, FailingInitialisationFailsTheLoad) {
    TellStandIn("init");
    {
        // The inner scope ends the failed module's life before the log is read.
        LoadedModule module;
        EXPECT_EQ(module.handle(), nullptr);
        EXPECT_EQ(module.load_error(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    }
    // Nothing is allocated or constructed; the loader then detaches the module it could not load.
    const std::vector<ClassLibraryCall> calls = Calls();
    ASSERT_EQ(Ordinals(calls), (std::vector<int>{644, 655, 699}));
    // An answer of 0 from 655 is what makes the load fail, so 315 and 88 are not reached.
    EXPECT_EQ(calls[1].answer, 0u);
    // The detach hands over the same record even though its initialisation failed.
    EXPECT_EQ(calls[2].arguments[0], calls[1].arguments[0]);
    EXPECT_EQ(GetModuleHandleW(kModuleFile), nullptr);

    // The failed load left nothing behind.
    TellStandIn(nullptr);
    // Drops the three calls of the failed load, so the sequence below belongs to the second load
    // alone.
    StandInReset();
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    EXPECT_EQ(Ordinals(Calls()), (std::vector<int>{644, 655, 315, 88}));
}

TEST_F(LoadSequence, FailingAllocationStillLoadsAndTheLookupsAnswerTheSame) {
    TellStandIn("alloc");
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr) << "load error " << module.load_error();
    std::vector<ClassLibraryCall> calls = Calls();
    // With no memory from 315 there is nothing to construct in, so 88 is skipped, yet the load
    // succeeds.
    ASSERT_EQ(Ordinals(calls), (std::vector<int>{644, 655, 315}));
    EXPECT_EQ(calls[2].answer, 0u);

    ExpectTheMainExamples(Lookups::ByName(module.handle()));
    ExpectTheMainExamples(Lookups::ByOrdinal(module.handle()));

    module.Unload();
    calls = Calls();
    ASSERT_EQ(Ordinals(calls), (std::vector<int>{644, 655, 315, 699}));
    // The release at unload does not depend on 88 having run; it gets the record that 655 was
    // given.
    EXPECT_EQ(calls[3].arguments[0], calls[1].arguments[0]);
}

TEST_F(LoadSequence, ThreadAttachAndDetachChangeNothing) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    const Lookups lookups = Lookups::ByName(module.handle());
    ASSERT_TRUE(lookups.complete());
    const std::vector<int> ordinals_at_load = Ordinals(Calls());
    // Copied by value, since a pointer would only compare the live state with itself later on.
    const ModuleState state_at_load = *StandInModuleState();
    const KelvoranWideChar* answer = lookups.food_picker(0);

    // A thread that only starts and ends, then one that uses the lookups.
    ASSERT_TRUE(RunOnNewThread([] {}));
    ASSERT_TRUE(RunOnNewThread([&] { ExpectTheMainExamples(lookups); }));

    EXPECT_EQ(Ordinals(Calls()), ordinals_at_load);
    const ModuleState state = *StandInModuleState();
    EXPECT_EQ(state.run_time_classes.head, state_at_load.run_time_classes.head);
    EXPECT_EQ(state.run_time_classes.moved_head, state_at_load.run_time_classes.moved_head);
    EXPECT_EQ(state.class_factories.head, state_at_load.class_factories.head);
    EXPECT_EQ(state.class_factories.moved_head, state_at_load.class_factories.moved_head);
    EXPECT_EQ(GetModuleHandleW(kModuleFile), module.handle());
    // Compares addresses, not texts: the export still answers from the same storage after another
    // thread has used it and ended.
    EXPECT_EQ(lookups.food_picker(0), answer);
    ExpectTheMainExamples(lookups);
}

}  // namespace
