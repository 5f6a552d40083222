#pragma once

// Hover help of every parameter descriptor, by table and index. Included only by
// model/Params.cpp, whose descriptor tables point at these texts.

namespace bx::paramhelp
{

// clang-format off
inline constexpr const char* kTrackParamHelp[36] = {
    "The sound engine on this track. 50 instruments: analog, analog FM, virtual analog, wavetable, FM, physical modelling, samples and audio input.", // inst
    "A variation of the instrument. Every instrument has 12 mutations.", // mut
    "First sound control. What it does depends on the instrument (the label shows it).", // a
    "Second sound control. What it does depends on the instrument.", // b
    "Third sound control. What it does depends on the instrument.", // c
    "Tunes the track up or down, in semitones.", // pitch
    "How long the sound rings. Left = short and tight, right = long.", // decay
    "How much this track's LFO moves its target. Set the target and shape on the TRACK page.", // lfoamt
    "How much of this track goes to send effect 1.", // fx1
    "How much of this track goes to send effect 2.", // fx2
    "Left / right position.", // pan
    "Track level.", // vol
    "Which sample from the pool the sample instruments play.", // sample
    "Stacks a second instrument on this track (for example a sub under a kick).", // layinst
    "Mutation of the layered instrument.", // laymut
    "Level of the layered instrument.", // laylevel
    "Tuning of the layered instrument.", // laypitch
    "LFO shape. 29 waveforms.", // lfowave
    "LFO speed when SYNC is set to Free.", // lforate
    "Locks the LFO speed to the tempo, or Free to use RATE.", // lfosync
    "What the LFO moves.", // lfodest
    "Free = keeps running. Retrigger = restarts on every hit. One-Shot = plays once per hit.", // lfomode
    "Multimode filter: low-pass, high-pass or band-pass.", // flttype
    "Filter frequency.", // cutoff
    "Emphasis at the cutoff frequency.", // res
    "How much each hit sweeps the filter, up (right) or down (left).", // fltenv
    "How long the filter sweep takes.", // fltdec
    "Fade-in time of the amp envelope.", // atk
    "Holds the sound at full level before it decays. Use it for basses and chords.", // hold
    "Analog-style overdrive before the filter.", // drive
    "How much step velocity changes loudness.", // velsens
    "Per-track insert effect. Lock it per step to make effects part of the rhythm.", // instype
    "Strength of the insert effect.", // insamt
    "Tone / frequency / time of the insert effect.", // insparam
    "Tracks in the same group cut each other off (closed hat cuts open hat).", // choke
    "Main mix, this track's individual output, or both.", // out
};

inline constexpr const char* kGlobalParamHelp[53] = {
    "Morphs every track from the current kit (X) to kit Y.", // xy
    "Overall output level.", // master
    "Tempo when the host isn't playing (or host sync is off).", // tempo
    "Delays every second step for a shuffled groove.", // swing
    "Follow the host's transport and tempo.", // sync
    "Scales the chance of every step.", // prob
    "What a fill does on top of steps that have the Fill condition.", // filltype
    "How busy fills are.", // fillamt
    "Plays the fill for as long as this is on.", // fill
    "Loops a slice of the pattern while the pattern keeps running underneath.", // loop
    "Effect on send bus 1. 22 effects.", // fx1type
    "First FX1 control.", // fx1p1
    "Second FX1 control.", // fx1p2
    "Third FX1 control.", // fx1p3
    "Fourth FX1 control.", // fx1p4
    "Level of FX1 in the mix.", // fx1ret
    "Cascades the output of FX1 into FX2.", // fx1to2
    "Effect on send bus 2. 22 effects.", // fx2type
    "First FX2 control.", // fx2p1
    "Second FX2 control.", // fx2p2
    "Third FX2 control.", // fx2p3
    "Fourth FX2 control.", // fx2p4
    "Level of FX2 in the mix.", // fx2ret
    "Master 8-band equalizer.", // eqon
    "Low shelf.", // eq1
    "Bass.", // eq2
    "Low mids.", // eq3
    "Mids.", // eq4
    "Upper mids.", // eq5
    "Presence.", // eq6
    "Highs.", // eq7
    "High shelf (air).", // eq8
    "Master compressor.", // compon
    "Clean, Punch (lets the hit through), Glue, Pump (ducks hard) or Crush.", // compmode
    "Level above which the compressor works.", // compthr
    "How hard it squeezes.", // compratio
    "How fast it clamps down.", // compatk
    "How fast it lets go.", // comprel
    "Gain after compression.", // compgain
    "Blend of dry and compressed (parallel compression).", // compmix
    "What the compressor listens to. Pick the kick track for classic pumping.", // compsc
    "One-knob DJ filter: left = low-pass, right = high-pass, centre = off.", // mfilter
    "Analog-style saturation on the whole mix.", // mdrive
    "Sends a MIDI note for every hit (C1 upwards, one note per track).", // midiout
    "Level of the audio input.", // ingain
    "Mutes track 1.", // mute1
    "Mutes track 2.", // mute2
    "Mutes track 3.", // mute3
    "Mutes track 4.", // mute4
    "Mutes track 5.", // mute5
    "Mutes track 6.", // mute6
    "Mutes track 7.", // mute7
    "Mutes track 8.", // mute8
};
// clang-format on

} // namespace bx::paramhelp
