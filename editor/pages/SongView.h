#pragma once

// The song page's centre: the pattern chain and the current song as rows of cells, the cell that
// is playing marked, both edited by mouse.

#include "editor/Refreshable.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bxui
{
class UiContext;

// Keeps copies only; the project and the engine are the truth. A change made anywhere shows at
// the next refresh, since it changes the signature. Message thread only.
class SongView : public juce::Component,
                 public Refreshable
{
public:
    static constexpr int chainTop = 22;
    static constexpr int songTop = 172;
    static constexpr int cellWidth = 78;
    static constexpr int cellHeight = 46;
    static constexpr int helpSplitY = 150;

    // Chain menu items; the song menu adds the repeats.
    static constexpr int removeItem = 1;
    static constexpr int firstPatternItem = 100; // + pattern index 0..63
    static constexpr int firstRepeatsItem = 200; // + repeats 1..16

    static constexpr const char* chainHelp =
        "Chain: click + ADD to append the current pattern. Click a slot to change or remove it.";
    static constexpr const char* songHelp =
        "Song: click + ADD to append the current pattern. Click a slot to set its pattern and repeats, or remove it.";

    explicit SongView (UiContext* context);
    ~SongView() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void refresh() override;

    // The song row's title, for the song and mode last refreshed.
    juce::String songTitle() const;

    // Cell i of the row whose first line starts at top: 16 cells a line, two lines.
    static juce::Rectangle<int> cellBounds (int top, int i);
    // The cell of the row under p among cells 0 .. count (the add cell included), or -1.
    static int cellAt (int top, int count, juce::Point<int> p);

    // What a click on a cell opens or does. The menus tick the cached entry; their results
    // re-read the chain or the song before writing, and act only on an entry still there.
    juce::PopupMenu buildChainMenu (int entry) const;
    void handleChainMenuResult (int entry, int result);
    juce::PopupMenu buildSongMenu (int slot) const;
    void handleSongMenuResult (int songIndex, int slot, int result);
    // Append the current pattern to the chain as it is now, or to song songIndex; at 32 nothing.
    void appendToChain();
    void appendToSong (int songIndex);

    UiContext* ctx;
    juce::String signature;
    juce::Array<int> chain;
    bx::Song song {};
    // What the signature summarised besides the chain and the song, for painting.
    int shownSong = 0;
    bool shownSongMode = false;
    int shownPosition = -1; // the chain or song position while playing, else -1

private:
    void paintCell (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& mainText, const juce::String& caption,
                    bool playing, bool addCell) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongView)
};
} // namespace bxui
