#include "EngineRig.h"

#include <gtest/gtest.h>

using bxtest::EngineRig;
namespace RS = bx::RecorderState;
namespace RM = bx::RecorderMode;

namespace
{
// 120 BPM at 32768 Hz is exactly 2^-14 beats per sample, so boundaries land on whole samples:
// a 4-step pattern lasts 16384 samples. Chunks of 500 keep boundaries off chunk edges.
constexpr double kRate = 32768.0;
constexpr int kBlock = 500;
constexpr long kPattern = 16384;

struct RecorderRig : EngineRig
{
    explicit RecorderRig (double rate = kRate) : EngineRig (rate)
    {
        // Has to be set before the first chunk: expectResampleOf indexes outLeft and outRight by
        // absolute position, counted from the rig's first sample.
        keepAudio = true;
        global (bx::GlobalParam::ingain) = 1.0f;
        project->patterns[0].length = 4;
        for (int s = 0; s < 4; ++s)
            trig (0, 0, s);
    }

    // What the processor does when it arms the recorder.
    void arm (int mode)
    {
        engine.stopRecordingRequest.store (false);
        engine.recorderMode.store (mode);
        engine.recordedSamples.store (0);
        engine.recorderState.store (RS::armed);
    }

    int state() const { return engine.recorderState.load(); }
    int recorded() const { return engine.recordedSamples.load(); }

    // One chunk; pads keep the output sounding whether or not the transport runs.
    void chunk (int block = kBlock)
    {
        // True for one chunk in eight, so with 500-sample chunks the pad bit is set at 0, 4000,
        // 8000 and so on, as long as the rig has only rendered multiples of the block size.
        if ((rendered / block) % 8 == 0)
            engine.padTriggerBits.fetch_or (2);
        run (block, block);
    }

    // The recorded samples must be the output's mono mix from `start` on.
    void expectResampleOf (long start, int length)
    {
        // Guards the indexing below. A fatal assertion in this helper returns from the helper
        // only; the test that called it carries on.
        ASSERT_LE ((size_t) (start + length), outLeft.size());
        double energy = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const size_t k = (size_t) (start + i);
            // Compared for exact equality: the recorder has to form the mix from the same floats
            // in the same way, with no further gain or rounding.
            ASSERT_EQ (engine.recordBuffer[(size_t) i], (outLeft[k] + outRight[k]) * 0.5f) << "sample " << i;
            energy += std::abs (engine.recordBuffer[(size_t) i]);
        }
        EXPECT_GT (energy, 0.0) << "the test needs a sounding output";
    }
};
} // namespace

