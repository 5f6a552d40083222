/*
 * Draws the pattern chain and the current song as two grids of cells and turns clicks on them into
 * edits. refresh() copies the model into members that paint and the hit test use, and repaints
 * only when a text signature of that state changes. Edits never touch those copies: they go to the
 * processor's chain or project, and refresh() then reads the result back. Song edits hold the
 * engine's modelLock, while chain edits go through getChain and setChain.
 */
#include "editor/pages/SongView.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
namespace
{
constexpr int cellsPerLine = 16;
constexpr int repeatsItems = 16;

int songIndexOf (const bx::Engine& engine) { return juce::jlimit (0, bx::kNumSongs - 1, engine.currentSong.load()); }

// Shared by the chain and song menus. Pattern p gets the id firstPatternItem + p, and the result
// handlers subtract the same base to get it back.
juce::PopupMenu patternSubmenu (int ticked)
{
    juce::PopupMenu sub;
    for (int p = 0; p < bx::kNumPatterns; ++p)
        sub.addItem (SongView::firstPatternItem + p, "Pattern " + juce::String (p + 1), true, p == ticked);
    return sub;
}

bool isPatternItem (int result)
{
    return result >= SongView::firstPatternItem && result < SongView::firstPatternItem + bx::kNumPatterns;
}

bool isRepeatsItem (int result)
{
    // Repeats count from 1, so firstRepeatsItem itself is never an item: the ids run from base + 1
    // for x1 to base + 16 for x16.
    return result > SongView::firstRepeatsItem && result <= SongView::firstRepeatsItem + repeatsItems;
}
} // namespace

SongView::SongView (UiContext* context) : ctx (context) { getProperties().set ("help", chainHelp); }

SongView::~SongView() = default;

juce::Rectangle<int> SongView::cellBounds (int top, int i)
{
    // Sixteen cells fill a line before the next begins: cell 18 is column 2 of the second line, at
    // x = 4 + 166 = 170 and y = top + 50.
    return { 4 + 83 * (i % cellsPerLine), top + 50 * (i / cellsPerLine), cellWidth, cellHeight };
}

int SongView::cellAt (int top, int count, juce::Point<int> p)
{
    // The loop runs one past the last entry, so a result equal to count means the "+ ADD" cell.
    // With a full list that cell isn't drawn but can still be hit, so callers have to check for
    // room.
    for (int i = 0; i <= juce::jmin (count, bx::kMaxSongSlots); ++i)
    {
        const auto r = cellBounds (top, i);
        if (p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom())
            return i;
    }
    return -1;
}

void SongView::refresh()
{
    auto& engine = *ctx->engine;
    auto nowChain = ctx->processor->getChain();
    const int songIndex = songIndexOf (engine);
    auto nowSong = ctx->processor->getSong (songIndex);
    // Limits the length before the loops here and in paint index the slots with it.
    nowSong.length = (uint8_t) juce::jmin ((int) nowSong.length, bx::kMaxSongSlots);
    const bool songMode = engine.songMode.load();
    // One position serves both lists, and the song mode decides which of them lights up. -1 stands
    // for stopped and matches no cell.
    const int position = engine.isPlaying.load() ? engine.chainPosition.load() : -1;

    // Everything paint draws from the model has to be part of this text, or a change to it would
    // not show. Chain 0, 3 with song 0 holding pattern 2 four times, song mode off, stopped and
    // pattern 0 current gives "0,3,|1:2x4,|0--1p0".
    juce::String s;
    s.preallocateBytes (512);
    for (int p : nowChain)
        s << p << ",";
    s << "|" << (int) nowSong.length << ":";
    for (int i = 0; i < nowSong.length; ++i)
        s << (int) nowSong.slots[i].pattern << "x" << (int) nowSong.slots[i].repeats << ",";
    s << "|" << songIndex << (songMode ? "S" : "-") << position << "p" << ctx->currentPattern();

    if (s == signature)
        return;
    signature = std::move (s);
    chain = std::move (nowChain);
    song = nowSong;
    shownSong = songIndex;
    shownSongMode = songMode;
    shownPosition = position;
    repaint();
}

