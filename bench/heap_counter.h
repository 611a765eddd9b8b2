// Counts the heap allocations of this process: malloc, calloc, realloc and
// every operator new, the library's included (it links the same malloc).
#pragma once

#include <cstdint>

namespace kelvoran::bench {

std::uint64_t HeapAllocations();

// Allocations per call of operation, after one warm-up call.
template <typename Operation>
double AllocationsPerCall(Operation operation, int calls = 64) {
    operation();
    const std::uint64_t before = HeapAllocations();
    for (int i = 0; i < calls; ++i) operation();
    return static_cast<double>(HeapAllocations() - before) / calls;
}

}  // namespace kelvoran::bench
