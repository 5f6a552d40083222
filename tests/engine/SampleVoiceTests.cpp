/*
 * Plays generated samples through a bx::Voice and checks the region it picks, how fast it moves,
 * how it fades, loops, stretches and decays, and that its output stays finite. Most tests build a
 * constant or ramp sample, set knobs in a SampleRig, start it and then pull output one sample at a
 * time, reading the voice's own position, region and envelope fields alongside. The order is
 * prepare, start, setParams, render: start does not receive the test's knobs, so the region can
 * only follow them once setParams has run.
 */
#include "engine/Voice.h"
#include "model/Instruments.h"
#include "model/Project.h"
#include "tests/engine/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace bxtest;
using bx::Voice;
using bx::VoiceParams;
namespace SP = bx::SampleParam;

// A constant sample makes the output equal to whatever gain the voice applies. The slices list
// stays empty here, so tests of detected slices fill it in themselves. The frame count must not be
// negative, because the cast would turn it into a huge size.
bx::SampleData makeSample (int frames, double rate, float value = 1.0f)
{
    bx::SampleData s;
    s.samples.assign ((size_t) frames, value);
    s.sampleRate = rate;
    return s;
}

// frame i holds i / frames: position is readable straight from the output
bx::SampleData makeRamp (int frames, double rate = 48000.0)
{
    // The last frame stays just below 1: with 1000 frames, frame 749 holds 0.749 and frame 999
    // holds 0.999. Zero frames skip the loop, so nothing is divided by zero.
    bx::SampleData s = makeSample (frames, rate);
    for (int i = 0; i < frames; ++i)
        s.samples[(size_t) i] = float (i) / float (frames);
    return s;
}

// Sampler at its own pitch, full region, no decay: the plainest read of the sample.
VoiceParams plainParams (float mode = 0.0f)
{
    // Settings not assigned below keep what the empty braces give them, so a test that needs
    // reverse, loop, lofi or drive sets it after this call.
    VoiceParams p {};
    p[SP::mode] = mode;
    p[SP::length] = 1.0f;
    // Thirty seconds lies above the 24 second limit that NoDecayAboveTwentyFourSeconds checks, so
    // at a decay scale of 1 the amplitude envelope holds at 1 and does not colour the other
    // measurements.
    p[SP::decay] = 30.0f;
    return p;
}

// One sample voice driven the way the track path drives it: parameters before every slice.
struct SampleRig
{
    Voice voice;
    VoiceParams params = plainParams();
    float frequency = 261.63f; // the sample models' base: the sample's own speed
    float decayScale = 1.0f;
    double tempo = 120.0;

    explicit SampleRig (double engineRate = 48000.0) { voice.prepare (engineRate); }

    // The region is settled by the setParams call here, so params must be filled in before start;
    // later changes do not move it. The sample goes in as a pointer, and the tests declare it
    // ahead of the rig so that it outlives the voice.
    void start (const bx::SampleData* sample, int note = 0, const char* model = "Sampler")
    {
        voice.start (modelNamed (model), 1.0f, note, sample, 77u);
        voice.setParams (params, frequency, decayScale, 0.0f, 0.0f, tempo);
    }

    float next()
    {
        // Parameters are passed again for each output sample, so a test may change a knob, the
        // frequency or the tempo between two calls.
        voice.setParams (params, frequency, decayScale, 0.0f, 0.0f, tempo);
        // The buffer has to start at zero: render leaves existing content in place when the voice
        // is silent, as the null sample test checks with 0.25.
        float s = 0.0f;
        voice.render (&s, 1);
        return s;
    }

    // Samples until the voice ends, one at a time (or the cap).
    std::vector<float> playOut (size_t cap)
    {
        std::vector<float> out;
        // The length of the result is the voice's lifetime in output samples. A length equal to
        // the cap does not show that the voice ended, so callers check isActive as well. A voice
        // that is already inactive gives an empty result.
        while (voice.isActive() && out.size() < cap)
            out.push_back (next());
        return out;
    }
};

// ---------------------------------------------------------------------------------------------

