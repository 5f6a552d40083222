#include "engine/Voice.h"
#include "model/Instruments.h"
#include "tests/engine/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace bxtest;
using bx::ModelFamily;
using bx::Voice;
using bx::VoiceParams;
namespace PP = bx::PhysicalParam;

// Any Physical model will do as the voice's model when the test supplies the whole vector itself.
const bx::InstrumentModel& anyPhysicalModel() { return modelNamed ("Drum Modal"); }

// A plain body: one strike, no rattle, no bend, one second of decay.
VoiceParams plainBody (float body)
{
    VoiceParams p {};
    // clang-format off
    return withOverrides (p, { { PP::body, body }, { PP::noiseShare, 0.3f }, { PP::brightness, 0.6f },
                               { PP::exciteDecay, 0.01f }, { PP::strike, 0.3f }, { PP::decay, 1.0f },
                               { PP::bendTime, 0.05f }, { PP::rattleHighpass, 4000.0f }, { PP::modes, 12.0f }, { PP::modeBrightness, 0.6f }, { PP::shakerDensity, 0.5f } });
    // clang-format on
}

// A voice after its first block: the bank's coefficients for these parameters.
Voice afterFirstBlock (const VoiceParams& values, float frequency, float sampleRate = 48000.0f)
{
    Voice v;
    v.prepare (sampleRate);
    v.start (anyPhysicalModel(), 1.0f, 0, nullptr, 5u);
    v.setParams (values, frequency, 1.0f, 0.0f, 0.0f, 120.0);
    float block[bx::kVoiceMaxBlock] {};
    v.render (block, bx::kVoiceMaxBlock);
    return v;
}

bool modeSounds (const Voice& v, int i)
{
    return v.modeGain[i] != 0.0f && v.modeIn[i] != 0.0f;
}

int soundingModes (const Voice& v)
{
    int n = 0;
    for (int i = 0; i < 12; ++i)
        n += modeSounds (v, i) ? 1 : 0;
    return n;
}

// The frequency of mode i read back from its resonator, as a ratio of the played frequency.
double modeRatio (const Voice& v, int i, double frequency)
{
    const double radius = std::sqrt (double (v.modeA2[i]));
    const double angle = std::atan2 (double (v.modeIn[i]), double (v.modeA1[i]) / (2.0 * radius));
    return angle * double (v.sampleRate) / (6.283185307179586 * frequency);
}

// The decay time (60 dB) of mode i read back from its resonator.
double modeDecay (const Voice& v, int i)
{
    return -6.9078 / (std::log (std::sqrt (double (v.modeA2[i]))) * double (v.sampleRate));
}

// The fundamental of x[from, from + n) near `guess` (within a minor third), in Hz: the peak of a
// Hann-windowed spectrum, found on a coarse grid and then narrowed down. A decaying partial has a
// peak symmetric about its frequency, so the estimate is exact to a fraction of a cent.
double fundamentalNear (const std::vector<float>& x, size_t from, size_t n, double guess, double sampleRate)
{
    auto magnitude = [&] (double f) {
        double re = 0.0, im = 0.0;
        const double w = 6.283185307179586 * f / sampleRate;
        for (size_t i = 0; i < n; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (6.283185307179586 * double (i) / double (n));
            re += hann * x[from + i] * std::cos (w * double (i));
            im += hann * x[from + i] * std::sin (w * double (i));
        }
        return re * re + im * im;
    };
    const double lo = guess * std::exp2 (-0.25), hi = guess * std::exp2 (0.25);
    const double grid = 0.25 * sampleRate / double (n); // a quarter of a bin
    double best = lo, bestValue = -1.0;
    for (double f = lo; f <= hi; f += grid)
        if (const double v = magnitude (f); v > bestValue)
        {
            best = f;
            bestValue = v;
        }
    double a = best - grid, b = best + grid;
    for (int i = 0; i < 40; ++i)
    {
        const double m1 = a + (b - a) * 0.382, m2 = a + (b - a) * 0.618;
        const bool rising = magnitude (m1) < magnitude (m2);
        (rising ? a : b) = rising ? m1 : m2;
    }
    return 0.5 * (a + b);
}

