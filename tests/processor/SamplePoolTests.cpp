#include "PoolTestSupport.h"
#include "ProcessorRig.h"

#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/DataFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace bxtest;

namespace
{
constexpr double kPi = 3.14159265358979323846;

float leftWave (int i) { return 0.5f * (float) std::sin (2.0 * kPi * 220.0 * i / 44100.0); }
float rightWave (int i) { return 0.25f * (float) std::sin (2.0 * kPi * 330.0 * i / 44100.0); }
float stereoValue (int c, int i) { return c == 0 ? leftWave (i) : rightWave (i); }

std::shared_ptr<bx::SampleData> dummySample (const juce::String& name)
{
    auto s = std::make_shared<bx::SampleData>();
    s->samples.assign (64, 0.5f);
    s->name = name;
    return s;
}

// A sample put into slot and cleared from it again: it now waits among the retired samples,
// held by nothing else.
std::weak_ptr<bx::SampleData> retireOne (TorvinDrumsProcessor& p, int slot)
{
    auto sample = dummySample ("old");
    p.setPoolSlot (slot, sample);
    p.clearPoolSlot (slot);
    return sample;
}

// Everything in the pool, to check that a refused import changed nothing.
std::vector<const bx::SampleData*> poolPointers (const TorvinDrumsProcessor& p)
{
    std::vector<const bx::SampleData*> out;
    for (const auto& s : p.samplePool)
        out.push_back (s.get());
    return out;
}

// Offset of a four-letter chunk id in a RIFF file, or -1.
int findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 12; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, id, 4) == 0)
            return (int) i;
    return -1;
}
} // namespace

// Stereo files of 10 seconds in every format that JUCE writes here: one mono sample of 441000
// values, each the mean of left and right, at the file's own rate.
TEST (SamplePool, ImportsEveryWritableFormatAsTheMeanOfItsChannels)
{
    TempHome home;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        juce::AudioFormat* format;
        const char* file;
        int bits;
        float tolerance;
    };
    const Case cases[] = {
        { &wav, "wav16.wav", 16, 1.0e-4f },
        { &wav, "wav24.wav", 24, 1.0e-6f },
        { &wav, "wav32.wav", 32, 1.0e-7f },
        { &aiff, "aiff24.aiff", 24, 1.0e-6f },
        { &flac, "flac16.flac", 16, 1.0e-4f },
        { &flac, "flac24.flac", 24, 1.0e-6f },
        { &ogg, "vorbis.ogg", 16, 0.02f },
    };

    TorvinDrumsProcessor p;
    int slot = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = home.folder.getChildFile (c.file);
        ASSERT_TRUE (writeAudio (*c.format, file, 2, 441000, 44100.0, c.bits, stereoValue));

        int used = -1;
        ASSERT_EQ (p.importSample (file, used, -1), "");
        ASSERT_EQ (used, slot);
        const auto& s = *p.samplePool[(size_t) slot];
        EXPECT_EQ (p.engine.samples[slot], &s);
        ASSERT_EQ (s.samples.size(), 441000u);
        EXPECT_DOUBLE_EQ (s.sampleRate, 44100.0);
        EXPECT_EQ (s.name, file.getFileNameWithoutExtension());
        EXPECT_EQ (s.path, file.getFullPathName());
        ASSERT_FALSE (s.slices.empty());
        EXPECT_EQ (s.slices[0], 0);

        double worst = 0.0;
        for (int i = 0; i < 441000; i += 7)
            worst = std::max (worst, (double) std::abs (s.samples[(size_t) i] - 0.5f * (leftWave (i) + rightWave (i))));
        EXPECT_LT (worst, c.tolerance);
        ++slot;
    }

    // MP3 has a reader here but no writer to make a test file with: it must at least be known.
    EXPECT_NE (p.formatManager.findFormatForFileExtension (".mp3"), nullptr);
}

