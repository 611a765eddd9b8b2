// What the class-library stand-in tells tests about the calls it received.
// It fails on request: KELVORAN_STANDIN_FAIL=init makes the extension-module
// initialisation answer zero, KELVORAN_STANDIN_FAIL=alloc the allocation null.
#pragma once

#include <cstdint>

#include "module_shell/windows/class_library.h"

#ifdef KELVORAN_CLASS_LIBRARY_STAND_IN
#define KELVORAN_STAND_IN_QUERY extern "C" __declspec(dllexport)
#else
#define KELVORAN_STAND_IN_QUERY extern "C" __declspec(dllimport)
#endif

namespace kelvoran::stand_in {

inline constexpr char kFailVariable[] = "KELVORAN_STANDIN_FAIL";
inline constexpr int kCallCapacity = 64;

struct ClassLibraryCall {
    int ordinal;
    // In the routine's order; for 655 the third is 1 when the record came all zero.
    std::uintptr_t arguments[3];
    std::uintptr_t answer;  // 0 for a routine that gives nothing
};

}  // namespace kelvoran::stand_in

// The calls received since the last reset, oldest first; gives their number.
KELVORAN_STAND_IN_QUERY int __cdecl StandInCalls(const kelvoran::stand_in::ClassLibraryCall** calls);
// Forgets the calls and the link-library objects and gives the state record fresh list heads.
KELVORAN_STAND_IN_QUERY void __cdecl StandInReset();
// The state record that ordinal 644 gives, without recording a call.
KELVORAN_STAND_IN_QUERY kelvoran::class_library::ModuleState* __cdecl StandInModuleState();
// The records the state record's lists hold after a reset.
KELVORAN_STAND_IN_QUERY void* __cdecl StandInRegisteredRunTimeClasses();
KELVORAN_STAND_IN_QUERY void* __cdecl StandInRegisteredClassFactories();
