#pragma once

// The steps of JUCE's Linux event loop that the adapter runs from the host's main thread. JUCE
// 7.0.5 has no public route to them; JuceEventLoop.cpp is the one file that reaches into JUCE's
// internals for them, and says what to check on a JUCE upgrade.

#include <functional>
#include <memory>
#include <vector>

namespace bxclap
{
// Dispatches the next pending JUCE message; false at once when none is waiting.
bool dispatchNextJuceMessage();

// The file descriptors JUCE's loop waits on (the display connection, its message queue).
std::vector<int> juceEventLoopFds();

// Runs what JUCE registered for fd, once the host reports it readable.
void serveJuceEventLoopFd (int fd);

// Calls onChange whenever JUCE registers or drops a file descriptor, for as long as it lives.
class JuceFdWatch
{
public:
    explicit JuceFdWatch (std::function<void()> onChange);
    ~JuceFdWatch();

private:
    struct Listener;
    std::unique_ptr<Listener> listener;
};
} // namespace bxclap