// Extension-less and mislabelled files are probed by content; names come from the file name.
TEST (SamplePool, ImportProbesFilesWithoutAKnownExtension)
{
    TempHome home;
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    struct Case
    {
        juce::AudioFormat* format;
        const char* file;
        const char* name;
    };
    const Case cases[] = {
        { &wav, "kick.wav", "kick" },
        { &wav, "loop", "loop" },
        { &wav, "hat.snd", "hat" },
        { &flac, "tom.take.1", "tom.take" },
    };
    TorvinDrumsProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = home.folder.getChildFile (c.file);
        ASSERT_TRUE (writeAudio (*c.format, file, 1, 1000, 22050.0, 16, [] (int, int i) { return (float) (i % 10) * 0.05f; }));
        p.clearPoolSlot (3);

        int used = -1;
        ASSERT_EQ (p.importSample (file, used, -1), "");
        EXPECT_EQ (used, 3); // slots 0 to 2 hold the built-in samples
        ASSERT_NE (p.samplePool[3], nullptr);
        EXPECT_EQ (p.samplePool[3]->name, c.name);
        EXPECT_EQ (p.samplePool[3]->samples.size(), 1000u);
        EXPECT_DOUBLE_EQ (p.samplePool[3]->sampleRate, 22050.0);
        EXPECT_NEAR (p.samplePool[3]->samples[7], 0.35f, 1.0e-4f);
    }
}

TEST (SamplePool, RefusedImportsNameTheFileAndLeaveThePoolAlone)
{
    TempHome home;
    juce::WavAudioFormat wav;
    const auto dir = home.folder;
    const auto one = [] (int, int) { return 0.5f; };

    // A valid WAV whose sample rate field is then overwritten.
    const auto withRate = [&] (const juce::String& name, juce::uint32 rate) {
        const auto file = dir.getChildFile (name);
        writeAudio (wav, file, 1, 100, 44100.0, 16, one);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const int fmt = findChunk (bytes, "fmt ");
        if (fmt > 0)
            for (int b = 0; b < 4; ++b)
                bytes[(size_t) (fmt + 12 + b)] = (char) ((rate >> (8 * b)) & 0xff);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };

    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const auto text = dir.getChildFile ("x.wav");
    text.replaceWithText ("this is not audio at all, just some words\n");
    const auto empty = dir.getChildFile ("empty.aiff");
    empty.create();
    const auto shortFile = dir.getChildFile ("short.wav");
    writeAudio (wav, shortFile, 2, 7, 44100.0, 16, one);
    const auto eight = dir.getChildFile ("eight.wav");
    writeAudio (wav, eight, 1, 8, 44100.0, 16, one);
    const auto noFrames = dir.getChildFile ("none");
    writeAudio (wav, noFrames, 1, 0, 44100.0, 16, one);
    // Random bytes that JUCE's MP3 reader, scanning for frame headers, would take for audio.
    const auto randomFile = [&] (const juce::String& name) {
        juce::MemoryBlock bytes (4096);
        juce::Random random (1);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        const auto file = dir.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };
    juce::FlacAudioFormat flac;
    const auto mislabelled = dir.getChildFile ("drum.wav");
    writeAudio (flac, mislabelled, 1, 1000, 44100.0, 16, one);

    const juce::String use = " (use WAV, AIFF, FLAC, OGG or MP3)";
    const Case cases[] = {
        { text, "Couldn't read x.wav" + use },
        { empty, "Couldn't read empty.aiff" + use },
        { dir.getChildFile ("missing.flac"), "Couldn't read missing.flac" + use },
        { dir, "Couldn't read " + dir.getFileName() + use },
        { randomFile ("noise"), "Couldn't read noise" + use },
        { randomFile ("noise.bin"), "Couldn't read noise.bin" + use },
        { randomFile ("noise.wav"), "Couldn't read noise.wav" + use },
        { mislabelled, "Couldn't read drum.wav" + use }, // a known extension is not second-guessed
        { withRate ("zero-rate.wav", 0), "Couldn't read zero-rate.wav" + use },
        { withRate ("huge-rate.wav", 0xfffffff0u), "Couldn't read huge-rate.wav" + use },
        { shortFile, "short.wav is empty" },
        { noFrames, "none is empty" },
    };

    ProcessorProbe p;
    const auto before = poolPointers (p);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName().toStdString());
        int used = 42;
        EXPECT_EQ (p.importSample (c.file, used, 5), c.message);
        EXPECT_EQ (used, 42);
        EXPECT_EQ (poolPointers (p), before);
        EXPECT_TRUE (p.retiredSamples.empty());
        EXPECT_FALSE (p.engine.stopAllVoicesRequest.load());
    }

    // Eight samples are enough.
    int used = -1;
    EXPECT_EQ (p.importSample (eight, used, -1), "");
    EXPECT_EQ (used, 3);
}

