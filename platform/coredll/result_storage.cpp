// One answer per export for the whole process: the module imports nothing
// for thread-local storage, so hosts serialise calls to the same export.
#include "platform/result_storage.h"

namespace kelvoran {

namespace {
WideChar result_texts[3][kResultTextUnits];
}

WideChar* ResultTextOf(Export which) { return result_texts[static_cast<int>(which)]; }

}  // namespace kelvoran
