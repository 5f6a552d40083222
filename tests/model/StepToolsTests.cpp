/*
 * Checks the hash mixer and the track editing operations: rotation, Euclidean fill and random
 * fill. Two kinds of track are used: blank ones where only the result matters, and pre-filled ones
 * where leftovers from before the call would show. Whole steps and tracks are compared as text,
 * single fields as integers. Golden tables pin the hash and the random fill, so a change in the
 * arithmetic or in the order of random draws fails here even if the rhythm still looks plausible.
 */
#include "model/Random.h"

#include "model/PatternText.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A track whose first steps carry data that every tool must replace, and a marker past
// the length that no tool may touch.
std::unique_ptr<bx::TrackSeq> busyTrack (int length)
{
    // Length must stay at 63 or below: the marker sits at index 63, and a longer track would bring
    // it inside the range a tool may rewrite.
    auto track = std::make_unique<bx::TrackSeq>();
    track->length = (uint8_t) length;
    track->speed = 6;
    track->playMode = 3;
    for (int i = 0; i < length; ++i)
    {
        auto& s = track->steps[i];
        s.trig = 1;
        // 11 is a value the fills do not produce in these tests, so finding it afterwards means
        // the step was not rewritten.
        s.velocity = 11;
        s.note = 7;
        s.microTiming = -9;
        s.lockCount = 1;
        s.locks[0] = { 23, 500.0f };
    }
    track->steps[63].trig = 1;
    track->steps[63].velocity = 42;
    return track;
}

// Takes a plain function pointer, so the getter lambdas must not capture. Returning int lets the
// result compare directly with the expected vectors and print as numbers on failure.
std::vector<int> fieldOf (const bx::TrackSeq& t, int count, int (*get) (const bx::Step&))
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back (get (t.steps[i]));
    return v;
}

