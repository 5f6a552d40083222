/*
 * Feeds generated signals through the master equaliser, bus compressor, DJ filter, drive and
 * gain/clip stages one at a time, then through the whole chain, and compares the result with
 * hand-derived numbers or with the engine's own response and curve functions. Sines are generated,
 * processed in place and measured by correlation, while the compressor tests use constant levels
 * whose settled gain can be calculated. Filter memory, follower gain and meter live in the stage
 * objects and carry over between process calls, so longer signals go through in chunks on one
 * object. Several tests also write these public fields directly to start from a known state.
 */
#include "engine/fx/MasterChain.h"
#include "model/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
// Compares unequal to everything, itself included, so the tests check outputs with std::isfinite
// or against the 0 that replaces a bad sample.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The phase is calculated in double from the sample index and rounded to float only at the end, so
// long signals do not drift in frequency or phase.
std::vector<float> sine (double freq, double sampleRate, int n, double amplitude = 1.0)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = float (amplitude * std::sin (2.0 * M_PI * freq * i / sampleRate));
    return x;
}

// Amplitude of the component at `freq` over the last whole cycles of x.
double toneAmplitude (const std::vector<float>& x, double freq, double sampleRate, double seconds)
{
    // The span is rounded to whole cycles first and to samples second, so that the sine and cosine
    // sums do not leak into each other. For 0.5 s of 452.548 Hz at 48000, 226.27 cycles become
    // 226, which is 23971 samples. The product seconds * freq must round to at least 1, because n
    // is the divisor below.
    const int n = std::min ((int) x.size(), (int) std::lround (std::round (seconds * freq) * sampleRate / freq));
    // Measuring at the tail leaves the filter's start-up transient out of the result.
    const int start = (int) x.size() - n;
    double s = 0.0, c = 0.0;
    for (int i = start; i < (int) x.size(); ++i)
    {
        const double ph = 2.0 * M_PI * freq * i / sampleRate;
        s += x[(size_t) i] * std::sin (ph);
        c += x[(size_t) i] * std::cos (ph);
    }
    // Over whole cycles, sin squared averages one half, so a tone of amplitude A sums to A * n / 2
    // and the factor 2 / n restores A. Combining both sums makes the result independent of any
    // phase shift the filter adds.
    return 2.0 * std::sqrt (s * s + c * c) / n;
}

// Takes an amplitude ratio, not a power ratio: 0.5 gives about -6.02 dB. The ratio must be above
// zero.
double toDb (double gain) { return 20.0 * std::log10 (gain); }

// Runs a sine through a freshly prepared equaliser in 512-sample chunks and returns the left output.
std::vector<float> runEq (const float (&gains)[8], double freq, double sampleRate, int n)
{
    bx::MasterEq eq;
    eq.prepare (sampleRate);
    // Both channels start from identical samples, so the exact comparison at the end fails if the
    // two sides differ in coefficients, state or arithmetic.
    std::vector<float> left = sine (freq, sampleRate, n, 0.25), right = left;
    // The last chunk may be short: 72000 samples make 140 full chunks and one of 320.
    for (int pos = 0; pos < n; pos += 512)
        eq.process (left.data() + pos, right.data() + pos, std::min (512, n - pos), gains);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (left[(size_t) i], right[(size_t) i]);
    return left;
}

//==============================================================================
TEST (MasterEqTest, SingleBandsAtTheirCentres)
{
    // A peaking band reaches its full gain at its centre; a slope-1 shelf is at half its gain at the corner.
    struct Case
    {
        int band;
        float gainDb;
        float sampleRate;
        float freq;
        float expectedDb;
    };
    // The 5 Hz and 23000 Hz rows probe the shelves well beyond their corners, where the full gain
    // is expected instead of half. Band 7 has its corner at 13000 Hz unless 0.45 x rate is lower,
    // as at 24000, where it is 10800 Hz.
    const Case cases[] = {
        { 0, 12.0f, 48000.0f, 50.0f, 6.0f },
        { 0, 12.0f, 48000.0f, 5.0f, 12.0f },
        { 1, -9.0f, 48000.0f, 110.0f, -9.0f },
        { 2, 6.0f, 48000.0f, 250.0f, 6.0f },
        { 3, -15.0f, 48000.0f, 630.0f, -15.0f },
        { 4, 15.0f, 44100.0f, 1600.0f, 15.0f },
        { 5, 3.0f, 96000.0f, 4000.0f, 3.0f },
        { 6, -4.0f, 48000.0f, 8000.0f, -4.0f },
        { 7, 15.0f, 44100.0f, 13000.0f, 7.5f },
        { 7, 15.0f, 24000.0f, 10800.0f, 7.5f }, // corner limited to 0.45 x rate
        { 7, -10.0f, 48000.0f, 23000.0f, -10.0f },
    };
    for (const auto& c : cases)
    {
        // The other seven bands stay at 0 dB, so the total response is that of the band under
        // test.
        float gains[8] = {};
        gains[c.band] = c.gainDb;
        EXPECT_NEAR (bx::MasterEq::responseDb (gains, c.freq, c.sampleRate), c.expectedDb, 0.05f)
            << "band " << c.band << " at " << c.freq << " Hz, rate " << c.sampleRate;
    }
    // At 44100 the limit is 0.45 x 44100 = 19845 Hz, which leaves 13000 alone; at 24000 it lowers
    // the corner to 10800. The 50 Hz band is far below either limit.
    EXPECT_FLOAT_EQ (bx::eqBandFrequency (7, 44100.0f), 13000.0f);
    EXPECT_FLOAT_EQ (bx::eqBandFrequency (7, 24000.0f), 10800.0f);
    EXPECT_FLOAT_EQ (bx::eqBandFrequency (0, 24000.0f), 50.0f);
}

