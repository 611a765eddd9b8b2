#include "host/text_validation.h"

#include <cstring>

#include "host/utf.h"

namespace kelvoran::host {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// How many bytes a sequence that begins with lead takes; 1 for a byte that begins none (the
// decoder then refuses it on its own).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xC0 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    return 1;
}

enum class Sequence { kText, kNul, kNotUtf8, kSurrogate, kCut };

// What the sequence at the start of bytes is; its length in length when it is text.
Sequence ReadOne(std::string_view bytes, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead == 0) return Sequence::kNul;
    length = SequenceLength(lead);
    if (length > bytes.size()) return Sequence::kCut;
    std::size_t position = 0;
    if (NextUtf8(bytes.substr(0, length), position)) return Sequence::kText;
    const bool surrogate = lead == 0xED && length == 3 && static_cast<unsigned char>(bytes[1]) >= 0xA0 &&
                           IsContinuation(static_cast<unsigned char>(bytes[1])) &&
                           IsContinuation(static_cast<unsigned char>(bytes[2]));
    return surrogate ? Sequence::kSurrogate : Sequence::kNotUtf8;
}

// Eight bytes of ASCII other than NUL.
bool PlainAscii(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    constexpr std::uint64_t kLow = 0x0101010101010101, kHigh = 0x8080808080808080;
    const std::uint64_t zero_byte = (word - kLow) & ~word & kHigh;
    return ((word & kHigh) | zero_byte) == 0;
}

}  // namespace

std::string TextProblemMessage(const TextProblem& problem) {
    const std::string at = " at character " + std::to_string(problem.character);
    switch (problem.fault) {
        case TextFault::kNul:
            return "holds a NUL character" + at;
        case TextFault::kNotUtf8:
            return "is not valid UTF-8" + at;
        case TextFault::kLoneSurrogate:
            break;
    }
    return "holds a lone surrogate" + at;
}

void Utf8Validator::Fail(TextFault fault, std::size_t offset) {
    problem_ = TextProblem{fault, characters_ + 1, offset};
}

bool Utf8Validator::ReadSequence(std::string_view piece, std::size_t& at, std::u32string* code_points) {
    char window[4];
    std::size_t taken = carried_size_;
    std::memcpy(window, carried_, carried_size_);
    const std::size_t from_piece = std::min(sizeof window - taken, piece.size() - at);
    std::memcpy(window + taken, piece.data() + at, from_piece);
    std::size_t length = 0;
    const std::size_t begins = bytes_ + at - carried_size_;
    switch (ReadOne(std::string_view(window, taken + from_piece), length)) {
        case Sequence::kText:
            if (code_points) {
                std::size_t position = 0;
                *code_points += *NextUtf8(std::string_view(window, length), position);
            }
            at += length - carried_size_;
            carried_size_ = 0;
            ++characters_;
            return true;
        case Sequence::kCut:
            std::memcpy(carried_ + carried_size_, piece.data() + at, from_piece);
            carried_size_ += from_piece;
            at += from_piece;
            return false;
        case Sequence::kNul:
            Fail(TextFault::kNul, begins);
            break;
        case Sequence::kSurrogate:
            Fail(TextFault::kLoneSurrogate, begins);
            break;
        case Sequence::kNotUtf8:
            Fail(TextFault::kNotUtf8, begins);
            break;
    }
    carried_size_ = 0;
    return false;
}

const std::optional<TextProblem>& Utf8Validator::Add(std::string_view piece, std::u32string* code_points) {
    std::size_t at = 0;
    while (!problem_ && at < piece.size()) {
        if (carried_size_ == 0) {
            const std::size_t plain = at;
            while (at + 8 <= piece.size() && PlainAscii(piece.data() + at)) at += 8, characters_ += 8;
            while (at < piece.size() && piece[at] != 0 && static_cast<unsigned char>(piece[at]) < 0x80) {
                ++at, ++characters_;
            }
            if (code_points) code_points->append(piece.begin() + plain, piece.begin() + at);
            if (at == piece.size()) break;
        }
        if (!ReadSequence(piece, at, code_points)) break;
    }
    bytes_ += piece.size();
    return problem_;
}

const std::optional<TextProblem>& Utf8Validator::Finish() {
    if (!problem_ && carried_size_ > 0) Fail(TextFault::kNotUtf8, bytes_ - carried_size_);
    carried_size_ = 0;
    return problem_;
}

std::optional<TextProblem> FindTextProblem(std::string_view utf8) {
    Utf8Validator validator;
    validator.Add(utf8);
    return validator.Finish();
}

std::optional<TextProblem> FindTextProblem(std::u16string_view utf16) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf16.size(); ++characters) {
        const char16_t unit = utf16[i];
        if (unit == 0) return TextProblem{TextFault::kNul, characters + 1, i};
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            i += 2;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return TextProblem{TextFault::kLoneSurrogate, characters + 1, i};
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace kelvoran::host
