#include "wrappers/clap/ClapAdapter.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace juce
{
// JUCE's Linux message loop step (juce_linux_Messaging.cpp); its own plug-in clients declare it
// the same way to run the loop from a host's thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace bxclap
{
namespace
{
using namespace clapabi;

// Parameter changes that come from the host (events, a state load) run with this raised on
// their thread, so that the listener does not send them back as the plug-in's own edits.
thread_local int hostChangeDepth = 0;
// Inside process or flush the host must not be asked for another flush.
thread_local bool insideEventCallback = false;

struct ScopedHostChange
{
    ScopedHostChange() { ++hostChangeDepth; }
    ~ScopedHostChange() { --hostChangeDepth; }
};

struct ScopedEventCallback
{
    ScopedEventCallback() : previous (insideEventCallback) { insideEventCallback = true; }
    ~ScopedEventCallback() { insideEventCallback = previous; }
    bool previous;
};

// Exceptions must not cross the C interface: a throwing call reports failure instead.
template <typename Result, typename Function>
Result guarded (Result failure, Function&& function) noexcept
{
    try
    {
        return function();
    }
    catch (...)
    {
        return failure;
    }
}

template <typename Function>
void guardedVoid (Function&& function) noexcept
{
    try
    {
        function();
    }
    catch (...)
    {
    }
}

// NUL-terminated copy that fits the capacity and never cuts a UTF-8 sequence in half.
void copyText (char* destination, size_t capacity, const char* source)
{
    if (destination == nullptr || capacity == 0)
        return;
    size_t length = source != nullptr ? std::strlen (source) : 0;
    if (length >= capacity)
    {
        length = capacity - 1;
        while (length > 0 && (static_cast<unsigned char> (source[length]) & 0xc0) == 0x80)
            --length;
    }
    if (length > 0)
        std::memcpy (destination, source, length);
    destination[length] = '\0';
}

template <typename Event>
const Event* eventAs (const clap_event_header_t& header)
{
    return header.size >= sizeof (Event) ? reinterpret_cast<const Event*> (&header) : nullptr;
}

template <typename Extension>
const Extension* hostExtension (const clap_host_t* host, const char* id)
{
    if (host == nullptr || host->get_extension == nullptr)
        return nullptr;
    return static_cast<const Extension*> (host->get_extension (host, id));
}

// Bytes of a MIDI 1 message by its status byte; 0 for what the processor cannot take as three
// bytes (no status, system exclusive, undefined).
int midiMessageLength (uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xc0 || (status >= 0xe0 && status < 0xf0))
        return 3;
    if (status < 0xe0)
        return 2;
    switch (status)
    {
        case 0xf1: case 0xf3: return 2;
        case 0xf2: return 3;
        case 0xf6: case 0xf8: case 0xfa: case 0xfb: case 0xfc: case 0xfe: case 0xff: return 1;
        default: return 0;
    }
}

// A choke of every key (a host's panic or double stop) silences every voice. The processor has
// no route to one key's voices, and a drum hit ignores its note-off, so a keyed choke stays a
// note-off.
bool chokesEveryVoice (const clap_event_header_t& header)
{
    if (header.type != kEventNoteChoke)
        return false;
    const auto* note = eventAs<clap_event_note_t> (header);
    return note != nullptr && note->key < 0;
}

bool isSegmentBoundary (const clap_event_header_t& header)
{
    // The processor reads parameters and the play head once per block and silences voices at a
    // block's start, so the block is split where they change; notes keep their offsets inside a
    // block anyway.
    return header.type == kEventParamValue || header.type == kEventTransport || chokesEveryVoice (header);
}

juce::AudioPlayHead::PositionInfo positionAt (const clap_event_transport_t& t, double secondsAhead, double sampleRate)
{
    juce::AudioPlayHead::PositionInfo info;
    const bool playing = (t.flags & kTransportIsPlaying) != 0;
    const bool looping = (t.flags & kTransportIsLoopActive) != 0;
    info.setIsPlaying (playing);
    info.setIsRecording ((t.flags & kTransportIsRecording) != 0);
    info.setIsLooping (looping);

    double bpm = 0.0;
    if ((t.flags & kTransportHasTempo) != 0 && std::isfinite (t.tempo) && t.tempo > 0.0)
    {
        bpm = t.tempo;
        info.setBpm (bpm);
    }
    if ((t.flags & kTransportHasTimeSignature) != 0 && t.tsig_num > 0 && t.tsig_denom > 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { t.tsig_num, t.tsig_denom });

    const double ahead = playing ? secondsAhead : 0.0;
    if ((t.flags & kTransportHasBeatsTimeline) != 0)
    {
        info.setPpqPosition ((double) t.song_pos_beats / kBeatTimeFactor + ahead * bpm / 60.0);
        info.setPpqPositionOfLastBarStart ((double) t.bar_start / kBeatTimeFactor);
        info.setBarCount (t.bar_number);
        if (looping)
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) t.loop_start_beats / kBeatTimeFactor,
                                                                  (double) t.loop_end_beats / kBeatTimeFactor });
    }
    if ((t.flags & kTransportHasSecondsTimeline) != 0)
    {
        const double seconds = (double) t.song_pos_seconds / kSecTimeFactor + ahead;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
    }
    return info;
}

