#pragma once

#include <juce_core/juce_core.h>

// Host-parameter construction (createParameter, createParameterLayout) lives in
// model/ParamLayout.h, so that engine code reading descriptors does not pull in
// the audio-processor and GUI headers.

namespace bx
{

enum class ParamType : int
{
    Float = 0,  // juce::AudioParameterFloat
    Choice = 1, // juce::AudioParameterChoice
    Bool = 2    // juce::AudioParameterBool
};

// One parameter: the single source for host parameters, document clamps, kit morph and the editor.
struct ParamDescriptor
{
    const char* id;
    const char* name;
    const char* shortName;
    ParamType type;
    float minValue;                   // Choice: 0 (the range is 0 .. choices->size() - 1)
    float maxValue;                   // Choice: 0; Bool: 1
    float defaultValue;               // Choice: default index; Bool: on above 0.5
    float centre;                     // plain value at mid travel; -1 for a linear range
    const juce::StringArray* choices; // null unless Choice
    const char* unit;                 // value-text suffix, "" when none
    const char* help;                 // hover help
    bool discrete;                    // Choice and Bool
};

// Track parameter indices (stored per track in a kit and in step locks), named after the ids.
namespace TrackParam
{
enum Index : int
{
    inst = 0,
    mut,
    a,
    b,
    c,
    pitch,
    decay,
    lfoamt,
    fx1,
    fx2,
    pan,
    vol,
    sample,
    layinst,
    laymut,
    laylevel,
    laypitch,
    lfowave,
    lforate,
    lfosync,
    lfodest,
    lfomode,
    flttype,
    cutoff,
    res,
    fltenv,
    fltdec,
    atk,
    hold,
    drive,
    velsens,
    instype,
    insamt,
    insparam,
    choke,
    out // 35
};
} // namespace TrackParam

// Global parameter indices, named after the ids.
namespace GlobalParam
{
enum Index : int
{
    xy = 0,
    master,
    tempo,
    swing,
    sync,
    prob,
    filltype,
    fillamt,
    fill,
    loop,
    fx1type,
    fx1p1,
    fx1p2,
    fx1p3,
    fx1p4,
    fx1ret,
    fx1to2,
    fx2type,
    fx2p1,
    fx2p2,
    fx2p3,
    fx2p4,
    fx2ret,
    eqon,
    eq1,
    eq2,
    eq3,
    eq4,
    eq5,
    eq6,
    eq7,
    eq8,
    compon,
    compmode,
    compthr,
    compratio,
    compatk,
    comprel,
    compgain,
    compmix,
    compsc,
    mfilter,
    mdrive,
    midiout,
    ingain,
    mute1,
    mute2,
    mute3,
    mute4,
    mute5,
    mute6,
    mute7,
    mute8 // 52
};
} // namespace GlobalParam

// Choice lists built during static initialisation. Do not read them from another
// file's static initialiser (their construction order there is unspecified).
extern const juce::StringArray kSpeedNames;
extern const juce::StringArray kStepOrderNames;
extern const juce::StringArray kTrigConditionNames;
extern const juce::StringArray kRollShapeNames;
extern const juce::StringArray kLfoShapeNames;
extern const juce::StringArray kLfoSyncNames;
extern const juce::StringArray kModTargetNames;
extern const juce::StringArray kLfoModeNames;
extern const juce::StringArray kFilterTypeNames;
extern const juce::StringArray kInsertTypeNames;
extern const juce::StringArray kChokeGroupNames;
extern const juce::StringArray kOutputNames;
extern const juce::StringArray kFillTypeNames;
extern const juce::StringArray kLoopLengthNames;
extern const juce::StringArray kFxTypeNames;
extern const juce::StringArray kCompModeNames;
extern const juce::StringArray kSidechainNames;
extern const juce::StringArray kGenreNames;

// The values of the choice lists the engine acts on: a choice's value is its index in its list.
namespace StepOrder // kStepOrderNames
{
enum Value : int
{
    forward = 0,
    reverse,
    pingPong,
    pendulum,
    random,
    drunkWalk,
    converge,
    diverge,
    stutter,
    oddThenEven,
    zigZag,
    shuffle
};
} // namespace StepOrder

namespace TrigCondition // kTrigConditionNames
{
enum Value : int
{
    always = 0,
    fill,
    notFill,
    first,
    notFirst,
    previous,
    notPrevious,
    oneOfTwo,
    twoOfTwo,
    oneOfThree,
    twoOfThree,
    threeOfThree,
    oneOfFour,
    twoOfFour,
    threeOfFour,
    fourOfFour,
    oneOfEight,
    eightOfEight
};
} // namespace TrigCondition

namespace RepeatCurve // kRollShapeNames
{
enum Value : int
{
    flat = 0,
    rampUp,
    rampDown,
    peak,
    alternate,
    random,
    flam
};
} // namespace RepeatCurve

namespace LfoShape // kLfoShapeNames
{
enum Value : int
{
    sine = 0,
    triangle,
    sawUp,
    sawDown,
    square,
    pulse25,
    pulse10,
    expUp,
    expDown,
    logUp,
    logDown,
    halfSine,
    bounce,
    stairs4Up,
    stairs8Up,
    stairs4Down,
    trapezoid,
    sharkFin,
    doubleSine,
    sinePlusThird,
    wobble,
    rampAndHold,
    spike,
    gatePattern,
    sampleAndHold, // the random shapes read the LFO's state
    smoothRandom,
    drift,
    jitter,
    chaos
};
} // namespace LfoShape

namespace LfoSync // kLfoSyncNames
{
enum Value : int
{
    free = 0, // "lforate" in Hz
    bars8,
    bars4,
    bars2,
    bar1,
    half,
    quarter,
    eighth,
    sixteenth,
    thirtySecond,
    quarterTriplet,
    eighthTriplet,
    sixteenthTriplet,
    quarterDotted,
    eighthDotted
};
} // namespace LfoSync

namespace LfoTarget // kModTargetNames
{
enum Value : int
{
    off = 0,
    pitch,
    a,
    b,
    c,
    decay,
    cutoff,
    resonance,
    volume,
    pan,
    fx1Send,
    fx2Send,
    insertAmount,
    insertParam
};
} // namespace LfoTarget

namespace LfoMode // kLfoModeNames
{
enum Value : int
{
    free = 0,
    retrigger,
    oneShot
};
} // namespace LfoMode

namespace FilterType // kFilterTypeNames
{
enum Value : int
{
    lowPass = 0,
    highPass,
    bandPass
};
} // namespace FilterType

namespace InsertType // kInsertTypeNames
{
enum Value : int
{
    off = 0,
    drive,
    crush,
    fold,
    ring,
    comb,
    punch
};
} // namespace InsertType

namespace ChokeGroup // kChokeGroupNames
{
enum Value : int
{
    off = 0,
    group1,
    group2,
    group3,
    group4
};
} // namespace ChokeGroup

namespace TrackOutput // kOutputNames
{
enum Value : int
{
    main = 0,
    individual,
    mainAndIndividual
};
} // namespace TrackOutput

namespace FillType // kFillTypeNames
{
enum Value : int
{
    stepsOnly = 0,
    roll,
    build,
    stutter,
    random,
    drop
};
} // namespace FillType

namespace LoopLength // kLoopLengthNames
{
enum Value : int
{
    off = 0,
    bar,
    half,
    quarter,
    eighth,
    sixteenth,
    thirtySecond
};
} // namespace LoopLength

namespace SidechainSource // kSidechainNames
{
enum Value : int
{
    self = 0,
    track1, // .. track8: track1 + track index
    track8 = track1 + 7,
    audioInput
};
} // namespace SidechainSource

// prefix + "1" .. prefix + count.
juce::StringArray makeNumberedChoices (const juce::String& prefix, int count);

// The instrument model names in model order, with "Off" first when withOff is set.
juce::StringArray makeInstrumentChoices (bool withOff);

// Lists built once, on first use (thread-safe); the same object for the life of the process.
const juce::StringArray& sampleSlotChoices();      // "Slot 1" .. "Slot 64"
const juce::StringArray& mutationChoices();        // "Mutation 1" .. "Mutation 12"
const juce::StringArray& instrumentChoices();      // the 50 model names
const juce::StringArray& layerInstrumentChoices(); // "Off", then the 50 model names

// Index clamped to 0..35. The first call builds the table (thread-safe); read-only afterwards.
const ParamDescriptor& trackParamDescriptor (int index);

// Index clamped to 0..52; a constant table.
const ParamDescriptor& globalParamDescriptor (int index) noexcept;

// Skew factor that puts centre at half travel of minValue..maxValue; 1 (linear) when centre is
// the linear marker -1 or not strictly inside the range. -1 lies inside ranges such as pitch
// (-24..24), so the marker must be recognised before the range test.
float skewForCentre (float minValue, float maxValue, float centre) noexcept;

// Host id of a track parameter: "t" + (track + 1) + "_" + descriptor id, e.g. "t8_cutoff".
juce::String trackParamId (int track, int param);

} // namespace bx