TEST (MasterEqTest, ProcessedSinesMatchResponseAtEveryCentre)
{
    // All eight bands are active and overlap, so the level at a centre is not simply that band's
    // gain. The expected value therefore comes from responseDb, which ties the audio path to the
    // calculated curve.
    const float gains[8] = { 6.0f, -4.0f, 3.0f, -9.0f, 12.0f, -15.0f, 5.0f, 8.0f };
    const float centres[8] = { 50.0f, 110.0f, 250.0f, 630.0f, 1600.0f, 4000.0f, 8000.0f, 13000.0f };
    for (double sr : { 48000.0, 44100.0 })
        for (float f : centres)
        {
            // Of the 1.5 s produced, only about the last 0.5 s is measured, leaving roughly a
            // second for the filters to settle.
            const std::vector<float> out = runEq (gains, f, sr, int (sr * 1.5));
            // Dividing by 0.25, the amplitude runEq generates, turns the measured level into a
            // gain.
            const double measured = toDb (toneAmplitude (out, f, sr, 0.5) / 0.25);
            EXPECT_NEAR (measured, bx::MasterEq::responseDb (gains, f, float (sr)), 0.05) << f << " Hz at " << sr;
        }
}

TEST (MasterEqTest, NearlyFlatGainsLeaveAudioUntouched)
{
    bx::MasterEq eq;
    eq.prepare (48000.0);
    // Small but not zero, so the test covers the tolerance for a flat band and not just a gain of
    // exactly 0 dB.
    const float gains[8] = { 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f, 0.03f };
    // Different tones left and right would reveal swapped or mixed channels, which identical
    // buffers would hide.
    std::vector<float> left = sine (997.0, 48000.0, 512), right = sine (61.0, 48000.0, 512);
    const std::vector<float> l0 = left, r0 = right;
    eq.process (left.data(), right.data(), 512, gains);
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
    // The calculated curve has to apply the same tolerance as the audio path, or it would show a
    // small boost that is not heard.
    EXPECT_FLOAT_EQ (bx::MasterEq::responseDb (gains, 1000.0f, 48000.0f), 0.0f);
}

TEST (MasterEqTest, PrepareForcesRecomputeAndClearsState)
{
    bx::MasterEq eq;
    // Before prepare is called the bands are at pass-through values: gains of 0 dB and b0 = 1.
    for (float g : eq.lastGains)
        EXPECT_EQ (g, 0.0f);
    EXPECT_EQ (eq.bands[3].b0, 1.0f);
    EXPECT_EQ (eq.sampleRate, 48000.0f);

    // Plants leftover filter memory, so the zero checked after prepare must come from an actual
    // reset.
    eq.bands[2].s1L = 0.5f;
    eq.prepare (44100.0);
    EXPECT_EQ (eq.sampleRate, 44100.0f);
    EXPECT_EQ (eq.bands[2].s1L, 0.0f);
    // The value -99 differs from all gains used below, so the first process call sees a change in
    // each band, even in those set to 0 dB.
    for (float g : eq.lastGains)
        EXPECT_EQ (g, -99.0f);

    // The first chunk designs every band, including the flat ones (which then stay identity-like).
    const float gains[8] = { 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    // Silence is enough here, because only the coefficients and remembered gains are examined.
    float l[4] = {}, r[4] = {};
    eq.process (l, r, 4, gains);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (eq.lastGains[i], gains[i]);
    // Exact equality needs the same design inputs: band 3, 6 dB, and the 44100 rate that prepare
    // stored in place of the initial 48000.
    bx::EqBand expected;
    bx::eqBandCoefficients (expected, 3, 6.0f, 44100.0f);
    EXPECT_EQ (eq.bands[3].b0, expected.b0);
    EXPECT_EQ (eq.bands[3].a2, expected.a2);
}

TEST (MasterEqTest, BadAudioBecomesSilenceAndTheBandsRecover)
{
    bx::MasterEq eq;
    eq.prepare (48000.0);
    const float gains[8] = { 10.0f, 0.0f, 0.0f, 0.0f, -6.0f, 0.0f, 0.0f, 12.0f };
    std::vector<float> left = sine (1000.0, 48000.0, 4096, 0.5), right = left;
    // All three bad samples fall in the first 512-sample chunk, so the seven chunks after it show
    // whether the filters recover.
    left[100] = nan;
    right[200] = inf;
    left[300] = 3e38f; // finite, but overflows the filter state
    for (int pos = 0; pos < 4096; pos += 512)
        eq.process (left.data() + pos, right.data() + pos, 512, gains);
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_TRUE (std::isfinite (left[(size_t) i])) << i;
        ASSERT_TRUE (std::isfinite (right[(size_t) i])) << i;
    }
    // The filters are recursive: a NaN or infinity left in their memory would feed back into all
    // later samples, so the state is checked as well as the output.
    for (const bx::EqBand& b : eq.bands)
        EXPECT_TRUE (std::isfinite (b.s1L) && std::isfinite (b.s2L) && std::isfinite (b.s1R) && std::isfinite (b.s2R));
    // Finite output could also be lasting silence. Sample 4000 is 83.33 cycles into the 1000 Hz
    // input, away from a zero crossing, so a working equaliser should give a non-zero value.
    EXPECT_GT (std::fabs (left[4000]), 0.0f);
}

