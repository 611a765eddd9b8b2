// Stand-in for the device's class library on desktop Windows, written from the
// roles the module needs of it (ordinals in module_shell/windows/mfcce300.def).
// It keeps a record of every call, in order, for the tests.
#include <windows.h>

#include <cstring>

#define KELVORAN_CLASS_LIBRARY_STAND_IN
#include "module_shell/windows/class_library.h"
#include "stand_ins/class_library_stand_in.h"

using kelvoran::class_library::ExtensionModule;
using kelvoran::class_library::ModuleState;
using kelvoran::stand_in::ClassLibraryCall;
using kelvoran::stand_in::kCallCapacity;

namespace {

// Records that other modules registered before this one loaded.
int registered_run_time_classes;
// Only the addresses of these two counters are used, as marks for the list heads that a reset
// sets.
int registered_class_factories;

// Callers get its address, so what they change in its lists is what ClassInitExtensionModule reads
// back.
ModuleState module_state;
ClassLibraryCall calls[kCallCapacity];
int call_count;

// Lives in memory the caller allocated, hence the size check below, and forms a list with the
// newest object first.
struct LinkLibrary {
    ExtensionModule* record;
    int flag;
    LinkLibrary* next;
};
static_assert(sizeof(LinkLibrary) <= kelvoran::class_library::kLinkLibraryObjectBytes);
LinkLibrary* link_libraries;

// Keeps the first 64 calls and drops later ones; arguments a caller leaves out read as 0.
template <typename... Values>
void Record(int ordinal, std::uintptr_t answer, Values... arguments) {
    if (call_count == kCallCapacity) return;
    calls[call_count++] = {ordinal, {static_cast<std::uintptr_t>(arguments)...}, answer};
}

std::uintptr_t Bits(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// Zero length means unset or empty; 16 or more means the value did not fit, so the buffer is not
// compared.
bool Told(const char* failure) {
    char value[16];
    const DWORD length = GetEnvironmentVariableA(kelvoran::stand_in::kFailVariable, value, sizeof value);
    return length > 0 && length < sizeof value && std::strcmp(value, failure) == 0;
}

// Looks at raw bytes, so padding between fields has to be zero too.
bool AllZero(const ExtensionModule& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

}  // namespace

ModuleState* __stdcall ClassModuleState() {
    Record(644, Bits(&module_state));
    return &module_state;
}

int __stdcall ClassInitExtensionModule(ExtensionModule* record, void* module) {
    // Taken before the fields below are written, or the check would see this routine's own values.
    const bool was_zero = AllZero(*record);
    if (Told("init")) {
        Record(655, 0, Bits(record), Bits(module), was_zero);
        return 0;
    }
    // The module's own classes are what its pre-initialisation moved aside.
    record->initialised = 1;
    record->module = module;
    record->run_time_classes = module_state.run_time_classes.moved_head;
    record->class_factories = module_state.class_factories.moved_head;
    Record(655, 1, Bits(record), Bits(module), was_zero);
    return 1;
}

void* __cdecl ClassAllocate(std::size_t bytes) {
    // From the process heap, because release and reset give the object back with HeapFree on that
    // heap.
    void* memory = Told("alloc") ? nullptr : HeapAlloc(GetProcessHeap(), 0, bytes);
    Record(315, Bits(memory), bytes);
    return memory;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
void* __attribute__((thiscall)) ClassConstructLinkLibrary(void* memory, ExtensionModule* record, int flag) {
    auto* library = static_cast<LinkLibrary*>(memory);
    *library = {record, flag, link_libraries};
    link_libraries = library;
    Record(88, Bits(memory), Bits(memory), Bits(record), flag);
    return memory;
}
#pragma GCC diagnostic pop

void __stdcall ClassReleaseExtensionModule(ExtensionModule* record, int flag) {
    Record(699, 0, Bits(record), flag);
    record->initialised = 0;
    // Walks by the address of each link, so that removing the first object needs no case of its
    // own; the walk moves on only when it keeps an object.
    for (LinkLibrary** link = &link_libraries; *link != nullptr;) {
        LinkLibrary* library = *link;
        if (library->record == record) {
            *link = library->next;
            HeapFree(GetProcessHeap(), 0, library);
        } else {
            link = &library->next;
        }
    }
}

int __cdecl StandInCalls(const ClassLibraryCall** recorded) {
    *recorded = calls;
    return call_count;
}

void __cdecl StandInReset() {
    call_count = 0;
    while (link_libraries != nullptr) {
        // The next link is read before its object is freed.
        LinkLibrary* next = link_libraries->next;
        HeapFree(GetProcessHeap(), 0, link_libraries);
        link_libraries = next;
    }
    module_state = {{&registered_run_time_classes, nullptr}, {&registered_class_factories, nullptr}};
}

ModuleState* __cdecl StandInModuleState() { return &module_state; }
void* __cdecl StandInRegisteredRunTimeClasses() { return &registered_run_time_classes; }
void* __cdecl StandInRegisteredClassFactories() { return &registered_class_factories; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    // Without this first reset the list heads would be null until a test asked for one.
    if (reason == DLL_PROCESS_ATTACH) StandInReset();
    return TRUE;
}
