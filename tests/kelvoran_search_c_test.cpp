// The host library's C interface as a ctypes or C host calls it: buffers, limits and refusals.
#include <gtest/gtest.h>

#include "answers.h"
#include "host/kelvoran_search.h"

namespace {

using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

TEST(KelvoranSearchC, RanksIntoTheCallersBuffer) {
    std::int32_t indices[3] = {-7, -7, -7};
    const std::int32_t total = KelvoranRankedSearch(Wide("apple pie").c_str(), 0, KELVORAN_FIELD_RECORD, indices, 2);
    EXPECT_GT(total, 2);
    EXPECT_EQ(Utf8(FoodPicker(indices[0])), "Cakes&Pies,Apple Pie,100g,237 cal,995 kJ");
    EXPECT_EQ(indices[2], -7);  // nothing past capacity
    EXPECT_EQ(KelvoranRankedSearch(Wide("apple pie").c_str(), 0, KELVORAN_FIELD_RECORD, nullptr, 0), total);

    EXPECT_EQ(KelvoranRankedSearch(nullptr, 0, KELVORAN_FIELD_RECORD, indices, 3), -1);
    EXPECT_EQ(KelvoranRankedSearch(Wide("a").c_str(), 0, 3, indices, 3), -1);
    EXPECT_EQ(KelvoranRankedSearch(Wide("a").c_str(), 0, KELVORAN_FIELD_NAME, nullptr, 3), -1);
}

TEST(KelvoranSearchC, UnknownWordsFitOrAreCut) {
    const auto text = Wide("beef zzxq qqzz");
    KelvoranWideChar out[16];
    EXPECT_EQ(KelvoranUnknownWords(text.c_str(), KELVORAN_FIELD_RECORD, out, 16), 10);
    EXPECT_EQ(Utf8(out), "zzxq\nqqzz\n");
    EXPECT_EQ(KelvoranUnknownWords(text.c_str(), KELVORAN_FIELD_RECORD, out, 4), 10);
    EXPECT_EQ(Utf8(out), "zzx");
    EXPECT_EQ(KelvoranUnknownWords(Wide("apple").c_str(), KELVORAN_FIELD_RECORD, out, 16), 0);
    EXPECT_EQ(Utf8(out), "");
    EXPECT_EQ(KelvoranUnknownWords(nullptr, KELVORAN_FIELD_RECORD, out, 16), -1);
}

TEST(KelvoranSearchC, SplitsRecordsWithTheirCommas) {
    std::int32_t fields[7] = {};
    const auto record = Wide("Pastries,Breads&Rolls,Apple Pie,100g,237 cal,995 kJ");
    ASSERT_EQ(KelvoranSplitRecord(record.c_str(), fields), 1);
    EXPECT_EQ(fields[0], 21);
    EXPECT_EQ(fields[1], 22);
    EXPECT_EQ(fields[2], 9);
    EXPECT_EQ(fields[3], 32);
    EXPECT_EQ(fields[4], 4);
    EXPECT_EQ(fields[5], 237);
    EXPECT_EQ(fields[6], 995);
    EXPECT_EQ(KelvoranSplitRecord(Wide("Out of range").c_str(), fields), 0);
    EXPECT_EQ(KelvoranSplitRecord(nullptr, fields), 0);
}

}  // namespace
