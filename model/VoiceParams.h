#pragma once

#include <array>

namespace bx
{

// The voice parameter vector handed to a voice before every slice. What each index means depends
// on the model's family; values are not clamped here, each voice engine clamps what it reads.
//
// Analog families (0..2): 0 osc 1 wave, 1 osc 1 level, 2 osc 2 wave, 3 osc 2 level, 4 osc 2
// interval (semitones), 5 pulse width, 6 sync, 7 FM osc 2 -> 1, 8 metal level, 9 metal highpass,
// 10 noise level, 11 noise filter mode, 12 noise cutoff, 13 noise resonance, 14 osc 3 level,
// 15 osc 3 wave, 16 osc 3 ratio, 17 FM osc 3 -> 1 and 2, 18 sweep depth, 19 sweep time, 20 click,
// 21 tone decay, 22 noise/metal decay, 23 clap bursts, 24 burst spacing, 25 drive, 26 detune,
// 27 chord, 28 output highpass, 29 sweep to noise cutoff.
// Wavetable (3): 0 table, 1 position, 2 position env amount, 3 position env time, 4 sweep depth,
// 5 sweep time, 6 decay, 7 sub, 8 noise, 9 noise decay, 10 noise highpass, 11 fold, 12 detune,
// 13 crush, 14 phase distortion, 15 click.
// FM (4): 0 algorithm, 1..4 operator ratios, 5 carrier level, 6..8 operator 2..4 index/level,
// 9..12 operator decays, 13 feedback, 14 sweep depth, 15 sweep time, 16 noise, 17 noise decay,
// 18 noise highpass, 19 click.
// Physical (5): 0 body, 1 material, 2 inharmonicity, 3 excitation noise share, 4 excitation
// brightness, 5 excitation decay, 6 strike position, 7 decay, 8 bend depth, 9 bend time,
// 10 rattle, 11 rattle decay, 12 rattle highpass, 13 modes, 14 brightness, 15 shaker density.
// Sample (6): 0 mode, 1 start, 2 length, 3 reverse, 4 slice, 5 slice count, 6 stretch speed,
// 7 grain, 8 loop, 9 sweep depth, 10 sweep time, 11 lo-fi, 12 decay, 13 drive.
// Input (7): 0 gate, 1 gate time, 2 gain.
constexpr int kNumVoiceParams = 32;

using VoiceParams = std::array<float, kNumVoiceParams>;

} // namespace bx
