#include "AllocationCounter.h"

#include <cstdlib>

// The C allocator is replaced so that JUCE's own containers (which call malloc and realloc
// directly) are counted as well as operator new, which ends in malloc. A sanitizer build keeps
// its own allocator and counts nothing.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KELVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KELVANE_SANITIZED)
#define KELVANE_COUNT_ALLOCATIONS 0
#else
#define KELVANE_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t counted = 0;
} // namespace

#if KELVANE_COUNT_ALLOCATIONS
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

extern "C" void* malloc (std::size_t size)
{
    if (counting)
        ++counted;
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    if (counting)
        ++counted;
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    if (counting)
        ++counted;
    return __libc_realloc (p, size);
}

#endif

namespace bxtest
{
bool allocationCountingAvailable() { return KELVANE_COUNT_ALLOCATIONS != 0; }

AllocationCount::AllocationCount() : start (counted) { counting = true; }
AllocationCount::~AllocationCount() { counting = false; }
std::size_t AllocationCount::allocations() const { return counted - start; }
} // namespace bxtest