// 200 seconds keep their first 120; many channels are mixed block by block and stay exact.
TEST (SamplePool, ImportCutsAtTwoMinutesAndMixesManyChannels)
{
    TempHome home;
    juce::WavAudioFormat wav;
    TorvinDrumsProcessor p;

    const auto ramp = [] (int, int i) { return (float) (i % 1000) / 1000.0f - 0.5f; };
    const auto longFile = home.folder.getChildFile ("long.wav");
    ASSERT_TRUE (writeAudio (wav, longFile, 1, 200 * 8000, 8000.0, 16, ramp));
    int used = -1;
    ASSERT_EQ (p.importSample (longFile, used, 10), "");
    ASSERT_EQ (used, 10);
    const auto& cut = *p.samplePool[10];
    ASSERT_EQ (cut.samples.size(), (size_t) (120 * 8000));
    EXPECT_NEAR (cut.samples.back(), ramp (0, 120 * 8000 - 1), 1.0e-4f);

    // 40 channels of 30000 frames need more than one block of the mixdown.
    const int channels = 40;
    const auto manyFile = home.folder.getChildFile ("many.wav");
    const auto perChannel = [] (int c, int i) { return (float) ((c * 7 + i) % 11) / 20.0f - 0.25f; };
    ASSERT_TRUE (writeAudio (wav, manyFile, channels, 30000, 48000.0, 24, perChannel));
    ASSERT_EQ (p.importSample (manyFile, used, 11), "");
    const auto& mixed = *p.samplePool[11];
    ASSERT_EQ (mixed.samples.size(), 30000u);
    for (const int i : { 0, 1, 26213, 26214, 26215, 29999 })
    {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += perChannel (c, i);
        EXPECT_NEAR (mixed.samples[(size_t) i], sum * (1.0f / (float) channels), 1.0e-5f) << i;
    }
}

