/*
 * Puts the song view, the song selector and three buttons on one page. The controls work directly
 * on the engine's atomics and the processor's project, so the page keeps no state of its own. The
 * two clear buttons change the project under the engine's modelLock.
 */
#include "editor/pages/SongPage.h"

#include "editor/UiContext.h"
#include "editor/pages/SongView.h"
#include "engine/Engine.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
namespace
{
ParamBinding songBinding (bx::Engine& engine)
{
    // Songs count from 0 inside and from 1 on screen: a value of 4 stores song 4 and reads "Song
    // 5".
    return makeBinding (
        "Song", "SONG", 0.0f, (float) (bx::kNumSongs - 1), 0.0f, true, [&engine] { return (float) engine.currentSong.load(); },
        [&engine] (float v) { engine.currentSong.store (juce::jlimit (0, bx::kNumSongs - 1, (int) v)); },
        [] (float v) { return "Song " + juce::String (juce::roundToInt (v) + 1); },
        "Which of the 48 songs you're editing and playing.");
}
} // namespace

SongPage::SongPage (UiContext* context) : Page (context)
{
    auto& engine = *ctx->engine;
    auto* processor = ctx->processor;

    addSection ({}, 0, 0, pageWidth, pageHeight);
    addWidget (std::make_unique<SongView> (ctx), { 6, 4, 1328, 300 });
    addChoice (songBinding (engine), 10, 304, 120);

    auto* songMode = addButton ("SONG MODE",
                                "On: play the song's slots in order. Off: play the pattern chain (or loop one pattern).", 140,
                                316, 110, [&engine] { engine.songMode.exchange (! engine.songMode.load()); });
    songMode->isOn = [&engine] { return engine.songMode.load(); };

    addButton ("CLEAR SONG", "Remove every slot from this song.", 258, 316, 100, [&engine, processor] {
        // Read at the click and clamped, so the index stays inside the songs array. It is worked
        // out before the spin lock is taken, which keeps the locked part down to the assignment.
        const int song = juce::jlimit (0, bx::kNumSongs - 1, engine.currentSong.load());
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        processor->project->songs[song] = bx::Song {};
    });
    addButton ("CLEAR CHAIN", "Empty the pattern chain.", 366, 316, 100, [&engine, processor] {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        // Only the length is reset; entries beyond it no longer count.
        processor->project->chainLength = 0;
    });

    addText ("A project holds 64 patterns, 64 kits and 48 songs. Use the PATTERN, KIT and SONG buttons to pick them on the pads.",
             { 480, 312, 850, 30 }, 11.5f, false);
}
} // namespace bxui
