/*
 * Checks the factory kits that makeFactoryKit builds and the complete contents that
 * setProjectDefaults gives a new project. The first tests build single kits and compare names and
 * values with literal tables, descriptor defaults and instrument models. The fixture in the second
 * half puts leftovers into a project before setting its defaults, and its tests then compare the
 * result with freshly built factory kits and generateBeat output. The two halves therefore lean on
 * each other: the project tests show that the right kit or pattern is in the right place, while
 * the kit tests here and the generator's own tests pin the actual values.
 */
#include "model/BeatGenerator.h"
#include "model/FactoryKits.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "model/Project.h"
#include "tests/model/PatternText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace
{
using namespace bx;

Kit factoryKit (int index)
{
    Kit kit;
    makeFactoryKit (kit, index);
    return kit;
}

// Tracks are numbered from 1 here, like the host's t1 to t8, while the array counts from 0.
// Passing 0 would read in front of the array.
float kitValue (const Kit& kit, int trackNumber, int param)
{
    return kit.values[trackNumber - 1][param];
}

// Names are not compared. The floats are compared exactly, and since NaN is unequal even to
// itself, a kit with a NaN left in it never counts as the same.
bool sameValues (const Kit& a, const Kit& b)
{
    for (int t = 0; t < kNumTracks; ++t)
        for (int p = 0; p < kNumTrackParams; ++p)
            if (a.values[t][p] != b.values[t][p])
                return false;
    return true;
}

// Plain names show the index plus one, so 63 becomes "Kit 64" and -1 becomes "Kit 0". The lowest
// int gives -2147483647, which shows that adding one is harmless at that end; it is written as a
// subtraction because 2147483648 does not fit an int.
TEST (FactoryKits, NamesOfNamedAndPlainKits)
{
    // clang-format off
    const struct { int index; const char* name; } cases[] = {
        { 0, "Quenbrel" }, { 1, "Quenbrel B" }, { 2, "Classic Eight" }, { 3, "Classic Nine" },
        { 4, "House Wax" }, { 5, "Electro FM" }, { 6, "Wood & Skin" }, { 7, "Glitch Lab" },
        { 8, "Kit 9" }, { 63, "Kit 64" }, { 1000, "Kit 1001" }, { 1063, "Kit 1064" },
        { -1, "Kit 0" }, { -2147483647 - 1, "Kit -2147483647" },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        Kit kit;
        // Filling the field with 'Z' makes any byte that is not written show up in the loop below.
        std::memset (kit.name, 'Z', sizeof (kit.name));
        makeFactoryKit (kit, c.index);
        EXPECT_STREQ (kit.name, c.name) << "index " << c.index;
        // The whole name field is cleared, not just terminated.
        for (size_t i = std::strlen (c.name); i < sizeof (kit.name); ++i)
            EXPECT_EQ (kit.name[i], 0) << "index " << c.index << " byte " << i;
    }
}

// Kit indices count from 0 and tracks from 1. Values must match exactly, with no tolerance. Where
// an override sets only some parameters of a group, the others keep their defaults: track 5 of kit
// 7 sets lfodest, lfoamt and lfowave but keeps lfomode at 1, while track 3 of kit 1 sets lfomode
// to 0.
TEST (FactoryKits, TableValuesAndOverrides)
{
    // clang-format off
    const struct { int kit; int track; int param; float value; } cases[] = {
        // kit 0: the host defaults of t1_inst .. t8_inst
        { 0, 1, TrackParam::inst, 12.0f }, { 0, 2, TrackParam::inst, 4.0f }, { 0, 3, TrackParam::inst, 26.0f },
        { 0, 4, TrackParam::inst, 9.0f }, { 0, 5, TrackParam::inst, 38.0f }, { 0, 6, TrackParam::inst, 21.0f },
        { 0, 7, TrackParam::inst, 5.0f }, { 0, 8, TrackParam::inst, 6.0f },
        { 0, 1, TrackParam::vol, 0.82f }, { 0, 4, TrackParam::pan, -0.25f }, { 0, 4, TrackParam::fx2, 0.25f },
        { 0, 8, TrackParam::decay, 0.72f }, { 0, 8, TrackParam::fx1, 0.1f },
        // kit 1: row values, then the overrides
        { 1, 1, TrackParam::mut, 3.0f }, { 1, 1, TrackParam::pitch, -2.0f }, { 1, 1, TrackParam::decay, 0.62f },
        { 1, 1, TrackParam::layinst, 2.0f }, { 1, 1, TrackParam::laylevel, 0.55f }, { 1, 1, TrackParam::laypitch, -5.0f },
        { 1, 2, TrackParam::instype, 2.0f }, { 1, 2, TrackParam::insamt, 0.35f },
        { 1, 3, TrackParam::lfoamt, 0.45f }, { 1, 3, TrackParam::lfowave, 24.0f }, { 1, 3, TrackParam::lfosync, 8.0f },
        { 1, 3, TrackParam::lfodest, 2.0f }, { 1, 3, TrackParam::lfomode, 0.0f }, { 1, 8, TrackParam::pitch, 3.0f },
        { 2, 1, TrackParam::inst, 1.0f }, { 2, 1, TrackParam::hold, 0.05f }, { 2, 8, TrackParam::mut, 11.0f },
        { 3, 1, TrackParam::drive, 0.25f }, { 3, 2, TrackParam::layinst, 6.0f }, { 3, 2, TrackParam::laylevel, 0.35f },
        { 3, 6, TrackParam::pitch, 7.0f }, { 3, 8, TrackParam::inst, 7.0f },
        { 4, 4, TrackParam::inst, 40.0f }, { 4, 8, TrackParam::inst, 11.0f },
        { 5, 3, TrackParam::lfodest, 9.0f }, { 5, 3, TrackParam::lfoamt, 0.5f }, { 5, 3, TrackParam::lfowave, 1.0f },
        { 5, 3, TrackParam::lfosync, 5.0f }, { 5, 3, TrackParam::lfomode, 0.0f }, { 5, 8, TrackParam::inst, 36.0f },
        { 6, 1, TrackParam::inst, 38.0f }, { 6, 1, TrackParam::mut, 1.0f }, { 6, 1, TrackParam::pitch, -12.0f },
        { 6, 1, TrackParam::fx1, 0.05f }, { 6, 7, TrackParam::pan, -0.15f },
        { 7, 3, TrackParam::lfoamt, 0.6f }, { 7, 3, TrackParam::lfowave, 25.0f }, { 7, 3, TrackParam::lfosync, 4.0f },
        { 7, 4, TrackParam::instype, 5.0f }, { 7, 4, TrackParam::insamt, 0.45f },
        { 7, 5, TrackParam::lfodest, 1.0f }, { 7, 5, TrackParam::lfoamt, 0.2f }, { 7, 5, TrackParam::lfowave, 13.0f },
        // parameters an override leaves alone keep their descriptor defaults
        { 7, 5, TrackParam::lfosync, 6.0f }, { 7, 5, TrackParam::lfomode, 1.0f }, { 1, 2, TrackParam::insparam, 0.5f },
        { 7, 8, TrackParam::inst, 20.0f }, { 7, 8, TrackParam::mut, 9.0f },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (kitValue (factoryKit (c.kit), c.track, c.param), c.value)
            << "kit " << c.kit << " track " << c.track << " " << trackParamDescriptor (c.param).id;
}

TEST (FactoryKits, MacrosStartAtTheModelDefaults)
{
    // Slicer's macros are unipolar with defaults 0, 1 and 0.67; Kick FM's are centred.
    const Kit glitch = factoryKit (7);
    // Literal values are checked first, because the loop below reads its expected values from the
    // model table and would follow any change made there.
    EXPECT_EQ (kitValue (glitch, 6, TrackParam::a), 0.0f);
    EXPECT_EQ (kitValue (glitch, 6, TrackParam::b), 1.0f);
    EXPECT_EQ (kitValue (glitch, 6, TrackParam::c), 0.67f);

    for (int k = 0; k < 8; ++k)
    {
        const Kit kit = factoryKit (k);
        for (int t = 0; t < kNumTracks; ++t)
        {
            // The instrument is stored as a float like the other parameters and must be cast back
            // to pick the model. Macro defaults come from whichever model the track holds, so
            // changing a kit's instrument needs no change in this loop.
            const auto& model = instrumentModel (static_cast<int> (kit.values[t][TrackParam::inst]));
            EXPECT_EQ (kit.values[t][TrackParam::a], model.macros[0].defaultValue) << k << "/" << t;
            EXPECT_EQ (kit.values[t][TrackParam::b], model.macros[1].defaultValue) << k << "/" << t;
            EXPECT_EQ (kit.values[t][TrackParam::c], model.macros[2].defaultValue) << k << "/" << t;
        }
    }
}

// The tone flag stands for four values that go together. Bass and chord tracks get hold 0.08,
// cutoff 2600, filter envelope 0.35 and resonance 0.25; other tracks get 0, 20000, 0 and 0.1. The
// choke rule is separate and applies to the hats, Shaker included.
TEST (FactoryKits, RoleAndFamilyRules)
{
    // clang-format off
    const struct { int kit; int track; float choke; bool tone; } cases[] = {
        // kit 0: hats choke, the chord track gets the bass/chord filter
        { 0, 1, 0, false }, { 0, 2, 0, false }, { 0, 3, 1, false }, { 0, 4, 0, false },
        { 0, 5, 0, false }, { 0, 6, 0, true }, { 0, 7, 0, false }, { 0, 8, 1, false },
        // House Wax: Hat Analog and Shaker choke, WT Stab and Bass Analog get the filter
        { 4, 3, 1, false }, { 4, 5, 1, false }, { 4, 6, 0, true }, { 4, 8, 0, true }, { 4, 4, 0, false },
        // Electro FM: FM Hat chokes, FM Bell is perc, FM Bass is bass
        { 5, 3, 1, false }, { 5, 6, 0, false }, { 5, 8, 0, true },
        // Wood & Skin: Pluck is a chord model
        { 6, 6, 0, true },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const Kit kit = factoryKit (c.kit);
        SCOPED_TRACE ("kit " + std::to_string (c.kit) + " track " + std::to_string (c.track));
        EXPECT_EQ (kitValue (kit, c.track, TrackParam::choke), c.choke);
        EXPECT_EQ (kitValue (kit, c.track, TrackParam::hold), c.tone ? 0.08f : 0.0f);
        EXPECT_EQ (kitValue (kit, c.track, TrackParam::cutoff), c.tone ? 2600.0f : 20000.0f);
        EXPECT_EQ (kitValue (kit, c.track, TrackParam::fltenv), c.tone ? 0.35f : 0.0f);
        EXPECT_EQ (kitValue (kit, c.track, TrackParam::res), c.tone ? 0.25f : 0.1f);
    }

    // Slicer (Sample family, first voice parameter 1) plays slot 1.
    EXPECT_EQ (kitValue (factoryKit (7), 6, TrackParam::sample), 0.0f);
    // Pins the model value that the check above relies on, so a change to model 47 is noticed
    // here. The slot itself is stored from zero, which is why slot 1 reads as 0.
    EXPECT_EQ (instrumentModel (47).params[SampleParam::mode], 1.0f);
}

TEST (FactoryKits, UntouchedParametersKeepDescriptorDefaults)
{
    // The parameters a kit sets from its table row or from the instrument's macros. If a kit row
    // gains another parameter, it must be added here, or the loop will expect its descriptor
    // default.
    const int rowParams[] = { TrackParam::inst, TrackParam::mut, TrackParam::a, TrackParam::b, TrackParam::c,
                              TrackParam::pitch, TrackParam::decay, TrackParam::vol, TrackParam::pan,
                              TrackParam::fx1, TrackParam::fx2 };
    const Kit kit = factoryKit (0);
    for (int p = 0; p < kNumTrackParams; ++p)
    {
        if (std::find (std::begin (rowParams), std::end (rowParams), p) != std::end (rowParams))
            continue;
        // Track 1 (Kick FM) is neither hat, bass, chord nor sample.
        EXPECT_EQ (kit.values[0][p], trackParamDescriptor (p).defaultValue) << trackParamDescriptor (p).id;
    }
}

TEST (FactoryKits, PlainKitsSoundLikeKitZeroAndOverwriteEverything)
{
    const Kit zero = factoryKit (0);
    for (int index : { 8, 63, 1000, 1063, -1 })
    {
        Kit kit;
        // With each float a NaN, a single parameter that makeFactoryKit fails to write makes
        // sameValues return false. A kit built in fresh memory could hide such a gap.
        std::memset (&kit, 0xFF, sizeof (kit)); // NaN everywhere
        makeFactoryKit (kit, index);
        EXPECT_TRUE (sameValues (kit, zero)) << "index " << index;
    }

    // The named kits with overrides differ from the plain one.
    EXPECT_FALSE (sameValues (factoryKit (1), zero));
    // Index 1007 must give the plain sound and not that of kit 7, so the named kits may not be
    // found by cutting a large index down.
    EXPECT_FALSE (sameValues (factoryKit (7), factoryKit (1007)));

    // The same check for a named kit, where the values come from its own row and overrides instead
    // of the plain kit's.
    Kit dirty;
    std::memset (&dirty, 0xFF, sizeof (dirty));
    makeFactoryKit (dirty, 3);
    EXPECT_TRUE (sameValues (dirty, factoryKit (3)));
}

// The lookup is exact and respects case. An unknown, empty or null name gives 1, which is also the
// value of "Kick Analog", so a caller cannot tell a misspelt name from that instrument.
TEST (FactoryKits, LayerInstrumentValue)
{
    // clang-format off
    const struct { const char* name; float value; } cases[] = {
        { "Kick Analog", 1.0f }, { "Kick Boom", 2.0f }, { "Clap Analog", 6.0f }, { "Audio Input", 50.0f },
        { "kick boom", 1.0f }, { "No Such Model", 1.0f }, { "", 1.0f }, { nullptr, 1.0f },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (layerInstrumentValue (c.name), c.value) << (c.name != nullptr ? c.name : "(null)");
}

// ---------------------------------------------------------------------------------------------

class NewProjectContents : public ::testing::Test
{
protected:
    // Runs before each test, so each one starts with its own project that held leftovers before
    // the defaults were set. The leftovers must come first, or the tests could not tell cleared
    // data from data that was never there.
    void SetUp() override
    {
        project = std::make_unique<Project>();
        // SongsAndChain expects these fives to survive. Comparing an entry with 5 works only while
        // an entry is one byte wide, because memset fills single bytes.
        std::memset (project->chain, 5, sizeof (project->chain));
        project->chainLength = 9;
        project->songs[3].length = 7;
        // A stray hit in a pattern beyond the eight starters. StarterPatterns finds it if the
        // defaults fail to reset pattern 40.
        project->patterns[40].tracks[2].steps[50].trig = 1;
        setProjectDefaults (*project);
    }

    std::unique_ptr<Project> project;
};

TEST_F (NewProjectContents, KitsAreTheFactoryKits)
{
    for (int i = 0; i < kNumKits; ++i)
    {
        const Kit expected = factoryKit (i);
        EXPECT_TRUE (sameValues (project->kits[i], expected)) << "kit " << i;
        // Comparing the whole field, not just the text, also covers the zero bytes after the name.
        EXPECT_EQ (std::memcmp (project->kits[i].name, expected.name, sizeof (expected.name)), 0) << "kit " << i;
    }
    // Both sides of the loop come from makeFactoryKit, so two literal names are checked as well.
    EXPECT_STREQ (project->kits[8].name, "Kit 9");
    EXPECT_STREQ (project->kits[63].name, "Kit 64");
}

TEST_F (NewProjectContents, StarterPatterns)
{
    const std::string plainPattern = bxtest::patternText (Pattern {});
    for (int i = 8; i < kNumPatterns; ++i)
        EXPECT_EQ (bxtest::patternText (project->patterns[i]), plainPattern) << "pattern " << i;

    for (int i = 0; i < 8; ++i)
    {
        Pattern expected;
        // For pattern 0 this means style 0 with seed 11, and for pattern 7 style 7 with seed 18.
        // The arguments must match those in setProjectDefaults, or nearly every comparison here
        // fails.
        generateBeat (expected, kStarterRoles, i, 0.62f, static_cast<uint32_t> (i + 11));
        for (int t = 0; t < kNumTracks; ++t)
        {
            // Only the snare and chord tracks of the first pattern are changed by hand after
            // generation, and HandSetStepsOfPatternOne covers them. The other six tracks must
            // still equal the generator's output.
            if (i == 0 && (t == 1 || t == 5))
                continue; // hand-set below
            EXPECT_EQ (bxtest::trackText (project->patterns[i].tracks[t]), bxtest::trackText (expected.tracks[t]))
                << "pattern " << i << " track " << t;
        }
        EXPECT_EQ (project->patterns[i].length, 16);
    }

    // Kick layouts of "Techno" and "IDM" as generated.
    EXPECT_EQ (bxtest::trigLayout (project->patterns[0].tracks[0]), "x...x...x...x...");
    EXPECT_EQ (bxtest::trigLayout (project->patterns[7].tracks[0]), "x...............");
    EXPECT_EQ (project->patterns[7].tracks[2].length, 14);
}

TEST_F (NewProjectContents, HandSetStepsOfPatternOne)
{
    const TrackSeq& chords = project->patterns[0].tracks[5];
    // Eleven characters and 53 dots make up the 64 steps. The generator puts chord hits at indices
    // 0 and 12 for this style and seed, so the hand-set part has to clear the track before writing
    // its own two.
    EXPECT_EQ (bxtest::trigLayout (chords, kNumSteps), std::string ("...x......x") + std::string (53, '.'));

    const std::string plain = bxtest::stepText (Step {});
    for (int i = 0; i < kNumSteps; ++i)
        if (i != 3 && i != 10)
            EXPECT_EQ (bxtest::stepText (chords.steps[i]), plain) << "step " << i;

    // Step variables are named by position counted from one, so this is index 3. Fields not set
    // here must have their default values in the project too.
    Step four;
    four.trig = 1;
    four.velocity = 92;
    EXPECT_EQ (bxtest::stepText (chords.steps[3]), bxtest::stepText (four));

    // Index 10 carries a note and one parameter lock. The lock's fx2 value applies to this step
    // and is separate from the value stored in the kit.
    Step eleven;
    eleven.trig = 1;
    eleven.velocity = 84;
    eleven.note = 3;
    eleven.lockCount = 1;
    eleven.locks[0].param = TrackParam::fx2;
    eleven.locks[0].value = 0.6f;
    EXPECT_EQ (bxtest::stepText (chords.steps[10]), bxtest::stepText (eleven));

    // The snare roll is written over whatever the generator left at step 15.
    Pattern generated;
    generateBeat (generated, kStarterRoles, 0, 0.62f, 11u);
    // Copying the generated step first means that fields the roll does not set, such as chance and
    // note, are expected to stay as generated.
    Step roll = generated.tracks[1].steps[14];
    roll.trig = 1;
    roll.velocity = 96;
    roll.condition = bx::TrigCondition::fill;
    roll.repeats = 3;
    roll.repeatCurve = bx::RepeatCurve::rampUp;
    // The rest of the track must be untouched. The generator's own snare hit at index 15 therefore
    // stays and directly follows the roll at index 14.
    TrackSeq expectedSnare = generated.tracks[1];
    expectedSnare.steps[14] = roll;
    EXPECT_EQ (bxtest::trackText (project->patterns[0].tracks[1]), bxtest::trackText (expectedSnare));
}

TEST_F (NewProjectContents, SongsAndChain)
{
    const Song& first = project->songs[0];
    EXPECT_EQ (first.length, 4);
    // Each pair is a pattern, counted from zero, and its repeats. The song plays patterns 0, 0, 1,
    // 0 and 2, five passes from four slots.
    const int slots[4][2] = { { 0, 2 }, { 1, 1 }, { 0, 1 }, { 2, 1 } };
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ (first.slots[s].pattern, slots[s][0]) << "slot " << s;
        EXPECT_EQ (first.slots[s].repeats, slots[s][1]) << "slot " << s;
    }
    // An unused slot still holds valid values, pattern 0 played once, so its repeat count is 1 and
    // not 0.
    for (int s = 4; s < kMaxSongSlots; ++s)
        EXPECT_TRUE (first.slots[s].pattern == 0 && first.slots[s].repeats == 1) << "slot " << s;

    for (int i = 1; i < kNumSongs; ++i)
    {
        // Song 3 was given length 7 in SetUp, so this also shows that old song lengths are reset.
        EXPECT_EQ (project->songs[i].length, 0) << "song " << i;
        for (const auto& slot : project->songs[i].slots)
            EXPECT_TRUE (slot.pattern == 0 && slot.repeats == 1) << "song " << i;
    }

    // The chain is emptied, its entries are left as they were.
    EXPECT_EQ (project->chainLength, 0);
    for (auto entry : project->chain)
        EXPECT_EQ (entry, 5);
}

TEST_F (NewProjectContents, EveryNewProjectIsIdentical)
{
    // This project is built without the leftovers that SetUp adds, so equality also shows that the
    // patterns and kit values do not depend on what the project held before. Kit names, songs and
    // the chain are not compared here.
    auto other = std::make_unique<Project>();
    setProjectDefaults (*other);
    for (int i = 0; i < kNumPatterns; ++i)
        ASSERT_EQ (bxtest::patternText (other->patterns[i]), bxtest::patternText (project->patterns[i])) << i;
    for (int i = 0; i < kNumKits; ++i)
        ASSERT_TRUE (sameValues (other->kits[i], project->kits[i])) << i;
}
} // namespace
