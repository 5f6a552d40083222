/*
 * Checks the sequencer's timing, step orders, conditions, repeats, fills, loops, pattern changes,
 * transport and MIDI. A typical test writes steps and parameters into an EngineRig, starts the
 * transport, renders a number of samples in blocks and compares the resulting hits with sample
 * positions and velocities worked out by hand. Hit positions count from the rig's first rendered
 * sample, so results of successive runs can be joined. Other tests skip rendering and call step
 * resolution or position lookup through inside(). Velocities often act as labels that show which
 * step or pattern produced a hit.
 */
#include "EngineRig.h"
#include "model/FactoryKits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

using bxtest::EngineRig;
namespace GP = bx::GlobalParam;
namespace SO = bx::StepOrder;
namespace TC = bx::TrigCondition;
namespace RC = bx::RepeatCurve;

namespace
{
// At these rates a beat is 24000 samples and holds four steps, so a 16-step pattern is 4 beats or
// 96000 samples. The literal positions in the tests below build on these figures.
constexpr long kStep = 6000; // one 1x step at 120 BPM and 48 kHz

// Boundaries fall on whole samples here, so beat arithmetic may land one sample either side.
void expectOnsets (const std::vector<long>& actual, const std::vector<long>& expected)
{
    // A failed ASSERT leaves this helper but not the calling test. It has to come before the loop,
    // which indexes both lists by the same counter.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR ((double) actual[i], (double) expected[i], 1.0) << "hit " << i;
}
} // namespace

// Expected step lengths follow from the beat. At 90 BPM a beat is 60 * 48000 / 90 = 32000 samples,
// and speed 4 takes a quarter of it, 8000. Speeds 3, 5 and 7 are the triplet values: 8000, 4000
// and 2000 samples are a third, a sixth and a twelfth of a 24000-sample beat.
TEST (SequencerTiming, StepDurationFollowsSpeedAndTempo)
{
    struct Case
    {
        int speed;
        float bpm;
        double stepSamples;
    };
    // clang-format off
    const Case cases[] = {
        { 0, 120.0f, 48000.0 }, { 1, 120.0f, 24000.0 }, { 2, 120.0f, 12000.0 }, { 3, 120.0f, 8000.0 },
        { 4, 120.0f, 6000.0 },  { 5, 120.0f, 4000.0 },  { 6, 120.0f, 3000.0 },  { 7, 120.0f, 2000.0 },
        { 8, 120.0f, 1500.0 },  { 4, 90.0f, 8000.0 },   { 4, 150.0f, 4800.0 },  { 6, 75.0f, 4800.0 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.global (GP::tempo) = c.bpm;
        auto& seq = rig.project->patterns[0].tracks[0];
        seq.speed = (uint8_t) c.speed;
        seq.length = 64;
        // At speed 0 a step lasts two beats, so step 2 falls at sample 96000, exactly where a
        // 16-step pattern ends. With 64 steps the pattern boundary stays out of the measured span.
        rig.project->patterns[0].length = 64;
        rig.trig (0, 0, 0);
        rig.trig (0, 0, 1);
        rig.trig (0, 0, 2);
        rig.play();
        // Two and a half steps take in the hits at 0, 1 and 2 steps and leave half a step of
        // margin, so a rounding difference of one sample cannot drop the third hit.
        const auto on = EngineRig::onsets (rig.run ((long) (c.stepSamples * 2.5), 512), 0);
        ASSERT_EQ (on.size(), 3u) << "speed " << c.speed << " bpm " << c.bpm;
        EXPECT_EQ (on[0], 0);
        EXPECT_NEAR ((double) on[1], c.stepSamples, 1.0) << "speed " << c.speed;
        EXPECT_NEAR ((double) on[2], 2.0 * c.stepSamples, 1.0) << "speed " << c.speed;
    }
}

// Compares whole hit lists between block sizes, with exact equality and no one-sample tolerance.
// The odd tempo and the partial swing put hits on fractional positions, where rounding per block
// instead of per hit would show up.
TEST (SequencerTiming, HitsLandOnTheSameSampleWhateverTheBlockSize)
{
    std::vector<std::vector<bxtest::MidiHit>> runs;
    for (int block : { 1, 7, 64, 333, 2048 })
    {
        EngineRig rig;
        // The transport follows the host position here, which is why there is no play() call.
        rig.hostSync = true;
        rig.hostBpm = 123.4;
        rig.global (GP::sync) = 1.0f;
        rig.global (GP::swing) = 0.37f;
        for (int t = 0; t < 4; ++t)
        {
            auto& seq = rig.project->patterns[0].tracks[t];
            seq.speed = (uint8_t) (3 + t);
            // Lengths of 5, 8, 11 and 14 steps at four speeds make the tracks wrap at different
            // times, so wraps fall at many places within the blocks.
            seq.length = (uint8_t) (5 + 3 * t);
            for (int i = 0; i < seq.length; i += 2)
            {
                rig.trig (0, t, i, 60 + i);
                // Shifts run from -3 to 3: step 0 gets -3, step 4 gets 1 and step 6 gets 3. Hits
                // therefore move to both sides of their step start, and with it across block
                // edges.
                rig.step (0, t, i).microTiming = (int8_t) (i % 7 - 3);
                rig.step (0, t, i).repeats = (uint8_t) (1 + i % 3);
            }
        }
        runs.push_back (rig.run (48000, block));
    }
    // Two empty lists would compare equal, so the reference run must first prove that it played
    // something.
    ASSERT_GT (runs[0].size(), 20u);
    for (size_t i = 1; i < runs.size(); ++i)
    {
        ASSERT_EQ (runs[i].size(), runs[0].size()) << "run " << i;
        for (size_t k = 0; k < runs[0].size(); ++k)
        {
            EXPECT_EQ (runs[i][k].sample, runs[0][k].sample) << "run " << i << " event " << k;
            EXPECT_EQ (runs[i][k].note, runs[0][k].note);
            EXPECT_EQ (runs[i][k].velocity, runs[0][k].velocity);
        }
    }
}

// Each run starts from a fresh rig, so the random state begins alike. The lists can then match
// only if the draws are assigned to steps in a way that does not change with the block size.
TEST (SequencerTiming, RandomOutcomesDoNotDependOnTheBlockSize)
{
    // Chance rolls and random ratchet velocities on tracks of different speeds: which hits play,
    // and how loud, must not depend on how the spans cut the time.
    std::vector<std::vector<bxtest::MidiHit>> runs;
    for (int block : { 1, 64, 512, 2048 })
    {
        EngineRig rig;
        rig.global (GP::tempo) = 240.0f;
        for (int t = 0; t < 6; ++t)
        {
            auto& seq = rig.project->patterns[0].tracks[t];
            seq.speed = (uint8_t) (2 + t % 7);
            seq.length = 16;
            for (int i = 0; i < 16; ++i)
            {
                rig.trig (0, t, i, 100);
                rig.step (0, t, i).chance = 50;
                rig.step (0, t, i).repeats = (uint8_t) (1 + i % 4);
                rig.step (0, t, i).repeatCurve = RC::random;
            }
        }
        rig.play();
        runs.push_back (rig.run (48000 * 2, block));
    }
    ASSERT_GT (runs[0].size(), 100u);
    // Note-offs due at one sample may come in either order.
    for (auto& r : runs)
        std::stable_sort (r.begin(), r.end(), [] (const auto& a, const auto& b) {
            // A note-off is reported with velocity 0, so using velocity as the second key puts it
            // ahead of note-ons on the same sample. The note breaks the remaining ties, which
            // gives the runs one common order to compare.
            return std::tie (a.sample, a.velocity, a.note) < std::tie (b.sample, b.velocity, b.note);
        });
    for (size_t i = 1; i < runs.size(); ++i)
    {
        ASSERT_EQ (runs[i].size(), runs[0].size()) << "run " << i;
        for (size_t k = 0; k < runs[0].size(); ++k)
        {
            ASSERT_EQ (runs[i][k].sample, runs[0][k].sample) << "run " << i << " event " << k;
            ASSERT_EQ (runs[i][k].note, runs[0][k].note) << "run " << i << " event " << k;
            ASSERT_EQ (runs[i][k].velocity, runs[0][k].velocity) << "run " << i << " event " << k;
        }
    }
}

// Full swing delays an odd step by half a step, and micro-timing counts in 48ths of a step. So +12
// is 6000 * 12 / 48 = 1500 samples late, and in the last case half swing (+1500) and -12 (-1500)
// cancel out and leave the hit at 6000.
TEST (SequencerTiming, SwingAndMicroTimingShiftHits)
{
    struct Case
    {
        float swing;
        int micro;
        long expected; // position of step 1
    };
    // clang-format off
    const Case cases[] = { { 0.0f, 0, kStep },          { 1.0f, 0, kStep + kStep / 2 }, { 0.5f, 0, kStep + kStep / 4 },
                           { 0.0f, 12, kStep + kStep / 4 }, { 0.0f, -12, kStep - kStep / 4 },
                           { 0.5f, -12, kStep } };
    // clang-format on
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.global (GP::swing) = c.swing;
        rig.trig (0, 0, 1);
        rig.step (0, 0, 1).microTiming = (int8_t) c.micro;
        rig.play();
        const auto on = EngineRig::onsets (rig.run (3 * kStep), 0);
        // Three steps of a 16-step pattern are rendered, so step 1 must appear once. A shift that
        // was counted both in the step and in its neighbour would give a second hit.
        ASSERT_EQ (on.size(), 1u);
        EXPECT_NEAR ((double) on[0], (double) c.expected, 1.0) << "swing " << c.swing << " micro " << c.micro;
    }
}

