/*
 * Drives the plug-in through the plain CLAP structs and records what comes back. An Instance is
 * created on a TestHost, then process hands it the input list, the AudioPorts buffers and the
 * output list, which the test inspects afterwards. The host-side objects store their own address
 * in the ctx or host_data field of the C struct they own, and captureless lambdas cast it back, so
 * such an object has to stay in place while the plug-in can still reach the struct. The calls
 * follow the CLAP order of create, activate, process, deactivate and destroy, and Instance tracks
 * its place with two flags. The streams can also be told to fail, split or misreport their
 * transfers.
 */
#pragma once

// A small CLAP host for tests: the host object with the extensions the plug-in asks for, event
// lists, audio buffers and streams, and the fixture the tests share. It uses nothing but the C
// interface.

#include "wrappers/clap/ClapAbi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace clapt
{

// The built plug-in as the test program loaded it (dlopen and clap_entry), once per process.
struct LoadedModule
{
    // These stay null until the loading program fills them in. PluginTest::SetUp fails a test
    // while factory is null, so a module that did not load shows up there and not as a crash in
    // create.
    void* handle = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
};

// Defined by the program that loads the module.
LoadedModule& loadedModule();

// The offer flags are read at every extension query, not when the host is built. A test that
// withholds an extension sets its flag before create, because a plug-in may ask as early as init
// and keep the pointer.
struct TestHost
{
    // Which host extensions get_extension offers.
    bool offerParams = true, offerState = true, offerLatency = true, offerTimers = true, offerFds = true;
    // Off by default, unlike the others, so a test that wants resize requests recorded has to
    // switch it on.
    bool offerGui = false;
    // What request_resize answers, and the sizes the plug-in asked for.
    bool acceptResizes = true;
    // A request is stored before it is answered, so refused sizes are in this list as well.
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;

    // Atomic: the plug-in may call the host from its audio thread or from the thread a state
    // is loaded on while the main thread calls too.
    std::atomic<int> getExtensionCalls { 0 };
    std::atomic<int> rescanCalls { 0 };
    // Flags of successive rescans are OR-ed together. To see what one rescan sent, store 0 here
    // first.
    std::atomic<uint32_t> rescanFlags { 0 };
    std::atomic<int> requestFlushCalls { 0 };
    std::atomic<int> markDirtyCalls { 0 };
    std::atomic<int> latencyChangedCalls { 0 };
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> restartRequests { 0 };
    std::atomic<int> processRequests { 0 };

    // The host only records a timer and has no clock of its own. A test makes a timer fire by
    // calling the plug-in's timer extension with the id stored here.
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
    };
    // Unlike the counters, this list and fds are plain containers without a lock, so registering
    // and reading them belongs on one thread.
    std::vector<Timer> timers;
    // Counts up with each registration, so the first timer gets 7 and the next 8. An id is not
    // handed out again after its timer is removed, which makes a stale id recognisable.
    clap_id nextTimerId = 7;
    // Maps a file descriptor to the flags it was last registered or modified with.
    std::map<int, uint32_t> fds;

    clap_host_t host {};

    TestHost()
    {
        host.clap_version = clapabi::kVersion;
        // The callbacks get nothing but the clap_host_t, so this pointer is their way back to the
        // object. It has to be set before the struct reaches a plug-in.
        host.host_data = this;
        host.name = "Kelvane test host";
        host.vendor = nullptr; // optional, and a plug-in must cope
        host.url = nullptr;
        host.version = "1.0";
        // Lambdas without captures convert to the plain function pointers that the C struct needs.
        // They find their host through of().
        host.get_extension = [] (const clap_host_t* h, const char* id) -> const void* { return of (h).extension (id); };
        host.request_restart = [] (const clap_host_t* h) { ++of (h).restartRequests; };
        host.request_process = [] (const clap_host_t* h) { ++of (h).processRequests; };
        // The request is counted and nothing more. A test that expects work on the main thread
        // calls the plug-in's on_main_thread itself.
        host.request_callback = [] (const clap_host_t* h) { ++of (h).callbackRequests; };
    }

    // A copied host_data would still point at the source object, so the copy's callbacks would
    // count on the wrong host.
    TestHost (const TestHost&) = delete;
    TestHost& operator= (const TestHost&) = delete;

    // Valid for a clap_host_t that a TestHost set up; the cast relies on host_data being that
    // object.
    static TestHost& of (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }

    // Answers get_extension. The tables are static and shared by all TestHost objects, which works
    // because their functions hold no state and reach the right host through the h argument. Their
    // addresses stay valid for the rest of the process, so a plug-in may keep them.
    const void* extension (const char* id)
    {
        // Counted before the id is looked at, so null, unknown and withheld ids count too.
        ++getExtensionCalls;
        static const clap_host_params_t params {
            [] (const clap_host_t* h, uint32_t flags) { ++of (h).rescanCalls; of (h).rescanFlags |= flags; },
            [] (const clap_host_t*, clap_id, uint32_t) {},
            [] (const clap_host_t* h) { ++of (h).requestFlushCalls; },
        };
        static const clap_host_state_t state { [] (const clap_host_t* h) { ++of (h).markDirtyCalls; } };
        static const clap_host_latency_t latency { [] (const clap_host_t* h) { ++of (h).latencyChangedCalls; } };
        // The first function registers a timer and reports its id through the out parameter; the
        // second removes it by that id and answers false for one that is not in the list.
        static const clap_host_timer_support_t timerSupport {
            [] (const clap_host_t* h, uint32_t period, clap_id* id) -> bool {
                auto& self = of (h);
                *id = self.nextTimerId++;
                // The id has already been written to the caller's variable, so the list and the
                // plug-in hold the same number.
                self.timers.push_back ({ *id, period });
                return true;
            },
            [] (const clap_host_t* h, clap_id id) -> bool {
                auto& t = of (h).timers;
                const auto found = std::find_if (t.begin(), t.end(), [id] (const Timer& x) { return x.id == id; });
                if (found == t.end())
                    return false;
                t.erase (found);
                return true;
            },
        };
        // In order: register, modify, unregister. Registering a descriptor twice returns false and
        // keeps the first flags, because emplace does not overwrite an existing key.
        static const clap_host_posix_fd_support_t fdSupport {
            [] (const clap_host_t* h, int fd, uint32_t flags) -> bool { return of (h).fds.emplace (fd, flags).second; },
            [] (const clap_host_t* h, int fd, uint32_t flags) -> bool {
                auto& f = of (h).fds;
                // Checked first because operator[] would add an unknown descriptor, and modifying
                // would then quietly register it.
                if (f.count (fd) == 0)
                    return false;
                f[fd] = flags;
                return true;
            },
            [] (const clap_host_t* h, int fd) -> bool { return of (h).fds.erase (fd) == 1; },
        };
        // Only the resize request does anything. Requests to show or hide are refused, and the
        // hints-changed and closed calls are ignored.
        static const clap_host_gui_t gui {
            [] (const clap_host_t*) {},
            [] (const clap_host_t* h, uint32_t width, uint32_t height) -> bool {
                of (h).resizeRequests.emplace_back (width, height);
                return of (h).acceptResizes;
            },
            [] (const clap_host_t*) -> bool { return false; },
            [] (const clap_host_t*) -> bool { return false; },
            [] (const clap_host_t*, bool) {},
        };

        if (id == nullptr)
            return nullptr;
        // Compared by content, since the plug-in's id string lies at another address than the
        // host's. A withheld extension falls through to the null at the end, just like an unknown
        // one.
        if (offerGui && std::strcmp (id, clapabi::kExtGui) == 0) return &gui;
        if (offerParams && std::strcmp (id, clapabi::kExtParams) == 0) return &params;
        if (offerState && std::strcmp (id, clapabi::kExtState) == 0) return &state;
        if (offerLatency && std::strcmp (id, clapabi::kExtLatency) == 0) return &latency;
        if (offerTimers && std::strcmp (id, clapabi::kExtTimerSupport) == 0) return &timerSupport;
        if (offerFds && std::strcmp (id, clapabi::kExtPosixFdSupport) == 0) return &fdSupport;
        return nullptr;
    }
};