juce::String SongView::songTitle() const
{
    return "SONG " + juce::String (shownSong + 1)
           + "  -  arrangement: each slot is a pattern and how many times it plays  (song mode is "
           + (shownSongMode ? "ON)" : "off)");
}

void SongView::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const bool playing = shownPosition >= 0;

    g.setColour (colours::accent);
    g.setFont (fontOptions (10.5f, true));
    g.drawText ("PATTERN CHAIN  -  these patterns play one after another whenever song mode is off (leave it empty to "
                "loop one pattern)",
                4, 2, w - 8, 16, juce::Justification::centredLeft, true);

    // A chain of a single entry is never lit, even while playing.
    const bool chainPlays = playing && ! shownSongMode && chain.size() > 1;
    for (int i = 0; i < chain.size(); ++i)
        paintCell (g, cellBounds (chainTop, i), "P" + juce::String (chain[i] + 1), {}, chainPlays && i == shownPosition, false);
    if (chain.size() < bx::kMaxSongSlots)
        paintCell (g, cellBounds (chainTop, chain.size()), "+ ADD", {}, false, true);

    g.setColour (colours::accent);
    g.setFont (fontOptions (10.5f, true));
    g.drawText (songTitle(), 4, 152, w - 8, 16, juce::Justification::centredLeft, true);

    const bool songPlays = playing && shownSongMode;
    for (int i = 0; i < song.length; ++i)
        paintCell (g, cellBounds (songTop, i), "P" + juce::String (song.slots[i].pattern + 1),
                   "x" + juce::String (song.slots[i].repeats), songPlays && i == shownPosition, false);
    if (song.length < bx::kMaxSongSlots)
        paintCell (g, cellBounds (songTop, song.length), "+ ADD", {}, false, true);
}

void SongView::paintCell (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& mainText,
                          const juce::String& caption, bool playing, bool addCell) const
{
    const auto area = r.toFloat();
    g.setColour (addCell ? colours::panel.brighter (0.05f) : colours::field);
    g.fillRoundedRectangle (area, 5.0f);

    // Moved in by half a pixel so that a one-pixel outline stays inside the cell; the lower bound
    // of 0 prevents a negative size.
    const juce::Rectangle<float> edge (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (area.getWidth() - 1.0f, 0.0f),
                                       juce::jmax (area.getHeight() - 1.0f, 0.0f));
    g.setColour (playing ? colours::accent : colours::control.brighter (0.15f));
    g.drawRoundedRectangle (edge, 5.0f, playing ? 1.8f : 1.0f);

    // With a caption the main text is centred in what is left above the bottom 16 pixels, so the
    // two don't overlap.
    auto mainArea = r;
    if (caption.isNotEmpty())
        mainArea.setHeight (juce::jmax (0, r.getHeight() - 16));
    g.setColour (addCell ? colours::accent : colours::text);
    g.setFont (fontOptions (addCell ? 12.0f : 15.0f, true));
    g.drawText (mainText, mainArea, juce::Justification::centred, false);

    if (caption.isNotEmpty())
    {
        g.setColour (colours::amber);
        g.setFont (fontOptions (10.5f, false));
        g.drawText (caption, r.getX(), r.getBottom() - 18, r.getWidth(), 18, juce::Justification::centred, false);
    }
}

void SongView::mouseMove (const juce::MouseEvent& e)
{
    getProperties().set ("help", e.y < helpSplitY ? chainHelp : songHelp);
}

void SongView::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    // The chain is tested first and a hit there ends the click, even when the chain is full and
    // nothing is added.
    const int entry = cellAt (chainTop, chain.size(), at);
    if (entry >= 0)
    {
        if (entry < chain.size())
            showMenu (
                *this, buildChainMenu (entry), [this, entry] (int r) { handleChainMenuResult (entry, r); }, 0, at);
        else if (entry < bx::kMaxSongSlots)
            appendToChain();
        return;
    }

    const int slot = cellAt (songTop, song.length, at);
    if (slot < 0)
        return;
    // Fixed at the click and handed to the menu's callback, so the choice goes to this song even
    // if another is selected while the menu is open.
    const int songIndex = songIndexOf (*ctx->engine);
    if (slot < song.length)
        showMenu (
            *this, buildSongMenu (slot), [this, songIndex, slot] (int r) { handleSongMenuResult (songIndex, slot, r); },
            0, at);
    else
        appendToSong (songIndex);
}

