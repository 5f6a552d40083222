/*
 * Pins what generateBeat writes into a Pattern: exact results for chosen seeds, and rules that
 * must hold for a wide spread of styles, complexities and seeds. The tests call the generator,
 * mostly through one helper, and compare the result as text, as a string of hits or field by
 * field. Expected hits come either from literal strings or from the digits in kBeatRhythms, whose
 * form is checked first because other tests index it directly. Roles are given per track and
 * select a lane of that table, so several tests carry their own track-to-lane list. The golden
 * strings depend on the order and number of random draws, so a change to either shows up there
 * even when the musical rules still hold.
 */
#include "model/BeatGenerator.h"
#include "model/FactoryKits.h"
#include "model/Params.h"
#include "model/Project.h"
#include "tests/model/PatternText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace bx;

// Starts from a default Pattern, so the result shows only what the generator wrote. Taking the
// roles as a reference to an array of eight makes a list of another size a compile error.
Pattern generate (const int (&roles)[8], int style, float complexity, uint32_t seed)
{
    Pattern pattern;
    generateBeat (pattern, roles, style, complexity, seed);
    return pattern;
}

// "step:velocity,chance,repeats/curve,note,microTiming" for every hit.
std::string hitsText (const TrackSeq& track)
{
    // The text leaves out trig conditions and locks, so a golden string cannot reveal a change in
    // those. PerLaneRules checks both on the hits.
    std::string text;
    for (int i = 0; i < kNumSteps; ++i)
    {
        const Step& s = track.steps[i];
        if (s.trig == 0)
            continue;
        if (! text.empty())
            text += ' ';
        // For example, "8:96,100,3/1,0,0" is step index 8 at velocity 96 and chance 100, three
        // repeats with curve 1, note 0 and no micro-timing. Step indices count from zero.
        text += std::to_string (i) + ":" + std::to_string (s.velocity) + "," + std::to_string (s.chance) + ","
                + std::to_string (s.repeats) + "/" + std::to_string (s.repeatCurve) + ","
                + std::to_string (s.note) + "," + std::to_string (s.microTiming);
    }
    return text;
}

