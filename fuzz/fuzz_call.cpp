/*
 * Turns fuzzer bytes into one call and stops the process when an export's answer is not the
 * expected one. DecodeCall takes the control byte, start, repeat count and text from one Reader,
 * and the order of these reads is the input format: swapping two would change what an existing
 * input means. CheckSearch runs the export and then the model on the same decoded call, and a
 * mismatch ends in Finding, which prints the call and aborts.
 */
#include "fuzz/fuzz_call.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "food_data/food_facts.h"

namespace kelvoran::fuzz {

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kExtremeStarts[] = {
    kMin,           kMin + 1,   -kFoodCount,    -2,       -1,  0, 1, kLastFoodIndex - 1,
    kLastFoodIndex, kFoodCount, kFoodCount + 1, kMax - 1, kMax};
// Units worth reaching in one byte: letters the upper-casing may touch, the
// record's apostrophe, surrogates of both kinds and non-characters.
constexpr char16_t kNotableUnits[15] = {u'ö',   u'Ö',   u'ÿ',   u'Ÿ',   u'’',   u'€',   u'š', 0xD800,
                                        0xDBFF, 0xDC00, 0xDFFF, 0xFFFF, 0xFFFE, 0x0100, u'ß'};

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    // The position stops at size_, so AtEnd stays true once reached and reading on past the end
    // cannot leave the buffer.
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t word = 0;
        for (int shift = 0; shift < 32; shift += 8) word |= std::uint32_t{Byte()} << shift;
        return word;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::int32_t DecodeStart(int form, Reader& in) {
    switch (form) {
        case 1:
            return in.Byte();
        case 2:
            return kLastFoodIndex - in.Byte();
        case 3:
            return 9 * in.Byte();
        case 4:
            return kExtremeStarts[in.Byte() % std::size(kExtremeStarts)];
        case 5:
            return -1 - in.Byte();
        default:
            return static_cast<std::int32_t>(in.Word());
    }
}

std::size_t DecodeRepeats(int form, Reader& in) {
    switch (form) {
        case 1:
            return std::size_t{in.Byte()} + 1;
        case 2:
            // The largest count, 64 * 256 = 16384, equals kMaxTextUnits, so even a single unit can
            // fill the text.
            return 64 * (std::size_t{in.Byte()} + 1);
        default:
            return 1;
    }
}

std::string Describe(std::u16string_view text) {
    constexpr std::size_t kShown = 300;
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const char16_t unit = text[i];
        if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
            shown += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
            shown += escape;
        }
    }
    if (text.size() > kShown) shown += "... (" + std::to_string(text.size()) + " units)";
    return shown;
}

[[noreturn]] void Finding(const char* export_name, const FuzzCall& call, const std::string& what) {
    // Going through c_str() cuts the text at its first 0, so the report shows what the export
    // could read.
    const std::u16string_view passed = call.null_text ? std::u16string_view() : call.text.c_str();
    std::fprintf(stderr, "FINDING in %s(%s, %d): %s\n", export_name,
                 call.null_text ? "null" : ("\"" + Describe(passed) + "\"").c_str(), call.start, what.c_str());
    std::abort();
}

}  // namespace

FuzzCall DecodeCall(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    FuzzCall call;
    // For example, bytes 41 05 02 61 62 (hex) give start form 1 with start 5, a text that is not
    // null, and repeat form 1 with 2 + 1 copies: "ababab".
    const std::uint8_t control = in.Byte();
    call.start = DecodeStart(control & 7, in);
    call.null_text = ((control >> 3) & 7) == 7;
    const std::size_t repeats = DecodeRepeats(control >> 6, in);

    std::u16string units;
    while (!in.AtEnd()) {
        const std::uint8_t byte = in.Byte();
        if (byte < 0xF0) {
            units += static_cast<char16_t>(byte);
        } else if (byte < 0xFF) {
            units += kNotableUnits[byte - 0xF0];
        } else {
            // The low byte needs its own statement: the operands of | have no fixed order, so two
            // reads in one expression could swap the bytes.
            const std::uint8_t low = in.Byte();
            units += static_cast<char16_t>(low | (in.Byte() << 8));
        }
    }
    // Only whole copies are added: 10000 units repeated twice stay 10000, since a second copy
    // would pass 16384.
    for (std::size_t i = 0; i < repeats && call.text.size() + units.size() <= kMaxTextUnits; ++i) {
        call.text += units;
    }
    return call;
}

void CheckAnswer(const char* export_name, const FuzzCall& call, const char16_t* answer,
                 const std::u16string& expected) {
    // This must come first, because building a string view from a null pointer is undefined.
    if (answer == nullptr) Finding(export_name, call, "null answer");
    const std::u16string_view given = answer;
    if (given != expected) {
        Finding(export_name, call, "answered \"" + Describe(given) + "\", expected \"" + Describe(expected) + "\"");
    }
}

void CheckSearch(const char* export_name, Search search, SearchModel model, const std::uint8_t* data,
                 std::size_t size) {
    const FuzzCall call = DecodeCall(data, size);
    // The export gets a pointer into call.text itself, so only a separate copy made before the
    // call can show a write to it.
    const std::u16string before = call.text;
    const char16_t* answer = search(call.TextArgument(), call.start);
    if (call.text != before) Finding(export_name, call, "the caller's text was changed");
    CheckAnswer(export_name, call, answer, model(call.TextArgument(), call.start));
}

}  // namespace kelvoran::fuzz
