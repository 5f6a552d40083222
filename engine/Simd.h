#pragma once

// The engine's hot code exists twice in the binary: built for any x86-64 processor, and built for
// AVX2, where the loops that run over arrays of samples take eight floats at once. One of the two
// is chosen once at start-up from the processor; a hot function runs through `dispatch`, which
// calls it inside the chosen build. Both give the same output to the bit: the AVX2 build uses no
// fused multiply-add (AVX2 alone does not offer it), and neither build reorders float arithmetic.

#include <type_traits>
#include <utility>

namespace bx::simd
{
enum class Path
{
    baseline, // any x86-64: SSE2
    avx2
};

namespace detail
{
extern Path chosen;
} // namespace detail

// The path in use: AVX2 where the processor and the operating system support it.
inline Path activePath() noexcept { return detail::chosen; }
// Whether this processor can run the AVX2 path.
bool avx2Available() noexcept;
const char* pathName (Path path) noexcept;

// Runs the baseline path even where AVX2 is there, or goes back to the best path (tests and
// benchmarks; never while a render runs).
void useBaselinePath (bool baseline) noexcept;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELVANE_HAVE_AVX2_PATH 1
// body, and every call it makes inside its own translation unit, inlined and built for AVX2. The
// call is written out (std::invoke would stop the inlining).
template <auto body, typename... Args>
[[gnu::target ("avx2"), gnu::flatten]] decltype (auto) inAvx2 (Args&&... args)
{
    return body (std::forward<Args> (args)...);
}

template <auto body, typename Object, typename... Args>
[[gnu::target ("avx2"), gnu::flatten]] decltype (auto) memberInAvx2 (Object& object, Args&&... args)
{
    return (object.*body) (std::forward<Args> (args)...);
}
#endif

// Calls body, a function, in the chosen build.
template <auto body, typename... Args>
inline decltype (auto) dispatch (Args&&... args)
{
#if KELVANE_HAVE_AVX2_PATH
    if (activePath() == Path::avx2)
        return inAvx2<body> (std::forward<Args> (args)...);
#endif
    return body (std::forward<Args> (args)...);
}

// Calls body, a member function, on the object in the chosen build.
template <auto body, typename Object, typename... Args>
inline decltype (auto) dispatchMember (Object& object, Args&&... args)
{
    static_assert (std::is_member_function_pointer_v<decltype (body)>);
#if KELVANE_HAVE_AVX2_PATH
    if (activePath() == Path::avx2)
        return memberInAvx2<body> (object, std::forward<Args> (args)...);
#endif
    return (object.*body) (std::forward<Args> (args)...);
}
} // namespace bx::simd