// The tables map a running step counter to a step index. On five steps pingPong turns without
// repeating its ends, a cycle of 8, while pendulum plays each end twice, a cycle of 10. The zigZag
// order plays groups of three, each starting one step later, and wraps: 3, 4, 0. The unknown order
// 99 falls back to forward.
TEST (SequencerOrders, DeterministicOrdersFollowTheirTables)
{
    EngineRig rig;
    struct Case
    {
        int order;
        std::vector<int> expected; // counters 0..11 on a 5-step track
    };
    // clang-format off
    const Case cases[] = {
        { SO::forward, { 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1 } },  { SO::reverse, { 4, 3, 2, 1, 0, 4, 3, 2, 1, 0, 4, 3 } },
        { SO::pingPong, { 0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3 } },  { SO::pendulum, { 0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1 } },
        { SO::converge, { 0, 4, 1, 3, 2, 0, 4, 1, 3, 2, 0, 4 } },  { SO::diverge, { 2, 3, 1, 4, 0, 2, 3, 1, 4, 0, 2, 3 } },
        { SO::stutter, { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0 } },  { SO::oddThenEven, { 0, 2, 4, 1, 3, 0, 2, 4, 1, 3, 0, 2 } },
        { SO::zigZag, { 0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 0 } }, { 99, { 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1 } },
    };
    // clang-format on
    for (const auto& c : cases)
        for (int counter = 0; counter < 12; ++counter)
            EXPECT_EQ (rig.inside().stepOrderIndex (0, counter, c.order, 5), c.expected[(size_t) counter])
                << "order " << c.order << " counter " << counter;

    // With one step the turning and shuffling orders have nothing to move between, and a cycle
    // length such as 2 * (length - 1) would be zero. The index must still come out as 0.
    for (int order = SO::forward; order <= SO::shuffle; ++order)
        EXPECT_EQ (rig.inside().stepOrderIndex (3, 17, order, 1), 0) << "a one-step track always plays step 0";
}

// An order may be random in its sequence but must give the same answer when asked twice for the
// same track and counter. Otherwise a step looked up in two blocks could change between the
// lookups.
TEST (SequencerOrders, RandomOrdersStayInRangeAndRepeatForTheSameCounter)
{
    EngineRig rig;
    auto e = rig.inside();
    for (int len : { 2, 7, 16, 64 })
    {
        for (int c = 0; c < 200; ++c)
        {
            const int r = e.stepOrderIndex (2, c, SO::random, len);
            ASSERT_GE (r, 0);
            ASSERT_LT (r, len);
            EXPECT_EQ (r, e.stepOrderIndex (2, c, SO::random, len));
        }

        // Shuffle: every pass plays each step exactly once.
        for (int pass = 0; pass < 4; ++pass)
        {
            // The set drops duplicates, so a step played twice in a pass leaves it smaller than
            // len. The counter for a pass starts at pass * len, which lines the check up with the
            // shuffle's own passes.
            std::set<int> seen;
            for (int m = 0; m < len; ++m)
                seen.insert (e.stepOrderIndex (1, pass * len + m, SO::shuffle, len));
            EXPECT_EQ ((int) seen.size(), len);
        }

        // Drunk walk: consecutive counters move by at most one step (wrapping).
        e.resetStepCaches();
        int previous = e.stepOrderIndex (0, 0, SO::drunkWalk, len);
        for (int c = 1; c < 100; ++c)
        {
            const int now = e.stepOrderIndex (0, c, SO::drunkWalk, len);
            // Adding len keeps the remainder from going negative. With 16 steps, going from 15 to
            // 0 gives (0 - 15 + 16) % 16 = 1, a step forward, and going from 0 to 15 gives 15,
            // which is len - 1, a step back.
            const int d = (now - previous + len) % len;
            EXPECT_TRUE (d == 0 || d == 1 || d == len - 1) << "len " << len << " counter " << c;
            previous = now;
        }
    }
}