// The extension tables: program lifetime, each entry forwarding to the instance.
const clap_plugin_audio_ports_t audioPortsExtension {
    [] (const clap_plugin_t* p, bool isInput) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? guarded<uint32_t> (0, [&] { return a->audioPortCount (isInput); }) : 0;
    },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && info != nullptr && guarded (false, [&] { return a->audioPortInfo (index, isInput, *info); });
    }
};

const clap_plugin_note_ports_t notePortsExtension {
    [] (const clap_plugin_t* p, bool isInput) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? guarded<uint32_t> (0, [&] { return a->notePortCount (isInput); }) : 0;
    },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && info != nullptr && guarded (false, [&] { return a->notePortInfo (index, isInput, *info); });
    }
};

const clap_plugin_params_t paramsExtension {
    [] (const clap_plugin_t* p) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? a->paramCount() : 0;
    },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && info != nullptr && guarded (false, [&] { return a->paramInfo (index, *info); });
    },
    [] (const clap_plugin_t* p, clap_id id, double* value) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && value != nullptr && guarded (false, [&] { return a->paramValue (id, *value); });
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && guarded (false, [&] { return a->valueToText (id, value, buffer, capacity); });
    },
    [] (const clap_plugin_t* p, clap_id id, const char* text, double* value) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && value != nullptr && guarded (false, [&] { return a->textToValue (id, text, *value); });
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        if (auto* a = Adapter::from (p))
            guardedVoid ([&] { a->flush (in, out); });
    }
};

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

const clap_plugin_timer_support_t timerExtension {
    [] (const clap_plugin_t* p, clap_id id) {
        if (auto* a = Adapter::from (p))
            guardedVoid ([&] { a->onTimer (id); });
    }
};

const clap_plugin_posix_fd_support_t fdExtension {
    [] (const clap_plugin_t* p, int fd, uint32_t flags) {
        if (auto* a = Adapter::from (p))
            guardedVoid ([&] { a->onFd (fd, flags); });
    }
};

constexpr uint32_t kTimerPeriodMs = 16;
constexpr int kMidiBufferBytes = 64 * 1024;
constexpr int kMaxProcessChannels = 31; // juce::AudioBuffer refers to up to this many without allocating
} // namespace

