/*
 * Runs a local Voice straight into the caller's buffer, adding to what is there. The mutation and
 * the model's default macros give the voice parameters, pitch and decay are turned into a
 * frequency and a time scale once, and the voice then renders block by block with the same
 * settings.
 */
#include "engine/OfflineRender.h"

#include "engine/Voice.h"
#include "model/Instruments.h"

#include <algorithm>
#include <cmath>

namespace bx
{
void renderOffline (std::vector<float>& out, int startSample, const juce::String& modelName, int mutation,
                    float pitch, float decay, float gain, double sampleRate)
{
    const int index = findInstrumentModel (modelName);
    const size_t size = out.size();
    if (index < 0 || startSample < 0 || (size_t) startSample >= size)
        return;

    const auto& model = instrumentModel (index);
    const int mut = std::clamp (mutation, 0, kNumMutations - 1);

    Voice voice;
    voice.prepare (sampleRate);
    voice.start (model, gain * modelLevelTrim (index, mut), 0, nullptr, (uint32_t) startSample + 4242u);

    VoiceParams values {};
    float factor = 1.0f;
    model.buildVoiceParams (mut, model.macros[0].defaultValue, model.macros[1].defaultValue,
                            model.macros[2].defaultValue, values, factor);
    const float frequency = factor * model.baseFreq * std::exp2 (pitch / 12.0f);
    // Decay 0.5 leaves times unchanged (2^0); 0 gives an eighth and 1 gives eight times.
    const float decayScale = std::exp2 ((std::clamp (decay, 0.0f, 1.0f) - 0.5f) * 6.0f);

    size_t position = (size_t) startSample;
    while (voice.isActive() && position < size)
    {
        // The voice's block arrays hold kVoiceMaxBlock samples, so no call may exceed that; the
        // last one shrinks to what is left of the buffer.
        const int count = (int) std::min<size_t> (kVoiceMaxBlock, size - position);
        voice.setParams (values, frequency, decayScale, 0.0f, 0.0f, 120.0);
        voice.render (out.data() + position, count);
        position += (size_t) count;
    }
}
} // namespace bx