// A header claiming far more audio than the file holds imports what is there, not minutes of
// silence (a few hundred megabytes for a file of a few bytes).
TEST (SamplePool, ImportKeepsToWhatTheFileCanHold)
{
    TempHome home;
    TorvinDrumsProcessor p;
    const auto ramp = [] (int, int i) { return (float) (i % 100) / 200.0f; };
    const auto patched = [&] (juce::AudioFormat& format, const juce::String& name, double rate, int frames,
                              const std::function<void (juce::MemoryBlock&)>& patch) {
        const auto file = home.folder.getChildFile (name);
        writeAudio (format, file, 1, frames, rate, 16, ramp);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        patch (bytes);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };
    const auto setBytes = [] (juce::MemoryBlock& bytes, int offset, std::initializer_list<int> values) {
        for (const int v : values)
            bytes[(size_t) offset++] = (char) v;
    };

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    // The data chunk's size, little-endian.
    const auto wavFile = patched (wav, "claims.wav", 48000.0, 2000, [&] (juce::MemoryBlock& b) {
        setBytes (b, findChunk (b, "data") + 4, { 0xf0, 0xff, 0xff, 0x7f });
    });
    // The frame count in COMM and the size of SSND, big-endian.
    const auto aiffFile = patched (aiff, "claims.aiff", 48000.0, 2000, [&] (juce::MemoryBlock& b) {
        setBytes (b, findChunk (b, "COMM") + 10, { 0x7f, 0xff, 0xff, 0xf0 });
        setBytes (b, findChunk (b, "SSND") + 4, { 0x7f, 0xff, 0xff, 0xf0 });
    });
    // STREAMINFO's 36-bit sample count, after the rate, channel and depth fields.
    const auto flacFile = patched (flac, "claims.flac", 192000.0, 8, [&] (juce::MemoryBlock& b) {
        b[21] = (char) (b[21] | 0x0f);
        setBytes (b, 22, { 0xff, 0xff, 0xff, 0xff });
    });

    int used = -1;
    ASSERT_EQ (p.importSample (wavFile, used, 10), "");
    const auto& fromWav = p.samplePool[10]->samples;
    // At most the header's bytes more than the frames written, and those exactly.
    EXPECT_GE (fromWav.size(), 2000u);
    EXPECT_LE (fromWav.size(), 2000u + 64u);
    for (int i = 0; i < 2000; i += 333)
        EXPECT_NEAR (fromWav[(size_t) i], ramp (0, i), 1.0e-4f) << i;

    ASSERT_EQ (p.importSample (aiffFile, used, 11), "");
    EXPECT_GE (p.samplePool[11]->samples.size(), 2000u);
    EXPECT_LE (p.samplePool[11]->samples.size(), 2000u + 64u);

    ASSERT_EQ (p.importSample (flacFile, used, 12), "");
    EXPECT_LT (p.samplePool[12]->samples.size(), (size_t) (10 * 192000)) << "of 120 s claimed";
}