clap_id paramIdFor (const juce::String& parameterId)
{
    // 32-bit FNV-1a of the UTF-8 id; the top bit stays clear so no id is CLAP's invalid one.
    uint32_t hash = 2166136261u;
    for (const char* c = parameterId.toRawUTF8(); *c != '\0'; ++c)
    {
        hash ^= static_cast<unsigned char> (*c);
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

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

Adapter::~Adapter()
{
    gui.reset(); // a host that never called gui.destroy
    if (active.load())
        deactivate();

    if (listeningForFds)
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        listeningForFds = false;
    }
    if (hostFds != nullptr && hostFds->unregister_fd != nullptr)
        for (const int fd : registeredFds)
            hostFds->unregister_fd (host, fd);
    registeredFds.clear();

    if (timerId != kInvalidId && hostTimers != nullptr && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (host, timerId);
    timerId = kInvalidId;

    if (processor != nullptr)
    {
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
        processor.reset();
    }
    juceRuntime.reset();
}

Adapter* Adapter::from (const clap_plugin_t* p) noexcept
{
    return p != nullptr ? static_cast<Adapter*> (p->plugin_data) : nullptr;
}

bool Adapter::isMainThread() const
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// Lifecycle ------------------------------------------------------------------------------------

bool Adapter::init()
{
    if (processor != nullptr)
        return initialised; // a repeated call

    // JUCE's message manager belongs to the host's main thread, the thread that calls init.
    juceRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    processor.reset (createPluginFilter());
    if (processor == nullptr)
        return false;

    // Every bus on: the host always passes buffers for every declared port.
    auto layout = processor->getBusesLayout();
    for (auto& set : layout.inputBuses)
        set = juce::AudioChannelSet::stereo();
    for (auto& set : layout.outputBuses)
        set = juce::AudioChannelSet::stereo();
    processor->setBusesLayout (layout); // a refused layout keeps the processor's own
    if (std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()) > kMaxProcessChannels)
        return false;

    const auto& all = processor->getParameters();
    params.clear();
    params.reserve ((size_t) all.size());
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            return false;

        Param p;
        p.parameter = ranged;
        p.id = paramIdFor (ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();
        p.minValue = range.start;
        p.maxValue = range.end;
        p.defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());

        const bool integerSteps = range.interval > 0.0f && range.interval == std::floor (range.interval)
                                  && range.start == std::floor (range.start);
        if (ranged->isDiscrete() || integerSteps)
            p.flags |= kParamIsStepped;
        if (ranged->isDiscrete() && ranged->getAllValueStrings().size() == ranged->getNumSteps())
            p.flags |= kParamIsEnum;
        if (ranged->isAutomatable())
            p.flags |= kParamIsAutomatable;

        juce::StringArray groups;
        for (auto* group : processor->getParameterTree().getGroupsForParameter (ranged))
            groups.add (group->getName());
        p.module = groups.joinIntoString ("/").toStdString();

        params.push_back (std::move (p));
    }

    paramsById.clear();
    for (size_t i = 0; i < params.size(); ++i)
        paramsById.emplace_back (params[i].id, (int) i);
    std::sort (paramsById.begin(), paramsById.end());
    // Two parameters on one id would misroute automation: refuse to run rather than guess.
    for (size_t i = 1; i < paramsById.size(); ++i)
        if (paramsById[i].first == paramsById[i - 1].first)
            return false;

    processor->setPlayHead (this);
    processor->addListener (this);
    if (processor->hasEditor())
        gui = std::make_unique<Gui> (*processor);

    hostParams = hostExtension<clap_host_params_t> (host, kExtParams);
    hostState = hostExtension<clap_host_state_t> (host, kExtState);
    hostLatency = hostExtension<clap_host_latency_t> (host, kExtLatency);
    hostTimers = hostExtension<clap_host_timer_support_t> (host, kExtTimerSupport);
    hostFds = hostExtension<clap_host_posix_fd_support_t> (host, kExtPosixFdSupport);

    if (hostTimers != nullptr && hostTimers->register_timer != nullptr)
    {
        clap_id id = kInvalidId;
        if (hostTimers->register_timer (host, kTimerPeriodMs, &id))
            timerId = id;
    }
    if (hostFds != nullptr)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        listeningForFds = true;
        syncFds();
    }
    initialised = true;
    return true;
}

bool Adapter::activate (double rate, uint32_t minFrames, uint32_t maxFrames)
{
    juce::ignoreUnused (minFrames);
    if (processor == nullptr || active.load())
        return false;
    if (! std::isfinite (rate) || rate < 1000.0 || rate > 1536000.0 || maxFrames == 0)
        return false;

    sampleRate = rate;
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
        outputBusFirst[(size_t) b] = channels > 0 ? processor->getChannelIndexInProcessBlockBuffer (false, b, 0) : 0;
    }
    inputChannels = processor->getBusCount (true) > 0 ? processor->getChannelCountOfBus (true, 0) : 0;
    inputFirst = inputChannels > 0 ? processor->getChannelIndexInProcessBlockBuffer (true, 0, 0) : 0;

    scratch.assign ((size_t) totalChannels * preparedBlock, 0.0f);
    channelPointers.assign ((size_t) totalChannels, nullptr);
    midi.clear();
    midi.ensureSize (kMidiBufferBytes);
    transport = {};
    position = {};
    samplesSinceCallback = 0;

    // Latency may only be announced while being activated.
    const uint32_t newLatency = latency();
    if (newLatency != reportedLatency)
    {
        reportedLatency = newLatency;
        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);
    }

    active.store (true);
    return true;
}

