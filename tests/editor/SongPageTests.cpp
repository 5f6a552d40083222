// The song page: its controls, the song view's cells and hit areas, appending, the slot menus
// (which re-read the chain or the song before writing), the 32-slot limits, the clear buttons,
// the playing mark, and a late menu result.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/SongPage.h"
#include "editor/pages/SongView.h"

#include <utility>
#include <vector>

namespace
{
using Slots = std::vector<std::pair<int, int>>; // (pattern, repeats)

// The faceplate with the song page open.
struct SongRig : bxtest::FaceplateRig
{
    SongRig() { root->showPage (4); }

    bxui::SongPage& page() { return *dynamic_cast<bxui::SongPage*> (root->overlay.pages[4]); }
    bxui::SongView& view() { return *dynamic_cast<bxui::SongView*> (page().children[0]); }
    bxui::Btn& button (int i) { return *dynamic_cast<bxui::Btn*> (page().children[2 + i]); } // SONG MODE, CLEAR SONG, CLEAR CHAIN
    bx::Song& song (int s) { return processor.project->songs[s]; }

    void setSong (int s, const Slots& slots)
    {
        auto& target = song (s);
        target = {};
        for (const auto& [pattern, repeats] : slots)
            target.slots[target.length++] = { (uint8_t) pattern, (uint8_t) repeats };
    }
    Slots slotsOf (int s)
    {
        Slots result;
        for (int i = 0; i < song (s).length; ++i)
            result.push_back ({ song (s).slots[i].pattern, song (s).slots[i].repeats });
        return result;
    }
    void setChain (std::vector<int> entries)
    {
        juce::Array<int> a;
        for (int e : entries)
            a.add (e);
        processor.setChain (a);
    }
    std::vector<int> chain()
    {
        const auto a = processor.getChain();
        return { a.begin(), a.end() };
    }

    // A press on the view at p (view coordinates).
    void clickView (juce::Point<int> p)
    {
        const auto at = p.toFloat();
        view().mouseDown (bxtest::mouseAt (view(), at, bxtest::leftButton, at));
    }
    void clickCell (int top, int i) { clickView (bxui::SongView::cellBounds (top, i).getCentre()); }
    void press (bxui::Btn& b)
    {
        const juce::Point<float> at (8.0f, 8.0f);
        b.mouseDown (bxtest::mouseAt (b, at, bxtest::leftButton, at));
        b.mouseUp (bxtest::mouseAt (b, at, juce::ModifierKeys(), at));
    }
};

std::vector<int> range (int first, int count)
{
    std::vector<int> r;
    for (int i = 0; i < count; ++i)
        r.push_back (first + i);
    return r;
}

// The entries of each submenu, in order.
std::vector<std::vector<bxtest::MenuEntry>> submenus (const juce::PopupMenu& menu)
{
    std::vector<std::vector<bxtest::MenuEntry>> result;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            result.push_back (bxtest::entries (*it.getItem().subMenu));
    return result;
}

// Slot cells are recessed fields, add cells are lighter panels.
enum class Cell
{
    none,
    slot,
    add
};

Cell cellKind (const juce::Image& shot, juce::Rectangle<int> r)
{
    const auto inner = r.reduced (6, 3).withHeight (6); // above the text
    const int area = inner.getWidth() * inner.getHeight();
    if (bxtest::countNear (shot, inner, bxui::colours::field, 2) > area * 3 / 4)
        return Cell::slot;
    if (bxtest::countNear (shot, inner, bxui::colours::panel.brighter (0.05f), 2) > area * 3 / 4)
        return Cell::add;
    return Cell::none;
}

// The cell's top edge is drawn in the accent colour (and thicker) only while it is marked.
bool isMarked (const juce::Image& shot, juce::Rectangle<int> r)
{
    return bxtest::countNear (shot, { r.getX() + 8, r.getY(), r.getWidth() - 16, 1 }, bxui::colours::accent, 24)
           > r.getWidth() - 20;
}
} // namespace

