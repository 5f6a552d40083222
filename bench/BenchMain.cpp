// kelvane_bench: with no argument every section runs; otherwise only the named ones (engine, fx,
// voices, processor).

#include "tests/support/TemporaryHome.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <cstring>

void runEngineBench();
void runFxBench();
void runVoiceBench();
void runProcessorBench();

int main (int argc, char** argv)
{
    // The processors the sections build stay away from the user's folders and need JUCE's
    // message manager for their timers (no message loop runs, so no timer fires).
    bxtest::useTemporaryHome ("kelvane-bench-home");
    juce::ScopedJuceInitialiser_GUI juce;
    // The processor renders with denormals flushed; so does every figure here.
    const juce::ScopedNoDenormals noDenormals;
    const auto wanted = [&] (const char* name) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], name) == 0)
                return true;
        return false;
    };
    if (wanted ("engine"))
        runEngineBench();
    if (wanted ("fx"))
        runFxBench();
    if (wanted ("voices"))
        runVoiceBench();
    if (wanted ("processor"))
        runProcessorBench();
    return 0;
}