// A named pipe blocks whoever opens it until a writer comes, and a device may never end: neither
// is opened, whether the user or a state names it. A writer that comes after a while lets a
// reader that did open the pipe go on, so the fault fails the test instead of hanging it.
TEST (SamplePool, PipesAndDevicesAreNeverOpened)
{
    TempHome home;
    const auto pipe = home.folder.getChildFile ("pipe.wav");
    const juce::String pipePath = pipe.getFullPathName();
    ASSERT_EQ (::mkfifo (pipePath.toRawUTF8(), 0600), 0);
    std::atomic<bool> done { false };
    std::thread watchdog ([&] {
        for (int i = 0; ! done.load(); ++i)
        {
            juce::Thread::sleep (10);
            if (i > 300)
                if (const int fd = ::open (pipePath.toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close (fd);
        }
    });

    TorvinDrumsProcessor p;
    const auto start = juce::Time::getMillisecondCounter();
    const auto before = poolPointers (p);
    int used = -1;
    EXPECT_EQ (p.importSample (pipe, used, 5), "Couldn't read pipe.wav (use WAV, AIFF, FLAC, OGG or MP3)");
    EXPECT_EQ (p.importSample (juce::File ("/dev/zero"), used, 5), "Couldn't read zero (use WAV, AIFF, FLAC, OGG or MP3)");

    auto state = p.writeState();
    juce::ValueTree entry ("Sample");
    entry.setProperty ("slot", 5, nullptr);
    entry.setProperty ("path", pipePath, nullptr);
    entry.setProperty ("name", "pipe", nullptr);
    state.getChildWithName ("Pool").appendChild (entry, nullptr);
    EXPECT_TRUE (p.readState (state));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    done.store (true);
    watchdog.join();

    EXPECT_EQ (used, -1);
    EXPECT_EQ (poolPointers (p), before);
    EXPECT_LT (elapsed, 2500u);
}

TEST (SamplePool, NonFiniteAudioBecomesSilence)
{
    TempHome home;
    juce::WavAudioFormat wav;
    const auto file = home.folder.getChildFile ("poison.wav");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_TRUE (writeAudio (wav, file, 2, 100, 44100.0, 32, [&] (int c, int i) {
        if (i == 10)
            return c == 0 ? nan : 0.5f; // one bad channel silences the whole frame
        if (i == 20)
            return c == 0 ? inf : -inf;
        if (i == 30)
            return c == 0 ? 3.0e38f : 3.0e38f; // finite, but the sum is not
        return 0.25f;
    }));

    TorvinDrumsProcessor p;
    int used = -1;
    ASSERT_EQ (p.importSample (file, used, -1), "");
    const auto& s = p.samplePool[(size_t) used]->samples;
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_TRUE (std::isfinite (s[i])) << i;
    EXPECT_EQ (s[10], 0.0f);
    EXPECT_EQ (s[20], 0.0f);
    EXPECT_EQ (s[30], 0.0f);
    EXPECT_EQ (s[11], 0.25f);
}

TEST (SamplePool, ReplacingASampleStopsVoicesAndRetiresIt)
{
    ProcessorProbe p;
    EXPECT_EQ (p.firstFreePoolSlot(), 3);

    // Filling an empty slot stops nothing.
    auto first = dummySample ("first");
    p.setPoolSlot (5, first);
    EXPECT_EQ (p.engine.samples[5], first.get());
    EXPECT_FALSE (p.engine.stopAllVoicesRequest.load());
    EXPECT_TRUE (p.retiredSamples.empty());

    auto second = dummySample ("second");
    const auto before = juce::Time::getMillisecondCounter();
    p.setPoolSlot (5, second);
    EXPECT_EQ (p.engine.samples[5], second.get());
    EXPECT_EQ (p.samplePool[5], second);
    EXPECT_TRUE (p.engine.stopAllVoicesRequest.load());
    ASSERT_EQ (p.retiredSamples.size(), 1u);
    EXPECT_EQ (p.retiredSamples[0].sample, first);
    EXPECT_GE (p.retiredSamples[0].retiredAt - before, 0u);
    EXPECT_LE (p.retiredSamples[0].retiredAt - before, 1000u);

    p.engine.stopAllVoicesRequest.store (false);
    p.clearPoolSlot (5);
    EXPECT_EQ (p.engine.samples[5], nullptr);
    EXPECT_EQ (p.samplePool[5], nullptr);
    EXPECT_TRUE (p.engine.stopAllVoicesRequest.load());
    ASSERT_EQ (p.retiredSamples.size(), 2u);
    EXPECT_EQ (p.retiredSamples[1].sample, second);

    // Slots outside the pool are ignored.
    p.engine.stopAllVoicesRequest.store (false);
    p.setPoolSlot (-1, dummySample ("x"));
    p.setPoolSlot (64, dummySample ("x"));
    EXPECT_FALSE (p.engine.stopAllVoicesRequest.load());
    EXPECT_EQ (p.retiredSamples.size(), 2u);
}

TEST (SamplePool, ImportChoosesItsSlotAndRefusesAFullPool)
{
    TempHome home;
    juce::WavAudioFormat wav;
    const auto file = home.folder.getChildFile ("kick.wav");
    ASSERT_TRUE (writeAudio (wav, file, 1, 500, 44100.0, 16, [] (int, int) { return 0.5f; }));

    ProcessorProbe p;
    int used = -1;
    ASSERT_EQ (p.importSample (file, used, 5), "");
    EXPECT_EQ (used, 5);
    EXPECT_FALSE (p.engine.stopAllVoicesRequest.load()); // slot 5 was empty
    const auto old = p.samplePool[5];

    ASSERT_EQ (p.importSample (file, used, 5), "");
    EXPECT_TRUE (p.engine.stopAllVoicesRequest.load());
    ASSERT_EQ (p.retiredSamples.size(), 1u);
    EXPECT_EQ (p.retiredSamples[0].sample, old);
    EXPECT_NE (p.samplePool[5], old);

    for (int s = 0; s < bx::kPoolSlots; ++s)
        if (p.samplePool[(size_t) s] == nullptr)
            p.setPoolSlot (s, dummySample ("filler"));
    EXPECT_EQ (p.firstFreePoolSlot(), -1);
    const auto before = poolPointers (p);
    used = 99;
    EXPECT_EQ (p.importSample (file, used, -1), "The sample pool is full (64 slots). Clear a slot first.");
    EXPECT_EQ (used, 99);
    EXPECT_EQ (poolPointers (p), before);

    p.clearPoolSlot (40);
    EXPECT_EQ (p.firstFreePoolSlot(), 40);
    ASSERT_EQ (p.importSample (file, used, -1), "");
    EXPECT_EQ (used, 40);
}

// The clock is passed in: a retired sample lives for more than 3000 ms, wrap-around included.
TEST (SamplePool, RetiredSamplesAreFreedAfterThreeSeconds)
{
    struct Case
    {
        juce::uint32 retiredAt;
        juce::uint32 age;
        bool freed;
    };
    const Case cases[] = {
        { 100000u, 0u, false },
        { 100000u, 2900u, false },
        { 100000u, 3000u, false },
        { 100000u, 3001u, true },
        { 0xffffff00u, 2999u, false }, // the counter wraps during the wait
        { 0xffffff00u, 3001u, true },
        { 100000u, 0xfffffff0u, true }, // only just "in the past" after wrapping: long gone
    };

    ProcessorProbe p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.retiredAt << " + " << c.age);
        const auto watch = retireOne (p, 20);
        ASSERT_EQ (p.retiredSamples.size(), 1u);
        p.retiredSamples[0].retiredAt = c.retiredAt;

        p.freeRetiredSamples (c.retiredAt + c.age);
        EXPECT_EQ (watch.expired(), c.freed);
        EXPECT_EQ (p.retiredSamples.empty(), c.freed);
        p.retiredSamples.clear();
    }

    // Several at once: the due ones go, the others keep their order.
    std::shared_ptr<bx::SampleData> kept[2];
    const juce::uint32 ages[] = { 5000u, 1000u, 4000u, 2000u };
    for (int i = 0; i < 4; ++i)
    {
        auto s = dummySample (juce::String (i));
        if (i % 2 != 0)
            kept[i / 2] = s;
        p.setPoolSlot (30, s);
    }
    p.clearPoolSlot (30);
    ASSERT_EQ (p.retiredSamples.size(), 4u);
    for (int i = 0; i < 4; ++i)
        p.retiredSamples[(size_t) i].retiredAt = 50000u - ages[i];
    p.freeRetiredSamples (50000u);
    ASSERT_EQ (p.retiredSamples.size(), 2u);
    EXPECT_EQ (p.retiredSamples[0].sample, kept[0]);
    EXPECT_EQ (p.retiredSamples[1].sample, kept[1]);
}

