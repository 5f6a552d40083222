#pragma once

#include <cstdint>

namespace bx
{
struct Pattern;

// Rhythm digits per style (kGenreNames order) and lane, one per sixteenth step:
// '9' always plays, '1'..'8' play with a probability that grows with the digit
// and the complexity, '0' never plays.
extern const char* const kBeatRhythms[8][8];

// Semitone offsets the bass and chord lanes pick their notes from.
extern const int kBeatNotes[9];

// Writes a deterministic one-bar pattern for eight tracks with the given
// instrument roles (bx::InstrumentRole, roles[0..7]). style is clamped to 0..7,
// complexity is meant for 0..1. Every track is rewritten; the pattern length becomes 16.
void generateBeat (Pattern& pattern, const int* roles, int style, float complexity, uint32_t seed);
} // namespace bx
