// The adapter's lifecycle: the plug-in object's function table, creation and destruction, init,
// activation, the extension lookup, and the latency and tail that hosts query. Processing is in
// ClapProcessing.cpp, ports in ClapPorts.cpp, parameters in ClapParams.cpp, state in
// ClapState.cpp, JUCE's message loop in ClapMessageLoop.cpp.

#include "wrappers/clap/ClapAdapter.h"

#include "wrappers/clap/ClapSupport.h"
#include "wrappers/clap/JuceEventLoop.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Declared by hand because wrappers/PluginFilter.cpp defines it without a header. That function
// sets the editor factory before it constructs the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace bxclap
{
using namespace clapabi;

const clap_plugin_latency_t latencyExtension {
    [] (const clap_plugin_t* p) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? a->latency() : 0;
    }
};

const clap_plugin_tail_t tailExtension {
    [] (const clap_plugin_t* p) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? a->tail() : 0;
    }
};

namespace
{
constexpr int kMidiBufferBytes = 64 * 1024;
constexpr int kMaxProcessChannels = 31; // juce::AudioBuffer refers to up to this many without allocating
} // namespace

// The lambdas capture nothing, so they convert to the plain function pointers of the C table, and
// each finds its instance through plugin_data. Calls into larger code go through guarded with the
// value to give the host on failure: false for init and activate, kProcessError for process.
Adapter::Adapter (const clap_host_t* hostIn, const clap_plugin_descriptor_t* descriptor)
    : host (hostIn)
{
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) -> bool {
        auto* a = from (p);
        return a != nullptr && guarded (false, [&] { return a->init(); });
    };
    plugin.destroy = [] (const clap_plugin_t* p) {
        // The table that p points to is part of the adapter, so p is dead once this returns.
        if (auto* a = from (p))
            guardedVoid ([&] { delete a; });
    };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames) -> bool {
        auto* a = from (p);
        return a != nullptr && guarded (false, [&] { return a->activate (rate, minFrames, maxFrames); });
    };
    plugin.deactivate = [] (const clap_plugin_t* p) {
        if (auto* a = from (p))
            guardedVoid ([&] { a->deactivate(); });
    };
    plugin.start_processing = [] (const clap_plugin_t* p) -> bool {
        auto* a = from (p);
        return a != nullptr && a->startProcessing();
    };
    plugin.stop_processing = [] (const clap_plugin_t* p) {
        if (auto* a = from (p))
            a->stopProcessing();
    };
    plugin.reset = [] (const clap_plugin_t* p) {
        if (auto* a = from (p))
            guardedVoid ([&] { a->reset(); });
    };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) -> clap_process_status {
        auto* a = from (p);
        if (a == nullptr || process == nullptr)
            return kProcessError;
        return guarded (kProcessError, [&] { return a->process (*process); });
    };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) -> const void* {
        auto* a = from (p);
        return a != nullptr ? a->getExtension (id) : nullptr;
    };
    plugin.on_main_thread = [] (const clap_plugin_t* p) {
        if (auto* a = from (p))
            guardedVoid ([&] { a->onMainThread(); });
    };
}

// Tears down in reverse order of init. The gui holds a reference to the processor and goes first,
// the message loop stops while the processor still exists, and the JUCE runtime goes last because
// the processor's destructor may still need it.
Adapter::~Adapter()
{
    gui.reset(); // a host that never called gui.destroy
    if (active.load())
        deactivate();

    stopMessageLoop();

    if (processor != nullptr)
    {
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
        // Points into the processor and does not own it, so it is cleared before the processor is
        // deleted.
        extensions = nullptr;
        processor.reset();
    }
    juceRuntime.reset();
}

Adapter* Adapter::from (const clap_plugin_t* p) noexcept
{
    return p != nullptr ? static_cast<Adapter*> (p->plugin_data) : nullptr;
}

bool Adapter::init()
{
    // A processor left by an init that failed later on also ends up here, and the repeated call
    // then returns false again. Only when no processor was made does a second call start over.
    if (processor != nullptr)
        return initialised; // a repeated call

    // JUCE's message manager belongs to the host's main thread, the thread that calls init.
    juceRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    processor.reset (createPluginFilter());
    if (processor == nullptr)
        return false;
    // Null when the processor doesn't implement PluginExtensions.
    extensions = dynamic_cast<PluginExtensions*> (processor.get());

    // Every bus on: the host always passes buffers for every declared port.
    auto layout = processor->getBusesLayout();
    for (auto& set : layout.inputBuses)
        set = juce::AudioChannelSet::stereo();
    for (auto& set : layout.outputBuses)
        set = juce::AudioChannelSet::stereo();
    processor->setBusesLayout (layout); // a refused layout keeps the processor's own
    // Counted after the layout attempt, so the check sees the channels really in use, whether the
    // layout was accepted or not. With 2 inputs and 32 outputs the larger count, 32, is over the
    // limit and init fails.
    if (std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()) > kMaxProcessChannels)
        return false;

    if (! buildParams())
        return false;

    processor->setPlayHead (this);
    processor->addListener (this);
    if (processor->hasEditor())
        gui = std::make_unique<Gui> (*processor, host, hostExtension<clap_host_gui_t> (host, kExtGui));

    hostParams = hostExtension<clap_host_params_t> (host, kExtParams);
    hostState = hostExtension<clap_host_state_t> (host, kExtState);
    hostLatency = hostExtension<clap_host_latency_t> (host, kExtLatency);
    hostTimers = hostExtension<clap_host_timer_support_t> (host, kExtTimerSupport);
    hostFds = hostExtension<clap_host_posix_fd_support_t> (host, kExtPosixFdSupport);

    startMessageLoop();
    initialised = true;
    return true;
}

