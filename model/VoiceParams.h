#pragma once

#include <array>

namespace bx
{

// The voice parameter vector handed to a voice before every slice. What each index means depends
// on the model's family, as the slot names below say; values are not clamped here, each voice
// engine clamps what it reads.
constexpr int kNumVoiceParams = 32;

using VoiceParams = std::array<float, kNumVoiceParams>;

// Analog, Analog FM and Virtual Analog (the analog engine).
namespace AnalogParam
{
enum Index : int
{
    osc1Wave = 0, // AnalogWave
    osc1Level,
    osc2Wave, // AnalogWave
    osc2Level,
    osc2Interval,  // semitones
    pulseWidth,    // of both oscillators
    sync,          // above 0.5 oscillator 2 restarts with oscillator 1
    fm2To1,        // FM depth of oscillator 2 onto 1
    metalLevel,    // the metallic square bank
    metalHighpass, // Hz at base pitch
    noiseLevel,
    noiseMode,   // NoiseFilterMode
    noiseCutoff, // Hz at base pitch
    noiseResonance,
    osc3Level,
    osc3Wave, // Osc3Wave
    osc3Ratio,
    fm3,        // FM depth of oscillator 3 onto 1 and 2
    sweepDepth, // semitones
    sweepTime,  // s
    click,
    toneDecay,  // s x decay
    noiseDecay, // of the noise and the metal bank, s x decay
    clapBursts,
    burstSpacing, // s
    drive,
    detune,         // of the unison or chord voices
    chord,          // 0 unison, 1..7 a chord
    outputHighpass, // Hz at base pitch
    sweepToNoise    // above 0.5 the sweep moves the noise cutoff instead of the oscillators
};
} // namespace AnalogParam

// Waves of oscillators 1 and 2.
namespace AnalogWave
{
enum Value : int
{
    sine = 0,
    triangle,
    saw,
    pulse
};
} // namespace AnalogWave

namespace Osc3Wave
{
enum Value : int
{
    sine = 0,
    selfModulated,
    driven,
    randomSteps
};
} // namespace Osc3Wave

namespace NoiseFilterMode
{
enum Value : int
{
    lowPass = 0,
    bandPass,
    highPass
};
} // namespace NoiseFilterMode

namespace WavetableParam
{
enum Index : int
{
    table = 0,      // index in the wavetable bank
    position,       // frame position
    positionAmount, // of the position envelope
    positionTime,   // s
    sweepDepth,     // semitones
    sweepTime,      // s
    decay,          // s x decay
    sub,            // sine an octave down
    noiseLevel,
    noiseDecay,    // s x decay
    noiseHighpass, // Hz at base pitch
    fold,
    detune, // of a second table reader
    crush,  // sample-rate reduction
    phaseDistortion,
    click
};
} // namespace WavetableParam

namespace FmParam
{
enum Index : int
{
    algorithm = 0,
    ratio1, // frequency ratios of operators 1..4
    ratio2,
    ratio3,
    ratio4,
    level1,  // the carrier operator 1
    amount2, // operators 2..4: index while modulating, level while heard
    amount3,
    amount4,
    decay1, // decay of operators 1..4, s x decay
    decay2,
    decay3,
    decay4,
    feedback,
    sweepDepth, // semitones
    sweepTime,  // s
    noiseLevel,
    noiseDecay,    // s x decay
    noiseHighpass, // Hz at base pitch
    click
};
} // namespace FmParam

namespace PhysicalParam
{
enum Index : int
{
    body = 0, // PhysicalBody
    material,
    inharmonicity,
    noiseShare,  // of the excitation; the rest is an impulse
    brightness,  // of the excitation
    exciteDecay, // s; the tube's breath length too
    strike,      // strike position
    decay,       // s x decay
    bendDepth,   // semitones
    bendTime,    // s
    rattleLevel,
    rattleDecay,    // s x decay
    rattleHighpass, // Hz at base pitch
    modes,          // number of modes
    modeBrightness, // how slowly mode amplitudes fall with mode number
    shakerDensity
};
} // namespace PhysicalParam

namespace PhysicalBody
{
enum Value : int
{
    membrane = 0,
    bar,
    plate,
    bell,
    string,
    tube,
    shaker
};
} // namespace PhysicalBody

namespace SampleParam
{
enum Index : int
{
    mode = 0, // SampleMode
    start,    // share of the sample
    length,   // share of the rest
    reverse,
    slice,      // slicer: which slice
    sliceCount, // slicer: 0 detected, 1..6 equal slices
    speed,      // stretch speed choice
    grain,      // stretch grain size
    loop,
    sweepDepth, // semitones
    sweepTime,  // s
    lofi,
    decay, // s x decay
    drive
};
} // namespace SampleParam

namespace SampleMode
{
enum Value : int
{
    sampler = 0,
    slicer,
    stretch
};
} // namespace SampleMode

// The Input family: read by the track, which mixes the audio input itself.
namespace InputParam
{
enum Index : int
{
    gate = 0, // above 0.5 the input is gated from each trigger
    gateTime, // s
    gain
};
} // namespace InputParam

} // namespace bx
