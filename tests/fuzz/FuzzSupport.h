#pragma once

// Shared set-up of the fuzz targets: a private HOME, and a failure that libFuzzer reports as a
// crash with the input that caused it.
//
// A target that needs JUCE's message manager holds a juce::ScopedJuceInitialiser_GUI as the first
// member of its one static object: that object then ends after JUCE's own shut-down lists are
// made and before they are destroyed.

#include "tests/support/TemporaryHome.h"

#include <cstdio>
#include <cstdlib>

namespace bxfuzz
{
// Nothing a target does may reach the real user's Music or config folders.
inline void useTemporaryHome()
{
    bxtest::useTemporaryHome ("kelvane-fuzz-home");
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