// ---------------------------------------------------------------------------------------------

TEST (PhysicalVoice, ModeRatiosPerBodyAndInharmonicity)
{
    // clang-format off
    struct Case { float body; int mode; double tableRatio; };
    const Case cases[] = {
        { 0.0f, 1, 1.593 }, { 0.0f, 6, 3.156 }, { 0.0f, 11, 4.154 },  // membrane
        { 1.0f, 1, 2.756 }, { 1.0f, 4, 13.34 }, { 1.0f, 11, 68.92 },  // bar
        { 2.0f, 1, 1.47 }, { 2.0f, 7, 3.93 }, { 2.0f, 11, 5.87 },     // plate
        { 3.0f, 0, 0.5 }, { 3.0f, 6, 2.67 }, { 3.0f, 11, 8.0 },       // bell
        { 6.0f, 1, 1.31 }, { 6.0f, 3, 2.09 }, { 6.0f, 5, 3.2 },       // shaker (six modes)
    };
    // clang-format on
    const double frequency = 50.0;
    for (const auto& c : cases)
    {
        for (float inharmonicity : { 0.0f, 1.0f, 1.5f })
        {
            const Voice v = afterFirstBlock (withOverrides (plainBody (c.body), { { PP::inharmonicity, inharmonicity } }), float (frequency));
            const double expected = c.body == 6.0f ? (c.tableRatio - 1.0) * (inharmonicity + 0.4) + 1.0
                                                   : std::pow (c.tableRatio, inharmonicity * 0.25 + 1.0);
            EXPECT_NEAR (modeRatio (v, c.mode, frequency), expected, expected * 1e-4)
                << "body " << c.body << " mode " << c.mode + 1 << " inharmonicity " << inharmonicity;
        }
    }
}

