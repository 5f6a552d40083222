/*
 * Pins the numeric behaviour of the audio building blocks in bx: soft clippers, filters, polyBlep
 * correction, delay line, pitch shifter and fast logarithm. Tests either compare single calls with
 * tabulated values or run a signal through a state object and examine what comes out, with
 * toneAmplitude measuring one frequency in that output. Each test builds its own state, so they
 * can run in any order. Exact equality is asked where a result is fully determined, a small margin
 * where float rounding is expected.
 */
#include "engine/Dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Amplitude of the component at `freq` in x[start, start + n), by correlation over whole cycles.
double toneAmplitude (const std::vector<float>& x, int start, int n, double freq, double sampleRate)
{
    // Sine and cosine sums together make the result independent of the tone's phase. For A sin (ph
    // + p) they come to n A cos (p) / 2 and n A sin (p) / 2, so the root of their squares times 2
    // / n gives A back. A partial cycle in the span would spoil this.
    double s = 0.0, c = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double ph = 2.0 * M_PI * freq * double (start + i) / sampleRate;
        s += x[(size_t) (start + i)] * std::sin (ph);
        c += x[(size_t) (start + i)] * std::cos (ph);
    }
    return 2.0 * std::sqrt (s * s + c * c) / double (n);
}

TEST (DspSoftClip, RationalGoldenValues)
{
    struct Case
    {
        float x, expected;
    };
    // With the input held to 4.5, the values fit x * (27 + x * x) / (27 + 9 * x * x): 1 gives 28 /
    // 36 and 3 gives 108 / 108. Above 3 the curve passes 1, so a caller must allow for peaks of
    // about 1.016.
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 3.0f, 1.0f },
        { -3.0f, -1.0f },
        { 4.5f, 1.0161290f },
        { 10.0f, 1.0161290f }, // clamped to 4.5
        { -1e30f, -1.0161290f },
        { inf, 1.0161290f },
        { 1.0f, 28.0f / 36.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (bx::softClipRational (c.x), c.expected, 1e-6f) << "x = " << c.x;

    EXPECT_EQ (bx::softClipRational (3.0f), 1.0f);
    EXPECT_NEAR (bx::softClipRational (1e-4f) / 1e-4f, 1.0f, 1e-6f); // slope 1 at 0
    for (float x = 0.0f; x < 6.0f; x += 0.37f)
        EXPECT_EQ (bx::softClipRational (-x), -bx::softClipRational (x));
}

TEST (DspSoftClip, KneeLimits)
{
    EXPECT_EQ (bx::softClipKnee (0.85f), 0.85f);
    EXPECT_EQ (bx::softClipKnee (-0.5f), -0.5f);
    EXPECT_EQ (bx::softClipKnee (inf), 0.0f);
    EXPECT_EQ (bx::softClipKnee (-inf), 0.0f);
    EXPECT_EQ (bx::softClipKnee (nan), 0.0f);

    const float two = bx::softClipKnee (2.0f);
    EXPECT_GT (two, 0.9999f);
    EXPECT_LE (two, 1.0f);
    EXPECT_EQ (bx::softClipKnee (-2.0f), -two);

    // Rising, continuous at the knee and never past 1.
    float previous = 0.0f;
    for (float x = 0.0f; x < 50.0f; x += 0.01f)
    {
        const float y = bx::softClipKnee (x);
        EXPECT_GE (y, previous);
        EXPECT_LE (y, 1.0f);
        EXPECT_LE (y, x + 1e-6f);
        previous = y;
    }
    EXPECT_NEAR (bx::softClipKnee (0.8501f), 0.8501f, 1e-5f);
    // Above 0.85 a tanh fills the remaining 0.15 of headroom: 0.9 gives 0.85 + 0.15 * tanh
    // (0.333), about 0.8982.
    EXPECT_NEAR (bx::softClipKnee (0.9f), 0.85f + 0.15f * std::tanh (0.05f / 0.15f), 1e-6f);
}

