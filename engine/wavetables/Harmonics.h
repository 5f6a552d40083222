#pragma once

// What the 128 wavetables contain: one cycle per frame, from 16 generator families with 8
// variants each. Only the shape matters; the bank removes DC, band-limits and normalises.

#include <functional>

namespace qm
{
// Samples in one cycle of a frame.
constexpr int kCycleLength = 2048;
constexpr int kSpectrumFamilies = 16;
constexpr int kSpectrumVariants = 8;

// Harmonic number (1 based) to an amplitude or a phase in radians.
using HarmonicFunction = std::function<double (int harmonic)>;

// Adds the sum of amp(h) x sin(2 pi h n / 2048 + phase(h)) for h = 1 .. min(count, 1023) into
// out[0..2047], times one common positive factor. Calls amp(h) then phase(h) for each h in
// rising order (random families depend on that order); an empty phase means 0 for all.
void addHarmonics (float* out, int count, const HarmonicFunction& amp, const HarmonicFunction& phase = {});

// A morph at phase x (0 <= x < 1) through sine, triangle, saw and square as m goes 0 .. 1.
double shapedMorph (double x, double m) noexcept;

// Writes frame `frame` (0..31) of family 0..15, variant 0..7 into out[0..2047]. The caller
// clears out first: the harmonic families add into it. Any other family or variant writes nothing.
void generateFrame (int family, int variant, int frame, float* out);
} // namespace qm
