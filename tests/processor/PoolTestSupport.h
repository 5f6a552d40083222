#pragma once

// Pieces shared by the sample pool, recording and state tests: a home folder of the test's own, and
// audio files written with JUCE's own writers.

#include "tests/support/TemporaryHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace bxtest
{
// Points HOME at a fresh empty folder for the test's lifetime, so the Music folder is missing
// until the test makes it; the previous HOME comes back afterwards.
struct TempHome
{
    TempHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        folder = juce::File (juce::String (useTemporaryHome ("kelvane-home")));
    }
    ~TempHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File music() const { return folder.getChildFile ("Music"); }
    juce::File dataFolder() const { return music().getChildFile ("Kelvane Drums"); }
    // Where the data folder lies without a Music folder.
    juce::File appDataFolder() const { return folder.getChildFile (".config/Kelvane Drums"); }

    juce::String previous;
    juce::File folder;
};

// Writes frames of audio with the given format's writer; value (channel, frame) gives the samples.
inline bool writeAudio (juce::AudioFormat& format, const juce::File& file, int channels, int frames, double rate,
                        int bits, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, value (c, i));
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

// A short mono 16-bit WAV file of a plain tone at 48 kHz, for tests that only need a readable file.
inline bool writeToneWav (const juce::File& file, int frames = 4800)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, 1, frames, 48000.0, 16, [] (int, int i) { return 0.5f * std::sin ((float) i * 0.05f); });
}
} // namespace bxtest