//==============================================================================
TEST (BusCompressorTest, ModeAdjustments)
{
    struct Case
    {
        int mode;
        float thr, ratio, atk, rel;
        // Listed as threshold, ratio, knee, attack, release, programRelease and saturate.
        bx::CompressorCurve expected;
    };
    // Paired rows lie on both sides of a limit. Punch raises a 10 ms attack to 20 but leaves 50
    // alone, and Glue lowers ratio 10 to 4 but leaves 2 alone. Pump lowers the threshold by 6 dB
    // and triples the ratio, so -10 and 3 become -16 and 9. Crush ignores the given ratio and
    // attack.
    const Case cases[] = {
        { bx::compClean, -20.0f, 4.0f, 10.0f, 100.0f, { -20.0f, 4.0f, 6.0f, 10.0f, 100.0f, false, false } },
        { bx::compPunch, -20.0f, 4.0f, 10.0f, 100.0f, { -20.0f, 6.0f, 2.0f, 20.0f, 100.0f, false, false } },
        { bx::compPunch, -20.0f, 4.0f, 50.0f, 100.0f, { -20.0f, 6.0f, 2.0f, 50.0f, 100.0f, false, false } },
        { bx::compGlue, -20.0f, 10.0f, 10.0f, 100.0f, { -20.0f, 4.0f, 10.0f, 10.0f, 100.0f, true, false } },
        { bx::compGlue, -20.0f, 2.0f, 10.0f, 100.0f, { -20.0f, 2.0f, 10.0f, 10.0f, 100.0f, true, false } },
        { bx::compPump, -10.0f, 3.0f, 80.0f, 100.0f, { -16.0f, 9.0f, 3.0f, 0.5f, 200.0f, false, false } },
        { bx::compCrush, -20.0f, 2.0f, 10.0f, 100.0f, { -20.0f, 20.0f, 0.5f, 0.1f, 100.0f, false, true } },
        { 7, -20.0f, 4.0f, 10.0f, 100.0f, { -20.0f, 4.0f, 6.0f, 10.0f, 100.0f, false, false } }, // unknown: Clean
        { -1, -20.0f, 4.0f, 10.0f, 100.0f, { -20.0f, 4.0f, 6.0f, 10.0f, 100.0f, false, false } },
    };
    for (const auto& c : cases)
    {
        const bx::CompressorCurve got = bx::compressorCurve (c.mode, c.thr, c.ratio, c.atk, c.rel);
        EXPECT_FLOAT_EQ (got.thresholdDb, c.expected.thresholdDb) << c.mode;
        EXPECT_FLOAT_EQ (got.ratio, c.expected.ratio) << c.mode;
        EXPECT_FLOAT_EQ (got.kneeDb, c.expected.kneeDb) << c.mode;
        EXPECT_FLOAT_EQ (got.attackMs, c.expected.attackMs) << c.mode;
        EXPECT_FLOAT_EQ (got.releaseMs, c.expected.releaseMs) << c.mode;
        EXPECT_EQ (got.programRelease, c.expected.programRelease) << c.mode;
        EXPECT_EQ (got.saturate, c.expected.saturate) << c.mode;
    }
}

TEST (BusCompressorTest, StaticCurvePerMode)
{
    // Ratio 4 throughout (Pump's threshold -10 is used as -16); levels above, inside and below the knee.
    struct Case
    {
        int mode;
        float thr;
        float levelDb;
        float expectedDb;
    };
    // With S = 1 - 1 / ratio, knee width W and x dB over the threshold, the gain is -S x above the
    // knee and -S (x + W / 2)^2 / (2 W) inside it. For Glue at -16, x = 4 and W = 10 give -0.75 *
    // 81 / 20. Below -W / 2 it is 0, so Clean with its 6 dB knee starts at -23.
    const Case cases[] = {
        { bx::compClean, -20.0f, -10.0f, -7.5f },    // 10 dB over, slope 0.75
        { bx::compClean, -20.0f, -20.0f, -0.5625f }, // knee centre: S W / 8
        { bx::compClean, -20.0f, -23.0f, 0.0f },     // knee start
        { bx::compClean, -20.0f, -40.0f, 0.0f },
        { bx::compPunch, -20.0f, -10.0f, -25.0f / 3.0f }, // ratio 6
        { bx::compPunch, -20.0f, -20.0f, -5.0f / 24.0f },
        { bx::compGlue, -20.0f, -10.0f, -7.5f },    // ratio stays 4 (at most 4)
        { bx::compGlue, -20.0f, -20.0f, -0.9375f }, // 10 dB knee
        { bx::compGlue, -20.0f, -16.0f, -0.75f * 81.0f / 20.0f },
        { bx::compPump, -10.0f, -6.0f, -110.0f / 12.0f }, // threshold -16, ratio 12
        { bx::compCrush, -20.0f, -10.0f, -9.5f },         // ratio 20
        { bx::compCrush, -20.0f, -20.2f, -0.95f * 0.05f * 0.05f / 1.0f },
    };
    for (const auto& c : cases)
    {
        const bx::CompressorCurve curve = bx::compressorCurve (c.mode, c.thr, 4.0f, 10.0f, 100.0f);
        EXPECT_NEAR (bx::compressorTargetDb (curve, c.levelDb), c.expectedDb, 1e-4f)
            << "mode " << c.mode << " level " << c.levelDb;
    }
}

// Feeds a constant level long enough to settle and returns the compressor for inspection.
struct SteadyRun
{
    float outLeft = 0.0f;
    // The follower's gain before makeup: the settling test expects the same target here for 0 and
    // 6 dB of makeup.
    float gainDb = 0.0f;
    float meter = 0.0f;
};

SteadyRun runSteady (int mode, float level, float thr, float ratio, float makeupDb, float mix, float seconds = 2.0f)
{
    bx::BusCompressor comp;
    comp.prepare (48000.0);
    std::vector<float> l (512), r (512);
    SteadyRun result;
    // Only whole chunks are run: 2 s is 187.5 chunks and becomes 187, and 0.5 s becomes 46.
    for (int chunk = 0; chunk < int (seconds * 48000.0f / 512.0f); ++chunk)
    {
        // process works in place, so the input must be written again for each chunk; otherwise the
        // reduced output would be compressed a second time.
        std::fill (l.begin(), l.end(), level);
        // The right side is quieter and inverted. The expected target uses the left level alone,
        // so a detector that summed or averaged the channels would miss it.
        std::fill (r.begin(), r.end(), -level * 0.5f);
        comp.process (l.data(), r.data(), nullptr, 512, mode, thr, ratio, 5.0f, 50.0f, makeupDb, mix);
    }
    result.outLeft = l[511];
    result.gainDb = comp.gainDb;
    result.meter = comp.gainReductionDb.load();
    return result;
}

