// The pad grid: hit-testing, steps and paint-drag, picking, pattern / kit / song selection, the
// pattern and kit menus, the content scan, state signatures and the drawing of every mode.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/PadGrid.h"

#include <cstring>
#include <set>

namespace
{
using bxui::PadGrid;

// The faceplate with a counted change callback and an empty current pattern.
struct PadRig : bxtest::FaceplateRig
{
    // Starts from a cleared pattern 1, so a test sets the steps it needs. The callback is wrapped
    // first, then the slot is cleared, then everything is refreshed, because ctx.trackCache would
    // otherwise still hold the steps from before the clear.
    PadRig()
    {
        // The callback already on the grid is copied before onChange is replaced, and the new
        // lambda holds that copy by value. Calling grid().onChange from inside the lambda instead
        // would make it call itself without end.
        auto forward = grid().onChange;
        grid().onChange = [this, forward] {
            ++changes;
            if (forward)
                forward();
        };
        {
            // Project data is written under modelLock. The inner braces release it before
            // refreshAll runs; juce::SpinLock is not re-entrant, so a refresh that took the same
            // lock on this thread would spin forever.
            const juce::SpinLock::ScopedLockType lock (engine().modelLock);
            bxui::clearPatternSlot (0, *processor.project);
        }
        root->refreshAll();
    }

    // Reaches into root, so it must not be called once a test has reset root.
    PadGrid& grid() { return root->pads; }
    bx::Pattern& pattern (int n) { return processor.project->patterns[n]; }
    juce::Point<float> centre (int pad) { return grid().padBounds (pad).getCentre(); }

    // Calls mouseDown directly, with the pad's centre as both the event position and the press
    // position. No mouseUp is sent, so a stroke begun here stays open until another press decides
    // anew.
    void press (int pad, juce::ModifierKeys modifiers = bxtest::leftButton)
    {
        grid().mouseDown (bxtest::mouseAt (grid(), centre (pad), modifiers, centre (pad)));
    }
    // The first point is where the pointer is now, the second where the button went down. The
    // event carries the left button whatever button the press used.
    void dragTo (juce::Point<float> at, juce::Point<float> down)
    {
        grid().mouseDrag (bxtest::mouseAt (grid(), at, bxtest::leftButton, down));
    }
    // Tests that write ctx().padMode themselves skip the refresh done here and have to tick before
    // they look at the grid's stored state.
    void setMode (int mode)
    {
        ctx().padMode = mode;
        root->refreshAll();
    }
    // One tick is one refreshAll. No timer is involved, so blink phases and scan intervals can be
    // counted exactly.
    void ticks (int count)
    {
        for (int i = 0; i < count; ++i)
            root->refreshAll();
    }
    // Computed from the current state at the moment of the call. grid().padState, in contrast,
    // holds the values stored by the last refresh, and the tests compare the two.
    std::array<juce::int64, PadGrid::numPads> signatures()
    {
        std::array<juce::int64, PadGrid::numPads> s {};
        for (int n = 0; n < PadGrid::numPads; ++n)
            s[(size_t) n] = grid().signature (n);
        return s;
    }
    // The faceplate around the pads, as a producer sees them.
    juce::Image padPanelShot() { return root->createComponentSnapshot ({ 20, 532, 1008, 260 }, true, 1.0f); }

    // Goes up before the forwarded callback runs. A click that relies on the next tick leaves it
    // alone, so it tells an immediate refresh from a delayed one.
    int changes = 0;
};

// Both flags are needed: Alt is a modifier on an ordinary left click, not a button of its own.
const juce::ModifierKeys altLeft = bxtest::mods (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);

using bxtest::near;

// The centre of pad n's light bar, in the grid's pixels.
juce::Point<int> lightAt (PadGrid& grid, int pad)
{
    // The sampled row lies 6.5 + 2.5 = 9 pixels below the pad's top. For pad 17, whose bounds are
    // (65, 64, 56, 55), this gives (93, 73).
    const auto r = grid.padBounds (pad);
    return { juce::roundToInt (r.getCentreX()), juce::roundToInt (r.getY() + 6.5f + 2.5f) };
}

// Returns a pointer into the vector it was given, or null when no entry matches. A temporary
// vector works as long as the pointer is used within the same full expression. Separators are
// skipped, since they could share an id with a real entry.
const bxtest::MenuEntry* entryWithId (const std::vector<bxtest::MenuEntry>& menu, int id)
{
    for (const auto& e : menu)
        if (e.id == id && ! e.separator)
            return &e;
    return nullptr;
}
} // namespace

