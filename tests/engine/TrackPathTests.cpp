/*
 * Renders short stretches offline and checks what a track contributes: parameter resolution,
 * locks, choking, volume and pan, inserts, the LFO and the instrument models. Most tests build a
 * rig, write track or global values, start sound with a pad bit, a pattern trig or the audio
 * input, and then read engine state or rendered audio. The level tests feed a constant input, so
 * the expected output is a plain product of gains. They render one chunk for the engine to settle
 * and judge the next. Cases that must not influence each other build their own rig.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

using bxtest::EngineRig;
namespace GP = bx::GlobalParam;
namespace TP = bx::TrackParam;

namespace
{
// Track 0 plays the audio input straight through to its own output bus, so what reaches the bus
// is the track path alone: no voices, no master chain.
struct InputRig : EngineRig
{
    // A constant input makes the bus level independent of timing. The input and both buses hold
    // 4096 samples, which is the largest n that render() may be given.
    std::vector<float> input = std::vector<float> (4096, 0.25f);
    std::vector<float> busL = std::vector<float> (4096), busR = std::vector<float> (4096);
    // Set by the constructor from the model itself, so expected levels follow the model's default
    // gain instead of repeating a number here.
    float inputGain = 1.0f;

    InputRig()
    {
        const int model = bxtest::firstModelOfFamily (bx::ModelFamily::Input);
        track (0, TP::inst) = (float) model;
        track (0, TP::out) = (float) bx::TrackOutput::individual;
        bx::VoiceParams v {};
        float factor = 1.0f;
        const auto& m = bx::instrumentModel (model);
        // Builds the parameters from the same three macro values the track holds, so v matches
        // what the track path works with. Reading another model's macros here would put every
        // expected level off.
        m.buildVoiceParams (0, track (0, TP::a), track (0, TP::b), track (0, TP::c), v, factor);
        inputGain = std::clamp (v[2], 0.0f, 4.0f);
        EXPECT_LE (v[0], 0.5f) << "the default Input model passes its input through";
    }

    // Renders one chunk of n samples and returns the bus's left and right at the last sample.
    std::pair<float, float> render (int n, bool withBus = true)
    {
        // Clearing the buses first means that a value returned below was written by this call. If
        // the engine leaves the bus alone, the caller reads 0 and not the previous chunk.
        std::fill (busL.begin(), busL.end(), 0.0f);
        std::fill (busR.begin(), busR.end(), 0.0f);
        left.assign ((size_t) n, 0.0f);
        right.assign ((size_t) n, 0.0f);
        bx::RenderContext ctx;
        ctx.mainOut[0] = left.data();
        ctx.mainOut[1] = right.data();
        if (withBus)
        {
            ctx.trackOut[0][0] = busL.data();
            ctx.trackOut[0][1] = busR.data();
        }
        // The pointer goes back to the start of the input on each call, so a test that needs a
        // continuous signal must choose a chunk length that fits its period.
        ctx.input[0] = input.data();
        ctx.numSamples = n;
        engine.render (ctx, trackValues.data(), globals.data());
        // n must be at least 1, because the last sample is read at n - 1.
        return { busL[(size_t) n - 1], busR[(size_t) n - 1] };
    }
};
} // namespace

TEST (TrackPath, ResolutionMorphsTowardsKitYAndLocksWin)
{
    // Continuous parameters blend and switched ones jump. With xy at 0.3 the cutoff is 1000 + 0.3
    // x (2000 - 1000) = 1300, while the filter type stays with the track until xy reaches 0.5.
    EngineRig rig;
    auto e = rig.inside();
    rig.engine.kitY.store (3);
    rig.project->kits[3].values[0][TP::cutoff] = 2000.0f;
    rig.project->kits[3].values[0][TP::flttype] = (float) bx::FilterType::bandPass;
    rig.track (0, TP::cutoff) = 1000.0f;
    rig.track (0, TP::flttype) = (float) bx::FilterType::lowPass;

    struct Case
    {
        float xy;
        float cutoff;
        float type;
    };
    // clang-format off
    const Case cases[] = { { 0.0f, 1000.0f, 0.0f }, { 0.0004f, 1000.0f, 0.0f }, { 0.3f, 1300.0f, 0.0f },
                           { 0.5f, 1500.0f, 2.0f }, { 1.0f, 2000.0f, 2.0f } };
    // clang-format on
    for (const auto& c : cases)
    {
        rig.global (GP::xy) = c.xy;
        // resolveTrackParams() is called directly here, without a render, so the test itself has
        // to copy the rig's values into the arrays the engine resolves from.
        std::copy (rig.trackValues.begin(), rig.trackValues.end(), &e.trackParams[0][0]);
        std::copy (rig.globals.begin(), rig.globals.end(), e.globalParams);
        e.resolveTrackParams (0);
        EXPECT_NEAR (rig.engine.tracks[0].resolved[TP::cutoff], c.cutoff, 0.01f) << "xy " << c.xy;
        EXPECT_EQ (rig.engine.tracks[0].resolved[TP::flttype], c.type) << "xy " << c.xy;
    }

    // xy is still 1.0 from the last case, so without the lock the cutoff would resolve to 2000.
    // The flag, the value and anyLock are set together, as a locked step would leave them.
    rig.engine.tracks[0].lockFlags[TP::cutoff] = true;
    rig.engine.tracks[0].lockValues[TP::cutoff] = 300.0f;
    rig.engine.tracks[0].anyLock = true;
    e.resolveTrackParams (0);
    EXPECT_EQ (rig.engine.tracks[0].resolved[TP::cutoff], 300.0f);
}

TEST (TrackPath, StepLocksHoldUntilTheTracksNextEvent)
{
    EngineRig rig;
    rig.trig (0, 0, 0);
    auto& s = rig.step (0, 0, 0);
    s.lockCount = 1;
    s.locks[0] = { (uint8_t) TP::cutoff, 321.0f };
    // Step 2 gets a trig without locks. Step 1 stays empty, which shows that the lock outlives its
    // own step and ends at an event, not at a step boundary.
    rig.trig (0, 0, 2);
    rig.play();
    rig.run (6000);
    EXPECT_EQ (rig.engine.tracks[0].resolved[TP::cutoff], 321.0f);
    // Brings the total to 13000 samples, far enough for step 2 to have fired.
    rig.run (7000);
    EXPECT_EQ (rig.engine.tracks[0].resolved[TP::cutoff], rig.track (0, TP::cutoff)) << "step 2 has no locks";
}

TEST (TrackPath, ChokeGroupsFadeTheOtherTracks)
{
    EngineRig rig;
    // Analog voices ring on by themselves, so the first hits are still sounding when the second
    // pad strikes 64 samples later.
    for (int t = 0; t < 3; ++t)
        rig.track (t, TP::inst) = (float) bxtest::firstModelOfFamily (bx::ModelFamily::Analog);
    rig.track (0, TP::choke) = (float) bx::ChokeGroup::group1;
    rig.track (1, TP::choke) = (float) bx::ChokeGroup::group1;
    rig.track (2, TP::choke) = (float) bx::ChokeGroup::off;
    // Bits 0 and 2 strike tracks 0 and 2; the later 0b010 strikes track 1, which shares a group
    // with track 0 alone.
    rig.engine.padTriggerBits.store (0b101);
    rig.run (64);
    rig.engine.padTriggerBits.store (0b010);
    // A voice fade takes about 2,600 samples at 48 kHz, so 64 samples after the choke it is still
    // under way and can be observed.
    rig.run (64);
    auto fading = [&] (int t) {
        for (auto& v : rig.engine.tracks[t].voices)
            if (v.isActive() && v.fading)
                return true;
        return false;
    };
    EXPECT_TRUE (fading (0));
    EXPECT_FALSE (fading (1)) << "the triggering track is not choked";
    EXPECT_FALSE (fading (2)) << "group Off neither chokes nor is choked";
}

TEST (TrackPath, PanAndVolumeLaw)
{
    struct Case
    {
        float vol, pan;
        float left, right; // times the input level and the model's gain
    };
    // cos(45 degrees) x 1.4142 is almost exactly 1, so a centred track keeps its level and a
    // hard-panned one gains a factor of 1.4142 on its side.
    const float c45 = std::cos (0.25f * 3.14159265f) * 1.4142f;
    // clang-format off
    const Case cases[] = {
        { 1.0f, 0.0f, 1.3f * c45, 1.3f * c45 }, { 1.0f, -1.0f, 1.3f * 1.4142f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 1.3f * 1.4142f },   { 0.5f, 0.0f, 0.25f * 1.3f * c45, 0.25f * 1.3f * c45 },
        { 2.0f, 0.0f, 2.25f * 1.3f * c45, 2.25f * 1.3f * c45 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // A new rig for each case keeps the previous volume and pan from leaking into this one.
        InputRig rig;
        rig.track (0, TP::vol) = c.vol;
        rig.track (0, TP::pan) = c.pan;
        rig.render (256);
        const auto [l, r] = rig.render (256);
        // For volume 0.5 and centred pan this expects about 0.25 x 0.25 x 1.3 = 0.08125 times the
        // model's gain.
        EXPECT_NEAR (l, 0.25f * rig.inputGain * c.left, 1e-4f) << "vol " << c.vol << " pan " << c.pan;
        EXPECT_NEAR (r, 0.25f * rig.inputGain * c.right, 1e-4f) << "vol " << c.vol << " pan " << c.pan;
    }

    InputRig muted;
    muted.global (GP::mute1) = 1.0f;
    muted.render (256);
    // The comparison is exact: after one chunk the mute has to reach true zero, not just a low
    // level.
    EXPECT_EQ (muted.render (256).first, 0.0f);
}

TEST (TrackPath, IndividualOutputFallsBackToMainWithoutABus)
{
    InputRig rig;
    // The master equaliser and compressor are switched off, so the level in the main mix reflects
    // the track's routing and not their processing.
    rig.global (GP::eqon) = 0.0f;
    rig.global (GP::compon) = 0.0f;
    rig.render (256, false);
    rig.render (256, false);
    EXPECT_GT (std::abs (rig.left[255]), 0.1f);

    rig.render (256, true);
    rig.render (256, true);
    // The same rig carries on from the renders without a bus, so this also shows that the routing
    // can change between chunks and leaves no residue after the first one.
    EXPECT_EQ (rig.left[255], 0.0f) << "with its bus on, an Individual track leaves the main mix";
}

TEST (TrackPath, LowPassAtTheTopIsBypassed)
{
    struct Case
    {
        float cutoff;
        bool bypassed;
    };
    // The cases bracket the switching point: it lies above 18 kHz and no higher than 19 kHz.
    for (const auto& c : { Case { 20000.0f, true }, Case { 19000.0f, true }, Case { 18000.0f, false } })
    {
        InputRig rig;
        // The sign alternates on each sample. 256 is even, so the pattern continues unbroken when
        // the second chunk starts again at index 0.
        for (size_t i = 0; i < rig.input.size(); ++i)
            rig.input[i] = (i % 2 == 0) ? 0.25f : -0.25f; // Nyquist: any low-pass changes it
        rig.track (0, TP::cutoff) = c.cutoff;
        rig.track (0, TP::res) = 0.0f;
        rig.track (0, TP::vol) = 1.0f;
        rig.render (256);
        rig.render (256);
        // Sample 255 has an odd index, hence the minus sign; the rest is the centre gain at volume
        // 1.
        const float expected = -0.25f * rig.inputGain * 1.3f * std::cos (0.25f * 3.14159265f) * 1.4142f;
        if (c.bypassed)
            EXPECT_NEAR (rig.busL[255], expected, 1e-4f) << c.cutoff;
        else
            EXPECT_GT (std::abs (rig.busL[255] - expected), 0.01f) << c.cutoff;
    }
}

TEST (TrackPath, InsertCrushQuantisesToFourteenBits)
{
    bx::Track track;
    track.insert.prepare (48000.0);
    float x[32];
    for (int i = 0; i < 32; ++i)
        x[i] = 0.123456f * std::sin ((float) i);
    // Runs in place with insert type 2, and with amount and parameter at 0, so the quantising step
    // is at its finest.
    track.processInsert (x, 32, 2, 0.0f, 0.0f);
    // 16384 is 2 to the 14th. A sample on the 14-bit grid is a whole number after this scaling, so
    // rounding must not change it.
    for (float v : x)
        EXPECT_FLOAT_EQ (v * 16384.0f, std::round (v * 16384.0f));
}

TEST (TrackPath, InsertTypesStayBoundedAndResetOnChange)
{
    // One track serves the whole sweep, so each type starts from whatever the previous one left
    // behind.
    bx::Track track;
    track.insert.prepare (48000.0);
    for (int type = bx::InsertType::off; type <= bx::InsertType::punch; ++type)
        for (float a : { 0.0f, 1.0f })
            for (float p : { 0.0f, 1.0f })
            {
                float peak = 0.0f;
                for (int block = 0; block < 200; ++block)
                {
                    float x[32];
                    // The phase runs on across blocks (block x 32 + i). A restart in each block
                    // would add clicks and blur what the peak says about the insert.
                    for (int i = 0; i < 32; ++i)
                        x[i] = 0.9f * std::sin (0.05f * (float) (block * 32 + i));
                    track.processInsert (x, 32, type, a, p);
                    for (float v : x)
                    {
                        ASSERT_TRUE (std::isfinite (v));
                        peak = std::max (peak, std::abs (v));
                    }
                }
                // A loose limit, about 33 times the input peak of 0.9: it allows strong resonance
                // or gain but catches feedback that runs away.
                EXPECT_LT (peak, 30.0f) << "type " << type << " amount " << a << " param " << p;
            }
    EXPECT_EQ (track.insert.lastType, bx::InsertType::punch);
    // The crush was used earlier in the sweep, so a phase of exactly 1 shows that a change of type
    // put it back to its starting value.
    EXPECT_EQ (track.insert.crushPhase, 1.0f);
}

TEST (TrackPath, CombInsertKeepsTheTrackRenderingForTwoSeconds)
{
    struct Case
    {
        int insert;
        double tailSeconds;
    };
    for (const auto& c : { Case { bx::InsertType::comb, 2.0 }, Case { bx::InsertType::off, 0.25 } })
    {
        EngineRig rig;
        rig.track (0, TP::inst) = (float) bxtest::firstModelOfFamily (bx::ModelFamily::Analog);
        rig.track (0, TP::instype) = (float) c.insert;
        rig.engine.padTriggerBits.store (1);
        rig.run (512);
        // The full count is expected, 96000 samples for the comb and 12000 without an insert, so
        // it must not have begun to run down 512 samples after the trigger.
        EXPECT_EQ (rig.engine.tracks[0].tailSamples, (int) (c.tailSeconds * 48000.0));
    }
}

TEST (TrackPath, LfoShapesStayInRange)
{
    for (int shape = 0; shape < 24; ++shape)
        for (int i = 0; i <= 100; ++i)
        {
            // Scaling by 0.9999 keeps the phase below 1, the end of the cycle.
            const float v = bx::lfoShape (shape, i / 100.0 * 0.9999);
            EXPECT_GE (v, -1.0001f) << shape;
            EXPECT_LE (v, 1.0001f) << shape;
        }
    // A ramp from -1 to 1 gives 2 x 0.25 - 1 = -0.5. For the gate pattern below, 0.2 x 8 = 1.6
    // falls in the second eighth.
    EXPECT_FLOAT_EQ (bx::lfoShape (2, 0.25), -0.5f);
    EXPECT_FLOAT_EQ (bx::lfoShape (23, 0.2), -1.0f) << "the second eighth of the gate pattern is off";
    // 24 is one past the last shape tested above; an unknown shape yields 0, so it modulates
    // nothing.
    EXPECT_EQ (bx::lfoShape (24, 0.5), 0.0f);
}

TEST (TrackPath, OneShotLfoRisesOnceThenHolds)
{
    EngineRig rig;
    rig.track (0, TP::lfowave) = (float) bx::LfoShape::sawUp;
    rig.track (0, TP::lfomode) = (float) bx::LfoMode::oneShot;
    rig.track (0, TP::lfosync) = (float) bx::LfoSync::free;
    rig.track (0, TP::lforate) = 10.0f;
    rig.engine.padTriggerBits.store (1);
    rig.run (48000 / 5);
    EXPECT_TRUE (rig.engine.tracks[0].lfo.held);
    // The phase parks just short of 1. At exactly 1 it could wrap, and a rising saw would drop
    // back to its lowest value instead of holding its top.
    EXPECT_NEAR (rig.engine.tracks[0].lfo.phase, 0.99999, 1e-9);
}

TEST (TrackPath, RendersAreDeterministic)
{
    std::vector<float> first;
    for (int pass = 0; pass < 2; ++pass)
    {
        // A new engine in each pass gives both the same starting state, random seeds included.
        EngineRig rig;
        rig.keepAudio = true;
        for (int t = 0; t < 3; ++t)
        {
            rig.track (t, TP::inst) = (float) (t * 7);
            for (int i = 0; i < 16; i += 3)
                rig.trig (0, t, i);
        }
        rig.play();
        rig.run (48000);
        if (pass == 0)
            first = rig.outLeft;
        else
            EXPECT_EQ (rig.outLeft, first);
    }
    float peak = 0.0f;
    for (float v : first)
        peak = std::max (peak, std::abs (v));
    // Two silent renders would also compare equal, so the audio has to be audible as well.
    EXPECT_GT (peak, 0.01f);
}

TEST (TrackPath, BadInputNeverSilencesForGood)
{
    InputRig rig;
    rig.input[10] = std::nanf ("");
    rig.input[11] = INFINITY;
    rig.render (256);
    // The whole bus is scanned, not just the last sample, since a bad value could show up at any
    // point of the chunk.
    for (float v : rig.busL)
        ASSERT_TRUE (std::isfinite (v));
    // The same rig continues with good input. Had a NaN lodged in a filter or smoother, the output
    // would stay broken here.
    rig.input.assign (rig.input.size(), 0.25f);
    rig.render (256);
    EXPECT_GT (std::abs (rig.busL[255]), 0.1f);
}

#include "engine/wavetables/Bank.h"

TEST (TrackPath, EveryModelPlaysAFiniteDecayingHit)
{
    qm::BankUser bank; // wavetable models read the shared bank
    bx::SampleData sample;
    // Declared outside the loop because each rig's engine keeps a pointer to it. It has faded to
    // about 2 % (exp(-4)) at its end, so stopping there makes no loud click.
    sample.samples.resize (24000);
    for (size_t i = 0; i < sample.samples.size(); ++i)
        sample.samples[i] = 0.8f * std::sin (0.05f * (float) i) * std::exp (-(float) i / 6000.0f);
    // Holds as many samples as the 512 passed to run() below; change the two together.
    std::vector<float> input (512);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3f * std::sin (0.1f * (float) i);

    for (int m = 0; m < bx::kNumInstrumentModels; ++m)
    {
        const auto& model = bx::instrumentModel (m);
        // A requested wavetable may still be building: render it once so the table is ready.
        for (int attempt = 0; attempt < (model.family == bx::ModelFamily::Wavetable ? 2 : 1); ++attempt)
        {
            EngineRig rig;
            rig.keepAudio = true;
            rig.global (GP::eqon) = 0.0f;
            rig.global (GP::compon) = 0.0f;
            rig.track (0, TP::inst) = (float) m;
            rig.engine.samples[0] = &sample;
            const bool inputFamily = model.family == bx::ModelFamily::Input;
            if (inputFamily)
                rig.inputLeft = input.data();
            rig.engine.padTriggerBits.store (1);
            // A stretched sample plays for several beats; everything else is done well within 1.5 s.
            rig.run (model.family == bx::ModelFamily::Sample ? 48000 * 5 : 48000 * 3 / 2, 512);
            // The first wavetable pass just requests the table and waits, so nothing is judged
            // until the second pass.
            if (model.family == bx::ModelFamily::Wavetable && attempt == 0)
            {
                juce::Thread::sleep (200);
                continue;
            }

            auto rms = [&] (size_t from, size_t count) {
                double sum = 0.0;
                for (size_t i = from; i < from + count; ++i)
                    sum += (double) rig.outLeft[i] * rig.outLeft[i];
                return std::sqrt (sum / (double) count);
            };
            for (float v : rig.outLeft)
                ASSERT_TRUE (std::isfinite (v)) << model.name;
            const double early = rms (0, 12000);
            // The last quarter of a second: samples 60000 to 72000 of the normal run, or 228000 to
            // 240000 for the Sample family.
            const double late = rms (rig.outLeft.size() - 12000, 12000);
            EXPECT_GT (early, 1e-3) << model.name << " is silent";
            // "Stretch" loops its sample without a decay until the next hit, as a loop player should.
            if (! inputFamily && juce::String (model.name) != "Stretch")
                EXPECT_LT (late, early * 0.5) << model.name << " does not decay";
        }
    }
}

TEST (TrackPath, NonFiniteParametersFallBackToTheirDefaults)
{
    InputRig rig;
    rig.track (0, TP::vol) = std::nanf ("");
    // Clamping infinity to hard right would silence the left side, so the two level checks below
    // tell a fallback to the default from a clamp.
    rig.track (0, TP::pan) = INFINITY;
    rig.global (GP::fx1ret) = std::nanf ("");
    rig.render (256);
    const auto [l, r] = rig.render (256);
    EXPECT_TRUE (std::isfinite (l) && std::isfinite (r));
    EXPECT_GT (std::abs (l), 0.05f) << "the track still plays at its default volume";
    EXPECT_NEAR (l, r, 1e-5f) << "and its default, centred pan";
}

TEST (TrackPath, OneShotLfoRunsAgainInFreeMode)
{
    EngineRig rig;
    rig.track (0, TP::lfomode) = (float) bx::LfoMode::oneShot;
    rig.track (0, TP::lforate) = 10.0f;
    rig.track (0, TP::lfosync) = (float) bx::LfoSync::free;
    rig.engine.padTriggerBits.store (1);
    rig.run (48000 / 5);
    // An assertion rather than an expectation: without a held LFO the rest would prove nothing
    // about its release.
    ASSERT_TRUE (rig.engine.tracks[0].lfo.held);
    rig.track (0, TP::lfomode) = (float) bx::LfoMode::free;
    rig.run (2048);
    EXPECT_FALSE (rig.engine.tracks[0].lfo.held);
    // The held phase was 0.99999, so a value below 0.99 means that it has wrapped and moved on.
    EXPECT_LT (rig.engine.tracks[0].lfo.phase, 0.99);
}