TEST (BeatGenerator, RhythmTable)
{
    // PerLaneRules and OutOfRangeArguments turn these characters into numbers with digits[i] - '0'
    // for sixteen steps, so a short row or a stray character would break them as well.
    for (int style = 0; style < 8; ++style)
        for (int lane = 0; lane < 8; ++lane)
        {
            const std::string digits = kBeatRhythms[style][lane];
            EXPECT_EQ (digits.size(), 16u) << style << "/" << lane;
            EXPECT_EQ (digits.find_first_not_of ("0123456789"), std::string::npos) << style << "/" << lane;
        }
    EXPECT_STREQ (kBeatRhythms[0][3], "6363636363636363");
    EXPECT_STREQ (kBeatRhythms[1][6], "9002009000200900");
    EXPECT_STREQ (kBeatRhythms[3][0], "9001000000910000");
    EXPECT_STREQ (kBeatRhythms[7][7], "1010010010010100");

    // Zero is listed three times, so a drawn note can be 0 and then looks the same as no note at
    // all. This is why PerLaneRules checks only the notes that are not 0.
    const int notes[9] = { 0, 0, 0, 3, 5, 7, 10, 12, -2 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (kBeatNotes[i], notes[i]);
}

// The starter patterns of a new project: starter roles, style i, complexity 0.62, seed i + 11.
TEST (BeatGenerator, GoldenStarterLayouts)
{
    // clang-format off
    const struct { int style; const char* layouts[8]; } cases[] = {
        { 0, { "x...x...x...x...", "...............x", "x.xxx...xxxxx.x.", "..............x.", ".....x.......x..", "x...........x...", "....x.......x...", "..x...x...x...x." } },
        { 1, { "x...x...x...x...", "...............x", "x..xxx..x.xx.xx.", ".........x......", "..x......x......", "..x....x.....x..", "....x.......x...", "..x...x...x...x." } },
        { 2, { "x.........x..x..", "....x.......x...", "x.x.x.x.x.x.x.x.", ".............x..", ".............x..", "....x......x....", "............x...", "...............x" } },
        { 3, { "x.........x.....", "....x.......x...", "x.xxx.xxxxx.x.xx", "..x....x........", ".............x..", ".......x........", "............x...", ".......x......x." } },
        { 4, { "x.........x.....", "....x.......x...", "x.xxx.xxxxx.x.xx", "......x.......x.", ".........x....x.", "..........x.....", "...............x", "........x......." } },
        { 5, { "x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "......x......x..", "......x......x..", "............x...", "....x.......x...", "..............x." } },
        { 6, { "x.........x.....", "........x.......", "x.x.x.x.x.x.x.x.", "..........x....x", "..........x....x", ".............x..", "........x.......", "......x........." } },
        { 7, { "x...............", "....x...........", "xxx.xx.xxx.xx.xx", "..x.x..x......x.", "x.x.x.x.x...x.xx", "..x..x..........", "............x...", ".x.............." } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // The seeds run from 11 to 18, the same arguments StarterPatterns uses for a new project,
        // so a change in these layouts also changes what a new project contains.
        const Pattern p = generate (kStarterRoles, c.style, 0.62f, static_cast<uint32_t> (c.style + 11));
        EXPECT_EQ (p.length, 16);
        for (int t = 0; t < kNumTracks; ++t)
        {
            // The sixteen expected steps are padded with 48 dots to the full 64, so a trig written
            // beyond step index 15 fails too.
            EXPECT_EQ (bxtest::trigLayout (p.tracks[t], kNumSteps), std::string (c.layouts[t]) + std::string (48, '.'))
                << "style " << c.style << " track " << t;
            // IDM: the hat plays over 14 steps, perc and tom over 12.
            const int length = c.style == 7 ? (t == 2 ? 14 : (t == 3 || t == 4) ? 12
                                                                                : 16)
                                            : 16;
            // A shorter track length does not stop the generator from filling sixteen steps: the
            // IDM hat layout ends in "xx", at indices 14 and 15, although that track is only 14
            // steps long.
            EXPECT_EQ (p.tracks[t].length, length) << "style " << c.style << " track " << t;
        }
    }
}

TEST (BeatGenerator, GoldenHits)
{
    // The list is in track order and holds roles, not lanes. The two hats are at tracks 1 and 4,
    // so the cases can show the first with the 14-step IDM length and the second with the usual
    // 16.
    const int mixed[8] = { 1, 2, 7, 6, 2, 5, 8, 0 };   // snare, hat, bass, perc, hat, clap, chord, kick
    // Role 10 at track 6 is the input track, whose expected hits are an empty string. The chord
    // sits at track 2 and the sample role, which has no lane of its own, at track 7.
    const int sparse[8] = { 0, 7, 8, 2, 2, 3, 10, 9 }; // kick, bass, chord, hat, hat, cymbal, input, sample
    // clang-format off
    const struct { const int* roles; int style; float complexity; uint32_t seed; int track; int length; const char* hits; } cases[] = {
        // Techno: snare and chord fall back to their strongest digits; chance on the hats
        { kStarterRoles, 0, 0.62f, 11, 1, 16, "15:92,100,1/0,0,0" },
        { kStarterRoles, 0, 0.62f, 11, 2, 16, "0:91,100,1/0,0,0 2:105,100,1/0,0,0 3:68,100,1/0,0,0 4:82,89,1/0,0,0 8:80,66,1/0,0,0 9:67,77,1/0,0,0 10:104,100,1/0,0,0 11:69,100,1/0,0,0 12:93,100,1/0,0,0 14:98,81,1/0,0,0" },
        { kStarterRoles, 0, 0.62f, 11, 5, 16, "0:74,100,1/0,0,0 12:92,100,1/0,-2,0" },
        // Trap: hat repeats with both curves
        { kStarterRoles, 6, 0.62f, 17, 2, 16, "0:96,100,1/0,0,0 2:109,100,1/0,0,0 4:81,100,1/0,0,0 6:112,100,1/0,0,0 8:96,100,3/1,0,0 10:107,100,3/1,0,0 12:92,100,1/0,0,0 14:109,100,2/2,0,0" },
        { kStarterRoles, 6, 0.62f, 17, 7, 16, "6:70,61,1/0,0,0" },
        // IDM: micro-timing, hat and perc lengths
        { kStarterRoles, 7, 0.62f, 18, 2, 14, "0:80,100,1/0,0,0 1:64,77,1/0,0,0 2:107,100,1/0,0,9 4:95,100,1/0,0,0 5:68,100,1/0,0,0 7:56,100,1/0,0,0 8:92,88,1/0,0,5 9:59,100,4/2,0,1 11:55,81,1/0,0,-8 12:92,72,1/0,0,0 14:113,100,1/0,0,-6 15:68,100,1/0,0,-2" },
        { kStarterRoles, 7, 0.62f, 18, 4, 12, "0:71,82,1/0,0,1 2:84,100,1/0,0,0 4:74,100,1/0,0,0 6:76,100,1/0,0,0 8:74,70,1/0,0,0 12:72,100,1/0,0,10 14:74,71,1/0,0,10 15:86,62,1/0,0,4" },
        { mixed, 7, 0.9f, 4000000000u, 1, 14, "0:91,100,1/0,0,2 1:53,100,4/2,0,-2 2:104,100,1/0,0,0 3:59,100,2/2,0,0 5:66,59,2/1,0,-3 6:109,100,1/0,0,0 7:64,100,4/2,0,0 8:90,100,1/0,0,9 9:57,100,1/0,0,4 10:106,100,1/0,0,0 11:53,100,2/2,0,7 14:106,58,3/2,0,0 15:64,100,1/0,0,-3" },
        { mixed, 7, 0.9f, 4000000000u, 2, 16, "0:102,100,1/0,0,0 3:76,79,1/0,5,9 10:78,61,1/0,-2,4" },
        { mixed, 7, 0.9f, 4000000000u, 3, 12, "0:83,70,1/0,0,0 1:77,74,1/0,0,0 2:77,77,1/0,0,0 3:84,100,1/0,0,0 4:83,100,1/0,0,0 9:79,100,1/0,0,0 11:82,100,1/0,0,0 12:70,72,1/0,0,0 14:81,100,1/0,0,0 15:73,100,1/0,0,0" },
        { mixed, 7, 0.9f, 4000000000u, 4, 16, "7:92,100,1/0,0,0 11:74,100,1/0,0,0" },
        { mixed, 7, 0.9f, 4000000000u, 6, 16, "5:92,100,1/0,3,0 8:74,100,1/0,10,0" },
        // Drum & Bass at low complexity: bass notes, chord fallback, the input track stays empty
        { sparse, 4, 0.3f, 123456789u, 1, 16, "0:110,100,1/0,0,0 7:115,100,1/0,7,0 13:113,100,1/0,0,0" },
        { sparse, 4, 0.3f, 123456789u, 6, 16, "" },
        { sparse, 4, 0.3f, 123456789u, 7, 16, "9:92,100,1/0,0,0 14:74,100,1/0,0,0" },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Each case builds the whole pattern although it looks at one track, because the tracks
        // share one random sequence and a track's draws depend on the tracks before it.
        Pattern p;
        generateBeat (p, c.roles, c.style, c.complexity, c.seed);
        EXPECT_EQ (hitsText (p.tracks[c.track]), c.hits) << "style " << c.style << " seed " << c.seed << " track " << c.track;
        EXPECT_EQ (p.tracks[c.track].length, c.length) << "style " << c.style << " seed " << c.seed << " track " << c.track;
    }
}

TEST (BeatGenerator, DeterministicAndIndependentOfTheOldContents)
{
    // This pattern is generated into a fresh object and serves as the reference for everything
    // below.
    const Pattern a = generate (kStarterRoles, 3, 0.7f, 99u);

    // Each value set here differs from what the generator should leave behind. If it skipped
    // resetting one of these fields, even on a silent step or past step 16, the old value would
    // show up in the text comparison.
    Pattern dirty;
    dirty.length = 64;
    for (auto& track : dirty.tracks)
    {
        track.length = 64;
        track.speed = 7;
        track.playMode = bx::StepOrder::drunkWalk;
        for (auto& step : track.steps)
        {
            step.trig = 1;
            step.chance = 3;
            step.note = -24;
            step.lockCount = 2;
        }
    }
    generateBeat (dirty, kStarterRoles, 3, 0.7f, 99u);
    EXPECT_EQ (bxtest::patternText (dirty), bxtest::patternText (a));

    // Changing only the seed, or only the style, must change the outcome. This guards against an
    // argument being ignored, which the equality check above could not notice.
    EXPECT_NE (bxtest::patternText (generate (kStarterRoles, 3, 0.7f, 100u)), bxtest::patternText (a));
    EXPECT_NE (bxtest::patternText (generate (kStarterRoles, 4, 0.7f, 99u)), bxtest::patternText (a));
}

// Every style, several complexities and seeds, one track per lane: the rules that hold for any draw.
TEST (BeatGenerator, PerLaneRules)
{
    // Each role is placed at the index of the lane it should use: role 5 takes lane 2, the first 2
    // takes lane 3, the second 2 takes lane 4, and 4, 7 and 8 take lanes 5, 6 and 7. The order of
    // the two hats matters only in that the first one met gets lane 3.
    const int roles[8] = { 0, 1, 5, 2, 2, 4, 7, 8 };
    const int lanes[8] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    // These are the values of a step the generator has not filled in. Velocity and chance rest at
    // 100 and repeats at 1, not at 0.
    const auto isPlain = [] (const Step& s) {
        return s.trig == 0 && s.velocity == 100 && s.chance == 100 && s.condition == 0 && s.repeats == 1
               && s.repeatCurve == 0 && s.lockCount == 0 && s.note == 0 && s.microTiming == 0;
    };
    // The range checks below run only when a value differs from its default. These counters prove
    // that such values did occur, so the checks cannot pass just because nothing was tested.
    int chancesSeen = 0, repeatsSeen = 0, microSeen = 0, notesSeen = 0;

    for (int style = 0; style < 8; ++style)
        for (float complexity : { 0.0f, 0.3f, 0.55f, 0.62f, 1.0f })
            for (uint32_t seed = 0; seed < 40; ++seed)
            {
                // The loops give 8 x 5 x 40 = 1600 patterns. Complexity 0.55 is included because
                // it is the limit itself: lowered chances are allowed only strictly above it, so
                // at 0.55 each hit must still have chance 100.
                const Pattern p = generate (roles, style, complexity, seed);
                // A failed ASSERT leaves the whole test, which keeps one basic fault from being
                // reported for the remaining patterns.
                ASSERT_EQ (p.length, 16);
                SCOPED_TRACE ("style " + std::to_string (style) + " complexity " + std::to_string (complexity)
                              + " seed " + std::to_string (seed));
                for (int t = 0; t < kNumTracks; ++t)
                {
                    const int lane = lanes[t];
                    const char* digits = kBeatRhythms[style][lane];
                    const TrackSeq& track = p.tracks[t];
                    SCOPED_TRACE ("lane " + std::to_string (lane));

                    const int length = style == 7 && lane == 3 ? 14 : (style == 7 && lane == 5 ? 12 : 16);
                    EXPECT_EQ (track.length, length);
                    EXPECT_EQ (track.speed, 4);
                    EXPECT_EQ (track.playMode, 0);
                    for (int i = 16; i < kNumSteps; ++i)
                        EXPECT_TRUE (isPlain (track.steps[i])) << "step " << i;

                    int hits = 0;
                    for (int i = 0; i < 16; ++i)
                    {
                        const Step& s = track.steps[i];
                        const int d = digits[i] - '0';
                        // A "9" plays whatever the complexity and seed, which makes it the fixed
                        // skeleton of a rhythm.
                        if (d == 9)
                            EXPECT_EQ (s.trig, 1) << "step " << i;
                        if (s.trig == 0)
                        {
                            // A step that misses must be wholly default, so values drawn for a hit
                            // may not be left on a silent step.
                            EXPECT_TRUE (isPlain (s)) << "step " << i;
                            continue;
                        }
                        ++hits;
                        // A "0" is a hard rest. Neither a high complexity nor the fallback for an
                        // empty track may place a hit there.
                        EXPECT_NE (d, 0) << "step " << i;
                        EXPECT_GE (s.velocity, 25);
                        EXPECT_LE (s.velocity, 127);
                        EXPECT_EQ (s.condition, 0);
                        EXPECT_EQ (s.lockCount, 0);

                        if (s.chance != 100)
                        {
                            ++chancesSeen;
                            // Only the weaker digits may become uncertain, and only above the
                            // limit, so the "9"s keep chance 100 even at complexity 1.0.
                            EXPECT_TRUE (d != 9 && complexity > 0.55f) << "step " << i;
                            EXPECT_GE (s.chance, 55);
                            EXPECT_LE (s.chance, 89);
                        }
                        if (s.repeats != 1)
                        {
                            ++repeatsSeen;
                            // Repeats belong to the first hat's lane in Trap (6) and IDM (7). Hats
                            // that fall through to the cymbal lane get none.
                            EXPECT_TRUE (lane == 3 && (style == 6 || style == 7)) << "step " << i;
                            EXPECT_GE (s.repeats, 2);
                            EXPECT_LE (s.repeats, 4);
                            EXPECT_TRUE (s.repeatCurve == 1 || s.repeatCurve == 2);
                        }
                        else
                        {
                            EXPECT_EQ (s.repeatCurve, 0);
                        }
                        if (s.microTiming != 0)
                        {
                            ++microSeen;
                            // Only IDM moves hits off the grid, by at most 10 either way, and its
                            // "9"s stay exactly in place.
                            EXPECT_TRUE (style == 7 && d != 9) << "step " << i;
                            EXPECT_GE (s.microTiming, -10);
                            EXPECT_LE (s.microTiming, 10);
                        }
                        if (s.note != 0)
                        {
                            ++notesSeen;
                            EXPECT_TRUE (lane == 6 || lane == 7) << "step " << i;
                            EXPECT_NE (std::find (std::begin (kBeatNotes), std::end (kBeatNotes), s.note), std::end (kBeatNotes));
                            // The bass opens the bar on note 0, whatever the seed. The chord lane
                            // has no such rule here.
                            EXPECT_FALSE (lane == 6 && i == 0);
                        }
                    }
                    // Every lane has a non-zero digit, so every track plays at least once.
                    EXPECT_GT (hits, 0);
                }
            }

    EXPECT_GT (chancesSeen, 0);
    EXPECT_GT (repeatsSeen, 0);
    EXPECT_GT (microSeen, 0);
    EXPECT_GT (notesSeen, 0);
}

// Hit rates over many seeds: digit d plays with d / 9 x (1.4 c + 0.3), capped at 0.95.
TEST (BeatGenerator, HitProbabilities)
{
    // Role 10 draws nothing and stays empty, so track 0 has the random sequence to itself and its
    // rates are not mixed with other lanes.
    const int roles[8] = { 2, 10, 10, 10, 10, 10, 10, 10 }; // one hat: Techno lane 3 is "6363..."
    // clang-format off
    const struct { float complexity; float rateOf6; float rateOf3; } cases[] = {
        { 0.0f, 0.2f, 0.1f },
        { 0.5f, 0.6667f, 0.3333f },
        { 1.0f, 0.95f, 0.5667f },
    };
    // clang-format on
    const int seeds = 3000;
    // Worked through for digit 6: complexity 0 gives 6/9 x 0.3 = 0.2, complexity 0.5 gives 6/9 x
    // 1.0 = 0.6667, and complexity 1 gives 6/9 x 1.7 = 1.133, which the cap cuts to 0.95. Digit 3
    // at complexity 1 gives 0.5667 and stays below the cap.
    for (const auto& c : cases)
    {
        // Even steps hold the sixes and odd steps the threes, eight of each per pattern, so each
        // rate rests on 24000 steps. The fallback matters most at complexity 0, where about 7 in
        // 100 tracks miss completely. Two extra hits on each of those lift the rate of the sixes
        // by roughly 0.018, still inside the 0.025 allowed.
        int sixes = 0, threes = 0;
        for (int seed = 0; seed < seeds; ++seed)
        {
            const Pattern p = generate (roles, 0, c.complexity, static_cast<uint32_t> (seed));
            for (int i = 0; i < 16; ++i)
                (i % 2 == 0 ? sixes : threes) += p.tracks[0].steps[i].trig;
        }
        // Loose bounds: the fallback adds hits to tracks that miss entirely, and a hit's extra
        // draws make the next step's draw slightly correlated with this one.
        EXPECT_NEAR (sixes / (8.0 * seeds), c.rateOf6, 0.025) << "complexity " << c.complexity;
        EXPECT_NEAR (threes / (8.0 * seeds), c.rateOf3, 0.025) << "complexity " << c.complexity;
    }
}

TEST (BeatGenerator, InputTracksStayEmptyAndDrawNothing)
{
    // Tracks 1 to 7 here have the same roles, in the same order, as tracks 0 to 6 of the second
    // list. Were the input track to use up even one random number, the tracks after it would shift
    // in the sequence and differ.
    const int withInput[8] = { 10, 0, 1, 2, 3, 4, 7, 8 };
    // The closing role 5 only fills the eighth place. Its track is not compared.
    const int without[8] = { 0, 1, 2, 3, 4, 7, 8, 5 };
    for (int style : { 0, 6, 7 })
    {
        const Pattern a = generate (withInput, style, 0.8f, 1234u);
        const Pattern b = generate (without, style, 0.8f, 1234u);
        EXPECT_EQ (bxtest::trackText (a.tracks[0]), bxtest::trackText (TrackSeq {})) << "style " << style;
        for (int t = 1; t < kNumTracks; ++t)
            EXPECT_EQ (bxtest::trackText (a.tracks[t]), bxtest::trackText (b.tracks[t - 1])) << "style " << style << " track " << t;
    }
}

TEST (BeatGenerator, FirstHatTakesTheHatLaneLaterHatsTheCymbalLane)
{
    const int roles[8] = { 2, 2, 2, 10, 10, 10, 10, 10 };
    // Role 3 asks for the cymbal lane directly, with no hat in the list, so its layout shows that
    // later hats really share that lane.
    const int cymbal[8] = { 10, 3, 10, 10, 10, 10, 10, 10 };

    // Techno's cymbal lane holds only "9"s, so later hats play exactly those.
    const Pattern techno = generate (roles, 0, 0.62f, 5u);
    EXPECT_EQ (bxtest::trigLayout (techno.tracks[1]), "..x...x...x...x.");
    EXPECT_EQ (bxtest::trigLayout (techno.tracks[2]), "..x...x...x...x.");
    EXPECT_EQ (bxtest::trigLayout (generate (cymbal, 0, 0.62f, 5u).tracks[1]), "..x...x...x...x.");

    // Only the first hat gets the IDM hat length.
    const Pattern idm = generate (roles, 7, 0.62f, 5u);
    EXPECT_EQ (idm.tracks[0].length, 14);
    EXPECT_EQ (idm.tracks[1].length, 16);
    EXPECT_EQ (idm.tracks[2].length, 16);
}

TEST (BeatGenerator, UnlistedRolesUseThePercLane)
{
    // Role 6 is the reference for the perc lane. IDM is a demanding style to compare in, since it
    // adds the 12-step length and micro-timing to the hits.
    const int perc[8] = { 6, 6, 6, 6, 6, 6, 6, 6 };
    const std::string expected = bxtest::patternText (generate (perc, 7, 0.7f, 77u));
    // The values cover roles without a lane of their own, the neighbours just outside the range
    // and both integer limits, so the role must not be used as an index unchecked. Role 10 is
    // absent because it means an input track.
    for (int role : { 4, 9, -1, 11, INT_MIN, INT_MAX })
    {
        const int roles[8] = { role, role, role, role, role, role, role, role };
        EXPECT_EQ (bxtest::patternText (generate (roles, 7, 0.7f, 77u)), expected) << "role " << role;
    }
}

TEST (BeatGenerator, OutOfRangeArguments)
{
    const auto text = [] (int style, float complexity, uint32_t seed) { return bxtest::patternText (generate (kStarterRoles, style, complexity, seed)); };

    // Styles clamp before they seed the random sequence.
    EXPECT_EQ (text (-3, 0.5f, 42u), text (0, 0.5f, 42u));
    EXPECT_EQ (text (INT_MIN, 0.5f, 42u), text (0, 0.5f, 42u));
    EXPECT_EQ (text (12, 0.5f, 42u), text (7, 0.5f, 42u));
    EXPECT_EQ (text (INT_MAX, 0.5f, 42u), text (7, 0.5f, 42u));

    // Complexity below 0 (or not a number) leaves only the "9"s, or the fallback hits where a lane has none.
    for (float complexity : { -1.0f, -100.0f, std::numeric_limits<float>::quiet_NaN() })
        for (int style = 0; style < 8; ++style)
        {
            const Pattern p = generate (kStarterRoles, style, complexity, 7u);
            // The lane each track of kStarterRoles uses; tracks 3 and 4 both play the perc lane.
            // The list must be changed together with kStarterRoles.
            const int lanes[8] = { 0, 1, 3, 5, 5, 7, 2, 4 };
            for (int t = 0; t < kNumTracks; ++t)
            {
                const std::string digits = kBeatRhythms[style][lanes[t]];
                const bool hasNine = digits.find ('9') != std::string::npos;
                std::string nines;
                for (char d : digits)
                    nines += d == '9' ? 'x' : '.';
                const std::string layout = bxtest::trigLayout (p.tracks[t]);
                if (hasNine)
                {
                    EXPECT_EQ (layout, nines) << "style " << style << " track " << t;
                }
                else
                {
                    // With no "9" to play, the track falls back to its highest digit, on at most
                    // two steps. In "6363636363636363" that digit is 6, found eight times, so
                    // exactly two of those eight steps play. If it occurs only once, one hit is
                    // expected.
                    const char strongest = *std::max_element (digits.begin(), digits.end());
                    const auto count = std::count (layout.begin(), layout.end(), 'x');
                    const auto strongCount = std::count (digits.begin(), digits.end(), strongest);
                    EXPECT_EQ (count, std::min<long> (2, strongCount)) << "style " << style << " track " << t;
                    for (int i = 0; i < 16; ++i)
                        if (layout[i] == 'x')
                            EXPECT_EQ (digits[i], strongest) << "style " << style << " track " << t;
                }
                // At these complexities a fallback hit is as plain as a "9": full chance and a
                // single repeat, even in Trap and IDM.
                for (const auto& s : p.tracks[t].steps)
                    EXPECT_TRUE (s.chance == 100 && s.repeats == 1);
            }
        }
}

// The draw that gives exactly 1.0 does not silence a "9": this seed makes the very first draw
// (Techno, kick, step 1) come out as 1.0.
TEST (BeatGenerator, NinePlaysOnADrawOfOne)
{
    // The seed is tied to the generator's random sequence. If the way it is seeded or the order of
    // its draws changes, this test can still pass without ever meeting a draw of 1.0, and it then
    // needs a new seed.
    const Pattern p = generate (kStarterRoles, 0, 0.62f, 3132362187u);
    EXPECT_EQ (bxtest::trigLayout (p.tracks[0]), "x...x...x...x...");
}
} // namespace