TEST (DspSvf, CoefficientGoldenValuesAndClamps)
{
    struct Case
    {
        float cutoff, resonance, sampleRate, a1, a2, a3, k;
    };
    // k follows 2 - 1.98 * resonance, so 0.5 gives 1.01 and 1 gives 0.02; it stays above 0 even at
    // full resonance.
    const Case cases[] = {
        { 1000.0f, 0.0f, 48000.0f, 0.88076016f, 0.057728071f, 0.0037836977f, 2.0f },
        { 5.0f, 0.5f, 48000.0f, 0.99933897f, 6.5406592e-4f, 4.2808520e-7f, 1.01f },    // 10 Hz floor
        { 30000.0f, 1.0f, 48000.0f, 9.8601666e-4f, 0.031375559f, 0.99838647f, 0.02f }, // 0.49 x rate
        { 1000.0f, 3.0f, 48000.0f, 0.0f, 0.0f, 0.0f, 0.02f },                          // resonance clamps to 1
        { 1000.0f, -1.0f, 48000.0f, 0.88076016f, 0.057728071f, 0.0037836977f, 2.0f },  // and to 0
    };
    for (const auto& c : cases)
    {
        // Nonzero integrator states let the checks below notice a coefficient update that resets
        // them, which would be heard when the cutoff moves during a note.
        bx::SvfState s;
        s.ic1eq = 0.25f;
        s.ic2eq = -0.5f;
        bx::svfCoefficients (s, c.cutoff, c.resonance, c.sampleRate);
        EXPECT_NEAR (s.k, c.k, 1e-6f) << c.cutoff;
        // A zero a1 in the table marks a row where just k is compared. The margins for a2 and a3
        // scale with the value, because a3 is near 4e-7 in the 5 Hz row and a fixed margin would
        // accept almost anything.
        if (c.a1 != 0.0f)
        {
            EXPECT_NEAR (s.a1, c.a1, 2e-6f * std::max (1.0f, c.a1)) << c.cutoff;
            EXPECT_NEAR (s.a2, c.a2, 1e-5f * c.a2) << c.cutoff;
            EXPECT_NEAR (s.a3, c.a3, 1e-4f * c.a3) << c.cutoff;
        }
        EXPECT_EQ (s.ic1eq, 0.25f); // states kept
        EXPECT_EQ (s.ic2eq, -0.5f);
    }

    bx::SvfState neutral;
    EXPECT_EQ (neutral.a1, 1.0f);
    EXPECT_EQ (neutral.a2, 0.0f);
    EXPECT_EQ (neutral.a3, 0.0f);
    EXPECT_EQ (neutral.k, 2.0f);
}

TEST (DspSvf, OutputsAtCutoffAndDc)
{
    // At the cutoff each output of the trapezoidal SVF has magnitude 1 / k; at DC the low-pass passes 1.
    const double sr = 48000.0, fc = 2000.0;
    for (float res : { 0.0f, 0.3f, 0.8f })
    {
        bx::SvfState s;
        bx::svfCoefficients (s, float (fc), res, float (sr));
        std::vector<float> lp, bp, hp;
        for (int i = 0; i < 24000; ++i)
        {
            const float x = float (std::sin (2.0 * M_PI * fc * i / sr));
            const bx::SvfOutput o = bx::svfTick (s, x);
            lp.push_back (o.lp);
            bp.push_back (o.bp);
            hp.push_back (o.hp);
            EXPECT_NEAR (o.hp + s.k * o.bp + o.lp, x, 1e-5f);
        }
        const double expected = 1.0 / s.k;
        // The first quarter second is left out so the start transient can die away; the 12000
        // samples after it hold 500 whole cycles of 2000 Hz. Resonance 0.8 gives k = 0.416 and so
        // an expected amplitude of about 2.4.
        EXPECT_NEAR (toneAmplitude (lp, 12000, 12000, fc, sr), expected, 2e-3 * expected) << res;
        EXPECT_NEAR (toneAmplitude (bp, 12000, 12000, fc, sr), expected, 2e-3 * expected) << res;
        EXPECT_NEAR (toneAmplitude (hp, 12000, 12000, fc, sr), expected, 2e-3 * expected) << res;
    }

    bx::SvfState s;
    bx::svfCoefficients (s, 500.0f, 0.5f, 48000.0f);
    bx::SvfOutput o {};
    for (int i = 0; i < 20000; ++i)
        o = bx::svfTick (s, 1.0f);
    EXPECT_NEAR (o.lp, 1.0f, 1e-4f);
    EXPECT_NEAR (o.hp, 0.0f, 1e-4f);
}

