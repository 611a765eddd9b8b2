// Helpers for reading and writing the lookups' UTF-16 texts in tests.
#pragma once

#include <string>

#include "host/utf.h"

namespace kelvoran::testing {

inline host::WideString Wide(const std::string& utf8) { return host::Utf8ToUtf16(utf8).value(); }

inline std::string Utf8(const KelvoranWideChar* answer) {
    return answer == nullptr ? "(null)" : host::Utf16ToUtf8(answer);
}

inline std::string HitText(int index, const std::string& record) { return std::to_string(index) + "-" + record; }

}  // namespace kelvoran::testing
