// host/text_fold.h for builds without utf8proc: the generated table (host/text_fold_table.h).
#include "host/text_fold.h"
#include "host/text_fold_table.h"

namespace kelvoran::host {

void AppendSearchFold(char32_t code_point, std::u32string& folded) { AppendTableFold(code_point, folded); }

}  // namespace kelvoran::host