TEST (SequencerOrders, ReverseTrackPlaysFromItsLastStep)
{
    EngineRig rig;
    auto& seq = rig.project->patterns[0].tracks[0];
    seq.playMode = SO::reverse;
    // Step 15 is the only one set, so a hit within the first half step shows that counter 0 maps
    // to the end of the track.
    rig.trig (0, 0, 15, 90);
    rig.play();
    const auto hits = rig.run (kStep / 2);
    ASSERT_EQ (EngineRig::onsets (hits, 0).size(), 1u);
    EXPECT_EQ (EngineRig::velocities (hits, 0)[0], 90);
}

namespace
{
// Plays the same trigged step of a one-step... 16-step track for passes q = 0..7.
std::vector<bool> conditionOutcomes (int condition, bool fill)
{
    EngineRig rig;
    rig.trig (0, 0, 0);
    rig.step (0, 0, 0).condition = (uint8_t) condition;
    // No audio is rendered here, so nothing carries the rig's globals into the engine. The chance
    // and the fill flag are written into the engine directly, and a chance of 1 leaves the outcome
    // to the condition alone.
    rig.inside().globalParams[GP::prob] = 1.0f;
    rig.inside().fillOn = fill;
    std::vector<bool> out;
    // The track is 16 steps long, so counter q * 16 is step 0 in pass q. For example, counter 48
    // is its fourth visit, pass 3.
    for (int q = 0; q < 8; ++q)
        out.push_back (rig.inside().resolveStep (0, q * 16).play != 0);
    return out;
}
} // namespace

// A condition of the form x of N plays in the passes where q % N equals x - 1. For twoOfThree
// these are passes 1, 4 and 7. The value 18 lies outside the known conditions and plays in every
// pass.
TEST (SequencerConditions, PassConditionsCountPasses)
{
    struct Case
    {
        int condition;
        std::vector<bool> plays; // passes 0..7
    };
    const bool T = true, F = false;
    // clang-format off
    const Case cases[] = {
        { TC::always, { T, T, T, T, T, T, T, T } }, { TC::first, { T, F, F, F, F, F, F, F } },
        { TC::notFirst, { F, T, T, T, T, T, T, T } }, { TC::oneOfTwo, { T, F, T, F, T, F, T, F } },
        { TC::twoOfTwo, { F, T, F, T, F, T, F, T } }, { TC::oneOfThree, { T, F, F, T, F, F, T, F } },
        { TC::twoOfThree, { F, T, F, F, T, F, F, T } }, { TC::threeOfThree, { F, F, T, F, F, T, F, F } },
        { TC::oneOfFour, { T, F, F, F, T, F, F, F } }, { TC::twoOfFour, { F, T, F, F, F, T, F, F } },
        { TC::threeOfFour, { F, F, T, F, F, F, T, F } }, { TC::fourOfFour, { F, F, F, T, F, F, F, T } },
        { TC::oneOfEight, { T, F, F, F, F, F, F, F } }, { TC::eightOfEight, { F, F, F, F, F, F, F, T } },
        { 18, { T, T, T, T, T, T, T, T } },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (conditionOutcomes (c.condition, false), c.plays) << "condition " << c.condition;

    // Condition 1 follows the fill flag in both directions, whatever the pass. Condition 2 stays
    // silent while the flag is on.
    EXPECT_EQ (conditionOutcomes (1, true), std::vector<bool> (8, true));
    EXPECT_EQ (conditionOutcomes (1, false), std::vector<bool> (8, false));
    EXPECT_EQ (conditionOutcomes (2, true), std::vector<bool> (8, false));
}

TEST (SequencerConditions, PrevFollowsTheLastRolledStep)
{
    EngineRig rig;
    auto e = rig.inside();
    e.globalParams[GP::prob] = 1.0f;
    rig.trig (0, 0, 0);
    rig.step (0, 0, 0).chance = 0; // always fails its roll
    rig.trig (0, 0, 1);
    rig.step (0, 0, 1).condition = TC::previous;
    rig.trig (0, 0, 2); // "Always", chance 100: leaves the memory alone
    rig.trig (0, 0, 3);
    rig.step (0, 0, 3).condition = TC::notPrevious;

    // The calls must run in step order, since each one reads the memory left by those before it.
    // The failed roll of step 0 silences step 1, and step 3 plays because it asks for the
    // opposite.
    EXPECT_FALSE (e.resolveStep (0, 0).play);
    EXPECT_FALSE (e.resolveStep (0, 1).play);
    EXPECT_TRUE (e.resolveStep (0, 2).play);
    EXPECT_TRUE (e.resolveStep (0, 3).play) << "memory still holds the failed roll of step 0";
}

TEST (SequencerConditions, ChanceCombinesWithGlobalChance)
{
    EngineRig rig;
    auto e = rig.inside();
    rig.trig (0, 0, 0);
    // With a length of 1 each counter value lands on step 0, so the loop below makes 4000 separate
    // rolls of the same step.
    rig.project->patterns[0].tracks[0].length = 1;
    rig.step (0, 0, 0).chance = 50;
    e.globalParams[GP::prob] = 0.5f;
    int played = 0;
    const int total = 4000;
    for (int c = 0; c < total; ++c)
        played += e.resolveStep (0, c).play;
    // The two chances multiply: 0.5 * 0.5 = 0.25, or about 1000 of 4000. The limits are 800 and
    // 1200, while the standard deviation is only about 27, so a correct generator stays well
    // inside. Applying just one of the chances would give about 2000.
    EXPECT_GT (played, total * 20 / 100);
    EXPECT_LT (played, total * 30 / 100);

    // Certain steps draw nothing.
    rig.step (0, 0, 0).chance = 100;
    e.globalParams[GP::prob] = 1.0f;
    // Counters 0 to 49 were already resolved with the old settings, so the caches are cleared
    // before they are asked for again.
    e.resetStepCaches();
    // An unchanged state proves that no number was drawn. A draw for a certain step would shift
    // the random outcomes of the steps resolved after it.
    const uint32_t before = e.randomState;
    for (int c = 0; c < 50; ++c)
        EXPECT_TRUE (e.resolveStep (0, c).play);
    EXPECT_EQ (e.randomState, before);
}

// A curve gives a factor for each hit, and the step's velocity is multiplied by it. The ramps run
// between 0.35 and 1: rampDown with 4 hits falls by 0.65 / 3 each time, giving 100, 78.3, 56.7 and
// 35. A single hit keeps the full velocity.
TEST (SequencerRepeats, RatchetVelocityCurves)
{
    struct Case
    {
        int curve;
        int repeats;
        std::vector<int> velocities; // of a velocity-100 step
    };
    // clang-format off
    const Case cases[] = {
        { RC::flat, 4, { 100, 100, 100, 100 } }, { RC::rampUp, 3, { 35, 67, 100 } },  { RC::rampDown, 4, { 100, 78, 56, 35 } },
        { RC::peak, 3, { 40, 100, 40 } },        { RC::alternate, 4, { 100, 50, 100, 50 } }, { RC::flam, 3, { 45, 45, 100 } },
        { RC::rampDown, 1, { 100 } },
    };
    // clang-format on
    uint32_t state = 1;
    for (const auto& c : cases)
        for (int k = 0; k < c.repeats; ++k)
        {
            // The cast cuts off the fraction, so 67.5 in the rampUp row becomes 67. The lower
            // limit of 1 matters because a note-on with velocity 0 counts as a note-off in MIDI.
            const int v = (int) std::clamp (100.0f * bx::ratchetVelocity (c.curve, k, c.repeats, state), 1.0f, 127.0f);
            EXPECT_EQ (v, c.velocities[(size_t) k]) << "curve " << c.curve << " hit " << k;
        }

    for (int k = 0; k < 5; ++k)
    {
        const float f = bx::ratchetVelocity (RC::random, k, 5, state);
        EXPECT_GE (f, 0.4f);
        EXPECT_LT (f, 1.0f);
    }
}

// Ordinary repeats share the step equally, 6000 / 4 = 1500 samples apart. A flam uses a much
// tighter gap of 660 samples where an equal split into three would give 2000, and its last hit is
// the loud one.
TEST (SequencerRepeats, RepeatsDivideTheStepAndFlamsSitCloseTogether)
{
    struct Case
    {
        int curve;
        int repeats;
        std::vector<long> positions;
        std::vector<int> velocities;
    };
    const Case cases[] = {
        { RC::rampDown, 4, { 0, 1500, 3000, 4500 }, { 100, 78, 56, 35 } },
        { RC::flam, 3, { 0, 660, 1320 }, { 45, 45, 100 } },
    };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.trig (0, 0, 0);
        rig.step (0, 0, 0).repeats = (uint8_t) c.repeats;
        rig.step (0, 0, 0).repeatCurve = (uint8_t) c.curve;
        rig.play();
        const auto hits = rig.run (kStep);
        const auto on = EngineRig::onsets (hits, 0);
        ASSERT_EQ (on.size(), c.positions.size());
        for (size_t k = 0; k < on.size(); ++k)
            EXPECT_NEAR ((double) on[k], (double) c.positions[k], 1.0);
        EXPECT_EQ (EngineRig::velocities (hits, 0), c.velocities);
    }
}