void Adapter::deactivate()
{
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
    if (id == nullptr)
        return nullptr;
    if (std::strcmp (id, kExtAudioPorts) == 0) return &audioPortsExtension;
    if (std::strcmp (id, kExtNotePorts) == 0) return &notePortsExtension;
    if (std::strcmp (id, kExtParams) == 0) return &paramsExtension;
    if (std::strcmp (id, kExtState) == 0) return &stateExtension;
    if (std::strcmp (id, kExtLatency) == 0) return &latencyExtension;
    if (std::strcmp (id, kExtTail) == 0) return &tailExtension;
    if (std::strcmp (id, kExtTimerSupport) == 0) return &timerExtension;
    if (std::strcmp (id, kExtPosixFdSupport) == 0) return &fdExtension;
    if (std::strcmp (id, kExtGui) == 0) return gui != nullptr ? &guiExtension : nullptr;
    return nullptr;
}

// Processing -----------------------------------------------------------------------------------

clap_process_status Adapter::process (const clap_process_t& p)
{
    if (processor == nullptr || ! active.load())
        return kProcessError;

    const ScopedEventCallback inside;
    const uint32_t frames = p.frames_count;
    pushOutgoing (p.out_events, 0);

    transport.valid = p.transport != nullptr;
    if (transport.valid)
    {
        transport.event = *p.transport;
        transport.origin = 0;
    }

    const auto* in = p.in_events;
    const uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0;
    uint32_t next = 0;

    if (frames == 0)
    {
        applyInputEvents (in);
        pushOutgoing (p.out_events, 0);
        return kProcessContinue;
    }

    uint32_t start = 0;
    while (start < frames)
    {
        uint32_t end = std::min (frames, start + preparedBlock);
        midi.clear();

        for (; next < count; ++next)
        {
            const auto* header = in->get (in, next);
            if (header == nullptr || header->size < sizeof (clap_event_header_t) || header->space_id != kCoreEventSpace)
                continue;
            // Late or out-of-range times are taken as "now": the list is meant to be sorted.
            const uint32_t time = std::max (start, std::min (header->time, frames - 1));
            if (time >= end)
                break;
            if (time > start && isSegmentBoundary (*header))
            {
                end = time;
                break;
            }

            if (header->type == kEventParamValue)
                applyParamEvent (*header);
            else if (header->type == kEventTransport)
            {
                if (const auto* t = eventAs<clap_event_transport_t> (*header))
                {
                    transport.valid = true;
                    transport.event = *t;
                    transport.origin = time;
                }
            }
            else if (chokesEveryVoice (*header))
                processor->reset();
            else
                addNoteEvent (*header, (int) (time - start));
        }

        renderSegment (p, start, end - start);
        sendMidiOutput (p.out_events, start, end - start);
        start = end;
    }

    pushOutgoing (p.out_events, frames - 1);

    // Without host timers the message loop runs from main-thread callbacks asked for here.
    if (timerId == kInvalidId && host->request_callback != nullptr)
    {
        samplesSinceCallback += frames;
        if (samplesSinceCallback >= (uint32_t) (sampleRate / 50.0))
        {
            samplesSinceCallback = 0;
            host->request_callback (host);
        }
    }
    return kProcessContinue;
}

