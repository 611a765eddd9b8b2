// The class library's routines that the module shell imports, by ordinal only
// (mfcce300.def), and the records it hands to them. The class library defines
// these layouts; the module touches only the two list heads that its
// pre-initialisation moves aside.
#pragma once

#include <cstddef>

#ifdef KELVORAN_CLASS_LIBRARY_STAND_IN
#define KELVORAN_CLASS_ROUTINE extern "C"
#else
#define KELVORAN_CLASS_ROUTINE extern "C" __declspec(dllimport)
#endif

namespace kelvoran::class_library {

// A list of the class library's records, and the slot beside it that keeps
// what the list held before the module started to register its own.
struct RecordList {
    void* head;
    void* moved_head;
};

// The class library's state for the module being loaded.
struct ModuleState {
    RecordList run_time_classes;
    RecordList class_factories;
};

// One record in the module's static data, all zero at load; the class library fills it in.
struct ExtensionModule {
    int initialised;
    void* module;
    void* run_time_classes;
    void* class_factories;
};

// The size of a link-library object in the class-library version built against.
inline constexpr std::size_t kLinkLibraryObjectBytes = 64;

}  // namespace kelvoran::class_library

// 32-bit x86 calling conventions: the API routines __stdcall, the allocator
// __cdecl, the constructor the member-function convention (object in ECX).
KELVORAN_CLASS_ROUTINE kelvoran::class_library::ModuleState* __stdcall ClassModuleState();
KELVORAN_CLASS_ROUTINE int __stdcall ClassInitExtensionModule(kelvoran::class_library::ExtensionModule* record,
                                                              void* module);
KELVORAN_CLASS_ROUTINE void* __cdecl ClassAllocate(std::size_t bytes);
// GCC gives a plain function the member convention, but warns that it is no member.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
KELVORAN_CLASS_ROUTINE void* __attribute__((thiscall))
ClassConstructLinkLibrary(void* memory, kelvoran::class_library::ExtensionModule* record, int flag);
#pragma GCC diagnostic pop
KELVORAN_CLASS_ROUTINE void __stdcall ClassReleaseExtensionModule(kelvoran::class_library::ExtensionModule* record,
                                                                  int flag);
