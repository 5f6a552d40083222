#pragma once

// One hit of a catalogue model rendered without the engine; the processor builds its built-in
// samples with it. Allocates a voice's buffer: not for the audio thread.

#include <juce_core/juce_core.h>

#include <vector>

namespace bx
{
// Adds one hit of the named model into out from startSample, until the voice ends or the buffer
// does. An unknown name or a start outside out writes nothing. Pitch in semitones, decay 0..1.
void renderOffline (std::vector<float>& out, int startSample, const juce::String& modelName, int mutation,
                    float pitch, float decay, float gain, double sampleRate);
} // namespace bx