void Adapter::renderSegment (const clap_process_t& p, uint32_t start, uint32_t length)
{
    position = transport.valid
                   ? juce::Optional<PositionInfo> (positionAt (transport.event, (double) (start - transport.origin) / sampleRate, sampleRate))
                   : juce::Optional<PositionInfo>();

    for (int c = 0; c < totalChannels; ++c)
        channelPointers[(size_t) c] = scratch.data() + (size_t) c * preparedBlock;

    const uint32_t hostOutputs = p.audio_outputs != nullptr ? p.audio_outputs_count : 0;
    for (uint32_t b = 0; b < hostOutputs; ++b)
    {
        auto& port = p.audio_outputs[b];
        port.constant_mask = 0;
        if (port.data32 == nullptr)
            continue;
        const uint32_t mapped = b < outputBusChannels.size() ? (uint32_t) outputBusChannels[b] : 0;
        for (uint32_t c = 0; c < port.channel_count; ++c)
        {
            float* channel = port.data32[c];
            if (channel == nullptr)
                continue;
            const int index = c < mapped ? outputBusFirst[b] + (int) c : -1;
            if (index >= 0 && index < totalChannels)
                channelPointers[(size_t) index] = channel + start;
            else
                std::fill (channel + start, channel + start + length, 0.0f); // a channel the processor does not write
        }
    }

    // Host inputs are read-only: they are copied into the processor's shared channels.
    const clap_audio_buffer_t* inputPort = p.audio_inputs != nullptr && p.audio_inputs_count > 0 ? &p.audio_inputs[0] : nullptr;
    for (int c = 0; c < inputChannels; ++c)
    {
        float* destination = channelPointers[(size_t) (inputFirst + c)];
        const float* source = inputPort != nullptr && inputPort->data32 != nullptr && (uint32_t) c < inputPort->channel_count
                                  ? inputPort->data32[c]
                                  : nullptr;
        if (source == nullptr)
            std::fill (destination, destination + length, 0.0f);
        else if (source + start != destination)
            std::memmove (destination, source + start, length * sizeof (float));
    }

    buffer.setDataToReferTo (channelPointers.data(), totalChannels, 0, (int) length);
    if (processor->isSuspended())
    {
        buffer.clear();
        midi.clear();
        return;
    }
    processor->processBlock (buffer, midi);
}

bool Adapter::addNoteEvent (const clap_event_header_t& header, int position)
{
    switch (header.type)
    {
        case kEventNoteOn:
        case kEventNoteOff:
        case kEventNoteChoke:
        {
            const auto* note = eventAs<clap_event_note_t> (header);
            // Only fully addressed notes can become MIDI; wildcards address no single key.
            if (note == nullptr || note->key < 0 || note->key > 127 || note->channel < 0 || note->channel > 15)
                return false;
            const double velocity = std::isfinite (note->velocity) ? std::clamp (note->velocity, 0.0, 1.0) : 0.0;
            const int channel = note->channel + 1;
            const int midiVelocity = (int) std::lround (velocity * 127.0);
            if (header.type == kEventNoteOn)
                // Velocity 0 is a real note-on here, while MIDI would read it as a note-off.
                return midi.addEvent (juce::MidiMessage::noteOn (channel, note->key, (juce::uint8) std::max (1, midiVelocity)), position);
            return midi.addEvent (juce::MidiMessage::noteOff (channel, note->key, (juce::uint8) (header.type == kEventNoteOff ? midiVelocity : 0)),
                                  position);
        }

        case kEventMidi:
        {
            const auto* event = eventAs<clap_event_midi_t> (header);
            if (event == nullptr)
                return false;
            const int length = midiMessageLength (event->data[0]);
            if (length == 0)
                return false;
            for (int i = 1; i < length; ++i)
                if (event->data[i] >= 0x80)
                    return false;
            return midi.addEvent (event->data, length, position);
        }

        default:
            return false; // expressions, modulation, sysex, MIDI 2: not for this processor
    }
}