TEST (SongPage, ControlsInOrderWithTheirPlacesTextsAndActions)
{
    SongRig rig;
    auto& page = rig.page();
    ASSERT_EQ (page.children.size(), 5);
    EXPECT_EQ (page.children[0]->getBounds(), juce::Rectangle<int> (6, 4, 1328, 300));
    EXPECT_EQ (page.refreshables[0], dynamic_cast<bxui::Refreshable*> (&rig.view()));

    auto* selector = dynamic_cast<bxui::ChoiceBox*> (page.children[1]);
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getBounds(), juce::Rectangle<int> (10, 304, 120, 36));

    const struct
    {
        const char* label;
        juce::Rectangle<int> bounds;
        const char* help;
    } buttons[] = {
        { "SONG MODE", { 140, 316, 110, 24 }, "On: play the song's slots in order. Off: play the pattern chain (or loop one pattern)." },
        { "CLEAR SONG", { 258, 316, 100, 24 }, "Remove every slot from this song." },
        { "CLEAR CHAIN", { 366, 316, 100, 24 }, "Empty the pattern chain." },
    };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (buttons[i].label);
        auto& b = rig.button (i);
        EXPECT_EQ (b.label, buttons[i].label);
        EXPECT_EQ (b.getBounds(), buttons[i].bounds);
        EXPECT_EQ (b.getProperties()["help"].toString(), buttons[i].help);
    }

    ASSERT_EQ (page.sections.size(), 1);
    EXPECT_EQ (page.sections[0].bounds, juce::Rectangle<int> (0, 0, 1340, 346));
    EXPECT_TRUE (page.sections[0].title.isEmpty());
    ASSERT_EQ (page.texts.size(), 1);
    EXPECT_EQ (page.texts[0].bounds, juce::Rectangle<int> (480, 312, 850, 30));
    EXPECT_FLOAT_EQ (page.texts[0].fontHeight, 11.5f);
    EXPECT_FALSE (page.texts[0].bright);
    EXPECT_TRUE (page.texts[0].text.startsWith ("A project holds 64 patterns, 64 kits and 48 songs."));

    // The song selector: Song 1 .. Song 48 on currentSong, no host parameter.
    const auto& b = selector->binding;
    EXPECT_EQ (b.name, "Song");
    EXPECT_EQ (b.label(), "SONG");
    EXPECT_FLOAT_EQ (b.minValue, 0.0f);
    EXPECT_FLOAT_EQ (b.maxValue, 47.0f);
    EXPECT_TRUE (b.stepped);
    EXPECT_EQ (b.midiId, 0);
    EXPECT_EQ (b.help, "Which of the 48 songs you're editing and playing.");
    EXPECT_EQ (b.text (0.0f), "Song 1");
    EXPECT_EQ (b.text (47.0f), "Song 48");
    const auto items = bxtest::entries (selector->buildMenu (false));
    ASSERT_EQ (items.size(), 48u);
    EXPECT_EQ (items[4].text, "Song 5");
    EXPECT_TRUE (items[0].ticked);
    b.set (6.9f);
    EXPECT_EQ (rig.engine().currentSong.load(), 6) << "truncated";

    // Its fifth entry: the song row shows song index 4.
    rig.setSong (4, { { 9, 2 } });
    selector->handleMenuResult (5);
    EXPECT_EQ (rig.engine().currentSong.load(), 4);
    rig.root->refreshAll();
    EXPECT_EQ (rig.view().shownSong, 4);
    EXPECT_EQ (rig.view().song.length, 1);
    EXPECT_EQ (rig.view().song.slots[0].pattern, 9);
    EXPECT_TRUE (rig.view().songTitle().startsWith ("SONG 5  -  arrangement:"));
    EXPECT_TRUE (rig.view().songTitle().endsWith ("(song mode is off)"));

    // SONG MODE flips the engine's flag and is lit while it is on.
    auto& songMode = rig.button (0);
    rig.press (songMode);
    EXPECT_TRUE (rig.engine().songMode.load());
    EXPECT_TRUE (songMode.shownOn) << "lit right after the click";
    rig.root->refreshAll();
    EXPECT_TRUE (rig.view().songTitle().endsWith ("(song mode is ON)"));
    rig.press (songMode);
    EXPECT_FALSE (rig.engine().songMode.load());
    EXPECT_FALSE (songMode.shownOn);
}

