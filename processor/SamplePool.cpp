#include "processor/TorvinDrumsProcessor.h"

#include "engine/OfflineRender.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/DataFolder.h"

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
constexpr double kFactoryRate = 44100.0;

constexpr const char* kPoolFullMessage = "The sample pool is full (64 slots). Clear a slot first.";

// One hit of a built-in sample.
struct FactoryHit
{
    int start;
    const char* model;
    int mutation;
    float pitch;
    float decay;
    float velocity;
};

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
    struct stat info {};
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

void renderHit (std::vector<float>& out, const FactoryHit& hit)
{
    bx::renderOffline (out, hit.start, hit.model, hit.mutation, hit.pitch, hit.decay, hit.velocity, kFactoryRate);
}

std::vector<float> renderFactoryBreak()
{
    static const char* const kick = "x.....x...x.....x.....x...x..x..";
    static const char* const snare = "....x..g....x..g....x..g....x.gx";
    static const char* const hat = "x.x.xxx.x.x.x.xxx.x.xxx.x.x.xox.";

    std::vector<float> out (176400, 0.0f);
    for (int i = 0; i < 32; ++i)
    {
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

int TorvinDrumsProcessor::firstFreePoolSlot() const
{
    const juce::ScopedLock pool (poolLock);
    for (int slot = 0; slot < bx::kPoolSlots; ++slot)
        if (samplePool[(size_t) slot] == nullptr)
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
        return kPoolFullMessage;

    setPoolSlot (slot, std::move (sample));
    slotUsed = slot;
    return {};
}

void TorvinDrumsProcessor::createFactorySamples()
{
    installFactorySample (renderFactoryBreak(), "Factory Break", 0);
    installFactorySample (renderFactoryHits (35280, { { 0, "Snare Crisp", 3, -2.0f, 0.55f, 0.8f },
                                                      { 0, "Clap Analog", 0, 0.0f, 0.5f, 0.7f },
                                                      { 0, "Tom Analog", 0, 5.0f, 0.4f, 0.4f } }),
                          "Factory Hit", 1);
    installFactorySample (renderFactoryHits (88200, { { 0, "Chords", 0, 0.0f, 0.75f, 0.7f },
                                                      { 22050, "Chords", 0, 3.0f, 0.7f, 0.6f },
                                                      { 44100, "Chords", 0, -2.0f, 0.75f, 0.7f },
                                                      { 66150, "Pluck", 0, 12.0f, 0.6f, 0.6f } }),
                          "Factory Stab Loop", 2);
}

void TorvinDrumsProcessor::installFactorySample (std::vector<float> buffer, const juce::String& name, int slot)
{
    if (! buffer.empty())
    {
        float peak = 0.0001f;
        for (const float v : buffer)
            peak = std::max (peak, std::abs (v));
        const float gain = 0.9f / peak;
        for (auto& v : buffer)
            v *= gain;
    }

    auto sample = std::make_shared<bx::SampleData>();
    sample->samples = std::move (buffer);
    sample->sampleRate = kFactoryRate;
    sample->name = name;
    sample->path = "factory:" + juce::String (slot);
    sample->detectSlices();
    setPoolSlot (slot, std::move (sample));
}

void TorvinDrumsProcessor::startRecording (int mode)
{
    if (engine.recorderState.load() != bx::RecorderState::idle)
        return;
    engine.stopRecordingRequest.store (false);
    engine.recorderMode.store (mode);
    engine.recordedSamples.store (0);
    engine.recorderState.store (bx::RecorderState::armed);
}

void TorvinDrumsProcessor::stopRecording()
{
    const int state = engine.recorderState.load();
    if (state == bx::RecorderState::armed || state == bx::RecorderState::recording)
        engine.stopRecordingRequest.store (true);
}

void TorvinDrumsProcessor::finishRecording()
{
    if (engine.recorderState.load() != bx::RecorderState::finished)
        return;

    // The render no longer writes the buffer in state 3, but a host may prepare the engine (which
    // resizes it) on its own thread meanwhile: the buffer is taken whole under the lock, and the
    // engine gets an equal one made beforehand.
    std::vector<float> recorded;
    for (;;)
    {
        size_t size = 0;
        {
            const juce::SpinLock::ScopedLockType lock (engine.modelLock);
            size = engine.recordBuffer.size();
        }
        std::vector<float> replacement (size, 0.0f);
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        if (engine.recordBuffer.size() == size)
        {
            recorded.swap (engine.recordBuffer);
            engine.recordBuffer.swap (replacement);
            break;
        }
    }

    // A rate change under the recording may have resized the buffer: the count is bounded by its
    // size, and the rate is the one recorded at.
    const int n = std::clamp (engine.recordedSamples.load(), 0, (int) std::min<size_t> (recorded.size(), INT32_MAX));
    const double rate = engine.recordSampleRate;
    const bool resample = engine.recorderMode.load() == bx::RecorderMode::resample;

    juce::String message;
    if (n <= (int) (rate * 0.02))
    {
        message = "Nothing was recorded";
    }
    else
    {
        auto sample = std::make_shared<bx::SampleData>();
        recorded.resize ((size_t) n);
        recorded.shrink_to_fit();
        sample->samples = std::move (recorded);
        sample->sampleRate = rate;
        const auto name = (resample ? "Resample " : "Recording ") + juce::String (recordingCounter);
        ++recordingCounter;
        sample->name = name;

        // Without a file the sample lives in memory only: a state load cannot bring it back.
        juce::String notSaved = "no Samples folder";
        const auto dataFolder = bx::userDataFolder();
        const auto folder = dataFolder == juce::File() ? juce::File() : dataFolder.getChildFile ("Samples");
        if (folder != juce::File() && bx::createDataFolder (folder))
        {
            notSaved = "its file could not be written";
            const auto file = folder.getNonexistentChildFile (name, ".wav", true);
            auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
            if (stream->openedOk())
            {
                juce::WavAudioFormat wav;
                std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
                if (writer != nullptr)
                {
                    stream.release(); // the writer owns and closes it
                    const float* channel = sample->samples.data();
                    const bool written = writer->writeFromFloatArrays (&channel, 1, n);
                    writer.reset();
                    // A file that could not be written whole is no source to reload from.
                    if (written)
                    {
                        sample->path = file.getFullPathName();
                        notSaved.clear();
                    }
                    else
                    {
                        file.deleteFile();
                    }
                }
            }
            if (stream != nullptr)
            {
                stream.reset();
                if (file.getSize() == 0)
                    file.deleteFile();
            }
        }

        sample->detectSlices();

        const int slot = firstFreePoolSlot();
        if (slot < 0)
        {
            message = kPoolFullMessage;
        }
        else
        {
            setPoolSlot (slot, std::move (sample));

            const int track = std::clamp (engine.selectedTrack.load(), 0, bx::kNumTracks - 1);
            const auto model = (int) std::nearbyint (paramValues[(size_t) (track * bx::kNumTrackParams + bx::TrackParam::inst)]->load());
            if (bx::instrumentModel (model).family != bx::ModelFamily::Sample)
                setTrackModel (track, bx::findInstrumentModel (resample ? "Stretch" : "Sampler"));
            setTrackParameter (track, bx::TrackParam::sample, (float) slot);
            if (notSaved.isEmpty())
                message = name + " recorded into slot " + juce::String (slot + 1) + " and loaded on track " + juce::String (track + 1);
            else
                message = name + " is in slot " + juce::String (slot + 1) + " on track " + juce::String (track + 1)
                          + " until the project is reloaded: " + notSaved + ".";
        }
    }

    engine.recorderState.store (bx::RecorderState::idle);
    if (onStatusMessage)
        onStatusMessage (message);
}
