// host/search_index.h for builds that compile no index in (the browser's, and the generator's own):
// the searches index the records when they start.
#include "host/search_index.h"

namespace kelvoran::host {

const SearchIndexData* CompiledSearchIndex() { return nullptr; }

}  // namespace kelvoran::host