TEST (SongView, CellsSixteenALineAndHitTestsOnTheirExactAreas)
{
    using V = bxui::SongView;
    EXPECT_EQ (V::cellBounds (V::chainTop, 0), juce::Rectangle<int> (4, 22, 78, 46));
    EXPECT_EQ (V::cellBounds (V::chainTop, 15), juce::Rectangle<int> (1249, 22, 78, 46));
    EXPECT_EQ (V::cellBounds (V::chainTop, 16), juce::Rectangle<int> (4, 72, 78, 46));
    EXPECT_EQ (V::cellBounds (V::songTop, 16), juce::Rectangle<int> (4, 222, 78, 46)) << "a 16-slot song's add cell";
    EXPECT_EQ (V::cellBounds (V::songTop, 31), juce::Rectangle<int> (1249, 222, 78, 46));

    const struct
    {
        int x, y, count, expected;
    } hits[] = {
        { 4, 22, 0, 0 },    // the add cell of an empty row, top left corner
        { 81, 67, 0, 0 },   // its last pixel
        { 82, 40, 5, -1 },  // the gap between cells
        { 87, 40, 5, 1 },   // the next cell
        { 40, 68, 20, -1 }, // the gap between the lines
        { 40, 72, 20, 16 },
        { 3, 40, 5, -1 },
        { 170, 40, 1, -1 }, // cell 2 is not there with one entry: only 0 and the add cell 1
        { 1250, 100, 31, 31 },
        { 40, 130, 32, 32 }, // the place of a 33rd cell is found; a click there is ignored
        { 40, 170, 32, -1 },
    };
    for (const auto& h : hits)
        EXPECT_EQ (V::cellAt (V::chainTop, h.count, { h.x, h.y }), h.expected) << h.x << "," << h.y << " of " << h.count;
    EXPECT_EQ (V::cellAt (V::songTop, 4, { 300, 190 }), 3);
}

TEST (SongView, AddAppendsTheCurrentPatternToTheChainAsItIsAtTheClick)
{
    SongRig rig;
    rig.setChain ({});
    rig.engine().currentPattern.store (5);
    rig.root->refreshAll();
    auto& view = rig.view();
    EXPECT_TRUE (view.chain.isEmpty());
    auto shot = bxtest::snapshot (view);
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (22, 0)), Cell::add) << "only the add cell, at (4, 22)";
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (22, 1)), Cell::none);

    rig.clickCell (bxui::SongView::chainTop, 0);
    EXPECT_EQ (rig.chain(), (std::vector<int> { 5 }));
    EXPECT_EQ (view.chain, juce::Array<int> ({ 5 })) << "shown at once";
    shot = bxtest::snapshot (view);
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (22, 0)), Cell::slot);
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (22, 1)), Cell::add);

    // The pads (or a loaded state) change the chain after the last tick: the add appends to
    // the chain as it is now, and keeps the entry the view had not seen yet.
    rig.setChain ({ 5, 7, 8 });
    rig.engine().currentPattern.store (70);      // clamped
    rig.clickCell (bxui::SongView::chainTop, 1); // the add cell as drawn
    EXPECT_EQ (rig.chain(), (std::vector<int> { 5, 7, 8, 63 }));
    EXPECT_EQ (view.chain.size(), 4);

    // The same with a chain filled to 32 since: nothing is appended or overwritten.
    rig.setChain (range (0, 31));
    rig.root->refreshAll();
    rig.setChain (range (10, 32));
    rig.clickCell (bxui::SongView::chainTop, 31);
    EXPECT_EQ (rig.chain(), range (10, 32));
}

