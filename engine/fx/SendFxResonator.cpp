// The resonator: four tuned, damped feedback lines in one of six chords.

#include "engine/fx/SendFx.h"

#include "engine/Simd.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
// Frequency ratios to the root note, one per line. 1.498 is a fifth, so the row with 1.189 is a
// minor chord and the one with 1.26 a major chord.
const float kChordRatios[6][4] = {
    { 1.0f, 1.005f, 2.0f, 2.01f },
    { 1.0f, 2.0f, 3.0f, 4.0f },
    { 1.0f, 1.5f, 2.0f, 3.0f },
    { 1.0f, 1.189f, 1.498f, 2.0f },
    { 1.0f, 1.26f, 1.498f, 2.0f },
    { 1.0f, 1.335f, 1.498f, 1.782f },
};
} // namespace

void SendFx::processResonator (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    simd::dispatchMember<&SendFx::resonatorChunk> (*this, inL, inR, outL, outR, n, p);
}

void SendFx::resonatorChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    // A semitone number from 28 to 76, with 69 at 440 Hz. p[0] = 0.5 gives 52, about 164.8 Hz, so
    // the root line is some 291 samples long at 48 kHz.
    const float note = 28.0f + std::nearbyint (48.0f * p[0]);
    const float f0 = 440.0f * std::exp2 ((note - 69.0f) / 12.0f);
    const int row = std::clamp ((int) std::nearbyint (5.0f * p[2]), 0, 5);

    float delay[4];
    for (int i = 0; i < 4; ++i)
        delay[i] = std::min (std::max (2.0f, sr / (f0 * kChordRatios[row][i])), float (resonators[i].mask - 4));
    const float fb = 0.8f + 0.195f * p[1];
    const float c = std::clamp (0.85f * p[3], 0.0f, 0.9f);

    dirtyLines |= resonatorLines;
    for (int s = 0; s < n; ++s)
    {
        float y[4];
        for (int i = 0; i < 4; ++i)
        {
            // The damping filter has unity gain for slow signals, so the loop gain is at most fb,
            // which stays below one.
            resonatorDamping[i] = readDelayInterpolated (resonators[i], delay[i]) * (1.0f - c) + c * resonatorDamping[i];
            y[i] = resonatorDamping[i];
            // Even lines take the left input and odd ones the right, matching the outputs below.
            writeDelay (resonators[i], softClipRational (y[i] * fb + ((i & 1) != 0 ? inR[s] : inL[s])));
        }
        outL[s] = 0.35f * (y[0] + y[2]);
        outR[s] = 0.35f * (y[1] + y[3]);
    }
}
} // namespace bx