TEST (PadGrid, HitTestingSplitsTheGridIntoSixteenByFour)
{
    PadRig rig;
    auto& grid = rig.grid();
    // The cases below depend on this size: 992 / 16 columns gives cells 62 wide and 244 / 4 rows
    // gives cells 61 high. ASSERT stops the test here if the layout differs.
    ASSERT_EQ (grid.getBounds(), juce::Rectangle<int> (28, 540, 992, 244));
    struct Case
    {
        int x, y, pad;
    };
    // Points on both sides of the cell borders and just off each edge. For 500, 130 the column is
    // 500 / 62 = 8 and the row 130 / 61 = 2, so the pad is 2 * 16 + 8 = 40. Right and bottom edges
    // are exclusive: 992 and 244 are already outside and give -1.
    const Case cases[] = {
        { 0, 0, 0 },
        { 61, 60, 0 },
        { 62, 0, 1 },
        { 991, 0, 15 },
        { 0, 61, 16 },
        { 0, 243, 48 },
        { 991, 243, 63 },
        { 500, 130, 40 },
        { -1, 10, -1 },
        { 10, -1, -1 },
        { 992, 10, -1 },
        { 10, 244, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (grid.padAt (c.x, c.y), c.pad) << c.x << ", " << c.y;

    // Cells of 62 x 61; each pad is its cell inset by 3.
    EXPECT_EQ (grid.cellBounds (17), juce::Rectangle<float> (62.0f, 61.0f, 62.0f, 61.0f));
    // Pad 17 is column 1, row 1. Its cell starts at 62, 61, so the inset puts the pad at 65, 64
    // with a size of 62 - 6 by 61 - 6.
    EXPECT_EQ (grid.padBounds (17), juce::Rectangle<float> (65.0f, 64.0f, 56.0f, 55.0f));

    // A one-pixel grid has cells far smaller than the 6 pixels the inset takes from each
    // dimension. padBounds has to end up empty there, while padAt must still give a valid pad for
    // the single pixel.
    PadGrid tiny (&rig.ctx());
    tiny.setBounds (0, 0, 1, 1);
    EXPECT_EQ (tiny.padAt (0, 0), 0);
    EXPECT_TRUE (tiny.padBounds (5).isEmpty()) << "no negative sizes";
}

TEST (PadGrid, ClicksSwitchStepsAndADragPaintsOneState)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    // Steps 3 and 4 are off but differ in velocity, so switching them on shows both cases: 0 is
    // replaced by 100, 57 stays.
    rig.projectStep (3).velocity = 0;
    rig.projectStep (4).velocity = 57;
    rig.root->refreshAll();

    rig.press (3);
    EXPECT_EQ (rig.projectStep (3).trig, 1);
    EXPECT_EQ (rig.projectStep (3).velocity, 100) << "a step without velocity gets 100";
    // No tick has run since the press, so the click itself must have written the cached copy as
    // well as the project.
    EXPECT_EQ (ctx.trackCache.steps[3].velocity, 100) << "and the cached copy with it";
    rig.press (4);
    EXPECT_EQ (rig.projectStep (4).velocity, 57) << "a set velocity is kept";
    rig.press (4);
    EXPECT_EQ (rig.projectStep (4).trig, 0);
    EXPECT_EQ (rig.changes, 0) << "the next tick shows a step; no refresh of everything";

    // A stroke from step 1 over 2, 3 (already on) and 4 switches them all on.
    const auto down = rig.centre (0);
    // The press decides the state for the whole stroke. Step 0 was off, so the stroke switches on.
    rig.press (0);
    // Pads 2 and 3 are crossed twice on purpose. If a drag toggled instead of painting one state,
    // step 2 would be off again after the second pass.
    for (int pad : { 1, 2, 3, 2, 3 })
        rig.dragTo (rig.centre (pad), down);
    rig.dragTo ({ -20.0f, 10.0f }, down); // off the grid: nothing
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ (rig.projectStep (s).trig, 1) << s;
    EXPECT_EQ (rig.projectStep (4).trig, 0);

    // A stroke that starts on a step that is on switches steps off; across rows too.
    rig.press (1);
    // Step 1 was on, so this stroke switches off. Step 17 is already off and must stay off, which
    // a toggling drag would get wrong. It sits directly below step 1, in the second row.
    rig.dragTo (rig.centre (17), rig.centre (1));
    rig.dragTo (rig.centre (2), rig.centre (1));
    EXPECT_EQ (rig.projectStep (1).trig, 0);
    EXPECT_EQ (rig.projectStep (2).trig, 0);
    EXPECT_EQ (rig.projectStep (17).trig, 0);
    EXPECT_EQ (rig.projectStep (0).trig, 1);
    EXPECT_EQ (rig.projectStep (3).trig, 1);

    // A pick ends the stroke: dragging afterwards paints nothing.
    rig.press (10, bxtest::rightButton);
    // With no mouseUp sent, the stroke from the earlier press would still be open here if the pick
    // did not close it, and the drag that follows would paint step 11.
    EXPECT_FALSE (rig.grid().painting);
    rig.dragTo (rig.centre (11), rig.centre (10));
    EXPECT_EQ (rig.projectStep (11).trig, 0);

    // Outside step mode a drag paints nothing either.
    rig.press (20);
    // The mode changes in the middle of a stroke, between press and drag, so mouseDrag has to
    // check the mode itself and cannot rely on the press having done so.
    rig.setMode (PadGrid::patternMode);
    rig.dragTo (rig.centre (21), rig.centre (20));
    EXPECT_EQ (rig.projectStep (21).trig, 0);
}

TEST (PadGrid, SwitchingOnAStepPastTheLengthSaysSo)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    // Pads count from 0 and the messages from 1. With a length of 16, pads 0 to 15 are inside the
    // track; pad 19 is step 20 and lies outside.
    ASSERT_EQ (ctx.trackCache.length, 16);
    rig.press (19);
    EXPECT_EQ (ctx.message, "Step 20 is past this track's length (16). Raise LENGTH on the SEQUENCER page to hear it.");
    EXPECT_EQ (rig.projectStep (19).trig, 1) << "it is switched on all the same";

    // The message is emptied first, so that an empty string afterwards proves the second press
    // posted nothing.
    ctx.message = {};
    rig.press (19);
    EXPECT_EQ (rig.projectStep (19).trig, 0);
    EXPECT_TRUE (ctx.message.isEmpty()) << "switching it off says nothing";
    // Pad 15 is the last one inside a length of 16, the border case for an off-by-one in the
    // length check.
    rig.press (15);
    EXPECT_TRUE (ctx.message.isEmpty()) << "step 16 lies inside";
}

TEST (PadGrid, PickingAStepAndLettingGo)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    struct Case
    {
        const char* how;
        juce::ModifierKeys modifiers;
        bool altLatched;
    };
    // Four ways to ask for a pick. In the last one the click is a plain left click and the latch
    // in ctx.alt alone turns it into a pick.
    const Case cases[] = {
        { "right button", bxtest::rightButton, false },
        { "shift", bxtest::shiftLeft, false },
        { "alt", altLeft, false },
        { "ALT latched", bxtest::leftButton, true },
    };
    for (const auto& c : cases)
    {
        ctx.alt = c.altLatched;
        // The counter runs on through all the cases, so each one compares with its own starting
        // value instead of a fixed number.
        const int changes = rig.changes;
        rig.press (5, c.modifiers);
        EXPECT_EQ (ctx.pickedStep, 5) << c.how;
        EXPECT_EQ (rig.changes, changes + 1) << c.how << ": everything refreshes at once";
        EXPECT_EQ (rig.projectStep (5).trig, 0) << c.how << ": a pick switches nothing";
        EXPECT_TRUE (rig.grid().padLook (5).picked);
        // The first press set pickedStep to 5. Pressing the picked step again is the way to let
        // go, so the value returns to -1, which means no pick.
        rig.press (5, c.modifiers);
        EXPECT_EQ (ctx.pickedStep, -1) << c.how << ": picking it again lets go";
    }
    // The latch is released so that the right button alone makes the two picks below.
    ctx.alt = false;
    rig.press (5, bxtest::rightButton);
    rig.press (9, bxtest::rightButton);
    EXPECT_EQ (ctx.pickedStep, 9) << "another step moves the pick";
}

TEST (PadGrid, PatternPadsSelectAtOnceWhenStoppedAndQueueWhilePlaying)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    auto& engine = rig.engine();
    rig.setMode (PadGrid::patternMode);

    // A pick left over from step mode is planted here to show that selecting a pattern drops it.
    // The picked step belonged to the pattern being left.
    ctx.pickedStep = 4;
    rig.press (4);
    EXPECT_EQ (engine.currentPattern.load(), 4);
    EXPECT_EQ (engine.queuedPattern.load(), -1);
    EXPECT_EQ (ctx.message, "Pattern 5");
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (rig.changes, 0) << "the next tick shows it";
    rig.ticks (1);
    EXPECT_EQ (rig.grid().padLook (4).colour, bxui::colours::accent);
    EXPECT_TRUE (rig.grid().padLook (4).lit);

    // The playing flag is set directly. From here on a press must write queuedPattern and leave
    // currentPattern alone.
    engine.isPlaying.store (true);
    ctx.message = {};
    rig.press (9);
    EXPECT_EQ (engine.currentPattern.load(), 4) << "playing: the current one plays on";
    EXPECT_EQ (engine.queuedPattern.load(), 9);
    EXPECT_EQ (ctx.message, "Pattern 10");

    // The queued pad blinks in the lock colour, flipping every five ticks.
    std::vector<bool> phases;
    // Twenty ticks cover two full blink periods of ten. The phase at the start does not matter,
    // because the check further down compares each tick with the one five before it.
    for (int i = 0; i < 20; ++i)
    {
        rig.ticks (1);
        const auto look = rig.grid().padLook (9);
        EXPECT_EQ (look.colour, bxui::colours::lock);
        EXPECT_FLOAT_EQ (look.level, look.lit ? 1.0f : 0.25f);
        // The blink phase is part of what the pad shows, so the state stored by the tick must
        // agree with the signature on every tick. A mismatch would mean that a flip was not taken
        // into account by the refresh.
        EXPECT_EQ (rig.grid().padState[9], rig.grid().signature (9));
        phases.push_back (look.lit);
    }
    // A flip every five ticks means that tick i always has the opposite phase of tick i - 5. If
    // the light changes at tick 3, it changes again at 8, 13 and 18.
    for (size_t i = 5; i < phases.size(); ++i)
        EXPECT_EQ (phases[i], ! phases[i - 5]) << i;

    // Once the sequencer has switched, the pad is simply current.
    engine.currentPattern.store (9);
    // The test takes the sequencer's part by writing both values itself: the queued pattern
    // becomes current and the queue goes back to -1.
    engine.queuedPattern.store (-1);
    rig.ticks (1);
    EXPECT_EQ (rig.grid().padLook (9).colour, bxui::colours::accent);
    EXPECT_FALSE (rig.grid().padLook (4).lit);
}