TEST (SongView, FullRowsDrawNoAddCellAndAClickAtItsPlaceDoesNothing)
{
    SongRig rig;
    rig.setChain (range (0, 32));
    Slots full;
    for (int i = 0; i < 32; ++i)
        full.push_back ({ i, 1 + i % 16 });
    rig.setSong (0, full);
    rig.root->refreshAll();
    auto& view = rig.view();
    const auto shot = bxtest::snapshot (view);
    bxtest::keepShot (shot, "song-view-full");
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (22, 31)), Cell::slot);
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (172, 31)), Cell::slot);
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (172, 32)), Cell::none) << "no add cell past a full song";

    rig.clickCell (bxui::SongView::chainTop, 32); // where a 33rd chain cell would be
    rig.clickCell (bxui::SongView::songTop, 32);  // and a 33rd song cell, cut by the view's edge
    EXPECT_EQ (rig.chain(), range (0, 32));
    EXPECT_EQ (rig.slotsOf (0), full);

    // A song that filled up after the last tick takes no 33rd slot either.
    full.pop_back();
    rig.setSong (1, full);
    rig.engine().currentSong.store (1);
    rig.root->refreshAll();
    full.push_back ({ 40, 3 });
    rig.setSong (1, full);
    rig.clickCell (bxui::SongView::songTop, 31);
    EXPECT_EQ (rig.slotsOf (1), full);

    // A click on no cell (a title, the gap) does nothing.
    rig.setChain ({ 1 });
    rig.setSong (1, {});
    rig.root->refreshAll();
    for (const auto p : { juce::Point<int> (40, 10), juce::Point<int> (40, 160), juce::Point<int> (84, 190), juce::Point<int> (600, 290) })
        rig.clickView (p);
    EXPECT_EQ (rig.chain(), (std::vector<int> { 1 }));
    EXPECT_TRUE (rig.slotsOf (1).empty());
}

TEST (SongView, AddAppendsTheCurrentPatternToTheCurrentSongOnceARepeat)
{
    SongRig rig;
    rig.engine().currentSong.store (2);
    rig.setSong (2, { { 0, 4 }, { 1, 1 } });
    rig.engine().currentPattern.store (9);
    rig.root->refreshAll();
    rig.clickCell (bxui::SongView::songTop, 2);
    EXPECT_EQ (rig.slotsOf (2), (Slots { { 0, 4 }, { 1, 1 }, { 9, 1 } }));
    EXPECT_EQ (rig.view().song.length, 3) << "shown at once";
    EXPECT_EQ (rig.slotsOf (0).size(), 4u) << "the new project's song 0 is untouched";
}

TEST (SongView, ChainMenuOffersEveryPatternAndRemoveAndWritesTheChainAsItIsNow)
{
    SongRig rig;
    rig.setChain ({ 0, 1, 2 });
    rig.root->refreshAll();
    auto& view = rig.view();

    const auto menu = view.buildChainMenu (1);
    const auto top = bxtest::entries (menu);
    ASSERT_EQ (top.size(), 2u);
    EXPECT_EQ (top[0].text, "Pattern");
    EXPECT_EQ (top[1].id, 1);
    EXPECT_EQ (top[1].text, "Remove from the chain");
    const auto subs = submenus (menu);
    ASSERT_EQ (subs.size(), 1u);
    const auto& patterns = subs[0];
    ASSERT_EQ (patterns.size(), 64u);
    for (int p = 0; p < 64; ++p)
    {
        EXPECT_EQ (patterns[(size_t) p].id, 100 + p);
        EXPECT_EQ (patterns[(size_t) p].text, "Pattern " + juce::String (p + 1));
        EXPECT_EQ (patterns[(size_t) p].ticked, p == 1) << p;
    }

    // The chain changes while the menu is open: the result edits entry i of the chain as it is.
    rig.setChain ({ 7, 8, 9, 10 });
    view.handleChainMenuResult (1, 163); // the last pattern
    EXPECT_EQ (rig.chain(), (std::vector<int> { 7, 63, 9, 10 }));
    EXPECT_EQ (view.chain.size(), 4) << "refreshed after the edit";
    view.handleChainMenuResult (0, 1);
    EXPECT_EQ (rig.chain(), (std::vector<int> { 63, 9, 10 }));

    // Dismissed, an unknown id, or an entry the chain no longer has: nothing.
    for (const auto& [entry, result] : std::vector<std::pair<int, int>> { { 0, 0 }, { 0, 99 }, { 0, 164 }, { 0, 250 }, { 3, 1 }, { 5, 120 } })
    {
        view.handleChainMenuResult (entry, result);
        EXPECT_EQ (rig.chain(), (std::vector<int> { 63, 9, 10 })) << entry << " " << result;
    }
}

