// Parameter bindings: the lock rule, the write paths, captions and ranges.

#include "EditorRig.h"

#include "editor/ParamBinding.h"
#include "model/Instruments.h"

using namespace bx::TrackParam;

// Fills a step with eight locks, then checks that changing one of them still works while adding
// another leaves project, cache and live value alone.
TEST (ParamBinding, ANinthLockIsRefusedWithItsMessage)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    // With a step picked, set() writes a lock into that step instead of changing the live
    // parameter.
    ctx.pickedStep = 3;
    const int locked[] = { pitch, decay, lfoamt, fx1, fx2, pan, vol, cutoff };
    for (int p : locked)
        bxui::makeSelectedTrackBinding (&ctx, p).set (0.25f);
    // Ends the test here if the locks are not all in place, since the later checks depend on a
    // full step.
    ASSERT_EQ (rig.projectStep (3).lockCount, 8);

    // One of the eight takes a new value...
    bxui::makeSelectedTrackBinding (&ctx, decay).set (0.9f);
    // Changing decay reuses its existing entry, so a full step is no obstacle and no message
    // appears.
    EXPECT_FLOAT_EQ (bxui::UiContext::findLock (rig.projectStep (3), decay)->value, 0.9f);
    EXPECT_TRUE (ctx.message.isEmpty());

    // ...a ninth parameter does not.
    const bx::Step before = rig.projectStep (3);
    // Taken before the refused write, to show that the value does not fall through to the live
    // parameter when the lock is turned down.
    const float liveBefore = rig.liveTrack (0, res);
    bxui::makeSelectedTrackBinding (&ctx, res).set (0.5f);
    EXPECT_EQ (ctx.message, juce::String (bxui::kTooManyLocksMessage));
    // The step exists in the project and in the context's cache. Both are compared entry by entry,
    // so a refusal that altered just one of them would be noticed.
    for (const auto* step : { &rig.projectStep (3), &ctx.trackCache.steps[3] })
    {
        ASSERT_EQ (step->lockCount, 8);
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (step->locks[i].param, before.locks[i].param);
            EXPECT_FLOAT_EQ (step->locks[i].value, before.locks[i].value);
        }
    }
    EXPECT_FLOAT_EQ (rig.liveTrack (0, res), liveBefore) << "the parameter itself stays too";
}

TEST (ParamBinding, LocksApplyOnlyToTheSelectedTrack)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    ctx.selectTrack (1);
    ctx.pickedStep = 0;
    // The track comes from a callback, so a binding can be tied to a fixed track whichever one is
    // selected.
    auto column = bxui::makeTrackBinding (
        &ctx, [] { return 2; }, decay);
    // Track 1 is selected and owns the picked step, so a write to track 2 goes to the live value
    // and adds no lock.
    column.set (0.8f);
    EXPECT_NEAR (rig.liveTrack (2, decay), 0.8f, 1.0e-4f);
    EXPECT_EQ (rig.projectStep (0).lockCount, 0);
    EXPECT_FALSE (column.isLocked());

    auto own = bxui::makeTrackBinding (
        &ctx, [] { return 1; }, decay);
    // Serves twice: the lock must leave this value alone, and get() must return to it once the
    // lock is gone.
    const float liveBefore = rig.liveTrack (1, decay);
    own.set (0.2f);
    EXPECT_TRUE (own.isLocked());
    EXPECT_FLOAT_EQ (own.get(), 0.2f);
    EXPECT_FLOAT_EQ (rig.liveTrack (1, decay), liveBefore);
    own.removeLock();
    EXPECT_FALSE (own.isLocked());
    EXPECT_FLOAT_EQ (own.get(), liveBefore);
}