TEST (Recorder, ResamplingCoversOnePatternOrRunsToTheStop)
{
    struct Case
    {
        const char* name;
        bool playing; // transport runs from the first chunk
        long armAt;   // sample at which the recorder is armed
        long playAt;  // the transport starts here (-1: never)
        long stopAt;  // a stop request is made before the chunk starting here (-1: none)
        long start;   // first recorded output sample
        int length;
    };
    const Case cases[] = {
        { "armed mid-pattern", true, 5000, -1, -1, kPattern, (int) kPattern },
        { "armed mid-pattern, stopped while recording", true, 5000, -1, 20000, kPattern, 20500 - (int) kPattern },
        { "armed while stopped, stop request", false, 0, -1, 1500, 0, 2000 },
        { "armed while stopped, transport started", false, 0, 1000, -1, 0, 1000 + (int) kPattern },
        { "armed while stopped after a pause", false, 3000, -1, 4000, 3000, 1500 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecorderRig rig;
        if (c.playing)
            rig.play();
        long recordingSeen = -1;
        for (int guard = 0; guard < 200 && rig.state() != RS::finished; ++guard)
        {
            if (rig.rendered == c.armAt)
                rig.arm (RM::resample);
            if (rig.rendered == c.playAt)
                rig.play();
            if (rig.rendered == c.stopAt)
                rig.engine.stopRecordingRequest.store (true);
            rig.chunk();
            if (rig.state() == RS::armed)
                EXPECT_EQ (rig.recorded(), 0);
            if (rig.state() == RS::recording && recordingSeen < 0)
                recordingSeen = rig.rendered - kBlock;
        }
        ASSERT_EQ (rig.state(), RS::finished);
        EXPECT_EQ (recordingSeen, c.start / kBlock * kBlock) << "recording begins in the chunk of its start";
        ASSERT_EQ (rig.recorded(), c.length);
        rig.expectResampleOf (c.start, c.length);
        EXPECT_FALSE (rig.inside().resampleWaiting);
        EXPECT_EQ (rig.engine.recordSampleRate, kRate);

        // Finished stays finished until the pool takes the recording.
        rig.chunk();
        rig.chunk();
        EXPECT_EQ (rig.state(), RS::finished);
        EXPECT_EQ (rig.recorded(), c.length);
    }
}

// A boundary on a chunk's last sample edge (the pattern ends exactly where the chunk does) starts
// the recording with the next chunk's first sample and ends it with this chunk's last one; chunks
// of one sample each hold a boundary on both edges.
TEST (Recorder, ResamplingMarksTheBoundaryAtItsOwnSample)
{
    for (int block : { 512, 1, 2048, 500 })
    {
        SCOPED_TRACE (block);
        RecorderRig rig;
        rig.play();
        while (rig.rendered < 5000)
            rig.chunk (block);
        rig.arm (RM::resample);
        while (rig.state() != RS::finished && rig.rendered < 4 * kPattern)
            rig.chunk (block);
        ASSERT_EQ (rig.state(), RS::finished);
        ASSERT_EQ (rig.recorded(), (int) kPattern);
        rig.expectResampleOf (kPattern, (int) kPattern);
    }

    // A one-step pattern (4096 samples) in chunks of 6000: a chunk can hold the start and the end.
    RecorderRig rig;
    rig.project->patterns[0].length = 1;
    rig.engine.prepare (kRate, 8192);
    rig.play();
    rig.chunk (6000);
    rig.arm (RM::resample);
    while (rig.state() != RS::finished && rig.rendered < 60000)
        rig.chunk (6000);
    ASSERT_EQ (rig.state(), RS::finished);
    ASSERT_EQ (rig.recorded(), (int) kPattern / 4);
    rig.expectResampleOf (12288, (int) kPattern / 4); // waiting from the second chunk on
}

TEST (Recorder, ResamplingWaitsForTheNextPatternAndAStopDisarmsIt)
{
    RecorderRig rig;
    rig.play();
    rig.run (5000, kBlock);
    rig.arm (RM::resample);
    rig.chunk();
    EXPECT_EQ (rig.state(), RS::armed);
    EXPECT_TRUE (rig.inside().resampleWaiting);

    rig.engine.stopRecordingRequest.store (true);
    rig.chunk();
    EXPECT_EQ (rig.state(), RS::idle);
    EXPECT_FALSE (rig.inside().resampleWaiting);
    EXPECT_FALSE (rig.engine.stopRecordingRequest.load()) << "the request is taken";

    // The boundary that would have started it passes with nothing recorded.
    while (rig.rendered < 2 * kPattern)
        rig.chunk();
    EXPECT_EQ (rig.state(), RS::idle);
    EXPECT_EQ (rig.recorded(), 0);
}

TEST (Recorder, InputRecordingStartsAtTheFirstSampleAboveTheThreshold)
{
    constexpr int block = 512;
    constexpr long soundAt = 2 * 48000 + 137; // after two seconds of silence
    struct Case
    {
        const char* name;
        float gain;  // "ingain"
        float below; // the near-silence just before the sound
        float level; // the sound's first sample
        bool playing;
        long start; // -1: never starts
    };
    const Case cases[] = {
        { "clap after silence", 1.0f, 0.01f, -0.3f, false, soundAt },
        { "clap while the transport runs", 1.0f, 0.01f, 0.3f, true, soundAt },
        { "input gain applies before the threshold", 0.5f, 0.019f, 0.3f, false, soundAt },
        { "too quiet after the input gain", 0.5f, 0.015f, 0.015f, false, -1 },
        { "just above the threshold", 1.0f, 0.0f, 0.0101f, false, soundAt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecorderRig rig (48000.0);
        rig.global (bx::GlobalParam::ingain) = c.gain;
        std::vector<float> input ((size_t) (soundAt + 40 * block), 0.0f);
        for (long i = soundAt - 40; i < soundAt; ++i)
            input[(size_t) i] = (i % 2 == 0) ? c.below : -c.below;
        for (size_t i = (size_t) soundAt; i < input.size(); ++i)
            input[i] = c.level * std::exp (-(float) (i - (size_t) soundAt) / 3000.0f);
        if (c.playing)
            rig.play();

        rig.arm (RM::recordInput);
        const long stopAt = soundAt + 20 * block;
        while (rig.rendered + block <= (long) input.size() && rig.state() != RS::finished)
        {
            if (rig.rendered / block == stopAt / block)
                rig.engine.stopRecordingRequest.store (true);
            rig.inputLeft = input.data() + rig.rendered;
            rig.run (block, block);
            if (rig.rendered <= c.start)
                EXPECT_EQ (rig.state(), RS::armed) << "at " << rig.rendered;
        }

        if (c.start < 0)
        {
            // Never started: the stop disarms it.
            EXPECT_EQ (rig.state(), RS::idle);
            EXPECT_EQ (rig.recorded(), 0);
            continue;
        }
        ASSERT_EQ (rig.state(), RS::finished);
        const long end = (stopAt / block + 1) * block;
        ASSERT_EQ (rig.recorded(), (int) (end - c.start));
        for (long i = 0; i < end - c.start; ++i)
            ASSERT_EQ (rig.engine.recordBuffer[(size_t) i], input[(size_t) (c.start + i)] * c.gain) << "sample " << i;
    }
}

TEST (Recorder, AFullBufferFinishesTheRecordingWithoutReallocating)
{
    RecorderRig rig (8000.0);
    ASSERT_EQ (rig.engine.recordBuffer.size(), 240000u);
    const float* storage = rig.engine.recordBuffer.data();
    std::vector<float> input (2048, 0.5f);
    rig.inputLeft = input.data();
    rig.arm (RM::recordInput);
    int chunks = 0;
    while (rig.state() != RS::finished && chunks < 200)
    {
        rig.run (2048, 2048);
        ++chunks;
    }
    EXPECT_EQ (chunks, 118) << "239616 samples after 117 chunks, full in the 118th";
    EXPECT_EQ (rig.recorded(), 240000);
    EXPECT_EQ (rig.engine.recordBuffer.size(), 240000u);
    EXPECT_EQ (rig.engine.recordBuffer.data(), storage);
    EXPECT_EQ (rig.engine.recordBuffer.back(), 0.5f);
}

TEST (Recorder, ARateChangeFinishesTheRecordingWithinTheBufferAtItsOwnRate)
{
    struct Case
    {
        double fromRate;
        double toRate;
        int chunks; // of 2048 recorded before the change
        int expected;
    };
    const Case cases[] = {
        { 16000.0, 8000.0, 147, 240000 }, // 301056 recorded, the buffer now holds 240000
        { 8000.0, 16000.0, 10, 20480 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fromRate);
        RecorderRig rig (c.fromRate);
        std::vector<float> input (2048, 0.25f);
        rig.inputLeft = input.data();
        rig.arm (RM::recordInput);
        rig.run (2048L * c.chunks, 2048);
        ASSERT_EQ (rig.state(), RS::recording);
        ASSERT_EQ (rig.recorded(), 2048 * c.chunks);

        {
            const juce::SpinLock::ScopedLockType lock (rig.engine.modelLock);
            rig.engine.prepare (c.toRate, 2048);
        }
        rig.run (2048, 2048);
        EXPECT_EQ (rig.state(), RS::finished);
        EXPECT_EQ (rig.recorded(), c.expected);
        EXPECT_LE ((size_t) rig.recorded(), rig.engine.recordBuffer.size());
        EXPECT_EQ (rig.engine.recordSampleRate, c.fromRate);

        // The next recording is labelled with the new rate.
        rig.engine.recorderState.store (RS::idle);
        rig.arm (RM::recordInput);
        rig.run (2048, 2048);
        EXPECT_EQ (rig.state(), RS::recording);
        EXPECT_EQ (rig.engine.recordSampleRate, c.toRate);
    }
}