TEST (SongView, SongMenuSetsPatternAndRepeatsOrRemovesOnTheSongAsItIsNow)
{
    SongRig rig;
    rig.engine().currentSong.store (3);
    rig.setSong (3, { { 4, 2 }, { 5, 1 }, { 6, 3 } });
    rig.root->refreshAll();
    auto& view = rig.view();

    const auto menu = view.buildSongMenu (2);
    const auto top = bxtest::entries (menu);
    ASSERT_EQ (top.size(), 3u);
    EXPECT_EQ (top[0].text, "Pattern");
    EXPECT_EQ (top[1].text, "Repeats");
    EXPECT_EQ (top[2].id, 1);
    EXPECT_EQ (top[2].text, "Remove from the song");
    const auto subs = submenus (menu);
    ASSERT_EQ (subs.size(), 2u);
    ASSERT_EQ (subs[0].size(), 64u);
    EXPECT_TRUE (subs[0][6].ticked);
    EXPECT_EQ (subs[0][6].id, 106);
    ASSERT_EQ (subs[1].size(), 16u);
    for (int n = 1; n <= 16; ++n)
    {
        EXPECT_EQ (subs[1][(size_t) n - 1].id, 200 + n);
        EXPECT_EQ (subs[1][(size_t) n - 1].text, "x" + juce::String (n));
        EXPECT_EQ (subs[1][(size_t) n - 1].ticked, n == 3);
    }

    view.handleSongMenuResult (3, 2, 216); // the last repeats item
    view.handleSongMenuResult (3, 1, 163); // the last pattern item
    EXPECT_EQ (rig.slotsOf (3), (Slots { { 4, 2 }, { 63, 1 }, { 6, 16 } }));
    EXPECT_EQ (view.song.slots[2].repeats, 16) << "refreshed after the edit";

    // Removing slot 0 moves the others down.
    view.handleSongMenuResult (3, 0, 1);
    EXPECT_EQ (rig.slotsOf (3), (Slots { { 63, 1 }, { 6, 16 } }));

    // The song shrank while a menu for its last slot was open: nothing.
    view.handleSongMenuResult (3, 2, 205);
    view.handleSongMenuResult (3, 2, 1);
    EXPECT_EQ (rig.slotsOf (3), (Slots { { 63, 1 }, { 6, 16 } }));

    // The song grew or changed instead: the slot is edited as it is now.
    rig.setSong (3, { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 1 } });
    view.handleSongMenuResult (3, 3, 202);
    EXPECT_EQ (rig.slotsOf (3), (Slots { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 2 } }));

    // The menu edits the song that was current at the click, even after the selector moved on.
    rig.engine().currentSong.store (0);
    view.handleSongMenuResult (3, 0, 110);
    EXPECT_EQ (rig.song (3).slots[0].pattern, 10);
    EXPECT_EQ (rig.slotsOf (0).size(), 4u);

    // Dismissed and unknown ids change nothing.
    const auto before = rig.slotsOf (3);
    for (int r : { 0, 2, 99, 164, 200, 217, 300 })
        view.handleSongMenuResult (3, 0, r);
    EXPECT_EQ (rig.slotsOf (3), before);
}

TEST (SongPage, ClearSongEmptiesTheCurrentSongAndClearChainTheChain)
{
    SongRig rig;
    rig.setChain ({ 3, 4, 5 });
    rig.engine().currentSong.store (6);
    rig.setSong (6, { { 8, 2 }, { 9, 5 } });
    rig.setSong (7, { { 1, 1 } });
    rig.engine().isPlaying.store (true);
    rig.root->refreshAll();

    rig.press (rig.button (1)); // CLEAR SONG
    EXPECT_EQ (rig.song (6).length, 0);
    for (const auto& slot : rig.song (6).slots)
    {
        EXPECT_EQ (slot.pattern, 0);
        EXPECT_EQ (slot.repeats, 1);
    }
    EXPECT_EQ (rig.slotsOf (7), (Slots { { 1, 1 } })) << "only the current song";
    EXPECT_EQ (rig.chain(), (std::vector<int> { 3, 4, 5 }));

    rig.press (rig.button (2)); // CLEAR CHAIN, while playing
    EXPECT_EQ (rig.processor.project->chainLength, 0);
    EXPECT_TRUE (rig.chain().empty());
    EXPECT_EQ (rig.view().chain.size(), 3) << "the view shows it at the next tick";

    rig.root->refreshAll();
    const auto shot = bxtest::snapshot (rig.view());
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (22, 0)), Cell::add);
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (22, 1)), Cell::none);
    EXPECT_EQ (cellKind (shot, bxui::SongView::cellBounds (172, 0)), Cell::add);
}