bool Adapter::activate (double rate, uint32_t minFrames, uint32_t maxFrames)
{
    juce::ignoreUnused (minFrames);
    if (processor == nullptr || active.load())
        return false;
    // The isfinite test turns away NaN, which would pass both range comparisons because they are
    // false for it.
    if (! std::isfinite (rate) || rate < 1000.0 || rate > 1536000.0 || maxFrames == 0)
        return false;

    sampleRate = rate;
    // A larger maxFrames is accepted, but the processor and scratch are prepared for at most
    // kMaxPreparedBlock frames at a time.
    preparedBlock = std::min (maxFrames, kMaxPreparedBlock);
    processor->setRateAndBufferSizeDetails (rate, (int) preparedBlock);
    processor->prepareToPlay (rate, (int) preparedBlock);

    totalChannels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    const int outputBuses = processor->getBusCount (false);
    outputBusChannels.assign ((size_t) outputBuses, 0);
    outputBusFirst.assign ((size_t) outputBuses, 0);
    for (int b = 0; b < outputBuses; ++b)
    {
        const int channels = processor->getChannelCountOfBus (false, b);
        outputBusChannels[(size_t) b] = channels;
        // Where the bus starts in the processor's single block of channels: with two stereo output
        // buses the first begins at 0 and the second at 2. A bus without channels has no channel 0
        // to ask about, so it gets 0.
        outputBusFirst[(size_t) b] = channels > 0 ? processor->getChannelIndexInProcessBlockBuffer (false, b, 0) : 0;
    }
    inputChannels = processor->getBusCount (true) > 0 ? processor->getChannelCountOfBus (true, 0) : 0;
    inputFirst = inputChannels > 0 ? processor->getChannelIndexInProcessBlockBuffer (true, 0, 0) : 0;

    // One stretch of preparedBlock samples per channel: 4 channels of 512 frames take 2048 floats.
    // The product is formed in size_t, so it can't overflow an int.
    scratch.assign ((size_t) totalChannels * preparedBlock, 0.0f);
    channelPointers.assign ((size_t) totalChannels, nullptr);
    midi.clear();
    midi.ensureSize (kMidiBufferBytes);
    transport = {};
    position = {};
    samplesSinceCallback = 0;

    // Latency may only be announced while being activated.
    const uint32_t newLatency = latency();
    // Read after prepareToPlay, which may change the latency. The host hears of it only when the
    // value differs from the last one reported, so reactivating with the same latency stays
    // silent.
    if (newLatency != reportedLatency)
    {
        reportedLatency = newLatency;
        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }

    // Set last, so startProcessing returns true only once the buffers and bus tables are in place.
    active.store (true);
    return true;
}

void Adapter::deactivate()
{
    // The exchange reads and clears the flag in one step, so releaseResources runs once per
    // activation even when deactivate is called again.
    if (! active.exchange (false))
        return;
    processor->releaseResources();
}

bool Adapter::startProcessing()
{
    return active.load();
}

void Adapter::stopProcessing() {}

void Adapter::reset()
{
    if (processor != nullptr && active.load())
        processor->reset();
}

const void* Adapter::getExtension (const char* id) const
{
    // Every extension the plug-in offers; the gui only while the processor has an editor.
    static const std::pair<const char*, const void*> extensions[] = {
        { kExtAudioPorts, &audioPortsExtension },
        { kExtNotePorts, &notePortsExtension },
        { kExtParams, &paramsExtension },
        { kExtState, &stateExtension },
        { kExtLatency, &latencyExtension },
        { kExtTail, &tailExtension },
        { kExtTimerSupport, &timerExtension },
        { kExtPosixFdSupport, &fdExtension },
        { kExtRender, &renderExtension },
    };
    if (id == nullptr)
        return nullptr;
    // Kept out of the table because its answer depends on the instance, while the static table is
    // shared by all of them.
    if (std::strcmp (id, kExtGui) == 0)
        return gui != nullptr ? &guiExtension : nullptr;
    for (const auto& [name, table] : extensions)
        if (std::strcmp (id, name) == 0)
            return table;
    return nullptr;
}

uint32_t Adapter::latency() const
{
    // Clamped before the cast, as a latency of -1 would otherwise become 4294967295.
    return processor != nullptr ? (uint32_t) std::max (0, processor->getLatencySamples()) : 0;
}

uint32_t Adapter::tail() const
{
    if (processor == nullptr)
        return 0;
    const double seconds = processor->getTailLengthSeconds();
    // Written as a negation so that NaN counts as no tail, along with zero and negative lengths.
    if (! (seconds > 0.0))
        return 0;
    const double samples = seconds * sampleRate;
    // An endless tail arrives as infinity and is reported as 2147483647, which CLAP hosts take as
    // infinite. The check also keeps the cast below within range.
    if (! std::isfinite (samples) || samples >= (double) std::numeric_limits<int32_t>::max())
        return (uint32_t) std::numeric_limits<int32_t>::max();
    // Rounded up so that a fraction of a sample isn't cut off: 0.00001 s at 48000 Hz is 0.48
    // samples and gives 1.
    return (uint32_t) std::ceil (samples);
}

} // namespace bxclap
