// The three built-in samples of pool slots 0 to 2, rendered offline by the engine at construction
// and again when a state names one that the pool no longer holds.

#include "processor/TorvinDrumsProcessor.h"

#include "engine/OfflineRender.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each built-in sample starts as a silent mono buffer of fixed length, into which a list of hits
// is rendered one after another. The result is scaled to a common peak, sliced and handed to the
// pool. Rendering and the stored sample rate share one constant, so positions counted in samples
// keep their timing on playback.
constexpr double kFactoryRate = 44100.0;

// One hit of a built-in sample.
struct FactoryHit
{
    // Position in the output buffer in samples, not steps or seconds: 22050 is half a second in.
    int start;
    const char* model;
    int mutation;
    float pitch;
    float decay;
    float velocity;
};

void renderHit (std::vector<float>& out, const FactoryHit& hit)
{
    bx::renderOffline (out, hit.start, hit.model, hit.mutation, hit.pitch, hit.decay, hit.velocity, kFactoryRate);
}

std::vector<float> renderFactoryBreak()
{
    static const char* const kick = "x.....x...x.....x.....x...x..x..";
    static const char* const snare = "....x..g....x..g....x..g....x.gx";
    static const char* const hat = "x.x.xxx.x.x.x.xxx.x.xxx.x.x.xox.";

    // Four seconds at 44100 Hz, or 32 steps of an eighth of a second.
    std::vector<float> out (176400, 0.0f);
    for (int i = 0; i < 32; ++i)
    {
        // Odd steps come 787 samples (about 18 ms) late, which gives the swing: step 2 starts at
        // 11024, step 3 at 16536 + 787 = 17323.
        const int start = 5512 * i + (i % 2 != 0 ? 787 : 0);
        if (kick[i] == 'x')
            renderHit (out, { start, "Kick Punch", 0, 0.0f, 0.45f, 0.9f });
        if (snare[i] == 'x')
            renderHit (out, { start, "Snare Crisp", 0, 0.0f, 0.5f, 0.8f });
        else if (snare[i] == 'g')
            renderHit (out, { start, "Snare Crisp", 2, 2.0f, 0.35f, 0.25f });
        if (hat[i] == 'x')
            renderHit (out, { start, "Hat Analog", 0, 0.0f, 0.3f, i % 2 != 0 ? 0.25f : 0.45f });
        else if (hat[i] == 'o')
            renderHit (out, { start, "Hat Analog", 11, 0.0f, 0.6f, 0.4f });
    }
    return out;
}

std::vector<float> renderFactoryHits (int length, std::initializer_list<FactoryHit> hits)
{
    std::vector<float> out ((size_t) length, 0.0f);
    for (const auto& hit : hits)
        renderHit (out, hit);
    return out;
}
} // namespace

void TorvinDrumsProcessor::createFactorySamples()
{
    for (int slot = 0; slot < 3; ++slot)
        restoreFactorySample (slot);
}

// Returns false for a slot without a built-in sample, which makes loadPoolEntry report the entry
// as not loaded.
bool TorvinDrumsProcessor::restoreFactorySample (int slot)
{
    switch (slot)
    {
        case 0:
            installFactorySample (renderFactoryBreak(), "Factory Break", 0);
            return true;
        case 1:
            installFactorySample (renderFactoryHits (35280, { { 0, "Snare Crisp", 3, -2.0f, 0.55f, 0.8f },
                                                              { 0, "Clap Analog", 0, 0.0f, 0.5f, 0.7f },
                                                              { 0, "Tom Analog", 0, 5.0f, 0.4f, 0.4f } }),
                                  "Factory Hit", 1);
            return true;
        case 2:
            installFactorySample (renderFactoryHits (88200, { { 0, "Chords", 0, 0.0f, 0.75f, 0.7f },
                                                              { 22050, "Chords", 0, 3.0f, 0.7f, 0.6f },
                                                              { 44100, "Chords", 0, -2.0f, 0.75f, 0.7f },
                                                              { 66150, "Pluck", 0, 12.0f, 0.6f, 0.6f } }),
                                  "Factory Stab Loop", 2);
            return true;
        default:
            return false;
    }
}

void TorvinDrumsProcessor::installFactorySample (std::vector<float> buffer, const juce::String& name, int slot)
{
    if (! buffer.empty())
    {
        // The floor keeps the division below finite for a silent buffer.
        float peak = 0.0001f;
        for (const float v : buffer)
            peak = std::max (peak, std::abs (v));
        // Brings the loudest sample to 0.9 either way: a peak of 1.8 gives a gain of 0.5, a peak
        // of 0.45 a gain of 2.
        const float gain = 0.9f / peak;
        for (auto& v : buffer)
            v *= gain;
    }

    auto sample = std::make_shared<bx::SampleData>();
    sample->samples = std::move (buffer);
    sample->sampleRate = kFactoryRate;
    sample->name = name;
    // loadPoolEntry compares a saved path with exactly this text, slot number included, so
    // changing its form would stop older states from restoring the sample.
    sample->path = "factory:" + juce::String (slot);
    // Done before setPoolSlot, which gives the engine a raw pointer to the sample: from then on a
    // render may be reading it.
    sample->detectSlices();
    setPoolSlot (slot, std::move (sample));
}
