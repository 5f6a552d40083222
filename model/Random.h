#pragma once

// The integer hash and the random draw shared by every seeded sequence of the model and the
// engine.

#include <cstdint>

namespace bx
{
// 32-bit integer mix that seeds every random sequence; hashMix (0) is 0.
constexpr uint32_t hashMix (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// xorshift32 (13, 17, 5): advances the state, then maps the new state to 0..1 (inclusive)
// in single precision.
inline float randomDraw (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float (state) * 2.3283064e-10f;
}
} // namespace bx
