// Where each export keeps its latest answer. Linux builds hold one set per
// thread; the Windows module one set per process.
#pragma once

#include "platform/text_routines.h"

namespace kelvoran {

inline constexpr int kResultTextUnits = 3000;

enum class Export { kFoodPicker, kFoodPickerText, kFoodPickerFilter };

WideChar* ResultTextOf(Export which);

}  // namespace kelvoran
