// Replaces the allocation functions with counting ones that forward to
// glibc's own allocator, so that free() of any of them stays right.
#include "heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

extern "C" {
// glibc's own entry points. The replacements below must call these names: calling malloc or calloc
// from inside them would lead back to the replacement and recurse without end.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {
// Constant-initialized, so it is ready for allocations made before main, while other static
// objects are still being built.
std::atomic<std::uint64_t> allocations{0};
// Relaxed order is enough because the count publishes no other data. This must not allocate, since
// malloc itself calls it.
void Count() { allocations.fetch_add(1, std::memory_order_relaxed); }

// Leaves the counting to malloc, so one new adds one. Size 0 is raised to 1 because malloc(0) may
// answer null, which would be taken for exhausted memory here.
void* NewOrThrow(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

// Goes straight to glibc, past the counting memalign, and so has to call Count itself.
void* AlignedNewOrThrow(std::size_t size, std::align_val_t alignment) {
    Count();
    void* block = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
}  // namespace

namespace kelvoran::bench {
// A running total that is not reset; a caller takes the difference of two readings.
std::uint64_t HeapAllocations() { return allocations.load(std::memory_order_relaxed); }
}  // namespace kelvoran::bench

extern "C" {
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}
// Adds one per call, whether or not the block moves.
void* realloc(void* block, std::size_t size) {
    Count();
    return __libc_realloc(block, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
    Count();
    *block = __libc_memalign(alignment, size);
    return *block == nullptr ? ENOMEM : 0;
}
}

// operator new counts through malloc; the aligned forms count themselves.
void* operator new(std::size_t size) { return NewOrThrow(size); }
void* operator new[](std::size_t size) { return NewOrThrow(size); }
// The nothrow forms hand malloc's null to the caller instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AlignedNewOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AlignedNewOrThrow(size, alignment); }
// One free serves all the delete forms, because the blocks come from glibc's malloc or memalign.
// Size and alignment are not needed, and releases are not counted.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