// Input events in time order, each stored whole.
struct InputEvents
{
    // Each event has its own byte block because events differ in size. Adding more may move the
    // outer vector's elements but not the blocks, so header pointers handed out earlier stay valid
    // until clear.
    std::vector<std::vector<unsigned char>> events;
    clap_input_events_t list {};

    InputEvents()
    {
        // The struct points back at this object, which is why copying is deleted below.
        list.ctx = this;
        list.size = [] (const clap_input_events_t* l) -> uint32_t {
            return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size();
        };
        // An index past the end gives null. The cast relies on each CLAP event struct starting
        // with its header.
        list.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            auto& e = static_cast<InputEvents*> (l->ctx)->events;
            return i < e.size() ? reinterpret_cast<const clap_event_header_t*> (e[i].data()) : nullptr;
        };
    }

    InputEvents (const InputEvents&) = delete;

    // Appends without sorting. CLAP expects ascending header.time, so the caller adds events in
    // that order. Event has to be a trivially copyable struct with the header first.
    template <typename Event>
    void add (const Event& event)
    {
        std::vector<unsigned char> bytes (sizeof (Event));
        std::memcpy (bytes.data(), &event, sizeof (Event));
        events.push_back (std::move (bytes));
    }

    void clear() { events.clear(); }
};

