/*
 * Defines what each track and global parameter is: its ID, labels, type, range, default, choice
 * list, unit and help text. A parameter's number is its row in one of two tables, and a Choice
 * value is a position in its name list, so the order of rows and names carries meaning. The global
 * table is a compile-time constant, while the track table is built on first use because it pulls
 * in lists derived from the model catalogue. Code that reads names through a descriptor's list
 * pointer must run after static initialisation, when the lists below exist.
 */
#include "model/Params.h"

#include "model/Instruments.h"
#include "model/ParamHelp.h"
#include "model/Project.h"

#include <cmath>

namespace bx
{

// Constructed during static initialisation; the descriptor tables only hold their addresses.
const juce::StringArray kSpeedNames { "1/8x", "1/4x", "1/2x", "3/4x", "1x", "3/2x", "2x", "3x", "4x" };
// No descriptor below refers to this list. The position of a name is still its number, from 0 for
// Forward to 11 for Shuffle.
const juce::StringArray kStepOrderNames {
    "Forward", "Reverse", "Ping-Pong", "Pendulum", "Random", "Drunk Walk", "Converge", "Diverge",
    "Stutter x2", "Odd then Even", "Zig-Zag", "Shuffle"
};
// Positions 7 to 15 run through the full 2, 3 and 4 groups in order, but the 8 group has just its
// first and last entries, at 16 and 17. A position therefore can't be computed from the two
// numbers of a ratio by one formula across the list.
const juce::StringArray kTrigConditionNames {
    "Always", "Fill", "Not Fill", "First", "Not First", "Prev", "Not Prev", "1:2", "2:2", "1:3", "2:3",
    "3:3", "1:4", "2:4", "3:4", "4:4", "1:8", "8:8"
};
// Seven entries, Flat at 0; like the two lists above, it is not attached to a descriptor here.
const juce::StringArray kRollShapeNames {
    "Flat", "Ramp Up", "Ramp Down", "Peak", "Alternate", "Random", "Flam"
};
// Holds 29 names, a count that the lfowave help text repeats, so adding a shape means changing
// that text too. New names belong at the end: an insertion would shift the number of each later
// shape.
const juce::StringArray kLfoShapeNames {
    "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Pulse 25%", "Pulse 10%", "Exp Up", "Exp Down",
    "Log Up", "Log Down", "Half Sine", "Bounce", "Stairs 4 Up", "Stairs 8 Up", "Stairs 4 Down", "Trapezoid",
    "Shark Fin", "Double Sine", "Sine + 3rd", "Wobble", "Ramp & Hold", "Spike", "Gate Pattern",
    "Sample & Hold", "Smooth Random", "Drift", "Jitter", "Chaos"
};
// Position 0 is the unsynced setting, in which the separate rate parameter applies according to
// its help text. Positions 1 to 9 halve from 8 bars down to 1/32, then come the T entries at 10 to
// 12 and the D entries at 13 and 14. The lfosync default of 6 is therefore 1/4.
const juce::StringArray kLfoSyncNames {
    "Free (Hz)", "8 bars", "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/4 T",
    "1/8 T", "1/16 T", "1/4 D", "1/8 D"
};
// Position 0 means no target. The lfodest default is 1, Pitch, while the default of lfoamt is 0,
// so a target is preselected with no depth.
const juce::StringArray kModTargetNames {
    "Off", "Pitch", "A", "B", "C", "Decay", "Cutoff", "Resonance", "Volume", "Pan", "FX1 Send", "FX2 Send",
    "Insert Amount", "Insert Param"
};
// The lfomode default of 1 selects Retrigger.
const juce::StringArray kLfoModeNames { "Free", "Retrigger", "One-Shot" };
const juce::StringArray kFilterTypeNames { "Low-Pass", "High-Pass", "Band-Pass" };
// Off must stay first, because the instype default is 0.
const juce::StringArray kInsertTypeNames { "Off", "Drive", "Crush", "Fold", "Ring", "Comb", "Punch" };
// With Off at 0, the position equals the group number: 3 is Group 3.
const juce::StringArray kChokeGroupNames { "Off", "Group 1", "Group 2", "Group 3", "Group 4" };
const juce::StringArray kOutputNames { "Main", "Individual", "Main + Individual" };
// The filltype default of 1 selects Roll, not the first entry.
const juce::StringArray kFillTypeNames { "Steps Only", "Roll", "Build", "Stutter", "Random", "Drop" };
// After Off and 1 Bar, each entry halves the one before it, from 1/2 at position 2 to 1/32 at
// position 6.
const juce::StringArray kLoopLengthNames { "Off", "1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32" };
// Shared by both send effects, so a change here affects fx1type and fx2type together. Their
// defaults of 1 and 8 pick Hall and Ping-Pong. The help texts of both give the count as 22.
const juce::StringArray kFxTypeNames {
    "Room", "Hall", "Plate", "Spring", "Shimmer", "Gated Verb", "Cloud", "Stereo Delay", "Ping-Pong",
    "Tape Echo", "Dub Echo", "Multi-Tap", "Reverse Delay", "Pitch Delay", "Chorus", "Flanger", "Phaser",
    "Ring Mod", "Overdrive", "Wavefolder", "Bitcrusher", "Resonator"
};
// Kept in the order in which the compmode help text describes the modes; the default of 2 is Glue.
const juce::StringArray kCompModeNames { "Clean", "Punch", "Glue", "Pump", "Crush" };
// Self at 0 lets the position equal the track number for 1 to 8, and the audio input follows at 9.
// Putting another entry before Track 1 would break that match.
const juce::StringArray kSidechainNames {
    "Self", "Track 1", "Track 2", "Track 3", "Track 4", "Track 5", "Track 6", "Track 7", "Track 8",
    "Audio Input"
};
// Not used by the parameter tables; the position of a name is its number here as well.
const juce::StringArray kGenreNames {
    "Techno", "House", "Electro", "Breakbeat", "Drum & Bass", "Hip-Hop", "Trap", "IDM"
};

// Numbers the labels from 1 although positions count from 0, so position 0 of the slot list reads
// "Slot 1". A count of zero or less gives an empty list.
juce::StringArray makeNumberedChoices (const juce::String& prefix, int count)
{
    juce::StringArray names;
    // The jmax stops a negative count from reaching the allocation; the loop below already skips
    // it.
    names.ensureStorageAllocated (juce::jmax (0, count));
    for (int i = 1; i <= count; ++i)
        names.add (prefix + juce::String (i));
    return names;
}

// Without Off, the position equals the model index. With Off, positions shift up by one: 0 is Off,
// 1 is model 0 and 50 is model 49, so a layer choice needs 1 subtracted before it is used as a
// model index.
juce::StringArray makeInstrumentChoices (bool withOff)
{
    juce::StringArray names;
    names.ensureStorageAllocated (kNumInstrumentModels + 1);
    if (withOff)
        names.add ("Off");
    // The first instrumentModel call may build the whole catalogue, which is why these lists are
    // made on demand and not as namespace-level constants.
    for (int i = 0; i < kNumInstrumentModels; ++i)
        names.add (instrumentModel (i).name);
    return names;
}

// Returns a reference to a static because the descriptor table stores the address of the list; a
// temporary would leave that pointer dangling. The same holds for the three functions that follow.
const juce::StringArray& sampleSlotChoices()
{
    static const juce::StringArray names = makeNumberedChoices ("Slot ", 64);
    return names;
}

// Plain numbers, because mutation names depend on the family of the chosen instrument while a
// parameter has one fixed list. mutationName gives the name for a given family. The track and
// layer mutation parameters share this list.
const juce::StringArray& mutationChoices()
{
    static const juce::StringArray names = makeNumberedChoices ("Mutation ", kNumMutations);
    return names;
}

// Positions match model indices directly, so the inst default of 0 is the first model.
const juce::StringArray& instrumentChoices()
{
    static const juce::StringArray names = makeInstrumentChoices (false);
    return names;
}

// Has one entry more than instrumentChoices, so the two lists aren't interchangeable. The layinst
// default of 0 means no layer.
const juce::StringArray& layerInstrumentChoices()
{
    static const juce::StringArray names = makeInstrumentChoices (true);
    return names;
}

namespace
{
// Ties the last enumerator to the table size, so adding a parameter to one without the other stops
// the build. It doesn't compare the order of rows with the enum, nor count the rows: a missing row
// would leave an empty descriptor at the end. Enum, table row and help text have to be changed
// together.
static_assert (TrackParam::out + 1 == kNumTrackParams, "track parameter enum out of step with the table");
// The same check for the globals, where mute8 has to remain the last enumerator.
static_assert (GlobalParam::mute8 + 1 == kNumGlobalParams, "global parameter enum out of step with the table");

// Constant-initialised, so it is valid even while other files run their static initialisers.
constexpr ParamDescriptor kGlobalDescriptors[kNumGlobalParams] = {
    { "xy", "X/Y Morph", "X/Y", ParamType::Float, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[0], false },
    { "master", "Master Volume", "MASTER", ParamType::Float, 0.0f, 1.0f, 0.75f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[1], false },
    { "tempo", "Tempo", "TEMPO", ParamType::Float, 30.0f, 300.0f, 124.0f, -1.0f, nullptr, " BPM", paramhelp::kGlobalParamHelp[2], false },
    { "swing", "Swing", "SWING", ParamType::Float, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[3], false },
    { "sync", "Host Sync", "SYNC", ParamType::Bool, 0.0f, 1.0f, 1.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[4], true },
    { "prob", "Global Chance", "CHANCE", ParamType::Float, 0.0f, 1.0f, 1.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[5], false },
    { "filltype", "Fill Type", "FILL TYPE", ParamType::Choice, 0.0f, 0.0f, 1.0f, -1.0f, &kFillTypeNames, "", paramhelp::kGlobalParamHelp[6], true },
    { "fillamt", "Fill Amount", "FILL AMT", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[7], false },
    { "fill", "Fill Hold", "FILL", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[8], true },
    { "loop", "Step Loop", "LOOP", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &kLoopLengthNames, "", paramhelp::kGlobalParamHelp[9], true },
    { "fx1type", "FX1 Type", "TYPE", ParamType::Choice, 0.0f, 0.0f, 1.0f, -1.0f, &kFxTypeNames, "", paramhelp::kGlobalParamHelp[10], true },
    { "fx1p1", "FX1 Param 1", "P1", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[11], false },
    { "fx1p2", "FX1 Param 2", "P2", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[12], false },
    { "fx1p3", "FX1 Param 3", "P3", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[13], false },
    { "fx1p4", "FX1 Param 4", "P4", ParamType::Float, 0.0f, 1.0f, 0.3f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[14], false },
    { "fx1ret", "FX1 Return", "RETURN", ParamType::Float, 0.0f, 1.0f, 0.7f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[15], false },
    { "fx1to2", "FX1 into FX2", "FX1>FX2", ParamType::Float, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[16], false },
    { "fx2type", "FX2 Type", "TYPE", ParamType::Choice, 0.0f, 0.0f, 8.0f, -1.0f, &kFxTypeNames, "", paramhelp::kGlobalParamHelp[17], true },
    { "fx2p1", "FX2 Param 1", "P1", ParamType::Float, 0.0f, 1.0f, 0.64f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[18], false },
    { "fx2p2", "FX2 Param 2", "P2", ParamType::Float, 0.0f, 1.0f, 0.45f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[19], false },
    { "fx2p3", "FX2 Param 3", "P3", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[20], false },
    { "fx2p4", "FX2 Param 4", "P4", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[21], false },
    { "fx2ret", "FX2 Return", "RETURN", ParamType::Float, 0.0f, 1.0f, 0.7f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[22], false },
    { "eqon", "EQ On", "EQ", ParamType::Bool, 0.0f, 1.0f, 1.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[23], true },
    { "eq1", "EQ 50 Hz", "50", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[24], false },
    { "eq2", "EQ 110 Hz", "110", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[25], false },
    { "eq3", "EQ 250 Hz", "250", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[26], false },
    { "eq4", "EQ 630 Hz", "630", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[27], false },
    { "eq5", "EQ 1.6 kHz", "1.6k", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[28], false },
    { "eq6", "EQ 4 kHz", "4k", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[29], false },
    { "eq7", "EQ 8 kHz", "8k", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[30], false },
    { "eq8", "EQ 13 kHz", "13k", ParamType::Float, -15.0f, 15.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[31], false },
    { "compon", "Compressor On", "COMP", ParamType::Bool, 0.0f, 1.0f, 1.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[32], true },
    { "compmode", "Compressor Mode", "MODE", ParamType::Choice, 0.0f, 0.0f, 2.0f, -1.0f, &kCompModeNames, "", paramhelp::kGlobalParamHelp[33], true },
    { "compthr", "Comp Threshold", "THRESH", ParamType::Float, -48.0f, 0.0f, -10.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[34], false },
    { "compratio", "Comp Ratio", "RATIO", ParamType::Float, 1.0f, 20.0f, 3.0f, 4.0f, nullptr, ":1", paramhelp::kGlobalParamHelp[35], false },
    { "compatk", "Comp Attack", "ATTACK", ParamType::Float, 0.1f, 100.0f, 10.0f, 10.0f, nullptr, " ms", paramhelp::kGlobalParamHelp[36], false },
    { "comprel", "Comp Release", "RELEASE", ParamType::Float, 10.0f, 1000.0f, 120.0f, 120.0f, nullptr, " ms", paramhelp::kGlobalParamHelp[37], false },
    { "compgain", "Comp Makeup", "MAKEUP", ParamType::Float, 0.0f, 24.0f, 0.0f, -1.0f, nullptr, " dB", paramhelp::kGlobalParamHelp[38], false },
    { "compmix", "Comp Mix", "MIX", ParamType::Float, 0.0f, 1.0f, 1.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[39], false },
    { "compsc", "Comp Sidechain", "SIDECHAIN", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &kSidechainNames, "", paramhelp::kGlobalParamHelp[40], true },
    { "mfilter", "Master Filter", "FILTER", ParamType::Float, -1.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[41], false },
    { "mdrive", "Master Drive", "DRIVE", ParamType::Float, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[42], false },
    { "midiout", "MIDI Out", "MIDI OUT", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[43], true },
    { "ingain", "Input Gain", "IN GAIN", ParamType::Float, 0.0f, 2.0f, 1.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[44], false },
    { "mute1", "Mute 1", "M1", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[45], true },
    { "mute2", "Mute 2", "M2", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[46], true },
    { "mute3", "Mute 3", "M3", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[47], true },
    { "mute4", "Mute 4", "M4", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[48], true },
    { "mute5", "Mute 5", "M5", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[49], true },
    { "mute6", "Mute 6", "M6", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[50], true },
    { "mute7", "Mute 7", "M7", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[51], true },
    { "mute8", "Mute 8", "M8", ParamType::Bool, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kGlobalParamHelp[52], true },
};
} // namespace

// Fills one shared table on the first call, creating the choice lists it points to. In both
// tables, Choice rows carry 0 for minimum and maximum, because their range comes from the list,
// and the final flag is true for Choice and Bool rows and false for Float rows. A centre of -1
// asks for a linear range. The defaults here differ in use from the global ones:
// createParameterLayout takes track defaults from a factory kit instead.
const ParamDescriptor& trackParamDescriptor (int index)
{
    // Built on first use: the instrument lists need the model catalogue.
    static const ParamDescriptor table[kNumTrackParams] = {
        { "inst", "Instrument", "MODEL", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &instrumentChoices(), "", paramhelp::kTrackParamHelp[0], true },
        { "mut", "Mutation", "MUTATION", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &mutationChoices(), "", paramhelp::kTrackParamHelp[1], true },
        { "a", "Macro A", "A", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[2], false },
        { "b", "Macro B", "B", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[3], false },
        { "c", "Macro C", "C", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[4], false },
        { "pitch", "Pitch", "PITCH", ParamType::Float, -24.0f, 24.0f, 0.0f, -1.0f, nullptr, " st", paramhelp::kTrackParamHelp[5], false },
        { "decay", "Decay", "DECAY", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[6], false },
        { "lfoamt", "LFO Amount", "LFO", ParamType::Float, -1.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[7], false },
        { "fx1", "FX1 Send", "FX1", ParamType::Float, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[8], false },
        { "fx2", "FX2 Send", "FX2", ParamType::Float, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[9], false },
        { "pan", "Pan", "PAN", ParamType::Float, -1.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[10], false },
        { "vol", "Volume", "VOLUME", ParamType::Float, 0.0f, 1.0f, 0.75f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[11], false },
        { "sample", "Sample Slot", "SAMPLE", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &sampleSlotChoices(), "", paramhelp::kTrackParamHelp[12], true },
        { "layinst", "Layer Instrument", "LAYER", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &layerInstrumentChoices(), "", paramhelp::kTrackParamHelp[13], true },
        { "laymut", "Layer Mutation", "LAY MUT", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &mutationChoices(), "", paramhelp::kTrackParamHelp[14], true },
        { "laylevel", "Layer Level", "LAY LVL", ParamType::Float, 0.0f, 1.0f, 0.7f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[15], false },
        { "laypitch", "Layer Pitch", "LAY PITCH", ParamType::Float, -24.0f, 24.0f, 0.0f, -1.0f, nullptr, " st", paramhelp::kTrackParamHelp[16], false },
        { "lfowave", "LFO Wave", "WAVE", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &kLfoShapeNames, "", paramhelp::kTrackParamHelp[17], true },
        { "lforate", "LFO Rate", "RATE", ParamType::Float, 0.05f, 40.0f, 2.0f, 2.0f, nullptr, " Hz", paramhelp::kTrackParamHelp[18], false },
        { "lfosync", "LFO Sync", "SYNC", ParamType::Choice, 0.0f, 0.0f, 6.0f, -1.0f, &kLfoSyncNames, "", paramhelp::kTrackParamHelp[19], true },
        { "lfodest", "LFO Target", "TARGET", ParamType::Choice, 0.0f, 0.0f, 1.0f, -1.0f, &kModTargetNames, "", paramhelp::kTrackParamHelp[20], true },
        { "lfomode", "LFO Mode", "MODE", ParamType::Choice, 0.0f, 0.0f, 1.0f, -1.0f, &kLfoModeNames, "", paramhelp::kTrackParamHelp[21], true },
        { "flttype", "Filter Type", "FILTER", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &kFilterTypeNames, "", paramhelp::kTrackParamHelp[22], true },
        { "cutoff", "Filter Cutoff", "CUTOFF", ParamType::Float, 20.0f, 20000.0f, 20000.0f, 1000.0f, nullptr, " Hz", paramhelp::kTrackParamHelp[23], false },
        { "res", "Filter Resonance", "RESO", ParamType::Float, 0.0f, 1.0f, 0.1f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[24], false },
        { "fltenv", "Filter Envelope", "ENV", ParamType::Float, -1.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[25], false },
        { "fltdec", "Filter Env Decay", "ENV DEC", ParamType::Float, 0.005f, 4.0f, 0.2f, 0.3f, nullptr, " s", paramhelp::kTrackParamHelp[26], false },
        { "atk", "Attack", "ATTACK", ParamType::Float, 0.0f, 0.5f, 0.0f, 0.05f, nullptr, " s", paramhelp::kTrackParamHelp[27], false },
        { "hold", "Hold", "HOLD", ParamType::Float, 0.0f, 2.0f, 0.0f, 0.2f, nullptr, " s", paramhelp::kTrackParamHelp[28], false },
        { "drive", "Drive", "DRIVE", ParamType::Float, 0.0f, 1.0f, 0.0f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[29], false },
        { "velsens", "Velocity Sens", "VELO", ParamType::Float, 0.0f, 1.0f, 0.7f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[30], false },
        { "instype", "Insert FX", "INSERT", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &kInsertTypeNames, "", paramhelp::kTrackParamHelp[31], true },
        { "insamt", "Insert Amount", "AMOUNT", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[32], false },
        { "insparam", "Insert Param", "PARAM", ParamType::Float, 0.0f, 1.0f, 0.5f, -1.0f, nullptr, "", paramhelp::kTrackParamHelp[33], false },
        { "choke", "Choke Group", "CHOKE", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &kChokeGroupNames, "", paramhelp::kTrackParamHelp[34], true },
        { "out", "Output", "OUTPUT", ParamType::Choice, 0.0f, 0.0f, 0.0f, -1.0f, &kOutputNames, "", paramhelp::kTrackParamHelp[35], true },
    };
    // An index of -1 gives the inst row and 36 gives the out row, so a wrong index yields a valid
    // but unrelated descriptor, not an error.
    return table[juce::jlimit (0, kNumTrackParams - 1, index)];
}

// Can be noexcept because it only indexes constant data, whereas the track version may allocate on
// its first call. Out-of-range values land on xy or mute8.
const ParamDescriptor& globalParamDescriptor (int index) noexcept
{
    return kGlobalDescriptors[juce::jlimit (0, kNumGlobalParams - 1, index)];
}

// Solves p to the power of skew = 0.5, where p is the centre's linear position in the range. That
// is the mapping juce::NormalisableRange applies, so the centre lands at the middle of the
// control.
float skewForCentre (float minValue, float maxValue, float centre) noexcept
{
    // The separate test for -1 matters where -1 lies inside the range. For the equaliser bands,
    // -15 to 15, the formula would otherwise give about 0.91 and bend a control meant to be
    // linear. The negated comparison also catches NaN and an empty range, and it keeps the ratio
    // below strictly between 0 and 1, so neither logarithm nor division fails.
    if (centre == -1.0f || ! (centre > minValue && centre < maxValue))
        return 1.0f;
    // For attack, 0 to 0.5 with centre 0.05, the ratio is 0.1 and the skew about 0.301; 0.1 raised
    // to 0.301 is 0.5. A centre at the exact midpoint gives 1, the linear case.
    return std::log (0.5f) / std::log ((centre - minValue) / (maxValue - minValue));
}

// Takes a track counted from 0 but writes it counted from 1: track 0 with parameter 5 gives
// "t1_pitch". The parameter index is clamped by the lookup, the track number is not. The value
// tree state stores values under these IDs, so changing the format or a descriptor's id would stop
// saved sessions from matching.
juce::String trackParamId (int track, int param)
{
    return "t" + juce::String (track + 1) + "_" + trackParamDescriptor (param).id;
}

} // namespace bx
