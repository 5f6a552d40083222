/*
 * Checks how the processor turns what the engine has recorded into a pool sample, a WAV file, a
 * status message and a track set to play it. Most tests skip the audio path: finished() puts
 * buffer, mode, count, rate and state into the engine by hand, and a direct call of
 * timerCallback() then does the saving on the test's own thread. The last test goes through
 * processBlock instead, which moves the state from armed to recording to finished. Pool indices
 * count from 0 and the built-in samples hold 0 to 2, so a first recording lands at index 3, which
 * the messages call slot 4.
 */
#include "PoolTestSupport.h"
#include "ProcessorRig.h"

#include "model/Instruments.h"
#include "model/Params.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bxtest;
namespace RS = bx::RecorderState;
namespace RM = bx::RecorderMode;

namespace
{
// A processor in a home of its own (Music exists unless asked otherwise) that keeps its messages.
struct RecordingFixture : ::testing::Test
{
    // Must stay ahead of p: members are destroyed in reverse order, so the processor is gone
    // before its home is.
    TempHome home;
    std::unique_ptr<ProcessorProbe> p;
    juce::StringArray messages;

    void SetUp() override { makeProcessor (true); }

    // SetUp has already run this with true, and passing false does not remove a Music folder. A
    // test that wants none deletes the folder first and then calls this again, which replaces the
    // processor.
    void makeProcessor (bool withMusic)
    {
        if (withMusic)
            home.music().createDirectory();
        p = std::make_unique<ProcessorProbe>();
        p->onStatusMessage = [this] (const juce::String& m) { messages.add (m); };
    }

    // A sine with a small sawtooth on top, so that a shifted or truncated copy shows up as wrong
    // values. For i = 100 it is 0.6 * sin(1.0) + 0.009, about 0.514. The magnitude stays below
    // 0.62, so an integer WAV file holds it without clipping.
    static float value (int i) { return 0.6f * (float) std::sin (i * 0.01) + 0.001f * (float) (i % 13); }

    // What the engine leaves behind when it finishes a recording of n samples at rate.
    void finished (int mode, int n, double rate, size_t bufferSize = 0)
    {
        auto& e = p->engine;
        // A bufferSize of 0 means that the buffer is exactly n long. A smaller one than n gives a
        // count that runs past the end of the buffer.
        e.recordBuffer.assign (bufferSize > 0 ? bufferSize : (size_t) n, 0.0f);
        for (size_t i = 0; i < e.recordBuffer.size(); ++i)
            e.recordBuffer[i] = value ((int) i);
        e.recorderMode.store (mode);
        e.recordedSamples.store (n);
        e.recordSampleRate = rate;
        // Stored last, when buffer, count and rate are in place, because this state is what makes
        // timerCallback() pick the recording up.
        e.recorderState.store (RS::finished);
    }

    // Only names the folder and does not create it, so tests can tell whether the processor did.
    juce::File samplesFolder() const { return home.dataFolder().getChildFile ("Samples"); }

    float plain (int track, int param) const { return plainValue (*p, trackIndex (track, param)); }
};

using Recording = RecordingFixture;
} // namespace