TEST (DspPolyBlep, GoldenValues)
{
    struct Case
    {
        float t, dt, expected;
    };
    // t is a phase from 0 to 1 and dt its step per sample. Just after the wrap u = t / dt and the
    // result is 2u - u * u - 1; just before it u = (t - 1) / dt and the result is u * u + 2u + 1.
    // Further than dt from the wrap it is 0.
    const Case cases[] = {
        { 0.0f, 0.1f, -1.0f },
        { 0.05f, 0.1f, -0.25f },    // u = 0.5: 1 - 0.25 - 1
        { 0.099f, 0.1f, -0.0001f }, // u = 0.99
        { 0.5f, 0.1f, 0.0f },
        { 0.1f, 0.1f, 0.0f },
        { 0.95f, 0.1f, 0.25f },    // u = -0.5
        { 0.9999f, 0.1f, 0.998f }, // u = -0.001
        { 0.3f, 0.01f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (bx::polyBlep (c.t, c.dt), c.expected, 1e-4f) << "t = " << c.t;
}

TEST (DspDelayLine, SizingKeepsAllocationAndClears)
{
    bx::DelayLine line;
    EXPECT_TRUE (line.buffer.empty());
    EXPECT_EQ (line.mask, 0);
    EXPECT_EQ (line.writePos, 0);
    EXPECT_EQ (bx::readDelayInterpolated (line, 3.0), 0.0f);
    bx::writeDelay (line, 1.0f); // an unsized line ignores writes

    // Lengths round up to a power of two so that positions can be wrapped with the mask: 1000
    // becomes 1024 slots and mask 1023.
    bx::sizeDelayLine (line, 1000);
    EXPECT_EQ (line.buffer.size(), 1024u);
    EXPECT_EQ (line.mask, 1023);
    // Dirties the buffer and moves writePos, so that the clearing and rewinding by the second
    // sizing call can be seen.
    for (int i = 0; i < 300; ++i)
        bx::writeDelay (line, 1.0f);
    const float* storage = line.buffer.data();
    bx::sizeDelayLine (line, 1024);
    EXPECT_EQ (line.buffer.data(), storage);
    EXPECT_EQ (line.writePos, 0);
    for (float v : line.buffer)
        ASSERT_EQ (v, 0.0f);
}

TEST (DspDelayLine, InterpolatedReads)
{
    bx::DelayLine line;
    bx::sizeDelayLine (line, 16);
    // Written values 1..20 wrap the 16-slot ring; the newest is 20.
    for (int i = 1; i <= 20; ++i)
        bx::writeDelay (line, float (i));
    ASSERT_EQ (line.writePos, 4);

    struct Case
    {
        double delay;
        float expected;
    };
    // After these writes a delay of d reads 21 - d, blending two neighbours for fractions: 4.75
    // gives 0.25 * 17 + 0.75 * 16 = 16.25. Requests outside 1 to 13 are held to that range.
    const Case cases[] = {
        { 1.0, 20.0f }, // newest
        { 2.0, 19.0f },
        { 1.5, 19.5f },
        { 1.25, 19.75f },
        { 4.75, 16.25f },
        { 0.2, 20.0f }, // below 1 reads at 1
        { -5.0, 20.0f },
        { 13.0, 8.0f }, // the longest, mask - 2
        { 500.0, 8.0f },
        { 7.5, 13.5f }, // straddles the wrap
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (bx::readDelayInterpolated (line, c.delay), c.expected) << "delay " << c.delay;
}

TEST (DspPitchShift, UnityRatioIsAFixedDelay)
{
    const float sr = 48000.0f;
    bx::PitchShiftLine ps;
    bx::sizeDelayLine (ps.line, 4096);
    std::vector<float> in (3000, 0.0f), out (3000);
    in[0] = 1.0f;
    ps.process (in.data(), out.data(), 3000, 1.0f, sr);
    // Half the 2880-sample window plus the one-sample read offset: the impulse comes back 1440 samples later.
    for (int i = 0; i < 3000; ++i)
        EXPECT_NEAR (out[(size_t) i], i == 1440 ? 1.0f : 0.0f, 1e-6f) << i;
    // The phase must not move at ratio 1, otherwise the delay would creep.
    EXPECT_EQ (ps.phase, 0.0f);
}

TEST (DspPitchShift, OctaveUpMovesTheSine)
{
    // 500 Hz fits whole cycles into the 60 ms window, so the taps' jumps keep the shifted tone coherent.
    const double sr = 48000.0, f = 500.0;
    for (float ratio : { 2.0f, 0.5f })
    {
        bx::PitchShiftLine ps;
        bx::sizeDelayLine (ps.line, 4096);
        std::vector<float> in (48000), out (48000);
        for (int i = 0; i < 48000; ++i)
            in[(size_t) i] = float (std::sin (2.0 * M_PI * f * i / sr));
        ps.process (in.data(), out.data(), 48000, ratio, float (sr));
        // Skipping 4800 samples lets the delay line fill. The 43200 left are 0.9 s, which holds
        // whole cycles of 250, 500 and 1000 Hz, as toneAmplitude needs.
        const double shifted = toneAmplitude (out, 4800, 43200, f * ratio, sr);
        const double original = toneAmplitude (out, 4800, 43200, f, sr);
        EXPECT_GT (shifted, 0.5) << ratio;
        EXPECT_LT (original, 0.1 * shifted) << ratio;
        for (float y : out)
            ASSERT_LE (std::fabs (y), 1.01f);
    }
}

TEST (DspBiquad, IdentityAndTransposedDirectForm)
{
    bx::EqBand identity;
    EXPECT_EQ (bx::eqBandTickLeft (identity, 0.7f), 0.7f);
    EXPECT_EQ (bx::eqBandTickRight (identity, -0.3f), -0.3f);

    // Impulse response of a known biquad, channels independent.
    bx::EqBand b;
    b.b0 = 0.5f;
    b.b1 = 0.25f;
    b.b2 = 0.125f;
    b.a1 = -0.5f;
    b.a2 = 0.25f;
    // The feedback terms are subtracted: y1 = 0.25 + 0.5 * 0.5 = 0.5 and y2 = 0.125 + 0.5 * 0.5 -
    // 0.25 * 0.5 = 0.25. Flipped signs for a1 and a2 would fail from the second sample.
    const float expected[] = { 0.5f, 0.5f, 0.25f, 0.0f, -0.0625f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ (bx::eqBandTickLeft (b, i == 0 ? 1.0f : 0.0f), expected[i]) << i;
        // Right is fed silence while left rings, so memory shared between the channels would show
        // here.
        EXPECT_FLOAT_EQ (bx::eqBandTickRight (b, 0.0f), 0.0f);
    }
}

TEST (DspFinite, BadSamplesBecomeSilence)
{
    EXPECT_EQ (bx::finiteOrZero (nan), 0.0f);
    EXPECT_EQ (bx::finiteOrZero (-inf), 0.0f);
    EXPECT_EQ (bx::finiteOrZero (-0.25f), -0.25f);
}

TEST (DspLog2, WithinTwoRoundingsOverTheNormalRange)
{
    // A sparse sweep over the bit patterns of the positive normal floats crosses every octave and
    // both sides of the sqrt 0.5 split many times.
    for (uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 4099u)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        const double reference = std::log2 (double (x));
        const float rounded = float (reference);
        // One ulp is the gap from the rounded reference to the next float. Near x = 1 the
        // logarithm approaches 0 and the gap shrinks with it, so the 1e-12 floor keeps the bound
        // from becoming impossibly tight.
        const double ulp = std::max (double (std::nextafter (std::fabs (rounded), inf) - std::fabs (rounded)), 1e-12);
        ASSERT_LE (std::fabs (double (bx::log2Fast (x)) - reference), 2.0 * ulp) << x;
    }
    for (int k = -126; k <= 127; ++k)
        EXPECT_EQ (bx::log2Fast (std::ldexp (1.0f, k)), float (k)) << k;
}
} // namespace
