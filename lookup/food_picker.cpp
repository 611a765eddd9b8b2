/*
 * Turns an index into its record, widened through a stack buffer and written to this export's
 * result text, or answers a fixed text outside the table.
 */
#include "lookup/food_picker.h"

#include "lookup/text_boundary.h"

using namespace kelvoran;

extern "C" const WideChar* FoodPicker(std::int32_t index) {
    WideChar* result = ResultTextOf(Export::kFoodPicker);
    if (index < 0 || index > kLastFoodIndex) {
        WriteAnswer(result, kOutOfRange);
        return result;
    }
    WideChar scratch[kLongestRecord + 1];
    const std::size_t length = FoodRecordLength[index];
    WriteAnswer(result, WidenText(FoodTable[index], length, scratch), length);
    return result;
}