TEST_F (Recording, ArmsOnlyWhenIdleAndStopsOnlyWhileArmedOrRecording)
{
    auto& e = p->engine;
    // Walks the states as consecutive integers, so a state added between idle and finished is
    // covered too and has to fit the expectations below.
    for (int state = RS::idle; state <= RS::finished; ++state)
    {
        SCOPED_TRACE (state);
        // The values stored here differ from what a successful start writes: another mode, a count
        // other than 0 and a raised stop request. A refused start must therefore leave all of them
        // as they are, while a start from idle changes each one.
        e.recorderState.store (state);
        e.recorderMode.store (RM::recordInput);
        e.recordedSamples.store (77);
        e.stopRecordingRequest.store (true);
        p->startRecording (RM::resample);
        EXPECT_EQ (e.recorderState.load(), state == RS::idle ? (int) RS::armed : state);
        EXPECT_EQ (e.recorderMode.load(), state == RS::idle ? RM::resample : RM::recordInput);
        EXPECT_EQ (e.recordedSamples.load(), state == RS::idle ? 0 : 77);
        EXPECT_EQ (e.stopRecordingRequest.load(), state != RS::idle);

        // Set again because the start above has turned idle into armed; without this the idle case
        // would test armed twice.
        e.recorderState.store (state);
        e.stopRecordingRequest.store (false);
        p->stopRecording();
        EXPECT_EQ (e.stopRecordingRequest.load(), state == RS::armed || state == RS::recording);
        // Stopping only raises the request. The state moves on later, when the engine renders a
        // block.
        EXPECT_EQ (e.recorderState.load(), state);
    }

    // The timer finishes nothing that is not finished.
    e.recorderState.store (RS::recording);
    // Long enough to be kept at any rate used in these tests (96000 Hz needs more than 1920), so
    // only the state holds the timer back.
    e.recordedSamples.store (5000);
    p->timerCallback();
    EXPECT_EQ (e.recorderState.load(), RS::recording);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (Recording, AFinishedRecordingBecomesAWavFileAndAPoolSample)
{
    finished (RM::recordInput, 20000, 44100.0);
    p->timerCallback();

    EXPECT_EQ (p->engine.recorderState.load(), RS::idle);
    ASSERT_EQ (messages, juce::StringArray ("Recording 1 recorded into slot 4 and loaded on track 1"));
    ASSERT_NE (p->samplePool[3], nullptr);
    const auto& s = *p->samplePool[3];
    // The engine holds a plain pointer to the very object that the pool owns, not a copy.
    EXPECT_EQ (p->engine.samples[3], &s);
    EXPECT_EQ (s.name, "Recording 1");
    EXPECT_DOUBLE_EQ (s.sampleRate, 44100.0);
    ASSERT_EQ (s.samples.size(), 20000u);
    // Compared exactly: the pool sample comes from the engine's buffer and not from the 24-bit
    // file, which would have rounded it.
    EXPECT_EQ (s.samples[12345], value (12345));
    EXPECT_EQ (s.slices.front(), 0);

    const auto file = samplesFolder().getChildFile ("Recording 1.wav");
    EXPECT_EQ (s.path, file.getFullPathName());
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and true makes createReaderFor delete it if the
    // format cannot be opened.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 20000);
    EXPECT_EQ (reader->metadataValues.size(), 0);
    juce::AudioBuffer<float> back (1, 20000);
    // Reads the file's only channel; the tolerance below leaves room for 24-bit rounding, whose
    // step is about 1.2e-7.
    reader->read (&back, 0, 20000, 0, true, false);
    for (const int i : { 0, 1, 999, 12345, 19999 })
        EXPECT_NEAR (back.getSample (0, i), value (i), 1.0e-6f) << i;

    // The next one is a resampling: its own name and the next number.
    finished (RM::resample, 5000, 48000.0);
    p->timerCallback();
    ASSERT_EQ (messages.size(), 2);
    EXPECT_EQ (messages[1], "Resample 2 recorded into slot 5 and loaded on track 1");
    ASSERT_NE (p->samplePool[4], nullptr);
    EXPECT_EQ (p->samplePool[4]->name, "Resample 2");
    EXPECT_EQ (p->samplePool[4]->path, samplesFolder().getChildFile ("Resample 2.wav").getFullPathName());
    // Both modes draw on one counter, so the numbers run on as Recording 1, Resample 2 and then 3.
    EXPECT_EQ (p->recordingCounter, 3);
}

TEST_F (Recording, AnExistingFileIsNeverOverwritten)
{
    samplesFolder().createDirectory();
    const auto taken = samplesFolder().getChildFile ("Recording 1.wav");
    taken.replaceWithText ("someone else's");

    finished (RM::recordInput, 3000, 44100.0);
    p->timerCallback();
    ASSERT_NE (p->samplePool[3], nullptr);
    // The name comes from the counter alone. Only the path carries the (2) that avoids the taken
    // file, so name and file name can differ.
    EXPECT_EQ (p->samplePool[3]->name, "Recording 1");
    EXPECT_EQ (p->samplePool[3]->path, samplesFolder().getChildFile ("Recording 1(2).wav").getFullPathName());
    EXPECT_TRUE (juce::File (p->samplePool[3]->path).existsAsFile());
    EXPECT_EQ (taken.loadFileAsString(), "someone else's");
}

// 0.02 seconds or less is nothing; the counter does not rise and nothing is written.
TEST_F (Recording, ShortRecordingsAreDropped)
{
    struct Case
    {
        int samples;
        double rate;
        bool kept;
    };
    // The limit itself is dropped: 882 / 44100 and 960 / 48000 are both exactly 0.02 s, and one
    // sample more is kept. At 96000 Hz the limit is 1920, with a case on either side of it.
    const Case cases[] = {
        { 0, 44100.0, false },
        { 882, 44100.0, false },
        { 883, 44100.0, true },
        { 960, 48000.0, false },
        { 961, 48000.0, true },
        { 1919, 96000.0, false },
        { 1921, 96000.0, true },
    };
    int expectedCounter = 1;
    int slot = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.samples << " at " << c.rate);
        messages.clear();
        finished (RM::recordInput, c.samples, c.rate);
        p->timerCallback();
        EXPECT_EQ (p->engine.recorderState.load(), RS::idle);
        ASSERT_EQ (messages.size(), 1);
        if (c.kept)
        {
            EXPECT_TRUE (messages[0].startsWith ("Recording " + juce::String (expectedCounter) + " recorded into slot "));
            ASSERT_NE (p->samplePool[(size_t) slot], nullptr);
            EXPECT_EQ (p->samplePool[(size_t) slot]->samples.size(), (size_t) c.samples);
            ++expectedCounter;
            ++slot;
        }
        else
        {
            EXPECT_EQ (messages[0], "Nothing was recorded");
            // A dropped recording uses up no slot, so the next one that is kept still goes here.
            EXPECT_EQ (p->samplePool[(size_t) slot], nullptr);
        }
        EXPECT_EQ (p->recordingCounter, expectedCounter);
        // The counter starts at 1 and rises once per file, so it stays one ahead of the number of
        // files, including 0 files before the first is kept.
        EXPECT_EQ (samplesFolder().getNumberOfChildFiles (juce::File::findFiles), expectedCounter - 1);
    }
}