TEST (PadGrid, PatternMenuCopiesPastesClearsAndChains)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    auto& grid = rig.grid();
    auto& processor = rig.processor;

    auto menu = bxtest::entries (grid.buildPatternMenu (6));
    ASSERT_FALSE (menu.empty());
    EXPECT_EQ (menu[0].text, "Pattern 7");
    // The header carries id 0, the same value that a dismissed menu hands back, so the items that
    // act have to start at 1.
    EXPECT_EQ ((bxtest::ids (grid.buildPatternMenu (6))), (std::vector<int> { 0, 1, 2, 3, 4, 5 })) << "header first";
    EXPECT_EQ (entryWithId (menu, PadGrid::pastePatternItem)->text, "Paste");
    EXPECT_FALSE (entryWithId (menu, PadGrid::pastePatternItem)->enabled) << "nothing copied yet";
    EXPECT_TRUE (entryWithId (menu, PadGrid::copyPatternItem)->enabled);
    EXPECT_EQ (entryWithId (menu, PadGrid::addToChainItem)->text, "Add to the chain");
    EXPECT_EQ (entryWithId (menu, PadGrid::clearChainItem)->text, "Clear the chain");

    // Copy pattern 2 (a starter beat) onto pattern 31, then clear pattern 2.
    const auto source = rig.pattern (1);
    // The last argument is the project generation the menu was opened on. Passing the current one
    // makes the result count as coming from a menu on this project.
    grid.handlePatternMenuResult (1, PadGrid::copyPatternItem, ctx.projectGeneration());
    EXPECT_TRUE (entryWithId (bxtest::entries (grid.buildPatternMenu (6)), PadGrid::pastePatternItem)->enabled);
    grid.handlePatternMenuResult (30, PadGrid::pastePatternItem, ctx.projectGeneration());
    EXPECT_EQ (std::memcmp (&rig.pattern (30), &source, sizeof (bx::Pattern)), 0);
    // The source is cleared after the paste. Pattern 31 still having content afterwards shows that
    // the paste made a copy of its own.
    grid.handlePatternMenuResult (1, PadGrid::clearPatternItem, ctx.projectGeneration());
    EXPECT_FALSE (PadGrid::scanPattern (ctx, 1));
    EXPECT_TRUE (PadGrid::scanPattern (ctx, 30));

    // Clearing the current pattern reaches the cached track at once.
    rig.projectStep (2).trig = 1;
    // This refresh brings step 2 into the cache as 1. Without it the 0 checked below could be a
    // value the cache had all along.
    rig.root->refreshAll();
    grid.handlePatternMenuResult (0, PadGrid::clearPatternItem, ctx.projectGeneration());
    EXPECT_EQ (ctx.trackCache.steps[2].trig, 0);

    // The chain: an empty chain starts with the current pattern.
    rig.engine().currentPattern.store (2);
    // Pattern 2 is current and the chain is empty, so adding 7 gives 2, 7. With the chain no
    // longer empty, the next addition appends 11 and nothing else.
    grid.handlePatternMenuResult (7, PadGrid::addToChainItem, ctx.projectGeneration());
    EXPECT_EQ (processor.getChain(), (juce::Array<int> { 2, 7 }));
    EXPECT_EQ (ctx.message, "Chain: 2 patterns");
    grid.handlePatternMenuResult (11, PadGrid::addToChainItem, ctx.projectGeneration());
    EXPECT_EQ (processor.getChain(), (juce::Array<int> { 2, 7, 11 }));
    EXPECT_EQ (ctx.message, "Chain: 3 patterns");

    // Fills the chain to its limit with patterns 0 to 4 over and over. Pattern 40 is not among
    // them, so it could not slip in unnoticed. The message is posted even though nothing was
    // added.
    juce::Array<int> full;
    for (int i = 0; i < bx::kMaxSongSlots; ++i)
        full.add (i % 5);
    processor.setChain (full);
    grid.handlePatternMenuResult (40, PadGrid::addToChainItem, ctx.projectGeneration());
    EXPECT_EQ (processor.getChain(), full) << "a chain of 32 stays at 32";
    EXPECT_EQ (ctx.message, "Chain: 32 patterns");

    grid.handlePatternMenuResult (40, PadGrid::clearChainItem, ctx.projectGeneration());
    EXPECT_TRUE (processor.getChain().isEmpty());

    // A dismissed menu changes nothing but still re-reads the track.
    rig.projectStep (6).trig = 1;
    // The step was written straight to the project, so the cache is stale until something
    // refreshes it. Result 0 takes no action but still has to do that refresh.
    grid.handlePatternMenuResult (3, 0, ctx.projectGeneration());
    EXPECT_EQ (ctx.trackCache.steps[6].trig, 1);
    EXPECT_TRUE (processor.getChain().isEmpty());
}

