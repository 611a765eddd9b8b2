// FoodPickerText against the reference model, for any text, null and any start.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_call.h"
#include "fuzz/reference_model.h"
#include "lookup/food_picker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvoran::fuzz::CheckSearch("FoodPickerText", FoodPickerText, kelvoran::reference::FoodPickerTextAnswer, data,
                                size);
    return 0;
}