TEST (BusCompressorTest, SettlesOnTheStaticCurveWithMakeupAndMeter)
{
    const float level = 0.3162278f; // -10 dBFS
    for (int mode = 0; mode < 5; ++mode)
        for (float makeup : { 0.0f, 6.0f })
        {
            const SteadyRun run = runSteady (mode, level, -20.0f, 4.0f, makeup, 1.0f);
            const bx::CompressorCurve curve = bx::compressorCurve (mode, -20.0f, 4.0f, 5.0f, 50.0f);
            // The 1e-7 keeps the logarithm finite at zero level; at this level it shifts the
            // result by less than 0.00001 dB.
            const float target = bx::compressorTargetDb (curve, 20.0f * std::log10 (level + 1e-7f));
            EXPECT_NEAR (run.gainDb, target, 0.01f) << mode;
            EXPECT_NEAR (run.meter, target, 0.01f) << mode;

            // In Clean mode the level is 10 dB over the threshold, so the target is -7.5 dB. With
            // 6 dB of makeup the net gain is -1.5 dB and the output about 0.266.
            float expected = level * std::pow (10.0f, (target + makeup) / 20.0f);
            // Crush saturates after gain and makeup: the signal goes into the clipper 1.4 times
            // larger and is scaled back afterwards.
            if (mode == bx::compCrush)
                expected = bx::softClipRational (expected * 1.4f) / 1.4f;
            EXPECT_NEAR (run.outLeft, expected, 1e-3f * expected) << mode << " makeup " << makeup;
        }
}

TEST (BusCompressorTest, DryMixPassesInputWhileMeterShowsReduction)
{
    const float level = 0.5f;
    const SteadyRun run = runSteady (bx::compClean, level, -30.0f, 8.0f, 12.0f, 0.0f, 0.5f);
    // With mix at 0 the output must equal the input bit for bit, in spite of the 12 dB makeup. The
    // detector still runs: 0.5 is about 24 dB over the threshold, and ratio 8 asks for about -21
    // dB.
    EXPECT_EQ (run.outLeft, level);
    EXPECT_LT (run.meter, -10.0f);

    const SteadyRun half = runSteady (bx::compClean, level, -30.0f, 8.0f, 0.0f, 0.5f, 0.5f);
    // Uses the gain actually reached and not the static target, so the blend is checked without
    // relying on complete settling. Here wet is about 0.045 and the half mix about 0.272.
    const float wet = level * std::pow (10.0f, half.gainDb / 20.0f);
    EXPECT_NEAR (half.outLeft, level + (wet - level) * 0.5f, 1e-5f);
}

TEST (BusCompressorTest, OneSampleAttackAndRelease)
{
    const float sr = 48000.0f;
    const float level = 1.0f; // 0 dB: with threshold -20 and ratio 4 the target is -15 dB
    {
        bx::BusCompressor comp;
        comp.prepare (sr);
        float l = level, r = 0.0f;
        comp.process (&l, &r, nullptr, 1, bx::compClean, -20.0f, 4.0f, 10.0f, 100.0f, 0.0f, 1.0f);
        const float target = bx::compressorTargetDb (bx::compressorCurve (0, -20.0f, 4.0f, 10.0f, 100.0f), 20.0f * std::log10 (1.0f + 1e-7f));
        // An attack of 10 ms at 48000 is 480 samples, so one sample covers 1 - exp(-1 / 480),
        // about 0.21 % of the way: roughly -0.031 dB towards -15.
        const float a = std::exp (-1.0f / (10.0f * 0.001f * sr));
        EXPECT_NEAR (comp.gainDb, target * (1.0f - a), 1e-5f);
        // Meter from 0: the faster of the two followers, half way.
        EXPECT_NEAR (comp.gainReductionDb.load(), 0.5f * comp.gainDb, 1e-6f);
    }
    for (int mode : { bx::compClean, bx::compGlue, bx::compPump })
    {
        bx::BusCompressor comp;
        comp.prepare (sr);
        // Gain and meter are planted after prepare, so the single sample starts from a known 10 dB
        // of reduction.
        comp.gainDb = -10.0f;
        comp.gainReductionDb.store (-10.0f);
        float l = 0.0f, r = 0.0f; // silence: target 0, so the gain releases
        comp.process (&l, &r, nullptr, 1, mode, -20.0f, 4.0f, 10.0f, 100.0f, 0.0f, 1.0f);
        // Glue lengthens its release with the depth of the reduction: at -10 dB the factor is 1 +
        // 10 * 0.15 = 2.5, giving 250 ms. Pump turns the given 100 ms into 200.
        const float releaseMs = mode == bx::compGlue ? 100.0f * 2.5f : (mode == bx::compPump ? 200.0f : 100.0f);
        const float c = std::exp (-1.0f / (releaseMs * 0.001f * sr));
        EXPECT_NEAR (comp.gainDb, -10.0f * c, 1e-5f) << mode;
        // Meter releases slowly: 0.9 previous + 0.1 lowest.
        EXPECT_NEAR (comp.gainReductionDb.load(), -9.0f + 0.1f * comp.gainDb, 1e-5f) << mode;
    }
}

TEST (BusCompressorTest, SidechainDrivesTheDetector)
{
    bx::BusCompressor comp;
    comp.prepare (48000.0);
    std::vector<float> l (512, 0.01f), r (512, 0.01f), sc (512);
    for (int chunk = 0; chunk < 100; ++chunk)
    {
        // The sign flips with each chunk while the magnitude stays at 0.5, so the gain can settle
        // only if the detector rectifies the sidechain.
        std::fill (sc.begin(), sc.end(), (chunk % 2) ? -0.5f : 0.5f);
        std::fill (l.begin(), l.end(), 0.01f);
        comp.process (l.data(), r.data(), sc.data(), 512, bx::compClean, -20.0f, 4.0f, 1.0f, 50.0f, 0.0f, 1.0f);
    }
    // Detector level |sc| x 1.5 = 0.75, not the quiet programme.
    const float target = bx::compressorTargetDb (bx::compressorCurve (0, -20.0f, 4.0f, 1.0f, 50.0f), 20.0f * std::log10 (0.75f + 1e-7f));
    // A level of 0.75 is about 17.5 dB over the threshold, giving about -13.1 dB. The programme
    // alone, at -40 dB, would cause no reduction.
    EXPECT_NEAR (comp.gainDb, target, 0.01f);
    EXPECT_NEAR (l[511], 0.01f * std::pow (10.0f, target / 20.0f), 1e-5f);
}