TEST (PadGrid, ClearPatternSlotWritesAnEmptyPatternOverOneSlot)
{
    // A project holds 64 patterns with 64 steps in each track, so it lives on the heap and not on
    // the test's stack.
    auto project = std::make_unique<bx::Project>();
    // Three adjacent slots get the same content. Step 60 lies past the track length of 40, so a
    // clear that stopped at the length would leave its lock and note behind.
    for (int p : { 8, 9, 10 })
    {
        auto& pattern = project->patterns[p];
        pattern.length = 48;
        for (auto& track : pattern.tracks)
        {
            track.length = 40;
            track.speed = 2;
            track.playMode = 3;
            track.steps[5].trig = 1;
            track.steps[5].velocity = 20;
            track.steps[60].lockCount = 1;
            track.steps[60].note = 7;
        }
    }
    // Patterns 8 and 10 were filled alike, so this one copy serves as the expected content of both
    // neighbours.
    const auto neighbour = project->patterns[8];
    bxui::clearPatternSlot (9, *project);

    const bx::Pattern fresh {};
    // Comparing the raw bytes covers each field at once, including those the test does not name.
    // The three checks that follow pin down some defaults, which the comparison alone would not
    // do.
    EXPECT_EQ (std::memcmp (&project->patterns[9], &fresh, sizeof (bx::Pattern)), 0);
    EXPECT_EQ (project->patterns[9].length, 16);
    EXPECT_EQ (project->patterns[9].tracks[7].speed, 4);
    EXPECT_EQ (project->patterns[9].tracks[7].playMode, 0);
    EXPECT_EQ (std::memcmp (&project->patterns[8], &neighbour, sizeof (bx::Pattern)), 0);
    EXPECT_EQ (std::memcmp (&project->patterns[10], &neighbour, sizeof (bx::Pattern)), 0);

    project->patterns[63].length = 5;
    // Index 70 is limited to 63, the last slot. Pattern 63 was given a length of 5 beforehand, so
    // going back to 16 shows that this slot was the one cleared.
    bxui::clearPatternSlot (70, *project);
    EXPECT_EQ (project->patterns[63].length, 16) << "an index past the end clears the last pattern";
}

TEST (PadGrid, TheContentScanFindsStepsAndLocksAnywhere)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    {
        // The starter beats count as content, so all 64 slots are emptied first; otherwise they
        // would show up beside the patterns set below.
        const juce::SpinLock::ScopedLockType lock (rig.engine().modelLock);
        for (int p = 0; p < bx::kNumPatterns; ++p)
            bxui::clearPatternSlot (p, *rig.processor.project);
    }
    rig.pattern (41).tracks[7].steps[63].trig = 1;      // the very last step
    rig.pattern (42).tracks[7].steps[63].lockCount = 1; // a trigless lock
    rig.pattern (43).tracks[3].steps[10].velocity = 30; // edited but off
    rig.pattern (43).tracks[3].steps[11].note = 5;
    rig.pattern (43).tracks[3].steps[12].microTiming = 4;
    rig.pattern (44).tracks[0].steps[40].trig = 1; // past the track's length
    rig.pattern (45).tracks[0].steps[0].trig = 1;  // the very first step
    // Pattern 43 is left out on purpose. It has an edited velocity, note and micro-timing but
    // neither a trig nor a lock, and the scan counts just those two.
    const std::set<int> withContent { 41, 42, 44, 45 };
    for (int p = 0; p < bx::kNumPatterns; ++p)
        EXPECT_EQ (PadGrid::scanPattern (ctx, p), withContent.count (p) == 1) << p;

    // Never in step mode: there the grid reads the cached track only.
    rig.ticks (12);
    // Twelve ticks are twice the six within which an edit has to show in pattern mode, so a scan
    // running in step mode would have set these flags by now.
    for (int p : withContent)
        EXPECT_FALSE (rig.grid().hasContent[(size_t) p]);

    // Pattern 3 is in the chain twice. The grid keeps one flag for each pattern, so repeats make
    // no difference.
    rig.processor.setChain ({ 3, 44, 3 });
    // The single refresh in setMode has to be enough: a change of mode scans at once instead of
    // waiting for the next interval.
    rig.setMode (PadGrid::patternMode);
    for (int p = 0; p < bx::kNumPatterns; ++p)
    {
        EXPECT_EQ (rig.grid().hasContent[(size_t) p], withContent.count (p) == 1) << p;
        EXPECT_EQ (rig.grid().inChain[(size_t) p], p == 3 || p == 44) << p;
    }
    EXPECT_EQ (rig.grid().padLook (44).caption, "CHAIN");
    EXPECT_TRUE (rig.grid().padLook (44).dot);
    // Pattern 45 has content but is not in the chain, so its pad has no caption. Pattern 44 has
    // both, and the chain is what its caption names.
    EXPECT_EQ (rig.grid().padLook (45).caption, "");
    EXPECT_EQ (rig.grid().padLook (46).caption, "EMPTY");
    EXPECT_FLOAT_EQ (rig.grid().padLook (45).level, 0.35f);

    // Edits show within six ticks.
    rig.pattern (46).tracks[2].steps[2].trig = 1;
    // The mode stays the same here, so both edits have to be found by the regular scan and not by
    // the one a mode change brings.
    rig.processor.setChain ({});
    rig.ticks (6);
    EXPECT_TRUE (rig.grid().hasContent[46]);
    EXPECT_FALSE (rig.grid().inChain[44]);

    // Song mode: songs with slots; pads from 48 on stand for no song.
    rig.processor.project->songs[5].length = 2;
    // The same flags now describe songs. A song counts as filled when its length is above 0, which
    // is why setting the length alone is enough.
    rig.setMode (PadGrid::songMode);
    EXPECT_TRUE (rig.grid().hasContent[0]) << "the starter song";
    EXPECT_TRUE (rig.grid().hasContent[5]);
    EXPECT_FALSE (rig.grid().hasContent[6]);
    EXPECT_FALSE (rig.grid().inChain[3]) << "the chain shows in pattern mode only";
    // There are fewer songs than pads. Flags left over from pattern mode would show here if the
    // scan did not also reset the pads that have no song.
    for (int n = bx::kNumSongs; n < PadGrid::numPads; ++n)
        EXPECT_FALSE (rig.grid().hasContent[(size_t) n]);
}

TEST (PadGrid, KitNamesAreHashedFromTheirBytes)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        { "House Wax", "House Wax", true },
        { "House Wax", "House Wa", false },
        { "House Wax", "house Wax", false },
        { "", "", true },
        { "A", "B", false },
    };
    for (const auto& c : cases)
    {
        // Both buffers are zeroed, so the bytes after the copied name are equal and the names
        // alone decide the outcome.
        char a[bx::kKitNameSize] {}, b[bx::kKitNameSize] {};
        std::strcpy (a, c.a);
        std::strcpy (b, c.b);
        EXPECT_EQ (PadGrid::nameHash (a) == PadGrid::nameHash (b), c.same) << c.a << " / " << c.b;
    }

    // Bytes after the terminator are no part of the name; a name without one ends at 24 bytes.
    char a[bx::kKitNameSize] {}, b[bx::kKitNameSize] {};
    std::strcpy (a, "Dusty");
    std::strcpy (b, "Dusty");
    // The terminator of "Dusty" is at index 5, so index 10 lies outside the name. Hashing the
    // whole buffer would make the two differ.
    b[10] = 'x';
    EXPECT_EQ (PadGrid::nameHash (a), PadGrid::nameHash (b));
    // These buffers have no terminator at all. The hash must stop at the end of the array, because
    // reading on for a zero byte would run past it.
    char full[bx::kKitNameSize], longer[bx::kKitNameSize];
    std::memset (full, 'k', sizeof (full));
    std::memset (longer, 'k', sizeof (longer));
    // Index 23 is the last byte of the 24. A difference there has to count, so the hash may not
    // stop one byte early.
    longer[23] = 'q';
    EXPECT_NE (PadGrid::nameHash (full), PadGrid::nameHash (longer));
}