TEST (SampleVoiceRegion, ModeKnobsAndNoteChooseTheRegion)
{
    struct Case
    {
        // Knob settings and the note come first, then detected slice positions, then the expected
        // region and first position in frames. The region end is exclusive, which is why a
        // reversed 800 to 1600 region starts at 1599.
        const char* what;
        float mode, start, length, reverse, slice, sliceCount;
        int note;
        std::vector<int> detected;
        double regionStart, regionEnd, position;
    };
    // 1600 frames divide evenly into the slice counts used: 16 slices of 100 frames, 4 of 400 and
    // 64 of 25.
    const int n = 1600;
    // Length is a share of what remains after start: 0.25 gives 400, and half of the remaining
    // 1200 ends at 1000. Slice count is a power of two, so 4 means 16 slices, while 0 means the
    // detected list. The slice knob spans the slices: 0.5 of 3 is 1.5, which rounds to slice 2 at
    // 800. Notes wrap, so -33 lands on 15. A position of 9000 is held to 1600, and the region
    // keeps two frames, ending at 1602.
    const Case cases[] = {
        { "sampler whole", 0, 0, 1, 0, 0, 0, 0, {}, 0, 1600, 0 },
        { "sampler start and length", 0, 0.25f, 0.5f, 0, 0, 0, 0, {}, 400, 1000, 400 },
        { "start past the end keeps two frames", 0, 5.0f, 1, 0, 0, 0, 0, {}, 1598.4, 1600.4, 1598.4 },
        { "shortest length", 0, 0, 0.0f, 0, 0, 0, 0, {}, 0, 8, 0 },
        { "reverse starts one frame before the end", 0, 0.5f, 1, 1, 0, 0, 0, {}, 800, 1600, 1599 },
        { "unknown mode plays as sampler", 7, 0.5f, 1, 0, 0, 0, 0, {}, 800, 1600, 800 },
        { "16 slices, note +3", 1, 0, 1, 0, 0, 4, 3, {}, 300, 400, 300 },
        { "16 slices, note -1 wraps down", 1, 0, 1, 0, 0, 4, -1, {}, 1500, 1600, 1500 },
        { "16 slices, note 17 wraps up", 1, 0, 1, 0, 0, 4, 17, {}, 100, 200, 100 },
        { "16 slices, note -33", 1, 0, 1, 0, 0, 4, -33, {}, 1500, 1600, 1500 },
        { "4 slices, knob half rounds to even", 1, 0, 1, 0, 0.5f, 2, 0, {}, 800, 1200, 800 },
        { "64 slices, last by the knob", 1, 0, 1, 0, 1, 6, 0, {}, 1575, 1600, 1575 },
        { "slice length halves the slice", 1, 0, 0.5f, 0, 0, 2, 1, {}, 400, 600, 400 },
        { "5 detected, knob 1: last to the end", 1, 0, 1, 0, 1, 0, 0, { 0, 100, 250, 700, 1200 }, 1200, 1600, 1200 },
        { "5 detected, note 2", 1, 0, 1, 0, 0, 0, 2, { 0, 100, 250, 700, 1200 }, 250, 700, 250 },
        { "detected setting without slices: whole sample", 1, 0, 1, 0, 1, 0, 5, {}, 0, 1600, 0 },
        { "hostile slice positions stay inside", 1, 0, 1, 0, 0, 0, 1, { 0, 9000, -50 }, 1600, 1602, 1600 },
        { "stretch ignores the length", 2, 0.5f, 0.1f, 0, 0, 0, 0, {}, 800, 1600, 800 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        bx::SampleData sample = makeSample (n, 48000.0);
        sample.slices = c.detected;
        SampleRig rig;
        rig.params = plainParams (c.mode);
        rig.params[SP::start] = c.start;
        rig.params[SP::length] = c.length;
        rig.params[SP::reverse] = c.reverse;
        rig.params[SP::slice] = c.slice;
        rig.params[SP::sliceCount] = c.sliceCount;
        // One model name serves all rows, because the region follows the mode value in the
        // parameters and not the model passed to start.
        rig.start (&sample, c.note, "Slicer");
        // knob values are floats: 0.999f x 1600 is not quite 1598.4
        EXPECT_NEAR (rig.voice.regionStart, c.regionStart, 1e-4);
        EXPECT_NEAR (rig.voice.regionEnd, c.regionEnd, 1e-4);
        EXPECT_NEAR (rig.voice.position, c.position, 1e-4);
        // The audible read point must agree with the play head before anything is rendered, in
        // stretch mode too.
        EXPECT_EQ (rig.voice.readPosition, rig.voice.position);
    }
}

TEST (SampleVoiceRegion, FixedForTheHitWhileKnobsMove)
{
    bx::SampleData sample = makeSample (1600, 48000.0);
    SampleRig rig;
    rig.params = plainParams (1.0f);
    rig.params[SP::sliceCount] = 4.0f;
    rig.start (&sample, 3, "Slicer");
    rig.params[SP::slice] = 1.0f;
    rig.params[SP::start] = 0.5f;
    // At one frame per sample, 64 samples stay within the 100-frame slice, so the hit is still
    // sounding while the changed knobs are passed in.
    for (int i = 0; i < 64; ++i)
        rig.next();
    EXPECT_EQ (rig.voice.regionStart, 300.0);
    EXPECT_EQ (rig.voice.regionEnd, 400.0);
}

TEST (SampleVoiceRate, SourceRateEngineRateAndPitch)
{
    struct Case
    {
        double sourceRate, engineRate;
        float semitones;
        // Frames advanced per output sample: source rate over engine rate, times 2^(semitones /
        // 12). The last row gives 96000 / 44100 / 2, about 1.09.
        double perSample;
    };
    const Case cases[] = {
        { 44100.0, 48000.0, 0.0f, 44100.0 / 48000.0 },
        { 48000.0, 48000.0, 12.0f, 2.0 },
        { 48000.0, 96000.0, 0.0f, 0.5 },
        { 96000.0, 44100.0, -12.0f, 96000.0 / 44100.0 / 2.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.sourceRate);
        SCOPED_TRACE (c.engineRate);
        // The fastest case moves 960 frames in 480 samples, so the end of the sample cannot cut
        // the measurement short.
        bx::SampleData sample = makeSample (100000, c.sourceRate);
        SampleRig rig (c.engineRate);
        rig.frequency = 261.63f * std::exp2 (c.semitones / 12.0f);
        rig.start (&sample);
        for (int i = 0; i < 480; ++i)
            rig.next();
        EXPECT_NEAR (rig.voice.position, 480.0 * c.perSample, 1e-3);
    }
}

TEST (SampleVoiceRate, SamplerModelAtBasePitchPlaysAt44k1OwnSpeed)
{
    // What the track path hands the voice at pitch 0 with the "Base" mutation.
    const bx::InstrumentModel& sampler = modelNamed ("Sampler");
    VoiceParams values {};
    // Starting at 0 proves that buildVoiceParams writes the factor: left alone, the frequency
    // would be 0 and could not give the expected speed.
    float factor = 0.0f;
    sampler.buildVoiceParams (0, sampler.macros[0].defaultValue, sampler.macros[1].defaultValue,
                              sampler.macros[2].defaultValue, values, factor);
    bx::SampleData sample = makeRamp (48000, 44100.0);
    SampleRig rig;
    rig.params = values;
    rig.frequency = sampler.baseFreq * factor;
    rig.start (&sample);
    // 4800 samples at 44100 / 48000 frames each come to 4410 frames. The tight tolerance means
    // baseFreq times the factor has to match the voice's own base pitch almost exactly.
    for (int i = 0; i < 4800; ++i)
        rig.next();
    EXPECT_NEAR (rig.voice.position, 4410.0, 1e-6);
}

TEST (SampleVoiceFade, FortyEightFramesAtEachEdge)
{
    // A constant sample read one frame per output sample: the output is the fade itself.
    struct Case
    {
        int frames;
        bool reverse;
    };
    // Eighty frames are too few for two full 48-frame fades. They meet at frame 40, where the
    // output peaks at 0.5 x 40 / 48, about 0.417, so the full level is never reached.
    for (const Case c : { Case { 1000, false }, Case { 1000, true }, Case { 80, false } })
    {
        SCOPED_TRACE (c.frames);
        SCOPED_TRACE (c.reverse);
        bx::SampleData sample = makeSample (c.frames, 48000.0, 0.5f);
        SampleRig rig;
        rig.params[SP::reverse] = c.reverse ? 1.0f : 0.0f;
        rig.start (&sample);
        const std::vector<float> out = rig.playOut (10000);
        // This has to stop the test on failure, because the loop below indexes the output up to
        // the frame count.
        ASSERT_EQ (out.size(), (size_t) c.frames); // ends when the region is played through
        EXPECT_FALSE (rig.voice.isActive());
        for (int i = 0; i < c.frames; ++i)
        {
            // Turns the output index into the source frame, since the fade belongs to the frame's
            // place in the region and not to the time since the start.
            const int at = c.reverse ? c.frames - 1 - i : i;
            // Frame 0 has distance 0 and is silent, while the last frame has distance 1 and sounds
            // at 1/48. Forward play thus begins at silence and reverse play ends there.
            const double edge = std::min (c.frames - at, at);
            EXPECT_NEAR (out[(size_t) i], 0.5 * std::min (edge / 48.0, 1.0), 1e-6) << i;
        }
        const float top = *std::max_element (out.begin(), out.end());
        if (c.frames < 96)
            EXPECT_LT (top, 0.5f);
        else
            EXPECT_FLOAT_EQ (top, 0.5f);
    }
}

TEST (SampleVoiceLoop, ReverseLoopWrapsFromTheStartToTheEnd)
{
    bx::SampleData sample = makeRamp (1000);
    SampleRig rig;
    rig.params[SP::start] = 0.5f; // region 500 .. 750
    rig.params[SP::length] = 0.5f;
    rig.params[SP::reverse] = 1.0f;
    rig.params[SP::loop] = 1.0f;
    rig.start (&sample);
    ASSERT_EQ (rig.voice.position, 749.0);
    // The step is exactly one frame, so positions stay whole numbers and can be compared for
    // equality.
    for (int i = 0; i < 249; ++i)
        rig.next();
    EXPECT_EQ (rig.voice.position, 500.0);
    rig.next();
    EXPECT_EQ (rig.voice.position, 749.0); // 499 would be outside: on by the region length
    EXPECT_TRUE (rig.voice.isActive());

    // At an uneven rate it stays inside the region, in both directions, for many turns.
    for (float reverse : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (reverse);
        // At 44100 / 48000 the step is 0.91875 frames, so 5000 samples cover about 4594 frames, or
        // 18 turns of the 250-frame region, with wraps landing between frames.
        bx::SampleData slow = makeRamp (1000, 44100.0);
        SampleRig loop;
        loop.params = rig.params;
        loop.params[SP::reverse] = reverse;
        loop.start (&slow);
        for (int i = 0; i < 5000; ++i)
        {
            loop.next();
            ASSERT_GE (loop.voice.position, 500.0);
            ASSERT_LT (loop.voice.position, 750.0);
        }
        EXPECT_TRUE (loop.voice.isActive());
    }
}

TEST (SampleVoiceLoop, WithoutLoopReverseEndsAtTheRegionStart)
{
    bx::SampleData sample = makeRamp (1000);
    SampleRig rig;
    rig.params[SP::reverse] = 1.0f;
    rig.start (&sample);
    const std::vector<float> out = rig.playOut (5000);
    EXPECT_EQ (out.size(), 1000u);
    EXPECT_FALSE (rig.voice.isActive());
    // These outputs come from frames 899 and 799, both outside the edge fades, so only the
    // direction of reading decides the comparison.
    EXPECT_GT (out[100], out[200]); // the ramp is played downward
}

TEST (SampleVoiceStretch, SampleIsStretchedOverWholeBeats)
{
    struct Case
    {
        double seconds, tempo;
        // A position in a list of speeds, not a factor: 0 is 0.25x, 2 is 1x, 3 is 2x and 4 is 4x.
        float speedChoice;
        double expectSeconds; // until the play head leaves the sample
    };
    // Beats are seconds x tempo / 60, taken to 1, 2, 4 and so on up to 64, and the sample is then
    // spread over that many beats. Two seconds at 100 BPM are 3.33 beats, which count as 4, and 4
    // x 0.6 s gives 2.4 s.
    const Case cases[] = {
        { 2.0, 120.0, 2.0f, 2.0 },                   // 4 beats
        { 2.0, 120.0, 3.0f, 1.0 },                   // at 2x: through in 2 beats
        { 2.0, 120.0, 0.0f, 8.0 },                   // at 0.25x
        { 2.0, 90.0, 2.0f, 4.0 / 3.0 },              // exactly 3 beats is not above 3: 2 beats
        { 2.0, 100.0, 2.0f, 2.4 },                   // 3.33 beats: 4 beats at 100
        { 1.0, 120.0, 2.0f, 1.0 },                   // 2 beats
        { 0.5, 60.0, 2.0f, 1.0 },                    // half a beat counts as one
        { 1.0, 10.0, 2.0f, 3.0 },                    // tempo taken as 20: one beat of 3 s
        { 1.0, 7000.0, 2.0f, 64.0 * 60.0 / 7000.0 }, // no more than 64 beats
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        SCOPED_TRACE (c.tempo);
        SCOPED_TRACE (c.speedChoice);
        // The source runs at half the engine rate, so a stretch that counted frames instead of
        // seconds would miss the expected time.
        bx::SampleData sample = makeSample (int (c.seconds * 24000.0), 24000.0, 0.25f);
        SampleRig rig;
        rig.params = plainParams (2.0f);
        rig.params[SP::speed] = c.speedChoice;
        rig.tempo = c.tempo;
        rig.start (&sample, 0, "Stretch");
        // Ten seconds exceed the longest expected time of 8, so a voice that is inactive
        // afterwards ended by itself.
        const std::vector<float> out = rig.playOut (size_t (10.0 * 48000.0));
        EXPECT_FALSE (rig.voice.isActive());
        EXPECT_NEAR (double (out.size()), c.expectSeconds * 48000.0, 1.0);
    }
}

TEST (SampleVoiceStretch, GrainsCrossfadeToTheSampleLevelAndLoopWraps)
{
    // Two raised-cosine grains half a grain apart sum to 1 on a constant sample.
    bx::SampleData sample = makeSample (24000, 24000.0, 0.5f);
    SampleRig rig;
    rig.params = plainParams (2.0f);
    rig.params[SP::speed] = 4.0f; // 4x: through the sample every quarter second
    rig.params[SP::grain] = 0.3f;
    rig.params[SP::loop] = 1.0f;
    rig.start (&sample, 0, "Stretch");
    // One second holds four passes through the sample. The level is checked from the first sample
    // on, so a fade-in at the start or a dip at the loop seam would fail.
    for (int i = 0; i < 48000; ++i)
    {
        const float s = rig.next();
        ASSERT_NEAR (s, 0.5f, 1e-4f) << i;
        ASSERT_GE (rig.voice.readPosition, 0.0);
        ASSERT_LT (rig.voice.readPosition, 24000.0);
    }
    EXPECT_TRUE (rig.voice.isActive());
}

TEST (SampleVoiceDecay, NoDecayAboveTwentyFourSeconds)
{
    struct Case
    {
        float time, decayScale;
        bool decays;
    };
    // The time is multiplied by the decay scale before the limit applies: 4 x 8 = 32 does not
    // decay, while 3 x 8 = 24 sits on the limit and still does.
    const Case cases[] = { { 30.0f, 1.0f, false }, { 4.0f, 8.0f, false }, { 3.0f, 8.0f, true }, { 0.05f, 1.0f, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.time);
        SCOPED_TRACE (c.decayScale);
        bx::SampleData sample = makeSample (4800, 48000.0);
        SampleRig rig;
        rig.params[SP::loop] = 1.0f; // looping, so only the decay can end it
        rig.params[SP::decay] = c.time;
        rig.decayScale = c.decayScale;
        rig.start (&sample);
        const std::vector<float> out = rig.playOut (48000);
        if (c.decays)
            EXPECT_LT (rig.voice.ampEnv, 1.0f);
        else
            EXPECT_EQ (rig.voice.ampEnv, 1.0f);
        // Holds for both outcomes: a voice still sounding must have filled the cap, and one that
        // faded out must have stopped before it.
        EXPECT_EQ (rig.voice.isActive(), out.size() == 48000u);
    }
}

TEST (SampleVoiceLofi, HoldsAndQuantisesToSixteenStepsAtFull)
{
    bx::SampleData sample = makeRamp (48000);
    SampleRig rig;
    rig.params[SP::lofi] = 1.0f;
    rig.start (&sample);
    int changes = 0;
    // No output equals -1, so the first sample counts as a change and is included in the bounds
    // below.
    float last = -1.0f;
    for (int i = 0; i < 20000; ++i)
    {
        const float s = rig.next();
        EXPECT_FLOAT_EQ (s * 16.0f, std::round (s * 16.0f)) << i;
        if (s != last)
            ++changes;
        last = s;
    }
    // (1 - 0.97)^2.5 x 20000 holds is about 3
    EXPECT_GE (changes, 2);
    EXPECT_LE (changes, 5);
}

TEST (SampleVoiceSafety, MissingEmptyOrBrokenSamplesAreSilentAndEnd)
{
    struct Case
    {
        const char* what;
        int frames;
        double rate;
        bool plays;
    };
    const Case cases[] = {
        { "empty", 0, 48000.0, false },
        { "three frames", 3, 48000.0, false },
        { "four frames", 4, 48000.0, true },
        { "rate not a number", 4800, std::numeric_limits<double>::quiet_NaN(), false },
        { "rate zero", 4800, 0.0, false },
        { "rate negative", 4800, -44100.0, false },
    };
    for (const char* model : { "Sampler", "Slicer", "Stretch" })
    {
        SCOPED_TRACE (model);
        {
            SampleRig rig;
            rig.start (nullptr, 0, model);
            float block[32];
            // A non-zero fill shows that a voice without a sample leaves the buffer untouched;
            // with zeros, written silence would look the same.
            std::fill (std::begin (block), std::end (block), 0.25f);
            rig.voice.render (block, 32);
            EXPECT_FALSE (rig.voice.isActive());
            for (float s : block)
                EXPECT_EQ (s, 0.25f);
        }
        for (const Case& c : cases)
        {
            SCOPED_TRACE (c.what);
            bx::SampleData sample = makeSample (c.frames, c.rate);
            SampleRig rig;
            rig.params = modelNamed (model).params;
            rig.params[SP::length] = 1.0f;
            rig.start (&sample, 0, model);
            float block[32] {};
            rig.voice.render (block, 32);
            float energy = 0.0f;
            for (float s : block)
            {
                EXPECT_TRUE (std::isfinite (s));
                energy += std::fabs (s);
            }
            // Any sound at all counts as playing, since a four-frame sample lies wholly inside its
            // edge fades and is very quiet.
            EXPECT_EQ (energy > 0.0f, c.plays);
            if (! c.plays)
                EXPECT_FALSE (rig.voice.isActive());
        }
    }
}

TEST (SampleVoiceSafety, NonFiniteFramesAreReadAsSilence)
{
    // Every fourth frame is broken; the rest hold 0.5. The voice must keep sounding (the reads
    // are clean, not merely cut off by the voice's own guard) and never emit a bad value.
    bx::SampleData sample = makeSample (9600, 44100.0, 0.5f);
    // The broken values take turns: frame 0 is NaN, frame 4 is plus infinity, frame 8 is minus
    // infinity, and frame 12 is NaN again.
    for (size_t i = 0; i < sample.samples.size(); i += 4)
        sample.samples[i] = (i / 4) % 3 == 0 ? kNaN : ((i / 4) % 3 == 1 ? kInf : -kInf);
    sample.slices = { 0, 3000, 6000 };

    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        for (float shaping : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (mode);
            SCOPED_TRACE (shaping);
            SampleRig rig;
            rig.params = plainParams (mode);
            // Looping keeps the voice sounding for all 9600 samples; the first detected slice is
            // only 3000 frames long. A voice that stops is then a failure, not a natural end.
            rig.params[SP::loop] = 1.0f;
            rig.params[SP::sweepDepth] = 12.0f;
            rig.params[SP::sweepTime] = 0.2f;
            rig.params[SP::lofi] = 0.5f * shaping;
            rig.params[SP::drive] = shaping;
            rig.start (&sample, 0, "Slicer");
            float energy = 0.0f;
            for (int i = 0; i < 9600; ++i)
            {
                const float s = rig.next();
                ASSERT_TRUE (std::isfinite (s)) << i;
                energy += std::fabs (s);
            }
            EXPECT_TRUE (rig.voice.isActive());
            // Over 9600 samples this asks for an average level of only about 0.01, enough to tell
            // a sounding voice from one that was muted.
            EXPECT_GT (energy, 100.0f);
        }
    }
}

