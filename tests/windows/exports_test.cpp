// The three exports as a Windows host reaches them: by name and by ordinal.
#include <gtest/gtest.h>

#include <string>

#include "windows_host.h"

namespace {

using namespace kelvoran::windows_testing;

TEST(Exports, NameAndOrdinalReachTheSameFunction) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr) << "load error " << module.load_error();
    const struct {
        const char* name;
        WORD ordinal;
    } exports[] = {{"FoodPicker", 1}, {"FoodPickerText", 2}, {"FoodPickerFilter", 3}};
    for (const auto& e : exports) {
        const FARPROC by_name = GetProcAddress(module.handle(), e.name);
        EXPECT_NE(by_name, nullptr) << e.name;
        EXPECT_EQ(by_name, GetProcAddress(module.handle(), MAKEINTRESOURCEA(e.ordinal))) << e.name;
    }
}

TEST(Exports, NothingElseIsExported) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    for (const WORD ordinal : {0, 4, 5, 88, 644}) {
        EXPECT_EQ(GetProcAddress(module.handle(), MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
    }
    for (const char* name : {"_FoodPicker", "foodpicker", "FoodPicker@4", "DllMain", "DllRegisterServer",
                             "DllUnregisterServer", "KelvoranStartUp", "memcpy", "strcmp"}) {
        EXPECT_EQ(GetProcAddress(module.handle(), name), nullptr) << name;
    }
}

TEST(Exports, GiveTheMainExamplesByName) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    ExpectTheMainExamples(Lookups::ByName(module.handle()));
}

TEST(Exports, GiveTheMainExamplesByOrdinal) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    ExpectTheMainExamples(Lookups::ByOrdinal(module.handle()));
}

// A character beyond the first plane is one the ANSI code page lacks, and no
// record holds what it narrows to.
TEST(Exports, TextsBeyondTheFirstPlaneMatchNoRecord) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    const Lookups lookups = Lookups::ByName(module.handle());
    ASSERT_TRUE(lookups.complete());
    for (const std::wstring text : {L"\U0001F34E", L"Apple\U0001F34E", L"\U0001F34Esauce"}) {
        EXPECT_EQ(Utf8(lookups.food_picker_text(text.c_str(), 0)), "NOT FOUND!") << Utf8(text.c_str());
        EXPECT_EQ(Utf8(lookups.food_picker_filter((L"apple;" + text + L";").c_str(), 0)), "NOT FOUND!")
            << Utf8(text.c_str());
    }
}

// The module imports nothing for thread-local storage, so each export has one
// answer for the whole process: a host serialises calls to the same export.
TEST(Exports, EachExportKeepsOneAnswerForTheWholeProcess) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    const Lookups lookups = Lookups::ByName(module.handle());
    ASSERT_TRUE(lookups.complete());

    const KelvoranWideChar* first = lookups.food_picker(0);
    const KelvoranWideChar* other_thread_answer = nullptr;
    ASSERT_TRUE(RunOnNewThread([&] { other_thread_answer = lookups.food_picker(2224); }));

    EXPECT_EQ(other_thread_answer, first);
    EXPECT_EQ(Utf8(first), "Spreads,Wild Honey,100g,286 cal,1201 kJ");

    // The three exports do not share their answers.
    const KelvoranWideChar* text_answer = lookups.food_picker_text(L"pine", 0);
    const KelvoranWideChar* filter_answer = lookups.food_picker_filter(L"juice;", 0);
    EXPECT_NE(text_answer, first);
    EXPECT_NE(filter_answer, first);
    EXPECT_NE(filter_answer, text_answer);
    EXPECT_EQ(Utf8(first), "Spreads,Wild Honey,100g,286 cal,1201 kJ");
    EXPECT_EQ(Utf8(text_answer), "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ");
}

}  // namespace