TEST (PadGrid, KitPadsSelectKitsAndShowXAndY)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    auto& processor = rig.processor;
    rig.setMode (PadGrid::kitMode);

    struct Case
    {
        int x, y;
    };
    // The pairs include X and Y on the same pad, where X wins both caption and colour, and Y on
    // the last pad, 63.
    for (const auto c : { Case { 0, 1 }, Case { 3, 1 }, Case { 3, 3 }, Case { 10, 63 } })
    {
        // No tick runs between these stores and the checks, so padLook has to read both kits live
        // and not from the last refresh.
        processor.currentKit.store (c.x);
        rig.engine().kitY.store (c.y);
        for (int n = 0; n < PadGrid::numPads; ++n)
        {
            const auto look = rig.grid().padLook (n);
            const char* caption = n == c.x ? "X" : (n == c.y ? "Y" : "");
            EXPECT_EQ (look.caption, caption) << "X " << c.x << " Y " << c.y << " pad " << n;
            EXPECT_EQ (look.label, juce::String (n + 1));
            EXPECT_EQ (look.lit, n == c.x || n == c.y);
            EXPECT_EQ (look.colour, n == c.y && n != c.x ? bxui::colours::lock : bxui::colours::accent);
            EXPECT_FALSE (look.dot);
        }
    }

    // X goes back to kit 0 so that the press on pad 4 is a real change. Unlike a pattern pad, a
    // kit pad refreshes everything at once, which is why the counter reads 1 afterwards.
    processor.currentKit.store (0);
    rig.press (4);
    EXPECT_EQ (processor.currentKit.load(), 4);
    EXPECT_EQ (ctx.message, "Kit 5  " + processor.getKitName (4));
    EXPECT_EQ (rig.changes, 1);

    // The kit menu.
    auto menu = bxtest::entries (rig.grid().buildKitMenu (6));
    EXPECT_EQ (menu[0].text, "Kit 7  " + processor.getKitName (6));
    EXPECT_EQ ((bxtest::ids (rig.grid().buildKitMenu (6))), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (entryWithId (menu, PadGrid::useAsYItem)->text, "Use as Y (morph target)");
    // This menu was built before any kit was copied. Its entries are a snapshot, so the enabled
    // state after the copy has to be read from a newly built menu.
    EXPECT_FALSE (entryWithId (menu, PadGrid::pasteKitItem)->enabled) << "nothing copied yet";

    rig.grid().handleKitMenuResult (6, PadGrid::useAsYItem, ctx.projectGeneration());
    EXPECT_EQ (rig.engine().kitY.load(), 6);
    rig.grid().handleKitMenuResult (6, PadGrid::copyKitItem, ctx.projectGeneration());
    // ASSERT, because the paste checks below mean nothing without a copied kit.
    ASSERT_NE (processor.kitClipboard, nullptr);
    EXPECT_TRUE (entryWithId (bxtest::entries (rig.grid().buildKitMenu (6)), PadGrid::pasteKitItem)->enabled);
    rig.grid().handleKitMenuResult (20, PadGrid::pasteKitItem, ctx.projectGeneration());
    EXPECT_EQ (processor.getKitName (20), processor.getKitName (6));
    // The name and the values are checked separately, since a paste could carry over one without
    // the other.
    EXPECT_EQ (std::memcmp (processor.project->kits[20].values, processor.project->kits[6].values, sizeof (bx::Kit::values)), 0);
    // The message is kept from before the call, because an earlier action in this test posted one
    // and the string is not empty.
    const auto message = ctx.message;
    rig.grid().handleKitMenuResult (21, 0, ctx.projectGeneration());
    EXPECT_EQ (rig.engine().kitY.load(), 6);
    EXPECT_EQ (ctx.message, message) << "the kit menu posts nothing";
}

TEST (PadGrid, SongPadsPickASongAndTurnSongModeOn)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    auto& engine = rig.engine();
    rig.setMode (PadGrid::songMode);

    // Songs end at pad 47, so pad 50 must be ignored completely: the current song, song mode, the
    // message and the change counter all stay as they were.
    rig.press (50);
    EXPECT_EQ (engine.currentSong.load(), 0);
    EXPECT_FALSE (engine.songMode.load());
    EXPECT_TRUE (ctx.message.isEmpty());
    EXPECT_EQ (rig.changes, 0) << "pad 50 stands for no song";
    const auto outside = rig.grid().padLook (50);
    EXPECT_TRUE (outside.outside);
    EXPECT_TRUE (outside.label.isEmpty());

    // Song pads have no menu, so the right button selects just as the left one does.
    rig.press (10, bxtest::rightButton); // any button
    EXPECT_EQ (engine.currentSong.load(), 10);
    EXPECT_TRUE (engine.songMode.load());
    EXPECT_EQ (ctx.message, "Song 11 is empty - add patterns on the SONG page");
    EXPECT_EQ (rig.changes, 1);
    auto look = rig.grid().padLook (10);
    EXPECT_TRUE (look.lit);
    EXPECT_FLOAT_EQ (look.level, 1.0f);
    EXPECT_EQ (look.caption, "EMPTY");

    rig.press (0);
    EXPECT_EQ (ctx.message, "Song 1") << "the starter song has slots";
    EXPECT_EQ (rig.grid().padLook (0).caption, "");

    // With song mode off the song is still the current one. Its pad is then unlit at level 0.6, in
    // contrast to lit at 1.0.
    engine.songMode.store (false);
    look = rig.grid().padLook (0);
    EXPECT_FALSE (look.lit);
    EXPECT_FLOAT_EQ (look.level, 0.6f);

    // A song filled a moment ago is not called empty.
    rig.processor.project->songs[12].length = 1;
    // The length was written a line earlier and no tick has run, so the message has to come from
    // the project itself and not from the flags of the last scan.
    rig.press (12);
    EXPECT_EQ (ctx.message, "Song 13");
}

