// FoodPicker against the reference model, for any index.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_call.h"
#include "fuzz/reference_model.h"
#include "lookup/food_picker.h"

// Decodes the bytes into a call and aborts through CheckAnswer unless FoodPicker answers the start
// as the model does; the text reaches only the report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kelvoran::fuzz::FuzzCall call = kelvoran::fuzz::DecodeCall(data, size);
    kelvoran::fuzz::CheckAnswer("FoodPicker", call, FoodPicker(call.start),
                                kelvoran::reference::FoodPickerAnswer(call.start));
    return 0;
}
