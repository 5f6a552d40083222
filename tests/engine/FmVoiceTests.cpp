/*
 * Checks the four-operator FM voice by playing single hits and examining their samples. renderHit
 * turns a full parameter vector into a hit; sustainedOperators and withOverrides shape that
 * vector, and graphOutput computes independently what a patch should produce. The tests cover
 * routing, the limits put on parameters, when a hit ends and the pitch sweep, then play the FM
 * models of the catalogue and feed in extreme values. Noise seeds are fixed, so a failure can be
 * repeated.
 */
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
namespace FP = bx::FmParam;

// Any FM model will do as the voice's model when the test supplies the whole vector itself.
const bx::InstrumentModel& anyFmModel() { return modelNamed ("FM Bell"); }

// Every operator sustained (the hold keeps the envelopes at 1), no sweep, noise or click.
VoiceParams sustainedOperators (int algorithm, float feedback)
{
    VoiceParams p {};
    p[FP::algorithm] = float (algorithm);
    // The four ratios differ, and so do the four amounts, so two operators swapped in the routing
    // would change the waveform instead of passing unnoticed.
    p[FP::ratio1] = 1.0f;
    p[FP::ratio2] = 2.01f;
    p[FP::ratio3] = 3.5f;
    p[FP::ratio4] = 0.77f;
    p[FP::level1] = 0.9f;
    p[FP::amount2] = 1.3f;
    p[FP::amount3] = 0.8f;
    p[FP::amount4] = 2.0f;
    for (int k = FP::decay1; k <= FP::decay4; ++k)
        p[(size_t) k] = 1.0f;
    p[FP::feedback] = feedback;
    return p;
}

// The routing written as an operator graph: who modulates whom, who is heard and how loud.
struct Routing
{
    std::vector<int> modulators[4]; // operators (0-based) whose output drives each operator's phase
    float heard[4];                 // carrier weight
    // Operator 4 feeds back on itself in each graph; operator 2 does so just where this is set.
    bool op2Feedback;
};

const Routing kRoutings[6] = {
    { { { 1 }, { 2 }, { 3 }, {} }, { 1.0f, 0.0f, 0.0f, 0.0f }, true },  // 4 -> 3 -> 2 -> 1
    { { { 1 }, { 2, 3 }, {}, {} }, { 1.0f, 0.0f, 0.0f, 0.0f }, true },  // 3 and 4 -> 2 -> 1
    { { { 1, 2 }, {}, { 3 }, {} }, { 1.0f, 0.0f, 0.0f, 0.0f }, true },  // 4 -> 3; 3 and 2 -> 1
    { { { 1 }, {}, { 3 }, {} }, { 1.0f, 0.0f, 1.0f, 0.0f }, true },     // 2 -> 1, 4 -> 3
    { { { 3 }, { 3 }, { 3 }, {} }, { 1.0f, 0.5f, 0.5f, 0.0f }, false }, // 4 -> 1, 2, 3
    { { {}, {}, {}, {} }, { 1.0f, 0.5f, 0.5f, 0.5f }, false },          // four carriers
};