TEST (PadGrid, SignaturesChangeExactlyWhenWhatThePadShowsChanges)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    auto& engine = rig.engine();
    auto& processor = rig.processor;
    // The explicit return type keeps this a reference. A deduced type would return a copy of the
    // step, and the edits in the table would be made to temporaries and lost.
    const auto step = [&rig] (int s) -> bx::Step& { return rig.projectStep (s); };

    struct Case
    {
        const char* what;
        std::function<void()> change;
        // The exact set of pads, counted from 0, whose signature must differ. Every other pad must
        // keep its own, so an empty set states that the edit does not show on the grid.
        std::set<int> changed;
    };
    std::set<int> all;
    // Expected for each change of pad mode and for switching song mode on. That includes pads 48
    // to 63, which stand for no song.
    for (int n = 0; n < PadGrid::numPads; ++n)
        all.insert (n);

    // Each change on top of the ones before; 30 ticks return the blink to its phase and let a
    // content scan run.
    const std::vector<Case> cases = {
        { "trig", [&] { step (5).trig = 1; }, { 5 } },
        { "velocity in the same eighth", [&] { step (5).velocity = 103; }, {} },
        { "velocity into the next eighth", [&] { step (5).velocity = 104; }, { 5 } },
        { "note (not shown)", [&] { step (5).note = 7; }, {} },
        { "repeat curve (not shown)", [&] { step (5).repeatCurve = 2; }, {} },
        { "a lock", [&] { step (6).lockCount = 1; }, { 6 } },
        { "condition", [&] { step (7).condition = 2; }, { 7 } },
        { "chance", [&] { step (8).chance = 99; }, { 8 } },
        { "repeats", [&] { step (9).repeats = 3; }, { 9 } },
        { "micro-timing on", [&] { step (10).microTiming = 2; }, { 10 } },
        { "micro-timing further late", [&] { step (10).microTiming = 5; }, {} },
        { "micro-timing early instead", [&] { step (10).microTiming = -5; }, { 10 } },
        { "micro-timing early from on time", [&] { step (15).microTiming = -3; }, { 15 } },
        { "picked", [&] { ctx.pickedStep = 11; }, { 11 } },
        { "pick moved", [&] { ctx.pickedStep = 12; }, { 11, 12 } },
        { "playing", [&] { engine.isPlaying.store (true); engine.currentSteps[0].store (13); }, { 13 } },
        { "playing on", [&] { engine.currentSteps[0].store (14); }, { 13, 14 } },
        { "another track plays", [&] { engine.currentSteps[1].store (3); }, {} },
        { "stopped", [&] { engine.isPlaying.store (false); }, { 14 } },
        { "length 16 to 20", [&] { rig.pattern (0).tracks[0].length = 20; }, { 16, 17, 18, 19 } },
        { "another track's step", [&] { rig.pattern (0).tracks[1].steps[5].trig = 1; }, {} },
        { "patterns", [&] { ctx.padMode = PadGrid::patternMode; }, all },
        { "current pattern", [&] { engine.currentPattern.store (3); }, { 0, 3 } },
        { "queued", [&] { engine.queuedPattern.store (20); }, { 20 } },
        { "content", [&] { rig.pattern (21).tracks[4].steps[30].trig = 1; }, { 21 } },
        { "content cleared", [&] { rig.pattern (21).tracks[4].steps[30].trig = 0; }, { 21 } },
        { "chain", [&] { processor.setChain ({ 22, 23 }); }, { 22, 23 } },
        { "chain cleared", [&] { processor.setChain ({}); }, { 22, 23 } },
        { "an off step edited", [&] { rig.pattern (24).tracks[0].steps[0].velocity = 9; }, {} },
        { "kit X", [&] { ctx.padMode = PadGrid::kitMode; }, all },
        { "kit selected", [&] { processor.currentKit.store (2); }, { 0, 2 } },
        { "kit Y", [&] { engine.kitY.store (5); }, { 1, 5 } },
        { "kit Y onto X", [&] { engine.kitY.store (2); }, { 2, 5 } },
        { "kit name", [&] { processor.setKitName (7, "Dusty Floor"); }, { 7 } },
        { "kit values (not shown)", [&] { processor.project->kits[8].values[3][5] += 0.25f; }, {} },
        { "bytes past a name's end", [&] { processor.project->kits[9].name[23] = 'z'; }, {} },
        { "songs", [&] { ctx.padMode = PadGrid::songMode; }, all },
        { "current song", [&] { engine.currentSong.store (3); }, { 0, 3 } },
        { "song mode", [&] { engine.songMode.store (true); }, all },
        { "a song filled", [&] { processor.project->songs[6].length = 1; }, { 6 } },
        { "steps again", [&] { ctx.padMode = PadGrid::stepMode; }, all },
    };

    // The blink repeats every ten ticks, so 30 ticks are three whole periods and leave its phase
    // unchanged, and they span five scan intervals of six. The first signatures are taken after
    // the same settling time as those in the loop.
    rig.ticks (30);
    auto before = rig.signatures();
    // The table runs in order and nothing is undone between the cases, so moving a row can change
    // what the later ones expect. The velocity rows sit on both sides of a border: 103 leaves the
    // signature of step 5 alone and 104 changes it.
    for (const auto& c : cases)
    {
        c.change();
        rig.ticks (30);
        const auto after = rig.signatures();
        std::set<int> changed;
        for (int n = 0; n < PadGrid::numPads; ++n)
            if (after[(size_t) n] != before[(size_t) n])
                changed.insert (n);
        EXPECT_EQ (changed, c.changed) << c.what;
        // The refresh must also have stored the new value for each pad. A stale one would make the
        // grid compare later changes with the wrong state.
        for (int n = 0; n < PadGrid::numPads; ++n)
            EXPECT_EQ (rig.grid().padState[(size_t) n], after[(size_t) n]) << c.what << ": stored after the refresh";
        // Each case is measured against the state the case before it left, not against the start.
        before = after;
    }
}

TEST (PadGrid, ARenamedKitRepaintsItsPadWithinSixTicks)
{
    PadRig rig;
    rig.setMode (PadGrid::kitMode);
    // setKitName is called on the processor and not through the grid, so nothing tells the grid
    // about it; a later tick has to notice the new name.
    const auto shown = rig.grid().padState[12];
    rig.processor.setKitName (12, "Renamed");
    int ticks = 0;
    // Stops as soon as the stored state changes, and after six ticks in any case, so a missing
    // repaint cannot hang the test.
    while (rig.grid().padState[12] == shown && ticks < 6)
    {
        rig.ticks (1);
        ++ticks;
    }
    // The loop also ends when six ticks pass without a change, so this check tells a repaint from
    // running out of ticks.
    EXPECT_NE (rig.grid().padState[12], shown);
    EXPECT_LE (ticks, 6);
}

TEST (PadGrid, HoverHelpFollowsThePadMode)
{
    PadRig rig;
    auto& grid = rig.grid();
    EXPECT_FALSE (grid.getProperties().contains ("help")) << "no help of its own until hovered";
    // Indexed by mode. Modes 3 and 4 both give the song text, so a value past the song mode still
    // gets a usable help line.
    const char* starts[] = { "STEPS: click", "PATTERNS: click", "KITS: click", "SONGS: click", "SONGS: click" };
    for (int mode = 0; mode < 5; ++mode)
    {
        rig.ctx().padMode = mode;
        // Moves with no button held. The grid writes the help text for the mode into its own
        // "help" property at this moment, so the text follows a mode change on the next mouse
        // move.
        grid.mouseMove (bxtest::mouseAt (grid, rig.centre (3), {}, rig.centre (3)));
        const auto help = grid.getProperties()["help"].toString();
        EXPECT_TRUE (help.startsWith (starts[mode])) << mode << ": " << help;
        // The faceplate takes its help line from the component it is given, which ties the
        // property set above to the text on show.
        rig.root->updateHelp (&grid);
        EXPECT_EQ (rig.root->helpText, help);
    }
    EXPECT_EQ (juce::String (PadGrid::helpFor (0)), "STEPS: click to switch a step on or off (drag to paint). Right-click a step to pick "
                                                    "it: every knob you then turn is locked to that step. Right-click it again to let go.");
}