TEST (SampleVoiceSafety, AbsurdRatesTemposAndSweepsStayFinite)
{
    struct Case
    {
        double sourceRate, tempo;
        // The sweep goes in as the sweep depth; the pitch is a factor on the base frequency. Even
        // 261.63 x 1.0e30 fits in a float, so the voice receives finite numbers and any overflow
        // would arise in its own arithmetic.
        float sweep, pitch;
    };
    // clang-format off
    const Case cases[] = {
        { 1.0e-30, 120.0, 0.0f, 1.0f },  { 1.0e300, 120.0, 0.0f, 1.0f }, { 48000.0, 0.0, 0.0f, 1.0f },
        { 48000.0, 1.0e300, 0.0f, 1.0f }, { 48000.0, 120.0, 1.0e30f, 1.0f }, { 48000.0, 120.0, -1.0e30f, 1.0f },
        { 48000.0, 120.0, 0.0f, 1.0e30f }, { 1.0e300, 1.0e300, 1.0e30f, 1.0e30f },
    };
    // clang-format on
    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        for (float loop : { 0.0f, 1.0f })
        {
            for (const Case& c : cases)
            {
                SCOPED_TRACE (mode);
                SCOPED_TRACE (loop);
                SCOPED_TRACE (c.sourceRate);
                SCOPED_TRACE (c.tempo);
                SCOPED_TRACE (c.sweep);
                bx::SampleData sample = makeRamp (4800, c.sourceRate);
                SampleRig rig;
                rig.params = plainParams (mode);
                rig.params[SP::loop] = loop;
                rig.params[SP::sweepDepth] = c.sweep;
                rig.params[SP::sweepTime] = 1.0f;
                rig.frequency = 261.63f * c.pitch;
                rig.tempo = c.tempo;
                rig.start (&sample, 0, "Stretch");
                // The voice may end before the cap, even at once, so this checks only that what it
                // does put out is finite, not how long or how loud it plays.
                for (float s : rig.playOut (2000))
                    ASSERT_TRUE (std::isfinite (s));
            }
        }
    }
}