TEST (BusCompressorTest, NonFiniteInputKeepsTheGainFinite)
{
    struct Case
    {
        const char* name;
        float bad;
        // Selects the buffer that gets the bad samples and also whether a sidechain is passed at
        // all; without one the detector listens to the audio.
        bool inSidechain;
    };
    const Case cases[] = {
        { "NaN sidechain", nan, true },
        { "infinite sidechain", inf, true },
        { "NaN audio", nan, false },
        { "infinite audio", -inf, false },
    };
    for (const auto& c : cases)
    {
        bx::BusCompressor comp;
        comp.prepare (48000.0);
        std::vector<float> l (512), r (512), sc (512);
        // The bad burst comes in chunk 20, which leaves 179 chunks, about 1.9 s, for the gain to
        // settle again.
        for (int chunk = 0; chunk < 200; ++chunk)
        {
            std::fill (l.begin(), l.end(), 0.5f);
            std::fill (r.begin(), r.end(), 0.5f);
            std::fill (sc.begin(), sc.end(), 0.5f);
            if (chunk == 20)
                for (int i = 100; i < 140; ++i)
                    (c.inSidechain ? sc : l)[(size_t) i] = c.bad;
            comp.process (l.data(), r.data(), c.inSidechain ? sc.data() : nullptr, 512, bx::compGlue, -20.0f, 4.0f,
                          10.0f, 120.0f, 0.0f, 1.0f);
            // The follower computes each gain from the previous one, so a single NaN stored here
            // would persist. That is why the check runs after each chunk and not only at the end.
            ASSERT_TRUE (std::isfinite (comp.gainDb)) << c.name;
            ASSERT_TRUE (std::isfinite (comp.gainReductionDb.load())) << c.name;
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i])) << c.name;
                if (chunk == 20 && ! c.inSidechain && i >= 100 && i < 140)
                    ASSERT_EQ (l[(size_t) i], 0.0f) << c.name; // bad audio leaves as silence
            }
        }
        // Still compressing normally afterwards.
        const float level = c.inSidechain ? 0.75f : 0.5f;
        // A sidechain of 0.5 is detected as 0.75 because of its 1.5 weighting, so the two kinds of
        // case settle on different targets: about -13.1 dB and -10.5 dB.
        const float target = bx::compressorTargetDb (bx::compressorCurve (bx::compGlue, -20.0f, 4.0f, 10.0f, 120.0f),
                                                     20.0f * std::log10 (level + 1e-7f));
        EXPECT_NEAR (comp.gainDb, target, 0.05f) << c.name;
    }
}