TEST (PadGrid, JoinsTheFaceplateAndItsMenusUseTheFaceplateLook)
{
    PadRig rig;
    auto& root = *rig.root;
    EXPECT_EQ (root.pads.getBounds(), bxui::Root::padsBounds);
    EXPECT_GT (root.getIndexOfChildComponent (&root.pads), root.getIndexOfChildComponent (&root.lcd)) << "stacked above the display";
    EXPECT_EQ (bxui::popupLookOf (root.pads), &root.look) << "its menus are shown in the root's look, at the grid";

    // Its change callback refreshes everything: an edit made elsewhere shows at once.
    rig.projectStep (30).trig = 1;
    // Goes through the rig's counting wrapper to the faceplate's own callback. The step was
    // written to the project alone, so the cache and the pad's stored state can agree with it only
    // if that callback refreshed both.
    root.pads.onChange();
    EXPECT_EQ (rig.ctx().trackCache.steps[30].trig, 1);
    EXPECT_EQ (root.pads.padState[30], root.pads.signature (30));

    // Off the faceplate there is no look: a right-click shows no menu and changes nothing.
    bxtest::FaceplateRig other;
    // This grid is not a child of any Root and its onChange was not set, so mouseDown has to cope
    // without either.
    PadGrid loose (&other.ctx());
    loose.setBounds (0, 0, 992, 244);
    for (int mode : { PadGrid::patternMode, PadGrid::kitMode })
    {
        other.ctx().padMode = mode;
        // The point 40, 40 falls in the first cell, pad 0, in both modes.
        loose.mouseDown (bxtest::mouseAt (loose, { 40.0f, 40.0f }, bxtest::rightButton, { 40.0f, 40.0f }));
    }
    EXPECT_EQ (other.engine().currentPattern.load(), 0);
    EXPECT_EQ (other.processor.currentKit.load(), 0);
    // Pattern 0 and kit 0 are the first ones anyway. Selecting either would have posted a message,
    // so the empty text completes the check that nothing was selected.
    EXPECT_TRUE (other.ctx().message.isEmpty());
}

TEST (PadGrid, AMenuResultAfterTheGridOrTheEditorIsGoneDoesNothing)
{
    PadRig rig;
    // Clearing a pattern without content would leave nothing to see, so the test stops here unless
    // pattern 2 has some.
    ASSERT_TRUE (PadGrid::scanPattern (rig.ctx(), 1));
    const auto before = rig.pattern (1);
    const int kitY = rig.engine().kitY.load();
    auto* grid = &rig.grid();
    const int generation = rig.ctx().projectGeneration();
    // The inner lambda holds a raw pointer to the grid, which dangles once the editor closes.
    // whileAlive has to check that the component still exists before it lets the lambda run.
    auto latePattern = bxui::whileAlive (*grid, [grid, generation] (int r) { grid->handlePatternMenuResult (1, r, generation); });
    auto lateKit = bxui::whileAlive (*grid, [grid, generation] (int r) { grid->handleKitMenuResult (9, r, generation); });
    // Destroys the grid together with the faceplate, while the processor lives on. The checks
    // below therefore read from the processor and the engine, and rig.grid() must not be used from
    // here on.
    rig.root.reset(); // the editor closes with both menus open
    latePattern (PadGrid::clearPatternItem);
    lateKit (PadGrid::useAsYItem);
    EXPECT_EQ (std::memcmp (&rig.pattern (1), &before, sizeof (bx::Pattern)), 0) << "pattern 2 is not cleared";
    EXPECT_EQ (rig.engine().kitY.load(), kitY);

    // The grid alone going is enough.
    bxtest::FaceplateRig other;
    auto loose = std::make_unique<PadGrid> (&other.ctx());
    // Both captures are evaluated now, while the grid exists: its address and the generation at
    // the time of opening. The generation still matches later, so the missing grid is the one
    // reason for the result to be dropped.
    auto late = bxui::whileAlive (*loose, [g = loose.get(), opened = other.ctx().projectGeneration()] (int r) {
        g->handlePatternMenuResult (1, r, opened);
    });
    loose.reset();
    late (PadGrid::clearPatternItem);
    EXPECT_TRUE (PadGrid::scanPattern (other.ctx(), 1));
}

// A menu's items name the project it was opened on: a new project or a state loaded while it
// was open takes none of its results.
TEST (PadGrid, AMenuResultAfterAProjectLoadDoesNothing)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    auto& grid = rig.grid();
    auto& processor = rig.processor;
    // The saved state holds a chain and Y on kit 0. After it is loaded, clearing the chain and
    // using kit 9 as Y both have something to change.
    processor.setChain ({ 1, 2 });
    rig.engine().kitY.store (0);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    // Both clipboards must be filled before the lambda below is called, because it reads through
    // their pointers without checking for null.
    processor.copyPattern (1); // a starter beat
    processor.copyKit (6);

    // Everything a pad menu result can change.
    const auto everything = [&] {
        // Takes a byte copy and fetches the project pointer anew on each call, so a snapshot stays
        // valid whatever a load does to the project object.
        juce::MemoryBlock bytes (processor.project.get(), sizeof (bx::Project));
        bytes.append (processor.patternClipboard.get(), sizeof (bx::Pattern));
        bytes.append (processor.kitClipboard.get(), sizeof (bx::Kit));
        const int kitY = rig.engine().kitY.load();
        bytes.append (&kitY, sizeof (kitY));
        return bytes;
    };
    const std::pair<const char*, std::function<void()>> loads[] = {
        { "new project", [&] { processor.newProject(); } },
        { "state load", [&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); } },
    };
    // Each entry takes the generation as an argument, so the same action can be run once as a
    // stale result and once as a current one.
    const std::pair<const char*, std::function<void (int)>> results[] = {
        { "Copy", [&] (int g) { grid.handlePatternMenuResult (30, PadGrid::copyPatternItem, g); } },
        { "Paste", [&] (int g) { grid.handlePatternMenuResult (30, PadGrid::pastePatternItem, g); } },
        { "Clear", [&] (int g) { grid.handlePatternMenuResult (1, PadGrid::clearPatternItem, g); } },
        { "Add to the chain", [&] (int g) { grid.handlePatternMenuResult (7, PadGrid::addToChainItem, g); } },
        { "Clear the chain", [&] (int g) { grid.handlePatternMenuResult (7, PadGrid::clearChainItem, g); } },
        { "Use as Y", [&] (int g) { grid.handleKitMenuResult (9, PadGrid::useAsYItem, g); } },
        { "Copy kit", [&] (int g) { grid.handleKitMenuResult (9, PadGrid::copyKitItem, g); } },
        { "Paste kit", [&] (int g) { grid.handleKitMenuResult (20, PadGrid::pasteKitItem, g); } },
    };
    for (const auto& [loadName, load] : loads)
        for (const auto& [item, result] : results)
        {
            SCOPED_TRACE (juce::String (loadName) + ", " + item);
            // Filled again for each combination. An earlier round may have left pattern 30 or kit
            // 9 on a clipboard, and copying the same thing again would then change nothing.
            processor.copyPattern (1);
            processor.copyKit (6);
            // Read before the load, as a menu opened at that moment would have done. The load
            // moves the generation on, so this value is out of date when the result arrives.
            const int opened = ctx.projectGeneration();
            load();
            const auto loaded = everything();
            result (opened);
            EXPECT_TRUE (everything() == loaded);
            // The same result on a menu opened now does act (the chain of a new project is empty).
            if (! (std::string (loadName) == "new project" && std::string (item) == "Clear the chain"))
            {
                // The counterpart to the check above: the same action with the current generation
                // has to change something. Otherwise an action without any effect would pass as
                // one that was correctly ignored.
                result (ctx.projectGeneration());
                EXPECT_FALSE (everything() == loaded) << "the case shows nothing";
            }
        }
}