TEST (SampleVoiceModels, EveryModelAndMutationRendersFiniteSound)
{
    // A decaying noise burst at 44.1 kHz with detected slices, like a recorded hit.
    bx::SampleData sample = makeSample (22050, 44100.0);
    // A fixed non-zero seed gives the same noise on each run; xorshift would stay at zero if it
    // started there.
    uint32_t state = 12345u;
    for (size_t i = 0; i < sample.samples.size(); ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The factor is about 2^-32 and maps the 32-bit state to 0..1, which is then spread to
        // -1..1. The envelope falls to about 0.37 after 6000 frames.
        sample.samples[i] = (float (state) * 2.3283064e-10f * 2.0f - 1.0f) * std::exp (-float (i) / 6000.0f);
    }
    sample.slices = { 0, 4000, 9000, 15000 };

    for (const char* name : { "Sampler", "Slicer", "Stretch" })
    {
        const bx::InstrumentModel& m = modelNamed (name);
        for (int mutation = 0; mutation < 12; ++mutation)
        {
            SCOPED_TRACE (name);
            SCOPED_TRACE (mutation);
            VoiceParams values {};
            float factor = 1.0f;
            m.buildVoiceParams (mutation, m.macros[0].defaultValue, m.macros[1].defaultValue,
                                m.macros[2].defaultValue, values, factor);
            // A new voice for each mutation keeps filter, envelope or position state from carrying
            // over into the next one.
            Voice v;
            v.prepare (48000.0);
            v.start (m, 1.0f, 0, &sample, 99u);
            float energy = 0.0f;
            // 1500 blocks of 32 samples are one second at 48 kHz. The first pass calls setParams
            // before render, which keeps the order that SampleRig uses.
            for (int block = 0; block < 1500 && v.isActive(); ++block)
            {
                v.setParams (values, m.baseFreq * factor, 1.0f, 0.0f, 0.0f, 120.0);
                float out[32] {};
                v.render (out, 32);
                for (float s : out)
                {
                    ASSERT_TRUE (std::isfinite (s));
                    energy += std::fabs (s);
                }
            }
            EXPECT_GT (energy, 1.0f);
        }
    }
}
} // namespace