// A fill asked for at beat 1 ends with the current pattern at beat 4. Asked for at beat 3.75 it is
// too close to that end and runs through the next pattern to beat 8. In the chain the next pattern
// has 32 steps, 8 beats, so the end moves to 4 + 8 = 12.
TEST (SequencerFills, RequestLastsToThisOrTheNextPatternEnd)
{
    struct Case
    {
        long requestAt;   // samples into a 16-step pattern (4 beats = 96000 samples)
        double fillUntil; // beats
        bool chainToLongPattern = false;
    };
    const Case cases[] = { { 24000, 4.0 }, { 96000 - 6000, 8.0 }, { 90000, 12.0, true } };
    for (const auto& c : cases)
    {
        EngineRig rig;
        if (c.chainToLongPattern)
        {
            // Near the end of a 16-step pattern the fill lasts to the end of the 32-step one.
            rig.project->patterns[1].length = 32;
            rig.project->chain[0] = 0;
            rig.project->chain[1] = 1;
            rig.project->chainLength = 2;
        }
        rig.play();
        // Both request times are multiples of the 1000-sample block, so the request is set exactly
        // at the stated sample. The next run renders one more block, in which the engine picks it
        // up.
        rig.run (c.requestAt, 1000);
        rig.engine.fillRequest.store (1);
        rig.run (1000, 1000);
        EXPECT_DOUBLE_EQ (rig.inside().fillUntil, c.fillUntil) << "request at " << c.requestAt;
        EXPECT_TRUE (rig.engine.fillActive.load());
    }
}

TEST (SequencerFills, DropSilencesKicksButKeepsOtherTracks)
{
    EngineRig rig;
    const int kick = bxtest::firstModelOfRole (bx::InstrumentRole::Kick);
    const int hat = bxtest::firstModelOfRole (bx::InstrumentRole::Hat);
    rig.track (0, bx::TrackParam::inst) = (float) kick;
    rig.track (1, bx::TrackParam::inst) = (float) hat;
    for (int i = 0; i < 16; i += 4)
    {
        rig.trig (0, 0, i);
        rig.trig (0, 1, i);
    }
    rig.run (512); // the tracks resolve their instruments once
    rig.global (GP::filltype) = (float) bx::FillType::drop;
    rig.global (GP::fill) = 1.0f;
    rig.play();
    // One pattern pass is rendered. The hat must give exactly its own four hits at steps 0, 4, 8
    // and 12, so the drop may neither thin it out nor add hits to it.
    const auto hits = rig.run (96000);
    EXPECT_TRUE (EngineRig::onsets (hits, 0).empty());
    EXPECT_EQ (EngineRig::onsets (hits, 1).size(), 4u);
}