// A rate change during the recording resized the buffer: the copy stops at its end, and the
// sample keeps the rate it was recorded at.
TEST_F (Recording, ARateChangeUnderTheRecordingIsBoundedAndLabelled)
{
    // Has to come before finished(), which then replaces the buffer and the rate that preparing
    // has set.
    prepare (*p, 96000.0, 512);
    // The engine claims 200000 samples but its buffer holds 150000, so the smaller number must win
    // in the pool and in the file.
    finished (RM::resample, 200000, 44100.0, 150000);
    p->timerCallback();

    ASSERT_NE (p->samplePool[3], nullptr);
    const auto& s = *p->samplePool[3];
    EXPECT_EQ (s.samples.size(), 150000u);
    EXPECT_DOUBLE_EQ (s.sampleRate, 44100.0);
    EXPECT_EQ (s.samples.back(), value (149999));
    EXPECT_EQ (p->engine.recordBuffer.size(), 150000u); // the engine keeps a buffer of its size

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (s.path).createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_DOUBLE_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 150000);

    // The threshold is the recording's rate too: 900 samples at 44100 Hz are enough although
    // the device now runs at 96000 Hz.
    finished (RM::recordInput, 900, 44100.0);
    // 900 / 44100 is about 0.0204 s and passes. Measured at 96000 Hz it would be about 0.0094 s
    // and be dropped.
    p->timerCallback();
    EXPECT_NE (p->samplePool[4], nullptr);
}