TEST (ParamBinding, TheInstrumentChangesTheModelOrBecomesALock)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    auto b = bxui::makeSelectedTrackBinding (&ctx, inst);
    // Moved to 0.9 beforehand so that the reset to the new model's default can be seen.
    rig.processor.setTrackParameter (0, a, 0.9f);
    // Instruments are whole numbers, so 6.6 ends up as 7.
    b.set (6.6f);
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (0, inst)), 7);
    EXPECT_NEAR (rig.liveTrack (0, a), bx::instrumentModel (7).macros[0].defaultValue, 1.0e-4f) << "macros reset";

    ctx.pickedStep = 0;
    // The same call with a step picked stores 12 as a lock, and the live instrument stays at 7.
    b.set (12.0f);
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (0, inst)), 7);
    ASSERT_NE (bxui::UiContext::findLock (rig.projectStep (0), inst), nullptr);
    EXPECT_FLOAT_EQ (bxui::UiContext::findLock (rig.projectStep (0), inst)->value, 12.0f);

    // The macro caption follows the locked model while its step is picked.
    auto macro = bxui::makeSelectedTrackBinding (&ctx, a);
    EXPECT_EQ (macro.label(), juce::String (bx::instrumentModel (12).macros[0].label));
    EXPECT_EQ (macro.fullName(), "T1 " + juce::String (bx::instrumentModel (12).macros[0].label));
    // Without a pick the lock no longer counts, and the same binding names the macro of live model
    // 7 again.
    ctx.pickedStep = -1;
    EXPECT_EQ (macro.label(), juce::String (bx::instrumentModel (7).macros[0].label));
}

TEST (ParamBinding, RangesNamesAndIds)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    auto cut = bxui::makeTrackBinding (
        &ctx, [] { return 2; }, cutoff);
    // Tracks count from 0 in the code and from 1 on screen, so index 2 reads T3.
    EXPECT_EQ (cut.fullName(), "T3 Filter Cutoff");
    EXPECT_EQ (cut.label(), "CUTOFF");
    rig.processor.setTrackParameter (2, cutoff, 1000.0f);
    EXPECT_NEAR (cut.normalisedValue(), 0.5f, 1.0e-3f);
    EXPECT_FALSE (cut.bipolar);
    EXPECT_FALSE (cut.stepped);

    auto wave = bxui::makeSelectedTrackBinding (&ctx, lfowave);
    EXPECT_TRUE (wave.stepped);
    EXPECT_FLOAT_EQ (wave.minValue, 0.0f);
    // Choices count from 0, so the highest value is one less than the number of names.
    EXPECT_FLOAT_EQ (wave.maxValue, (float) (bx::kLfoShapeNames.size() - 1));
    EXPECT_EQ (wave.midiId, 1000 + lfowave);
    EXPECT_TRUE (bxui::makeSelectedTrackBinding (&ctx, pitch).bipolar);

    auto tempo = bxui::makeGlobalBinding (&rig.processor, bx::GlobalParam::tempo);
    EXPECT_EQ (tempo.midiId, 3002);
    EXPECT_EQ (tempo.midiFollowId, 0);
    // Tests the callback itself, not its result: a global binding has none, so callers have to
    // check before they call it.
    EXPECT_FALSE (tempo.isLocked);
    tempo.set (133.0f);
    EXPECT_NEAR (rig.liveGlobal (bx::GlobalParam::tempo), 133.0f, 0.01f);
    // text() formats the value passed in, 124, and not the 133 just set.
    EXPECT_EQ (tempo.text (124.0f), "124.0 BPM");

    // Outside the range the position stops at the ends.
    auto plain = bxui::makeBinding (
        "P", "P", -1.0f, 1.0f, 0.0f, false, [] { return 5.0f; }, {}, {}, "");
    // A range from -1 to 1 reaches both sides of zero, which makes the binding bipolar; the one
    // from 0 to 1 at the end does not.
    EXPECT_TRUE (plain.bipolar);
    EXPECT_FLOAT_EQ (plain.normalisedValue(), 1.0f);
    // Replaces the reader on the finished binding, so the next position is worked out from -5,
    // below the bottom of the range.
    plain.get = [] { return -5.0f; };
    EXPECT_FLOAT_EQ (plain.normalisedValue(), 0.0f);
    EXPECT_FALSE (bxui::makeBinding ("Q", "Q", 0.0f, 1.0f, 0.0f, false, {}, {}, {}, "").bipolar);
}