TEST (SequencerLoop, LoopRepeatsItsSpanWhileTheTransportRunsOn)
{
    EngineRig rig;
    rig.project->patterns[0].length = 64;
    auto& seq = rig.project->patterns[0].tracks[0];
    seq.length = 64;
    for (int i = 0; i < 64; ++i)
        rig.trig (0, 0, i, 1 + i);
    rig.play();
    // The loop is engaged at beat 5.3, between two grid lines. Its start is rounded down to a
    // multiple of its length, here 5.25, so playback is already inside the span when the loop
    // begins.
    rig.run ((long) (5.3 * 24000), 480);
    rig.global (GP::loop) = (float) bx::LoopLength::sixteenth; // 1/16: 0.25 beat
    const auto hits = rig.run (24000, 480);
    EXPECT_DOUBLE_EQ (rig.inside().loopStart, 5.25);
    const auto vel = EngineRig::velocities (hits, 0);
    // One beat holds four passes of a quarter-beat loop. The first hit of step 21 lies before this
    // run, and the lower limit of three leaves room at the edges.
    ASSERT_GE (vel.size(), 3u);
    for (int v : vel)
        EXPECT_EQ (v, 1 + 21) << "only step 21 (beat 5.25) plays inside the loop";
}

TEST (SequencerLoop, LoopKeepsPlayingAcrossAPatternChange)
{
    EngineRig rig;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 16; ++i)
            rig.trig (p, 0, i, (p == 0 ? 10 : 40) + i);
    rig.play();
    rig.run (24000 * 2, 480);                                // beat 2 of pattern 0
    rig.global (GP::loop) = (float) bx::LoopLength::quarter; // 1 beat: steps 9 to 12
    rig.engine.queuedPattern.store (1);
    const auto hits = rig.run (24000 * 6, 480); // across the boundary at beat 4 and beyond
    ASSERT_EQ (rig.engine.currentPattern.load(), 1);
    // Two passes of the old pattern's looped beat, then the same beat of the new pattern.
    std::vector<long> onsets;
    std::vector<int> velocities;
    for (int k = 0; k < 24; ++k)
    {
        onsets.push_back (48000 + k * kStep);
        // The run starts at beat 2 and the pattern changes at beat 4, so the first 8 hits are
        // steps 8 to 11 of pattern 0, twice, with velocities 18 to 21. The remaining 16 are the
        // same steps of pattern 1, with velocities 48 to 51.
        velocities.push_back ((k < 8 ? 10 : 40) + 8 + k % 4);
    }
    expectOnsets (EngineRig::onsets (hits, 0), onsets);
    EXPECT_EQ (EngineRig::velocities (hits, 0), velocities);
}

// Pattern 0 lasts 4 beats and the shortened pattern 1 lasts 2, so the chain comes round every 6
// beats. Pattern 0 starts at beats 0, 6 and 12, and pattern 1 at beats 4 and 10.
TEST (SequencerArrangement, ChainPlaysEntriesInTurn)
{
    EngineRig rig;
    rig.project->patterns[1].length = 8;
    rig.trig (0, 0, 0);
    rig.trig (1, 1, 0);
    rig.project->chain[0] = 0;
    rig.project->chain[1] = 1;
    rig.project->chainLength = 2;
    rig.play();
    const auto hits = rig.run (24000 * 13);
    expectOnsets (EngineRig::onsets (hits, 0), { 0, 24000 * 6, 24000 * 12 });
    expectOnsets (EngineRig::onsets (hits, 1), { 24000 * 4, 24000 * 10 });
}

TEST (SequencerArrangement, SongSlotRepeatsKeepCountingThenMoveOn)
{
    EngineRig rig;
    auto& song = rig.project->songs[0];
    song.length = 2;
    // A slot holds a pattern and then its number of repeats. Three passes of 4 beats put the start
    // of slot 1 at beat 12, sample 288000, and the return to slot 0 at beat 16, sample 384000.
    song.slots[0] = { 0, 3 };
    song.slots[1] = { 1, 1 };
    // A 12-step track in a 16-step pattern runs on across the slot's repeats.
    auto& seq = rig.project->patterns[0].tracks[0];
    seq.length = 12;
    rig.trig (0, 0, 0);
    rig.trig (1, 1, 0);
    rig.engine.songMode.store (true);
    rig.play();
    const auto hits = rig.run (24000 * 17);
    // 12 steps = 3 beats: the track runs on through the slot's three repeats (12 beats), then
    // the next slot starts; after it the song wraps to slot 0, restarting the count.
    expectOnsets (EngineRig::onsets (hits, 0), { 0, 72000, 144000, 216000, 384000 });
    expectOnsets (EngineRig::onsets (hits, 1), { 288000 });
}

// In single mode a queued pattern waits: it is still pending at beat 3 and in force by beat 5,
// with the change at beat 4. With a chain the next entry wins at the same boundary, and the queue
// is emptied to -1 so that the request does not linger.
TEST (SequencerArrangement, QueuedPatternSwitchesAtBoundaryOnlyInSingleMode)
{
    {
        EngineRig rig;
        rig.trig (1, 0, 0, 77);
        rig.play();
        rig.run (24000);
        rig.engine.queuedPattern.store (1);
        rig.run (24000 * 2);
        EXPECT_EQ (rig.engine.currentPattern.load(), 0) << "waits for the boundary";
        const auto hits = rig.run (24000 * 2);
        EXPECT_EQ (rig.engine.currentPattern.load(), 1);
        EXPECT_EQ (EngineRig::velocities (hits, 0), (std::vector<int> { 77 }));
    }
    {
        EngineRig rig;
        rig.project->chain[0] = 0;
        rig.project->chain[1] = 2;
        rig.project->chainLength = 2;
        rig.play();
        rig.run (24000);
        rig.engine.queuedPattern.store (1);
        rig.run (24000 * 4);
        EXPECT_EQ (rig.engine.currentPattern.load(), 2) << "the chain decides, the queue is dropped";
        EXPECT_EQ (rig.engine.queuedPattern.load(), -1);
    }
}

// The chain lasts 4 + 2 = 6 beats. Beat 10.5 is 4.5 beats into the second round, inside entry 1,
// whose absolute span is 10 to 12.
TEST (SequencerArrangement, LocateFindsTheChainEntry)
{
    EngineRig rig;
    rig.project->patterns[1].length = 8;
    rig.project->chain[0] = 0;
    rig.project->chain[1] = 1;
    rig.project->chainLength = 2;
    rig.inside().locatePosition (10.5);
    EXPECT_EQ (rig.inside().chainEntry, 1);
    EXPECT_EQ (rig.engine.currentPattern.load(), 1);
    EXPECT_DOUBLE_EQ (rig.inside().patternStart, 10.0);
    EXPECT_DOUBLE_EQ (rig.inside().nextBoundary, 12.0);

    rig.project->chainLength = 0;
    rig.engine.currentPattern.store (0);
    rig.inside().locatePosition (5.0);
    // Without a chain a repeating pattern keeps its start at beat 0, so track counters run on
    // through the repeats, while the next boundary is the end of the current pass: beat 8 for
    // position 5.
    EXPECT_DOUBLE_EQ (rig.inside().patternStart, 0.0);
    EXPECT_DOUBLE_EQ (rig.inside().nextBoundary, 8.0);
}

