// The processor's sample pool: slots handed to the engine under its lock, replaced samples kept
// until no render can read them, and audio files imported into a slot.

#include "processor/TorvinDrumsProcessor.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace
{
// A header claiming an absurd rate would otherwise size the buffer from 120 seconds of it.
constexpr double kMaxImportSampleRate = 768000.0;
constexpr double kMaxImportSeconds = 120.0;
constexpr int kMinImportSamples = 8;
// Decoding scratch, all channels together: a file claiming thousands of channels reads fewer
// frames per block instead of asking for gigabytes.
constexpr int kImportBlockFloats = 1 << 20;
constexpr int kImportBlockFrames = 65536;
// More frames per byte than any codec packs (FLAC's constant blocks come to some 5500).
constexpr juce::int64 kMaxFramesPerCodedByte = 8192;

constexpr juce::uint32 kRetireMilliseconds = 3000;

// JUCE's MP3 reader scans ahead for anything resembling a frame header and accepts close to half
// of all random files: when probing, a format for MP3 gets only data that starts like MP3 (an ID3
// tag or a frame sync).
bool startsLikeMp3 (const juce::File& file)
{
    unsigned char head[3] {};
    auto stream = file.createInputStream();
    if (stream == nullptr || stream->read (head, 3) != 3)
        return false;
    return (head[0] == 'I' && head[1] == 'D' && head[2] == '3') || (head[0] == 0xff && (head[1] & 0xe0) == 0xe0);
}

// A file without the extension of a known format is tried against every format in turn.
std::unique_ptr<juce::AudioFormatReader> probeReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    const bool mp3Head = startsLikeMp3 (file);
    for (auto* format : formats)
    {
        if (format->getFileExtensions().contains (".mp3", true) && ! mp3Head)
            continue;
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return {};
        // Owns the stream on success and deletes it on failure.
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return {};
}

// A named pipe or a device (a crafted state may name "/dev/stdin") would block or never end.
bool isRegularFile (const juce::File& file)
{
    struct stat info = {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// A header may claim far more audio than the file holds (a cut-off copy, a crafted file), which
// would import as minutes of silence: an uncompressed file holds at most its size in frames.
juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const auto format = reader.getFormatName();
    const bool uncompressed = format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName();
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    if (uncompressed && bytesPerFrame > 0)
        return fileBytes / bytesPerFrame;
    return fileBytes * kMaxFramesPerCodedByte;
}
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
    {
        const juce::ScopedLock pool (poolLock);
        samplePool[(size_t) slot] = std::move (sample);
        missingSamples[(size_t) slot] = {};
    }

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

std::shared_ptr<const bx::SampleData> TorvinDrumsProcessor::poolSample (int slot) const
{
    if (slot < 0 || slot >= bx::kPoolSlots)
        return {};
    const juce::ScopedLock pool (poolLock);
    return samplePool[(size_t) slot];
}

TorvinDrumsProcessor::MissingSample TorvinDrumsProcessor::missingPoolSample (int slot) const
{
    if (slot < 0 || slot >= bx::kPoolSlots)
        return {};
    const juce::ScopedLock pool (poolLock);
    return missingSamples[(size_t) slot];
}

void TorvinDrumsProcessor::markPoolSampleMissing (int slot, MissingSample missing)
{
    if (slot < 0 || slot >= bx::kPoolSlots)
        return;
    const juce::ScopedLock state (stateLock);
    setPoolSlot (slot, {});
    const juce::ScopedLock pool (poolLock);
    missingSamples[(size_t) slot] = std::move (missing);
}

int TorvinDrumsProcessor::firstFreePoolSlot() const
{
    // A slot waiting for its missing file is not free: filling it would lose the project's reference.
    const juce::ScopedLock pool (poolLock);
    for (int slot = 0; slot < bx::kPoolSlots; ++slot)
        if (samplePool[(size_t) slot] == nullptr && missingSamples[(size_t) slot].isEmpty())
            return slot;
    return -1;
}

void TorvinDrumsProcessor::freeRetiredSamples (juce::uint32 now)
{
    const juce::ScopedLock state (stateLock);
    const auto due = [now] (const RetiredSample& r) { return now - r.retiredAt > kRetireMilliseconds; };
    if (std::none_of (retiredSamples.begin(), retiredSamples.end(), due))
        return;

    // The clock alone is not enough: while the host calls no render, a fading voice still holds
    // the raw pointer. Only a sample no voice plays any more may go.
    std::vector<char> freeNow (retiredSamples.size(), 0);
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        for (size_t i = 0; i < retiredSamples.size(); ++i)
        {
            if (! due (retiredSamples[i]))
                continue;
            const auto* sample = retiredSamples[i].sample.get();
            bool played = false;
            for (const auto& track : engine.tracks)
                for (const auto& voice : track.voices)
                    played = played || (voice.active && voice.sample == sample);
            freeNow[i] = played ? 0 : 1;
        }
    }

    // Freed here, outside the spin lock, so the render never waits for it.
    size_t kept = 0;
    for (size_t i = 0; i < retiredSamples.size(); ++i)
        if (freeNow[i] == 0)
            retiredSamples[kept++] = std::move (retiredSamples[i]);
    retiredSamples.resize (kept);
}

juce::String TorvinDrumsProcessor::importSample (const juce::File& file, int& slotUsed, int requestedSlot)
{
    const auto unreadable = "Couldn't read " + file.getFileName() + " (use WAV, AIFF, FLAC, OGG or MP3)";
    if (! isRegularFile (file))
        return unreadable;

    // A known extension picks the format; a file that fails it is refused rather than decoded
    // as something else.
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr)
        reader.reset (formatManager.createReaderFor (file));
    else
        reader = probeReader (formatManager, file);
    const double rate = reader != nullptr ? reader->sampleRate : 0.0;
    if (reader == nullptr || ! (rate > 0.0 && rate <= kMaxImportSampleRate))
        return unreadable;

    const auto n = (int) std::min ({ reader->lengthInSamples, (juce::int64) (kMaxImportSeconds * rate),
                                     framesTheFileCanHold (*reader, std::max<juce::int64> (file.getSize(), 0)) });
    if (n < kMinImportSamples)
        return file.getFileName() + " is empty";

    const int channels = std::max (1, (int) reader->numChannels);
    const float scale = 1.0f / (float) channels;
    const int frames = std::clamp (kImportBlockFloats / channels, 1, std::min (n, kImportBlockFrames));

    auto sample = std::make_shared<bx::SampleData>();
    sample->samples.assign ((size_t) n, 0.0f);
    juce::AudioBuffer<float> block (channels, frames);
    for (int start = 0; start < n; start += frames)
    {
        const int count = std::min (frames, n - start);
        block.clear();
        // A read that fails part-way (a truncated file) leaves silence where data was missing.
        reader->read (block.getArrayOfWritePointers(), channels, start, count);
        float* out = sample->samples.data() + start;
        for (int c = 0; c < channels; ++c)
        {
            const float* in = block.getReadPointer (c);
            for (int i = 0; i < count; ++i)
                out[i] += in[i];
        }
        // A non-finite value would poison every voice and effect that plays it: silence instead.
        for (int i = 0; i < count; ++i)
            out[i] = std::isfinite (out[i]) ? out[i] * scale : 0.0f;
    }
    reader.reset();

    sample->sampleRate = rate;
    sample->name = file.getFileNameWithoutExtension();
    sample->path = file.getFullPathName();
    sample->detectSlices();

    const int slot = requestedSlot >= 0 && requestedSlot < bx::kPoolSlots ? requestedSlot : firstFreePoolSlot();
    if (slot < 0)
        return poolFullMessage;

    setPoolSlot (slot, std::move (sample));
    slotUsed = slot;
    return {};
}
