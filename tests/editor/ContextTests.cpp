// The shared context: reading values through locks, removing locks, selecting tracks.

#include "EditorRig.h"

namespace
{
// Replaces the step's locks with the given list. The count doubles as the write index, so it is
// reset first, and the list has to fit into the step's locks array.
void setLocks (bx::Step& step, std::initializer_list<std::pair<int, float>> locks)
{
    step.lockCount = 0;
    for (const auto& [param, value] : locks)
        step.locks[step.lockCount++] = { (uint8_t) param, value };
}
} // namespace

TEST (UiContext, ParamValueReadsLocksOnlyOfThePickedStepOfTheSelectedTrack)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    using namespace bx::TrackParam;
    rig.processor.setTrackParameter (0, decay, 0.7f);
    rig.processor.setTrackParameter (1, decay, 0.3f);
    ctx.editStep (4, [] (bx::Step& s) { setLocks (s, { { decay, 0.1f } }); });

    // Starts as true so that the first check proves paramValue writes false and does not just
    // leave the flag alone.
    bool locked = true;
    EXPECT_FLOAT_EQ (ctx.paramValue (0, decay, &locked), 0.7f) << "no step picked";
    EXPECT_FALSE (locked);

    ctx.pickedStep = 4;
    EXPECT_FLOAT_EQ (ctx.paramValue (0, decay, &locked), 0.1f);
    EXPECT_TRUE (locked);
    // The picked step locks decay alone, so pitch still comes from the live track.
    EXPECT_FLOAT_EQ (ctx.paramValue (0, pitch, &locked), rig.liveTrack (0, pitch)) << "a parameter the step does not lock";
    EXPECT_FALSE (locked);
    EXPECT_FLOAT_EQ (ctx.paramValue (1, decay, &locked), 0.3f) << "another track";
    EXPECT_FALSE (locked);
}

TEST (UiContext, RemoveLockKeepsTheOthersInOrderInProjectAndCache)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    ctx.editStep (9, [] (bx::Step& s) { setLocks (s, { { 5, 0.5f }, { 6, 0.6f }, { 7, 0.7f } }); });

    // Both calls that must change nothing come before the real removal, while all three locks are
    // still there to be lost.
    ctx.removeLock (0, 6); // nothing picked: no change
    EXPECT_EQ (rig.projectStep (9).lockCount, 3);

    ctx.pickedStep = 9;
    ctx.removeLock (1, 6); // not the selected track: no change
    EXPECT_EQ (rig.projectStep (9).lockCount, 3);

    ctx.removeLock (0, 6);
    // Removing the middle entry moves parameter 7 from slot 1+1 down to slot 1 with its value.
    // Project and cache have to agree on this.
    for (const auto* step : { &rig.projectStep (9), &ctx.trackCache.steps[9] })
    {
        ASSERT_EQ (step->lockCount, 2);
        EXPECT_EQ (step->locks[0].param, 5);
        EXPECT_EQ (step->locks[1].param, 7);
        EXPECT_FLOAT_EQ (step->locks[1].value, 0.7f);
    }
    ctx.removeLock (0, 12); // not there
    EXPECT_EQ (rig.projectStep (9).lockCount, 2);
}

TEST (UiContext, SelectTrackDropsThePickOnlyOnAChange)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    // Written straight to the project, past the context, so the cache can learn the length 7 only
    // through selectTrack.
    rig.processor.project->patterns[0].tracks[3].length = 7;
    ctx.pickedStep = 5;
    // Track 0 is already selected, so this is no change and the pick stays.
    ctx.selectTrack (0);
    EXPECT_EQ (ctx.pickedStep, 5);

    ctx.selectTrack (3);
    EXPECT_EQ (rig.engine().selectedTrack.load(), 3);
    EXPECT_EQ (ctx.lastSelectedTrack, 3);
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (ctx.trackCache.length, 7) << "the new track was cached";
}

TEST (UiContext, RecacheKeepsAPickBeyondTheLengthButNotBeyondTheSteps)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    ctx.editTrack ([] (bx::TrackSeq& t) { t.length = 8; });
    EXPECT_EQ (ctx.trackCache.length, 8);
    // Step 20 lies beyond the length of 8 but still exists, so its pick survives. Index 64 is
    // outside the steps and becomes -1, meaning nothing is picked.
    ctx.pickedStep = 20;
    ctx.recache();
    EXPECT_EQ (ctx.pickedStep, 20);
    ctx.pickedStep = 64;
    ctx.recache();
    EXPECT_EQ (ctx.pickedStep, -1);
}
