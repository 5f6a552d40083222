#pragma once

// The track LFO: its state, its 29 shapes and their values. The editor's LFO preview draws
// lfoShape too.

#include <cstdint>

namespace bx
{
struct LfoState
{
    double phase = 0.0;
    float sampleHold = 0.0f;
    float prevTarget = 0.0f;
    float target = 0.0f;
    float slew = 0.0f;
    float chaos = 0.37f;
    float prevChaos = 0.0f;
    float jitter[4] {};
    bool held = false;
    uint32_t seed = 0x12345678u;

    // A new set of random values for the next cycle.
    void nextRandom() noexcept;
    void reset() noexcept;
};

// LFO shapes (LfoShape) by phase; the random shapes, from sampleAndHold on, read the state and
// give 0 here.
float lfoShape (int shape, double phase) noexcept;

// Value of the LFO at its current phase, including the random shapes; inc is this slice's advance.
float lfoValue (LfoState& lfo, int shape, double inc) noexcept;
} // namespace bx
