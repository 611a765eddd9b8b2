// The search fold from utf8proc's decomposition, case folding and mark stripping.
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "host/text_fold.h"

namespace kelvoran::host {

namespace {

constexpr utf8proc_option_t kFoldOptions = static_cast<utf8proc_option_t>(
    UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK | UTF8PROC_IGNORE);

bool IsApostrophe(char32_t c) { return std::ranges::find(kApostropheClass, c) != std::end(kApostropheClass); }

bool IsDash(char32_t c) { return c >= U'\u2010' && c <= U'\u2014'; }

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

void AppendSearchFold(char32_t code_point, std::u32string& folded) {
    if (code_point < 0x80) {
        folded += AsciiSearchFold(code_point);
        return;
    }
    if (!IsScalarValue(code_point)) {
        folded += U'\uFFFD';
        return;
    }
    // Before decomposing: U+00B4 decomposes to a space and a combining mark.
    if (IsApostrophe(code_point)) {
        folded += kFoldedApostrophe;
        return;
    }
    if (IsDash(code_point)) {
        folded += kFoldedDash;
        return;
    }
    std::array<utf8proc_int32_t, 32> buffer;
    int boundclass = 0;
    utf8proc_ssize_t count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(code_point), buffer.data(),
                                                     buffer.size(), kFoldOptions, &boundclass);
    const utf8proc_int32_t* parts = buffer.data();
    std::vector<utf8proc_int32_t> larger;
    if (count > static_cast<utf8proc_ssize_t>(buffer.size())) {  // no code point needs this today
        larger.resize(static_cast<std::size_t>(count));
        boundclass = 0;
        count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(code_point), larger.data(), count, kFoldOptions,
                                        &boundclass);
        parts = larger.data();
    }
    if (count < 0) {  // utf8proc refuses nothing it was given a scalar value for; keep the text whole anyway
        folded += code_point;
        return;
    }
    for (utf8proc_ssize_t i = 0; i < count; ++i) {
        const auto part = static_cast<char32_t>(parts[i]);
        folded += IsApostrophe(part) ? kFoldedApostrophe : part;  // a full-width apostrophe, for one
    }
}

}  // namespace kelvoran::host
