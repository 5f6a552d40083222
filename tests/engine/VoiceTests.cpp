/*
 * Exercises a single voice directly, without tracks or a mix around it. The usual order is start
 * with a model, gain and seed, then setParams, then render; prepare comes first where the sample
 * rate matters, and a voice without it runs at 48 kHz. Many cases render just one sample, because
 * the phases then hold exactly one increment and the output can be worked out by hand. Others
 * count samples until the voice ends, or compare two renders bit for bit. Expected lengths are
 * mostly times multiplied by the sample rate.
 */
#include "engine/Voice.h"
#include "model/Instruments.h"
#include "tests/engine/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using namespace bxtest;
using bx::ModelFamily;
using bx::Voice;
using bx::VoiceParams;
namespace AP = bx::AnalogParam;

// Oscillator 1 alone: a pulse that reads +1 on the first sample, sustained for seconds.
VoiceParams bareTone()
{
    // Zeroing switches off the parts that are not set below, so a test adds back just what it
    // wants to hear.
    VoiceParams p {};
    p[AP::osc1Wave] = 3.0f;
    p[AP::osc1Level] = 1.0f;
    // A wide pulse stays at +1 well past the first sample, so the output there equals the level.
    p[AP::pulseWidth] = 0.95f;
    // The decays take 10 s for 60 dB, so over a few samples the level is as good as constant.
    p[AP::toneDecay] = 10.0f;
    p[AP::noiseDecay] = 10.0f;
    // One burst means that the noise is never restarted, and the tone can end without waiting for
    // a clap.
    p[AP::clapBursts] = 1.0f;
    p[AP::burstSpacing] = 0.01f;
    return p;
}

