/*
 * Pins down the instrument catalogue: lookup by index and by name, family and mutation names,
 * level trims, base parameters and macro slots. Tables of expected rows drive the checks, and
 * loops over index ranges hold entries without a row of their own to the general rules. Tables
 * keyed by model name turn the name into an index with findInstrumentModel, then read the entry
 * through instrumentModel. The first answers -1 for an unknown name while the second clamps any
 * index, so a failed lookup has to be caught between the two calls.
 */
#include "model/Instruments.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

namespace
{

using bx::InstrumentRole;
using bx::ModelFamily;

// Out-of-range indices resolve to the nearest end instead of failing: -3 reads entry 0, and 50 or
// 1000 reads entry 49, the last one. Rows 48 and 49 show that the upper clamp does not swallow the
// entry before it.
TEST (InstrumentsTest, IndexLookupClampsToTheCatalogue)
{
    // clang-format off
    const struct { int index; const char* name; } cases[] = {
        { -3, "Kick Analog" }, { -1, "Kick Analog" }, { 0, "Kick Analog" }, { 1, "Kick Boom" },
        { 48, "Stretch" },     { 49, "Audio Input" }, { 50, "Audio Input" }, { 1000, "Audio Input" },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_STREQ (bx::instrumentModel (c.index).name, c.name) << "index " << c.index;

    // Callers keep plain references: entries never move.
    EXPECT_EQ (&bx::instrumentModel (7), &bx::instrumentModel (7));
    // Comparing addresses, not contents, proves that a clamped index yields the catalogue entry
    // itself and not an equal copy or a separate fallback object.
    EXPECT_EQ (&bx::instrumentModel (-5), &bx::instrumentModel (0));
}

TEST (InstrumentsTest, NameLookupIsExactAndEveryNameIsUnique)
{
    // A round trip from index to name and back. It covers the whole catalogue, so a new model
    // whose name is already taken fails here without needing a row in the table below.
    for (int i = 0; i < bx::kNumInstrumentModels; ++i)
    {
        const char* name = bx::instrumentModel (i).name;
        // Fatal on purpose: strlen on the next line has undefined behaviour for a null pointer.
        ASSERT_NE (name, nullptr);
        EXPECT_GT (std::strlen (name), 0u) << i;
        EXPECT_EQ (bx::findInstrumentModel (name), i) << name; // a duplicate would find the earlier one
    }

    // clang-format off
    const struct { const char* name; int index; } cases[] = {
        { "Kick Analog", 0 }, { "Audio Input", 49 }, { "WT Kick", 24 }, { "FM Clave", 37 },
        { "kick analog", -1 }, { "Kick Analog ", -1 }, { "Kick", -1 }, { "", -1 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Matching is on the whole string and case-sensitive: "kick analog", the trailing space in
        // "Kick Analog " and the bare prefix "Kick" all give -1. The const char* and juce::String
        // overloads must agree on each row.
        EXPECT_EQ (bx::findInstrumentModel (c.name), c.index) << '"' << c.name << '"';
        EXPECT_EQ (bx::findInstrumentModel (juce::String (c.name)), c.index) << '"' << c.name << '"';
    }
    // The cast settles the argument type as const char*. A null name counts as not found, the same
    // answer as for an empty one.
    EXPECT_EQ (bx::findInstrumentModel (static_cast<const char*> (nullptr)), -1);
}

// The rows include the first and last index of each family, so a model inserted or moved across a
// border shows up: Analog spans 0 to 11, AnalogFm 12 to 16, VirtualAnalog 17 to 23, Wavetable 24
// to 29, Fm 30 to 37, Physical 38 to 45, Sample 46 to 48, and Input is 49 alone.
TEST (InstrumentsTest, IdentityOfModelsAtFamilyBoundaries)
{
    // clang-format off
    const struct { int index; const char* name; ModelFamily family; InstrumentRole role; float baseFreq; float level; } cases[] = {
        { 0, "Kick Analog", ModelFamily::Analog, InstrumentRole::Kick, 48.0f, 0.95f },
        { 5, "Clap Analog", ModelFamily::Analog, InstrumentRole::Clap, 1000.0f, 1.0f },
        { 10, "Cowbell", ModelFamily::Analog, InstrumentRole::Perc, 540.0f, 0.7f },
        { 11, "Bass Analog", ModelFamily::Analog, InstrumentRole::Bass, 55.0f, 0.7f },
        { 12, "Kick FM", ModelFamily::AnalogFm, InstrumentRole::Kick, 50.0f, 0.9f },
        { 15, "Metal Hit", ModelFamily::AnalogFm, InstrumentRole::Cymbal, 320.0f, 0.6f },
        { 16, "Perc Hybrid", ModelFamily::AnalogFm, InstrumentRole::Perc, 240.0f, 0.8f },
        { 17, "VA Kick", ModelFamily::VirtualAnalog, InstrumentRole::Kick, 55.0f, 0.7f },
        { 21, "Chords", ModelFamily::VirtualAnalog, InstrumentRole::Chord, 220.0f, 0.5f },
        { 23, "Noise Sweep", ModelFamily::VirtualAnalog, InstrumentRole::Perc, 1000.0f, 0.8f },
        { 24, "WT Kick", ModelFamily::Wavetable, InstrumentRole::Kick, 50.0f, 0.8f },
        { 26, "HH Glitch", ModelFamily::Wavetable, InstrumentRole::Hat, 2400.0f, 0.7f },
        { 29, "WT Drone", ModelFamily::Wavetable, InstrumentRole::Chord, 110.0f, 0.55f },
        { 30, "FM Kick", ModelFamily::Fm, InstrumentRole::Kick, 50.0f, 0.9f },
        { 34, "FM Cymbal", ModelFamily::Fm, InstrumentRole::Cymbal, 700.0f, 0.5f },
        { 37, "FM Clave", ModelFamily::Fm, InstrumentRole::Perc, 1100.0f, 0.8f },
        { 38, "Drum Modal", ModelFamily::Physical, InstrumentRole::Tom, 110.0f, 0.8f },
        { 43, "Pluck", ModelFamily::Physical, InstrumentRole::Chord, 110.0f, 0.8f },
        { 45, "Shaker", ModelFamily::Physical, InstrumentRole::Hat, 5200.0f, 0.9f },
        { 46, "Sampler", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f },
        { 48, "Stretch", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f },
        { 49, "Audio Input", ModelFamily::Input, InstrumentRole::Input, 261.63f, 1.0f },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const auto& m = bx::instrumentModel (c.index);
        SCOPED_TRACE (c.name);
        EXPECT_STREQ (m.name, c.name);
        EXPECT_EQ (m.family, c.family);
        EXPECT_EQ (m.role, c.role);
        EXPECT_FLOAT_EQ (m.baseFreq, c.baseFreq);
        EXPECT_FLOAT_EQ (m.level, c.level);
    }
}

// Both arguments of mutationName may be out of range and still have to give a name: mutation -4
// reads "Base", mutation 99 reads "Long", and families 12 and -1 give "Cross FM" and "Hard". The
// same mutation index can read differently per family: 6 is "Cross FM" in family 1 but "Algo +1"
// in family 4.
TEST (InstrumentsTest, FamilyAndMutationNames)
{
    // Listed in the order of the family numbers. The loop bound comes from the model code, so a
    // new family needs a string here as well, or the loop would read past this array.
    const char* families[] = { "Analog", "Analog FM", "Virtual Analog", "Wavetable", "FM", "Physical", "Sample", "Input" };
    for (int f = 0; f < bx::kNumModelFamilies; ++f)
        EXPECT_STREQ (bx::familyName (f), families[f]);

    // clang-format off
    const struct { int family; int index; const char* name; } cases[] = {
        { 0, 0, "Base" },        { 1, 6, "Cross FM" },    { 2, 11, "Long" },     { 2, -4, "Base" },
        { 3, 3, "Fold" },        { 3, 99, "Long" },       { 3, 9, "Glitch" },    { 4, 6, "Algo +1" },
        { 4, 10, "Algo +3" },    { 5, 6, "Next Model" },  { 5, 10, "Edge Hit" }, { 6, 8, "Double Speed" },
        { 6, 5, "Lo-Fi" },       { 7, 0, "Thru" },        { 7, 1, "Gate 30ms" }, { 7, 11, "Gate 2.5s" },
        { 12, 6, "Cross FM" },   { -1, 3, "Hard" },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_STREQ (bx::mutationName (c.family, c.index), c.name) << c.family << "/" << c.index;
}

// Mutation -7 must give model 0 the same trim as mutation 0, 0.847. The row for model -1 with
// mutation 20 expects 0.846, so too high a mutation must not fall back to the value of the first.
// Model 99 comes out at 1.0, which leaves a level unchanged when multiplied.
TEST (InstrumentsTest, LevelTrimsAndTheirClamps)
{
    // clang-format off
    const struct { int model; int mutation; float trim; } cases[] = {
        { 5, 4, 2.106f },   { -1, 20, 0.846f }, { 0, 0, 0.847f },  { 0, -7, 0.847f }, { 44, 4, 3.536f },
        { 19, 6, 0.119f },  { 45, 11, 0.181f }, { 99, 0, 1.0f },   { 38, 10, 0.091f }, { 26, 5, 0.924f },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (bx::modelLevelTrim (c.model, c.mutation), c.trim) << c.model << "/" << c.mutation;

    // The sample and input models take no trim under any mutation. The comparison is exact because
    // 1.0f is a plain constant here, not a rounded measurement.
    for (int model = 46; model <= 49; ++model)
        for (int mutation = 0; mutation < bx::kNumMutations; ++mutation)
            EXPECT_EQ (bx::modelLevelTrim (model, mutation), 1.0f) << model << "/" << mutation;
}

// Two layers decide a value: the family default is laid down first, then the model's own list
// replaces parts of it. Kick Analog keeps 6000 at index 9 from the family, raises index 21 from
// 0.4 to 0.5, and reads zero at index 0, which neither layer sets. A model may also set a slot
// back to zero, as Sampler does at index 2, where the family says 1.
TEST (InstrumentsTest, BaseParametersAreFamilyDefaultsOverwrittenByTheModel)
{
    // clang-format off
    const struct { const char* model; int index; float value; } cases[] = {
        { "Kick Analog", 9, 6000.0f },  // analog default kept
        { "Kick Analog", 21, 0.5f },    // overwritten (default 0.4)
        { "Kick Analog", 24, 0.01f },
        { "Kick Analog", 0, 0.0f },     // neither listed: zero
        { "Clap Analog", 1, 0.0f },     // the noise models clear oscillator 1
        { "Noise Sweep", 18, -30.0f },
        { "WT Drone", 3, 2.0f },
        { "WT Kick", 10, 4000.0f },
        { "FM Hat", 4, 14.5f },
        { "FM Hat", 5, 1.0f },
        { "Shaker", 13, 10.0f },
        { "Sampler", 2, 0.0f },         // Sample default is 1
        { "Sampler", 12, 4.0f },
        { "Stretch", 6, 0.0f },
        { "Stretch", 7, 0.0f },
        { "Stretch", 8, 1.0f },
        { "Stretch", 12, 30.0f },
        { "Audio Input", 1, 0.2f },
        { "Audio Input", 2, 1.0f },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        const int index = bx::findInstrumentModel (c.model);
        // Must stop the test: an unknown name gives -1, which instrumentModel would clamp to entry
        // 0, and the row would then be compared with Kick Analog.
        ASSERT_GE (index, 0) << c.model;
        EXPECT_FLOAT_EQ (bx::instrumentModel (index).params[(size_t) c.index], c.value) << c.model << " p" << c.index;
    }

    // Nothing beyond the family lists: the input model is its defaults and zeros.
    const auto& input = bx::instrumentModel (49);
    // Starts at 3 because slots 1 and 2 hold the nonzero defaults 0.2 and 1.0, checked by the last
    // two rows above.
    for (int i = 3; i < bx::kNumVoiceParams; ++i)
        EXPECT_EQ (input.params[(size_t) i], 0.0f) << i;
}

TEST (InstrumentsTest, ApplyFamilyDefaultsWritesOnlyTheListedParameters)
{
    // Filling with 7 makes untouched slots visible, since 7 is none of the defaults expected here.
    // The gate slot stays at 7 too, so applyFamilyDefaults does not clear the array first; a
    // caller that wants zeros elsewhere has to supply them.
    bx::InstrumentModel model;
    model.family = ModelFamily::Input;
    model.params.fill (7.0f);
    bx::applyFamilyDefaults (model);
    EXPECT_EQ (model.params[bx::InputParam::gate], 7.0f);
    EXPECT_FLOAT_EQ (model.params[bx::InputParam::gateTime], 0.2f);
    EXPECT_EQ (model.params[bx::InputParam::gain], 1.0f);
    EXPECT_EQ (model.params[bx::InputParam::gain + 1], 7.0f); // a slot the family does not list

    // The families are numbered 0 to 7, so 9 matches none of them. Such a value must leave the
    // parameters as they were.
    model.family = static_cast<ModelFamily> (9);
    model.params.fill (7.0f);
    bx::applyFamilyDefaults (model);
    for (float p : model.params)
        EXPECT_EQ (p, 7.0f);
}

TEST (InstrumentsTest, EmptyEntryDefaults)
{
    // A const object without an initialiser compiles only when the type supplies its own defaults,
    // so these are the values an entry has before anything is filled in.
    const bx::InstrumentModel empty;
    EXPECT_STREQ (empty.name, "");
    EXPECT_EQ (empty.family, ModelFamily::Analog);
    EXPECT_EQ (empty.role, InstrumentRole::Perc);
    EXPECT_EQ (empty.baseFreq, 100.0f);
    EXPECT_EQ (empty.level, 1.0f);
    for (float p : empty.params)
        EXPECT_EQ (p, 0.0f);
    for (const auto& slot : empty.macros)
    {
        // An unused macro slot is marked by the label "-" together with target -1. It cannot be
        // marked by target 0, which is a valid parameter index.
        EXPECT_STREQ (slot.label, "-");
        EXPECT_EQ (slot.target1, -1);
        EXPECT_EQ (slot.target2, -1);
        EXPECT_FALSE (slot.unipolar);
        EXPECT_EQ (slot.defaultValue, 0.5f);
    }
}

// Spot-checks single slots against the table, then applies the general rules to the slots of the
// whole catalogue.
TEST (InstrumentsTest, MacroSlots)
{
    struct Case
    {
        const char* model;
        int slot;
        const char* label;
        int t1;
        float a1;
        // -1 means that the macro has no second target; the rows with -1 here pair it with an
        // amount of 0.
        int t2;
        float a2;
        bool unipolar;
        float dflt;
    };
    const Case cases[] = {
        { "Kick Analog", 1, "TONE", 20, 0.9f, 25, 0.4f, false, 0.5f },
        { "Hat Analog", 0, "NOISE", 10, 1.0f, 8, -0.8f, false, 0.5f },
        { "Chords", 0, "CHORD", 27, 7.98f, -1, 0.0f, false, 0.26f },
        { "Noise Sweep", 0, "SWEEP", 18, 96.0f, -1, 0.0f, false, 0.5f },
        { "FM Bass", 2, "FEEDBACK", 13, 1.4f, 8, 2.4f, false, 0.5f },
        { "Shaker", 2, "SIZE", 2, 0.8f, -1, 0.0f, false, 0.5f },
        { "Sampler", 0, "START", 1, 1.0f, -1, 0.0f, true, 0.0f },
        { "Sampler", 1, "LENGTH", 2, 1.0f, -1, 0.0f, true, 1.0f },
        { "Slicer", 2, "SLICES", 5, 6.0f, -1, 0.0f, true, 0.67f },
        { "Stretch", 1, "SPEED", 6, 4.0f, -1, 0.0f, true, 0.5f },
        { "Audio Input", 0, "GAIN", 2, 2.0f, -1, 0.0f, false, 0.5f },
        { "Audio Input", 2, "-", -1, 0.0f, -1, 0.0f, false, 0.5f },
    };
    for (const auto& c : cases)
    {
        const int index = bx::findInstrumentModel (c.model);
        ASSERT_GE (index, 0) << c.model;
        const auto& s = bx::instrumentModel (index).macros[(size_t) c.slot];
        // Adding a slot number to 'A' gives an int, so the cast back to char is what puts a letter
        // in the message: slot 2 reads "macro C".
        SCOPED_TRACE (std::string (c.model) + " macro " + char ('A' + c.slot));
        EXPECT_STREQ (s.label, c.label);
        EXPECT_EQ (s.target1, c.t1);
        EXPECT_FLOAT_EQ (s.amount1, c.a1);
        EXPECT_EQ (s.target2, c.t2);
        EXPECT_FLOAT_EQ (s.amount2, c.a2);
        EXPECT_EQ (s.unipolar, c.unipolar);
        EXPECT_FLOAT_EQ (s.defaultValue, c.dflt);
    }

    // Every slot is usable as is: targets in range, a label, and "-" only when it moves nothing.
    for (int i = 0; i < bx::kNumInstrumentModels; ++i)
        for (const auto& s : bx::instrumentModel (i).macros)
        {
            SCOPED_TRACE (bx::instrumentModel (i).name);
            // Fatal because std::string must not be built from a null pointer further down.
            ASSERT_NE (s.label, nullptr);
            EXPECT_GE (s.target1, -1);
            EXPECT_LT (s.target1, bx::kNumVoiceParams);
            EXPECT_GE (s.target2, -1);
            EXPECT_LT (s.target2, bx::kNumVoiceParams);
            // Compares two yes/no answers, so it fails in both directions: a "-" slot with a
            // target, and a labelled slot without one. Only the first target counts; CHORD has no
            // second target and is still a labelled slot.
            EXPECT_EQ (std::string (s.label) == "-", s.target1 < 0);
            EXPECT_GE (s.defaultValue, 0.0f);
            EXPECT_LE (s.defaultValue, 1.0f);
        }
}

} // namespace