TEST_F (Recording, TheSelectedTrackPlaysTheNewSample)
{
    // The selected value is stored in the engine as it stands and may be out of range; track is
    // where the sample is expected to land, from 0.
    struct Case
    {
        int mode;
        int selected;
        const char* before;
        const char* after;
        int track;
    };
    // An input recording switches the track to Sampler and a resampling to Stretch, but a track
    // already on one of these two keeps it. The selection is clamped to 0 to 7, so 12 becomes 7
    // and -3 becomes 0.
    const Case cases[] = {
        { RM::recordInput, 2, "Tom Analog", "Sampler", 2 },
        { RM::resample, 2, "Tom Analog", "Stretch", 2 },
        { RM::resample, 5, "Sampler", "Sampler", 5 }, // a Sample-family model stays
        { RM::recordInput, 4, "Stretch", "Stretch", 4 },
        { RM::recordInput, 12, "Kick Punch", "Sampler", 7 }, // out of range: the last track
        { RM::resample, -3, "Snare Crisp", "Stretch", 0 },
    };
    int slot = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.before << " mode " << c.mode);
        messages.clear();
        // Uses the expected track, since the selected one may not exist.
        p->setTrackModel (c.track, bx::findInstrumentModel (c.before));
        p->engine.selectedTrack.store (c.selected);

        finished (c.mode, 4410, 44100.0);
        p->timerCallback();

        EXPECT_EQ (plain (c.track, bx::TrackParam::inst), (float) bx::findInstrumentModel (c.after));
        // The parameter holds the index from 0, while the message below counts slots and tracks
        // from 1.
        EXPECT_EQ (plain (c.track, bx::TrackParam::sample), (float) slot);
        ASSERT_EQ (messages.size(), 1);
        EXPECT_TRUE (messages[0].endsWith (" recorded into slot " + juce::String (slot + 1) + " and loaded on track "
                                           + juce::String (c.track + 1)))
            << messages[0];
        ++slot;
    }
}

TEST_F (Recording, AFullPoolDropsTheSampleButKeepsTheFile)
{
    // Fills just the empty slots, so nothing is replaced and the built-in samples stay.
    for (int s = 0; s < bx::kPoolSlots; ++s)
        if (p->samplePool[(size_t) s] == nullptr)
            p->setPoolSlot (s, std::make_shared<bx::SampleData>());
    const float before = plain (0, bx::TrackParam::inst);

    finished (RM::recordInput, 5000, 44100.0);
    p->timerCallback();

    EXPECT_EQ (messages, juce::StringArray ("The sample pool is full (64 slots). Clear a slot first."));
    EXPECT_EQ (p->engine.recorderState.load(), RS::idle);
    EXPECT_TRUE (samplesFolder().getChildFile ("Recording 1.wav").existsAsFile());
    // The number is spent although the pool took nothing, because the file bearing it exists.
    EXPECT_EQ (p->recordingCounter, 2);
    EXPECT_EQ (plain (0, bx::TrackParam::inst), before);
}

// Without a Music folder the recording goes to the application-data folder, and no Music folder is
// made. Where no folder can be made at all, the recording plays from memory and the message says
// that it is gone once the project is reloaded.
TEST_F (Recording, WithoutAMusicFolderTheRecordingGoesToTheApplicationDataFolder)
{
    // SetUp has already made the folder, so it has to go before the new processor is built.
    home.music().deleteRecursively();
    makeProcessor (false);

    finished (RM::recordInput, 5000, 44100.0);
    p->timerCallback();
    const auto file = home.appDataFolder().getChildFile ("Samples/Recording 1.wav");
    ASSERT_NE (p->samplePool[3], nullptr);
    EXPECT_EQ (p->samplePool[3]->path, file.getFullPathName());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (messages, juce::StringArray ("Recording 1 recorded into slot 4 and loaded on track 1"));
    EXPECT_FALSE (home.music().exists());

    // The config folder is a file: no folder for the recording.
    ASSERT_TRUE (home.appDataFolder().getParentDirectory().deleteRecursively());
    // With a plain file where the parent folder was, no folder can be created beneath it.
    ASSERT_TRUE (home.appDataFolder().getParentDirectory().replaceWithText ("not a folder"));
    messages.clear();
    finished (RM::recordInput, 5000, 44100.0);
    p->timerCallback();
    ASSERT_NE (p->samplePool[4], nullptr);
    EXPECT_EQ (p->samplePool[4]->name, "Recording 2");
    // An empty path marks a sample that exists in memory only; its number and slot are used up as
    // usual.
    EXPECT_TRUE (p->samplePool[4]->path.isEmpty());
    EXPECT_EQ (p->samplePool[4]->samples.size(), 5000u);
    EXPECT_EQ (messages, juce::StringArray ("Recording 2 is in slot 5 on track 1 until the project is reloaded: no Samples folder."));
    EXPECT_FALSE (home.music().exists());
}