// Counts samples rendered one at a time until the voice ends (or the cap).
int samplesUntilEnd (Voice& v, const VoiceParams& values, float frequency, int cap, float hold = 0.0f)
{
    // Returns the cap if the voice is still sounding, so callers need a cap well above the length
    // they expect. Updating the parameters before each sample is harmless to the hold, which is
    // taken once per hit.
    int n = 0;
    while (v.isActive() && n < cap)
    {
        v.setParams (values, frequency, 1.0f, 0.0f, hold, 120.0);
        float s = 0.0f;
        v.render (&s, 1);
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------

TEST (VoiceLifecycle, ConstructedAndPreparedVoicesAreSilentAndNeutral)
{
    Voice v;
    EXPECT_FALSE (v.isActive());
    EXPECT_EQ (v.sampleRate, 48000.0f);
    EXPECT_EQ (v.frequency, 100.0f);
    EXPECT_EQ (v.decayScale, 1.0f);
    EXPECT_EQ (v.gain, 1.0f);
    EXPECT_EQ (v.tempo, 120.0);
    EXPECT_EQ (v.noiseState, 0x12345678u);
    EXPECT_EQ (v.fadeLevel, 1.0f);
    EXPECT_TRUE (v.firstParams);
    for (const bx::SvfState* f : { &v.noiseFilter, &v.metalFilter, &v.outputFilter })
    {
        // With a1 at 1, k at 2 and empty memory the filters start from a known state even before
        // any parameters arrive.
        EXPECT_EQ (f->a1, 1.0f);
        EXPECT_EQ (f->k, 2.0f);
        EXPECT_EQ (f->ic1eq, 0.0f);
    }

    // The buffer starts at 0.5 and not at 0, so a voice that overwrote it with silence would be
    // caught: render() adds to what is there.
    float out[8] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
    v.render (out, 8);
    for (float s : out)
        EXPECT_EQ (s, 0.5f); // added nothing

    v.prepare (96000.0);
    EXPECT_EQ (v.sampleRate, 96000.0f);
    EXPECT_EQ (v.buffer.size(), (size_t) bx::kVoiceBufferSize);
    EXPECT_FALSE (v.isActive());

    v.prepare (std::numeric_limits<double>::quiet_NaN()); // a broken host rate keeps the last one
    EXPECT_EQ (v.sampleRate, 96000.0f);

    v.requestFade(); // nothing to fade
    EXPECT_FALSE (v.fading);
}

TEST (VoiceLifecycle, StartResetsTheHitSoAReusedVoiceMatchesAFreshOne)
{
    const auto& snare = modelNamed ("Snare Analog");
    const BuiltParams sp = defaultParams (snare);

    // A voice that has played, faded and been re-triggered mid-sound...
    Voice reused;
    reused.prepare (48000.0);
    reused.start (modelNamed ("Cymbal Analog"), 0.7f, 5, nullptr, 99u);
    const BuiltParams cp = defaultParams (modelNamed ("Cymbal Analog"));
    std::vector<float> scratch (4096, 0.0f);
    // 64 blocks of 32 fill 2048 of the 4096 scratch samples. The odd gain, decay, hold and tempo
    // give start() plenty of state to clear.
    for (int b = 0; b < 64; ++b)
    {
        reused.setParams (cp.values, cp.frequency, 2.0f, 0.01f, 0.3f, 90.0);
        reused.render (scratch.data() + b * 32, 32);
    }
    // The fade is requested but not yet rendered when the next start arrives, so start() has to
    // cancel it as well.
    reused.requestFade();
    reused.start (snare, 1.0f, 0, nullptr, 1234u);

    EXPECT_TRUE (reused.isActive());
    EXPECT_FALSE (reused.fading);
    EXPECT_EQ (reused.fadeLevel, 1.0f);
    EXPECT_EQ (reused.envStage, 0);
    EXPECT_EQ (reused.attackLevel, 0.0f);
    EXPECT_TRUE (reused.firstParams);
    EXPECT_EQ (reused.peak, 1.0f);
    EXPECT_EQ (reused.family, (int) ModelFamily::Analog);
    // The first six phases start at zero, so a hit's attack is the same each time. The other six
    // are drawn from the seed, and just their range can be checked.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (reused.phases[i], 0.0);
    for (int i = 6; i < 12; ++i)
    {
        EXPECT_GE (reused.phases[i], 0.0);
        EXPECT_LE (reused.phases[i], 1.0);
    }
    EXPECT_GE (reused.drift, -1.0f);
    EXPECT_LE (reused.drift, 1.0f);
    EXPECT_EQ (reused.ampEnv, 1.0f);
    EXPECT_EQ (reused.noiseEnv, 1.0f);
    EXPECT_EQ (reused.pitchEnv, 1.0f);
    EXPECT_EQ (reused.crushPhase, 1.0f);
    EXPECT_EQ (reused.detunePhase, 0.25);
    // These fields do not belong to the plain analog sound, but start() resets them for each
    // family, so no remains wait for the next model.
    EXPECT_EQ (reused.opEnv[3], 1.0f);
    EXPECT_EQ (reused.shakerEnergy, 1.0f);
    EXPECT_EQ (reused.lofiPhase, 1.0f);

    // ...sounds exactly like a fresh voice given the same hit.
    Voice fresh;
    fresh.prepare (48000.0);
    // Gain, seed and model equal those of the re-triggered voice; with another seed, noise and
    // drift would differ and the comparison below would fail.
    fresh.start (snare, 1.0f, 0, nullptr, 1234u);
    for (int b = 0; b < 200; ++b)
    {
        float a[32] {}, c[32] {};
        reused.setParams (sp.values, sp.frequency, 1.0f, 0.0f, 0.0f, 120.0);
        fresh.setParams (sp.values, sp.frequency, 1.0f, 0.0f, 0.0f, 120.0);
        reused.render (a, 32);
        fresh.render (c, 32);
        // Exact equality, not a tolerance: the slightest state left over from the cymbal would
        // show up within these 6400 samples.
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (a[i], c[i]) << "block " << b << " sample " << i;
    }
}

TEST (VoiceLifecycle, SeedZeroStartsFromTheFixedState)
{
    const auto& m = modelNamed ("Snare Analog");
    Voice a, b;
    // Seed 0 is replaced by the constant 0x9e3779b9, so both voices must agree in noise state and
    // in the drift drawn from it.
    a.start (m, 1.0f, 0, nullptr, 0u);
    b.start (m, 1.0f, 0, nullptr, 0x9e3779b9u);
    EXPECT_NE (a.noiseState, 0u);
    EXPECT_EQ (a.noiseState, b.noiseState);
    EXPECT_EQ (a.drift, b.drift);
}

TEST (VoiceLifecycle, LongRendersAreSplitIntoBlocks)
{
    const auto& m = modelNamed ("Snare Analog");
    const BuiltParams p = defaultParams (m);
    Voice a, b;
    a.start (m, 1.0f, 0, nullptr, 7u);
    b.start (m, 1.0f, 0, nullptr, 7u);
    // Parameters are set once for each voice. Updating b between its parts would give it more
    // updates than a and no longer test the splitting alone.
    a.setParams (p.values, p.frequency, 1.0f, 0.0f, 0.0f, 120.0);
    b.setParams (p.values, p.frequency, 1.0f, 0.0f, 0.0f, 120.0);

    std::vector<float> whole (100, 0.0f), parts (100, 0.0f);
    a.render (whole.data(), 100);
    b.render (parts.data(), 32);
    b.render (parts.data() + 32, 32);
    b.render (parts.data() + 64, 32);
    // 32 + 32 + 32 + 4 = 100: the last part covers a remainder shorter than a full block.
    b.render (parts.data() + 96, 4);
    EXPECT_EQ (whole, parts);
}

TEST (VoiceParamsUpdate, FrequencyIsKeptInRange)
{
    struct Case
    {
        float sampleRate, given, played;
    };
    // The range is 8 Hz to 0.45 times the sample rate: 21600 Hz at 48 kHz and 19845 Hz at 44.1
    // kHz. At 96 kHz the limit is 43200 Hz, so 30000 Hz passes unchanged. NaN goes to the bottom
    // of the range.
    const Case cases[] = {
        { 48000.0f, 3.0f, 8.0f },
        { 48000.0f, 8.0f, 8.0f },
        { 48000.0f, 100.0f, 100.0f },
        { 48000.0f, 30000.0f, 21600.0f },
        { 96000.0f, 30000.0f, 30000.0f },
        { 44100.0f, 1.0e9f, 19845.0f },
        { 48000.0f, -50.0f, 8.0f },
        { 48000.0f, kNaN, 8.0f },
        { 48000.0f, -kInf, 8.0f },
        { 48000.0f, kInf, 21600.0f },
    };
    for (const auto& c : cases)
    {
        Voice v;
        v.prepare (c.sampleRate);
        v.start (modelNamed ("Kick Analog"), 1.0f, 0, nullptr, 1u);
        v.setParams (bareTone(), c.given, 1.0f, 0.0f, 0.0f, 120.0);
        EXPECT_FLOAT_EQ (v.frequency, c.played) << c.given << " Hz at " << c.sampleRate;
    }
}

TEST (VoiceEnvelope, AttackAndHoldLengths)
{
    struct Case
    {
        float sampleRate, attack, hold;
        int attackEnd, holdEnd;
    };
    // Both ends are counted in samples from the start. An attack of 0.01 s at 48 kHz ends at 480,
    // and a hold of 0.005 s adds 240, giving 720. A hold of zero still takes one sample, as 24 and
    // 25 show.
    const Case cases[] = {
        { 48000.0f, 0.0f, 0.0f, 1, 2 },    // no attack: full level at once; decay from sample 2
        { 48000.0f, 0.0004f, 0.0f, 1, 2 }, // below half a millisecond counts as none
        { 48000.0f, 0.0005f, 0.0f, 24, 25 },
        { 48000.0f, 0.01f, 0.005f, 480, 720 },
        { 96000.0f, 0.01f, 0.005f, 960, 1440 },
        { 44100.0f, 0.02f, 0.1f, 882, 5292 },
        { 48000.0f, 0.0f, 2.0f, 1, 96001 },
    };
    for (const auto& c : cases)
    {
        Voice v;
        v.prepare (c.sampleRate);
        v.start (modelNamed ("VA Bass"), 0.8f, 0, nullptr, 1u);
        v.setParams (bareTone(), 55.0f, 1.0f, c.attack, c.hold, 120.0);

        int attackEnd = -1, holdEnd = -1;
        float halfWay = 0.0f;
        // Calls the envelope directly, one sample at a time, and stops when the decay stage is
        // reached. The 10 spare steps let a late end show up as a wrong number instead of -1.
        for (int n = 1; n <= c.holdEnd + 10 && holdEnd < 0; ++n)
        {
            const float e = v.nextEnvelope();
            // With no attack, attackEnd / 2 is 0 and never matches n, so halfWay is left unused
            // for those cases.
            if (n == c.attackEnd / 2)
                halfWay = e;
            // Tests for stage 1 or later, so the end of the attack is still recorded if the hold
            // is passed within the same call.
            if (attackEnd < 0 && v.envStage >= 1)
                attackEnd = n;
            if (v.envStage == 2)
                holdEnd = n;
        }
        const auto label = ::testing::Message() << "attack " << c.attack << " hold " << c.hold << " at " << c.sampleRate;
        // One sample of slack allows for rounding while the ramp is summed up in floats.
        EXPECT_NEAR (attackEnd, c.attackEnd, 1) << label;
        EXPECT_NEAR (holdEnd, c.holdEnd, 1) << label;
        if (c.attackEnd > 4)
            EXPECT_NEAR (halfWay, 0.4f, 0.01f) << label; // a linear ramp towards the gain 0.8
        // Entering the decay stage does not lower this envelope at once: the next value is still
        // the full gain.
        EXPECT_FLOAT_EQ (v.nextEnvelope(), 0.8f) << label;
    }
}

TEST (VoiceEnvelope, HoldIsTakenOncePerHitAttackAtEveryUpdate)
{
    Voice v;
    v.start (modelNamed ("VA Bass"), 1.0f, 0, nullptr, 1u);
    v.setParams (bareTone(), 55.0f, 1.0f, 0.01f, 0.5f, 120.0);
    // 0.5 s x 48000 = 24000 samples of hold, and a step of 1/480 for an attack of 0.01 s.
    EXPECT_FLOAT_EQ (v.holdLeft, 24000.0f);
    EXPECT_FLOAT_EQ (v.attackStep, 1.0f / 480.0f);

    v.setParams (bareTone(), 55.0f, 1.0f, 0.1f, 0.0f, 120.0);
    // The second update asks for no hold, yet the count stays at 24000. The attack step does
    // follow, to 0.1 s x 48000 = 4800 samples.
    EXPECT_FLOAT_EQ (v.holdLeft, 24000.0f);
    EXPECT_FLOAT_EQ (v.attackStep, 1.0f / 4800.0f);

    // A non-finite hold from a broken lock value does not keep the voice in hold for ever.
    v.start (modelNamed ("VA Bass"), 1.0f, 0, nullptr, 1u);
    v.setParams (bareTone(), 55.0f, 1.0f, kNaN, kNaN, 120.0);
    EXPECT_EQ (v.attackStep, 1.0f);
    EXPECT_EQ (v.holdLeft, 0.0f);
}

TEST (VoiceFade, FadeLengthPerSampleRate)
{
    struct Case
    {
        float sampleRate, factor;
    };
    // The per-sample factor is 0.9965 + (1 - 48000 / rate) x 0.0015. At 96 kHz that is 0.9965 +
    // 0.00075 = 0.99725. The fade therefore takes more samples at higher rates, but less time:
    // about 3345 samples or 35 ms, against 55 ms at 48 kHz.
    const Case cases[] = {
        { 22050.0f, 0.9965f - (48000.0f / 22050.0f - 1.0f) * 0.0015f },
        { 44100.0f, 0.9965f - (48000.0f / 44100.0f - 1.0f) * 0.0015f },
        { 48000.0f, 0.9965f },
        { 96000.0f, 0.99725f },
        { 192000.0f, 0.997625f },
    };
    // A sustained tone and a clap still in its bursts: the fade ends both alike.
    const auto& bass = modelNamed ("VA Bass");
    const auto& clap = modelNamed ("Clap Analog");
    const BuiltParams clapParams = defaultParams (clap);
    for (const auto& c : cases)
    {
        // The voice ends once the fade level falls below 0.0001, so the length is the smallest n
        // with factor^n at or under that.
        const int expected = int (std::ceil (std::log (0.0001) / std::log (double (c.factor))));
        for (int which = 0; which < 2; ++which)
        {
            Voice v;
            v.prepare (c.sampleRate);
            v.start (which == 0 ? bass : clap, 1.0f, 0, nullptr, 3u);
            // The two branches differ in kind, so the result is a temporary copy; binding it to a
            // const reference keeps it alive to the end of this scope.
            const VoiceParams& values = which == 0 ? bareTone() : clapParams.values;
            const float freq = which == 0 ? 55.0f : clapParams.frequency;
            v.setParams (values, freq, 1.0f, 0.0f, 0.0f, 120.0);
            float first = 0.0f;
            v.requestFade();
            // One sample applies the factor exactly once, so the fade level can be read as the
            // factor itself.
            v.render (&first, 1);
            EXPECT_NEAR (v.fadeLevel, c.factor, 1e-6f) << c.sampleRate;

            // The leading 1 counts the sample already rendered above.
            const int n = 1 + samplesUntilEnd (v, values, freq, 100000);
            EXPECT_NEAR (n, expected, 2) << c.sampleRate << (which == 0 ? " tone" : " clap");

            // Once faded out, the voice must add nothing more to the buffer.
            float after[32] {};
            v.render (after, 32);
            for (float s : after)
                EXPECT_EQ (s, 0.0f);
        }
    }

    // About 2,600 samples at 48 kHz.
    EXPECT_NEAR (std::log (0.0001) / std::log (0.9965), 2627.0, 1.0);
}

TEST (AnalogVoice, BurstCountFromTheParameters)
{
    // clang-format off
    struct Case { float bursts; int burstsLeft; };
    // The count is rounded, limited to 1 to 8, and the first burst is already sounding, so one
    // less remains. For example 3.5 rounds to 4 and leaves 3, while 9 is limited to 8 and leaves
    // 7.
    const Case cases[] = {
        { -1.0f, 0 }, { 0.0f, 0 }, { 0.4f, 0 }, { 1.0f, 0 }, { 1.5f, 1 }, { 2.0f, 1 },
        { 2.5f, 1 },  // halves to even: 2
        { 3.5f, 3 },  // 4
        { 4.0f, 3 }, { 8.0f, 7 }, { 9.0f, 7 }, { 1000.0f, 7 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        Voice v;
        v.start (modelNamed ("Clap Analog"), 1.0f, 0, nullptr, 1u);
        v.setParams (withOverrides (bareTone(), { { AP::clapBursts, c.bursts },
                                                  { AP::burstSpacing, 0.02f } }),
                     1000.0f, 1.0f, 0.0f, 0.0f, 120.0);
        EXPECT_EQ (v.burstsLeft, c.burstsLeft) << "bursts " << c.bursts;
        // 0.02 s x 48000 = 960 samples until the next burst, counted down even where no burst is
        // left.
        EXPECT_FLOAT_EQ (v.burstCountdown, 960.0f);
    }

    Voice v;
    v.start (modelNamed ("Clap Analog"), 1.0f, 0, nullptr, 1u);
    v.setParams (withOverrides (bareTone(), { { AP::burstSpacing, 0.0f } }), 1000.0f, 1.0f, 0.0f, 0.0f, 120.0);
    EXPECT_FLOAT_EQ (v.burstCountdown, 48.0f); // spacing of at least 1 ms
}

TEST (AnalogVoice, ClapBurstsRestartTheNoiseBeforeItDecays)
{
    struct Case
    {
        const char* model;
        float sampleRate;
        std::vector<int> restarts;
    };
    // Restarts fall at multiples of the spacing: 0.011 s x 48000 = 528 samples, and twice that at
    // 96 kHz. Four bursts give three restarts, since the first burst starts with the hit.
    const Case cases[] = {
        { "Clap Analog", 48000.0f, { 528, 1056, 1584 } }, // 4 bursts, 0.011 s apart
        { "Clap Analog", 96000.0f, { 1056, 2112, 3168 } },
        { "VA Clap", 48000.0f, { 720, 1440 } }, // 3 bursts, 0.015 s apart
        { "Snare Analog", 48000.0f, {} },       // the family default: one burst
    };
    for (const auto& c : cases)
    {
        const auto& m = modelNamed (c.model);
        const BuiltParams p = defaultParams (m);
        Voice v;
        v.prepare (c.sampleRate);
        v.start (m, 1.0f, 0, nullptr, 5u);

        std::vector<int> restarts;
        // Starting at 1 keeps the hit's own onset from being counted as a restart.
        float previous = 1.0f;
        float afterLast = 0.0f;
        // 0.1 s is long enough for the last restart, at 33 ms, plus the 200 samples after it.
        const int span = int (0.1f * c.sampleRate);
        for (int n = 1; n <= span && v.isActive(); ++n)
        {
            v.setParams (p.values, p.frequency, 1.0f, 0.0f, 0.0f, 120.0);
            float s = 0.0f;
            v.render (&s, 1);
            // A restart puts the noise envelope back to exactly 1. Requiring a lower value just
            // before makes each one count once.
            if (v.noiseEnv == 1.0f && previous < 1.0f)
                restarts.push_back (n);
            if (! restarts.empty() && n == restarts.back() + 200)
                afterLast = v.noiseEnv;
            previous = v.noiseEnv;
        }
        ASSERT_EQ (restarts.size(), c.restarts.size()) << c.model;
        for (size_t i = 0; i < restarts.size(); ++i)
            EXPECT_NEAR (restarts[i], c.restarts[i], 1) << c.model << " burst " << i;
        EXPECT_EQ (v.burstsLeft, 0) << c.model;

        // After the last burst the noise falls by its own (slower) decay, not the burst decay.
        if (! restarts.empty())
        {
            const float noiseDecay = p.values[AP::noiseDecay];
            // 6.9078 is the natural logarithm of 1000, so the envelope falls by 60 dB over the
            // decay time. With a decay of 0.1 s at 48 kHz, 200 samples would leave exp(-0.288),
            // about 0.75.
            const float expected = std::exp (-6.9078f * 200.0f / (noiseDecay * c.sampleRate));
            EXPECT_NEAR (afterLast, expected, 0.01f) << c.model;
        }
    }
}

TEST (AnalogVoice, ChordsAndUnison)
{
    struct Case
    {
        float chord, detune;
        std::vector<float> ratios;
    };
    // One semitone in octaves, so exp2 (7 * s) is the ratio of a fifth.
    const float s = 1.0f / 12.0f;
    // The chord value is rounded and limited to 0 to 7. Detuned unison becomes three oscillators;
    // in a chord, detune moves the notes alternately down and up by 0.6 % at full amount. Chord 2
    // with detune 0.5 puts its third note at 1.4983 x 0.997 = 1.4938 times the frequency, or 328.6
    // Hz for 220 Hz.
    const Case cases[] = {
        { 0.0f, 0.0f, { 1.0f } },
        { 0.0f, 0.01f, { 1.0f } }, // detune must exceed 0.01 to spread
        { 0.0f, 0.5f, { 1.0f, 1.009f, 0.9915f } },
        { 0.0848f, 0.0f, { 1.0f } }, // "Chords" at its macro defaults rounds to unison
        { 1.0f, 0.0f, { 1.0f, std::exp2 (7 * s) } },
        { 2.0f, 0.5f, { 0.997f, std::exp2 (3 * s) * 1.003f, std::exp2 (7 * s) * 0.997f } },
        { 3.0f, 0.0f, { 1.0f, std::exp2 (4 * s), std::exp2 (7 * s) } },
        { 4.0f, 0.0f, { 1.0f, std::exp2 (5 * s), std::exp2 (7 * s) } },
        { 5.0f, 0.0f, { 1.0f, std::exp2 (3 * s), std::exp2 (7 * s), std::exp2 (10 * s) } },
        { 6.0f, 0.0f, { 1.0f, std::exp2 (4 * s), std::exp2 (7 * s), std::exp2 (11 * s) } },
        { 6.5f, 0.0f, { 1.0f, std::exp2 (4 * s), std::exp2 (7 * s), std::exp2 (11 * s) } }, // halves to even
        { 7.0f, 1.0f, { 0.994f, std::exp2 (3 * s) * 1.006f, std::exp2 (10 * s) * 0.994f, std::exp2 (14 * s) * 1.006f } },
        { 7.5f, 0.0f, { 1.0f, std::exp2 (3 * s), std::exp2 (10 * s), std::exp2 (14 * s) } }, // clamped to 7
        { -3.0f, 0.0f, { 1.0f } },
    };
    const auto& m = modelNamed ("Chords"); // Virtual Analog: no drift, no shaper
    const float freq = 220.0f;
    for (const auto& c : cases)
    {
        Voice v;
        v.start (m, 1.0f, 0, nullptr, 11u);
        v.setParams (withOverrides (bareTone(), { { AP::chord, c.chord }, { AP::detune, c.detune } }), freq, 1.0f, 0.0f, 0.0f, 120.0);
        float out = 0.0f;
        // After a single sample each phase equals one increment, which is frequency x ratio /
        // sample rate.
        v.render (&out, 1);

        const auto label = ::testing::Message() << "chord " << c.chord << " detune " << c.detune;
        for (size_t j = 0; j < 4; ++j)
        {
            // Phases beyond the chord's notes must still be 0, which shows that the unused
            // oscillators did not run.
            const double expected = j < c.ratios.size() ? freq * c.ratios[j] / 48000.0 : 0.0;
            EXPECT_NEAR (v.phases[j], expected, 1e-7) << label << " voice " << j;
        }
        // Each pulse reads +1 on the first sample; the sum is scaled by 1 / sqrt(voices).
        EXPECT_NEAR (out, std::sqrt (float (c.ratios.size())), 1e-5f) << label;
    }
}

TEST (AnalogVoice, OscillatorIncrementsOnTheFirstSample)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> overrides;
        int phase;
        double cycles;
    };
    // Each case gives the cycles of one phase relative to 100 Hz: phase 0 belongs to oscillator 1,
    // 4 to oscillator 2 and 5 to oscillator 3. A fifth up expects 100 x 1.4983 / 48000 =
    // 0.0031215. An oscillator that is neither heard nor needed for FM or sync stays at 0.
    const Case cases[] = {
        { "plain", {}, 0, 1.0 },
        { "sweep up an octave", { { AP::sweepDepth, 12.0f }, { AP::sweepTime, 1.0f } }, 0, 2.0 },
        { "sweep aimed at the noise filter", { { AP::sweepDepth, 12.0f }, { AP::sweepTime, 1.0f }, { AP::sweepToNoise, 1.0f } }, 0, 1.0 },
        { "oscillator 2 a fifth up", { { AP::osc2Level, 0.5f }, { AP::osc2Interval, 7.0f } }, 4, std::exp2 (7.0 / 12.0) },
        { "oscillator 2 an octave down", { { AP::osc2Level, 0.5f }, { AP::osc2Interval, -12.0f } }, 4, 0.5 },
        { "oscillator 3 ratio", { { AP::osc3Level, 0.5f }, { AP::osc3Ratio, 3.0f } }, 5, 3.0 },
        { "oscillator 3 ratio floor", { { AP::osc3Level, 0.5f }, { AP::osc3Ratio, 0.0f } }, 5, 0.1 },
        { "oscillator 3 ratio cap", { { AP::osc3Level, 0.5f }, { AP::osc3Ratio, 40.0f } }, 5, 16.0 },
        { "oscillator 3 only for FM", { { AP::fm3, 1.0f }, { AP::osc3Ratio, 2.0f } }, 5, 2.0 },
        { "oscillator 3 off", { { AP::osc3Ratio, 2.0f } }, 5, 0.0 },
        { "oscillator 2 off", { { AP::osc2Interval, 7.0f } }, 4, 0.0 },
        { "oscillator 2 runs for sync", { { AP::sync, 1.0f }, { AP::osc2Interval, 7.0f } }, 4, std::exp2 (7.0 / 12.0) },
    };
    // A Virtual Analog model has no drift, so the increments can be compared without allowing for
    // a random detune.
    const auto& m = modelNamed ("VA Kick");
    for (const auto& c : cases)
    {
        VoiceParams p = bareTone();
        for (const auto& [index, value] : c.overrides)
            p[(size_t) index] = value;
        Voice v;
        v.start (m, 1.0f, 0, nullptr, 11u);
        v.setParams (p, 100.0f, 1.0f, 0.0f, 0.0f, 120.0);
        float out = 0.0f;
        v.render (&out, 1);
        EXPECT_NEAR (v.phases[c.phase], 100.0 * c.cycles / 48000.0, 1e-7) << c.what;
    }
}

TEST (AnalogVoice, DriftDetunesOnlyTheAnalogFamilies)
{
    struct Case
    {
        const char* model;
        bool drifts;
    };
    const Case cases[] = { { "Kick Analog", true }, { "Kick FM", true }, { "VA Kick", false } };
    for (const auto& c : cases)
    {
        // A family that never left its pitch would pass the limit below, so at least one seed has
        // to move it by more than 0.5 cents.
        bool anyOff = false;
        for (uint32_t seed = 1; seed < 40; ++seed)
        {
            Voice v;
            v.start (modelNamed (c.model), 1.0f, 0, nullptr, seed);
            v.setParams (bareTone(), 100.0f, 1.0f, 0.0f, 0.0f, 120.0);
            float out = 0.0f;
            v.render (&out, 1);
            // The first phase increment gives back the frequency, and the ratio to 100 Hz is
            // turned into cents. A full drift of 1 is 4 cents, or about 100.23 Hz.
            const double cents = 1200.0 * std::log2 (v.phases[0] * 48000.0 / 100.0);
            EXPECT_LE (std::fabs (cents), 4.0 + 1e-3) << c.model;
            EXPECT_NEAR (cents, c.drifts ? v.drift * 4.0 : 0.0, 1e-3) << c.model;
            anyOff = anyOff || std::fabs (cents) > 0.5;
        }
        EXPECT_EQ (anyOff, c.drifts) << c.model;
    }
}

TEST (AnalogVoice, ShaperAndDrivePerFamily)
{
    struct Case
    {
        const char* model;
        float level, drive, expected;
    };
    // The numbers fit shape(x) = x (27 + x^2) / (27 + 9 x^2), so shape(1) = 28 / 36. Drive
    // multiplies the input by 1 + 6 x drive, which is 4 at 0.5 and 13 at the cap, and the result
    // is divided by the shape of that factor to keep full level at 1. For 0.5 this gives shape(2)
    // / shape(4), about 0.978.
    const Case cases[] = {
        { "Kick Analog", 1.0f, 0.0f, 28.0f / 36.0f }, // Analog passes the shaper even without drive
        { "Kick FM", 1.0f, 0.0f, 28.0f / 36.0f },
        { "VA Kick", 1.0f, 0.0f, 1.0f }, // Virtual Analog is left unshaped
        { "VA Kick", 0.5f, 0.0f, 0.5f },
        { "VA Kick", 0.5f, 0.5f, 0.9784074f },     // shape(0.5 x 4) / shape(4)
        { "Kick Analog", 0.5f, 0.5f, 0.9784074f }, // drive replaces the plain shaper
        { "Kick Analog", 1.0f, 9.0f, 1.0f },       // drive is capped at 2: shape(13) / shape(13)
    };
    for (const auto& c : cases)
    {
        Voice v;
        v.start (modelNamed (c.model), 1.0f, 0, nullptr, 11u);
        v.setParams (withOverrides (bareTone(), { { AP::osc1Level, c.level }, { AP::drive, c.drive } }), 100.0f, 1.0f, 0.0f, 0.0f, 120.0);
        float out = 0.0f;
        v.render (&out, 1);
        EXPECT_NEAR (out, c.expected, 1e-5f) << c.model << " level " << c.level << " drive " << c.drive;
    }
}

TEST (AnalogVoice, EndsWhenSilentInTheDecayStage)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> overrides;
        float sampleRate, hold;
        int earliest, latest;
    };
    // The sustained tone's level 1 is set to 0 where another part is the only sound.
    // clang-format off
    const Case cases[] = {
        // 80 dB of a 60-dB-per-10-ms decay: 640 samples, then the end of that block.
        { "tone", { { AP::toneDecay, 0.01f } }, 48000.0f, 0.0f, 641, 640 + 34 },
        { "tone at 96 kHz", { { AP::toneDecay, 0.01f } }, 96000.0f, 0.0f, 1281, 1280 + 34 },
        { "tone with the noise part off", { { AP::toneDecay, 0.01f }, { AP::noiseDecay, 50.0f } }, 48000.0f, 0.0f, 641, 640 + 34 },
        { "click", { { AP::osc1Level, 0.0f }, { AP::click, 1.0f } }, 48000.0f, 0.0f, 256, 256 + 34 },
        { "click held", { { AP::osc1Level, 0.0f }, { AP::click, 1.0f } }, 48000.0f, 0.1f, 4801, 4801 + 34 },
        { "click through eight bursts", { { AP::osc1Level, 0.0f }, { AP::click, 1.0f }, { AP::clapBursts, 8.0f },
                                          { AP::burstSpacing, 0.05f } }, 48000.0f, 0.0f, 16800, 16800 + 34 },
        { "noise", { { AP::osc1Level, 0.0f }, { AP::noiseLevel, 1.0f }, { AP::noiseCutoff, 3000.0f },
                     { AP::noiseDecay, 0.05f } }, 48000.0f, 0.0f, 3200, 3200 + 34 },
        { "metal", { { AP::osc1Level, 0.0f }, { AP::metalLevel, 1.0f }, { AP::noiseDecay, 0.05f } }, 48000.0f, 0.0f, 3200, 3200 + 34 },
    };
    // clang-format on
    const auto& m = modelNamed ("VA Kick");
    for (const auto& c : cases)
    {
        // The base tone decays over 10 s, so a case that sets its level to 0 also proves that a
        // silent part does not keep the voice alive.
        VoiceParams p = bareTone();
        for (const auto& [index, value] : c.overrides)
            p[(size_t) index] = value;
        // The cap of 5 s lies far beyond the expected lengths, so a voice that hangs fails both
        // the end check and the upper limit.
        const Hit hit = renderHit (m, p, 100.0f, 5.0, 3u, c.sampleRate, c.hold);
        EXPECT_TRUE (hit.ended) << c.what;
        const int length = int (hit.samples.size());
        EXPECT_GE (length, c.earliest) << c.what;
        EXPECT_LE (length, c.latest) << c.what;
    }
}

