#pragma once

// Shared set-up of the fuzz targets: a private HOME, and a failure that libFuzzer reports as a
// crash with the input that caused it.
//
// A target that needs JUCE's message manager holds a juce::ScopedJuceInitialiser_GUI as the first
// member of its one static object: that object then ends after JUCE's own shut-down lists are
// made and before they are destroyed.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bxfuzz
{
// Nothing a target does may reach the real user's Music or config folders.
inline void useTemporaryHome()
{
    std::string dir = "/tmp/kelvane-fuzz-home-XXXXXX";
    if (char* made = ::mkdtemp (dir.data()))
    {
        ::setenv ("HOME", made, 1);
        ::unsetenv ("XDG_MUSIC_DIR");
        ::unsetenv ("XDG_CONFIG_HOME");
    }
}

[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}
} // namespace bxfuzz
