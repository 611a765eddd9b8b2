#include "host/query_terms.h"

namespace kelvoran::host {

namespace {

// Unicode's White_Space characters.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string_view Trimmed(std::u32string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

QueryTerms ReadTerms(std::u32string_view query, TermPolicy policy) {
    QueryTerms read;
    for (std::size_t semicolon; (semicolon = query.find(U';')) != std::u32string_view::npos;) {
        const std::u32string_view term = query.substr(0, semicolon);
        if (policy != TermPolicy::kPieces) {
            read.terms.emplace_back(term);
        } else if (const auto trimmed = Trimmed(term); !trimmed.empty()) {
            read.terms.emplace_back(trimmed);
        }
        query.remove_prefix(semicolon + 1);
    }
    if (policy == TermPolicy::kClosed && !query.empty()) {
        read.terms.clear();
        read.unclosed = query;
    } else if (policy == TermPolicy::kPieces && !Trimmed(query).empty()) {
        read.terms.emplace_back(Trimmed(query));
    }
    return read;
}

}  // namespace kelvoran::host
