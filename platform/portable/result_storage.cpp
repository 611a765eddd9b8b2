/*
 * Gives each thread three separate answer buffers, picked by the export's value.
 */
#include "platform/result_storage.h"

namespace kelvoran {

namespace {
thread_local WideChar result_texts[3][kResultTextUnits];
}

WideChar* ResultTextOf(Export which) { return result_texts[static_cast<int>(which)]; }

}  // namespace kelvoran
