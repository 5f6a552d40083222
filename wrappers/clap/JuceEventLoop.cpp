// The CLAP adapter's only use of JUCE internals.
//
// Why: on Linux the host owns the main loop, and a plug-in's timers, messages and windows run
// only if the plug-in runs JUCE's event loop from the host's timer and file-descriptor callbacks.
// JUCE 7.0.5 has no public call for one step of that loop (MessageManager::runDispatchLoopUntil
// exists only with modal loops and sleeps when idle), nor for listing and serving the file
// descriptors the loop waits on. JUCE's own plug-in clients use these same internals
// (juce_audio_plugin_client/utility/juce_LinuxMessageThread.h, the VST3 client's run loop).
//
// On a JUCE upgrade, check:
// - that juce_events/native/juce_linux_Messaging.cpp still defines
//   juce::dispatchNextMessageOnSystemQueue (bool) and that it still returns false at once when
//   asked to and nothing is pending;
// - that juce_events/native/juce_linux_EventLoopInternal.h still declares
//   LinuxEventLoopInternal with Listener::fdCallbacksChanged, register/deregister,
//   getRegisteredFds and invokeEventLoopCallbackForFd;
// - whether a public way to do the same has appeared; then use it and remove this file.
// A mismatch shows as a link or compile error here, or as CLAP host tests in which the
// processor's timer never fires.

#include "wrappers/clap/JuceEventLoop.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace juce
{
// Defined in juce_linux_Messaging.cpp; JUCE's own files declare it where they use it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace bxclap
{
bool dispatchNextJuceMessage()
{
    return juce::dispatchNextMessageOnSystemQueue (true);
}

std::vector<int> juceEventLoopFds()
{
    return juce::LinuxEventLoopInternal::getRegisteredFds();
}

void serveJuceEventLoopFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

struct JuceFdWatch::Listener final : juce::LinuxEventLoopInternal::Listener
{
    explicit Listener (std::function<void()> callback) : onChange (std::move (callback)) {}
    void fdCallbacksChanged() override { onChange(); }
    std::function<void()> onChange;
};

JuceFdWatch::JuceFdWatch (std::function<void()> onChange)
    : listener (std::make_unique<Listener> (std::move (onChange)))
{
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*listener);
}

JuceFdWatch::~JuceFdWatch()
{
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*listener);
}
} // namespace bxclap