TEST (SequencerTransport, HostJumpRelocatesAndSteadyPlayDoesNot)
{
    EngineRig rig;
    rig.hostSync = true;
    rig.global (GP::sync) = 1.0f;
    rig.trig (0, 0, 8, 55); // beat 2
    rig.run (24000);        // beats 0..1
    EXPECT_DOUBLE_EQ (rig.inside().nextBoundary, 4.0);
    // The rig adds the time already rendered to this start value. One beat has been rendered, so
    // 10 - 1 = 9 makes the next block report beat 10.
    rig.hostStartPpq = 10.0 - (double) rig.rendered / 24000.0; // jump to beat 10
    const auto hits = rig.run (24000 / 2);
    // Pattern passes start at multiples of 4 beats, so beat 10 is 2 beats into the pass from 8 to
    // 12. That is step 8, and its hit must sound even though the jump lands right on it.
    EXPECT_DOUBLE_EQ (rig.inside().nextBoundary, 12.0);
    EXPECT_EQ (EngineRig::velocities (hits, 0), (std::vector<int> { 55 })) << "beat 10 is step 8 of the pattern";
}

// The tempo is held between 20 and 400 BPM. Comparisons with NaN are false, so an ordinary clamp
// would pass a NaN through, and the second row requires it to end at the lower limit.
TEST (SequencerTransport, TempoIsClampedAndNonFiniteHostValuesAreSafe)
{
    struct Case
    {
        double hostBpm;
        double expected;
    };
    const Case cases[] = { { 0.0, 20.0 }, { std::nan (""), 20.0 }, { 500.0, 400.0 }, { 133.0, 133.0 } };
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.hostSync = true;
        rig.hostBpm = c.hostBpm;
        rig.global (GP::sync) = 1.0f;
        rig.run (512);
        EXPECT_DOUBLE_EQ (rig.engine.currentBpm.load(), c.expected);
    }

    EngineRig rig;
    rig.hostSync = true;
    rig.global (GP::sync) = 1.0f;
    rig.hostStartPpq = std::nan ("");
    // The rendered samples are kept so that the loop below has output to examine. A position of
    // NaN must not reach the audio.
    rig.keepAudio = true;
    rig.run (4096);
    for (float v : rig.outLeft)
        ASSERT_TRUE (std::isfinite (v));
}

// Note 36 plays track index 0 and the notes above it follow, so note 40 plays index 4. Note 72
// goes to the selected track. The program number is reduced to the range 0 to 63: 70 & 63 = 6.
TEST (SequencerMidiInput, NotesProgramChangesAndLimits)
{
    EngineRig rig;
    rig.engine.selectedTrack.store (2);
    const auto hits = rig.run (512, 512,
                               { juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90),
                                 juce::MidiMessage::noteOn (1, 30, (juce::uint8) 90),
                                 juce::MidiMessage::noteOn (1, 72, (juce::uint8) 80),
                                 juce::MidiMessage::programChange (1, 70) });
    EXPECT_EQ (EngineRig::onsets (hits, 4).size(), 1u) << "note 40 plays track 5";
    EXPECT_EQ (EngineRig::onsets (hits, 2).size(), 1u) << "note 72 plays the selected track";
    EXPECT_EQ (hits.size(), 2u) << "note 30 is ignored";
    EXPECT_EQ (rig.engine.currentPattern.load(), 6) << "program 70 AND 63 while stopped";

    EngineRig many;
    std::vector<juce::MidiMessage> input;
    for (int i = 0; i < 65; ++i)
        input.push_back (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
    // All 66 messages arrive in one block. The 65th note exceeds the limit of 64 triggers, yet the
    // controller message behind it must still reach the control queue.
    input.push_back (juce::MidiMessage::controllerEvent (1, 7, 64));
    const auto triggered = many.run (512, 512, input);
    EXPECT_EQ (EngineRig::onsets (triggered, 0).size(), 64u);
    EXPECT_EQ (many.engine.controlFifo.getNumReady(), 1);
}

TEST (SequencerMidiOutput, NoteOffsFollowAfterSixtyMillisecondsAndNeverHang)
{
    {
        EngineRig rig;
        rig.engine.padTriggerBits.store (1);
        rig.run (480);
        // The first note-off would be due at sample 2880, in the middle of the second note. It is
        // sent early, before the new note-on, so it cannot cut off the second hit.
        rig.engine.padTriggerBits.store (1); // 10 ms later
        const auto hits = rig.run (4800);
        ASSERT_EQ (hits.size(), 3u);
        EXPECT_EQ (hits[0].velocity, 0) << "the first hit's note-off comes before the second note-on";
        EXPECT_EQ (hits[1].velocity, 100);
        EXPECT_EQ (hits[2].velocity, 0);
        // Sixty milliseconds are 2880 samples. Counted from the second hit at sample 480, the
        // note-off falls on the last sample of that time, 3359.
        EXPECT_EQ (hits[2].sample, 480 + 2880 - 1);
    }
    {
        // The note-off falls due while "midiout" is off: it is still sent.
        EngineRig rig;
        rig.engine.padTriggerBits.store (1);
        rig.run (512);
        rig.global (GP::midiout) = 0.0f;
        const auto hits = rig.run (4096);
        // The note-on went out in the earlier run, so the note-off is the single event expected
        // here. Suppressing it together with new notes would leave the receiver with a hanging
        // note.
        ASSERT_EQ (hits.size(), 1u);
        EXPECT_EQ (hits[0].velocity, 0);
    }
}