void Adapter::sendMidiOutput (const clap_output_events_t* out, uint32_t start, uint32_t length)
{
    if (out != nullptr && out->try_push != nullptr)
    {
        for (const auto meta : midi)
        {
            if (meta.numBytes < 1 || meta.numBytes > 3 || meta.data[0] == 0xf0)
                continue;
            clap_event_midi_t event {};
            event.header.size = sizeof (event);
            event.header.time = start + (uint32_t) std::clamp (meta.samplePosition, 0, (int) length - 1);
            event.header.space_id = kCoreEventSpace;
            event.header.type = kEventMidi;
            event.port_index = 0;
            std::memcpy (event.data, meta.data, (size_t) meta.numBytes);
            out->try_push (out, &event.header);
        }
    }
    midi.clear();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Adapter::getPosition() const
{
    return position;
}

// Ports ----------------------------------------------------------------------------------------

uint32_t Adapter::audioPortCount (bool isInput) const
{
    return processor != nullptr ? (uint32_t) processor->getBusCount (isInput) : 0;
}

bool Adapter::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (processor == nullptr || index >= audioPortCount (isInput))
        return false;
    const auto* bus = processor->getBus (isInput, (int) index);
    if (bus == nullptr)
        return false;

    std::memset (&info, 0, sizeof (info));
    info.id = index;
    copyText (info.name, sizeof (info.name), bus->getName().toRawUTF8());
    info.flags = index == 0 ? kAudioPortIsMain : 0;
    const int channels = bus->isEnabled() ? bus->getNumberOfChannels() : bus->getDefaultLayout().size();
    info.channel_count = (uint32_t) channels;
    info.port_type = channels == 2 ? kPortStereo : (channels == 1 ? "mono" : nullptr);
    info.in_place_pair = kInvalidId;
    return true;
}

uint32_t Adapter::notePortCount (bool isInput) const
{
    if (processor == nullptr)
        return 0;
    return (isInput ? processor->acceptsMidi() : processor->producesMidi()) ? 1 : 0;
}

bool Adapter::notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t& info) const
{
    if (index >= notePortCount (isInput))
        return false;
    std::memset (&info, 0, sizeof (info));
    info.id = 0;
    if (isInput)
    {
        info.supported_dialects = kNoteDialectClap | kNoteDialectMidi;
        info.preferred_dialect = kNoteDialectClap;
        copyText (info.name, sizeof (info.name), "Notes");
    }
    else
    {
        info.supported_dialects = kNoteDialectMidi;
        info.preferred_dialect = kNoteDialectMidi;
        copyText (info.name, sizeof (info.name), "MIDI Out");
    }
    return true;
}

// Parameters -----------------------------------------------------------------------------------

const Adapter::Param* Adapter::paramById (clap_id id) const noexcept
{
    const auto found = std::lower_bound (paramsById.begin(), paramsById.end(), std::make_pair (id, 0));
    if (found == paramsById.end() || found->first != id)
        return nullptr;
    return &params[(size_t) found->second];
}

double Adapter::plainValue (const Param& p, float normalised) const
{
    return (double) p.parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
}

uint32_t Adapter::paramCount() const
{
    return (uint32_t) params.size();
}

bool Adapter::paramInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= params.size())
        return false;
    const auto& p = params[index];
    std::memset (&info, 0, sizeof (info));
    info.id = p.id;
    info.flags = p.flags;
    info.cookie = nullptr;
    copyText (info.name, sizeof (info.name), p.parameter->getName (1024).toRawUTF8());
    copyText (info.module, sizeof (info.module), p.module.c_str());
    info.min_value = p.minValue;
    info.max_value = p.maxValue;
    info.default_value = p.defaultValue;
    return true;
}

bool Adapter::paramValue (clap_id id, double& value) const
{
    const auto* p = paramById (id);
    if (p == nullptr)
        return false;
    value = plainValue (*p, p->parameter->getValue());
    return true;
}

bool Adapter::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    const auto* p = paramById (id);
    if (p == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;
    double plain = std::clamp (value, p->minValue, p->maxValue);
    if ((p->flags & kParamIsStepped) != 0)
        plain = std::trunc (plain);

    auto text = p->parameter->getText (p->parameter->convertTo0to1 ((float) plain), 0);
    const auto label = p->parameter->getLabel();
    if (label.isNotEmpty())
        text << " " << label;
    copyText (buffer, capacity, text.toRawUTF8());
    return true;
}

