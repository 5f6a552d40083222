// What the editor costs on the message thread, with the whole faceplate built: one tick when
// nothing changed and one while the transport plays, one full paint of the window at its opening
// size (also with a page open), and how long the pad grid's content scan keeps the audio thread
// from the model lock. Kept apart from kelvane_bench, which links no GUI code.

#include "bench/BenchClock.h"
#include "editor/PadGrid.h"
#include "editor/Root.h"
#include "editor/TorvinDrumsEditor.h"
#include "engine/Engine.h"
#include "processor/TorvinDrumsProcessor.h"
#include "tests/support/TemporaryHome.h"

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

// Ticks that leave nothing new to show, timed together (one tick is a few microseconds, near
// the clock's own cost).
double idleTickMs (bxui::Root& root, int ticks)
{
    const double start = cpuSeconds();
    for (int i = 0; i < ticks; ++i)
        root.refreshAll();
    return (cpuSeconds() - start) * 1000.0 / ticks;
}

// Installed on the editor, counts the repaints that reach the window (in place of the window's
// own painting, so only while ticks are timed).
struct RepaintCount : juce::CachedComponentImage
{
    explicit RepaintCount (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++areas;
        pixels += (double) area.getWidth() * area.getHeight();
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    int areas = 0;
    double pixels = 0.0;
};

struct PlayingTicks
{
    double meanMs = 0.0, medianMs = 0.0, longestMs = 0.0;
    int stepMoves = 0, hits = 0; // ticks on which the selected track's step moved, hits on all tracks
    int repaints = 0;            // areas the ticks asked to repaint
    double repaintedShare = 0.0; // of the window, per tick on average
};

// The transport plays; between two ticks the processor renders the 33 ms of audio a tick stands
// for, as the audio thread would. Only the tick itself is timed.
PlayingTicks timePlayingTicks (TorvinDrumsProcessor& processor, juce::Component& editor, bxui::Root& root, int ticks)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const int samplesPerTick = (int) (sampleRate * bxui::Root::tickMs / 1000.0);
    juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                     blockSize);
    juce::MidiBuffer midi;
    const auto render = [&] {
        for (int done = 0; done < samplesPerTick; done += blockSize)
        {
            const int n = juce::jmin (blockSize, samplesPerTick - done);
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    };

    auto& engine = processor.engine;
    engine.playRequested.store (true);
    for (int i = 0; i < 30; ++i)
    {
        render();
        root.refreshAll();
    }

    PlayingTicks result;
    std::vector<double> ms;
    ms.reserve ((size_t) ticks);
    const auto triggers = [&engine] {
        int total = 0;
        for (auto& count : engine.triggerCounts)
            total += count.load();
        return total;
    };
    const int firstTriggers = triggers();
    auto* count = new RepaintCount (editor);
    editor.setCachedComponentImage (count);
    count->areas = 0;
    count->pixels = 0.0;
    int lastStep = -2;
    for (int i = 0; i < ticks; ++i)
    {
        render();
        const double start = cpuSeconds();
        root.refreshAll();
        ms.push_back ((cpuSeconds() - start) * 1000.0);
        const int step = engine.currentSteps[root.ctx.selectedTrack()].load();
        result.stepMoves += step != lastStep ? 1 : 0;
        lastStep = step;
    }
    result.hits = triggers() - firstTriggers;
    result.repaints = count->areas;
    result.repaintedShare = count->pixels / ((double) editor.getWidth() * editor.getHeight() * ticks);
    editor.setCachedComponentImage (nullptr);
    engine.playRequested.store (false);
    render();
    root.refreshAll();

    for (const double t : ms)
        result.meanMs += t / (double) ms.size();
    std::sort (ms.begin(), ms.end());
    result.medianMs = ms[ms.size() / 2];
    result.longestMs = ms.back();
    return result;
}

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
    bxtest::useTemporaryHome ("kelvane-bench-home");

    juce::ScopedJuceInitialiser_GUI juce;
    {
        TorvinDrumsProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        TorvinDrumsEditor editor (processor);
        auto& root = *editor.root;
        // Visible as in its window, so that repaints travel up to it; off the desktop all the same.
        editor.setVisible (true);
        for (int i = 0; i < 50; ++i)
            root.refreshAll();

        constexpr int ticks = 2000;
        const double tickMs = idleTickMs (root, ticks);
        root.ctx.padMode = bxui::PadGrid::patternMode;
        const double patternModeTickMs = idleTickMs (root, ticks);
        root.ctx.padMode = bxui::PadGrid::stepMode;
        root.refreshAll();

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        const auto paintMs = [&] {
            const auto paint = [&] {
                juce::Graphics g (image);
                editor.paintEntireComponent (g, true);
            };
            paint();
            constexpr int paints = 40;
            const double start = cpuSeconds();
            for (int i = 0; i < paints; ++i)
                paint();
            return (cpuSeconds() - start) * 1000.0 / paints;
        };
        const double faceplatePaintMs = paintMs();
        constexpr int seqPage = 1;
        root.showPage (seqPage);
        const double pagePaintMs = paintMs();
        root.showPage (-1);

        constexpr int playingTicks = 600;
        const auto playing = timePlayingTicks (processor, editor, root, playingTicks);
        root.showPage (seqPage);
        const auto playingPage = timePlayingTicks (processor, editor, root, playingTicks);
        root.showPage (-1);

        std::printf ("Editor (message thread, CPU time)\n");
        std::printf ("  refreshAll tick, nothing changed: %.4f ms (aim: at most 0.5 ms)\n", tickMs);
        std::printf ("    with the pads in PATTERN mode (content scan every sixth tick): %.4f ms\n", patternModeTickMs);
        std::printf ("  refreshAll tick, default project playing: %.4f ms mean, %.4f median, %.4f longest (aim: at most 2 ms)\n",
                     playing.meanMs, playing.medianMs, playing.longestMs);
        std::printf ("    (%d ticks: %d hits, the selected track's step moved on %d ticks, %.1f repaints per tick covering %.1f %%"
                     " of the window)\n",
                     playingTicks, playing.hits, playing.stepMoves, (double) playing.repaints / playingTicks,
                     100.0 * playing.repaintedShare);
        std::printf ("    with the SEQUENCER page open: %.4f ms mean, %.4f median, %.4f longest\n", playingPage.meanMs,
                     playingPage.medianMs, playingPage.longestMs);
        std::printf ("  full paint at %d x %d into an image: %.2f ms (aim: at most 16 ms)\n", editor.getWidth(),
                     editor.getHeight(), faceplatePaintMs);
        std::printf ("    with the SEQUENCER page open: %.2f ms\n", pagePaintMs);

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
