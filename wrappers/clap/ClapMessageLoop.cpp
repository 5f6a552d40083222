// JUCE's message loop on the host's main thread: on Linux the host owns the main loop, so the
// processor's timers (and, later, the editor) run only when the adapter drives JUCE from the
// host's timer and file-descriptor callbacks. Main-thread requests raised elsewhere run here too.

#include "wrappers/clap/ClapAdapter.h"

#include "wrappers/clap/ClapSupport.h"
#include "wrappers/clap/JuceEventLoop.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace bxclap
{
using namespace clapabi;

// Host callbacks enter JUCE by three routes: the timer pumps queued messages, a ready file
// descriptor is served directly, and onMainThread carries out requests that other threads left as
// atomic flags. Each route first makes the calling thread JUCE's message thread. startMessageLoop
// registers the timer and descriptors with the host, and stopMessageLoop takes them back.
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

namespace
{
constexpr uint32_t kTimerPeriodMs = 16;
} // namespace

void Adapter::startMessageLoop()
{
    // If the host has no timers or refuses this one, timerId stays invalid, and onMainThread pumps
    // the messages instead.
    if (hostTimers != nullptr && hostTimers->register_timer != nullptr)
    {
        clap_id id = kInvalidId;
        if (hostTimers->register_timer (host, kTimerPeriodMs, &id))
            timerId = id;
    }
    if (hostFds != nullptr)
    {
        // The watch exists before the first sync, so a descriptor change between the two still
        // raises fdsChanged.
        fdWatch = std::make_unique<JuceFdWatch> ([this] { fdCallbacksChanged(); });
        syncFds();
    }
}

void Adapter::stopMessageLoop()
{
    // The watch goes first, so no late change can register descriptors again while they are being
    // given back.
    fdWatch.reset();
    if (hostFds != nullptr && hostFds->unregister_fd != nullptr)
        for (const int fd : registeredFds)
            hostFds->unregister_fd (host, fd);
    registeredFds.clear();

    if (timerId != kInvalidId && hostTimers != nullptr && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (host, timerId);
    timerId = kInvalidId;
}

bool Adapter::isMainThread() const
{
    // This is false as long as JUCE has no message manager, so guarded calls fail before init.
    return juce::MessageManager::existsAndIsCurrentThread();
}

void Adapter::pumpMessages()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    manager->setCurrentThreadAsMessageThread();
    // Bounded, so that messages which keep posting themselves cannot hold the host's thread.
    for (int i = 0; i < 64 && dispatchNextJuceMessage(); ++i)
    {
    }
}

void Adapter::syncFds()
{
    if (hostFds == nullptr || hostFds->register_fd == nullptr || hostFds->unregister_fd == nullptr)
        return;

    // Both lists are kept sorted for the binary searches. With 5 and 7 registered and 7 and 9
    // wanted, 5 is given back, 7 is left alone and 9 is added.
    auto wanted = juceEventLoopFds();
    std::sort (wanted.begin(), wanted.end());

    std::vector<int> kept;
    for (const int fd : registeredFds)
    {
        if (std::binary_search (wanted.begin(), wanted.end(), fd))
            kept.push_back (fd);
        else
            hostFds->unregister_fd (host, fd);
    }
    // A descriptor the host refuses is not recorded, so the next sync tries it again. Inserting at
    // the upper bound keeps the list sorted.
    for (const int fd : wanted)
        if (! std::binary_search (kept.begin(), kept.end(), fd) && hostFds->register_fd (host, fd, kFdRead))
            kept.insert (std::upper_bound (kept.begin(), kept.end(), fd), fd);
    registeredFds = std::move (kept);
}

void Adapter::fdCallbacksChanged()
{
    // The flag is set before the host is asked, so the callback is sure to find it.
    fdsChanged.store (true);
    if (isMainThread())
        runMainThreadRequests();
    else if (host->request_callback != nullptr)
        host->request_callback (host);
}

void Adapter::runMainThreadRequests()
{
    // Each flag is cleared before its work is done, so a request raised during the work stays
    // pending for the next run.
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
    // With a running timer the pumping is left to onTimer.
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
        serveJuceEventLoopFd (fd);
    }
}

} // namespace bxclap