TEST (PhysicalVoice, MaterialShortensTheHigherModes)
{
    // Bell: the first table ratio is 0.5, so mode 2 (ratio 1) is already damped harder than mode 1.
    // clang-format off
    struct Case { float body, material; int mode; double ratio, firstRatio; };
    const Case cases[] = {
        { 1.0f, 0.0f, 5, 18.64, 1.0 }, { 1.0f, 1.0f, 5, 18.64, 1.0 }, { 1.0f, 0.4f, 2, 5.404, 1.0 },
        { 3.0f, 1.0f, 1, 1.0, 0.5 },   { 3.0f, 1.0f, 0, 0.5, 0.5 },   { 0.0f, 0.7f, 11, 4.154, 1.0 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const Voice v = afterFirstBlock (withOverrides (plainBody (c.body), { { PP::material, c.material }, { PP::decay, 0.5f } }), 50.0f);
        const double expected = 0.5 / (c.material * 3.0 * (c.ratio - c.firstRatio) + 1.0);
        EXPECT_NEAR (modeDecay (v, c.mode), expected, expected * 2e-3) << "body " << c.body << " material " << c.material;
    }

    // The shaker's modes ring for a fixed short time set by the material alone.
    const Voice shaker = afterFirstBlock (withOverrides (plainBody (6.0f), { { PP::material, 0.5f } }), 50.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (modeDecay (shaker, i), 0.014, 0.014 * 2e-3);
}

TEST (PhysicalVoice, OneModeRingsAtItsFrequencyAndDecaysInItsTime)
{
    // One struck mode with no noise: after the strike a damped sine, falling 60 dB per decay time.
    struct Case
    {
        float body;
        float frequency;
        double modeHz;
    };
    const Case cases[] = { { 0.0f, 480.0f, 480.0 }, { 1.0f, 300.0f, 300.0 }, { 3.0f, 480.0f, 240.0 } };
    const double decay = 1.0;
    for (const auto& c : cases)
    {
        const VoiceParams p = withOverrides (plainBody (c.body), { { PP::noiseShare, 0.0f },
                                                                   { PP::brightness, 1.0f },
                                                                   { PP::decay, float (decay) },
                                                                   { PP::modes, 1.0f } });
        const Hit hit = renderHit (anyPhysicalModel(), p, c.frequency, 1.0);
        ASSERT_GE (hit.samples.size(), (size_t) 36000) << c.body;

        int crossings = 0;
        for (size_t t = 2400; t < 2400 + 4800; ++t)
            crossings += (hit.samples[t - 1] < 0.0f) != (hit.samples[t] < 0.0f) ? 1 : 0;
        EXPECT_NEAR (crossings, c.modeHz * 0.2, 1.0) << "body " << c.body;

        const float early = peakOf (hit.samples, 2400, 7200);
        const float late = peakOf (hit.samples, 26400, 31200);
        EXPECT_NEAR (late / early, std::pow (10.0, -1.5 / decay), 0.05 * std::pow (10.0, -1.5 / decay)) << "body " << c.body;
    }
}

TEST (PhysicalVoice, ModesAboveTheLimitAreSilent)
{
    // Marimba (bar ratios, no inharmonicity at its defaults) played high.
    const double barRatios[12] = { 1, 2.756, 5.404, 8.933, 13.34, 18.64, 24.81, 31.87, 39.81, 48.63, 58.33, 68.92 };
    // clang-format off
    struct Case { float sampleRate, frequency; int sounding; };
    const Case cases[] = {
        { 48000.0f, 220.0f, 12 }, { 48000.0f, 2000.0f, 4 }, { 44100.0f, 2000.0f, 4 },
        { 96000.0f, 2000.0f, 6 }, { 48000.0f, 21000.0f, 1 },
    };
    // clang-format on
    const auto& marimba = modelNamed ("Marimba");
    VoiceParams p = defaultParams (marimba).values;
    p[PP::modes] = 12.0f;
    ASSERT_EQ (p[PP::inharmonicity], 0.0f);
    for (const auto& c : cases)
    {
        Voice v;
        const Hit hit = renderHit (v, marimba, p, c.frequency, 0.02, 5u, c.sampleRate);
        const auto label = ::testing::Message() << c.frequency << " Hz at " << c.sampleRate;
        EXPECT_EQ (soundingModes (v), c.sounding) << label;
        for (int i = 0; i < 12; ++i)
        {
            const bool above = barRatios[i] * c.frequency > 0.45 * c.sampleRate;
            EXPECT_EQ (modeSounds (v, i), ! above) << label << " mode " << i + 1;
            if (above)
            {
                EXPECT_EQ (v.modeA1[i], 0.0f);
                EXPECT_EQ (v.modeA2[i], 0.0f);
                EXPECT_EQ (v.modeY1[i], 0.0f) << label << " mode " << i + 1;
            }
        }
        EXPECT_TRUE (allFinite (hit.samples));
        EXPECT_GT (peakOf (hit.samples, 0, hit.samples.size()), 0.0f) << label;
    }
}

TEST (PhysicalVoice, ModeCountIsRoundedAndClamped)
{
    // clang-format off
    struct Case { float body, count; int sounding; };
    const Case cases[] = {
        { 0.0f, 0.0f, 1 }, { 0.0f, -3.0f, 1 }, { 0.0f, 20.0f, 12 }, { 2.0f, 2.5f, 2 },
        { 2.0f, 3.5f, 4 }, { 1.0f, 7.0f, 7 }, { 6.0f, 1.0f, 6 }, { 6.0f, 12.0f, 6 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const Voice v = afterFirstBlock (withOverrides (plainBody (c.body), { { PP::modes, c.count } }), 50.0f);
        EXPECT_EQ (soundingModes (v), c.sounding) << "body " << c.body << " modes " << c.count;
    }

    // Fewer modes mid-hit: the dropped ones stop at once and start again from rest.
    Voice v;
    v.prepare (48000.0);
    v.start (anyPhysicalModel(), 1.0f, 0, nullptr, 5u);
    float block[bx::kVoiceMaxBlock] {};
    v.setParams (plainBody (0.0f), 100.0f, 1.0f, 0.0f, 0.0f, 120.0);
    v.render (block, bx::kVoiceMaxBlock);
    ASSERT_NE (v.modeY1[8], 0.0f);
    v.setParams (withOverrides (plainBody (0.0f), { { PP::modes, 3.0f } }), 100.0f, 1.0f, 0.0f, 0.0f, 120.0);
    v.render (block, bx::kVoiceMaxBlock);
    EXPECT_EQ (v.modeY1[8], 0.0f);
    EXPECT_EQ (v.modeY2[8], 0.0f);
}

TEST (PhysicalVoice, BurstLengthPerBody)
{
    struct Case
    {
        float body, breath, frequency, sampleRate;
        int expected;
    };
    const Case cases[] = {
        { 5.0f, 0.0625f, 130.0f, 48000.0f, 12000 }, // the tube's breath, p5 x 4 s
        { 5.0f, 0.0001f, 100.0f, 48000.0f, 480 },   // but at least one period
        { 5.0f, 0.0001f, 100.0f, 96000.0f, 960 },
        { 4.0f, 0.5f, 100.0f, 48000.0f, 480 }, // the string: one period
        { 4.0f, 0.5f, 3.0f, 48000.0f, 6000 },  // played at 8 Hz at the lowest
        { 4.4f, 0.5f, 200.0f, 48000.0f, 240 }, // rounded body
        { 0.0f, 0.5f, 100.0f, 48000.0f, 1 },   // one impulse for the bank
        { 6.0f, 0.5f, 100.0f, 48000.0f, 1 },
        { 9.0f, 0.5f, 100.0f, 48000.0f, 1 },             // not clamped to a loop body for this choice
        { 5.0f, 3.0e38f, 100.0f, 48000.0f, 48000 * 60 }, // an absurd breath stays a count
    };
    for (const auto& c : cases)
    {
        Voice v;
        v.prepare (c.sampleRate);
        v.start (anyPhysicalModel(), 1.0f, 0, nullptr, 5u);
        v.setParams (withOverrides (plainBody (c.body), { { PP::exciteDecay, c.breath } }), c.frequency, 1.0f, 0.0f, 0.0f, 120.0);
        EXPECT_EQ (v.exciteLeft, c.expected) << "body " << c.body << " breath " << c.breath << " at " << c.frequency;
        // Later updates do not restart the burst.
        float block[bx::kVoiceMaxBlock] {};
        v.render (block, bx::kVoiceMaxBlock);
        v.setParams (withOverrides (plainBody (c.body), { { PP::exciteDecay, c.breath } }), c.frequency, 1.0f, 0.0f, 0.0f, 120.0);
        if (c.expected > bx::kVoiceMaxBlock)
        {
            EXPECT_EQ (v.exciteLeft, c.expected - bx::kVoiceMaxBlock);
        }
    }
}

TEST (PhysicalVoice, LoopRepeatsAfterItsDelay)
{
    // Without material the loop has no lowpass, so once the burst is over each sample is the one
    // a delay earlier times the loop gain (negated in the tube).
    struct Case
    {
        float body, sampleRate, frequency, bend;
        int delay;
        double share;
    };
    const Case cases[] = {
        { 4.0f, 48000.0f, 48000.0f / 100.0f, 0.0f, 100, 1.0 },
        { 4.0f, 48000.0f, 20.0f, 0.0f, 2400, 1.0 },
        { 4.0f, 96000.0f, 96000.0f / 200.0f, 0.0f, 200, 1.0 },
        { 5.0f, 48000.0f, 24000.0f / 100.0f, 0.0f, 100, 0.5 }, // half the delay for the tube
        { 4.0f, 48000.0f, 8.0f, -24.0f, 8188, 1.0 },           // 2 Hz: the delay is capped
    };
    for (const auto& c : cases)
    {
        const float decay = 10.0f;
        const VoiceParams p = withOverrides (plainBody (c.body), { { PP::material, 0.0f },
                                                                   { PP::exciteDecay, 0.002f },
                                                                   { PP::decay, decay },
                                                                   { PP::bendDepth, c.bend },
                                                                   { PP::bendTime, 1.0e6f } });
        Voice v;
        const double seconds = c.delay * 6.0 / c.sampleRate + 0.2;
        const Hit hit = renderHit (v, anyPhysicalModel(), p, c.frequency, seconds, 5u, c.sampleRate);
        const auto label = ::testing::Message() << "body " << c.body << " delay " << c.delay;
        ASSERT_TRUE (allFinite (hit.samples)) << label;

        const double bent = c.frequency * std::exp2 (c.bend / 12.0);
        const double gain = std::exp (-6.9078 * c.share / (bent * decay)) * (c.body == 5.0f ? -1.0 : 1.0);
        const size_t burst = size_t (std::max (c.sampleRate * 0.008f, c.sampleRate / c.frequency));
        const size_t from = burst + (size_t) c.delay + 8;
        ASSERT_LT (from + 4 * (size_t) c.delay, hit.samples.size()) << label;
        const float scale = peakOf (hit.samples, from, hit.samples.size());
        ASSERT_GT (scale, 0.001f) << label;
        double worst = 0.0;
        for (size_t t = from; t < from + 4 * (size_t) c.delay; ++t)
            worst = std::max (worst, std::fabs (hit.samples[t] - gain * hit.samples[t - (size_t) c.delay]));
        EXPECT_LT (worst, 2e-4 * scale) << label;

        // One sample off, the relation does not hold: the period is exactly the delay.
        double offByOne = 0.0;
        for (size_t t = from; t < from + 4 * (size_t) c.delay; ++t)
            offByOne = std::max (offByOne, std::fabs (hit.samples[t] - gain * hit.samples[t - (size_t) c.delay - 1]));
        EXPECT_GT (offByOne, 0.05 * scale) << label;
    }
}

// The string and the tube sound at the played pitch whatever their material: the loop's low-pass
// delays the fundamental, and the line is shortened by exactly that.
TEST (PhysicalVoice, LoopsSoundAtThePlayedPitch)
{
    // clang-format off
    struct Case { float body, material, frequency, sampleRate; };
    const Case cases[] = {
        { 4.0f, 0.0f, 440.0f, 48000.0f },  { 4.0f, 0.0f, 1760.0f, 48000.0f }, { 4.0f, 0.3f, 110.0f, 48000.0f },
        { 4.0f, 0.6f, 220.0f, 48000.0f },  { 4.0f, 1.0f, 110.0f, 48000.0f },  { 4.0f, 0.6f, 660.0f, 44100.0f },
        { 5.0f, 0.05f, 130.0f, 48000.0f }, { 5.0f, 0.65f, 260.0f, 48000.0f }, { 5.0f, 1.0f, 130.0f, 48000.0f },
        { 5.0f, 0.8f, 520.0f, 96000.0f },  { 5.0f, 0.2f, 1040.0f, 48000.0f },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const auto label = ::testing::Message() << "body " << c.body << " material " << c.material << " at " << c.frequency
                                                << " Hz, " << c.sampleRate;
        const VoiceParams p = withOverrides (plainBody (c.body), { { PP::material, c.material },
                                                                   { PP::exciteDecay, 0.002f },
                                                                   { PP::decay, 8.0f } });
        const Hit hit = renderHit (anyPhysicalModel(), p, c.frequency, 0.5, 5u, c.sampleRate);
        ASSERT_GE (hit.samples.size(), size_t (0.45 * c.sampleRate)) << label;
        const size_t from = size_t (0.05 * c.sampleRate), n = size_t (0.4 * c.sampleRate);
        ASSERT_GT (peakOf (hit.samples, from, from + n), 1e-3f * peakOf (hit.samples, 0, from)) << "still ringing: " << label;
        const double cents = 1200.0 * std::log2 (fundamentalNear (hit.samples, from, n, c.frequency, c.sampleRate) / c.frequency);
        EXPECT_NEAR (cents, 0.0, 1.0) << label;
    }

    // The two models as they come, at their own pitch and two octaves up.
    for (const char* name : { "Pluck", "Tube" })
    {
        const auto& m = modelNamed (name);
        const BuiltParams b = defaultParams (m);
        for (float octaves : { 0.0f, 2.0f })
        {
            const float frequency = b.frequency * std::exp2 (octaves);
            const Hit hit = renderHit (m, b.values, frequency, 0.4);
            const double found = fundamentalNear (hit.samples, 4800, 9600, frequency, 48000.0);
            EXPECT_NEAR (1200.0 * std::log2 (found / frequency), 0.0, 1.0) << name << " at " << frequency << " Hz";
        }
    }
}

TEST (PhysicalVoice, LoopEndsAfterBurstAndDecay)
{
    for (float body : { 4.0f, 5.0f })
    {
        Voice v;
        const VoiceParams p = withOverrides (plainBody (body), { { PP::material, 0.3f }, { PP::exciteDecay, 0.05f }, { PP::decay, 0.4f } });
        const Hit hit = renderHit (v, anyPhysicalModel(), p, 110.0f, 10.0);
        ASSERT_TRUE (hit.ended) << body;
        EXPECT_LE (v.exciteLeft, 0);
        EXPECT_LT (v.peak, 0.0002f);
        EXPECT_GT ((double) hit.samples.size(), 17000.0); // the start peak of 1 must fall first
    }
}

TEST (PhysicalVoice, ShakerEndsOnlyWhenPeakAndEnergyHaveFallen)
{
    struct Case
    {
        const char* what;
        float decay, bend;
        double minEnd, maxEnd; // samples at 48 kHz
    };
    const Case cases[] = {
        // Every mode above the limit: the output is silent and the peak gone after about 17,000
        // samples, but the grain energy takes its 2 s to fall 60 dB.
        { "energy holds it", 2.0f, 36.0f, 96000.0 - 40.0, 96000.0 + 40.0 },
        // The energy is gone in 0.01 s; the peak still has to fall from 1.
        { "peak holds it", 0.01f, 0.0f, 17000.0, 40000.0 },
    };
    const auto& shaker = modelNamed ("Shaker");
    for (const auto& c : cases)
    {
        const VoiceParams p = withOverrides (plainBody (6.0f), { { PP::decay, c.decay }, { PP::bendDepth, c.bend }, { PP::bendTime, 1.0e6f } });
        Voice v;
        const Hit hit = renderHit (v, shaker, p, 5200.0f, 5.0);
        ASSERT_TRUE (hit.ended) << c.what;
        EXPECT_GE ((double) hit.samples.size(), c.minEnd) << c.what;
        EXPECT_LE ((double) hit.samples.size(), c.maxEnd) << c.what;
        EXPECT_LT (v.peak, 0.0002f) << c.what;
        EXPECT_LT (v.shakerEnergy, 0.001f) << c.what;
    }
}

TEST (PhysicalVoice, ExcitationSharesImpulseAndNoise)
{
    struct Case
    {
        float noiseShare;
        bool seedHeard;
    };
    const Case cases[] = { { 0.0f, false }, { 0.5f, true }, { 1.0f, true } };
    for (const auto& c : cases)
    {
        const VoiceParams p = withOverrides (plainBody (0.0f), { { PP::noiseShare, c.noiseShare }, { PP::decay, 0.2f } });
        const Hit a = renderHit (anyPhysicalModel(), p, 110.0f, 0.05, 11u);
        const Hit b = renderHit (anyPhysicalModel(), p, 110.0f, 0.05, 12u);
        EXPECT_EQ (a.samples != b.samples, c.seedHeard) << c.noiseShare;
        EXPECT_GT (peakOf (a.samples, 0, a.samples.size()), 0.0f) << c.noiseShare;
    }

    // The impulse alone is one sample of height 3 through the excitation lowpass: the bank's
    // first output is that input times the sum of the mode inputs and gains.
    const VoiceParams p = withOverrides (plainBody (0.0f), { { PP::noiseShare, 0.0f }, { PP::brightness, 1.0f } });
    Voice v;
    v.prepare (48000.0);
    v.start (anyPhysicalModel(), 1.0f, 0, nullptr, 11u);
    v.setParams (p, 110.0f, 1.0f, 0.0f, 0.0f, 120.0);
    float first = 0.0f;
    v.render (&first, 1);
    const double c = std::exp (-6.283185307179586 * 200.0 * std::exp2 (6.5) / 48000.0);
    double expected = 0.0;
    for (int i = 0; i < 12; ++i)
        expected += double (v.modeIn[i]) * double (v.modeGain[i]);
    expected *= 3.0 * (1.0 - c) * 0.9;
    EXPECT_NEAR (first, expected, std::fabs (expected) * 1e-4);
}

TEST (PhysicalVoice, EveryPhysicalModelAndMutationPlaysAFiniteDecayingHitThatEnds)
{
    int models = 0;
    for (int index = 0; index < bx::kNumInstrumentModels; ++index)
    {
        const auto& m = bx::instrumentModel (index);
        if (m.family != ModelFamily::Physical)
            continue;
        ++models;
        for (int mutation = 0; mutation < bx::kNumMutations; ++mutation)
        {
            const BuiltParams p = defaultParams (m, mutation);
            for (float sampleRate : { 48000.0f, 44100.0f, 96000.0f })
            {
                if (sampleRate != 48000.0f && mutation != 0)
                    continue;
                Voice v;
                const Hit hit = renderHit (v, m, p.values, p.frequency, 30.0, uint32_t (index * 41 + mutation + 1), sampleRate);
                const auto label = ::testing::Message() << m.name << " / " << bx::mutationName (m.familyIndex(), mutation)
                                                        << " at " << sampleRate;
                expectFiniteDecayingHit (hit, 0.02f, label);
            }
        }
    }
    EXPECT_EQ (models, 8);
}

TEST (PhysicalVoice, HostileValuesNeverReachTheOutput)
{
    const float hostile[] = { kNaN, kInf, 3.0e38f, -3.0e38f, 1.0e6f, -1.0e6f };
    for (const char* name : { "Snare Modal", "Pluck", "Tube", "Shaker" })
    {
        const auto& m = modelNamed (name);
        const BuiltParams base = defaultParams (m);
        for (int index = PP::body; index <= PP::shakerDensity; ++index)
        {
            for (float value : hostile)
            {
                const Hit hit = renderHit (m, withOverrides (base.values, { { index, value } }), base.frequency, 0.1);
                ASSERT_TRUE (allFinite (hit.samples)) << name << " p" << index << " = " << value;
            }
        }
    }

    // Never prepared: no delay line, so a string ends silently instead of reading past its end.
    const auto& pluck = modelNamed ("Pluck");
    const BuiltParams p = defaultParams (pluck);
    Voice v;
    v.start (pluck, 1.0f, 0, nullptr, 3u);
    v.setParams (p.values, p.frequency, 1.0f, 0.0f, 0.0f, 120.0);
    float block[bx::kVoiceMaxBlock] {};
    v.render (block, bx::kVoiceMaxBlock);
    EXPECT_FALSE (v.isActive());
    for (float s : block)
        EXPECT_EQ (s, 0.0f);
}

} // namespace