TEST (BusCompressorTest, NonFiniteParametersDoNotPoisonTheGain)
{
    bx::BusCompressor comp;
    comp.prepare (48000.0);
    std::vector<float> l (256, 0.9f), r (256, 0.9f);
    // Threshold, ratio, attack, release, makeup and mix are all non-finite, while the audio itself
    // is ordinary.
    comp.process (l.data(), r.data(), nullptr, 256, bx::compClean, nan, inf, nan, -inf, nan, nan);
    EXPECT_TRUE (std::isfinite (comp.gainDb));
    for (float v : l)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (BusCompressorTest, GlueReleaseFollowsTheLengthenedTimeSampleBySample)
{
    // Silence after a reduction: the target is 0 dB, so every step is a release with the program
    // lengthening. Start gains on both sides of -13.3 dB (where the lengthening stops at three),
    // releases from a few dozen samples (with and without the 5 ms floor) to a second, compared
    // with the formulas in double.
    // clang-format off
    struct Case { float startDb, releaseMs; double sampleRate; int samples; };
    const Case cases[] = {
        { -0.5f, 120.0f, 48000.0, 4096 }, { -6.0f, 120.0f, 48000.0, 4096 }, { -12.0f, 1000.0f, 96000.0, 4096 },
        { -20.0f, 120.0f, 44100.0, 4096 }, { -40.0f, 10.0f, 48000.0, 4096 }, { -9.0f, 5.0f, 8000.0, 256 },
        { -9.0f, 2.0f, 48000.0, 512 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        bx::BusCompressor comp;
        comp.prepare (c.sampleRate);
        comp.gainDb = c.startDb;
        std::vector<float> l ((size_t) c.samples, 0.0f), r ((size_t) c.samples, 0.0f);
        for (int pos = 0; pos < c.samples; pos += 512)
            comp.process (l.data() + pos, r.data() + pos, nullptr, std::min (512, c.samples - pos), bx::compGlue,
                          -10.0f, 3.0f, 10.0f, c.releaseMs, 0.0f, 1.0f);
        // The reference follows the recursion in double, one step per sample, from the same start
        // gain.
        double g = c.startDb;
        for (int i = 0; i < c.samples; ++i)
        {
            // The factor depends on the gain before this step, so the release speeds up as the
            // reduction shrinks. At -6 dB it is 1.9, making 120 ms into 228; at -20 dB the added 3
            // is held to 2, giving 360 ms.
            const double lengthen = 1.0 + std::min (-g * 0.15, 2.0);
            // The 5 ms floor applies after the lengthening: 2 ms at -9 dB becomes 4.7 ms and is
            // raised to 5, or 240 samples at 48000.
            g *= std::exp (-1.0 / (std::max (c.releaseMs * lengthen, 5.0) * 0.001 * c.sampleRate));
        }
        // Each step's coefficient is a float near 1: one rounding of it per sample is the tolerance.
        EXPECT_NEAR (comp.gainDb, g, c.samples * 0x1p-24 * std::fabs (c.startDb))
            << c.startDb << " dB, " << c.releaseMs << " ms at " << c.sampleRate;
    }
}

//==============================================================================
TEST (MasterStagesTest, DjFilterCutoffs)
{
    struct Case
    {
        float amount, sampleRate, expected;
    };
    // Negative amounts sweep a low-pass down from 20000 Hz by eight octaves, so -0.5 gives 20000 /
    // 16 = 1250. Positive amounts sweep a high-pass up from 20 Hz by nine octaves, so 0.5 gives 20
    // * 2^4.5 = 452.5. A cutoff of 0 means the filter is off.
    const Case cases[] = {
        { 0.0f, 48000.0f, 0.0f },
        { 0.01f, 48000.0f, 0.0f }, // inside the dead zone
        { -0.02f, 48000.0f, 0.0f },
        { -0.5f, 48000.0f, 1250.0f },
        { -1.0f, 48000.0f, 78.125f },
        { -0.03f, 48000.0f, 16934.906f },
        { -0.03f, 32000.0f, 14400.0f }, // limited to 0.45 x rate
        { 0.5f, 48000.0f, 452.54834f },
        { 1.0f, 48000.0f, 10240.0f },
        { 0.03f, 48000.0f, 20.0f * std::exp2 (0.27f) },
    };
    // The tolerance is relative for real cutoffs; the lower bound of 1 keeps it usable for rows
    // that expect 0.
    for (const auto& c : cases)
        EXPECT_NEAR (bx::djFilterCutoff (c.amount, c.sampleRate), c.expected, 1e-3f * std::max (1.0f, c.expected))
            << c.amount << " at " << c.sampleRate;
}

TEST (MasterStagesTest, DjFilterSinesAtCutoff)
{
    // With resonance 0.3 (k = 1.406) the low- and high-pass outputs are at 1 / k at the cutoff.
    const double sr = 48000.0;
    const double atCutoff = 1.0 / (2.0 - 1.98 * 0.3);
    struct Case
    {
        float amount;
        double probeRatio;
        double expected;
    };
    const Case cases[] = {
        { -0.5f, 1.0, atCutoff },
        { 0.5f, 1.0, atCutoff },
        { -0.5f, 8.0, 0.0 },  // three octaves above a low-pass: well down
        { 0.5f, 0.125, 0.0 }, // three octaves below a high-pass
        { 0.01f, 1.0, 1.0 },  // off
    };
    for (const auto& c : cases)
    {
        // Inside the dead zone the cutoff is 0 and cannot serve as a probe frequency, so 1000 Hz
        // takes its place.
        const double cutoff = c.amount == 0.01f ? 1000.0 : bx::djFilterCutoff (c.amount, float (sr));
        const double f = cutoff * c.probeRatio;
        // New states for each case, so no filter memory passes from one setting to the next.
        bx::SvfState states[4];
        std::vector<float> l = sine (f, sr, 48000, 0.5), r = l;
        for (int pos = 0; pos < 48000; pos += 480)
            bx::processDjFilter (states, l.data() + pos, r.data() + pos, 480, c.amount, float (sr));
        const double gain = toneAmplitude (l, f, sr, 0.5) / 0.5;
        // A relative tolerance around zero would be zero, so the rows for strong attenuation use a
        // fixed ceiling of 0.03, about -30 dB.
        if (c.expected > 0.0)
            EXPECT_NEAR (gain, c.expected, 0.005 * c.expected) << c.amount << " x" << c.probeRatio;
        else
            EXPECT_LT (gain, 0.03) << c.amount << " x" << c.probeRatio;
        EXPECT_EQ (l, r);
    }
}

TEST (MasterStagesTest, DjFilterSidesKeepSeparateStates)
{
    bx::SvfState states[4];
    std::vector<float> l (256, 0.5f), r (256, 0.5f);
    bx::processDjFilter (states, l.data(), r.data(), 256, -0.5f, 48000.0f);
    // A negative amount moves state 0 and leaves state 2 untouched. The second call, with a
    // positive amount, must do the reverse, so neither filter runs on the other's memory when the
    // control crosses the centre.
    EXPECT_NE (states[0].ic2eq, 0.0f);
    EXPECT_EQ (states[2].ic2eq, 0.0f);
    const bx::SvfState lowPass = states[0];
    bx::processDjFilter (states, l.data(), r.data(), 256, 0.5f, 48000.0f);
    EXPECT_EQ (states[0].ic1eq, lowPass.ic1eq);
    EXPECT_EQ (states[0].ic2eq, lowPass.ic2eq);
    EXPECT_NE (states[2].ic2eq, 0.0f);
}

TEST (MasterStagesTest, DriveKeepsPointSixAndRoundsPeaks)
{
    for (float d : { 0.1f, 0.5f, 1.0f })
    {
        // Each bad value on the right sits beside a valid sample on the left, so the checks also
        // show that a bad sample silences its own channel only.
        float l[4] = { 0.6f, -0.6f, 1.5f, 100.0f };
        float r[4] = { 0.0f, nan, -1.5f, inf };
        bx::processMasterDrive (l, r, 4, d);
        EXPECT_NEAR (l[0], 0.6f, 1e-6f) << d;
        EXPECT_NEAR (l[1], -0.6f, 1e-6f) << d;
        EXPECT_LT (l[2], 1.5f) << d;
        EXPECT_GE (l[2], 0.6f - 1e-6f) << d; // at full drive 0.6 k is past the clipper's clamp
        EXPECT_EQ (r[2], -l[2]) << d;
        const float k = 8.0f * d + 1.0f;
        // The drive scales the clipper's output by 0.6 / softClipRational (0.6 k), which is what
        // keeps 0.6 in place. An input of 100 is far into the clamp, so it gives the clipper's
        // limit, 1.0161290, times that factor.
        EXPECT_NEAR (l[3], 1.0161290f * 0.6f / bx::softClipRational (0.6f * k), 1e-5f) << d;
        EXPECT_EQ (r[0], 0.0f);
        EXPECT_EQ (r[1], 0.0f);
        EXPECT_EQ (r[3], 0.0f);
    }
    float l[2] = { 1.5f, -0.2f }, r[2] = { 0.3f, 2.0f };
    // So small an amount counts as off: samples above 1 pass unchanged, with no rounding of peaks.
    bx::processMasterDrive (l, r, 2, 0.001f);
    EXPECT_EQ (l[0], 1.5f);
    EXPECT_EQ (r[1], 2.0f);
}

TEST (MasterStagesTest, GainAndClip)
{
    float l[5] = { 0.5f, nan, 0.84f, 1.0f, -3.0f };
    float r[5] = { -0.5f, inf, 0.0f, 0.2f, 1e38f };
    bx::processMasterGainClip (l, r, 5, 0.75f);
    // The gain is master squared times 1.78: 0.5625 * 1.78 = 1.00125, just above unity, hence the
    // tolerance of 0.002.
    EXPECT_NEAR (l[0] / 0.5f, 1.0f, 0.002f);
    EXPECT_EQ (r[0], -l[0]);
    EXPECT_EQ (l[1], 0.0f);
    EXPECT_EQ (r[1], 0.0f);
    // 0.84 becomes about 0.841, still under the 0.85 knee, so it stays linear. An input of 1.0
    // becomes 1.00125 and is bent below 1.
    EXPECT_NEAR (l[2], 0.84f * 0.5625f * 1.78f, 1e-6f);
    EXPECT_LT (l[3], 1.0f);
    EXPECT_GT (l[3], 0.85f);
    EXPECT_GE (l[4], -1.0f);
    EXPECT_LE (r[4], 1.0f);

    // A full-scale square at "master" 1: above 0.85 it bends towards 1 and never passes it.
    std::vector<float> sl (480), sr (480);
    // Changes sign every 24 samples; with a gain of 1.78 both halves land well inside the bent
    // region.
    for (int i = 0; i < 480; ++i)
        sl[(size_t) i] = sr[(size_t) i] = (i / 24) % 2 ? -1.0f : 1.0f;
    bx::processMasterGainClip (sl.data(), sr.data(), 480, 1.0f);
    for (float v : sl)
    {
        EXPECT_LE (std::fabs (v), 1.0f);
        EXPECT_GT (std::fabs (v), 0.85f);
        EXPECT_LT (std::fabs (v), 1.78f);
    }
    float zl[1] = { 0.9f }, zr[1] = { -0.9f };
    bx::processMasterGainClip (zl, zr, 1, 0.0f);
    EXPECT_EQ (zl[0], 0.0f);
}

//==============================================================================
TEST (MasterChainTest, PrepareResetsEveryStage)
{
    bx::MasterEq eq;
    bx::BusCompressor comp;
    bx::SvfState dj[4];
    // Leftovers are planted in the filter, compressor and equaliser, so the checks below cannot
    // pass on default values alone.
    dj[1].ic1eq = 3.0f;
    dj[3].a1 = 0.2f;
    comp.gainDb = -12.0f;
    eq.bands[0].s2R = 1.0f;
    bx::prepareMasterChain (eq, comp, dj, 96000.0);
    EXPECT_EQ (eq.sampleRate, 96000.0f);
    EXPECT_EQ (comp.sampleRate, 96000.0f);
    EXPECT_EQ (comp.gainDb, 0.0f);
    EXPECT_EQ (eq.bands[0].s2R, 0.0f);
    EXPECT_EQ (eq.lastGains[5], -99.0f);
    for (const bx::SvfState& s : dj)
    {
        EXPECT_EQ (s.ic1eq, 0.0f);
        // The coefficients must return to their starting values along with the memory. A k of 2
        // matches 2 - 1.98 * resonance at zero resonance.
        EXPECT_EQ (s.a1, 1.0f);
        EXPECT_EQ (s.k, 2.0f);
    }
}

TEST (MasterChainTest, SettingsFromGlobalValues)
{
    float g[53] = {};
    // The eight gains occupy consecutive slots from eq1 on. They run from -3.5 to 3.5 with no
    // repeats, so a shifted or swapped index would show.
    for (int i = 0; i < 8; ++i)
        g[bx::GlobalParam::eq1 + i] = float (i) - 3.5f;
    g[bx::GlobalParam::eqon] = 0.5f; // a switch is on only above 0.5
    g[bx::GlobalParam::compon] = 0.51f;
    g[bx::GlobalParam::compmode] = 3.9f;
    g[bx::GlobalParam::compthr] = -24.0f;
    g[bx::GlobalParam::compratio] = 6.0f;
    g[bx::GlobalParam::compatk] = 2.0f;
    g[bx::GlobalParam::comprel] = 300.0f;
    g[bx::GlobalParam::compgain] = 4.0f;
    g[bx::GlobalParam::compmix] = 0.25f;
    g[bx::GlobalParam::compsc] = 8.99f;
    g[bx::GlobalParam::mfilter] = -0.4f;
    g[bx::GlobalParam::mdrive] = 0.2f;
    g[bx::GlobalParam::master] = 0.9f;
    const bx::MasterSettings s = bx::masterSettingsFromGlobals (g);
    EXPECT_FALSE (s.eqOn);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (s.eqGainsDb[i], float (i) - 3.5f);
    EXPECT_TRUE (s.compOn);
    EXPECT_EQ (s.compMode, 3); // truncated
    EXPECT_EQ (s.compSidechain, 8);
    EXPECT_EQ (s.compThresholdDb, -24.0f);
    EXPECT_EQ (s.compRatio, 6.0f);
    EXPECT_EQ (s.compAttackMs, 2.0f);
    EXPECT_EQ (s.compReleaseMs, 300.0f);
    EXPECT_EQ (s.compMakeupDb, 4.0f);
    EXPECT_EQ (s.compMix, 0.25f);
    EXPECT_EQ (s.filter, -0.4f);
    EXPECT_EQ (s.drive, 0.2f);
    EXPECT_EQ (s.master, 0.9f);

    struct Case
    {
        float raw;
        int source;
    };
    // The source is truncated and held to 0..9, so 9.7 gives 9, 40 gives 9 and -3 gives 0. NaN
    // needs its own path to 0, because converting it to int is undefined in C++.
    for (const Case c : { Case { -3.0f, 0 }, Case { 9.7f, 9 }, Case { 40.0f, 9 }, Case { nan, 0 }, Case { 0.99f, 0 } })
    {
        g[bx::GlobalParam::compsc] = c.raw;
        EXPECT_EQ (bx::masterSettingsFromGlobals (g).compSidechain, c.source) << c.raw;
    }
}

TEST (MasterChainTest, SidechainSourceAndMeterWhenOff)
{
    // Quiet mix, loud track copy, silent input: only source 1..8 compresses.
    struct Case
    {
        int source;
        bool expectReduction;
    };
    // Source 0 hears the mix at -40 dB, below the -30 threshold, and source 9 hears the silent
    // input. Source 42 shows that an out-of-range number does not pick up the loud track.
    const Case cases[] = { { 0, false }, { 1, true }, { 8, true }, { 9, false }, { 42, false } };
    for (const auto& c : cases)
    {
        bx::MasterEq eq;
        bx::BusCompressor comp;
        bx::SvfState dj[4];
        bx::prepareMasterChain (eq, comp, dj, 48000.0);
        bx::MasterSettings s;
        s.compSidechain = c.source;
        s.compThresholdDb = -30.0f;
        std::vector<float> l (512), r (512), track (512, 0.8f), input (512, 0.0f);
        // The mix is refilled for each chunk because the chain overwrites it; the track and input
        // buffers are written only once.
        for (int chunk = 0; chunk < 50; ++chunk)
        {
            std::fill (l.begin(), l.end(), 0.01f);
            std::fill (r.begin(), r.end(), 0.01f);
            bx::processMasterChain (eq, comp, dj, s, l.data(), r.data(), 512, track.data(), input.data());
        }
        if (c.expectReduction)
            EXPECT_LT (comp.gainReductionDb.load(), -5.0f) << c.source;
        else
            EXPECT_GT (comp.gainReductionDb.load(), -0.01f) << c.source;

        // One call with the compressor off must bring the meter to 0; otherwise it would keep
        // showing the last reduction.
        s.compOn = false;
        bx::processMasterChain (eq, comp, dj, s, l.data(), r.data(), 512, track.data(), input.data());
        EXPECT_EQ (comp.gainReductionDb.load(), 0.0f) << c.source;
    }
}

TEST (MasterChainTest, DefaultSettingsAreNearlyTransparentForQuietAudio)
{
    bx::MasterEq eq;
    bx::BusCompressor comp;
    bx::SvfState dj[4];
    bx::prepareMasterChain (eq, comp, dj, 48000.0);
    const bx::MasterSettings s; // descriptor defaults: flat EQ, Glue at -10 dB, no filter or drive, master 0.75
    // A peak of 0.05 is about -26 dB, well under the start of Glue's 10 dB knee at -15, so only
    // the master gain of 1.00125 remains.
    std::vector<float> l = sine (440.0, 48000.0, 4800, 0.05), r = l;
    const std::vector<float> in = l;
    bx::processMasterChain (eq, comp, dj, s, l.data(), r.data(), 4800, nullptr, nullptr);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (l[i], in[i] * 0.5625f * 1.78f, 1e-6f);
}

TEST (MasterChainTest, ExtremeSettingsAndBadAudioStayBounded)
{
    bx::MasterEq eq;
    bx::BusCompressor comp;
    bx::SvfState dj[4];
    bx::prepareMasterChain (eq, comp, dj, 44100.0);

    // A xorshift generator with a fixed seed gives the same noise on each run. The seed must not
    // be zero, since shifts and exclusive-ors would then return zero for ever. The scale factor,
    // about 2^-32, maps the result to roughly -1..1.
    uint32_t rng = 0x12345u;
    auto noise = [&rng] {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        return float (rng) * 2.3283064e-10f * 2.0f - 1.0f;
    };

    const float filters[] = { -1.0f, 1.0f, 0.0f };
    // The chain was prepared once above, so filter memory and gain carry over through all 15
    // combinations of mode and filter, including what the bad samples leave behind.
    for (int mode = 0; mode < 5; ++mode)
        for (float filter : filters)
        {
            bx::MasterSettings s;
            for (float& g : s.eqGainsDb)
                g = 15.0f;
            s.compMode = mode;
            s.compMakeupDb = 24.0f;
            // Ratio 1 leaves Clean with no reduction at all, so the full 24 dB of makeup reaches
            // the later stages and the final clip has to hold the limit.
            s.compRatio = 1.0f;
            s.compMix = 1.0f;
            s.filter = filter;
            s.drive = 1.0f;
            s.master = 1.0f;
            std::vector<float> l (441), r (441);
            for (int chunk = 0; chunk < 20; ++chunk)
            {
                for (int i = 0; i < 441; ++i)
                {
                    // Peaks reach about 20, or 26 dB above full scale, before the equaliser adds
                    // up to 15 dB per band.
                    l[(size_t) i] = 20.0f * noise();
                    r[(size_t) i] = 20.0f * noise();
                }
                // Bad samples arrive in the sixth of 20 chunks, so the filters and follower are
                // already running and 14 more chunks test the recovery.
                if (chunk == 5)
                {
                    l[3] = nan;
                    r[7] = inf;
                    l[9] = -inf;
                    r[11] = 3e38f;
                }
                bx::processMasterChain (eq, comp, dj, s, l.data(), r.data(), 441, nullptr, nullptr);
                for (int i = 0; i < 441; ++i)
                {
                    ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]));
                    // The limit is absolute: whatever the earlier stages produce, the output must
                    // not exceed full scale.
                    ASSERT_LE (std::fabs (l[(size_t) i]), 1.0f);
                    ASSERT_LE (std::fabs (r[(size_t) i]), 1.0f);
                }
                ASSERT_TRUE (std::isfinite (comp.gainDb));
            }
            // The chain still carries signal after the bad samples.
            EXPECT_GT (std::fabs (l[440]) + std::fabs (l[439]) + std::fabs (r[440]), 0.0f);
        }
}
} // namespace
