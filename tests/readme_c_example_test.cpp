// The README's C example shows what each call answers; this checks that it does. A comment that
// ends in "..." shows the answer's beginning.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "answers.h"
#include "lookup/food_picker.h"

namespace {

using kelvoran::testing::Utf8;
using kelvoran::testing::Wide;

// Takes the first C block of the README, finds the calls in it with a regular expression, makes
// each call and compares its answer with the comment beside it. CodeBlock gives an empty string
// when there is no such block, which the test reports as a failure; a block that is never closed
// runs to the end of the text.
std::string CodeBlock(const std::string& text, const std::string& language) {
    const std::string fence = "```" + language + "\n";
    const std::size_t begin = text.find(fence);
    if (begin == std::string::npos) return "";
    const std::size_t from = begin + fence.size();
    return text.substr(from, text.find("```", from) - from);
}

TEST(ReadmeExamples, TheCExampleAnswersWhatItShows) {
    std::ifstream file(KELVORAN_README, std::ios::binary);
    std::stringstream readme;
    readme << file.rdbuf();
    const std::string block = CodeBlock(readme.str(), "c");
    ASSERT_FALSE(block.empty()) << "no C example in the README";
    // FoodPicker(1043) or FoodPickerText(u"apple", 1), then /* u"answer" */
    const std::regex call(
        R"re((FoodPicker|FoodPickerText|FoodPickerFilter)\((?:u"([^"]*)", )?(-?\d+)\);\s*/\* u"([^"]*)" \*/)re");
    int checked = 0;
    for (auto it = std::sregex_iterator(block.begin(), block.end(), call); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // FoodPicker calls have no text, so the optional second group takes no part in the match
        // and gives an empty string.
        const std::string export_name = m[1], text = m[2], shown = m[4];
        const auto index = static_cast<std::int32_t>(std::stol(m[3]));
        const KelvoranWideChar* answer = export_name == "FoodPicker" ? FoodPicker(index)
                                         : export_name == "FoodPickerText"
                                             ? FoodPickerText(Wide(text).c_str(), index)
                                             : FoodPickerFilter(Wide(text).c_str(), index);
        const std::string got = Utf8(answer);
        if (shown.ends_with("...")) {
            // The three dots are cut off before comparing, so only the part shown has to match.
            EXPECT_TRUE(got.starts_with(shown.substr(0, shown.size() - 3))) << m[0] << "\n" << got;
        } else {
            EXPECT_EQ(got, shown) << m[0];
        }
        ++checked;
    }
    // Calls written in another form are passed over by the pattern, so a minimum count catches a
    // README whose layout no longer fits it.
    EXPECT_GE(checked, 2);
}

}  // namespace