// Zero maps to zero, which is the property the random fill has to work around in the wrapped-seed
// golden case.
TEST (StepTools, HashMixGoldenValues)
{
    struct Case
    {
        uint32_t in, out;
    };
    const Case cases[] = {
        { 0u, 0u },
        { 1u, 0x688990C0u },
        { 2u, 0xD1132181u },
        { 77u, 0x0A2DC151u },
        { 0x12345678u, 0xF5E71C96u },
        { 0xFFFFFFFFu, 0x6768824Au },
        { 0x9E3779B9u, 0x01FCE552u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bx::hashMix (c.in), c.out) << std::hex << c.in;
}

// Positive amounts move steps to higher indices. With length 4, rotating "xx.." by 1 gives ".xx.",
// and by -1 gives "x..x", because step 0 wraps to index 3.
TEST (StepTools, RotateMovesWholeStepsWithinLength)
{
    auto track = std::make_unique<bx::TrackSeq>();
    track->length = 4;
    track->steps[0].trig = 1;
    track->steps[0].lockCount = 1;
    track->steps[0].locks[0] = { 5, 3.0f };
    track->steps[1].trig = 1;
    track->steps[1].note = 4;
    // The layouts below print 12 steps so that this trig is visible; it must stay at index 10
    // whichever way the first four steps move.
    track->steps[10].trig = 1; // past the length

    auto right = std::make_unique<bx::TrackSeq> (*track);
    right->rotate (1);
    EXPECT_EQ (bxtest::trigLayout (*right, 12), ".xx.......x.");
    EXPECT_EQ (right->steps[1].locks[0].value, 3.0f);
    EXPECT_EQ (right->steps[2].note, 4);

    auto left = std::make_unique<bx::TrackSeq> (*track);
    left->rotate (-1);
    EXPECT_EQ (bxtest::trigLayout (*left, 12), "x..x......x.");
    EXPECT_EQ (bxtest::stepText (left->steps[3]), bxtest::stepText (track->steps[0]));

    // Large and negative amounts wrap like their remainder modulo the length.
    auto wrapped = std::make_unique<bx::TrackSeq> (*track);
    // In C++ -7 % 4 is -3, so a negative remainder needs the length added once more: -3 + 4 = 1.
    wrapped->rotate (-7); // same as +1
    EXPECT_EQ (bxtest::trackText (*wrapped), bxtest::trackText (*right));

    // Length 0 gives no valid modulus and length 1 has nowhere to move a step, so both must leave
    // the track as it was.
    for (int length : { 0, 1 })
    {
        auto single = std::make_unique<bx::TrackSeq> (*track);
        single->length = (uint8_t) length;
        // Taken after the length is set, so that only the rotation can cause a difference.
        const auto before = bxtest::trackText (*single);
        single->rotate (1);
        EXPECT_EQ (bxtest::trackText (*single), before) << "length " << length;
    }
}

// Three pulses in 8 steps land on 0, 3 and 6. Rotation shifts them right and wraps by the length,
// so 1, -7 and 9 agree. Negative pulse counts act as 0, and counts above the length fill every
// step.
TEST (StepTools, EuclideanLayouts)
{
    struct Case
    {
        int length, pulses, rotation;
        const char* layout;
    };
    const Case cases[] = {
        { 8, 3, 0, "x..x..x." },
        { 8, 3, 1, ".x..x..x" },
        { 8, 3, -7, ".x..x..x" },
        { 8, 3, 9, ".x..x..x" },
        { 16, 4, 0, "x...x...x...x..." },
        { 16, 5, 2, "..x...x..x..x..x" },
        { 8, 0, 0, "........" },
        { 8, -2, 0, "........" },
        { 8, 8, 3, "xxxxxxxx" },
        { 8, 99, 0, "xxxxxxxx" },
    };
    for (const auto& c : cases)
    {
        // Every step starts with a trig, so each dot in the expected layout also proves that the
        // fill cleared one.
        auto track = busyTrack (c.length);
        track->fillEuclidean (c.pulses, c.rotation);
        EXPECT_EQ (bxtest::trigLayout (*track, c.length), c.layout)
            << c.length << " " << c.pulses << " " << c.rotation;
    }
}

TEST (StepTools, FillsReplaceOnlyTheFirstLengthSteps)
{
    using Fill = void (*) (bx::TrackSeq&);
    // Both fills run at their full and empty ends, since a step left without a trig must lose its
    // old data just like one that gets a trig.
    const Fill fills[] = {
        [] (bx::TrackSeq& t) { t.fillEuclidean (16, 0); },
        [] (bx::TrackSeq& t) { t.fillEuclidean (0, 0); },
        [] (bx::TrackSeq& t) { t.fillRandom (1.0f, 5u); },
        [] (bx::TrackSeq& t) { t.fillRandom (0.0f, 5u); },
    };
    for (auto fill : fills)
    {
        auto track = busyTrack (16);
        const auto marker = bxtest::stepText (track->steps[63]);
        fill (*track);

        EXPECT_EQ (track->length, 16);
        EXPECT_EQ (track->speed, 6);
        EXPECT_EQ (track->playMode, 3);
        EXPECT_EQ (bxtest::stepText (track->steps[63]), marker);
        for (int i = 0; i < 16; ++i)
        {
            const auto& s = track->steps[i];
            EXPECT_EQ (s.lockCount, 0);
            EXPECT_EQ (s.note, 0);
            EXPECT_EQ (s.microTiming, 0);
            // Holds for silent steps too: a fill resets their velocity instead of leaving the old
            // one.
            EXPECT_NE (s.velocity, 11);
        }
    }

    // 20 pulses are cut to the 8 available steps, and each gets velocity 100.
    auto full = busyTrack (8);
    full->fillEuclidean (20, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (full->steps[i].velocity, 100);
}

// Golden rhythms from an independent single-precision model of the random fill.
TEST (StepTools, FillRandomGoldenRhythms)
{
    // The vectors are indexed by step and hold one entry per step. Steps without a trig are
    // expected at velocity 100, one repeat and chance 100.
    struct Case
    {
        int length;
        float density;
        uint32_t seed;
        std::vector<int> trig, velocity, repeats, chance;
    };
    // clang-format off
    const Case cases[] = {
        { 16, 0.5f, 12345u,
          { 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0 },
          { 100, 100, 96, 100, 118, 83, 100, 67, 100, 65, 91, 73, 89, 100, 91, 100 },
          { 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
          { 100, 100, 100, 100, 100, 79, 100, 100, 100, 100, 57, 100, 100, 100, 100, 100 } },
        { 32, 0.8f, 7u,
          { 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1 },
          { 116, 100, 62, 100, 115, 100, 68, 100, 98, 100, 82, 99, 98, 97, 66, 100,
            90, 86, 69, 100, 92, 60, 80, 100, 100, 95, 74, 100, 109, 100, 70, 61 },
          std::vector<int> (32, 1),
          { 100, 100, 100, 100, 86, 100, 100, 100, 100, 100, 75, 78, 100, 100, 100, 100,
            100, 100, 100, 100, 100, 100, 100, 100, 100, 60, 100, 100, 100, 100, 100, 100 } },
        // seed + 77 wraps to 0, whose hash is 0: the fill starts from 0x9E3779B9.
        { 16, 1.0f, 0xFFFFFFFFu - 76u,
          { 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0 },
          { 120, 100, 99, 98, 95, 85, 92, 100, 105, 100, 64, 64, 120, 93, 71, 100 },
          { 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
          { 85, 100, 100, 100, 88, 78, 100, 100, 100, 100, 100, 69, 100, 100, 100, 100 } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        // The checks below are shared by all cases, so the seed in the trace tells which one
        // failed.
        SCOPED_TRACE (c.seed);
        auto track = std::make_unique<bx::TrackSeq>();
        track->length = (uint8_t) c.length;
        track->fillRandom (c.density, c.seed);

        EXPECT_EQ (fieldOf (*track, c.length, [] (const bx::Step& s) { return (int) s.trig; }), c.trig);
        EXPECT_EQ (fieldOf (*track, c.length, [] (const bx::Step& s) { return (int) s.velocity; }), c.velocity);
        EXPECT_EQ (fieldOf (*track, c.length, [] (const bx::Step& s) { return (int) s.repeats; }), c.repeats);
        EXPECT_EQ (fieldOf (*track, c.length, [] (const bx::Step& s) { return (int) s.chance; }), c.chance);
        // Applies also to steps with two repeats, such as 4 and 5 of the first case.
        for (int i = 0; i < c.length; ++i)
            EXPECT_EQ (track->steps[i].repeatCurve, 0);
    }
}

TEST (StepTools, FillRandomDensityExtremes)
{
    for (uint32_t seed : { 1u, 99u, 0xDEADBEEFu })
    {
        auto empty = std::make_unique<bx::TrackSeq>();
        empty->length = 64;
        empty->fillRandom (0.0f, seed);
        EXPECT_EQ (bxtest::trigLayout (*empty, 64), std::string (64, '.'));

        auto dense = std::make_unique<bx::TrackSeq>();
        dense->length = 64;
        dense->fillRandom (1.0f, seed);
        // Full density guarantees only every fourth step. The golden case with density 1.0 leaves
        // steps 1, 7, 9 and 15 silent but has trigs on 0, 4, 8 and 12.
        for (int i = 0; i < 64; i += 4)
            EXPECT_EQ (dense->steps[i].trig, 1) << seed << " step " << i;

        // Same seed, same rhythm.
        auto again = std::make_unique<bx::TrackSeq>();
        again->length = 64;
        again->fillRandom (1.0f, seed);
        EXPECT_EQ (bxtest::trackText (*again), bxtest::trackText (*dense));
    }

    // The four steps are filled before the length drops to 0; asking for a track of length 0 would
    // leave them blank, with no old data for the fill to disturb.
    auto none = busyTrack (4);
    none->length = 0;
    const auto before = bxtest::trackText (*none);
    none->fillRandom (1.0f, 3u);
    EXPECT_EQ (bxtest::trackText (*none), before);
}
} // namespace
