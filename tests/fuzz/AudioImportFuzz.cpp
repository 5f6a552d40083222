// Audio import (importSample) on arbitrary files. The first input byte picks the file's
// extension, which decides the format tried first; the rest is the file. An imported sample
// is finite, within the length limit and sliced inside its bounds.

#include "FuzzSupport.h"

#include "processor/TorvinDrumsProcessor.h"
#include "tests/support/ProcessorProbe.h"

#include <cmath>
#include <iterator>

namespace
{
constexpr int kSlot = 10;
const char* const extensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3", "" };

struct Target
{
    ~Target() { folder.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    TorvinDrumsProcessor::TestProbe processor;
    juce::File folder = juce::File::createTempFile ("kelvane-fuzz-import");
};

void checkSample (const bx::SampleData& sample)
{
    using bxfuzz::check;
    check (sample.sampleRate > 0.0 && sample.sampleRate <= 768000.0, "sample rate");
    check (sample.samples.size() >= 8 && (double) sample.samples.size() <= 120.0 * sample.sampleRate + 1.0, "sample length");
    for (const float v : sample.samples)
        check (std::isfinite (v), "a sample value not finite");
    check (! sample.slices.empty() && sample.slices.front() == 0 && sample.slices.size() <= 128, "slice count");
    for (const int start : sample.slices)
        check (start >= 0 && (size_t) start < sample.samples.size(), "a slice outside the sample");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Target target;
    auto& p = target.processor;
    if (size == 0)
        return 0;

    target.folder.createDirectory();
    const auto file = target.folder.getChildFile (juce::String ("input") + extensions[data[0] % std::size (extensions)]);
    bxfuzz::check (file.replaceWithData (data + 1, size - 1) || size == 1, "could not write the input file");
    if (size == 1)
        file.create();

    int used = -1;
    const auto message = p.importSample (file, used, kSlot);
    file.deleteFile();

    const auto& sample = p.samplePool[(size_t) kSlot];
    if (message.isNotEmpty())
    {
        bxfuzz::check (used == -1 && sample == nullptr, "a refused import filled a slot");
        return 0;
    }

    bxfuzz::check (used == kSlot && sample != nullptr, "an import reported success without a sample");
    checkSample (*sample);

    // Replaced pool samples wait for the timer, which never runs here.
    p.clearPoolSlot (kSlot);
    p.retiredSamples.clear();
    return 0;
}