TEST (AnalogVoice, InputFamilyEndsAtItsFirstRender)
{
    const auto& m = modelNamed ("Audio Input");
    const BuiltParams p = defaultParams (m);
    Voice v;
    v.start (m, 1.0f, 0, nullptr, 1u);
    // The voice counts as active until it is rendered; it is the render that ends it, having added
    // no sound.
    EXPECT_TRUE (v.isActive());
    v.setParams (p.values, p.frequency, 1.0f, 0.0f, 0.0f, 120.0);
    float out[32] {};
    v.render (out, 32);
    EXPECT_FALSE (v.isActive());
    for (float s : out)
        EXPECT_EQ (s, 0.0f);
}

TEST (AnalogVoice, EveryAnalogModelAndMutationPlaysAFiniteDecayingHit)
{
    for (int index = 0; index < bx::kNumInstrumentModels; ++index)
    {
        const auto& m = bx::instrumentModel (index);
        // Skips the other families, whose hits need not die away by themselves within this test's
        // limits.
        if (m.family != ModelFamily::Analog && m.family != ModelFamily::AnalogFm && m.family != ModelFamily::VirtualAnalog)
            continue;
        for (int mutation = 0; mutation < bx::kNumMutations; ++mutation)
        {
            const BuiltParams p = defaultParams (m, mutation);
            // The seed varies with model and mutation and is never 0, so a failure can be repeated
            // from the label alone. Twenty seconds leaves room for long decays to end by
            // themselves.
            const Hit hit = renderHit (m, p.values, p.frequency, 20.0, uint32_t (index * 131 + mutation + 1));
            const auto label = ::testing::Message() << m.name << " / " << bx::mutationName (m.familyIndex(), mutation);
            // The first quarter of the hit must peak above 0.05; a mutation that comes out nearly
            // silent fails here.
            expectFiniteDecayingHit (hit, 0.05f, label);
        }
    }
}

