// Recordings of the input and resamplings of the output: started and stopped here, captured by
// the engine, and finished on the timer into a WAV file and a pool sample.

#include "processor/TorvinDrumsProcessor.h"

#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/DataFolder.h"

#include <algorithm>
#include <cmath>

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
            message = poolFullMessage;
        }
        else
        {
            setPoolSlot (slot, std::move (sample));

            const int track = std::clamp (engine.selectedTrack.load(), 0, bx::kNumTracks - 1);
            if (bx::instrumentModel (trackModel (track)).family != bx::ModelFamily::Sample)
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
    showStatus (message);
}
