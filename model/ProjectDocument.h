#pragma once

// The binary project document: the serialised form of one Project, stored by the plug-in
// state as one binary property. Little-endian; sections: header, 64 patterns (non-empty
// steps only), 64 kits, 48 songs, the chain.

#include "model/Project.h"

#include <juce_core/juce_core.h>

namespace bx
{
// The four bytes "BXP1", read and written as one little-endian int32.
constexpr int kProjectMagic = 'B' | ('X' << 8) | ('P' << 16) | ('1' << 24);

void writeProject (const Project& project, juce::OutputStream& out);

// True when the document was read. On false the project is left exactly as it was.
// Fails on a wrong magic, a bad count field, or a pattern section that is cut short or
// holds a bad step list; every other field is clamped to its range.
bool readProject (Project& project, juce::InputStream& in);

// One pattern record. On false the pattern is left as it was.
bool readPattern (Pattern& pattern, juce::InputStream& in);

// Rewrites the text of a kit name (the bytes before its first NUL, at most 23) to valid
// UTF-8 by dropping bytes that do not form whole characters; name[23] becomes 0.
void sanitiseKitName (Kit& kit) noexcept;

// The kit name as text: at most 23 bytes, up to the first NUL, bad bytes dropped.
juce::String kitNameText (const Kit& kit);
} // namespace bx