// Collects what the plug-in sends. It accepts each event, so a plug-in never sees a full queue
// here, and events pile up over several process calls until clear.
struct OutputEvents
{
    std::vector<std::vector<unsigned char>> events;
    clap_output_events_t list {};

    OutputEvents()
    {
        list.ctx = this;
        // Copies as many bytes as the header states, so an event of a type the tests do not know
        // is kept whole and the plug-in may reuse its memory after the call.
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e) -> bool {
            const auto* bytes = reinterpret_cast<const unsigned char*> (e);
            static_cast<OutputEvents*> (l->ctx)->events.emplace_back (bytes, bytes + e->size);
            return true;
        };
    }

    OutputEvents (const OutputEvents&) = delete;

    // Does not check i, so the caller compares it with events.size() first.
    const clap_event_header_t& header (size_t i) const { return *reinterpret_cast<const clap_event_header_t*> (events[i].data()); }

    // Copies the smaller of the two sizes into a zeroed Event. A shorter stored event leaves the
    // remaining fields zero, and a longer one is cut. The type is not checked; look at
    // header(i).type before choosing Event.
    template <typename Event>
    Event as (size_t i) const
    {
        Event e {};
        std::memcpy (&e, events[i].data(), std::min (sizeof (Event), events[i].size()));
        return e;
    }

    size_t countOfType (uint16_t type) const
    {
        size_t n = 0;
        for (size_t i = 0; i < events.size(); ++i)
            n += header (i).type == type ? 1 : 0;
        return n;
    }

    void clear() { events.clear(); }
};

// Size has to be that of the whole event, not of the header, since receivers copy or skip by it.
// The time is a sample offset within the block.
inline clap_event_header_t eventHeader (uint16_t type, uint32_t size, uint32_t time)
{
    return clap_event_header_t { size, time, clapabi::kCoreEventSpace, type, 0 };
}

inline clap_event_note_t noteEvent (uint16_t type, uint32_t time, int key, double velocity, int channel = 0)
{
    clap_event_note_t e {};
    e.header = eventHeader (type, sizeof (e), time);
    // In CLAP -1 means that no note id is given, so the plug-in has to match a note-off by port,
    // channel and key.
    e.note_id = -1;
    e.port_index = 0;
    e.channel = (int16_t) channel;
    e.key = (int16_t) key;
    e.velocity = velocity;
    return e;
}

inline clap_event_midi_t midiEvent (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi_t e {};
    e.header = eventHeader (clapabi::kEventMidi, sizeof (e), time);
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return e;
}

