// The resources a tool or host inspecting Kelvoran.dll finds: version
// information, the string table and the type library, all in US English.
#include <initguid.h>
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kelvoran_type_library.h"
#include "windows_host.h"

namespace {

using namespace kelvoran::windows_testing;

// LANG_ENGLISH is 9 and SUBLANG_ENGLISH_US is 1, placed ten bits up, so this is 0x0409, the number
// the translation and type library tests spell out.
constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The project's version, "1.0.0.1", as its four numbers.
std::vector<unsigned> VersionNumbers() {
    std::vector<unsigned> numbers;
    std::istringstream parts(KELVORAN_VERSION);
    // std::stoul throws on a part that doesn't start with a number, so a malformed version fails
    // the caller instead of passing as zero.
    for (std::string part; std::getline(parts, part, '.');) numbers.push_back(static_cast<unsigned>(std::stoul(part)));
    return numbers;
}

// "1, 0, 0, 1", as version strings write it.
std::wstring VersionText() {
    std::wstring text;
    // The separator depends on text still being empty, so only the first number goes without one.
    for (const unsigned number : VersionNumbers()) text += (text.empty() ? L"" : L", ") + std::to_wstring(number);
    return text;
}

// Returns the whole version block read from the file, or an empty vector on failure, which callers
// must assert against. VerQueryValueW hands out pointers into this buffer, so it has to outlive
// them.
std::vector<unsigned char> VersionInformation() {
    const std::wstring path = BesideProgram(kModuleFile);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<unsigned char> data(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())) data.clear();
    return data;
}

