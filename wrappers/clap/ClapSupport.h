#pragma once

// Pieces that every file of the adapter uses: guards that keep exceptions off the C interface,
// text and event helpers, the two scopes that tell where a parameter change comes from, and the
// declarations of the extension tables.

#include "wrappers/clap/ClapAbi.h"

#include <cstddef>
#include <cstring>

namespace bxclap
{
// Parameter changes that come from the host (events, a state load) run with one of these alive
// on their thread, so that the listener does not send them back as the plug-in's own edits.
struct ScopedHostChange
{
    ScopedHostChange() noexcept { ++depth; }
    ~ScopedHostChange() { --depth; }
    static bool active() noexcept { return depth > 0; }

private:
    static inline thread_local int depth = 0;
};

// Inside process or flush the host must not be asked for another flush.
struct ScopedEventCallback
{
    ScopedEventCallback() noexcept : previous (inside) { inside = true; }
    ~ScopedEventCallback() { inside = previous; }
    static bool active() noexcept { return inside; }

private:
    bool previous;
    static inline thread_local bool inside = false;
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
inline void copyText (char* destination, size_t capacity, const char* source)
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

// The extension tables: program lifetime, each entry forwarding to the instance, each defined in
// the file that holds the methods it calls. A new extension gets a file of its own with its
// methods and its table, a declaration here and a line in Adapter::getExtension.
extern const clap_plugin_audio_ports_t audioPortsExtension; // ClapPorts.cpp
extern const clap_plugin_note_ports_t notePortsExtension;   // ClapPorts.cpp
extern const clap_plugin_params_t paramsExtension;          // ClapParams.cpp
extern const clap_plugin_state_t stateExtension;            // ClapState.cpp
extern const clap_plugin_latency_t latencyExtension;        // ClapAdapter.cpp
extern const clap_plugin_tail_t tailExtension;              // ClapAdapter.cpp
extern const clap_plugin_timer_support_t timerExtension;    // ClapMessageLoop.cpp
extern const clap_plugin_posix_fd_support_t fdExtension;    // ClapMessageLoop.cpp
extern const clap_plugin_render_t renderExtension;          // ClapRender.cpp
// guiExtension: ClapGui.h and ClapGui.cpp
} // namespace bxclap