TEST (VoiceDeterminism, SameSeedSameHit)
{
    for (int index = 0; index < bx::kNumInstrumentModels; ++index)
    {
        const auto& m = bx::instrumentModel (index);
        if (m.family != ModelFamily::Analog && m.family != ModelFamily::AnalogFm && m.family != ModelFamily::VirtualAnalog)
            continue;
        const BuiltParams p = defaultParams (m);
        // Each call builds its own voice, so equality cannot come from shared state.
        const Hit a = renderHit (m, p.values, p.frequency, 0.5, 777u);
        const Hit b = renderHit (m, p.values, p.frequency, 0.5, 777u);
        EXPECT_EQ (a.samples, b.samples) << m.name;
    }
}

TEST (VoiceDeterminism, TheSeedReachesEveryRandomPart)
{
    struct Case
    {
        const char* model;
        bool seedHeard;
    };
    const Case cases[] = {
        { "Snare Analog", true }, // noise
        { "Hat Analog", true },   // random metal phases
        { "Kick Analog", true },  // drift
        { "Perc Hybrid", true },  // drift of Analog FM
        { "VA Kick", false },     // nothing random in a plain Virtual Analog tone
    };
    for (const auto& c : cases)
    {
        const auto& m = modelNamed (c.model);
        const BuiltParams p = defaultParams (m);
        const Hit a = renderHit (m, p.values, p.frequency, 0.5, 777u);
        // The seeds are neighbours, which also shows that a difference of 1 is enough to change
        // the sound.
        const Hit b = renderHit (m, p.values, p.frequency, 0.5, 778u);
        // The false case matters as much as the others: it requires both hits to be identical, so
        // a stray use of the random generator in a plain tone would be noticed.
        EXPECT_EQ (a.samples != b.samples, c.seedHeard) << c.model;
    }
}