TEST (SongView, ThePlayingMarkFollowsTheArrangementThatPlays)
{
    SongRig rig;
    auto& e = rig.engine();
    const struct
    {
        bool playing, songMode;
        int chainSize, position;
        int markedChain, markedSong; // -1: none
    } cases[] = {
        { true, false, 3, 1, 1, -1 },
        { true, false, 3, 2, 2, -1 },
        { false, false, 3, 1, -1, -1 }, // stopped
        { true, false, 1, 0, -1, -1 },  // a chain of one entry is never marked
        { true, true, 3, 1, -1, 1 },    // song mode: the song's slot
        { true, true, 3, 3, -1, 3 },
        { false, true, 3, 1, -1, -1 },
    };
    rig.setSong (0, { { 0, 1 }, { 1, 2 }, { 2, 1 }, { 3, 1 } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.playing ? "playing" : "stopped") + (c.songMode ? " song" : " chain") + " size "
                      + juce::String (c.chainSize) + " at " + juce::String (c.position));
        rig.setChain (range (10, c.chainSize));
        e.isPlaying.store (c.playing);
        e.songMode.store (c.songMode);
        e.chainPosition.store (c.position);
        rig.root->refreshAll();
        const auto shot = bxtest::snapshot (rig.view());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (isMarked (shot, bxui::SongView::cellBounds (22, i)), i == c.markedChain) << "chain " << i;
            EXPECT_EQ (isMarked (shot, bxui::SongView::cellBounds (172, i)), i == c.markedSong) << "song " << i;
        }
    }

    // The mark moves with the sequencer: one repaint per change, none while nothing changes.
    e.isPlaying.store (true);
    e.songMode.store (false);
    rig.setChain ({ 1, 2, 3 });
    e.chainPosition.store (0);
    rig.root->refreshAll();
    auto& log = bxtest::RepaintLog::on (rig.view());
    rig.view().refresh();
    EXPECT_TRUE (log.areas.empty());
    e.chainPosition.store (1);
    rig.view().refresh();
    rig.view().refresh();
    EXPECT_EQ (log.areas.size(), 1u);
    rig.view().setCachedComponentImage (nullptr);
}

TEST (SongView, RefreshRepaintsOnlyWhenWhatItSummarisesChanged)
{
    SongRig rig;
    auto& e = rig.engine();
    auto& view = rig.view();
    rig.setChain ({ 0, 12 });
    rig.setSong (0, { { 0, 2 }, { 1, 1 } });
    e.currentPattern.store (3);
    rig.root->refreshAll();
    EXPECT_EQ (view.signature, "0,12,|2:0x2,1x1,|0--1p3");

    auto& log = bxtest::RepaintLog::on (view);
    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "chain entry", [&] { rig.setChain ({ 0, 13 }); } },
        { "slot repeats", [&] { rig.song (0).slots[1].repeats = 4; } },
        { "song length", [&] { rig.song (0).length = 1; } },
        { "current song", [&] { e.currentSong.store (9); } },
        { "song mode", [&] { e.songMode.store (true); } },
        { "playing", [&] { e.isPlaying.store (true); } },
        { "current pattern", [&] { e.currentPattern.store (4); } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        log.areas.clear();
        view.refresh();
        EXPECT_TRUE (log.areas.empty()) << "nothing changed";
        change();
        view.refresh();
        ASSERT_EQ (log.areas.size(), 1u);
        EXPECT_EQ (log.areas[0], view.getLocalBounds());
    }
    view.setCachedComponentImage (nullptr);

    // A song beyond the 48 shows the last one.
    e.currentSong.store (60);
    view.refresh();
    EXPECT_EQ (view.shownSong, 47);
}

