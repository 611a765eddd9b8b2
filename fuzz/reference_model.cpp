#include "fuzz/reference_model.h"

#include <array>
#include <set>
#include <vector>

#include "food_data/food_table.h"

namespace kelvoran::reference {

namespace {

constexpr int kRecordCount = kFoodCount;
constexpr std::int32_t kLastIndex = kLastFoodIndex;
constexpr char kNotInCodePage = '?';
const std::u16string kNotFound = u"NOT FOUND!";
const std::u16string kOutOfRange = u"Out of range";

// The one stretch where Windows-1252 differs from Latin-1. The five bytes the
// code page leaves unassigned stand for the C1 control of the same number.
constexpr char16_t kUnassigned81 = 0x0081, kUnassigned8D = 0x008D, kUnassigned8F = 0x008F, kUnassigned90 = 0x0090,
                   kUnassigned9D = 0x009D;
constexpr char16_t kCharactersFrom0x80[32] = {
    u'€', kUnassigned81, u'‚',          u'ƒ', u'„',          u'…',          u'†', u'‡',          u'ˆ', u'‰', u'Š',
    u'‹', u'Œ',          kUnassigned8D, u'Ž', kUnassigned8F, kUnassigned90, u'‘', u'’',          u'“', u'”', u'•',
    u'–', u'—',          u'˜',          u'™', u'š',          u'›',          u'œ', kUnassigned9D, u'ž', u'Ÿ',
};

char16_t CharacterOf(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kCharactersFrom0x80[byte - 0x80];
    return byte;  // Latin-1
}

// Byte of every character in the code page, -1 for the others.
const std::array<int, 0x10000>& ByteOfCharacter() {
    static const std::array<int, 0x10000> table = [] {
        std::array<int, 0x10000> bytes;
        bytes.fill(-1);
        for (int byte = 0; byte < 256; ++byte) bytes[CharacterOf(static_cast<unsigned char>(byte))] = byte;
        return bytes;
    }();
    return table;
}

bool IsLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Small letter -> capital letter, for the small letters of the code page.
char16_t CapitalOf(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
    if (c >= u'à' && c <= u'þ' && c != u'÷') return static_cast<char16_t>(c - u'à' + u'À');
    switch (c) {
        case u'š':
            return u'Š';
        case u'œ':
            return u'Œ';
        case u'ž':
            return u'Ž';
        case u'ÿ':
            return u'Ÿ';
        default:
            return c;  // ß, µ and ƒ have no capital in the code page
    }
}

const std::array<char, 256>& UpperCaseOfByte() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> upper;
        for (int byte = 0; byte < 256; ++byte) {
            const int capital = ByteOfCharacter()[CapitalOf(CharacterOf(static_cast<unsigned char>(byte)))];
            upper[byte] = static_cast<char>(capital >= 0 ? capital : byte);
        }
        return upper;
    }();
    return table;
}

std::string_view Record(std::int32_t index) { return kelvoran::FoodTable[index]; }

const std::vector<std::string>& UpperCaseRecords() {
    static const std::vector<std::string> records = [] {
        std::vector<std::string> upper;
        for (std::int32_t i = 0; i < kRecordCount; ++i) upper.push_back(UpperCase(Record(i)));
        return upper;
    }();
    return records;
}

std::u16string Hit(std::int32_t index) {
    std::u16string hit;
    for (const char digit : std::to_string(index)) hit += static_cast<char16_t>(digit);
    return hit + u"-" + FromWindows1252(Record(index));
}

std::u16string_view UpToTerminator(const char16_t* text) {
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return {text, length};
}

// The first record from start on that holds every needle, as the searches answer it.
std::u16string FirstHolding(const std::set<std::string>& upper_needles, std::int32_t start) {
    if (start > kLastIndex) return kNotFound;
    for (std::int32_t index = start < 0 ? 0 : start; index <= kLastIndex; ++index) {
        bool holds_all = true;
        for (const std::string& needle : upper_needles) {
            if (!Contains(UpperCaseRecords()[index], needle)) {
                holds_all = false;
                break;
            }
        }
        if (holds_all) return Hit(index);
    }
    return kNotFound;
}

}  // namespace

std::string ToWindows1252(std::u16string_view wide) {
    std::string bytes;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (IsLeadSurrogate(wide[i]) && i + 1 < wide.size() && IsTrailSurrogate(wide[i + 1])) {
            bytes += kNotInCodePage;  // a character beyond U+FFFF
            ++i;
            continue;
        }
        const bool lone_surrogate = IsLeadSurrogate(wide[i]) || IsTrailSurrogate(wide[i]);
        const int byte = lone_surrogate ? -1 : ByteOfCharacter()[wide[i]];
        bytes += byte >= 0 ? static_cast<char>(byte) : kNotInCodePage;
    }
    return bytes;
}

std::u16string FromWindows1252(std::string_view bytes) {
    std::u16string wide;
    for (const char byte : bytes) wide += CharacterOf(static_cast<unsigned char>(byte));
    return wide;
}

std::string UpperCase(std::string_view bytes) {
    std::string upper;
    for (const char byte : bytes) upper += UpperCaseOfByte()[static_cast<unsigned char>(byte)];
    return upper;
}

// Byte by byte, with no memcmp: the fuzzer's own hooks on memcmp would cost
// more than the comparison.
bool Contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
        if (haystack[at] != needle[0]) continue;
        std::size_t same = 1;
        while (same < needle.size() && haystack[at + same] == needle[same]) ++same;
        if (same == needle.size()) return true;
    }
    return false;
}

std::u16string FoodPickerAnswer(std::int32_t index) {
    if (index < 0 || index > kLastIndex) return kOutOfRange;
    return FromWindows1252(Record(index));
}

std::u16string FoodPickerTextAnswer(const char16_t* text, std::int32_t start) {
    if (text == nullptr) return kNotFound;
    return FirstHolding({UpperCase(ToWindows1252(UpToTerminator(text)))}, start);
}

std::u16string FoodPickerFilterAnswer(const char16_t* query, std::int32_t start) {
    if (query == nullptr) return kNotFound;
    // Every ';' closes a term; what follows the last one is no term. A term
    // given twice is met by the same occurrence, so a set holds them.
    std::set<std::string> terms;
    std::string term;
    for (const char byte : ToWindows1252(UpToTerminator(query))) {
        if (byte == ';') {
            terms.insert(UpperCase(term));
            term.clear();
        } else {
            term += byte;
        }
    }
    return FirstHolding(terms, start);
}

}  // namespace kelvoran::reference
