/*
 * Checks what freshly built project data contains and that copying it loses nothing. The
 * compile-time assertions require projects, patterns and kits to be copyable byte by byte, which a
 * member such as a string or vector would break. The runtime tests then read the default fields
 * one by one, or compare whole tracks and patterns through the text forms from PatternText.
 */
#include "model/Project.h"

#include "model/PatternText.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace
{
// Copies by assignment must be safe: no pointers or owned resources anywhere in the project.
static_assert (std::is_trivially_copyable_v<bx::Project>);
static_assert (std::is_trivially_copyable_v<bx::Pattern>);
static_assert (std::is_trivially_copyable_v<bx::Kit>);

TEST (ProjectModel, DefaultStepIsOffButKeepsPlayableValues)
{
    const bx::Step s;
    EXPECT_EQ (s.trig, 0);
    EXPECT_EQ (s.velocity, 100); // switching it on plays at 100
    EXPECT_EQ (s.chance, 100);
    EXPECT_EQ (s.condition, 0);
    EXPECT_EQ (s.repeats, 1);
    EXPECT_EQ (s.repeatCurve, 0);
    EXPECT_EQ (s.lockCount, 0);
    EXPECT_EQ (s.note, 0);
    EXPECT_EQ (s.microTiming, 0);
    for (const auto& lock : s.locks)
    {
        EXPECT_EQ (lock.param, 0);
        EXPECT_EQ (lock.value, 0.0f);
    }
    EXPECT_TRUE (s.isEmpty());
}

TEST (ProjectModel, TriglessLockIsNotEmpty)
{
    bx::Step s;
    // The trigger stays 0, so the lock count alone has to make the step count as used.
    s.lockCount = 2;
    EXPECT_FALSE (s.isEmpty());

    bx::Step hit;
    hit.trig = 1;
    EXPECT_FALSE (hit.isEmpty());
}

TEST (ProjectModel, DefaultProjectIsAnEmptyShell)
{
    auto project = std::make_unique<bx::Project>();

    for (const auto& pattern : project->patterns)
    {
        // ASSERT ends the test at the first wrong default, so one broken initialiser does not
        // report again for each pattern and track.
        ASSERT_EQ (pattern.length, 16);
        for (const auto& track : pattern.tracks)
        {
            ASSERT_EQ (track.length, 16);
            ASSERT_EQ (track.speed, 4);
            ASSERT_EQ (track.playMode, 0);
            ASSERT_EQ (bxtest::trackText (track), "len16 spd4 mode0"); // every step default
        }
    }

    for (const auto& kit : project->kits)
    {
        for (const auto& trackValues : kit.values)
            for (float v : trackValues)
                ASSERT_EQ (v, 0.0f);
        for (char c : kit.name)
            ASSERT_EQ (c, 0);
    }

    for (const auto& song : project->songs)
    {
        ASSERT_EQ (song.length, 0);
        for (const auto& slot : song.slots)
        {
            ASSERT_EQ (slot.pattern, 0);
            ASSERT_EQ (slot.repeats, 1);
        }
    }

    for (auto entry : project->chain)
        EXPECT_EQ (entry, 0);
    EXPECT_EQ (project->chainLength, 0);
}

TEST (ProjectModel, PatternCopyIncludesStepsPastTheTrackLength)
{
    auto source = std::make_unique<bx::Pattern>();
    // Step 40 lies past this length of 8, and step 63 of track 7 lies past the default length of
    // 16. A copy that stopped at the track length would lose both.
    source->tracks[3].length = 8;
    source->tracks[3].steps[40].trig = 1;
    source->tracks[3].steps[40].velocity = 33;
    source->tracks[3].steps[40].lockCount = 1;
    source->tracks[3].steps[40].locks[0] = { 23, 440.0f };
    source->tracks[7].steps[63].note = -5;

    auto copy = std::make_unique<bx::Pattern>();
    *copy = *source;
    EXPECT_EQ (bxtest::patternText (*copy), bxtest::patternText (*source));
    // Read directly as well, so a lost lock value is noticed even if the text form were to leave
    // it out.
    EXPECT_EQ (copy->tracks[3].steps[40].locks[0].value, 440.0f);
}

TEST (ProjectModel, SampleDataDefaults)
{
    // Sample data owns containers, so it is not among the types asserted to be trivially copyable
    // above.
    const bx::SampleData sample;
    EXPECT_TRUE (sample.samples.empty());
    EXPECT_EQ (sample.sampleRate, 48000.0);
    EXPECT_TRUE (sample.name.isEmpty());
    EXPECT_TRUE (sample.path.isEmpty());
    EXPECT_TRUE (sample.slices.empty());
}
} // namespace
