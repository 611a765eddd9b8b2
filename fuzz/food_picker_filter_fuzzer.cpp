// FoodPickerFilter against the reference model, for any query, null and any start.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_call.h"
#include "fuzz/reference_model.h"
#include "lookup/food_picker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kelvoran::fuzz::CheckSearch("FoodPickerFilter", FoodPickerFilter, kelvoran::reference::FoodPickerFilterAnswer, data,
                                size);
    return 0;
}
