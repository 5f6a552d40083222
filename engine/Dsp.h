#pragma once

// Small DSP pieces shared by the track path, the voices, the send effects and the master chain.
// Pure functions and plain records: nothing here allocates on the audio thread or keeps hidden state.

#include <algorithm>
#include <cmath>
#include <vector>

namespace bx
{
constexpr float dspPi = 3.14159265358979f;
constexpr float dspTwoPi = 6.28318530717959f;

// Bad audio (not-a-number, infinite) becomes silence instead of poisoning filter states.
inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Ring delay whose length is a power of two. Writers store at writePos, then advance it.
struct DelayLine
{
    std::vector<float> buffer; // sized by the owner's prepare
    int mask = 0;              // length - 1
    int writePos = 0;          // next slot to write
};

// Sizes the line to the smallest power of two holding minSamples and clears it.
// Keeps the allocation when the length is unchanged, so a repeated prepare costs only the clear.
void sizeDelayLine (DelayLine& line, int minSamples);

// Zeroes the contents and the write position without touching the allocation.
inline void clearDelayLine (DelayLine& line) noexcept
{
    std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
    line.writePos = 0;
}

inline void writeDelay (DelayLine& line, float x) noexcept
{
    if (line.buffer.empty())
        return;
    line.buffer[(size_t) line.writePos] = x;
    line.writePos = (line.writePos + 1) & line.mask;
}

// Linear read `delay` samples back; a delay of 1 is the newest sample.
inline float readDelayInterpolated (const DelayLine& line, double delay) noexcept
{
    if (line.buffer.empty())
        return 0.0f;
    const double hi = std::max (1.0, double (line.mask - 2));
    const double d = std::isfinite (delay) ? std::clamp (delay, 1.0, hi) : 1.0;
    double p = double (line.writePos) - d;
    if (p < 0.0)
        p += double (line.mask + 1);
    const int i = int (p);
    const float f = float (p - double (i));
    const float a = line.buffer[(size_t) (i & line.mask)];
    const float b = line.buffer[(size_t) ((i + 1) & line.mask)];
    return a + (b - a) * f;
}

// Two crossfaded taps sliding through a delay line: pitch shift by `ratio`.
struct PitchShiftLine
{
    DelayLine line;
    float phase = 0.0f;

    float process (float x, float ratio, float sampleRate) noexcept
    {
        writeDelay (line, x);
        const float w = 0.06f * sampleRate;
        phase += (1.0f - ratio) / w;
        phase -= std::floor (phase);
        float sum = 0.0f;
        for (int i = 0; i < 2; ++i)
        {
            float g = phase + 0.5f * float (i);
            g -= std::floor (g);
            const float tap = readDelayInterpolated (line, double (w * g + 1.0f));
            sum += tap * (0.5f - 0.5f * std::cos (dspTwoPi * g));
        }
        return sum;
    }
};

// Trapezoidal state-variable filter. The neutral record is at rest until svfCoefficients sets it.
struct SvfState
{
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
    float a1 = 1.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 2.0f;
};

struct SvfOutput
{
    float lp;
    float bp;
    float hp;
};

// Sets the coefficients; the integrator states are kept so a sweep does not click.
inline void svfCoefficients (SvfState& s, float cutoff, float resonance, float sampleRate) noexcept
{
    const float fc = std::clamp (cutoff, 10.0f, 0.49f * sampleRate);
    const float g = std::tan (dspPi * fc / sampleRate);
    const float r = std::clamp (resonance, 0.0f, 1.0f);
    s.k = 2.0f - 1.98f * r;
    s.a1 = 1.0f / (1.0f + g * (g + s.k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
}

inline SvfOutput svfTick (SvfState& s, float x) noexcept
{
    const float u = x - s.ic2eq;
    const float bp = s.a1 * s.ic1eq + s.a2 * u;
    const float lp = s.ic2eq + s.a2 * s.ic1eq + s.a3 * u;
    s.ic1eq = 2.0f * bp - s.ic1eq;
    s.ic2eq = 2.0f * lp - s.ic2eq;
    return { lp, bp, x - s.k * bp - lp };
}

// One biquad (a0 = 1) with a transposed direct form II state per channel. A new band is the identity.
struct EqBand
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float s1L = 0.0f;
    float s1R = 0.0f;
    float s2L = 0.0f;
    float s2R = 0.0f;
};

inline float eqBandTick (EqBand& b, float x, float& s1, float& s2) noexcept
{
    const float y = b.b0 * x + s1;
    s1 = b.b1 * x - b.a1 * y + s2;
    s2 = b.b2 * x - b.a2 * y;
    return y;
}

inline float eqBandTickLeft (EqBand& b, float x) noexcept { return eqBandTick (b, x, b.s1L, b.s2L); }
inline float eqBandTickRight (EqBand& b, float x) noexcept { return eqBandTick (b, x, b.s1R, b.s2R); }

// Odd rational clipper: slope 1 at 0, exactly 1 at 3, about 1.016 at the +-4.5 clamp.
inline float softClipRational (float x) noexcept
{
    x = std::clamp (x, -4.5f, 4.5f);
    const float x2 = x * x;
    return (x2 + 27.0f) * x / (9.0f * x2 + 27.0f);
}

// Master output clipper: transparent up to 0.85, then a tanh knee approaching but never passing 1.
// Non-finite input gives silence.
inline float softClipKnee (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    const float a = std::fabs (x);
    if (a <= 0.85f)
        return x;
    const float y = 0.85f + 0.15f * std::tanh ((a - 0.85f) / 0.15f);
    return x < 0.0f ? -y : y;
}

// Correction subtracted at a discontinuity of a band-limited oscillator.
inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}
} // namespace bx
