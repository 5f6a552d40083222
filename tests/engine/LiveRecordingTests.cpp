/*
 * Exercises recording into the pattern while the engine plays. The tests arm recording, start the
 * transport and render up to a chosen moment, then deliver a pad hit, a MIDI note or a parameter
 * change and render on so the engine can write it. The outcome is read back from the steps of the
 * rig's project. Where an event lands therefore depends on how many samples were rendered before
 * it.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using bxtest::EngineRig;
namespace TP = bx::TrackParam;
namespace GP = bx::GlobalParam;

namespace
{
// Samples in one sixteenth at the rig's 48 kHz and 120 BPM.
constexpr long kStep = 6000;
}

TEST (LiveRecording, HitsGoToTheNearestStepWithMicroTiming)
{
    struct Case
    {
        long at; // samples from the start
        int step;
        int micro;
    };
    // Micro timing counts in 1/48 of a step, negative for early. 27600 samples are 4.6 steps: the
    // nearest is 5, and -0.4 * 48 = -19.2 rounds to -19.
    const Case cases[] = {
        { 4 * kStep + kStep / 10, 4, 5 },       // 0.1 step late: 4.8 rounds to 5
        { 4 * kStep + kStep * 6 / 10, 5, -19 }, // 60 % of the way to step 5
        { 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.engine.recordEnabled.store (true);
        rig.play();
        // Each moment is a multiple of 200, so the run ends exactly there and the pad hit falls at
        // the start of the next block.
        if (c.at > 0)
            rig.run (c.at, 200);
        rig.engine.padTriggerBits.store (1);
        rig.run (200, 200);
        const auto& s = rig.step (0, 0, c.step);
        EXPECT_EQ (s.trig, 1) << "hit at " << c.at;
        EXPECT_EQ (s.microTiming, c.micro) << "hit at " << c.at;
        EXPECT_EQ (rig.engine.tracks[0].lastRecordedStep, c.step);
    }
}

TEST (LiveRecording, NotesSetTheNoteOffsetAndReverseOrderIsRespected)
{
    EngineRig rig;
    rig.engine.recordEnabled.store (true);
    rig.engine.selectedTrack.store (1);
    rig.project->patterns[0].tracks[2].playMode = bx::StepOrder::reverse;
    rig.play();
    rig.run (256, 256);
    // Note 67 goes to the selected track as an offset from 60, hence 7. Note 38 is the pad note 36
    // + 2 and goes to track 2 although track 1 is selected.
    rig.run (256, 256, { juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), juce::MidiMessage::noteOn (1, 38, (juce::uint8) 70) });
    EXPECT_EQ (rig.step (0, 1, 0).note, 7);
    EXPECT_EQ (rig.step (0, 1, 0).velocity, 90);
    EXPECT_EQ (rig.step (0, 2, 15).trig, 1) << "counter 0 of a reversed 16-step track is step 15";
    EXPECT_EQ (rig.step (0, 2, 15).velocity, 70);
}

TEST (LiveRecording, KnobMovesBecomeLocksAfterTheHoldOff)
{
    EngineRig rig;
    rig.engine.recordEnabled.store (true);
    rig.engine.lockRecordHoldoff.store (3);
    rig.play();
    rig.run (512, 256);
    rig.track (0, TP::cutoff) = 800.0f; // moved during the hold-off: ignored
    rig.run (256, 256);
    EXPECT_EQ (rig.step (0, 0, 0).lockCount, 0);
    rig.run (512, 256); // hold-off runs out
    rig.track (0, TP::cutoff) = 900.0f;
    rig.run (256, 256);
    rig.track (0, TP::cutoff) = 950.0f;
    rig.run (256, 256);
    ASSERT_EQ (rig.step (0, 0, 0).lockCount, 1) << "moving the same knob in one step updates its lock";
    EXPECT_EQ (rig.step (0, 0, 0).locks[0].param, TP::cutoff);
    EXPECT_EQ (rig.step (0, 0, 0).locks[0].value, 950.0f);
    EXPECT_EQ (rig.step (0, 0, 0).trig, 0) << "a lock alone makes a trigless lock";

    rig.run (kStep, 256);
    // By now 7792 samples have passed, or 1.3 steps, so the move belongs to step 1.
    rig.track (0, TP::cutoff) = 400.0f;
    rig.run (256, 256);
    EXPECT_EQ (rig.step (0, 0, 1).lockCount, 1) << "the next step gets its own lock";
}

TEST (LiveRecording, AStepHoldsAtMostEightLocks)
{
    EngineRig rig;
    rig.engine.recordEnabled.store (true);
    rig.engine.lockRecordHoldoff.store (0);
    rig.play();
    rig.run (256, 256);
    for (int p = 0; p < 10; ++p)
        rig.track (0, TP::pitch + p) += 0.01f;
    rig.run (256, 256);
    EXPECT_EQ (rig.step (0, 0, 0).lockCount, bx::kMaxLocks);
}

TEST (LiveRecording, ADrunkWalkKeepsItsCourseAndTakesHitsOnThePlayingStep)
{
    // The walk the track takes on its own, counter by counter.
    EngineRig reference;
    auto& walkSeq = reference.project->patterns[0].tracks[0];
    walkSeq.playMode = bx::StepOrder::drunkWalk;
    std::vector<int> walk;
    // A walk depends on random state, so the counters are asked in order. A new engine starts from
    // the same state, which is why this list predicts the walk of the other rigs.
    for (int c = 0; c < 400; ++c)
        walk.push_back (reference.inside().stepOrderIndex (0, c, bx::StepOrder::drunkWalk, 16));

    struct Case
    {
        float tempo;
        int speed;
        int block;
        int steps; // counters played
    };
    // The last: a host's 8192-sample blocks at the fastest tempo and speed, 18 steps a chunk.
    for (const auto& c : { Case { 120.0f, 4, 256, 60 }, Case { 120.0f, 4, 2048, 60 }, Case { 400.0f, 8, 8192, 360 } })
    {
        const int block = c.block;
        // 120 BPM at speed 4 gives 6000 samples per step; 400 BPM at speed 8, four times as fast,
        // gives 450.
        const long stepSamples = (long) std::lround (48000.0 * 60.0 / c.tempo * 0.25 / (c.speed == 8 ? 4.0 : 1.0));
        EngineRig rig;
        if (block > 2048)
            rig.engine.prepare (48000.0, block);
        rig.global (GP::tempo) = c.tempo;
        rig.project->patterns[0].tracks[0].playMode = bx::StepOrder::drunkWalk;
        rig.project->patterns[0].tracks[0].speed = (uint8_t) c.speed;
        rig.engine.recordEnabled.store (true);
        rig.play();
        std::vector<int> recordedCounters;
        for (long done = 0; done < c.steps * stepSamples; done += block)
        {
            if ((done / block) % 3 == 0)
            {
                rig.engine.padTriggerBits.store (1);
                // The nearest counter can lie ahead of the playing one: at sample 3840, 0.64 of a
                // step, the hit belongs to counter 1. The engine has to find that step without
                // disturbing the rest of the walk.
                recordedCounters.push_back ((int) std::floor ((double) done / (double) stepSamples + 0.5));
            }
            rig.run (block, block);
            // The 1e-9 keeps a block that ends right on a boundary in the step it played: at 96000
            // samples, 16 steps of 6000, the counter is 15.
            const int counter = (int) std::floor ((double) (done + block) / (double) stepSamples - 1e-9);
            ASSERT_EQ (rig.engine.currentSteps[0].load(), walk[(size_t) counter])
                << "blocks of " << block << ", counter " << counter;
        }
        // Sets, because several hits can share a step. Comparing them whole also catches a hit
        // written to a wrong step.
        std::set<int> expected, written;
        for (int k : recordedCounters)
            expected.insert (walk[(size_t) k]);
        for (int i = 0; i < 16; ++i)
            if (rig.step (0, 0, i).trig != 0)
                written.insert (i);
        EXPECT_EQ (written, expected) << "blocks of " << block;
    }
}