juce::PopupMenu SongView::buildChainMenu (int entry) const
{
    juce::PopupMenu menu;
    menu.addSubMenu ("Pattern", patternSubmenu (chain[entry]));
    menu.addItem (removeItem, "Remove from the chain");
    return menu;
}

void SongView::handleChainMenuResult (int entry, int result)
{
    if (result != removeItem && ! isPatternItem (result))
        return;
    // Fetched again because the chain may have changed while the menu was open; an entry that no
    // longer exists is then left alone.
    auto now = ctx->processor->getChain();
    if (entry < 0 || entry >= now.size())
        return;
    if (result == removeItem)
        now.remove (entry);
    else
        now.set (entry, result - firstPatternItem);
    ctx->processor->setChain (now);
    refresh();
}

juce::PopupMenu SongView::buildSongMenu (int slot) const
{
    const auto& s = song.slots[juce::jlimit (0, bx::kMaxSongSlots - 1, slot)];
    juce::PopupMenu repeats;
    for (int n = 1; n <= repeatsItems; ++n)
        repeats.addItem (firstRepeatsItem + n, "x" + juce::String (n), true, n == s.repeats);

    juce::PopupMenu menu;
    menu.addSubMenu ("Pattern", patternSubmenu (s.pattern));
    menu.addSubMenu ("Repeats", repeats);
    menu.addItem (removeItem, "Remove from the song");
    return menu;
}

void SongView::handleSongMenuResult (int songIndex, int slot, int result)
{
    if (result != removeItem && ! isPatternItem (result) && ! isRepeatsItem (result))
        return;
    if (songIndex < 0 || songIndex >= bx::kNumSongs || slot < 0)
        return;
    {
        // Held only for this block, so refresh() builds its text and requests the repaint after
        // the lock is released. The length is read again under the lock, as the song may have got
        // shorter since the menu opened.
        const juce::SpinLock::ScopedLockType lock (ctx->engine->modelLock);
        auto& s = ctx->processor->project->songs[songIndex];
        const int length = juce::jmin ((int) s.length, bx::kMaxSongSlots);
        if (slot >= length)
            return;
        if (result == removeItem)
        {
            // Closes the gap: removing slot 1 of 4 moves slots 2 and 3 down to 1 and 2, clears
            // slot 3 and leaves a length of 3.
            for (int i = slot; i < length - 1; ++i)
                s.slots[i] = s.slots[i + 1];
            s.slots[length - 1] = {};
            s.length = (uint8_t) (length - 1);
        }
        else if (isRepeatsItem (result))
        {
            s.slots[slot].repeats = (uint8_t) (result - firstRepeatsItem);
        }
        else
        {
            s.slots[slot].pattern = (uint8_t) (result - firstPatternItem);
        }
    }
    refresh();
}

void SongView::appendToChain()
{
    // The chain as it is now, not as the last tick saw it: the pads or a loaded state may have
    // changed it since.
    auto now = ctx->processor->getChain();
    if (now.size() >= bx::kMaxSongSlots)
        return;
    now.add (ctx->currentPattern());
    ctx->processor->setChain (now);
    refresh();
}

// Adds the current pattern as a new last slot that plays once. A full song is left as it is,
// without a refresh.
void SongView::appendToSong (int songIndex)
{
    if (songIndex < 0 || songIndex >= bx::kNumSongs)
        return;
    {
        const juce::SpinLock::ScopedLockType lock (ctx->engine->modelLock);
        auto& s = ctx->processor->project->songs[songIndex];
        if (s.length >= bx::kMaxSongSlots)
            return;
        // The slot is filled before the length grows, and both happen under one lock, so code that
        // takes modelLock never sees a counted slot with old contents.
        s.slots[s.length] = { (uint8_t) ctx->currentPattern(), 1 };
        ++s.length;
    }
    refresh();
}
} // namespace bxui
