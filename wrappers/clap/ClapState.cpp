// State: the processor's state written to and read from the host's streams.

#include "wrappers/clap/ClapAdapter.h"

#include "wrappers/clap/ClapSupport.h"

#include <vector>

namespace bxclap
{
using namespace clapabi;

const clap_plugin_state_t stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && stream != nullptr && guarded (false, [&] { return a->saveState (*stream); });
    },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && stream != nullptr && guarded (false, [&] { return a->loadState (*stream); });
    }
};

bool Adapter::saveState (const clap_ostream_t& stream)
{
    if (processor == nullptr || stream.write == nullptr)
        return false;

    juce::MemoryBlock block;
    processor->getStateInformation (block);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const uint64_t total = block.getSize();
    if (total == 0)
        return false;

    // Hosts may take fewer bytes per call than offered.
    uint64_t done = 0;
    while (done < total)
    {
        const int64_t written = stream.write (&stream, bytes + done, total - done);
        if (written <= 0 || (uint64_t) written > total - done)
            return false;
        done += (uint64_t) written;
    }
    return true;
}

bool Adapter::loadState (const clap_istream_t& stream)
{
    if (processor == nullptr || stream.read == nullptr)
        return false;

    juce::MemoryBlock data;
    std::vector<char> chunk (64 * 1024);
    for (;;)
    {
        const int64_t got = stream.read (&stream, chunk.data(), chunk.size());
        if (got == 0)
            break;
        if (got < 0 || (uint64_t) got > chunk.size() || data.getSize() + (size_t) got > kMaxStateBytes)
            return false;
        data.append (chunk.data(), (size_t) got);
    }
    if (data.getSize() == 0)
        return false;

    // The processor says whether it applied the state; JUCE's own call returns nothing, so a
    // processor without that answer is taken to have applied it.
    bool applied = true;
    {
        const ScopedHostChange fromHost;
        if (extensions != nullptr)
            applied = extensions->applyState (data.getData(), (int) data.getSize());
        else
            processor->setStateInformation (data.getData(), (int) data.getSize());
    }

    if (applied && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, kParamRescanValues);
    return applied;
}

} // namespace bxclap