TEST (SongView, HelpTextFollowsTheRowUnderTheMouse)
{
    SongRig rig;
    auto& view = rig.view();
    const auto moveTo = [&view] (float y) {
        view.mouseMove (bxtest::mouseAt (view, { 300.0f, y }, juce::ModifierKeys()));
        return view.getProperties()["help"].toString();
    };
    EXPECT_EQ (view.getProperties()["help"].toString(), bxui::SongView::chainHelp) << "before any move";
    EXPECT_EQ (moveTo (149.0f), "Chain: click + ADD to append the current pattern. Click a slot to change or remove it.");
    EXPECT_EQ (moveTo (150.0f), "Song: click + ADD to append the current pattern. Click a slot to set its pattern and repeats, or remove it.");
    EXPECT_EQ (moveTo (20.0f), bxui::SongView::chainHelp);

    // The faceplate's help strip shows it.
    view.mouseMove (bxtest::mouseAt (view, { 300.0f, 200.0f }, juce::ModifierKeys()));
    rig.root->updateHelp (&view);
    EXPECT_EQ (rig.root->helpText, bxui::SongView::songHelp);
}

TEST (SongView, MenusUseTheFaceplateLookAndALateResultAfterTheEditorIsGoneDoesNothing)
{
    SongRig rig;
    rig.setChain ({ 2, 3 });
    rig.setSong (0, { { 1, 1 } });
    rig.root->refreshAll();
    auto& view = rig.view();
    EXPECT_EQ (bxui::popupLookOf (view), &rig.root->look);

    auto lateChain = bxui::whileAlive (view, [&view] (int r) { view.handleChainMenuResult (0, r); });
    auto lateSong = bxui::whileAlive (view, [&view] (int r) { view.handleSongMenuResult (0, 0, r); });
    rig.root.reset(); // the editor closes while a menu is open
    lateChain (1);
    lateSong (1);
    EXPECT_EQ (rig.chain(), (std::vector<int> { 2, 3 }));
    EXPECT_EQ (rig.slotsOf (0), (Slots { { 1, 1 } }));
}

TEST (SongPage, RendersTheChainAndASongOverTheFaceplate)
{
    SongRig rig;
    auto& e = rig.engine();
    rig.setChain ({ 0, 1, 0, 2, 3 });
    Slots slots;
    for (int i = 0; i < 20; ++i)
        slots.push_back ({ (i * 5) % 12, 1 + (i % 4 == 0 ? 3 : i % 3) });
    rig.setSong (0, slots);
    rig.setSong (1, { { 4, 2 }, { 5, 1 }, { 63, 16 } });
    e.isPlaying.store (true);
    e.songMode.store (true);
    e.chainPosition.store (17);
    rig.root->refreshAll();

    const auto face = bxtest::snapshot (*rig.root);
    bxtest::keepShot (face, "song-page-faceplate");
    bxtest::keepShot (bxtest::snapshot (rig.view()), "song-page-view");

    // The view at (6, 4) of the page at (10, 40) of the host at (20, 46).
    const auto inRoot = [] (juce::Rectangle<int> r) { return r.translated (36, 90); };
    using V = bxui::SongView;
    EXPECT_EQ (cellKind (face, inRoot (V::cellBounds (V::chainTop, 4))), Cell::slot);
    EXPECT_EQ (cellKind (face, inRoot (V::cellBounds (V::chainTop, 5))), Cell::add);
    EXPECT_EQ (cellKind (face, inRoot (V::cellBounds (V::songTop, 19))), Cell::slot);
    EXPECT_EQ (cellKind (face, inRoot (V::cellBounds (V::songTop, 20))), Cell::add);
    EXPECT_TRUE (isMarked (face, inRoot (V::cellBounds (V::songTop, 17))));
    EXPECT_GT (bxtest::countNear (face, inRoot (V::cellBounds (V::songTop, 3)).removeFromBottom (18), bxui::colours::amber, 60), 10)
        << "the repeats caption";

    // Another song, stopped and in chain mode.
    e.isPlaying.store (false);
    e.songMode.store (false);
    e.currentSong.store (1);
    rig.root->refreshAll();
    bxtest::keepShot (bxtest::snapshot (*rig.root), "song-page-song2");
    EXPECT_EQ (rig.view().song.length, 3);
}
