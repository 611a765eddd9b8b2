// What the Windows host programs share: loading Kelvoran.dll, reaching its
// exports, and reading its UTF-16 answers as UTF-8.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/utf.h"
#include "lookup/food_picker.h"
#include "main_examples.h"

namespace kelvoran::windows_testing {

inline constexpr wchar_t kModuleFile[] = L"Kelvoran.dll";

using FoodPickerFunction = const KelvoranWideChar*(__cdecl*)(std::int32_t);
using FoodPickerTextFunction = const KelvoranWideChar*(__cdecl*)(const KelvoranWideChar*, std::int32_t);

inline std::string Utf8(const KelvoranWideChar* answer) {
    return answer == nullptr ? "(null)" : host::Utf16ToUtf8(answer);
}

inline host::WideString Wide(const std::string& utf8) { return host::Utf8ToUtf16(utf8).value(); }

// A file beside this program, where the module and its libraries are.
inline std::wstring BesideProgram(const wchar_t* file) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring directory(path, length);
    return directory.substr(0, directory.find_last_of(L"\\/") + 1) + file;
}

// The export by name or ordinal, as the type the caller needs.
template <typename Function>
Function Export(HMODULE module, const char* name_or_ordinal) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name_or_ordinal)));
}

// Kelvoran.dll loaded for one scope.
class LoadedModule {
  public:
    LoadedModule() : handle_(LoadLibraryW(kModuleFile)), load_error_(handle_ ? 0 : GetLastError()) {}
    ~LoadedModule() {
        if (handle_ != nullptr) FreeLibrary(handle_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE handle() const { return handle_; }
    DWORD load_error() const { return load_error_; }
    // Unloads now; the destructor then has nothing left to do.
    void Unload() {
        if (handle_ != nullptr) FreeLibrary(handle_);
        handle_ = nullptr;
    }

  private:
    HMODULE handle_;
    DWORD load_error_;
};

// The three exports, each reached either by name or by ordinal.
struct Lookups {
    FoodPickerFunction food_picker;
    FoodPickerTextFunction food_picker_text;
    FoodPickerTextFunction food_picker_filter;

    static Lookups ByName(HMODULE module) {
        return {Export<FoodPickerFunction>(module, "FoodPicker"),
                Export<FoodPickerTextFunction>(module, "FoodPickerText"),
                Export<FoodPickerTextFunction>(module, "FoodPickerFilter")};
    }
    static Lookups ByOrdinal(HMODULE module) {
        return {Export<FoodPickerFunction>(module, MAKEINTRESOURCEA(1)),
                Export<FoodPickerTextFunction>(module, MAKEINTRESOURCEA(2)),
                Export<FoodPickerTextFunction>(module, MAKEINTRESOURCEA(3))};
    }

    bool complete() const {
        return food_picker != nullptr && food_picker_text != nullptr && food_picker_filter != nullptr;
    }

    std::string Answer(const testing::MainExample& example) const {
        switch (example.lookup) {
            case testing::Lookup::kFoodPicker:
                return Utf8(food_picker(example.start));
            case testing::Lookup::kFoodPickerText:
                return Utf8(food_picker_text(Wide(example.text).c_str(), example.start));
            case testing::Lookup::kFoodPickerFilter:
                return Utf8(food_picker_filter(Wide(example.text).c_str(), example.start));
        }
        return "(no such lookup)";
    }
};

inline DWORD WINAPI RunWork(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

// Runs work on a thread of its own, started and ended while the caller waits:
// the module sees one thread attach and one thread detach.
inline bool RunOnNewThread(std::function<void()> work) {
    const HANDLE thread = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
    if (thread == nullptr) return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
}

// Every main example answered through these lookups.
inline void ExpectTheMainExamples(const Lookups& lookups) {
    ASSERT_TRUE(lookups.complete());
    for (const auto& example : testing::kMainExamples) {
        EXPECT_EQ(lookups.Answer(example), example.answer) << example.text << " from " << example.start;
    }
}

}  // namespace kelvoran::windows_testing
