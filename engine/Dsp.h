#pragma once

// Small DSP pieces shared by the track path, the voices, the send effects and the master chain.
// Pure functions and plain records: nothing here allocates on the audio thread or keeps hidden state.

#include "engine/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace bx
{
constexpr float dspPi = 3.14159265358979f;
constexpr float dspTwoPi = 6.28318530717959f;

// Bad audio (not-a-number, infinite) becomes silence instead of poisoning filter states.
inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// finiteOrZero tested on the exponent bits: the same values without a float compare, so loops
// over it vectorise (inside a feedback chain the plain form is quicker).
inline float finiteOrZeroVector (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : x;
}

// True when any of the n samples is not-a-number or infinite (all exponent bits set). The test
// runs on the bits with one answer for the run, so the loop needs no branch and vectorises.
inline bool anyNonFinite (const float* x, int n) noexcept
{
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, x + i, sizeof (bits));
        bad |= (bits & 0x7F800000u) == 0x7F800000u ? 1u : 0u;
    }
    return bad != 0;
}

// The nearest integer, halves to even, as std::nearbyint in the default rounding mode, for |x| up to
// 2^22 (adding 1.5 x 2^23 leaves no fraction bits); inline, where nearbyint is a library call.
inline float roundHalfEven (float x) noexcept
{
    constexpr float shift = 12582912.0f;
    return (x + shift) - shift;
}

// Inline stand-ins for the library's sin and exp2 in per-sample loops: the error stays within a
// couple of float roundings, at a fraction of the cost of a libm call.

// sin (2 pi x) for x in cycles (|x| below 2^50). The whole part is dropped in double, so phases
// kept as doubles lose nothing; the quarter wave is folded and evaluated with an odd polynomial
// (error below 1e-8 before the float evaluation). The two steps are apart as well, for loops that
// run better split in two.
inline float cycleFraction (double x) noexcept // -0.5 .. 0.5
{
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer
    const double whole = (x + roundingShift) - roundingShift;
    return float (x - whole);
}

inline float sinOfFraction (float y) noexcept // y in -0.5 .. 0.5 cycles
{
    const float a = std::fabs (y);
    const float b = 0.5f - a;
    const float q = std::copysign (b < a ? b : a, y); // -0.25 .. 0.25, same sine
    const float z = q * q;
    return q * ((((39.759827f * z - 76.581173f) * z + 81.602476f) * z - 41.341681f) * z + 6.2831853f);
}

inline float sinCycles (double x) noexcept { return sinOfFraction (cycleFraction (x)); }

// sin (2 pi x) in double precision for x in cycles (|x| below 2^50), within a few double
// roundings of std::sin (2 pi x): for a double phase whose sine moves a read position, where a
// float sine would show. The quarter wave as in sinCycles, then its Taylor series to x^21.
inline double sinCyclesPrecise (double x) noexcept
{
    constexpr double roundingShift = 6755399441055744.0;        // 1.5 x 2^52: adding it rounds to an integer
    const double y = x - ((x + roundingShift) - roundingShift); // -0.5 .. 0.5
    const double a = std::fabs (y);
    const double b = 0.5 - a;
    const double q = std::copysign (b < a ? b : a, y); // -0.25 .. 0.25, same sine
    const double z = q * q;
    double p = 0.0011309237482517963;
    p = p * z - 0.012031585942120627;
    p = p * z + 0.10422916220813984;
    p = p * z - 0.7181223017785006;
    p = p * z + 3.819952584848282;
    p = p * z - 15.09464257682299;
    p = p * z + 42.058693944897655;
    p = p * z - 76.70585975306139;
    p = p * z + 81.60524927607506;
    p = p * z - 41.34170224039976;
    return q * (p * z + 6.283185307179586);
}

