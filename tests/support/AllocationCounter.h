#pragma once

// Heap allocation counting for the tests that check the audio thread. The program that links
// this replaces the C allocator and operator new and delete; a test program that loads a plug-in
// exports them (ENABLE_EXPORTS), so that the plug-in's allocations are counted too. No JUCE here.

#include <cstddef>

namespace bxtest
{
// False in a sanitizer build, whose allocator cannot be replaced.
bool allocationCountingAvailable();

// Counts heap allocations (malloc, calloc, realloc, aligned allocations, operator new) and frees
// (free, operator delete) made on the constructing thread while it lives. Other threads, such as
// the wavetable bank's, are not counted.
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

// Inside a filter: the code address that called the allocator or operator new being counted.
const void* allocationCaller();
} // namespace bxtest
