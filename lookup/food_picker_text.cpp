#include "lookup/food_picker.h"
#include "lookup/text_boundary.h"

using namespace kelvoran;

namespace {
// A wide text of more units narrows to more bytes than the longest record,
// since even a surrogate pair narrows to one byte.
constexpr std::size_t kLongestContainedUnits = 2 * kLongestRecord;
}  // namespace

extern "C" const WideChar* FoodPickerText(const WideChar* text, std::int32_t start) {
    NarrowScratch<kLongestContainedUnits> scratch;
    const NarrowedText narrowed = NarrowText(text, scratch);
    // Large enough for any text that a record can contain; longer ones match nothing.
    char search_area[kLongestRecord + 1];
    const bool searchable = narrowed.text != nullptr && narrowed.length <= kLongestRecord;
    if (searchable) CopyText(search_area, narrowed.text, narrowed.length);

    WideChar* result = ResultTextOf(Export::kFoodPickerText);
    WriteAnswer(result, kNotFound);
    if (start > kLastFoodIndex || !searchable) return result;

    RecordWorkArea work_area;
    IndexTextArea index_text;
    for (std::int32_t index = ScanStart(start); index <= kLastFoodIndex; ++index) {
        if (ContainsNoCase(index, search_area, narrowed.length, work_area)) {
            FormatHit(result, index, index_text);
            return result;
        }
    }
    return result;
}