TEST (VoiceRobustness, HostileValuesNeverReachTheOutput)
{
    const float hostile[] = { kNaN, kInf, -kInf, 3.0e38f, -3.0e38f, 1.0e6f };
    const char* models[] = { "Kick Analog", "Snare FM", "VA Snare", "Hat Analog" };
    for (const char* name : models)
    {
        const auto& m = modelNamed (name);
        const BuiltParams base = defaultParams (m);
        for (int index = 0; index < bx::kNumVoiceParams; ++index)
        {
            for (float value : hostile)
            {
                VoiceParams p = base.values;
                // One parameter at a time is spoiled and the others keep their defaults, so a
                // failure names the exact index and value.
                p[(size_t) index] = value;
                Voice v;
                v.start (m, 1.0f, 0, nullptr, 9u);
                std::vector<float> out (2048, 0.0f);
                // 64 blocks of 32 exactly fill the 2048 samples. The bad value is passed again
                // before each block, as a lasting lock would do.
                for (int b = 0; b < 64; ++b)
                {
                    v.setParams (p, base.frequency, 1.0f, 0.0f, 0.0f, 120.0);
                    v.render (out.data() + b * 32, 32);
                }
                // Stops at the first failure, since a single broken parameter could otherwise
                // flood the log with messages.
                ASSERT_TRUE (allFinite (out)) << name << " p" << index << " = " << value;
            }
        }
    }

    // Broken slice arguments and start gain.
    const auto& m = modelNamed ("Snare Analog");
    const BuiltParams base = defaultParams (m);
    Voice v;
    v.start (m, kNaN, 0, nullptr, 9u);
    std::vector<float> out (2048, 0.0f);
    for (int b = 0; b < 64; ++b)
    {
        // Here the parameters are sound and the slice arguments are not, on top of a NaN start
        // gain. The voice may fall silent, but no sample may become non-finite.
        v.setParams (base.values, kNaN, kNaN, kNaN, kInf, std::numeric_limits<double>::quiet_NaN());
        v.render (out.data() + b * 32, 32);
    }
    EXPECT_TRUE (allFinite (out));
}

TEST (VoiceRobustness, EveryModelStartsAndRendersSafely)
{
    for (int index = 0; index < bx::kNumInstrumentModels; ++index)
    {
        const auto& m = bx::instrumentModel (index);
        const BuiltParams p = defaultParams (m);
        // A voice that was never prepared has to cope as well; it then plays at its default rate
        // of 48 kHz instead of 44.1 kHz.
        for (bool prepared : { false, true })
        {
            Voice v;
            if (prepared)
                v.prepare (44100.0);
            // The null argument applies to each family, so models that would normally read from it
            // must manage without.
            v.start (m, 1.0f, 3, nullptr, 42u);
            std::vector<float> out (4096, 0.0f);
            // At most 128 x 32 = 4096 samples, the size of the buffer. A voice that ends early
            // leaves the rest at 0, which still counts as finite.
            for (int b = 0; b < 128 && v.isActive(); ++b)
            {
                v.setParams (p.values, p.frequency, 1.0f, 0.0f, 0.0f, 120.0);
                v.render (out.data() + b * 32, 32);
            }
            EXPECT_TRUE (allFinite (out)) << m.name;
        }
    }
}

} // namespace
