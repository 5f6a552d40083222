/*
 * Replaces the process's allocation functions with versions that update per-thread counters and
 * then hand the request to glibc's __libc_ entry points. An AllocationCount switches the counting
 * on for its own thread, and its results are differences from the totals it saw at construction.
 * Each replacement asks counts() first, which records the calling address and applies the optional
 * filter. In a sanitizer build the replacements are compiled out, so the counters stay at zero.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// The C allocator is replaced so that JUCE's own containers (which call malloc and realloc
// directly) are counted, and operator new and delete so that the caller of each is known: both
// end in glibc's allocator. A sanitizer build keeps its own allocator and counts nothing.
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
// Thread-local, so the hooks need no lock and another thread's allocations cannot disturb a
// measurement. The constant initial values mean no constructor has to run inside malloc.
thread_local bool counting = false;
thread_local std::size_t counted = 0;
thread_local std::size_t freed = 0;
thread_local bool (*filter) (const void*) = nullptr;
thread_local const void* filterArg = nullptr;
thread_local const void* caller = nullptr;

// Unused when the replacements are compiled out, hence maybe_unused.
[[maybe_unused]] bool counts (const void* from)
{
    if (! counting)
        return false;
    // Stored before the filter runs, because the filter may read it through allocationCaller().
    caller = from;
    return filter == nullptr || filter (filterArg);
}
} // namespace

#if KELVANE_COUNT_ALLOCATIONS
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void* __libc_memalign (std::size_t, std::size_t);
extern "C" void __libc_free (void*);

// A macro, not a function: it must expand in the replacement itself to yield the address of that
// function's caller.
#define KELVANE_CALLER __builtin_return_address (0)

extern "C" void* malloc (std::size_t size)
{
    if (counts (KELVANE_CALLER))
        ++counted;
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    if (counts (KELVANE_CALLER))
        ++counted;
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    // A realloc adds one allocation and no free, even when it moves the block.
    if (counts (KELVANE_CALLER))
        ++counted;
    return __libc_realloc (p, size);
}

// Over-aligned operator new ends here.
extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    if (counts (KELVANE_CALLER))
        ++counted;
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    if (counts (KELVANE_CALLER))
        ++counted;
    // A power of two shares no bits with its predecessor: 32 & 31 is 0, but 24 & 23 is 16, so 24
    // is refused. On errors *result stays untouched.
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
    if (p != nullptr && counts (KELVANE_CALLER))
        ++freed;
    __libc_free (p);
}

// The plain forms; the others (aligned, nothrow) come from the C++ library and end in the
// functions above.
namespace
{
void* allocate (std::size_t size, const void* from)
{
    if (counts (from))
        ++counted;
    // Calls glibc directly, so one new is not counted again in malloc. Zero becomes 1 because
    // operator new must return a non-null pointer.
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p, const void* from) noexcept
{
    if (p != nullptr && counts (from))
        ++freed;
    __libc_free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size, KELVANE_CALLER); }
void* operator new[] (std::size_t size) { return allocate (size, KELVANE_CALLER); }
void operator delete (void* p) noexcept { release (p, KELVANE_CALLER); }
void operator delete[] (void* p) noexcept { release (p, KELVANE_CALLER); }
void operator delete (void* p, std::size_t) noexcept { release (p, KELVANE_CALLER); }
void operator delete[] (void* p, std::size_t) noexcept { release (p, KELVANE_CALLER); }
#endif

namespace bxtest
{
bool allocationCountingAvailable() { return KELVANE_COUNT_ALLOCATIONS != 0; }

AllocationCount::AllocationCount() : AllocationCount (nullptr, nullptr) {}
// The totals are never reset: if counted is 5 here and 8 later, allocations() returns 3.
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

const void* allocationCaller() { return caller; }
} // namespace bxtest