// 2^x for finite x, within about two float roundings between -126 and 127; beyond, the power of
// two is held at those limits. Branch-free (the limits apply to the integer part), so loops over
// it vectorise.
inline float exp2Fast (float x) noexcept
{
    constexpr float roundingShift = 12582912.0f; // 1.5 x 2^23: adding it rounds to an integer
    const float shifted = x + roundingShift;
    const float r = x - (shifted - roundingShift); // -0.5 .. 0.5
    int32_t n;
    std::memcpy (&n, &shifted, sizeof (n));
    n -= 0x4B400000; // the integer itself, from the low mantissa bits
    n = n < -126 ? -126 : (n > 127 ? 127 : n);
    // clang-format off
    const float p = (((((0.00015461445f * r + 0.0013400428f) * r + 0.0096180567f) * r + 0.055503272f) * r
                      + 0.24022651f) * r + 0.69314721f) * r + 1.0f;
    // clang-format on
    const uint32_t bits = uint32_t (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

// log2 (x) for positive, normal, finite x, within about two float roundings. The mantissa is taken
// to sqrt 0.5 .. sqrt 2 with the octave moved into the exponent, and ln of it comes from the
// classic single-precision polynomial. Branch-free, so loops over it vectorise.
inline float log2Fast (float x) noexcept
{
    constexpr int32_t sqrtHalfBits = 0x3F3504F3; // sqrt (0.5f)
    int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const int32_t offset = bits - sqrtHalfBits;
    const float octaves = float (offset >> 23);
    const int32_t mantissaBits = (offset & 0x007FFFFF) + sqrtHalfBits;
    float mantissa;
    std::memcpy (&mantissa, &mantissaBits, sizeof (mantissa));
    const float t = mantissa - 1.0f; // -0.29 .. 0.41
    const float t2 = t * t;
    // clang-format off
    const float p = ((((((((0.070376836f * t - 0.1151461f) * t + 0.1167699874f) * t - 0.1242014085f) * t
                         + 0.1424932279f) * t - 0.1666805766f) * t + 0.2000071477f) * t - 0.2499999399f) * t
                     + 0.3333333117f);
    // clang-format on
    const float ln = t + (t * t2 * p - 0.5f * t2);
    return octaves + ln * 1.44269504f;
}

// One-pole low-pass: the coefficient for a corner at hz, and one step of state towards x.
inline float onePoleCoefficient (float hz, float sampleRate) noexcept
{
    return std::exp (-dspTwoPi * hz / sampleRate);
}

inline float onePole (float& state, float x, float k) noexcept
{
    state = (1.0f - k) * x + k * state;
    return state;
}

// Drops the whole part of a phase, in both directions.
inline void wrapPhase (double& phase) noexcept { phase -= std::floor (phase); }
inline void wrapPhase (float& phase) noexcept { phase -= std::floor (phase); }

// The last result of a costly function of one value: control values mostly repeat from one slice
// to the next. A NaN input is worked out every time.
struct Memo
{
    float input = std::numeric_limits<float>::quiet_NaN();
    float output = 0.0f;

    template <typename Function>
    float operator() (float x, Function&& f) noexcept
    {
        if (! (x == input))
        {
            input = x;
            output = f (x);
        }
        return output;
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
    // What the coefficients were made from: most calls repeat them, and the tangent is dear.
    float madeCutoff = std::numeric_limits<float>::quiet_NaN();
    float madeResonance = 0.0f;
    float madeRate = 0.0f;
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
    if (cutoff == s.madeCutoff && resonance == s.madeResonance && sampleRate == s.madeRate)
        return;
    s.madeCutoff = cutoff;
    s.madeResonance = resonance;
    s.madeRate = sampleRate;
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

// The rational shape of the clipper, for inputs already clamped to -4.5..4.5.
inline float rationalShape (float x) noexcept
{
    const float x2 = x * x;
    return (x2 + 27.0f) * x / (9.0f * x2 + 27.0f);
}

// Odd rational clipper: slope 1 at 0, exactly 1 at 3, about 1.016 at the +-4.5 clamp.
inline float softClipRational (float x) noexcept
{
    return rationalShape (std::clamp (x, -4.5f, 4.5f));
}

// softClipRational with the clamp done on the magnitude bits (a NaN passes unchanged, as with
// std::clamp): the same values without a float compare, so loops over it vectorise. Inside a
// feedback chain the plain form is quicker.
inline float softClipRationalVector (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    uint32_t magnitude = bits & 0x7FFFFFFFu;
    constexpr uint32_t limit = 0x40900000u; // 4.5f
    magnitude = magnitude > limit && magnitude <= 0x7F800000u ? limit : magnitude;
    bits = (bits & 0x80000000u) | magnitude;
    std::memcpy (&x, &bits, sizeof (x));
    return rationalShape (x);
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

// Correction subtracted at a discontinuity of a band-limited oscillator. Both sides are worked out
// and one is chosen, so that loops over it vectorise.
inline float polyBlep (float t, float dt) noexcept
{
    const float u = t / dt;
    const float rising = 2.0f * u - u * u - 1.0f;
    const float v = (t - 1.0f) / dt;
    const float falling = v * v + 2.0f * v + 1.0f;
    return t < dt ? rising : (t > 1.0f - dt ? falling : 0.0f);
}

// Keeps long-decayed envelopes and filter states out of the denormal range; far below audible.
inline void flushTiny (float& x) noexcept
{
    if (std::fabs (x) < 1.0e-20f)
        x = 0.0f;
}
} // namespace bx
