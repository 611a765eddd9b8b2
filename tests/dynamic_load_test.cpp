// A host that loads the library at run time, as plug-in hosts do: it must load
// with dlopen (its per-thread answers must not need static TLS) and answer by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "answers.h"

namespace {

using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

TEST(DynamicLoad, LoadsWithDlopenAndAnswersByName) {
    void* library = dlopen(KELVORAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Picker = const KelvoranWideChar* (*)(std::int32_t);
    using Search = const KelvoranWideChar* (*)(const KelvoranWideChar*, std::int32_t);
    const auto picker = reinterpret_cast<Picker>(dlsym(library, "FoodPicker"));
    const auto text = reinterpret_cast<Search>(dlsym(library, "FoodPickerText"));
    const auto filter = reinterpret_cast<Search>(dlsym(library, "FoodPickerFilter"));
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(Utf8(picker(2224)), "Spreads,Wild Honey,100g,286 cal,1201 kJ");
    EXPECT_EQ(Utf8(text(Wide("pineapple").c_str(), 1)), "6-CannedFruit,Canned Crushed Pineapple,100g,53 cal,223 kJ");
    EXPECT_EQ(Utf8(filter(Wide("juice;apple;").c_str(), 1043)), "1043-(Fruit)Juices,Apple Juice,100ml,46 cal,193 kJ");
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