// With -1 for note, port, channel and key the value addresses the parameter as a whole and not a
// single voice. The null cookie makes the plug-in find the parameter by its id.
inline clap_event_param_value_t paramEvent (clap_id id, double value, uint32_t time = 0)
{
    clap_event_param_value_t e {};
    e.header = eventHeader (clapabi::kEventParamValue, sizeof (e), time);
    e.param_id = id;
    e.cookie = nullptr;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

// Builds a 4/4 transport at a position in beats. For beats 5.5 at 120 bpm the seconds are 5.5 * 60
// / 120 = 2.75, the bar starts at beat 4 and the bar number is 1. The bpm must not be zero, as the
// seconds divide by it.
inline clap_event_transport_t transportAt (double beats, double bpm, bool playing, uint32_t time = 0)
{
    clap_event_transport_t t {};
    t.header = eventHeader (clapabi::kEventTransport, sizeof (t), time);
    t.flags = clapabi::kTransportHasTempo | clapabi::kTransportHasBeatsTimeline | clapabi::kTransportHasSecondsTimeline
              | clapabi::kTransportHasTimeSignature | (playing ? clapabi::kTransportIsPlaying : 0u);
    // CLAP positions are fixed-point integers, so the value is scaled by the factor and rounded; a
    // bare cast would cut off the fraction and land just below exact beats.
    t.song_pos_beats = (clap_beattime) std::llround (beats * clapabi::kBeatTimeFactor);
    t.song_pos_seconds = (clap_sectime) std::llround (beats * 60.0 / bpm * clapabi::kSecTimeFactor);
    t.tempo = bpm;
    // Rounding down, not towards zero, keeps positions before the start right: beat -0.5 lies in
    // bar -1, which starts at beat -4.
    t.bar_start = (clap_beattime) std::llround (std::floor (beats / 4.0) * 4.0 * clapabi::kBeatTimeFactor);
    t.bar_number = (int32_t) std::floor (beats / 4.0);
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

// Moves a host transport on by `frames` at its tempo, as a playing host does between blocks.
inline void advance (clap_event_transport_t& t, uint32_t frames, double rate)
{
    // A stopped transport keeps its position, so a test can call this after every block whether or
    // not the host plays.
    if ((t.flags & clapabi::kTransportIsPlaying) == 0)
        return;
    // For example, 24000 frames at 48000 make 0.5 seconds, which at 120 bpm is one beat.
    const double seconds = frames / rate;
    t.song_pos_beats += (clap_beattime) std::llround (seconds * t.tempo / 60.0 * clapabi::kBeatTimeFactor);
    t.song_pos_seconds += (clap_sectime) std::llround (seconds * clapabi::kSecTimeFactor);
}

// Audio buffers for every port the plug-in declares, each channel a separate array.
struct AudioPorts
{
    // Indexed by port, channel and sample. The pointer arrays refer to these samples and the CLAP
    // buffers refer to the pointer arrays, so none of the vectors may be resized after setUp.
    std::vector<std::vector<std::vector<float>>> inputData, outputData;
    std::vector<std::vector<float*>> inputPointers, outputPointers;
    std::vector<clap_audio_buffer_t> inputs, outputs;

    AudioPorts (const std::vector<uint32_t>& inputChannels, const std::vector<uint32_t>& outputChannels, uint32_t frames)
    {
        setUp (inputChannels, inputData, inputPointers, inputs, frames);
        setUp (outputChannels, outputData, outputPointers, outputs, frames);
    }

    static void setUp (const std::vector<uint32_t>& channels, std::vector<std::vector<std::vector<float>>>& data,
                       std::vector<std::vector<float*>>& pointers, std::vector<clap_audio_buffer_t>& buffers, uint32_t frames)
    {
        data.resize (channels.size());
        pointers.resize (channels.size());
        buffers.resize (channels.size());
        for (size_t p = 0; p < channels.size(); ++p)
        {
            // All channels of the port are in place before their addresses are taken in the loop
            // below.
            data[p].assign (channels[p], std::vector<float> (frames, 0.0f));
            pointers[p].clear();
            for (auto& channel : data[p])
                pointers[p].push_back (channel.data());
            // Only the 32-bit pointer is set; the 64-bit one is null. The final zeros are the
            // latency and the constant mask, so no channel is announced as constant.
            buffers[p] = clap_audio_buffer_t { pointers[p].data(), nullptr, channels[p], 0, 0 };
        }
    }

    // Fills every output with a marker so that a channel the plug-in forgets shows up.
    void poisonOutputs()
    {
        for (auto& port : outputData)
            for (auto& channel : port)
                std::fill (channel.begin(), channel.end(), 1234.5f);
    }

    // Largest magnitude over all channels of one output port in [from, to). The range is cut at
    // the buffer's end, and an empty range gives 0. The port index is not checked.
    float peak (size_t port, uint32_t from, uint32_t to) const
    {
        float p = 0.0f;
        for (const auto& channel : outputData[port])
            for (uint32_t i = from; i < to && i < channel.size(); ++i)
                p = std::max (p, std::abs (channel[i]));
        return p;
    }

    // Empty when every output sample in [0, frames) is finite, not subnormal and was written
    // (after poisonOutputs); otherwise where the first bad sample is.
    std::string faultIn (uint32_t frames) const
    {
        for (size_t p = 0; p < outputData.size(); ++p)
            for (size_t c = 0; c < outputData[p].size(); ++c)
                for (uint32_t i = 0; i < frames && i < outputData[p][c].size(); ++i)
                {
                    // The marker 1234.5 is exact in a float, so comparing with == finds untouched
                    // samples. A plug-in that really produced this value would be reported as
                    // well.
                    const float v = outputData[p][c][i];
                    const char* what = ! std::isfinite (v)                   ? "not finite"
                                       : std::fpclassify (v) == FP_SUBNORMAL ? "subnormal"
                                       : v == 1234.5f                        ? "not written"
                                                                             : nullptr;
                    if (what != nullptr)
                        return std::string (what) + " at port " + std::to_string (p) + " channel " + std::to_string (c)
                               + " sample " + std::to_string (i);
                }
        return {};
    }

    // Stricter than its name: a magnitude above 100 fails too, which catches runaway levels and
    // also the marker left by poisonOutputs.
    bool allFinite (uint32_t frames) const
    {
        for (const auto& port : outputData)
            for (const auto& channel : port)
                for (uint32_t i = 0; i < frames && i < channel.size(); ++i)
                    if (! std::isfinite (channel[i]) || std::abs (channel[i]) > 100.0f)
                        return false;
        return true;
    }
};

// Streams that move at most `chunk` bytes per call, as hosts may.
struct WriteStream
{
    std::vector<unsigned char> bytes;
    // With chunk 4, a write of 10 bytes is taken as 4, 4 and 2 if the plug-in loops over the rest.
    // One that ignores the return value loses data, which the saved bytes then show.
    size_t chunk = SIZE_MAX;
    int64_t failWith = 1; // a value <= 0 is returned for every call instead of writing
    clap_ostream_t stream {};

    WriteStream()
    {
        stream.ctx = this;
        stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
            auto& self = *static_cast<WriteStream*> (s->ctx);
            // Checked before anything is stored, so a failing stream leaves bytes as they were.
            if (self.failWith <= 0)
                return self.failWith;
            const size_t n = (size_t) std::min<uint64_t> (size, self.chunk);
            const auto* b = static_cast<const unsigned char*> (buffer);
            self.bytes.insert (self.bytes.end(), b, b + n);
            return (int64_t) n;
        };
    }

    WriteStream (const WriteStream&) = delete;
};

struct ReadStream
{
    std::vector<unsigned char> bytes;
    size_t position = 0;
    size_t chunk = SIZE_MAX;
    // Compared before a read, so the read that crosses the limit still succeeds. With failAfter 10
    // and chunk 8, two reads deliver 16 bytes and the third returns -1; 0 fails the first read.
    size_t failAfter = SIZE_MAX; // -1 once this many bytes were read
    bool endless = false;        // zeros forever
    bool overreport = false;     // claims more bytes than asked
    uint64_t totalRead = 0;
    clap_istream_t stream {};

    explicit ReadStream (std::vector<unsigned char> data = {}) : bytes (std::move (data))
    {
        stream.ctx = this;
        stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
            auto& self = *static_cast<ReadStream*> (s->ctx);
            if (self.totalRead >= self.failAfter)
                return -1;
            // Leaves the buffer and totalRead untouched, so the false count is repeated on every
            // call.
            if (self.overreport)
                return (int64_t) size + 1;
            size_t n = (size_t) std::min<uint64_t> (size, self.chunk);
            if (self.endless)
            {
                std::memset (buffer, 0, n);
            }
            else
            {
                // At the end of the data n becomes 0, and returning 0 is how a CLAP stream signals
                // its end.
                n = std::min (n, self.bytes.size() - self.position);
                if (n > 0)
                    std::memcpy (buffer, self.bytes.data() + self.position, n);
                self.position += n;
            }
            // Counted for endless data as well, so failAfter can end a stream of zeros.
            self.totalRead += n;
            return (int64_t) n;
        };
    }

    ReadStream (const ReadStream&) = delete;
};

