#include "processor/TorvinDrumsProcessor.h"

#include <algorithm>

namespace
{
// A header claiming an absurd rate would otherwise size the buffer from 120 seconds of it.
constexpr double kMaxImportSampleRate = 768000.0;
constexpr int kImportBlock = 65536;
} // namespace

void TorvinDrumsProcessor::setPoolSlot (int slot, std::shared_ptr<bx::SampleData> sample)
{
    if (slot < 0 || slot >= bx::kPoolSlots)
        return;

    const juce::ScopedLock state (stateLock);
    auto old = samplePool[(size_t) slot];
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        engine.samples[slot] = sample.get();
    }
    samplePool[(size_t) slot] = std::move (sample);

    if (old != nullptr)
    {
        engine.stopAllVoicesRequest.store (true);
        retiredSamples.push_back ({ juce::Time::getMillisecondCounter(), std::move (old) });
    }
}

void TorvinDrumsProcessor::clearPoolSlot (int slot)
{
    setPoolSlot (slot, {});
}

int TorvinDrumsProcessor::firstFreePoolSlot() const
{
    for (int slot = 0; slot < bx::kPoolSlots; ++slot)
        if (samplePool[(size_t) slot] == nullptr)
            return slot;
    return -1;
}

juce::String TorvinDrumsProcessor::importSample (const juce::File& file, int& slotUsed, int requestedSlot)
{
    // By extension first; a file without a known one is tried against every format.
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr && file.existsAsFile())
        reader.reset (formatManager.createReaderFor (file.createInputStream()));
    const double rate = reader != nullptr ? reader->sampleRate : 0.0;
    if (reader == nullptr || ! (rate > 0.0 && rate <= kMaxImportSampleRate))
        return "Couldn't read " + file.getFileName() + " (use WAV, AIFF, FLAC, OGG or MP3)";

    const auto n = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (120.0 * rate));
    if (n < 8)
        return file.getFileName() + " is empty";

    const int channels = std::max (1, (int) reader->numChannels);
    const float scale = 1.0f / (float) channels;

    auto sample = std::make_shared<bx::SampleData>();
    sample->samples.assign ((size_t) n, 0.0f);
    juce::AudioBuffer<float> block (channels, std::min (n, kImportBlock));
    for (int start = 0; start < n; start += kImportBlock)
    {
        const int count = std::min (kImportBlock, n - start);
        block.clear();
        reader->read (&block, 0, count, start, true, channels > 1);
        float* out = sample->samples.data() + start;
        for (int c = 0; c < channels; ++c)
        {
            const float* in = block.getReadPointer (c);
            for (int i = 0; i < count; ++i)
                out[i] += in[i];
        }
        for (int i = 0; i < count; ++i)
            out[i] *= scale;
    }
    sample->sampleRate = rate;
    sample->name = file.getFileNameWithoutExtension();
    sample->path = file.getFullPathName();
    // Onset slices are detected here once the engine's onset detector exists.

    const int slot = requestedSlot >= 0 && requestedSlot < bx::kPoolSlots ? requestedSlot : firstFreePoolSlot();
    if (slot < 0)
        return "The sample pool is full (64 slots). Clear a slot first.";

    setPoolSlot (slot, std::move (sample));
    slotUsed = slot;
    return {};
}
