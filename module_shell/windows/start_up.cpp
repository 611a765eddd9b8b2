// The module's entry point. The module brings no C runtime, so this start-up
// routine is all that runs at load and unload:
//   process attach: pre-initialisation entry, initialisers, entry routine;
//   process detach: entry routine, exit processing, pre-initialisation entry;
//   thread attach and detach: the entry routine alone, which does nothing.
#include <windows.h>

#include "module_shell/windows/class_library.h"

using kelvoran::class_library::ExtensionModule;
using kelvoran::class_library::kLinkLibraryObjectBytes;
using kelvoran::class_library::ModuleState;
using kelvoran::class_library::RecordList;

// The initialiser and terminator tables the linker gathers from .ctors and
// .dtors, each between a -1 and a 0. This library has no static constructors
// or destructors, so both are empty; a destructor needing an exit routine
// would not even link, as the module offers no way to register one.
using TableRoutine = void (*)();
extern "C" TableRoutine __CTOR_LIST__[];
extern "C" TableRoutine __DTOR_LIST__[];

namespace {

ExtensionModule extension_module;

// The records the class library already holds are moved aside, so that
// what the module registers while it loads can be told apart from them.
void MoveAside(RecordList& list) {
    list.moved_head = list.head;
    list.head = nullptr;
}

BOOL PreInitialisationEntry(HINSTANCE, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        ModuleState* state = ClassModuleState();
        MoveAside(state->run_time_classes);
        MoveAside(state->class_factories);
    }
    return TRUE;
}

// Last entry first, as the compiler lists them.
void RunInitialisers() {
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

void RunExitProcessing() {
    for (int i = 1; __DTOR_LIST__[i] != nullptr; ++i) __DTOR_LIST__[i]();
}

BOOL EntryRoutine(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        if (ClassInitExtensionModule(&extension_module, module) == 0) return FALSE;
        // The class library keeps the object in its own list; without the memory the module loads all the same.
        if (void* memory = ClassAllocate(kLinkLibraryObjectBytes)) {
            ClassConstructLinkLibrary(memory, &extension_module, 0);
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        ClassReleaseExtensionModule(&extension_module, 0);
    }
    return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI KelvoranStartUp(HINSTANCE module, DWORD reason, void* reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            if (!PreInitialisationEntry(module, reason, reserved)) return FALSE;
            RunInitialisers();
            return EntryRoutine(module, reason, reserved);
        case DLL_PROCESS_DETACH: {
            const BOOL answer = EntryRoutine(module, reason, reserved);
            RunExitProcessing();
            const BOOL pre_initialisation = PreInitialisationEntry(module, reason, reserved);
            return answer && pre_initialisation;
        }
        default:
            return EntryRoutine(module, reason, reserved);
    }
}
