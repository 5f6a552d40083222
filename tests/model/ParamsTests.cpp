/*
 * Checks the track and global parameter tables against lists written out by hand, so a row that is
 * moved, dropped or mistyped fails a comparison. Order lists tie enum constants to ids and
 * positions, spot rows compare descriptor fields, and a shared helper applies the rules that both
 * tables must keep. Further tests compare the choice lists with expected sizes and entries, and
 * with the engine's named values that index them. The sizes 36 and 53 are written as literals, so
 * adding a parameter means updating the loops as well as the lists.
 */
#include "model/Instruments.h"
#include "model/Params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

namespace
{
using bx::ParamDescriptor;
using bx::ParamType;

// One expected table position: the enum constant's value and the id text, both produced from the
// same token by the macros below. The position itself isn't stored, since the entry's place in the
// array is the expected index.
struct IndexId
{
    int index;
    const char* id;
};

// The enum constants are named after the ids, so each pair checks enum and table against each other.
// clang-format off
#define BX_TRACK(x) { bx::TrackParam::x, #x }
// The # operator turns the token into text, so BX_GLOBAL (tempo) becomes { bx::GlobalParam::tempo,
// "tempo" }. A name with no matching enum constant therefore fails to compile instead of producing
// a wrong string.
#define BX_GLOBAL(x) { bx::GlobalParam::x, #x }

// Must stay in table order, because the test compares the place of an entry with its enum value:
// pitch is the sixth entry, so TrackParam::pitch has to be 5. The array size is deduced, which
// lets the test notice a missing or extra entry.
const IndexId kTrackOrder[] = {
    BX_TRACK (inst), BX_TRACK (mut), BX_TRACK (a), BX_TRACK (b), BX_TRACK (c), BX_TRACK (pitch),
    BX_TRACK (decay), BX_TRACK (lfoamt), BX_TRACK (fx1), BX_TRACK (fx2), BX_TRACK (pan), BX_TRACK (vol),
    BX_TRACK (sample), BX_TRACK (layinst), BX_TRACK (laymut), BX_TRACK (laylevel), BX_TRACK (laypitch),
    BX_TRACK (lfowave), BX_TRACK (lforate), BX_TRACK (lfosync), BX_TRACK (lfodest), BX_TRACK (lfomode),
    BX_TRACK (flttype), BX_TRACK (cutoff), BX_TRACK (res), BX_TRACK (fltenv), BX_TRACK (fltdec),
    BX_TRACK (atk), BX_TRACK (hold), BX_TRACK (drive), BX_TRACK (velsens), BX_TRACK (instype),
    BX_TRACK (insamt), BX_TRACK (insparam), BX_TRACK (choke), BX_TRACK (out),
};

// The same contract for the globals, from xy at 0 to mute8 at 52. The eight mutes close the table
// at 45 to 52, so inserting a global before them moves their indices and the literal indices in
// kRows.
const IndexId kGlobalOrder[] = {
    BX_GLOBAL (xy), BX_GLOBAL (master), BX_GLOBAL (tempo), BX_GLOBAL (swing), BX_GLOBAL (sync),
    BX_GLOBAL (prob), BX_GLOBAL (filltype), BX_GLOBAL (fillamt), BX_GLOBAL (fill), BX_GLOBAL (loop),
    BX_GLOBAL (fx1type), BX_GLOBAL (fx1p1), BX_GLOBAL (fx1p2), BX_GLOBAL (fx1p3), BX_GLOBAL (fx1p4),
    BX_GLOBAL (fx1ret), BX_GLOBAL (fx1to2), BX_GLOBAL (fx2type), BX_GLOBAL (fx2p1), BX_GLOBAL (fx2p2),
    BX_GLOBAL (fx2p3), BX_GLOBAL (fx2p4), BX_GLOBAL (fx2ret), BX_GLOBAL (eqon), BX_GLOBAL (eq1),
    BX_GLOBAL (eq2), BX_GLOBAL (eq3), BX_GLOBAL (eq4), BX_GLOBAL (eq5), BX_GLOBAL (eq6), BX_GLOBAL (eq7),
    BX_GLOBAL (eq8), BX_GLOBAL (compon), BX_GLOBAL (compmode), BX_GLOBAL (compthr), BX_GLOBAL (compratio),
    BX_GLOBAL (compatk), BX_GLOBAL (comprel), BX_GLOBAL (compgain), BX_GLOBAL (compmix), BX_GLOBAL (compsc),
    BX_GLOBAL (mfilter), BX_GLOBAL (mdrive), BX_GLOBAL (midiout), BX_GLOBAL (ingain), BX_GLOBAL (mute1),
    BX_GLOBAL (mute2), BX_GLOBAL (mute3), BX_GLOBAL (mute4), BX_GLOBAL (mute5), BX_GLOBAL (mute6),
    BX_GLOBAL (mute7), BX_GLOBAL (mute8),
};
// clang-format on

#undef BX_TRACK
#undef BX_GLOBAL

TEST (ParamDescriptors, TableOrderMatchesEnums)
{
    ASSERT_EQ (std::size (kTrackOrder), 36u);
    for (size_t i = 0; i < std::size (kTrackOrder); ++i)
    {
        // Two links are checked: the enum value equals the place in the list, then the table row
        // at that value carries the same id. With both holding, list, enum and table agree on the
        // order.
        EXPECT_EQ (kTrackOrder[i].index, (int) i) << kTrackOrder[i].id;
        EXPECT_STREQ (bx::trackParamDescriptor (kTrackOrder[i].index).id, kTrackOrder[i].id);
    }

    ASSERT_EQ (std::size (kGlobalOrder), 53u);
    for (size_t i = 0; i < std::size (kGlobalOrder); ++i)
    {
        EXPECT_EQ (kGlobalOrder[i].index, (int) i) << kGlobalOrder[i].id;
        EXPECT_STREQ (bx::globalParamDescriptor (kGlobalOrder[i].index).id, kGlobalOrder[i].id);
    }
}

// Expected contents of one descriptor. Rows use literal indices instead of enum constants, so they
// pin the numeric positions independently of the enums.
struct Row
{
    bool track;
    int index;
    const char* id;
    const char* name;
    const char* shortName;
    ParamType type;
    // For a Choice, min and max are 0 and the default is an index into the list: lfosync has
    // default 6, which is "1/4" in kLfoSyncNames. A centre of -1 means no skew centre; as -1 also
    // lies inside ranges such as pitch's -24 to 24, a real centre of -1 couldn't be told from
    // none.
    float minValue, maxValue, defaultValue, centre;
    const juce::StringArray* choices; // for the global lists; first-use lists are checked by size
    int numChoices;                   // 0 unless Choice
    const char* unit;
};

// Spot checks across both tables: first and last rows, every skewed row, the fractional defaults.
const Row kRows[] = {
    { true, 0, "inst", "Instrument", "MODEL", ParamType::Choice, 0, 0, 0, -1, nullptr, 50, "" },
    { true, 1, "mut", "Mutation", "MUTATION", ParamType::Choice, 0, 0, 0, -1, nullptr, 12, "" },
    { true, 5, "pitch", "Pitch", "PITCH", ParamType::Float, -24, 24, 0, -1, nullptr, 0, " st" },
    { true, 11, "vol", "Volume", "VOLUME", ParamType::Float, 0, 1, 0.75f, -1, nullptr, 0, "" },
    { true, 12, "sample", "Sample Slot", "SAMPLE", ParamType::Choice, 0, 0, 0, -1, nullptr, 64, "" },
    { true, 13, "layinst", "Layer Instrument", "LAYER", ParamType::Choice, 0, 0, 0, -1, nullptr, 51, "" },
    { true, 14, "laymut", "Layer Mutation", "LAY MUT", ParamType::Choice, 0, 0, 0, -1, nullptr, 12, "" },
    { true, 15, "laylevel", "Layer Level", "LAY LVL", ParamType::Float, 0, 1, 0.7f, -1, nullptr, 0, "" },
    { true, 17, "lfowave", "LFO Wave", "WAVE", ParamType::Choice, 0, 0, 0, -1, &bx::kLfoShapeNames, 29, "" },
    { true, 18, "lforate", "LFO Rate", "RATE", ParamType::Float, 0.05f, 40, 2, 2, nullptr, 0, " Hz" },
    { true, 19, "lfosync", "LFO Sync", "SYNC", ParamType::Choice, 0, 0, 6, -1, &bx::kLfoSyncNames, 15, "" },
    { true, 20, "lfodest", "LFO Target", "TARGET", ParamType::Choice, 0, 0, 1, -1, &bx::kModTargetNames, 14, "" },
    { true, 21, "lfomode", "LFO Mode", "MODE", ParamType::Choice, 0, 0, 1, -1, &bx::kLfoModeNames, 3, "" },
    { true, 22, "flttype", "Filter Type", "FILTER", ParamType::Choice, 0, 0, 0, -1, &bx::kFilterTypeNames, 3, "" },
    { true, 23, "cutoff", "Filter Cutoff", "CUTOFF", ParamType::Float, 20, 20000, 20000, 1000, nullptr, 0, " Hz" },
    { true, 24, "res", "Filter Resonance", "RESO", ParamType::Float, 0, 1, 0.1f, -1, nullptr, 0, "" },
    { true, 26, "fltdec", "Filter Env Decay", "ENV DEC", ParamType::Float, 0.005f, 4, 0.2f, 0.3f, nullptr, 0, " s" },
    { true, 27, "atk", "Attack", "ATTACK", ParamType::Float, 0, 0.5f, 0, 0.05f, nullptr, 0, " s" },
    { true, 28, "hold", "Hold", "HOLD", ParamType::Float, 0, 2, 0, 0.2f, nullptr, 0, " s" },
    { true, 30, "velsens", "Velocity Sens", "VELO", ParamType::Float, 0, 1, 0.7f, -1, nullptr, 0, "" },
    { true, 31, "instype", "Insert FX", "INSERT", ParamType::Choice, 0, 0, 0, -1, &bx::kInsertTypeNames, 7, "" },
    { true, 34, "choke", "Choke Group", "CHOKE", ParamType::Choice, 0, 0, 0, -1, &bx::kChokeGroupNames, 5, "" },
    { true, 35, "out", "Output", "OUTPUT", ParamType::Choice, 0, 0, 0, -1, &bx::kOutputNames, 3, "" },

    { false, 0, "xy", "X/Y Morph", "X/Y", ParamType::Float, 0, 1, 0, -1, nullptr, 0, "" },
    { false, 2, "tempo", "Tempo", "TEMPO", ParamType::Float, 30, 300, 124, -1, nullptr, 0, " BPM" },
    { false, 4, "sync", "Host Sync", "SYNC", ParamType::Bool, 0, 1, 1, -1, nullptr, 0, "" },
    { false, 6, "filltype", "Fill Type", "FILL TYPE", ParamType::Choice, 0, 0, 1, -1, &bx::kFillTypeNames, 6, "" },
    { false, 8, "fill", "Fill Hold", "FILL", ParamType::Bool, 0, 1, 0, -1, nullptr, 0, "" },
    { false, 9, "loop", "Step Loop", "LOOP", ParamType::Choice, 0, 0, 0, -1, &bx::kLoopLengthNames, 7, "" },
    { false, 10, "fx1type", "FX1 Type", "TYPE", ParamType::Choice, 0, 0, 1, -1, &bx::kFxTypeNames, 22, "" },
    { false, 14, "fx1p4", "FX1 Param 4", "P4", ParamType::Float, 0, 1, 0.3f, -1, nullptr, 0, "" },
    { false, 16, "fx1to2", "FX1 into FX2", "FX1>FX2", ParamType::Float, 0, 1, 0, -1, nullptr, 0, "" },
    { false, 17, "fx2type", "FX2 Type", "TYPE", ParamType::Choice, 0, 0, 8, -1, &bx::kFxTypeNames, 22, "" },
    { false, 18, "fx2p1", "FX2 Param 1", "P1", ParamType::Float, 0, 1, 0.64f, -1, nullptr, 0, "" },
    { false, 19, "fx2p2", "FX2 Param 2", "P2", ParamType::Float, 0, 1, 0.45f, -1, nullptr, 0, "" },
    { false, 23, "eqon", "EQ On", "EQ", ParamType::Bool, 0, 1, 1, -1, nullptr, 0, "" },
    { false, 28, "eq5", "EQ 1.6 kHz", "1.6k", ParamType::Float, -15, 15, 0, -1, nullptr, 0, " dB" },
    { false, 33, "compmode", "Compressor Mode", "MODE", ParamType::Choice, 0, 0, 2, -1, &bx::kCompModeNames, 5, "" },
    { false, 34, "compthr", "Comp Threshold", "THRESH", ParamType::Float, -48, 0, -10, -1, nullptr, 0, " dB" },
    { false, 35, "compratio", "Comp Ratio", "RATIO", ParamType::Float, 1, 20, 3, 4, nullptr, 0, ":1" },
    { false, 36, "compatk", "Comp Attack", "ATTACK", ParamType::Float, 0.1f, 100, 10, 10, nullptr, 0, " ms" },
    { false, 37, "comprel", "Comp Release", "RELEASE", ParamType::Float, 10, 1000, 120, 120, nullptr, 0, " ms" },
    { false, 40, "compsc", "Comp Sidechain", "SIDECHAIN", ParamType::Choice, 0, 0, 0, -1, &bx::kSidechainNames, 10, "" },
    { false, 43, "midiout", "MIDI Out", "MIDI OUT", ParamType::Bool, 0, 1, 0, -1, nullptr, 0, "" },
    { false, 44, "ingain", "Input Gain", "IN GAIN", ParamType::Float, 0, 2, 1, -1, nullptr, 0, "" },
    { false, 47, "mute3", "Mute 3", "M3", ParamType::Bool, 0, 1, 0, -1, nullptr, 0, "" },
    { false, 52, "mute8", "Mute 8", "M8", ParamType::Bool, 0, 1, 0, -1, nullptr, 0, "" },
};

TEST (ParamDescriptors, SpotCheckedRows)
{
    for (const auto& r : kRows)
    {
        SCOPED_TRACE (r.id);
        const ParamDescriptor& d = r.track ? bx::trackParamDescriptor (r.index) : bx::globalParamDescriptor (r.index);
        EXPECT_STREQ (d.id, r.id);
        EXPECT_STREQ (d.name, r.name);
        EXPECT_STREQ (d.shortName, r.shortName);
        EXPECT_EQ (d.type, r.type);
        // Exact float comparison: the fractional values must be the nearest single-precision floats.
        EXPECT_EQ (d.minValue, r.minValue);
        EXPECT_EQ (d.maxValue, r.maxValue);
        EXPECT_EQ (d.defaultValue, r.defaultValue);
        EXPECT_EQ (d.centre, r.centre);
        EXPECT_STREQ (d.unit, r.unit);
        // Compares addresses, not contents: the descriptor must point at the shared global list
        // itself. Choice rows with a null list, such as inst, use lists built on first use, and
        // FirstUseLists checks those addresses.
        if (r.choices != nullptr)
            EXPECT_EQ (d.choices, r.choices);
        if (r.type == ParamType::Choice)
        {
            // Must be an ASSERT, because the next check dereferences the pointer. Failing here
            // leaves the test body, so the remaining rows are not compared.
            ASSERT_NE (d.choices, nullptr);
            EXPECT_EQ (d.choices->size(), r.numChoices);
        }
    }
}

// Rules that hold for a row whatever its index, so rows without an entry in kRows are covered too.
// An ASSERT in here returns from this helper alone, and the calling test carries on with its next
// row.
void checkInvariants (const ParamDescriptor& d)
{
    SCOPED_TRACE (d.id);
    // discrete has to follow from the type: true for Choice and Bool, false for Float. The next
    // check also works in both directions, so a Float with a list fails just like a Choice without
    // one.
    EXPECT_EQ (d.discrete, d.type != ParamType::Float);
    EXPECT_EQ (d.choices != nullptr, d.type == ParamType::Choice);
    EXPECT_GT (std::strlen (d.name), 0u);
    EXPECT_GT (std::strlen (d.shortName), 0u);

    // The complete set of accepted unit texts; a new unit has to be added here. The leading space
    // is part of the unit, so "Hz" without it is rejected, while the ratio suffix ":1" has none.
    // Static, so the set is built once and not for each of the 89 rows.
    static const std::set<std::string> units { "", " Hz", " s", " st", " dB", " BPM", " ms", ":1" };
    EXPECT_EQ (units.count (d.unit), 1u) << "'" << d.unit << "'";

    switch (d.type)
    {
        case ParamType::Choice:
            EXPECT_EQ (d.minValue, 0.0f);
            EXPECT_EQ (d.maxValue, 0.0f);
            ASSERT_NE (d.choices, nullptr);
            EXPECT_GE (d.choices->size(), 2);
            EXPECT_GE (d.defaultValue, 0.0f);
            // Strictly below the size, since the default is an index: with the 15 entries of
            // kLfoSyncNames the highest valid default is 14.
            EXPECT_LT (d.defaultValue, (float) d.choices->size());
            EXPECT_EQ (d.centre, -1.0f);
            EXPECT_STREQ (d.unit, "");
            break;
        case ParamType::Bool:
            EXPECT_EQ (d.minValue, 0.0f);
            EXPECT_EQ (d.maxValue, 1.0f);
            EXPECT_TRUE (d.defaultValue == 0.0f || d.defaultValue == 1.0f);
            EXPECT_EQ (d.centre, -1.0f);
            break;
        case ParamType::Float:
            EXPECT_LT (d.minValue, d.maxValue);
            EXPECT_GE (d.defaultValue, d.minValue);
            EXPECT_LE (d.defaultValue, d.maxValue);
            // A skew centre has to lie strictly inside the range; lforate passes with 0.05 < 2 <
            // 40, while a centre equal to either end fails. -1 is let through first as the mark
            // for no centre.
            EXPECT_TRUE (d.centre == -1.0f || (d.centre > d.minValue && d.centre < d.maxValue));
            break;
    }
}

TEST (ParamDescriptors, EveryRowIsConsistentAndIdsAreUnique)
{
    // A set drops repeated entries, so its final size equals the row count exactly when the ids
    // are unique. One set per table means an id shared between a track and a global parameter
    // isn't reported here.
    std::set<std::string> trackIds, globalIds;
    for (int i = 0; i < 36; ++i)
    {
        checkInvariants (bx::trackParamDescriptor (i));
        trackIds.insert (bx::trackParamDescriptor (i).id);
    }
    for (int i = 0; i < 53; ++i)
    {
        checkInvariants (bx::globalParamDescriptor (i));
        globalIds.insert (bx::globalParamDescriptor (i).id);
    }
    EXPECT_EQ (trackIds.size(), 36u);
    EXPECT_EQ (globalIds.size(), 53u);
}

TEST (ParamDescriptors, SkewCentresAreExactlyTheEightListed)
{
    // Collects from both tables into one set, then compares whole sets, so a centre that is added
    // by accident fails just as a missing one does. Five of the expected ids are track parameters
    // and three are globals.
    std::set<std::string> skewed;
    for (int i = 0; i < 36; ++i)
        if (bx::trackParamDescriptor (i).centre != -1.0f)
            skewed.insert (bx::trackParamDescriptor (i).id);
    for (int i = 0; i < 53; ++i)
        if (bx::globalParamDescriptor (i).centre != -1.0f)
            skewed.insert (bx::globalParamDescriptor (i).id);
    const std::set<std::string> expected { "lforate", "cutoff", "fltdec", "atk", "hold", "compratio", "compatk", "comprel" };
    EXPECT_EQ (skewed, expected);
}

TEST (ParamDescriptors, IndexIsClampedToTheTable)
{
    struct Case
    {
        int index;
        const char* trackId;
        const char* globalId;
    };
    // 35 and 36 show that the tables clamp separately: for tracks 35 is the last row and 36 falls
    // back to it, while for globals they are the ordinary rows compratio and compatk. 52 and 53 do
    // the same at the end of the global table.
    const Case cases[] = {
        { -1, "inst", "xy" },
        { -1000, "inst", "xy" },
        { 35, "out", "compratio" },
        { 36, "out", "compatk" },
        { 52, "out", "mute8" },
        { 53, "out", "mute8" },
        { 99, "out", "mute8" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_STREQ (bx::trackParamDescriptor (c.index).id, c.trackId);
        EXPECT_STREQ (bx::globalParamDescriptor (c.index).id, c.globalId);
    }
    // A clamped lookup is the table entry itself, not a copy.
    EXPECT_EQ (&bx::trackParamDescriptor (-1), &bx::trackParamDescriptor (0));
    EXPECT_EQ (&bx::globalParamDescriptor (1000), &bx::globalParamDescriptor (52));
}

TEST (ParamDescriptors, TrackParamIds)
{
    struct Case
    {
        int track;
        int param;
        const char* id;
    };
    // The track argument counts from 0 and the id from 1, so track 7 with cutoff gives
    // "t8_cutoff". The part after the underscore is the parameter's own id from the table.
    const Case cases[] = {
        { 0, bx::TrackParam::inst, "t1_inst" },
        { 7, bx::TrackParam::cutoff, "t8_cutoff" },
        { 7, bx::TrackParam::out, "t8_out" },
        { 2, bx::TrackParam::laypitch, "t3_laypitch" },
        { 4, bx::TrackParam::a, "t5_a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bx::trackParamId (c.track, c.param), juce::String (c.id));
}

// One fixed list with its size, both ends and one entry between them. The ends catch an entry lost
// or added there, and the probe can catch a shift in the middle that leaves size and ends intact.
struct ListCase
{
    const juce::StringArray* list;
    int size;
    const char* first;
    const char* last;
    int probeIndex;
    const char* probe;
};

TEST (ParamChoiceLists, GlobalListContents)
{
    const ListCase cases[] = {
        { &bx::kSpeedNames, 9, "1/8x", "4x", 4, "1x" },
        { &bx::kStepOrderNames, 12, "Forward", "Shuffle", 8, "Stutter x2" },
        { &bx::kTrigConditionNames, 18, "Always", "8:8", 7, "1:2" },
        { &bx::kRollShapeNames, 7, "Flat", "Flam", 3, "Peak" },
        { &bx::kLfoShapeNames, 29, "Sine", "Chaos", 24, "Sample & Hold" },
        { &bx::kLfoSyncNames, 15, "Free (Hz)", "1/8 D", 6, "1/4" },
        { &bx::kModTargetNames, 14, "Off", "Insert Param", 6, "Cutoff" },
        { &bx::kLfoModeNames, 3, "Free", "One-Shot", 1, "Retrigger" },
        { &bx::kFilterTypeNames, 3, "Low-Pass", "Band-Pass", 1, "High-Pass" },
        { &bx::kInsertTypeNames, 7, "Off", "Punch", 2, "Crush" },
        { &bx::kChokeGroupNames, 5, "Off", "Group 4", 1, "Group 1" },
        { &bx::kOutputNames, 3, "Main", "Main + Individual", 1, "Individual" },
        { &bx::kFillTypeNames, 6, "Steps Only", "Drop", 1, "Roll" },
        { &bx::kLoopLengthNames, 7, "Off", "1/32", 1, "1 Bar" },
        { &bx::kFxTypeNames, 22, "Room", "Resonator", 8, "Ping-Pong" },
        { &bx::kCompModeNames, 5, "Clean", "Crush", 2, "Glue" },
        { &bx::kSidechainNames, 10, "Self", "Audio Input", 1, "Track 1" },
        { &bx::kGenreNames, 8, "Techno", "IDM", 4, "Drum & Bass" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.first);
        // The size comes first and stops the test on a mismatch, because c.size - 1 is used as the
        // index of the last entry. juce::StringArray returns an empty string for an index outside
        // the list, so a wrong size would otherwise show up as a puzzling text mismatch.
        ASSERT_EQ (c.list->size(), c.size);
        EXPECT_EQ ((*c.list)[0], juce::String (c.first));
        EXPECT_EQ ((*c.list)[c.size - 1], juce::String (c.last));
        EXPECT_EQ ((*c.list)[c.probeIndex], juce::String (c.probe));
    }
}

// The engine's names for the choice values end where their lists end and name the right entries.
TEST (ParamChoiceLists, NamedValuesMatchTheirLists)
{
    // Ties the engine's named numbers to the texts at those indices. last is the highest named
    // value, probe another named value, and text the entry expected at probe.
    struct Case
    {
        const juce::StringArray* list;
        int last;
        int probe;
        const char* text;
    };
    const Case cases[] = {
        { &bx::kStepOrderNames, bx::StepOrder::shuffle, bx::StepOrder::drunkWalk, "Drunk Walk" },
        { &bx::kTrigConditionNames, bx::TrigCondition::eightOfEight, bx::TrigCondition::notPrevious, "Not Prev" },
        { &bx::kRollShapeNames, bx::RepeatCurve::flam, bx::RepeatCurve::alternate, "Alternate" },
        { &bx::kLfoShapeNames, bx::LfoShape::chaos, bx::LfoShape::drift, "Drift" },
        { &bx::kLfoSyncNames, bx::LfoSync::eighthDotted, bx::LfoSync::sixteenthTriplet, "1/16 T" },
        { &bx::kModTargetNames, bx::LfoTarget::insertParam, bx::LfoTarget::fx1Send, "FX1 Send" },
        { &bx::kLfoModeNames, bx::LfoMode::oneShot, bx::LfoMode::retrigger, "Retrigger" },
        { &bx::kFilterTypeNames, bx::FilterType::bandPass, bx::FilterType::highPass, "High-Pass" },
        { &bx::kInsertTypeNames, bx::InsertType::punch, bx::InsertType::comb, "Comb" },
        { &bx::kChokeGroupNames, bx::ChokeGroup::group4, bx::ChokeGroup::group2, "Group 2" },
        { &bx::kOutputNames, bx::TrackOutput::mainAndIndividual, bx::TrackOutput::individual, "Individual" },
        { &bx::kFillTypeNames, bx::FillType::drop, bx::FillType::stutter, "Stutter" },
        { &bx::kLoopLengthNames, bx::LoopLength::thirtySecond, bx::LoopLength::sixteenth, "1/16" },
        { &bx::kSidechainNames, bx::SidechainSource::audioInput, bx::SidechainSource::track8, "Track 8" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The last named value must be the last index: kTrigConditionNames has 18 entries, so
        // TrigCondition::eightOfEight has to be 17. Appending a text to a list without moving the
        // named end breaks this.
        EXPECT_EQ (c.list->size(), c.last + 1);
        EXPECT_EQ ((*c.list)[c.probe], juce::String (c.text));
    }
}

TEST (ParamChoiceLists, FirstUseLists)
{
    // The references matter: a plain auto would copy the list, and the address comparisons further
    // down would then fail.
    const auto& slots = bx::sampleSlotChoices();
    ASSERT_EQ (slots.size(), 64);
    EXPECT_EQ (slots[0], "Slot 1");
    EXPECT_EQ (slots[9], "Slot 10");
    EXPECT_EQ (slots[63], "Slot 64");

    const auto& mutations = bx::mutationChoices();
    ASSERT_EQ (mutations.size(), 12);
    EXPECT_EQ (mutations[0], "Mutation 1");
    EXPECT_EQ (mutations[11], "Mutation 12");

    const auto& models = bx::instrumentChoices();
    const auto& layers = bx::layerInstrumentChoices();
    ASSERT_EQ (models.size(), bx::kNumInstrumentModels);
    // The layer list has one more entry than the model list because "Off" takes index 0. That is
    // why layinst has 51 choices in kRows and inst has 50.
    ASSERT_EQ (layers.size(), bx::kNumInstrumentModels + 1);
    EXPECT_EQ (layers[0], "Off");
    for (int m = 0; m < bx::kNumInstrumentModels; ++m)
    {
        EXPECT_EQ (models[m], juce::String (bx::instrumentModel (m).name)) << m;
        EXPECT_EQ (layers[m + 1], models[m]) << m; // layer value k >= 1 is model k - 1
    }

    // Each accessor hands out one object for the life of the process.
    EXPECT_EQ (&bx::sampleSlotChoices(), &slots);
    EXPECT_EQ (&bx::mutationChoices(), &mutations);
    EXPECT_EQ (&bx::instrumentChoices(), &models);
    EXPECT_EQ (&bx::layerInstrumentChoices(), &layers);

    // The track table points at these very lists.
    EXPECT_EQ (bx::trackParamDescriptor (bx::TrackParam::inst).choices, &models);
    EXPECT_EQ (bx::trackParamDescriptor (bx::TrackParam::layinst).choices, &layers);
    EXPECT_EQ (bx::trackParamDescriptor (bx::TrackParam::mut).choices, &mutations);
    EXPECT_EQ (bx::trackParamDescriptor (bx::TrackParam::laymut).choices, &mutations);
    EXPECT_EQ (bx::trackParamDescriptor (bx::TrackParam::sample).choices, &slots);
}

TEST (ParamChoiceLists, Helpers)
{
    // A count of zero or below gives an empty list and isn't treated as an error.
    EXPECT_TRUE (bx::makeNumberedChoices ("Slot ", 0).isEmpty());
    EXPECT_TRUE (bx::makeNumberedChoices ("Slot ", -3).isEmpty());
    EXPECT_EQ (bx::makeNumberedChoices ("X", 3), juce::StringArray ("X1", "X2", "X3"));

    EXPECT_EQ (bx::makeInstrumentChoices (false), bx::instrumentChoices());
    EXPECT_EQ (bx::makeInstrumentChoices (true), bx::layerInstrumentChoices());
}

// Every descriptor carries its own, distinct hover help: a shifted transcription would repeat or misplace one.
TEST (ParamHelp, EveryDescriptorHasDistinctHelp)
{
    std::set<std::string> texts;
    for (int i = 0; i < 36; ++i)
    {
        const char* help = bx::trackParamDescriptor (i).help;
        // Has to stop the test on null, as std::strlen and the std::string built for the set both
        // need a real string.
        ASSERT_NE (help, nullptr) << i;
        EXPECT_GT (std::strlen (help), 0u) << bx::trackParamDescriptor (i).id;
        texts.insert (help);
    }
    for (int i = 0; i < 53; ++i)
    {
        const char* help = bx::globalParamDescriptor (i).help;
        ASSERT_NE (help, nullptr) << i;
        EXPECT_GT (std::strlen (help), 0u) << bx::globalParamDescriptor (i).id;
        texts.insert (help);
    }
    // 36 track texts plus 53 global texts. One set serves both tables, so a text repeated across
    // them is caught too, unlike the ids, which are compared per table.
    EXPECT_EQ (texts.size(), 89u);
}

TEST (ParamHelp, SpotCheckedTexts)
{
    struct Case
    {
        bool track;
        int index;
        const char* help;
    };
    // Expected texts are written out in full, so editing a help text listed here means editing
    // both places. The indices are enum constants, and TableOrderMatchesEnums is what ties those
    // to the rows.
    const Case cases[] = {
        { true, bx::TrackParam::inst, "The sound engine on this track. 50 instruments: analog, analog FM, virtual analog, wavetable, FM, physical modelling, samples and audio input." },
        { true, bx::TrackParam::lfoamt, "How much this track's LFO moves its target. Set the target and shape on the TRACK page." },
        { true, bx::TrackParam::lfomode, "Free = keeps running. Retrigger = restarts on every hit. One-Shot = plays once per hit." },
        { true, bx::TrackParam::cutoff, "Filter frequency." },
        { true, bx::TrackParam::out, "Main mix, this track's individual output, or both." },
        { false, bx::GlobalParam::xy, "Morphs every track from the current kit (X) to kit Y." },
        { false, bx::GlobalParam::tempo, "Tempo when the host isn't playing (or host sync is off)." },
        { false, bx::GlobalParam::fx2p4, "Fourth FX2 control." },
        { false, bx::GlobalParam::eq8, "High shelf (air)." },
        { false, bx::GlobalParam::mfilter, "One-knob DJ filter: left = low-pass, right = high-pass, centre = off." },
        { false, bx::GlobalParam::mute1, "Mutes track 1." },
        { false, bx::GlobalParam::mute8, "Mutes track 8." },
    };
    for (const auto& c : cases)
    {
        const ParamDescriptor& d = c.track ? bx::trackParamDescriptor (c.index) : bx::globalParamDescriptor (c.index);
        EXPECT_STREQ (d.help, c.help) << d.id;
    }
}

} // namespace