bool Adapter::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* p = paramById (id);
    if (p == nullptr || text == nullptr)
        return false;
    auto s = juce::String::fromUTF8 (text).trim();
    if (s.isEmpty())
        return false;

    if (p->parameter->isDiscrete())
    {
        const auto strings = p->parameter->getAllValueStrings();
        const int steps = p->parameter->getNumSteps();
        for (int i = 0; i < strings.size() && i < steps; ++i)
        {
            if (strings[i].equalsIgnoreCase (s))
            {
                value = plainValue (*p, steps > 1 ? (float) i / (float) (steps - 1) : 0.0f);
                return true;
            }
        }
        return false;
    }

    const auto label = p->parameter->getLabel();
    if (label.isNotEmpty() && s.endsWithIgnoreCase (label))
        s = s.dropLastCharacters (label.length()).trim();
    // A number must lead; JUCE's own reader then parses it independently of the C locale.
    const auto first = s[0];
    if (! (juce::CharacterFunctions::isDigit (first) || first == '-' || first == '+' || first == '.')
        || ! s.containsAnyOf ("0123456789"))
        return false;

    const double plain = plainValue (*p, p->parameter->getValueForText (s));
    if (! std::isfinite (plain))
        return false;
    value = plain;
    return true;
}

void Adapter::applyHostValue (const Param& p, double plain)
{
    if (! std::isfinite (plain))
        return;
    plain = std::clamp (plain, p.minValue, p.maxValue);
    // The host truncates stepped values; so does the plug-in, to agree on every step.
    if ((p.flags & kParamIsStepped) != 0)
        plain = std::trunc (plain);
    const float normalised = p.parameter->convertTo0to1 ((float) plain);
    if (normalised == p.parameter->getValue())
        return;
    // Notifying keeps the parameter state's values, which the processor reads, in step.
    const ScopedHostChange fromHost;
    p.parameter->setValueNotifyingHost (normalised);
}

bool Adapter::applyParamEvent (const clap_event_header_t& header)
{
    const auto* event = eventAs<clap_event_param_value_t> (header);
    if (event == nullptr)
        return false;
    const auto* p = paramById (event->param_id);
    if (p == nullptr)
        return false;
    applyHostValue (*p, event->value);
    return true;
}

void Adapter::applyInputEvents (const clap_input_events_t* in)
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;
    const uint32_t count = in->size (in);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);
        if (header != nullptr && header->size >= sizeof (clap_event_header_t) && header->space_id == kCoreEventSpace
            && header->type == kEventParamValue)
            applyParamEvent (*header);
    }
}

void Adapter::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (processor == nullptr)
        return;
    const ScopedEventCallback inside;
    applyInputEvents (in);
    pushOutgoing (out, 0);
}

void Adapter::queueOutgoing (uint16_t type, int index, double value)
{
    {
        const juce::SpinLock::ScopedLockType lock (outgoingWriteLock);
        int start1, size1, start2, size2;
        outgoingFifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return; // the host has not collected for a long time: drop rather than block
        outgoing[(size_t) (size1 > 0 ? start1 : start2)] = { type, index, value };
        outgoingFifo.finishedWrite (1);
    }
    if (! insideEventCallback && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void Adapter::pushOutgoing (const clap_output_events_t* out, uint32_t time)
{
    int start1, size1, start2, size2;
    outgoingFifo.prepareToRead (outgoingFifo.getNumReady(), start1, size1, start2, size2);

    auto send = [&] (const OutgoingChange& change) {
        if (out == nullptr || out->try_push == nullptr || change.index < 0 || (size_t) change.index >= params.size())
            return;
        const clap_id id = params[(size_t) change.index].id;
        if (change.type == kEventParamValue)
        {
            clap_event_param_value_t event {};
            event.header = { (uint32_t) sizeof (event), time, kCoreEventSpace, kEventParamValue, 0 };
            event.param_id = id;
            event.cookie = nullptr;
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = change.value;
            out->try_push (out, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event {};
            event.header = { (uint32_t) sizeof (event), time, kCoreEventSpace, change.type, 0 };
            event.param_id = id;
            out->try_push (out, &event.header);
        }
    };

    for (int i = 0; i < size1; ++i)
        send (outgoing[(size_t) (start1 + i)]);
    for (int i = 0; i < size2; ++i)
        send (outgoing[(size_t) (start2 + i)]);
    outgoingFifo.finishedRead (size1 + size2);
}

void Adapter::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (hostChangeDepth > 0 || index < 0 || (size_t) index >= params.size())
        return;
    queueOutgoing (kEventParamValue, index, plainValue (params[(size_t) index], newValue));
}

void Adapter::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (hostChangeDepth > 0 || index < 0 || (size_t) index >= params.size())
        return;
    queueOutgoing (kEventParamGestureBegin, index, 0.0);
}

void Adapter::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (hostChangeDepth > 0 || index < 0 || (size_t) index >= params.size())
        return;
    queueOutgoing (kEventParamGestureEnd, index, 0.0);
}