// One node of the version information: a key, a value and the nodes below it.
struct VersionNode {
    std::wstring key;
    WORD type;  // 1 for text, 0 for binary
    std::vector<unsigned char> value;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 38 becomes 40, and 40 stays 40. Offsets count from the start of
// the block, which is why ReadNode takes base and offset separately.
std::size_t Aligned(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Reads the node at offset and, by recursion, all nodes below it. A node is three WORDs (length,
// value length, type), a null-terminated UTF-16 key, the value and then the children, with padding
// before the value and the children. Lengths are taken from the data as they stand, so offset must
// be the start of a well-formed node.
VersionNode ReadNode(const unsigned char* base, std::size_t offset) {
    WORD length, value_length;
    VersionNode node;
    std::memcpy(&length, base + offset, 2);
    std::memcpy(&value_length, base + offset + 2, 2);
    std::memcpy(&node.type, base + offset + 4, 2);
    std::size_t at = offset + 6;
    // The key grows in the loop's step, which the break skips, so the terminator is consumed but
    // not added.
    for (wchar_t unit = 0;; node.key += unit) {
        std::memcpy(&unit, base + at, 2);
        at += 2;
        if (unit == 0) break;
    }
    // For the root, 6 header bytes and the 16 units of "VS_VERSION_INFO" with its terminator end
    // at 38, so the value starts at 40.
    at = Aligned(at);
    // Text values give their length in UTF-16 units, binary ones in bytes: "Kelvoran" with its
    // terminator counts 9 and takes 18 bytes.
    const std::size_t value_bytes = node.type == 1 ? value_length * 2u : value_length;
    node.value.assign(base + at, base + at + value_bytes);
    at = Aligned(at + value_bytes);
    // The length covers the node with its children, so a leaf is already at its end here and gets
    // none.
    while (at < offset + length) {
        node.children.push_back(ReadNode(base, at));
        WORD child_length;
        // ReadNode returns no size, so the child's length is read again. It leaves out the padding
        // after the child, hence the alignment in the step.
        std::memcpy(&child_length, base + at, 2);
        at = Aligned(at + child_length);
    }
    return node;
}

std::vector<std::wstring> Keys(const VersionNode& node) {
    std::vector<std::wstring> keys;
    for (const auto& child : node.children) keys.push_back(child.key);
    return keys;
}

// Shared by two tests: one looks each value up by key, the other compares the keys in sequence, so
// the order here must match the file's.
const struct {
    const wchar_t* key;
    std::wstring value;
} kVersionStrings[] = {
    {L"CompanyName", L""},
    {L"FileDescription", L"Kelvoran DLL"},
    {L"FileVersion", VersionText()},
    {L"InternalName", L"Kelvoran"},
    {L"LegalTrademarks", L""},
    {L"OriginalFilename", L"Kelvoran.DLL"},
    {L"ProductName", L"Kelvoran Dynamic Link Library"},
    {L"ProductVersion", VersionText()},
    {L"OLESelfRegister", L""},
};

TEST(VersionInformation, FixedPartFieldForField) {
    std::vector<unsigned char> data = VersionInformation();
    ASSERT_FALSE(data.empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    ASSERT_EQ(size, sizeof(VS_FIXEDFILEINFO));
    const std::vector<unsigned> v = VersionNumbers();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half packs two numbers, the first in the high 16 bits: 1.0 gives 0x00010000, and 0.1
    // below gives 1.
    EXPECT_EQ(fixed->dwFileVersionMS, v[0] << 16 | v[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, v[2] << 16 | v[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, v[0] << 16 | v[1]);
    EXPECT_EQ(fixed->dwProductVersionLS, v[2] << 16 | v[3]);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, 4u);    // 32-bit Windows
    EXPECT_EQ(fixed->dwFileType, 2u);  // a DLL
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST(VersionInformation, StringsThroughVerQueryValue) {
    std::vector<unsigned char> data = VersionInformation();
    ASSERT_FALSE(data.empty());
    for (const auto& s : kVersionStrings) {
        // The block's name is language and code page in hexadecimal: 0409, then 04B0, which is
        // 1200, the same pair the translation holds.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.key;
        wchar_t* value = nullptr;
        UINT units = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &units)) << Utf8(s.key);
        EXPECT_EQ(std::wstring(value), s.value) << Utf8(s.key);
    }
    WORD* translation = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(
        VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &bytes));
    ASSERT_EQ(bytes, 4u);  // one translation
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);  // Unicode
}

// Lookups by key can't reveal surplus entries, so this test walks the raw tree and compares
// complete key lists.
TEST(VersionInformation, OneStringBlockWithExactlyTheseEntries) {
    std::vector<unsigned char> data = VersionInformation();
    ASSERT_FALSE(data.empty());
    const VersionNode root = ReadNode(data.data(), 0);
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    // Must be an ASSERT, since the lines below index both children.
    ASSERT_EQ(Keys(root), (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
    const VersionNode& string_info = root.children[0];
    ASSERT_EQ(Keys(string_info), std::vector<std::wstring>{L"040904B0"});
    std::vector<std::wstring> expected_keys;
    for (const auto& s : kVersionStrings) expected_keys.push_back(s.key);
    EXPECT_EQ(Keys(string_info.children[0]), expected_keys);
    EXPECT_EQ(Keys(root.children[1]), std::vector<std::wstring>{L"Translation"});
}

TEST(StringTable, String101AndNoOther) {
    LoadedModule module;
    ASSERT_NE(module.handle(), nullptr);
    wchar_t text[128];
    const int units = LoadStringW(module.handle(), 101, text, 128);
    EXPECT_EQ(std::wstring(text, static_cast<std::size_t>(units)), L"Windows sockets initialization failed.");
    // Strings are stored sixteen to a block; the others in 101's block are empty.
    for (UINT id = 96; id < 112; ++id) {
        // Block 101 / 16 = 6 spans 96 to 111. Blocks are named from one, so it appears as resource
        // #7 in the test below.
        if (id == 101) continue;
        EXPECT_EQ(LoadStringW(module.handle(), id, text, 128), 0) << id;
    }
}

TEST(Resources, EveryResourceIsUsEnglishAndThereAreNoOthers) {
    const HMODULE module = LoadLibraryExW(BesideProgram(kModuleFile).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    using Resource = std::tuple<std::wstring, std::wstring, WORD>;  // type, name, language
    // The enumeration calls take plain function pointers, so the callbacks are static and the set
    // travels as the LONG_PTR. Control nests from Typed through Named to Language, which records
    // one entry.
    struct Walk {
        static std::wstring Name(const wchar_t* name) {
            // A numeric name is an integer stored in the pointer itself, so it must be recognised
            // before anything reads it as text.
            return IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name)) : name;
        }
        static BOOL CALLBACK Language(HMODULE, const wchar_t* type, const wchar_t* name, WORD language,
                                      LONG_PTR found) {
            reinterpret_cast<std::set<Resource>*>(found)->insert({Name(type), Name(name), language});
            return TRUE;
        }
        static BOOL CALLBACK Named(HMODULE m, const wchar_t* type, wchar_t* name, LONG_PTR found) {
            return EnumResourceLanguagesW(m, type, name, Language, found);
        }
        static BOOL CALLBACK Typed(HMODULE m, wchar_t* type, LONG_PTR found) {
            return EnumResourceNamesW(m, type, Named, found);
        }
    };
    std::set<Resource> found;
    EnumResourceTypesW(module, Walk::Typed, reinterpret_cast<LONG_PTR>(&found));
    // The set holds copies of the names, so the module can go before the comparison.
    FreeLibrary(module);
    const std::set<Resource> expected = {
        {L"#16", L"#1", kUsEnglish},      // version information
        {L"#6", L"#7", kUsEnglish},       // the string block holding 101
        {L"TYPELIB", L"#1", kUsEnglish},  // the type library
    };
    EXPECT_EQ(found, expected);
}

TEST(TypeLibrary, DescribesTheLibraryAndNoTypes) {
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without registering it, leaving the registry unchanged.
    ASSERT_EQ(LoadTypeLibEx(BesideProgram(kModuleFile).c_str(), REGKIND_NONE, &library), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_Kelvoran));
    EXPECT_EQ(attributes->lcid, 0x0409u);
    EXPECT_EQ(attributes->syskind, SYS_WIN32);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    // The attributes belong to the library and must be returned to it before its own Release.
    library->ReleaseTLibAttr(attributes);

    EXPECT_EQ(library->GetTypeInfoCount(), 0u);
    BSTR name = nullptr, documentation = nullptr, help_file = nullptr;
    // Starts at 1 so that the 0 expected below shows the call wrote it.
    DWORD help_context = 1;
    // Index -1 asks about the library itself, not one of its types.
    ASSERT_EQ(library->GetDocumentation(-1, &name, &documentation, &help_context, &help_file), S_OK);
    EXPECT_EQ(std::wstring(name ? name : L"(null)"), L"Kelvoran");
    // SysStringLen gives 0 for a null BSTR too, so absent and empty both pass.
    EXPECT_EQ(SysStringLen(documentation), 0u);
    EXPECT_EQ(SysStringLen(help_file), 0u);
    EXPECT_EQ(help_context, 0u);
    SysFreeString(name);
    SysFreeString(documentation);
    SysFreeString(help_file);
    library->Release();
}

TEST(TypeLibrary, IsStoredInTheMsftFormat) {
    const HMODULE module = LoadLibraryExW(BesideProgram(kModuleFile).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const HRSRC resource = FindResourceExW(module, L"TYPELIB", MAKEINTRESOURCEW(1), kUsEnglish);
    ASSERT_NE(resource, nullptr);
    ASSERT_GE(SizeofResource(module, resource), 4u);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    // The resource has no terminator to rely on, hence the explicit length; the bytes are copied
    // while the module is still mapped.
    EXPECT_EQ(std::string(bytes, 4), "MSFT");
    FreeLibrary(module);
}

}  // namespace
