// One rule for the text a host is given, whatever the door (the command, the C interface, the
// module, Python): a NUL character, a byte sequence that is not UTF-8 and a surrogate that is not half
// of a pair are refused, each with the same message and the place it was found, counted in
// characters so that the place is the same whether the text came as UTF-8 or UTF-16.
//
// The library's three lookups take any text and do not use this rule; it is for the host's searches,
// meals and amounts, whose words and records are text.
//
// Standard C++ only: no I/O, nothing allocated but the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran::host {

enum class TextFault : std::uint8_t {
    kNul,            // U+0000: a C string ends there, so no door can pass it on
    kNotUtf8,        // a byte that does not begin or continue a well-formed UTF-8 sequence
    kLoneSurrogate,  // U+D800 to U+DFFF on its own (in UTF-8 any encoded surrogate is on its own)
};

struct TextProblem {
    TextFault fault = TextFault::kNul;
    // Which character it is, from 1: the characters before it, plus one. A surrogate pair is one
    // character, and so is each ill-formed byte.
    std::size_t character = 1;
    // Where it begins in code units of the text as given (bytes of UTF-8, 16-bit units of UTF-16).
    std::size_t offset = 0;

    bool operator==(const TextProblem&) const = default;
};

// What is wrong, said of the text: "holds a NUL character at character 4", "is not valid UTF-8 at
// character 2", "holds a lone surrogate at character 7". A door puts its subject before it
// ("line 3 ", "TEXT ").
std::string TextProblemMessage(const TextProblem& problem);

// The first problem of the text, or null when it is text by this rule.
std::optional<TextProblem> FindTextProblem(std::string_view utf8);
std::optional<TextProblem> FindTextProblem(std::u16string_view utf16);

// The same rule for UTF-8 that comes in pieces (a line read a buffer at a time): Add each piece in
// order, then Finish. Once a problem is found it stays the answer, and further pieces are skipped.
// A sequence may be split between pieces anywhere. Time is linear in the bytes; memory is constant.
class Utf8Validator {
  public:
    // The problem found so far, if any. With code_points, the piece's code points are appended to it
    // as far as they are text (a sequence split between pieces with the piece that completes it).
    const std::optional<TextProblem>& Add(std::string_view piece, std::u32string* code_points = nullptr);
    // The text ends here: a sequence it cut short is not UTF-8.
    const std::optional<TextProblem>& Finish();

    const std::optional<TextProblem>& problem() const { return problem_; }
    // Characters read so far (a problem's own character not counted).
    std::size_t characters() const { return characters_; }
    // Bytes read so far.
    std::size_t bytes() const { return bytes_; }

  private:
    void Fail(TextFault fault, std::size_t offset);
    // Reads one sequence starting at piece[at] (with what is carried over before it); false when the
    // piece ends inside it, which is then carried over.
    bool ReadSequence(std::string_view piece, std::size_t& at, std::u32string* code_points);

    std::optional<TextProblem> problem_;
    std::size_t characters_ = 0;
    std::size_t bytes_ = 0;  // of the pieces before the current one
    char carried_[4] = {};   // the start of a sequence the last piece cut
    std::size_t carried_size_ = 0;
};

}  // namespace kelvoran::host
