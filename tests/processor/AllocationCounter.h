#pragma once

#include <cstddef>

namespace bxtest
{
// False in a sanitizer build, whose allocator cannot be replaced.
bool allocationCountingAvailable();

// Counts heap allocations (malloc, calloc, realloc, and so operator new) made on the constructing
// thread while it lives. Other threads, such as the wavetable bank's, are not counted.
class AllocationCount
{
public:
    AllocationCount();
    ~AllocationCount();
    size_t allocations() const;

private:
    size_t start;
};
} // namespace bxtest
