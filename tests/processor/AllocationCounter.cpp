/*
 * Replaces the C allocation functions of the test program so that heap calls can be counted while
 * an AllocationCount object lives. Each replacement asks counts(), raises a tally and hands the
 * request to the matching glibc entry point, which does the real work. The tallies only grow, and
 * an AllocationCount reports the difference from their values at its construction.
 */
#include "AllocationCounter.h"

#include <cstdlib>

// The C allocator is replaced so that JUCE's own containers (which call malloc and realloc
// directly) are counted as well as operator new and delete, which end in malloc and free.
// A sanitizer build keeps its own allocator and counts nothing.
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
// Thread-local state needs no lock, and allocations on other threads cannot disturb the numbers.
thread_local bool counting = false;
thread_local std::size_t counted = 0;
thread_local std::size_t freed = 0;
thread_local bool (*filter) (const void*) = nullptr;
thread_local const void* filterArg = nullptr;

// The filter runs inside malloc itself, so one that allocated would come back here without end.
[[maybe_unused]] bool counts() { return counting && (filter == nullptr || filter (filterArg)); }
} // namespace

#if KELVANE_COUNT_ALLOCATIONS
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (std::size_t size)
{
    if (counts())
        ++counted;
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    if (counts())
        ++counted;
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    // Counted as one allocation even when the block grows in place, and not as a free.
    if (counts())
        ++counted;
    return __libc_realloc (p, size);
}

// Over-aligned operator new ends here.
extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    if (counts())
        ++counted;
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    if (counts())
        ++counted;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 24 & 23 is 16 and
    // is refused.
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr && size != 0)
        return 12; // ENOMEM
    *result = p;
    return 0;
}

extern "C" void free (void* p)
{
    // Freeing a null pointer does nothing, so it is not counted.
    if (p != nullptr && counts())
        ++freed;
    __libc_free (p);
}

#endif

namespace bxtest
{
bool allocationCountingAvailable() { return KELVANE_COUNT_ALLOCATIONS != 0; }

AllocationCount::AllocationCount() : AllocationCount (nullptr, nullptr) {}
// The initialisers run before the body, so the previous filter is saved before it is replaced.
AllocationCount::AllocationCount (bool (*onlyWhile) (const void*), const void* arg)
    : start (counted), startFreed (freed), previousFilter (filter), previousArg (filterArg)
{
    filter = onlyWhile;
    filterArg = arg;
    counting = true;
}
AllocationCount::~AllocationCount()
{
    counting = false;
    filter = previousFilter;
    filterArg = previousArg;
}
std::size_t AllocationCount::allocations() const { return counted - start; }
std::size_t AllocationCount::deallocations() const { return freed - startFreed; }
} // namespace bxtest
