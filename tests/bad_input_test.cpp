// Inputs no host should send: every one gets its defined answer and leaves the caller's text alone.
#include <gtest/gtest.h>

#include "bad_inputs.h"

namespace {

using kelvoran::testing::BadInput;
using kelvoran::testing::BadInputs;
using kelvoran::testing::Utf8;

TEST(BadInput, EachGetsItsDefinedAnswer) {
    for (const BadInput& input : BadInputs()) {
        BadInput passed = input;  // the library gets a copy, so that a write into it shows
        EXPECT_EQ(Utf8(kelvoran::testing::Call(passed)), input.answer) << input.what;
        EXPECT_EQ(passed.text, input.text) << input.what << ": the caller's text changed";
    }
}

}  // namespace
