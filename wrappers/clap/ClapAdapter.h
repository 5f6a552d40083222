#pragma once

// The CLAP plug-in: an adapter from the CLAP C interface (ClapAbi.h) to one JUCE processor. The
// class is declared here; its methods live in one file per part:
//   ClapAdapter.cpp      lifecycle: the plug-in object, init, activation, extension lookup
//   ClapProcessing.cpp   process: events, segments, audio and MIDI to and from the processor
//   ClapPorts.cpp        audio and note ports
//   ClapParams.cpp       parameters, host changes in, the plug-in's own edits out
//   ClapState.cpp        state save and load
//   ClapRender.cpp       the render mode: offline bounces
//   ClapMessageLoop.cpp  JUCE's message loop on the host's main thread
//   ClapGui.cpp          the editor in the host's window (class Gui, ClapGui.h)
//   JuceEventLoop.cpp    the JUCE internals that message loop needs, kept in one place
//   ClapEntry.cpp        clap_entry, the factory and the descriptor
// ClapSupport.h holds what these files share, the extension tables among it.

#include "processor/PluginExtensions.h"
#include "wrappers/clap/ClapAbi.h"
#include "wrappers/clap/ClapGui.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace bxclap
{
class JuceFdWatch;

// Stable CLAP parameter id of a JUCE parameter id: hosts store it in automation and sessions, so
// it depends only on the id text, never on the parameter's position.
clap_id paramIdFor (const juce::String& parameterId);

// One plug-in instance: a CLAP plug-in object in front of one JUCE processor. The host calls the
// plug-in object; the adapter drives the processor through juce::AudioProcessor, and through
// PluginExtensions for what JUCE has no call for (a state load's result, a note choke).
class Adapter final : private juce::AudioProcessorListener,
                      private juce::AudioPlayHead
{
public:
    Adapter (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~Adapter() override;

    const clap_plugin_t* clapPlugin() const noexcept { return &plugin; }
    static Adapter* from (const clap_plugin_t* plugin) noexcept;

    // Null until init succeeded.
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    // Null unless the processor has an editor.
    Gui* editorGui() const noexcept { return gui.get(); }
    bool isMainThread() const;

    // Largest block handed to the processor at once; longer host blocks are split.
    static constexpr uint32_t kMaxPreparedBlock = 16384;
    // States above this size are refused before they are read whole.
    static constexpr size_t kMaxStateBytes = 64u * 1024u * 1024u;

    // The plug-in object's functions, called through the static tables in the .cpp.
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    uint32_t notePortCount (bool isInput) const;
    bool notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t& info) const;

    uint32_t paramCount() const;
    bool paramInfo (uint32_t index, clap_param_info_t& info) const;
    bool paramValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);

    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);

    bool setRenderMode (clap_plugin_render_mode mode);

    uint32_t latency() const;
    uint32_t tail() const;

    void onTimer (clap_id timerId);
    void onFd (int fd, uint32_t flags);

private:
    struct Param
    {
        juce::RangedAudioParameter* parameter = nullptr;
        clap_id id = 0;
        uint32_t flags = 0;
        double minValue = 0.0, maxValue = 1.0, defaultValue = 0.0;
        std::string module;
    };

    // A change made inside the plug-in, waiting for the next process or flush.
    struct OutgoingChange
    {
        uint16_t type = 0;
        int index = 0;
        double value = 0.0;
    };

    struct Transport
    {
        bool valid = false;
        clap_event_transport_t event {};
        uint32_t origin = 0; // block sample at which the event applies
    };

    // Fills params and paramsById from the processor; false when it cannot be offered to a host.
    bool buildParams();
    const Param* paramById (clap_id id) const noexcept;
    double plainValue (const Param& p, float normalised) const;
    void applyHostValue (const Param& p, double plain);
    bool applyParamEvent (const clap_event_header_t& header);
    void queueOutgoing (uint16_t type, int index, double value);
    void pushOutgoing (const clap_output_events_t* out, uint32_t time);
    void applyInputEvents (const clap_input_events_t* in); // params only (flush)

    bool addNoteEvent (const clap_event_header_t& header, int position);
    void chokeNote (const clap_event_header_t& header);
    void renderSegment (const clap_process_t& process, uint32_t start, uint32_t length);
    void sendMidiOutput (const clap_output_events_t* out, uint32_t start, uint32_t length);

    void startMessageLoop();
    void stopMessageLoop();
    void pumpMessages();
    void syncFds();
    void fdCallbacksChanged();
    void runMainThreadRequests();

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    // juce::AudioPlayHead
    juce::Optional<PositionInfo> getPosition() const override;

    clap_plugin_t plugin {};
    const clap_host_t* const host;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceRuntime;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<Gui> gui;               // goes before the processor it shows
    PluginExtensions* extensions = nullptr; // the processor's, when it has them
    bool initialised = false;

    const clap_host_params_t* hostParams = nullptr;
    const clap_host_state_t* hostState = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_posix_fd_support_t* hostFds = nullptr;

    std::vector<Param> params;
    std::vector<std::pair<clap_id, int>> paramsById; // sorted by id

    // Changes made inside the plug-in: any thread writes (serialised by the lock), the audio
    // thread or flush reads without locking.
    static constexpr int kOutgoingCapacity = 8192;
    juce::AbstractFifo outgoingFifo { kOutgoingCapacity };
    std::array<OutgoingChange, kOutgoingCapacity> outgoing {};
    juce::SpinLock outgoingWriteLock;

    // Processing, sized in activate.
    std::atomic<bool> active { false };
    double sampleRate = 0.0;
    uint32_t preparedBlock = 0;
    int totalChannels = 0;
    std::vector<float> scratch;
    std::vector<float*> channelPointers;
    std::vector<int> outputBusChannels, outputBusFirst;
    int inputChannels = 0, inputFirst = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    Transport transport;
    juce::Optional<PositionInfo> position;
    uint32_t reportedLatency = 0;
    uint32_t samplesSinceCallback = 0;

    // Message loop on the host's main thread.
    clap_id timerId = clapabi::kInvalidId;
    std::vector<int> registeredFds;
    std::unique_ptr<JuceFdWatch> fdWatch; // while the host serves file descriptors
    std::atomic<bool> fdsChanged { false };
    std::atomic<bool> rescanInfoPending { false };
    std::atomic<bool> markDirtyPending { false };

    JUCE_DECLARE_NON_COPYABLE (Adapter)
};

} // namespace bxclap