// One plug-in instance with its extensions looked up.
struct Instance
{
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_note_ports_t* notePorts = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_tail_t* tail = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    const clap_plugin_posix_fd_support_t* fd = nullptr;
    // Set only by activate and cleared by deactivate and destroy. They decide which calls are
    // still owed to the plug-in, so a test that calls the plug-in's own activate directly has to
    // balance it itself.
    bool active = false;
    bool processing = false;

    Instance() = default;
    Instance (const Instance&) = delete;

    // The result of create is dropped here, so check ready() before using the instance.
    Instance (const clap_plugin_factory_t* factory, TestHost& host) { create (factory, host); }

    ~Instance() { destroy(); }

    // Creates the plug-in on host, initialises it and looks up its extensions; true when ready.
    bool create (const clap_plugin_factory_t* factory, TestHost& host)
    {
        // Ends an earlier plug-in first, so create can be called again on the same object. The
        // extension pointers are cleared next because they belonged to that plug-in.
        destroy();
        params = nullptr;
        state = nullptr;
        audioPorts = nullptr;
        notePorts = nullptr;
        latency = nullptr;
        tail = nullptr;
        timer = nullptr;
        fd = nullptr;
        plugin = factory->create_plugin (factory, &host.host, "com.quenbrel.kelvane-drums");
        // After a failed init the plug-in object still exists. The pointer is kept so that
        // destroy, or the next create, releases it.
        if (plugin == nullptr || ! plugin->init (plugin))
            return false;
        params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, clapabi::kExtParams));
        state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, clapabi::kExtState));
        audioPorts = static_cast<const clap_plugin_audio_ports_t*> (plugin->get_extension (plugin, clapabi::kExtAudioPorts));
        notePorts = static_cast<const clap_plugin_note_ports_t*> (plugin->get_extension (plugin, clapabi::kExtNotePorts));
        latency = static_cast<const clap_plugin_latency_t*> (plugin->get_extension (plugin, clapabi::kExtLatency));
        tail = static_cast<const clap_plugin_tail_t*> (plugin->get_extension (plugin, clapabi::kExtTail));
        timer = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, clapabi::kExtTimerSupport));
        fd = static_cast<const clap_plugin_posix_fd_support_t*> (plugin->get_extension (plugin, clapabi::kExtPosixFdSupport));
        return ready();
    }

    // Covers the extensions that the helpers below call without a check. Note ports, latency,
    // tail, timer and fd may be null, and a test that uses one checks it first.
    bool ready() const { return plugin != nullptr && params != nullptr && state != nullptr && audioPorts != nullptr; }

    void destroy()
    {
        if (plugin == nullptr)
            return;
        // CLAP wants processing stopped before deactivation, and deactivation before destruction.
        if (processing)
            plugin->stop_processing (plugin);
        if (active)
            plugin->deactivate (plugin);
        plugin->destroy (plugin);
        plugin = nullptr;
        active = processing = false;
    }

    // When activation succeeds but start_processing refuses, active stays true, so destroy still
    // deactivates. Call it on an inactive instance, because the flags are overwritten.
    bool activate (double rate, uint32_t minFrames, uint32_t maxFrames)
    {
        active = plugin->activate (plugin, rate, minFrames, maxFrames);
        processing = active && plugin->start_processing (plugin);
        return active && processing;
    }

    void deactivate()
    {
        if (processing)
            plugin->stop_processing (plugin);
        if (active)
            plugin->deactivate (plugin);
        active = processing = false;
    }

    // One channel count for each port in the given direction, in port order, which is the layout
    // AudioPorts expects.
    std::vector<uint32_t> portChannels (bool isInput) const
    {
        std::vector<uint32_t> channels;
        const uint32_t n = audioPorts->count (plugin, isInput);
        for (uint32_t i = 0; i < n; ++i)
        {
            clap_audio_port_info_t info {};
            audioPorts->get (plugin, i, isInput, &info);
            channels.push_back (info.channel_count);
        }
        return channels;
    }

    // The temporary is built directly in the caller's variable, so the buffers' pointers refer to
    // the final object's storage.
    AudioPorts makePorts (uint32_t frames) const { return AudioPorts (portChannels (true), portChannels (false), frames); }

    // Runs one block. The frames must not exceed the size ports was made with or the maximum given
    // to activate. A null transport tells the plug-in that the host has no timeline, and a
    // steadyTime of -1 that no steady clock is available.
    clap_process_status process (AudioPorts& ports, uint32_t frames, const InputEvents& in, OutputEvents& out,
                                 const clap_event_transport_t* transport, int64_t steadyTime = -1)
    {
        clap_process_t p {};
        p.steady_time = steadyTime;
        p.frames_count = frames;
        p.transport = transport;
        p.audio_inputs = ports.inputs.data();
        p.audio_inputs_count = (uint32_t) ports.inputs.size();
        p.audio_outputs = ports.outputs.data();
        p.audio_outputs_count = (uint32_t) ports.outputs.size();
        p.in_events = &in.list;
        p.out_events = &out.list;
        return plugin->process (plugin, &p);
    }

    std::vector<clap_param_info_t> paramInfos() const
    {
        std::vector<clap_param_info_t> infos (params->count (plugin));
        for (uint32_t i = 0; i < infos.size(); ++i)
            params->get_info (plugin, i, &infos[i]);
        return infos;
    }

    clap_param_info_t paramNamed (const char* name) const
    {
        for (const auto& info : paramInfos())
            if (std::strcmp (info.name, name) == 0)
                return info;
        // An unknown name gives the invalid id, so a test checks the id before using the range
        // values, which are all zero here.
        return clap_param_info_t { clapabi::kInvalidId, 0, nullptr, {}, {}, 0.0, 0.0, 0.0 };
    }

    double value (clap_id id) const
    {
        // Stays NaN if the plug-in refuses the id and writes nothing. NaN equals no value, so a
        // comparison in a test then fails instead of passing by chance.
        double v = std::nan ("");
        params->get_value (plugin, id, &v);
        return v;
    }

    void flush (const InputEvents& in, OutputEvents& out) { params->flush (plugin, &in.list, &out.list); }

    // A failed save gives an empty vector, dropping whatever was written before the failure.
    std::vector<unsigned char> save (size_t chunk = SIZE_MAX)
    {
        WriteStream w;
        w.chunk = chunk;
        if (! state->save (plugin, &w.stream))
            return {};
        return w.bytes;
    }

    // Returns the plug-in's own verdict. A small chunk forces it to assemble the state from many
    // short reads.
    bool load (std::vector<unsigned char> bytes, size_t chunk = SIZE_MAX)
    {
        ReadStream r (std::move (bytes));
        r.chunk = chunk;
        return state->load (plugin, &r.stream);
    }
};

// The set-up that most plug-in tests share: the module loaded once per process (checked before
// each test), and the test's own host with one instance on it, made by start(). Tests that need
// more instances or hosts make their own.
class PluginTest : public ::testing::Test
{
protected:
    // ASSERT_NE returns from SetUp on failure, and GoogleTest then skips the test body, so no test
    // runs with a null factory.
    void SetUp() override { ASSERT_NE (loadedModule().factory, nullptr); }
    const clap_plugin_factory_t* factory() const { return loadedModule().factory; }
    // Creates and initialises plugin on host; true when it is ready for use.
    bool start() { return plugin.create (factory(), host); }
    // start, then activated and processing at rate with blocks of up to maxFrames.
    bool startActive (double rate, uint32_t maxFrames) { return start() && plugin.activate (rate, 1, maxFrames); }

    // Declared before plugin because members are destroyed in reverse order. The plug-in may still
    // call its host while it is destroyed.
    TestHost host;
    Instance plugin; // destroyed before host
};

} // namespace clapt