namespace
{
// The default project's pattern 1 with kit 1, rendered freely at one block size; per-track outputs.
std::vector<std::vector<float>> renderDefaultProject (int block, long samples)
{
    EngineRig rig;
    bx::setProjectDefaults (*rig.project);
    // The engine reads the live track values, not the kit, so the kit's values are copied over
    // first.
    for (int t = 0; t < bx::kNumTracks; ++t)
        for (int p = 0; p < bx::kNumTrackParams; ++p)
            rig.track (t, p) = rig.project->kits[0].values[t][p];
    // This must follow the copy above, which would otherwise overwrite the output routing and
    // leave the individual buses at the kit's setting.
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.track (t, bx::TrackParam::out) = (float) bx::TrackOutput::mainAndIndividual; // main and its own bus
    rig.play();
    std::vector<std::vector<float>> out (bx::kNumTracks, std::vector<float> ((size_t) samples));
    std::vector<float> left ((size_t) block), right ((size_t) block);
    std::vector<std::vector<float>> tl (bx::kNumTracks, std::vector<float> ((size_t) block));
    std::vector<std::vector<float>> tr (bx::kNumTracks, std::vector<float> ((size_t) block));
    juce::MidiBuffer midi;
    for (long done = 0; done < samples; done += block)
    {
        // The last block is cut down when the block size does not divide the length, which keeps
        // the writes into out within bounds.
        const int n = (int) std::min<long> (block, samples - done);
        bx::RenderContext ctx;
        ctx.mainOut[0] = left.data();
        ctx.mainOut[1] = right.data();
        for (int t = 0; t < bx::kNumTracks; ++t)
        {
            // The buffers are reused from block to block. Clearing them makes a bus that receives
            // nothing read as silence instead of repeating the previous block.
            std::fill (tl[(size_t) t].begin(), tl[(size_t) t].end(), 0.0f);
            std::fill (tr[(size_t) t].begin(), tr[(size_t) t].end(), 0.0f);
            ctx.trackOut[t][0] = tl[(size_t) t].data();
            ctx.trackOut[t][1] = tr[(size_t) t].data();
        }
        ctx.numSamples = n;
        ctx.midi = &midi;
        midi.clear();
        rig.engine.render (ctx, rig.trackValues.data(), rig.globals.data());
        for (int t = 0; t < bx::kNumTracks; ++t)
            for (int i = 0; i < n; ++i)
                out[(size_t) t][(size_t) (done + i)] = tl[(size_t) t][(size_t) i] + tr[(size_t) t][(size_t) i];
    }
    return out;
}
} // namespace

// Compares the audio of each track, not only its hits, so it also covers sound generation and
// control-rate processing.
TEST (SequencerTiming, DefaultProjectSoundsTheSameAtEveryBlockSize)
{
    const long samples = 48000 * 20;
    const auto reference = renderDefaultProject (512, samples);
    for (int block : { 64, 1000 })
    {
        const auto other = renderDefaultProject (block, samples);
        for (int t = 0; t < bx::kNumTracks; ++t)
        {
            float peak = 0.0f, worst = 0.0f;
            long at = -1;
            for (size_t i = 0; i < (size_t) samples; ++i)
            {
                // The tolerance scales with the track's own peak. For a track that is silent in
                // the reference the peak is 0, so the other render must be exactly silent too.
                peak = std::max (peak, std::abs (reference[(size_t) t][i]));
                const float d = std::abs (reference[(size_t) t][i] - other[(size_t) t][i]);
                // The strict comparison keeps the first sample with the largest difference, and
                // the position stays at -1 when the renders are identical.
                if (d > worst)
                {
                    worst = d;
                    at = (long) i;
                }
            }
            // Slices of the track path start at other samples: control-rate steps differ a little.
            // Another hit or other noise would differ by the track's whole level.
            EXPECT_LE (worst, 0.03f * peak) << "blocks of " << block << ", track " << t + 1 << " at sample " << at;
        }
    }
}

TEST (SequencerTiming, TheLatestHitsPlayAtEveryBlockSize)
{
    // An odd step with full swing, micro-timing +23 and four repeats: its last hit lies 1.85
    // steps after the step's own start.
    for (int block : { 64, 512, 1024, 2048 })
    {
        EngineRig rig;
        rig.global (GP::swing) = 1.0f;
        rig.trig (0, 0, 1);
        rig.step (0, 0, 1).microTiming = 23;
        rig.step (0, 0, 1).repeats = 4;
        rig.play();
        // The last hits sound while later steps are already current, and with small blocks they
        // fall into blocks that begin after step 1 has ended. The engine has to look back far
        // enough to find them, and a missed one lowers the count below four.
        EXPECT_EQ (EngineRig::onsets (rig.run (4 * kStep, block), 0).size(), 4u) << "blocks of " << block;
    }
}