// A file that cannot be written (here its name leads nowhere) is no success either.
TEST_F (Recording, AFileThatCannotBeWrittenIsReported)
{
    // The folder has to exist, both to hold the link and so that the file is what fails and not
    // the folder.
    ASSERT_TRUE (samplesFolder().createDirectory().wasOk());
    const auto blocked = samplesFolder().getChildFile ("Resample 1.wav");
    // The link points into a folder that does not exist. The name therefore looks free, yet
    // opening it for writing fails.
    ASSERT_TRUE (home.folder.getChildFile ("missing/target.wav").createSymbolicLink (blocked, true));
    ASSERT_FALSE (blocked.exists());

    finished (RM::resample, 5000, 48000.0);
    p->timerCallback();

    ASSERT_NE (p->samplePool[3], nullptr);
    EXPECT_EQ (p->samplePool[3]->name, "Resample 1");
    EXPECT_TRUE (p->samplePool[3]->path.isEmpty());
    EXPECT_EQ (messages, juce::StringArray ("Resample 1 is in slot 4 on track 1 until the project is reloaded: its file could "
                                            "not be written."));
    EXPECT_FALSE (home.folder.getChildFile ("missing").exists());
}

// The whole path through the engine: armed in silence, started by the first sound, stopped.
TEST_F (Recording, AnInputRecordingStartsAtTheFirstSoundAndEndsAtTheStop)
{
    prepare (*p, 48000.0, 512);
    p->setGlobalParameter (bx::GlobalParam::ingain, 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Depends on the absolute position, so the signal runs on across blocks and any recorded
    // sample can be recomputed. The first 700 values stay under the 0.01 that starts a recording;
    // later ones lie between 0.25 and 0.255.
    const auto input = [] (long i) { return i < 700 ? 0.005f : 0.25f + 0.0001f * (float) (i % 50); };
    long position = 0;
    const auto block = [&] {
        // Refilled for each block because processBlock works in place and leaves its output in the
        // same buffer.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, input (position + i));
        p->processBlock (buffer, midi);
        position += 512;
    };

    p->startRecording (RM::recordInput);
    block(); // silence below 0.01
    EXPECT_EQ (p->engine.recorderState.load(), RS::armed);
    // Covers positions 512 to 1023, so the sound starts 188 samples into the block and recording
    // has to begin there, not at the block's edge.
    block(); // the sound begins at 700
    EXPECT_EQ (p->engine.recorderState.load(), RS::recording);
    block();
    p->stopRecording();
    // The stop was requested before this block, but its 512 samples still belong to the recording;
    // the engine finishes at its end.
    block();
    EXPECT_EQ (p->engine.recorderState.load(), RS::finished);
    p->timerCallback();

    EXPECT_EQ (p->engine.recorderState.load(), RS::idle);
    ASSERT_NE (p->samplePool[3], nullptr);
    const auto& s = *p->samplePool[3];
    // Four blocks are 2048 samples; less the 700 quiet ones that leaves 1348, so 1347 is the last
    // index checked below.
    ASSERT_EQ (s.samples.size(), (size_t) (4 * 512 - 700));
    EXPECT_DOUBLE_EQ (s.sampleRate, 48000.0);
    for (const int i : { 0, 1, 500, 1347 })
        EXPECT_NEAR (s.samples[(size_t) i], input (700 + i), 1.0e-6f) << i;
    EXPECT_EQ (messages, juce::StringArray ("Recording 1 recorded into slot 4 and loaded on track 1"));

    // The engine is ready for the next one.
    EXPECT_EQ (p->engine.recordBuffer.size(), (size_t) (30 * 48000));
    p->startRecording (RM::resample);
    block();
    block();
    p->stopRecording();
    block();
    p->timerCallback();
    ASSERT_NE (p->samplePool[4], nullptr);
    // All three blocks count, from the first sample after arming to the end of the block that
    // handles the stop.
    EXPECT_EQ (p->samplePool[4]->samples.size(), (size_t) (3 * 512));
    EXPECT_EQ (messages[1], "Resample 2 recorded into slot 5 and loaded on track 1");
}
