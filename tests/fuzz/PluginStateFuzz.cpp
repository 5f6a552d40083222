// The plug-in state reader (setStateInformation) on arbitrary bytes, with one processor for the
// whole run as a host keeps one instance. A refused state changes nothing; an accepted one leaves
// every parameter finite and in range, and the state written after it reads back byte for byte.

#include "FuzzSupport.h"

#include "processor/TorvinDrumsProcessor.h"
#include "tests/support/ProcessorProbe.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
static_assert (std::is_trivially_copyable_v<bx::Project>, "the target compares projects byte for byte");

// What a state load may change, copied so that it compares exactly (NaN bits and padding too).
struct Snapshot
{
    void take (const TorvinDrumsProcessor& p)
    {
        std::memcpy (project.get(), p.project.get(), sizeof (bx::Project));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = p.paramValues[i]->load();
        scalars = { p.stateGeneration.load(), p.currentKit.load(), p.engine.kitY.load(),
                    p.engine.currentPattern.load(), p.engine.queuedPattern.load(), p.engine.currentSong.load(),
                    (int) p.engine.songMode.load(), p.engine.selectedTrack.load() };
        for (size_t s = 0; s < pool.size(); ++s)
            pool[s] = p.samplePool[s].get();
    }

    bool matches (const TorvinDrumsProcessor& p) const
    {
        Snapshot now;
        now.take (p);
        return std::memcmp (project.get(), now.project.get(), sizeof (bx::Project)) == 0
               && std::memcmp (values.data(), now.values.data(), sizeof (float) * values.size()) == 0
               && scalars == now.scalars && pool == now.pool;
    }

    std::unique_ptr<bx::Project> project = std::make_unique<bx::Project>();
    std::array<float, TorvinDrumsProcessor::kNumHostParams> values {};
    std::array<int, 8> scalars {};
    std::array<const bx::SampleData*, bx::kPoolSlots> pool {};
};

void checkParameters (const TorvinDrumsProcessor& p)
{
    for (int i = 0; i < TorvinDrumsProcessor::kNumHostParams; ++i)
    {
        const float value = p.paramValues[(size_t) i]->load();
        const auto& range = p.params[(size_t) i]->getNormalisableRange();
        bxfuzz::check (std::isfinite (value) && value >= range.start && value <= range.end, "a parameter out of range");
    }
}

juce::MemoryBlock stateOf (TorvinDrumsProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

struct Target
{
    Target()
    {
        // Writing a state stores the current kit into the project: take the snapshot after it.
        stateOf (processor);
        before.take (processor);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TorvinDrumsProcessor::TestProbe processor;
    Snapshot before;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Target target;
    auto& p = target.processor;
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    const int generation = p.stateGeneration.load();
    p.setStateInformation (data, (int) size);
    checkParameters (p);

    if (p.stateGeneration.load() == generation)
    {
        bxfuzz::check (target.before.matches (p), "a refused state changed the processor");
        return 0;
    }

    const auto first = stateOf (p);
    p.setStateInformation (first.getData(), (int) first.getSize());
    bxfuzz::check (p.stateGeneration.load() == generation + 2, "a written state was refused");
    bxfuzz::check (stateOf (p) == first, "a written state read back differently");

    // Replaced pool samples wait for the timer, which never runs here.
    p.retiredSamples.clear();
    target.before.take (p);
    return 0;
}