TEST (PadGrid, DrawsEveryMode)
{
    PadRig rig;
    auto& ctx = rig.ctx();
    auto& engine = rig.engine();
    auto& grid = rig.grid();

    // Steps: a beat with a loud step, a conditional one, ratchets, locks, timing, a pick, the
    // playhead and steps past a 12-step length.
    for (int s : { 0, 4, 8, 12 })
        rig.projectStep (s).trig = 1;
    // Full velocity brings the light up to the plain accent colour, so it can be compared within a
    // small tolerance.
    rig.projectStep (0).velocity = 127;
    rig.projectStep (2).trig = 1;
    rig.projectStep (2).chance = 50;
    rig.projectStep (2).velocity = 127;
    rig.projectStep (6).trig = 1;
    rig.projectStep (6).repeats = 3;
    rig.projectStep (6).microTiming = 6;
    rig.projectStep (7).trig = 1;
    rig.projectStep (7).microTiming = -4;
    rig.projectStep (10).lockCount = 1;
    rig.projectStep (4).lockCount = 2;
    rig.projectStep (14).trig = 1;
    // Steps 12 and 14 are on but lie past this length, while 13 is off and past it. That gives
    // both a dimmed light and a darkened face to sample.
    rig.pattern (0).tracks[0].length = 12;
    ctx.pickedStep = 4;
    engine.isPlaying.store (true);
    engine.currentSteps[0].store (8);
    // The edits above went straight to the project and the engine; this tick brings them into the
    // grid's cache before the picture is taken.
    rig.ticks (1);

    auto image = bxtest::snapshot (grid);
    bxtest::keepShot (rig.padPanelShot(), "pads-steps");
    // The image is captured by reference, so after each new snapshot is assigned to it the same
    // lambda samples the new picture.
    auto at = [&image, &grid] (int pad) { const auto p = lightAt (grid, pad); return image.getPixelAt (p.x, p.y); };
    EXPECT_TRUE (near (at (0), bxui::colours::accent, 6)) << "a loud step's light";
    EXPECT_TRUE (near (at (2), bxui::colours::lock, 6)) << "a conditional step lights in the lock colour";
    EXPECT_TRUE (near (at (1), juce::Colour (0xff0a0a0b), 3)) << "an empty step's light is off";
    EXPECT_LT (at (14).getBrightness(), at (4).getBrightness()) << "a step past the length is dimmed";
    const auto picked = grid.padBounds (4);
    // Samples one pixel inside the left edge at mid height, on the outline itself. The tolerance
    // is wide because a thin line blends with what lies next to it.
    EXPECT_TRUE (near (image.getPixelAt ((int) picked.getX() + 1, (int) picked.getCentreY()), bxui::colours::lock, 40))
        << "the picked step's outline";
    const auto playing = grid.padBounds (8);
    EXPECT_GT (image.getPixelAt ((int) playing.getRight() - 8, (int) playing.getBottom() - 4).getBrightness(), 0.3f)
        << "the playhead's bright face";
    // Steps 13 and 1 are both off and are sampled at the same spot within the pad, so the track
    // length is what makes the difference in brightness.
    const auto outside = grid.padBounds (13);
    EXPECT_LT (image.getPixelAt ((int) outside.getX() + 8, (int) outside.getCentreY()).getBrightness(),
               image.getPixelAt ((int) grid.padBounds (1).getX() + 8, (int) grid.padBounds (1).getCentreY()).getBrightness())
        << "a face past the length is darker";
    EXPECT_EQ (grid.padLook (6).label, "x3");
    EXPECT_EQ (grid.padLook (6).timingMark, ">");
    EXPECT_EQ (grid.padLook (7).timingMark, "<");
    EXPECT_EQ (grid.padLook (8).caption, "9");
    EXPECT_EQ (grid.padLook (12).caption, "") << "no caption past the length";
    EXPECT_TRUE (grid.padLook (10).dot);
    // Step 10 has a lock but no trig, so it shows the lock colour at an alpha of 115 out of 255,
    // about 45 percent.
    EXPECT_EQ (grid.padLook (10).colour, bxui::colours::lock.withAlpha ((juce::uint8) 115));
    bxtest::keepShot (bxtest::snapshot (*rig.root), "faceplate-pads-steps");

    // Patterns: current, queued (lit phase), with content, in the chain, empty.
    rig.processor.setChain ({ 1, 2 });
    engine.queuedPattern.store (2);
    rig.setMode (PadGrid::patternMode);
    // The phase on entering the mode is not known here. While ticks run it flips every five, so
    // this ends after a few ticks with the queued pad lit.
    while (! grid.blinkOn)
        rig.ticks (1);
    image = bxtest::snapshot (grid);
    bxtest::keepShot (rig.padPanelShot(), "pads-patterns");
    EXPECT_TRUE (near (at (0), bxui::colours::accent, 6)) << "the current pattern";
    EXPECT_TRUE (near (at (2), bxui::colours::lock, 6)) << "the queued pattern, lit";
    EXPECT_TRUE (near (at (40), juce::Colour (0xff0a0a0b), 3)) << "an empty pattern";
    EXPECT_EQ (grid.padLook (1).caption, "CHAIN");
    EXPECT_EQ (grid.padLook (40).caption, "EMPTY");

    // Kits: X and Y.
    rig.processor.currentKit.store (0);
    // X and Y are on different pads, so each keeps its own colour in the picture; on a shared pad
    // the X colour would hide the other.
    engine.kitY.store (5);
    rig.setMode (PadGrid::kitMode);
    image = bxtest::snapshot (grid);
    bxtest::keepShot (rig.padPanelShot(), "pads-kits");
    EXPECT_TRUE (near (at (0), bxui::colours::accent, 6));
    EXPECT_TRUE (near (at (5), bxui::colours::lock, 6));
    EXPECT_GT (at (9).getBrightness(), juce::Colour (0xff0a0a0b).getBrightness()) << "other kits glow faintly";

    // Songs: the current song in song mode; no light from 48 on.
    engine.songMode.store (true);
    // The current song and song mode are both needed for the full accent light; with song mode off
    // the pad would be drawn at a lower level.
    engine.currentSong.store (0);
    rig.setMode (PadGrid::songMode);
    image = bxtest::snapshot (grid);
    bxtest::keepShot (rig.padPanelShot(), "pads-songs");
    bxtest::keepShot (bxtest::snapshot (*rig.root), "faceplate-pads-songs");
    EXPECT_TRUE (near (at (0), bxui::colours::accent, 6));
    EXPECT_TRUE (near (at (50), juce::Colour (0xff0c0c0d), 3)) << "pads past the songs stay dark";
    EXPECT_TRUE (near (at (30), juce::Colour (0xff0a0a0b), 3)) << "an empty song";
}
