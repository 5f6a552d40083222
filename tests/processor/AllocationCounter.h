#pragma once

#include <cstddef>

namespace bxtest
{
// False in a sanitizer build, whose allocator cannot be replaced.
bool allocationCountingAvailable();

// Counts heap allocations (malloc, calloc, realloc, aligned allocations, and so operator new) and
// frees (free, and so operator delete) made on the constructing thread while it lives. Other
// threads, such as the wavetable bank's, are not counted.
class AllocationCount
{
public:
    AllocationCount();
    // Counts only the calls made while onlyWhile (arg) answers true; onlyWhile must not allocate.
    AllocationCount (bool (*onlyWhile) (const void*), const void* arg);
    ~AllocationCount();
    size_t allocations() const;
    size_t deallocations() const;

private:
    size_t start, startFreed;
    bool (*previousFilter) (const void*);
    const void* previousArg;
};
} // namespace bxtest
