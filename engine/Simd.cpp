#include "engine/Simd.h"

namespace bx::simd
{
namespace
{
Path bestPath() noexcept
{
#if KELVANE_HAVE_AVX2_PATH
    // Start-up code may run before the compiler's own CPU check: it is made here first.
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2"))
        return Path::avx2;
#endif
    return Path::baseline;
}
} // namespace

Path detail::chosen = bestPath();

bool avx2Available() noexcept { return bestPath() == Path::avx2; }

const char* pathName (Path path) noexcept { return path == Path::avx2 ? "AVX2" : "baseline (SSE2)"; }

void useBaselinePath (bool baseline) noexcept { detail::chosen = baseline ? Path::baseline : bestPath(); }
} // namespace bx::simd