TEST (SequencerArrangement, HitsBelongToThePatternPlayingAtTheirStep)
{
    // Two-pattern chains of 16-step patterns; track 1, velocities tell the patterns apart.
    struct Case
    {
        const char* what;
        int mode; // 0 chain, 1 song, 2 queued pattern
        std::function<void (EngineRig&)> setUp;
        std::vector<long> onsets;
        std::vector<int> velocities;
        int loop = bx::LoopLength::off; // a step loop engaged at sample loopAt
        long loopAt = 0;
    };
    const long early = kStep / 4; // micro-timing -12
    // clang-format off
    const Case cases[] = {
        { "the old pattern's early first step does not play for the new one", 0,
          [] (EngineRig& r) {
              // The shifted step 0 would sound at 94500 if pattern 0 came next, but pattern 1
              // does, so it stays silent there. Its first hit comes at 190500, ahead of the
              // chain's return to pattern 0 at 192000.
              r.trig (0, 0, 0, 50);
              r.step (0, 0, 0).microTiming = -12;
              r.trig (1, 0, 4, 60);
          },
          { 96000 + 4 * kStep, 192000 - early },
          { 60, 50 } },
        { "the new pattern's early first step plays before the boundary", 0,
          [] (EngineRig& r) {
              // The engine must look past the boundary at 96000 while pattern 0 still plays,
              // because this hit belongs to pattern 1 and falls at 94500.
              r.trig (1, 0, 0, 70);
              r.step (1, 0, 0).microTiming = -12;
          },
          { 96000 - early },
          { 70 } },
        { "late repeats of the last step cross into the next pattern", 0,
          [] (EngineRig& r) {
              // Full swing moves step 15 from 90000 to 93000. Four repeats 1500 samples apart then
              // reach 97500, so the last two sound after the change of pattern.
              r.global (GP::swing) = 1.0f;
              r.trig (0, 0, 15, 100);
              r.step (0, 0, 15).repeats = 4;
          },
          { 93000, 94500, 96000, 97500 },
          { 100, 100, 100, 100 } },
        { "song slots behave as the chain", 1,
          [] (EngineRig& r) {
              // The two patterns interleave. Step 15 plays at 90000 + 2875 and repeats 3000
              // samples later at 95875, and the early step of pattern 1 falls between them at
              // 94500.
              r.trig (1, 0, 0, 70);
              r.step (1, 0, 0).microTiming = -12;
              r.trig (0, 0, 15, 100);
              r.step (0, 0, 15).repeats = 2;
              r.step (0, 0, 15).microTiming = 23;
          },
          { 90000 + 2875, 96000 - early, 96000 - 125 },
          { 100, 70, 100 } },
        { "a queued pattern's early first step plays before the boundary, then in its repeats", 2,
          [] (EngineRig& r) {
              // Once switched, the queued pattern repeats, so its own early step comes again 96000
              // samples later, at 190500.
              r.trig (1, 0, 0, 70);
              r.step (1, 0, 0).microTiming = -12;
          },
          { 96000 - early, 192000 - early },
          { 70, 70 } },
        { "a one-bar loop moves into the new pattern, whose steps play early there, not the old one's", 0,
          [] (EngineRig& r) {
              r.trig (0, 0, 0, 50);
              r.step (0, 0, 0).microTiming = -12;
              r.trig (1, 0, 4, 60);
          },
          { 96000 + 4 * kStep, 192000 - early },
          { 60, 50 },
          bx::LoopLength::bar, 24000 },
        { "a half-bar loop's wrap at the change keeps only the late repeats of the step it played", 0,
          [] (EngineRig& r) {
              // The loop engaged at beat 3.5 covers the last two beats, steps 8 to 15. From 96000
              // on it runs over the same steps of pattern 1 in passes of 48000 samples, so step 15
              // with swing falls at 96000 + 45000 = 141000 and again at 189000. The late repeats
              // at 192000 and 193500 still belong to pattern 1.
              r.global (GP::swing) = 1.0f;
              for (int p = 0; p < 2; ++p)
              {
                  r.trig (p, 0, 15, 100 + p);
                  r.step (p, 0, 15).repeats = 4;
              }
          },
          { 93000, 94500, 96000, 97500, 141000, 142500, 144000, 145500, 189000, 190500, 192000, 193500 },
          { 100, 100, 100, 100, 101, 101, 101, 101, 101, 101, 101, 101 },
          bx::LoopLength::half, 84000 },
        { "under a loop a queued pattern's early first step plays before the boundary, then in its repeats", 2,
          [] (EngineRig& r) {
              r.trig (1, 0, 0, 70);
              r.step (1, 0, 0).microTiming = -12;
          },
          { 96000 - early, 192000 - early },
          { 70, 70 },
          bx::LoopLength::bar, 24000 },
    };
    // clang-format on
    for (const auto& c : cases)
        for (int block : { 64, 512, 2048 })
        {
            EngineRig rig;
            c.setUp (rig);
            if (c.mode == 0)
            {
                rig.project->chain[0] = 0;
                rig.project->chain[1] = 1;
                rig.project->chainLength = 2;
            }
            else if (c.mode == 1)
            {
                auto& song = rig.project->songs[0];
                song.length = 2;
                song.slots[0] = { 0, 1 };
                song.slots[1] = { 1, 1 };
                rig.engine.songMode.store (true);
            }
            rig.play();
            // Pattern 0 has to be playing before a pattern is queued, so that the queue waits for
            // the boundary.
            rig.run (1024, 1024);
            if (c.mode == 2)
                rig.engine.queuedPattern.store (1);
            long done = 1024;
            std::vector<bxtest::MidiHit> hits;
            if (c.loop != bx::LoopLength::off)
            {
                // Rendering stops at loopAt and the loop is set between the runs, so it engages at
                // that sample for each block size. Hit positions are absolute, and the two lists
                // can simply be joined.
                hits = rig.run (c.loopAt - done, block);
                rig.global (GP::loop) = (float) c.loop;
                done = c.loopAt;
            }
            const auto rest = rig.run (200000 - done, block);
            hits.insert (hits.end(), rest.begin(), rest.end());
            // Failures inside expectOnsets report the helper's location, so the trace adds the
            // case and block size.
            SCOPED_TRACE (std::string (c.what) + ", blocks of " + std::to_string (block));
            expectOnsets (EngineRig::onsets (hits, 0), c.onsets);
            EXPECT_EQ (EngineRig::velocities (hits, 0), c.velocities);
        }
}

TEST (SequencerLoop, LoopGridCountsFromThePatternStart)
{
    // A 12-step pattern, then a 16-step one that repeats; a one-bar loop engaged in the second.
    EngineRig rig;
    rig.project->patterns[0].length = 12;
    for (int i = 0; i < 16; ++i)
        rig.trig (1, 0, i, 20);
    rig.play();
    rig.run (1024);
    rig.engine.queuedPattern.store (1);
    rig.run (84000 - 1024, 500); // beat 3.5
    rig.global (GP::loop) = (float) bx::LoopLength::bar;
    // The loop grid starts at beat 3, where the second pattern begins. Counted from beat 0, a
    // 4-beat loop engaged at beat 3.5 would start at 0. Sixteen beats of four steps give 64 hits.
    const auto hits = rig.run (24000 * 16, 500);
    EXPECT_DOUBLE_EQ (rig.inside().loopStart, 3.0);
    EXPECT_EQ (EngineRig::velocities (hits, 0).size(), 64u);
}

// Step 6 plays 1500 samples early, at 34500, which lies inside the loop span of 30000 to 36000. It
// must stay silent, and step 5 of the following pass plays early in its place, which gives
// velocity 10 + 5 = 15.
TEST (SequencerLoop, OneStepLoopWithEarlyStepsPlaysItsOwnStep)
{
    EngineRig rig;
    for (int i = 0; i < 16; ++i)
    {
        rig.trig (0, 0, i, 10 + i);
        rig.step (0, 0, i).microTiming = -12;
    }
    rig.play();
    rig.run ((long) (1.3 * 24000), 480);
    rig.global (GP::loop) = (float) bx::LoopLength::sixteenth; // one step: step 5
    const auto vel = EngineRig::velocities (rig.run (48000, 480), 0);
    EXPECT_DOUBLE_EQ (rig.inside().loopStart, 1.25);
    EXPECT_GE (vel.size(), 7u);
    for (int v : vel)
        EXPECT_EQ (v, 15);
}

TEST (SequencerTransport, PrepareWhilePlayingKeepsTheTransportPosition)
{
    EngineRig rig;
    rig.trig (0, 0, 8, 55); // beat 2
    rig.play();
    rig.run (36000);
    // The transport stands at beat 1.5 here. If prepare set it back to the start, step 8 would
    // come 48000 samples later, beyond the 24000 rendered next, and the hit list would be empty.
    rig.engine.prepare (48000.0, 1024); // a new buffer size mid-song
    const auto hits = rig.run (24000);
    expectOnsets (EngineRig::onsets (hits, 0), { 48000 });
    EXPECT_EQ (EngineRig::velocities (hits, 0), (std::vector<int> { 55 }));
}