// The fault this guards: a host that stops rendering for longer than 3 s left a fading voice
// reading freed memory when it came back. The sample now waits for the voice to finish.
TEST (SamplePool, ARetiredSampleOutlivesTheVoiceThatPlaysIt)
{
    ProcessorProbe p;
    prepare (p, 48000.0, 512);

    auto sample = std::make_shared<bx::SampleData>();
    sample->samples.assign (96000, 0.3f); // two seconds of a loud constant
    sample->sampleRate = 48000.0;
    std::weak_ptr<bx::SampleData> watch = sample;
    p.setPoolSlot (5, sample);
    sample.reset();

    p.setTrackModel (0, bx::findInstrumentModel ("Sampler"));
    p.setTrackParameter (0, bx::TrackParam::sample, 5.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    p.engine.padTriggerBits.store (1);
    for (int b = 0; b < 4; ++b)
        p.processBlock (buffer, midi);

    const auto* raw = p.samplePool[5].get();
    const auto playing = [&] {
        for (const auto& v : p.engine.tracks[0].voices)
            if (v.active && v.sample == raw)
                return true;
        return false;
    };
    ASSERT_TRUE (playing());

    p.clearPoolSlot (5);
    ASSERT_EQ (p.retiredSamples.size(), 1u);
    const auto retiredAt = p.retiredSamples[0].retiredAt;

    // No render for ten seconds: the voice still holds the sample.
    p.freeRetiredSamples (retiredAt + 10000u);
    EXPECT_FALSE (watch.expired());

    // One short chunk starts the fade but does not finish it.
    juce::AudioBuffer<float> tiny (2, 64);
    p.processBlock (tiny, midi);
    ASSERT_TRUE (playing());
    p.freeRetiredSamples (retiredAt + 10020u);
    EXPECT_FALSE (watch.expired());

    for (int b = 0; b < 20 && playing(); ++b)
        p.processBlock (buffer, midi);
    ASSERT_FALSE (playing());
    p.freeRetiredSamples (retiredAt + 10040u);
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (p.retiredSamples.empty());
}

TEST (SamplePool, TheTimerFreesRetiredSamples)
{
    ProcessorProbe p;
    const auto watch = retireOne (p, 8);
    ASSERT_EQ (p.retiredSamples.size(), 1u);

    p.retiredSamples[0].retiredAt = juce::Time::getMillisecondCounter() - 2900u;
    p.timerCallback();
    EXPECT_FALSE (watch.expired());

    p.retiredSamples[0].retiredAt = juce::Time::getMillisecondCounter() - 3001u;
    p.timerCallback();
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (p.retiredSamples.empty());
}

TEST (SamplePool, FactorySamplesFillTheFirstThreeSlots)
{
    TorvinDrumsProcessor p;
    struct Case
    {
        const char* name;
        size_t length;
        std::vector<int> hits; // where the hits start
    };
    std::vector<int> steps;
    for (int i = 0; i < 32; ++i)
        steps.push_back (5512 * i + (i % 2 != 0 ? 787 : 0));
    const Case cases[] = {
        { "Factory Break", 176400, steps },
        { "Factory Hit", 35280, { 0 } },
        { "Factory Stab Loop", 88200, { 0, 22050, 44100, 66150 } },
    };

    const int window = (int) (0.004 * 44100.0);
    for (int slot = 0; slot < 3; ++slot)
    {
        const auto& c = cases[slot];
        SCOPED_TRACE (c.name);
        ASSERT_NE (p.samplePool[(size_t) slot], nullptr);
        const auto& s = *p.samplePool[(size_t) slot];
        EXPECT_EQ (p.engine.samples[slot], &s);
        EXPECT_EQ (s.name, c.name);
        EXPECT_EQ (s.path, "factory:" + juce::String (slot));
        EXPECT_DOUBLE_EQ (s.sampleRate, 44100.0);
        ASSERT_EQ (s.samples.size(), c.length);

        float peak = 0.0f;
        for (const float v : s.samples)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_NEAR (peak, 0.9f, 1.0e-6f);
        EXPECT_GT (std::abs (s.samples[0]) + std::abs (s.samples[1]) + std::abs (s.samples[2]), 0.0f); // a hit at 0

        // Every onset found lies in the window holding a hit's start.
        ASSERT_FALSE (s.slices.empty());
        EXPECT_EQ (s.slices[0], 0);
        for (size_t k = 1; k < s.slices.size(); ++k)
        {
            const int slice = s.slices[k];
            EXPECT_TRUE (std::any_of (c.hits.begin(), c.hits.end(), [&] (int h) { return h >= slice && h < slice + window; }))
                << "slice " << slice;
        }
    }
    // The loop's four chords and the break's main hits are all found; the one-shot is one slice.
    EXPECT_EQ (p.samplePool[2]->slices.size(), 4u);
    EXPECT_GE (p.samplePool[0]->slices.size(), 12u);
    EXPECT_EQ (p.samplePool[1]->slices.size(), 1u);
    for (int slot = 3; slot < bx::kPoolSlots; ++slot)
        EXPECT_EQ (p.samplePool[(size_t) slot], nullptr) << slot;
}

TEST (SamplePool, FactorySamplesAreNormalisedToNineTenths)
{
    TorvinDrumsProcessor p;
    std::vector<float> quiet (1000, 0.0f);
    quiet[10] = 0.01f;
    quiet[20] = -0.02f;
    p.installFactorySample (quiet, "Quiet", 7);
    ASSERT_NE (p.samplePool[7], nullptr);
    EXPECT_NEAR (p.samplePool[7]->samples[20], -0.9f, 1.0e-6f);
    EXPECT_NEAR (p.samplePool[7]->samples[10], 0.45f, 1.0e-6f);
    EXPECT_EQ (p.samplePool[7]->path, "factory:7");
    EXPECT_EQ (p.samplePool[7]->name, "Quiet");

    // Silence stays silence (the peak never drops below 0.0001); an empty buffer stays empty.
    p.installFactorySample (std::vector<float> (100, 0.0f), "Silent", 8);
    EXPECT_EQ (p.samplePool[8]->samples[50], 0.0f);
    p.installFactorySample ({}, "Empty", 9);
    ASSERT_NE (p.samplePool[9], nullptr);
    EXPECT_TRUE (p.samplePool[9]->samples.empty());
}

TEST (DataFolder, InTheMusicFolderOrElseTheApplicationDataFolderAndMadeOnlyWhenNeeded)
{
    TempHome home;
    const auto music = home.dataFolder();
    const auto appData = home.appDataFolder();

    // No Music folder: the application-data folder's. Constructing a processor (every plug-in
    // scan) creates nothing.
    EXPECT_EQ (bx::userDataFolder(), appData);
    {
        TorvinDrumsProcessor p;
    }
    EXPECT_FALSE (home.music().exists());
    EXPECT_FALSE (appData.exists());

    // Made when asked for, the config folder with it; Music never.
    EXPECT_TRUE (bx::createDataFolder (appData.getChildFile ("Samples")));
    EXPECT_TRUE (appData.getChildFile ("Samples").isDirectory());
    EXPECT_FALSE (home.music().exists());

    // Once made, it stays the one, also when a Music folder appears.
    ASSERT_TRUE (home.music().createDirectory().wasOk());
    EXPECT_EQ (bx::userDataFolder(), appData);
    ASSERT_TRUE (appData.deleteRecursively());

    // With a Music folder: Music's, made only when asked for.
    EXPECT_EQ (bx::userDataFolder(), music);
    {
        TorvinDrumsProcessor p;
    }
    EXPECT_FALSE (music.exists());
    const auto samples = music.getChildFile ("Samples");
    EXPECT_TRUE (bx::createDataFolder (samples));
    EXPECT_TRUE (samples.isDirectory());
    EXPECT_TRUE (bx::createDataFolder (music));
    EXPECT_TRUE (bx::createDataFolder (samples)); // already there
    // Both exist: Music's.
    ASSERT_TRUE (appData.createDirectory().wasOk());
    EXPECT_EQ (bx::userDataFolder(), music);

    // Only our own folders: nothing outside the data folder is made.
    EXPECT_FALSE (bx::createDataFolder (home.music().getChildFile ("Other")));
    EXPECT_FALSE (bx::createDataFolder (home.folder.getChildFile ("Kelvane Drums")));
    EXPECT_FALSE (bx::createDataFolder (appData.getChildFile ("Samples")));
    EXPECT_FALSE (home.music().getChildFile ("Other").exists());
}