// Evaluates the graph sample by sample in double precision.
std::vector<float> graphOutput (const Routing& r, const VoiceParams& p, double frequency, double sampleRate, int count)
{
    const double twoPi = 6.283185307179586;
    double phase[4] {};
    double fb4 = 0.0, fb2 = 0.0;
    // Feedback is scaled to radians of phase: 0.5 becomes 0.7, and settings above 2 count as 2,
    // giving 2.8 at most.
    const double nf = std::clamp (double (p[FP::feedback]), 0.0, 2.0) * 1.4;
    std::vector<float> out;
    for (int n = 0; n < count; ++n)
    {
        double o[4] {};
        for (int k = 0; k < 4; ++k)
        {
            // The phase moves on before it is used, so sample 0 already sits one increment into
            // the cycle.
            phase[k] += double (p[(size_t) (FP::ratio1 + k)]) * frequency / sampleRate;
            phase[k] -= std::floor (phase[k]);
        }
        // Counting down means o[m] is ready when it is read; counting up would read the 0 it was
        // initialised with.
        for (int k = 3; k >= 0; --k) // modulators always have the higher number
        {
            double arg = twoPi * phase[k];
            // The slots from level1 on are consecutive, so level1 + m is the amount of operator m
            // + 1. Here it acts as a phase shift in radians and is not capped at 1.
            for (int m : r.modulators[k])
                arg += double (p[(size_t) (FP::level1 + m)]) * o[m];
            if (k == 3)
                arg += fb4 * nf;
            if (k == 1 && r.op2Feedback)
                arg += fb2 * nf;
            o[k] = std::sin (arg);
            // Stored after use, so feedback acts one sample late, and averaged with its previous
            // value: two outputs of 1 in a row give 0.5, then 0.75.
            if (k == 3)
                fb4 = (o[3] + fb4) * 0.5;
            if (k == 1 && r.op2Feedback)
                fb2 = (o[1] + fb2) * 0.5;
        }
        double v = 0.0;
        // A heard operator's amount doubles as its level but counts only up to 1. In algorithm 5,
        // operator 3 at 0.8 is scaled by 0.5 * 0.8 = 0.4 and operator 4 at 2.0 by 0.5 * 1.
        for (int k = 0; k < 4; ++k)
            v += r.heard[k] * std::min (double (p[(size_t) (FP::level1 + k)]), 1.0) * o[k];
        out.push_back (float (v));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

TEST (FmVoice, EachAlgorithmPlaysItsOperatorGraph)
{
    // Feedback 0 tests the routing alone and 0.5 adds the self-modulation, so a failure at just
    // 0.5 points to the feedback path.
    for (float feedback : { 0.0f, 0.5f })
    {
        for (int algorithm = 0; algorithm < 6; ++algorithm)
        {
            const VoiceParams p = sustainedOperators (algorithm, feedback);
            const Hit hit = renderHit (anyFmModel(), p, 220.0f, 0.05, 5u, 48000.0f, 10.0f);
            const std::vector<float> expected = graphOutput (kRoutings[algorithm], p, 220.0, 48000.0, (int) hit.samples.size());
            // The margin covers the rounding gap between the voice and the double precision
            // reference.
            for (size_t n = 0; n < hit.samples.size(); ++n)
                ASSERT_NEAR (hit.samples[n], expected[n], 2.0e-4f)
                    << "algorithm " << algorithm << " feedback " << feedback << " sample " << n;
        }
    }
}

TEST (FmVoice, ValuesAreClampedWhereTheyAreRead)
{
    // A stacked patch in which every parameter below is heard.
    VoiceParams base {};
    // clang-format off
    base = withOverrides (base, { { FP::algorithm, 0.0f }, { FP::ratio1, 1.0f }, { FP::ratio2, 2.0f },
                                  { FP::ratio3, 3.0f }, { FP::ratio4, 1.5f }, { FP::level1, 1.0f },
                                  { FP::amount2, 2.0f }, { FP::amount3, 1.5f }, { FP::amount4, 1.0f },
                                  { FP::decay1, 0.3f }, { FP::decay2, 0.3f }, { FP::decay3, 0.3f },
                                  { FP::decay4, 0.3f }, { FP::feedback, 0.5f }, { FP::sweepDepth, 5.0f },
                                  { FP::sweepTime, 0.05f }, { FP::noiseLevel, 0.5f }, { FP::noiseDecay, 0.2f },
                                  { FP::noiseHighpass, 2000.0f }, { FP::click, 0.3f } });
    // clang-format on

    struct Case
    {
        int index;
        float value, sameAs, differentFrom;
    };
    // sameAs holds the setting the value should be pulled to, differentFrom a setting that must
    // sound different. The second proves that the parameter is heard in this patch; without it, a
    // voice that ignored the parameter would pass. For example, ratio 50 must match 32 and differ
    // from 16.
    const Case cases[] = {
        { FP::algorithm, 7.0f, 5.0f, 4.0f },  // above 5 plays algorithm 5
        { FP::algorithm, -3.0f, 0.0f, 1.0f }, // negative plays algorithm 0
        { FP::algorithm, 2.5f, 2.0f, 3.0f },  // halves round to even
        { FP::algorithm, 3.5f, 4.0f, 3.0f },
        { FP::ratio1, 0.0f, 0.1f, 0.5f },    // ratio floor
        { FP::ratio1, 50.0f, 32.0f, 16.0f }, // ratio ceiling
        { FP::ratio4, -2.0f, 0.1f, 1.0f },
        { FP::level1, 5.0f, 1.0f, 0.5f },    // the carrier level is used up to 1
        { FP::amount2, 20.0f, 12.0f, 6.0f }, // index ceiling
        { FP::amount2, -2.0f, 0.0f, 1.0f },
        { FP::amount4, 30.0f, 12.0f, 6.0f },
        { FP::amount4, -0.4f, 0.0f, 0.5f }, // a macro pulling the index below 0 leaves it at 0
        { FP::feedback, 3.0f, 2.0f, 1.0f }, // feedback
        { FP::feedback, -1.0f, 0.0f, 0.5f },
        { FP::noiseLevel, 5.0f, 2.0f, 1.0f }, // noise level
        { FP::noiseLevel, -1.0f, 0.0f, 0.5f },
        { FP::noiseHighpass, 10.0f, 100.0f, 3000.0f }, // noise highpass floor
        { FP::click, -1.0f, 0.0f, 0.5f },              // click
    };
    // The seed stays at 77 so that the noise is identical and whole sample vectors can be compared
    // for equality.
    const auto play = [&] (int index, float value) {
        return renderHit (anyFmModel(), withOverrides (base, { { index, value } }), 200.0f, 0.05, 77u).samples;
    };
    for (const auto& c : cases)
    {
        const auto label = ::testing::Message() << "p" << c.index << " = " << c.value;
        const auto played = play (c.index, c.value);
        EXPECT_EQ (played, play (c.index, c.sameAs)) << label;
        EXPECT_NE (played, play (c.index, c.differentFrom)) << label;
    }
}

TEST (FmVoice, EndsWhenItsCarriersHaveFallen)
{
    // Operator decays and levels per case; the end follows the heard carriers only.
    struct Case
    {
        int algorithm;
        float decays[4];
        float level4;
        float noise;
        float lastTime, lastLevel; // the slowest heard part: its decay time and level
    };
    // lastLevel is the amount capped at 1, without the 0.5 mix weight found in algorithms 4 and 5.
    // Noise is judged by its envelope alone: the row with noise 0.5 still expects level 1.
    const Case cases[] = {
        { 0, { 0.05f, 2.0f, 2.0f, 2.0f }, 1.0f, 0.0f, 0.05f, 1.0f }, // modulators still ring
        { 1, { 0.05f, 2.0f, 2.0f, 2.0f }, 1.0f, 0.0f, 0.05f, 1.0f },
        { 2, { 0.05f, 2.0f, 2.0f, 2.0f }, 1.0f, 0.0f, 0.05f, 1.0f },
        { 0, { 0.05f, 2.0f, 2.0f, 2.0f }, 1.0f, 0.5f, 0.3f, 1.0f },   // the noise counts when used
        { 3, { 0.05f, 2.0f, 0.3f, 2.0f }, 1.0f, 0.0f, 0.3f, 1.0f },   // operator 3 is heard
        { 4, { 0.05f, 0.3f, 0.05f, 2.0f }, 1.0f, 0.0f, 0.3f, 1.0f },  // operator 2 is heard, 4 is not
        { 5, { 0.05f, 0.05f, 0.05f, 0.3f }, 1.0f, 0.0f, 0.3f, 1.0f }, // operator 4 is heard
        { 5, { 0.05f, 0.05f, 0.05f, 0.3f }, 0.5f, 0.0f, 0.3f, 0.5f }, // at its capped level
    };
    for (const auto& c : cases)
    {
        VoiceParams p {};
        // clang-format off
        p = withOverrides (p, { { FP::algorithm, float (c.algorithm) }, { FP::ratio1, 1.0f }, { FP::ratio2, 1.5f },
                                { FP::ratio3, 2.0f }, { FP::ratio4, 3.0f }, { FP::level1, 1.0f },
                                { FP::amount2, 1.0f }, { FP::amount3, 1.0f }, { FP::amount4, c.level4 },
                                { FP::decay1, c.decays[0] }, { FP::decay2, c.decays[1] },
                                { FP::decay3, c.decays[2] }, { FP::decay4, c.decays[3] },
                                { FP::noiseLevel, c.noise }, { FP::noiseDecay, 0.3f }, { FP::noiseHighpass, 1000.0f } });
        // clang-format on
        const Hit hit = renderHit (anyFmModel(), p, 150.0f, 3.0);
        const auto label = ::testing::Message() << "algorithm " << c.algorithm << " noise " << c.noise;
        // Checked before the length, since a hit cut off at the 3 s limit has a size too. Waiting
        // for a 2 s modulator would take about 128000 samples, inside that limit but far past the
        // expected end.
        ASSERT_TRUE (hit.ended) << label;
        // Decay starts at the second sample; the end is seen after the block that crosses 0.0001.
        const double crossing = 1.0 + c.lastTime * 48000.0 * std::log (0.0001 / c.lastLevel) / std::log (0.001);
        // A decay time is the time to fall by 60 dB, to 0.001. For 0.05 s that is 2400 samples,
        // and going on to 0.0001 takes 4/3 of it, so the crossing is 1 + 3200 = 3201. From level
        // 0.5 over 0.3 s it is about 17756.
        EXPECT_GE ((double) hit.samples.size(), crossing - 2.0) << label;
        EXPECT_LE ((double) hit.samples.size(), crossing + 34.0) << label;
    }
}

TEST (FmVoice, PitchSweepStartsAboveAndSettles)
{
    const auto& tom = modelNamed ("FM Tom");
    float factor = 1.0f;
    VoiceParams p {};
    tom.buildVoiceParams (0, 0.5f, 0.5f, 0.5f, p, factor);
    // The numbers further down rest on these two values, so a changed model stops the test here
    // rather than in the arithmetic.
    ASSERT_EQ (p[FP::sweepDepth], 9.0f);
    ASSERT_NEAR (p[FP::sweepTime], 0.07f, 1e-6f);

    const auto increments = [&] (const VoiceParams& values, int samples) {
        Voice v;
        v.prepare (48000.0);
        v.start (tom, 1.0f, 0, nullptr, 3u);
        std::vector<double> steps;
        double last = 0.0;
        // Renders one sample at a time so that the phase can be read in between; the difference of
        // two readings is the increment in cycles.
        for (int n = 0; n < samples; ++n)
        {
            v.setParams (values, 120.0f, 1.0f, 0.0f, 0.0f, 120.0);
            float s = 0.0f;
            v.render (&s, 1);
            double step = v.opPhases[0] - last;
            // A drop means the phase wrapped past 1 in this sample: 0.999 to 0.0015 reads as
            // -0.9975 and becomes 0.0025.
            if (step < 0.0)
                step += 1.0;
            steps.push_back (step);
            last = v.opPhases[0];
        }
        return steps;
    };

    const double plain = 120.0 / 48000.0; // operator 1 at ratio 1
    const auto swept = increments (p, 4000);
    EXPECT_NEAR (swept[0], plain * std::exp2 (9.0 / 12.0), 1e-7);
    EXPECT_GT (swept[100], swept[1000]);
    // 0.07 s falls 60 dB: what is left of 9 semitones is below a hundredth of one.
    EXPECT_NEAR (swept[3500], plain, plain * 0.0006);

    // Depth 0 must give a constant increment, which shows that the movement above comes from the
    // sweep.
    const auto flat = increments (withOverrides (p, { { FP::sweepDepth, 0.0f } }), 400);
    for (double step : flat)
        EXPECT_NEAR (step, plain, 1e-9);
}

TEST (FmVoice, EveryFmModelAndMutationPlaysAFiniteDecayingHitThatEnds)
{
    int models = 0;
    for (int index = 0; index < bx::kNumInstrumentModels; ++index)
    {
        const auto& m = bx::instrumentModel (index);
        if (m.family != ModelFamily::Fm)
            continue;
        ++models;
        for (int mutation = 0; mutation < bx::kNumMutations; ++mutation)
        {
            const BuiltParams p = defaultParams (m, mutation);
            for (float sampleRate : { 48000.0f, 96000.0f })
            {
                if (sampleRate != 48000.0f && mutation != 0)
                    continue;
                // The seed is computed from model and mutation and is at least 1, so a failing hit
                // can be replayed exactly.
                const Hit hit = renderHit (m, p.values, p.frequency, 20.0, uint32_t (index * 37 + mutation + 1), sampleRate);
                const auto label = ::testing::Message() << m.name << " / " << bx::mutationName (m.familyIndex(), mutation)
                                                        << " at " << sampleRate;
                expectFiniteDecayingHit (hit, 0.05f, label);
            }
        }
    }
    // Guards against a loop that skips everything; the number has to follow the count of FM models
    // in the catalogue.
    EXPECT_EQ (models, 8);
}

TEST (FmVoice, HostileValuesNeverReachTheOutput)
{
    // 3.0e38 lies just below the largest float, so doubling it overflows to infinity; such values
    // have to be limited before they enter the arithmetic.
    const float hostile[] = { kNaN, kInf, 3.0e38f, -3.0e38f, 1.0e6f, -1.0e6f };
    const auto& m = modelNamed ("FM Snare");
    float factor = 1.0f;
    VoiceParams base {};
    m.buildVoiceParams (0, 0.5f, 0.5f, 0.5f, base, factor);
    // One parameter at a time goes bad, so the label names the culprit. The loop relies on
    // algorithm and click bounding the range of indices.
    for (int index = FP::algorithm; index <= FP::click; ++index)
    {
        for (float value : hostile)
        {
            const Hit hit = renderHit (m, withOverrides (base, { { index, value } }), m.baseFreq, 0.1);
            ASSERT_TRUE (allFinite (hit.samples)) << "p" << index << " = " << value;
        }
    }
}

} // namespace
