#pragma once

// Shared pieces of the processor tests: a processor that records every chunk it hands to the
// engine, a play head with a settable position, and a listener that counts host notifications.

#include "tests/support/ProcessorProbe.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace bxtest
{
// What one render was handed; the MIDI buffer only as whether there was one.
struct RecordedChunk : bx::RenderContext
{
    bool hasMidi = false;
};

struct RecordingProcessor : ProcessorProbe
{
    std::vector<RecordedChunk> chunks;
    // When false, chunks are logged but the engine does not run, so a test can check the splitting
    // alone.
    bool renderEngine = true;

    // Up to 64 chunks are logged without reallocating during a render.
    RecordingProcessor() { chunks.reserve (64); }

    void renderChunk (bx::RenderContext& context, const float* trackParams, const float* globalParams) override
    {
        RecordedChunk c;
        static_cast<bx::RenderContext&> (c) = context;
        c.midi = nullptr; // gone with the block
        c.hasMidi = context.midi != nullptr;
        chunks.push_back (c);
        if (renderEngine)
            TorvinDrumsProcessor::renderChunk (context, trackParams, globalParams);
    }
};

struct FakePlayHead : juce::AudioPlayHead
{
    // Left empty, it plays a host that reports no position.
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

inline void prepare (juce::AudioProcessor& processor, double rate, int block)
{
    // JUCE's prepareToPlay does not itself update getSampleRate and getBlockSize, so they are set
    // first.
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

// Counts what the processor tells its host, per parameter index.
struct HostListener : juce::AudioProcessorListener
{
    // Registers itself for its whole lifetime, so the processor must outlive the listener.
    explicit HostListener (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.add (index); }

    void reset()
    {
        changes.clear();
        begins.clear();
        ends.clear();
    }

    juce::AudioProcessor& processor;
    juce::Array<int> changes, begins, ends;
};

// The plain value of host parameter i.
inline float plainValue (const TorvinDrumsProcessor& p, int i) { return p.paramValues[(size_t) i]->load(); }

inline int trackIndex (int track, int param) { return TorvinDrumsProcessor::trackParamIndex (track, param); }
inline int globalIndex (int g) { return TorvinDrumsProcessor::globalParamIndex (g); }

inline juce::MemoryBlock stateOf (TorvinDrumsProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace bxtest
