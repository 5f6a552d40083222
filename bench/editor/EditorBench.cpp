// What the editor costs on the message thread: one tick of the faceplate when nothing changed,
// and one full paint of the window at its opening size. Kept apart from kelvane_bench, which
// links no GUI code.

#include "bench/BenchClock.h"
#include "editor/TorvinDrumsEditor.h"
#include "processor/TorvinDrumsProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    // Keep the benchmark away from a real user's data folder.
    char home[] = "/tmp/kelvane-bench-home-XXXXXX";
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);
    unsetenv ("XDG_MUSIC_DIR");

    juce::ScopedJuceInitialiser_GUI juce;
    {
        TorvinDrumsProcessor processor;
        TorvinDrumsEditor editor (processor);
        auto& root = *editor.root;
        for (int i = 0; i < 50; ++i)
            root.refreshAll();

        constexpr int ticks = 2000;
        double start = cpuSeconds();
        for (int i = 0; i < ticks; ++i)
            root.refreshAll();
        const double tickMs = (cpuSeconds() - start) * 1000.0 / ticks;

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        const auto paint = [&] {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, true);
        };
        paint();
        constexpr int paints = 40;
        start = cpuSeconds();
        for (int i = 0; i < paints; ++i)
            paint();
        const double paintMs = (cpuSeconds() - start) * 1000.0 / paints;

        std::printf ("Editor (message thread, CPU time)\n");
        std::printf ("  refreshAll tick, nothing changed: %.4f ms (aim: at most 0.5 ms)\n", tickMs);
        std::printf ("  full paint at %d x %d into an image: %.2f ms (aim: at most 16 ms)\n", editor.getWidth(),
                     editor.getHeight(), paintMs);
    }
    return 0;
}
