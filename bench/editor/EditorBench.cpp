// What the editor costs on the message thread: one tick of the faceplate when nothing changed,
// one full paint of the window at its opening size, and how long the pad grid's content scan
// keeps the audio thread from the model lock. Kept apart from kelvane_bench, which links no GUI
// code.

#include "bench/BenchClock.h"
#include "editor/PadGrid.h"
#include "editor/Root.h"
#include "editor/TorvinDrumsEditor.h"
#include "processor/TorvinDrumsProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Pushes the project out of the caches, as a scan every sixth tick finds it after the audio
// thread and the rest of the editor have run.
void evictCaches()
{
    static std::vector<std::uint8_t> junk (64u << 20);
    static std::uint8_t round = 0;
    ++round;
    for (size_t i = 0; i < junk.size(); i += 64)
        junk[i] = round;
}

// One hold of the model lock, timed once per round.
struct Hold
{
    std::vector<double> us;

    double median() const
    {
        auto sorted = us;
        std::sort (sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
    double longest() const { return us.empty() ? 0.0 : *std::max_element (us.begin(), us.end()); }
};

struct ScanTimes
{
    // The typical length of the longest hold (the worst hold's median over the rounds), and the
    // longest single time seen (which also catches the machine interrupting the thread).
    double worstMedian = 0.0, longestSeen = 0.0;
    const char* worstHold = "";
    // All pattern holds of one pattern-mode scan together: about what one hold over the whole
    // scan would take.
    double patternScan = 0.0;
};

// Every hold of the pad grid's content scan in each mode, timed one by one. The worst case is an
// empty project: no pattern has a step that ends its scan early.
ScanTimes timeContentScan (const bxui::UiContext& ctx, bool cold, int rounds)
{
    std::vector<Hold> holds (bx::kNumPatterns + 3);
    const auto timed = [] (Hold& hold, auto&& body) {
        const double start = cpuSeconds();
        body();
        hold.us.push_back ((cpuSeconds() - start) * 1.0e6);
    };
    bool any = false;
    for (int r = 0; r < rounds; ++r)
    {
        if (cold)
            evictCaches();
        for (int p = 0; p < bx::kNumPatterns; ++p)
            timed (holds[(size_t) p], [&] { any |= bxui::PadGrid::scanPattern (ctx, p); });
        std::uint8_t chain[bx::kMaxSongSlots];
        timed (holds[bx::kNumPatterns], [&] { bxui::PadGrid::copyChain (ctx, chain); });

        if (cold)
            evictCaches();
        std::uint8_t lengths[bx::kNumSongs];
        timed (holds[bx::kNumPatterns + 1], [&] { bxui::PadGrid::copySongLengths (ctx, lengths); });

        if (cold)
            evictCaches();
        char names[bx::kNumKits][bx::kKitNameSize];
        timed (holds[bx::kNumPatterns + 2], [&] { bxui::PadGrid::copyKitNames (ctx, names); });
    }
    if (any)
        std::printf ("  (the project was not empty: the figures below are not the worst case)\n");

    ScanTimes result;
    for (size_t h = 0; h < holds.size(); ++h)
    {
        if (holds[h].median() > result.worstMedian)
        {
            static const char* const kinds[] = { "a pattern", "the chain", "the song lengths", "the kit names" };
            result.worstMedian = holds[h].median();
            result.worstHold = kinds[h < (size_t) bx::kNumPatterns ? 0 : h - bx::kNumPatterns + 1];
        }
        result.longestSeen = std::max (result.longestSeen, holds[h].longest());
        if (h < (size_t) bx::kNumPatterns)
            result.patternScan += holds[h].median();
    }
    return result;
}
} // namespace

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

        {
            const juce::SpinLock::ScopedLockType lock (processor.engine.modelLock);
            for (int p = 0; p < bx::kNumPatterns; ++p)
                bxui::clearPatternSlot (p, *processor.project);
        }
        const auto cold = timeContentScan (root.ctx, true, 50);
        const auto warm = timeContentScan (root.ctx, false, 200);
        std::printf ("  pad grid content scan, empty project (every step visited), longest hold of the model lock:\n");
        std::printf ("    %.2f us with cold caches (%s), %.2f us warm (aim: at most 50 us)\n", cold.worstMedian, cold.worstHold,
                     warm.worstMedian);
        std::printf ("    longest single time seen: %.2f us cold, %.2f us warm\n", cold.longestSeen, warm.longestSeen);
        std::printf ("    all 64 pattern holds of one scan together: %.1f us cold, %.1f us warm\n", cold.patternScan,
                     warm.patternScan);
    }
    return 0;
}