void Adapter::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Latency may change only across a restart.
    if (details.latencyChanged && active.load() && latency() != reportedLatency && host->request_restart != nullptr)
        host->request_restart (host);

    bool wantMainThread = false;
    if (details.parameterInfoChanged)
    {
        rescanInfoPending.store (true);
        wantMainThread = true;
    }
    if (details.nonParameterStateChanged)
    {
        markDirtyPending.store (true);
        wantMainThread = true;
    }
    if (wantMainThread && host->request_callback != nullptr)
        host->request_callback (host);
}

// State ----------------------------------------------------------------------------------------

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

    // The processor changes nothing when it refuses a state, so an unchanged state after the
    // load means it was refused, unless the loaded bytes were that very state.
    juce::MemoryBlock before, after;
    processor->getStateInformation (before);
    {
        const ScopedHostChange fromHost;
        processor->setStateInformation (data.getData(), (int) data.getSize());
    }
    processor->getStateInformation (after);
    const bool applied = after != before || after == data;

    if (applied && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, kParamRescanValues);
    return applied;
}

uint32_t Adapter::latency() const
{
    return processor != nullptr ? (uint32_t) std::max (0, processor->getLatencySamples()) : 0;
}

uint32_t Adapter::tail() const
{
    if (processor == nullptr)
        return 0;
    const double seconds = processor->getTailLengthSeconds();
    if (! (seconds > 0.0))
        return 0;
    const double samples = seconds * sampleRate;
    if (! std::isfinite (samples) || samples >= (double) std::numeric_limits<int32_t>::max())
        return (uint32_t) std::numeric_limits<int32_t>::max();
    return (uint32_t) std::ceil (samples);
}

// Message loop ---------------------------------------------------------------------------------

void Adapter::pumpMessages()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    manager->setCurrentThreadAsMessageThread();
    // Bounded, so that messages which keep posting themselves cannot hold the host's thread.
    for (int i = 0; i < 64 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void Adapter::syncFds()
{
    if (hostFds == nullptr || hostFds->register_fd == nullptr || hostFds->unregister_fd == nullptr)
        return;

    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    std::vector<int> kept;
    for (const int fd : registeredFds)
    {
        if (std::binary_search (wanted.begin(), wanted.end(), fd))
            kept.push_back (fd);
        else
            hostFds->unregister_fd (host, fd);
    }
    for (const int fd : wanted)
        if (! std::binary_search (kept.begin(), kept.end(), fd) && hostFds->register_fd (host, fd, kFdRead))
            kept.insert (std::upper_bound (kept.begin(), kept.end(), fd), fd);
    registeredFds = std::move (kept);
}

void Adapter::fdCallbacksChanged()
{
    fdsChanged.store (true);
    if (isMainThread())
        runMainThreadRequests();
    else if (host->request_callback != nullptr)
        host->request_callback (host);
}

void Adapter::runMainThreadRequests()
{
    if (fdsChanged.exchange (false))
        syncFds();
    if (rescanInfoPending.exchange (false) && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, kParamRescanInfo | kParamRescanText);
    if (markDirtyPending.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);
}

void Adapter::onMainThread()
{
    if (processor == nullptr)
        return;
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->setCurrentThreadAsMessageThread();
    runMainThreadRequests();
    if (timerId == kInvalidId)
        pumpMessages();
}

void Adapter::onTimer (clap_id id)
{
    if (processor != nullptr && id == timerId)
        pumpMessages();
}

void Adapter::onFd (int fd, uint32_t)
{
    if (processor == nullptr)
        return;
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
    {
        manager->setCurrentThreadAsMessageThread();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
}

} // namespace bxclap
