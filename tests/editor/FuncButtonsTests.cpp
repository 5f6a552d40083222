// The function buttons: pad modes, latches, record and play, the clear and sampling menus.

#include "EditorRig.h"

#include "editor/FuncButtons.h"
#include "editor/LookAndFeel.h"
#include "model/Params.h"

#include <cmath>

namespace
{
using FB = bxui::FuncButtons;

// Adds a press counter and shortcuts to the shared rig. Assigning onChange replaces any callback
// set there before, so a press in these tests only counts; a test that needs the faceplate brought
// up to date calls refreshAll() itself.
struct ButtonsRig : bxtest::FaceplateRig
{
    ButtonsRig()
    {
        buttons().onChange = [this] { ++changes; };
    }

    FB& buttons() { return root->buttons; }
    // Goes straight to FuncButtons::press with a button index, skipping the hit test and the
    // pressed state that mouseDown and mouseUp handle. Without mods it is a plain left click.
    void press (int button, juce::ModifierKeys mods = bxtest::leftButton) { buttons().press (button, mods); }
    // A reference into the project itself, looked up afresh on each call, with both indices
    // counted from 0. Writing through it does not touch ctx.trackCache, so a test that relies on
    // the cache has to call recache() or refreshAll() afterwards.
    bx::TrackSeq& track (int pattern, int t) { return processor.project->patterns[pattern].tracks[t]; }

    // Every step of pattern/track on, two locks on each.
    void fill (int pattern, int t)
    {
        // Velocity 77 differs from the 100 that isEmpty() expects, so a clear that drops the trigs
        // and locks but forgets the velocity is still noticed. Two locks on each of the 64 steps
        // make 128 for the track, the 2 * 64 used below.
        for (auto& step : track (pattern, t).steps)
        {
            step.trig = 1;
            step.velocity = 77;
            step.lockCount = 2;
            step.locks[0] = { 5, 0.25f };
            step.locks[1] = { 6, 0.5f };
        }
    }

    int changes = 0;
};

// Looks at the steps alone: length, speed and play order are not part of the answer, so the tests
// compare those separately. The velocity is checked beside Step's own isEmpty(), because a cleared
// step must also be back at 100.
bool isEmpty (const bx::TrackSeq& track)
{
    for (const auto& step : track.steps)
        if (! step.isEmpty() || step.velocity != 100)
            return false;
    return true;
}

// Adds up the lock counts and ignores what the lock slots contain: a step whose count is 0 has no
// locks even if old values remain in its array. A track from fill() gives 128, and 126 once one
// step has lost its two.
int locksOn (const bx::TrackSeq& track)
{
    int count = 0;
    for (const auto& step : track.steps)
        count += step.lockCount;
    return count;
}
} // namespace

TEST (FuncButtons, ButtonsByColumnAndRow)
{
    ButtonsRig rig;
    // 332 by 132 pixels split into four columns and two rows gives cells of 83 by 66, the numbers
    // behind the coordinates below.
    ASSERT_EQ (rig.buttons().getBounds(), juce::Rectangle<int> (1040, 652, 332, 132));
    const struct
    {
        // Positions are relative to the component. Pixel (82, 65) is the last one of the first
        // cell and x = 83 starts the next. (200, 100) falls in column 200 / 83 = 2 and row 100 /
        // 66 = 1, which is REC. Points outside are pulled to the nearest cell: (-4, -4) gives ALT
        // and (999, 999) gives PLAY.
        int x, y, button;
    } cases[] = {
        { 0, 0, FB::altButton },
        { 82, 65, FB::altButton },
        { 83, 0, FB::clearButton },
        { 166, 10, FB::songButton },
        { 331, 0, FB::patternButton },
        { 0, 66, FB::kitButton },
        { 100, 131, FB::muteButton },
        { 200, 100, FB::recButton },
        { 331, 131, FB::playButton },
        { -4, -4, FB::altButton },
        { 999, 999, FB::playButton },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.buttons().buttonAt (c.x, c.y), c.button) << c.x << ", " << c.y;

    // Hovering a button shows its help.
    rig.buttons().mouseMove (bxtest::mouseAt (rig.buttons(), { 300.0f, 100.0f }, {}));
    // x = 300 is in the last column and y = 100 in the lower row, so this is PLAY. The move leaves
    // the text in the component's "help" property, and updateHelp() is then called by hand with
    // the component, so the test does not depend on where the real mouse is.
    EXPECT_EQ (rig.buttons().getProperties()["help"].toString(), FB::helpTexts[FB::playButton]);
    rig.root->updateHelp (&rig.buttons());
    EXPECT_TRUE (rig.root->helpText.startsWith ("PLAY: start and stop"));
}

TEST (FuncButtons, PadModeButtons)
{
    ButtonsRig rig;
    auto& ctx = rig.ctx();
    ctx.pickedStep = 4;
    ctx.alt = true;
    ctx.muteMode = true;

    // Each row: a button, the pad mode before, the pad mode after.
    const struct
    {
        // Mode 1 belongs to PATTERN, 2 to KIT, 3 to SONG, and 0 is none of them. Pressing the
        // button of the current mode goes back to 0, while another button switches directly:
        // PATTERN in mode 3 gives 1 without passing through 0.
        int button, before, after;
    } cases[] = {
        { FB::kitButton, 0, 2 },
        { FB::kitButton, 2, 0 },
        { FB::patternButton, 2, 1 },
        { FB::patternButton, 1, 0 },
        { FB::patternButton, 3, 1 },
        { FB::songButton, 0, 3 },
        { FB::songButton, 3, 0 },
        { FB::songButton, 1, 3 },
        { FB::kitButton, 3, 2 },
    };
    int changes = 0;
    for (const auto& c : cases)
    {
        // Set anew for each row, so a wrong result in one row does not upset the next.
        ctx.padMode = c.before;
        rig.press (c.button);
        EXPECT_EQ (ctx.padMode, c.after) << FB::labels[c.button] << " from mode " << c.before;
        EXPECT_EQ (rig.changes, ++changes) << "the faceplate refreshes at once";
    }
    // Set before the table ran, these have now been through nine presses.
    EXPECT_EQ (ctx.pickedStep, 4) << "pad modes keep the pick and the latches";
    EXPECT_TRUE (ctx.alt);
    EXPECT_TRUE (ctx.muteMode);

    // Shift-click on SONG leaves song mode, not the pads.
    rig.engine().songMode.store (true);
    // A plain press of SONG in mode 1 would give 3, as in the table, so a mode still at 1 shows
    // that the Shift-click took the other path.
    ctx.padMode = 1;
    rig.press (FB::songButton, bxtest::shiftLeft);
    EXPECT_FALSE (rig.engine().songMode.load());
    EXPECT_EQ (ctx.padMode, 1);
    EXPECT_EQ (ctx.message, "Song mode off");
}

TEST (FuncButtons, LatchesAndMuteAll)
{
    ButtonsRig rig;
    auto& ctx = rig.ctx();
    rig.press (FB::altButton);
    EXPECT_TRUE (ctx.alt);
    rig.press (FB::muteButton);
    EXPECT_TRUE (ctx.muteMode);
    rig.press (FB::altButton);
    rig.press (FB::muteButton);
    EXPECT_FALSE (ctx.alt);
    EXPECT_FALSE (ctx.muteMode);

    // The first track, one in the middle and the last, so that a loop stopping short or starting
    // late leaves a mute behind.
    for (int t : { 0, 3, 7 })
        rig.processor.setGlobalParameter (bx::GlobalParam::mute1 + t, 1.0f);
    rig.press (FB::muteButton, bxtest::shiftLeft);
    for (int t = 0; t < bx::kNumTracks; ++t)
        EXPECT_LT (rig.liveGlobal (bx::GlobalParam::mute1 + t), 0.5f) << "track " << t + 1;
    EXPECT_EQ (ctx.message, "All tracks unmuted");
    EXPECT_FALSE (ctx.muteMode) << "Shift-click does not latch";
    // None of the five presses called onChange: latches and unmuting do not report a change the
    // way a pad mode does.
    EXPECT_EQ (rig.changes, 0);
}

TEST (FuncButtons, RecordTogglesLiveRecordingUnlessSampling)
{
    ButtonsRig rig;
    auto& engine = rig.engine();
    auto& ctx = rig.ctx();

    // With the recorder idle, REC switches recordEnabled. This comes before the recorder states
    // below, and the second press leaves the flag off, which the loop relies on.
    rig.press (FB::recButton);
    EXPECT_TRUE (engine.recordEnabled.load());
    EXPECT_EQ (ctx.message, "Record on: pads, MIDI notes and knob moves go into the pattern while it plays");
    rig.press (FB::recButton);
    EXPECT_FALSE (engine.recordEnabled.load());
    EXPECT_EQ (ctx.message, "Record off");

    // Armed or running: REC asks the recorder to stop; finishing: nothing.
    for (int state : { bx::RecorderState::armed, bx::RecorderState::recording, bx::RecorderState::finished })
    {
        // The stop request and the message are reset for every state, since either could be left
        // over from the press before. In the finished state the press must do nothing at all: no
        // stop request, no live recording and no message.
        engine.recorderState.store (state);
        engine.stopRecordingRequest.store (false);
        ctx.message = {};
        rig.press (FB::recButton);
        EXPECT_EQ (engine.stopRecordingRequest.load(), state != bx::RecorderState::finished) << "state " << state;
        EXPECT_FALSE (engine.recordEnabled.load());
        EXPECT_TRUE (ctx.message.isEmpty());
    }
}

TEST (FuncButtons, PlayTogglesAndStoppingSilencesTheVoices)
{
    ButtonsRig rig;
    auto& engine = rig.engine();
    // The button writes playRequested, which is separate from the isPlaying flag that lights it.
    // Starting must not raise stopAllVoicesRequest, so it is checked after the first press as well
    // as after the second.
    rig.press (FB::playButton);
    EXPECT_TRUE (engine.playRequested.load());
    EXPECT_FALSE (engine.stopAllVoicesRequest.load());
    rig.press (FB::playButton);
    EXPECT_FALSE (engine.playRequested.load());
    EXPECT_TRUE (engine.stopAllVoicesRequest.load());
}

TEST (FuncButtons, LitStatesAndThePressedButton)
{
    ButtonsRig rig;
    auto& ctx = rig.ctx();
    auto& engine = rig.engine();
    auto& buttons = rig.buttons();
    // Collects the lit buttons in index order, so the expected lists have to be written in that
    // order too. Comparing the whole set also catches a light that should be dark.
    const auto litSet = [&buttons] {
        std::vector<int> lit;
        for (int b = 0; b < FB::numButtons; ++b)
            if (buttons.isLit (b))
                lit.push_back (b);
        return lit;
    };
    EXPECT_EQ (litSet(), std::vector<int> {});

    ctx.alt = true;
    ctx.muteMode = true;
    ctx.padMode = 1;
    engine.recordEnabled.store (true);
    engine.isPlaying.store (true);
    EXPECT_EQ (litSet(), (std::vector<int> { FB::altButton, FB::patternButton, FB::muteButton, FB::recButton, FB::playButton }));

    // Pad mode 2 lights KIT and puts PATTERN out, while SONG is lit by the engine's song mode, so
    // the two can be lit together.
    ctx.padMode = 2;
    engine.songMode.store (true); // song mode lights SONG whatever the pads show
    EXPECT_EQ (litSet(), (std::vector<int> { FB::altButton, FB::songButton, FB::kitButton, FB::muteButton, FB::recButton,
                                             FB::playButton }));

    // The pressed button is part of what is drawn.
    buttons.refresh();
    const int before = buttons.shownState;
    buttons.mouseDown (bxtest::mouseAt (buttons, { 300.0f, 100.0f }, bxtest::leftButton));
    EXPECT_EQ (buttons.pressed, FB::playButton);
    EXPECT_TRUE (engine.playRequested.load());
    EXPECT_NE (buttons.shownState, before) << "drawn pressed at once";
    bxtest::keepShot (bxtest::snapshot (buttons), "buttons-pressed");
    buttons.mouseUp (bxtest::mouseAt (buttons, { 300.0f, 100.0f }, {}));
    EXPECT_EQ (buttons.pressed, -1);
    // playRequested is still true after the release, yet the state is the earlier one again: the
    // picture depends on isPlaying and the pressed button, not on the request.
    EXPECT_EQ (buttons.shownState, before);
}

TEST (FuncButtons, RecBlinksEverySixTicksWhileSampling)
{
    ButtonsRig rig;
    auto& buttons = rig.buttons();
    rig.engine().recorderState.store (bx::RecorderState::recording);
    // Fixes the phase of the blink, which would otherwise depend on the refreshes that ran while
    // the rig was built.
    buttons.tick = 0;
    juce::String lit;
    for (int i = 0; i < 24; ++i)
    {
        buttons.refresh();
        lit << (buttons.isLit (FB::recButton) ? "x" : ".");
    }
    // The tick goes up before the light is read, so the readings belong to ticks 1 to 24. Ticks 1
    // to 5 are lit, 6 to 11 dark, 12 to 17 lit, 18 to 23 dark and 24 lit, which is why the first
    // run is one short.
    EXPECT_EQ (lit, "xxxxx......xxxxxx......x");

    rig.engine().recordEnabled.store (true); // live recording on as well: steady
    // Twelve refreshes are a full blink period, so a light that still blinked would go dark
    // somewhere in this loop.
    for (int i = 0; i < 12; ++i)
    {
        buttons.refresh();
        EXPECT_TRUE (buttons.isLit (FB::recButton));
    }
}

TEST (FuncButtons, ClearMenuItemsFollowThePickedStep)
{
    ButtonsRig rig;
    auto& ctx = rig.ctx();
    // Indices count from 0 and the menu texts from 1: track 2 reads "track 3", and picked step 4
    // further down reads "step 5".
    ctx.selectTrack (2);

    auto items = bxtest::entries (rig.buttons().buildClearMenu (rig.buttons().currentClearTarget()));
    ASSERT_EQ (items.size(), 3u) << "no step picked: no step item";
    EXPECT_EQ (items[0].id, FB::clearTrackLocksItem);
    EXPECT_EQ (items[0].text, "Clear all locks on track 3");
    EXPECT_EQ (items[1].id, FB::clearTrackItem);
    EXPECT_EQ (items[1].text, "Clear track 3");
    EXPECT_EQ (items[2].id, FB::clearPatternItem);
    EXPECT_EQ (items[2].text, "Clear the whole pattern");

    ctx.pickedStep = 4;
    // The target is read again because it captures the picked step. The step item goes in at the
    // top and moves the others down, so results are told apart by item id, not by position.
    items = bxtest::entries (rig.buttons().buildClearMenu (rig.buttons().currentClearTarget()));
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].id, FB::clearStepLocksItem);
    EXPECT_EQ (items[0].text, "Clear the locks on step 5");

    // The menu opens on the faceplate's look.
    EXPECT_EQ (bxui::popupLookOf (rig.buttons()), &rig.root->look);
}

TEST (FuncButtons, ClearResults)
{
    ButtonsRig rig;
    auto& ctx = rig.ctx();
    auto& buttons = rig.buttons();
    ctx.selectTrack (1);

    {
        SCOPED_TRACE ("the picked step's locks");
        rig.fill (0, 1);
        // fill() wrote to the project behind the context's back. The cache has to hold the locks
        // first, or its count of 0 after the clear would prove nothing.
        ctx.recache();
        ctx.pickedStep = 6;
        buttons.handleClearResult (FB::clearStepLocksItem, buttons.currentClearTarget());
        EXPECT_EQ (rig.track (0, 1).steps[6].lockCount, 0);
        EXPECT_EQ (rig.track (0, 1).steps[6].trig, 1) << "the step still plays";
        // 128 locks less the two on the picked step: the other 63 steps keep theirs.
        EXPECT_EQ (locksOn (rig.track (0, 1)), 2 * 63);
        EXPECT_EQ (ctx.trackCache.steps[6].lockCount, 0) << "the cache follows";
    }
    {
        SCOPED_TRACE ("all locks on the track");
        rig.fill (0, 1);
        rig.fill (0, 2);
        // Step 6 is still picked here, and this item must ignore that and take the whole track.
        // The cache still holds the 126 locks from the block above, so finding none in it
        // afterwards shows that the handler updated it.
        buttons.handleClearResult (FB::clearTrackLocksItem, buttons.currentClearTarget());
        EXPECT_EQ (locksOn (rig.track (0, 1)), 0);
        EXPECT_EQ (rig.track (0, 1).steps[30].trig, 1);
        EXPECT_EQ (locksOn (rig.track (0, 2)), 2 * 64) << "other tracks keep theirs";
        EXPECT_EQ (locksOn (ctx.trackCache), 0);
    }
    {
        SCOPED_TRACE ("the track, keeping its length, speed and order");
        rig.fill (0, 1);
        // None of the three is the value a cleared pattern gets below (16, 4 and 0), so a clear
        // that reset them along with the steps would be seen.
        rig.track (0, 1).length = 12;
        rig.track (0, 1).speed = 2;
        rig.track (0, 1).playMode = 3;
        buttons.handleClearResult (FB::clearTrackItem, buttons.currentClearTarget());
        EXPECT_TRUE (isEmpty (rig.track (0, 1)));
        EXPECT_EQ (rig.track (0, 1).length, 12);
        EXPECT_EQ (rig.track (0, 1).speed, 2);
        EXPECT_EQ (rig.track (0, 1).playMode, 3);
        EXPECT_TRUE (isEmpty (ctx.trackCache));
        EXPECT_EQ (ctx.trackCache.length, 12);
    }
    {
        SCOPED_TRACE ("the whole pattern");
        rig.fill (0, 5);
        rig.fill (1, 5);
        rig.track (0, 5).length = 40;
        rig.processor.project->patterns[0].length = 32;
        // Track 2 still has length 12, speed 2 and play order 3 from the block above. It is the
        // track that puts the resets of speed and order to the test, since track 6 was given only
        // an unusual length.
        buttons.handleClearResult (FB::clearPatternItem, buttons.currentClearTarget());
        const auto& pattern = rig.processor.project->patterns[0];
        EXPECT_EQ (pattern.length, 16);
        for (int t = 0; t < bx::kNumTracks; ++t)
        {
            EXPECT_TRUE (isEmpty (pattern.tracks[t])) << "track " << t + 1;
            EXPECT_EQ (pattern.tracks[t].length, 16);
            EXPECT_EQ (pattern.tracks[t].speed, 4);
            EXPECT_EQ (pattern.tracks[t].playMode, 0);
        }
        EXPECT_EQ (locksOn (rig.track (1, 5)), 2 * 64) << "other patterns stay";
    }
    {
        SCOPED_TRACE ("dismissed");
        rig.fill (0, 1);
        // JUCE reports 0 when a popup menu is closed without a choice, so no item may use that id.
        buttons.handleClearResult (0, buttons.currentClearTarget());
        EXPECT_EQ (locksOn (rig.track (0, 1)), 2 * 64);
    }
}

// The menu names what was selected when it opened; a controller or a chain moving on while it
// is open must not redirect the clear to another track or pattern.
TEST (FuncButtons, ClearActsOnWhatTheMenuNamedWhenItOpened)
{
    ButtonsRig rig;
    auto& ctx = rig.ctx();
    auto& engine = rig.engine();
    auto& buttons = rig.buttons();

    // The order matters: the pick is set after refreshAll(), because a refresh that finds another
    // track or pattern lets the pick go, as the -1 further down shows. The returned target is what
    // the menu would hold on to while it is open.
    const auto openOn = [&] (int pattern, int track, int step) {
        engine.currentPattern.store (pattern);
        ctx.selectTrack (track);
        rig.root->refreshAll();
        ctx.pickedStep = step;
        return buttons.currentClearTarget();
    };
    // Writes the engine's own values instead of calling selectTrack(), as a change from outside
    // the editor would. The context follows them during refreshAll().
    const auto moveOn = [&] {
        engine.selectedTrack.store (4);  // a controller picks track 5
        engine.currentPattern.store (6); // the chain reaches pattern 7
        rig.root->refreshAll();
    };
    // Both tracks in both patterns: the pair the menu named, the pair selected later, and the two
    // mixed pairs. A clear that took only the track or only the pattern from the current selection
    // would hit a mixed pair.
    const auto fillBoth = [&] {
        rig.fill (2, 2);
        rig.fill (6, 4);
        rig.fill (6, 2);
        rig.fill (2, 4);
    };

    {
        SCOPED_TRACE ("Clear track 3");
        fillBoth();
        const auto target = openOn (2, 2, -1);
        EXPECT_EQ (bxtest::entries (buttons.buildClearMenu (target))[1].text, "Clear track 3");
        moveOn();
        buttons.handleClearResult (FB::clearTrackItem, target);
        EXPECT_TRUE (isEmpty (rig.track (2, 2)));
        EXPECT_FALSE (isEmpty (rig.track (6, 4))) << "the track selected now";
        EXPECT_FALSE (isEmpty (rig.track (6, 2))) << "track 3 of the pattern playing now";
        EXPECT_FALSE (isEmpty (rig.track (2, 4)));
    }
    {
        SCOPED_TRACE ("Clear all locks on track 3");
        fillBoth();
        const auto target = openOn (2, 2, -1);
        moveOn();
        buttons.handleClearResult (FB::clearTrackLocksItem, target);
        EXPECT_EQ (locksOn (rig.track (2, 2)), 0);
        EXPECT_EQ (locksOn (rig.track (6, 4)), 2 * 64);
        EXPECT_EQ (locksOn (rig.track (6, 2)), 2 * 64);
    }
    {
        SCOPED_TRACE ("Clear the locks on step 10, after the pick was let go");
        fillBoth();
        const auto target = openOn (2, 2, 9);
        EXPECT_EQ (bxtest::entries (buttons.buildClearMenu (target))[0].text, "Clear the locks on step 10");
        moveOn();
        // With the pick gone from the context, step 10 can be known only from the target.
        EXPECT_EQ (ctx.pickedStep, -1);
        buttons.handleClearResult (FB::clearStepLocksItem, target);
        EXPECT_EQ (rig.track (2, 2).steps[9].lockCount, 0);
        EXPECT_EQ (locksOn (rig.track (2, 2)), 2 * 63);
        EXPECT_EQ (locksOn (rig.track (6, 4)), 2 * 64);
    }
    {
        SCOPED_TRACE ("Clear the whole pattern");
        fillBoth();
        const auto target = openOn (2, 2, -1);
        moveOn();
        buttons.handleClearResult (FB::clearPatternItem, target);
        EXPECT_TRUE (isEmpty (rig.track (2, 2)));
        EXPECT_TRUE (isEmpty (rig.track (2, 4)));
        EXPECT_FALSE (isEmpty (rig.track (6, 4))) << "the pattern playing now";
        EXPECT_FALSE (isEmpty (rig.track (6, 2)));
        // The cache holds track 5 of pattern 7, which was not cleared. Copying the emptied
        // pattern's track into it would make the editor show steps as gone that are still there.
        EXPECT_FALSE (isEmpty (ctx.trackCache)) << "the cache still shows the selected track";
    }
    {
        SCOPED_TRACE ("a project loaded while the menu was open");
        const auto target = openOn (2, 2, -1);
        // The target is taken before the new project and the steps are filled after it, so there
        // is something to lose. Pattern and track indices are unchanged, which leaves the change
        // of project as the reason for dropping the result.
        rig.processor.newProject();
        fillBoth();
        buttons.handleClearResult (FB::clearPatternItem, target);
        EXPECT_FALSE (isEmpty (rig.track (2, 2)));
    }
}

TEST (FuncButtons, SamplingMenuOffersWhatTheRecorderCanDo)
{
    ButtonsRig rig;
    auto& engine = rig.engine();
    auto& buttons = rig.buttons();
    rig.ctx().selectTrack (5);

    auto items = bxtest::entries (buttons.buildSamplingMenu());
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].text, "Sampling (lands on track 6)");
    // The first entry is a heading. Its id is 0, the same as a dismissed menu, so it stands for no
    // action, and the loop below starts one entry further on.
    EXPECT_EQ (items[0].id, 0);
    const struct
    {
        int id;
        const char* text;
    } expected[] = { { FB::sampleInputItem, "Sample the audio input" },
                     { FB::resampleItem, "Resample one pattern of the master output" },
                     { FB::stopSamplingItem, "Stop sampling" } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (items[i + 1].id, expected[i].id);
        EXPECT_EQ (items[i + 1].text, expected[i].text);
    }

    // Idle: start only; armed, running or finishing: stop only.
    for (int state : { bx::RecorderState::idle, bx::RecorderState::armed, bx::RecorderState::recording, bx::RecorderState::finished })
    {
        engine.recorderState.store (state);
        items = bxtest::entries (buttons.buildSamplingMenu());
        EXPECT_EQ (items[1].enabled, state == bx::RecorderState::idle) << "state " << state;
        EXPECT_EQ (items[2].enabled, state == bx::RecorderState::idle) << "state " << state;
        EXPECT_EQ (items[3].enabled, state != bx::RecorderState::idle) << "state " << state;
    }

    // Results, checked against the state when they arrive.
    engine.recorderState.store (bx::RecorderState::idle);
    // A stop request left from earlier must be withdrawn when sampling starts, otherwise the new
    // recording would begin with a request to stop already waiting.
    engine.stopRecordingRequest.store (true);
    buttons.handleSamplingResult (FB::resampleItem);
    EXPECT_EQ (engine.recorderState.load(), bx::RecorderState::armed);
    EXPECT_EQ (engine.recorderMode.load(), bx::RecorderMode::resample);
    EXPECT_FALSE (engine.stopRecordingRequest.load());

    // Taking this result would change the mode to recordInput, so the unchanged mode shows that it
    // was refused. The menu greys the item out, but the state can change while the menu is open.
    buttons.handleSamplingResult (FB::sampleInputItem); // already armed: nothing
    EXPECT_EQ (engine.recorderMode.load(), bx::RecorderMode::resample);

    engine.recorderState.store (bx::RecorderState::recording);
    buttons.handleSamplingResult (FB::stopSamplingItem);
    EXPECT_TRUE (engine.stopRecordingRequest.load());

    engine.recorderState.store (bx::RecorderState::idle);
    engine.stopRecordingRequest.store (false);
    buttons.handleSamplingResult (FB::stopSamplingItem); // idle: nothing to stop
    EXPECT_FALSE (engine.stopRecordingRequest.load());
    buttons.handleSamplingResult (FB::sampleInputItem);
    EXPECT_EQ (engine.recorderState.load(), bx::RecorderState::armed);
    EXPECT_EQ (engine.recorderMode.load(), bx::RecorderMode::recordInput);
    // The dismissed menu arrives while the recorder is armed, and it must stay armed.
    buttons.handleSamplingResult (0);
    EXPECT_EQ (engine.recorderState.load(), bx::RecorderState::armed);
}

TEST (FuncButtons, AMenuResultAfterTheEditorIsGoneDoesNothing)
{
    ButtonsRig rig;
    rig.fill (0, 0);
    auto& buttons = rig.buttons();
    // Both the target and the wrapped callbacks are made while the buttons exist. The lambdas hold
    // a plain reference, so whileAlive must keep them from running once the component is gone.
    const auto target = buttons.currentClearTarget();
    auto clear = bxui::whileAlive (buttons, [&buttons, target] (int r) { buttons.handleClearResult (r, target); });
    auto sampling = bxui::whileAlive (buttons, [&buttons] (int r) { buttons.handleSamplingResult (r); });

    // Destroys the buttons along with the root, so rig.buttons() cannot be used from here on. The
    // processor lives on, and its project and engine are where an unwanted clear or start would
    // show.
    rig.root.reset();
    clear (FB::clearPatternItem);
    sampling (FB::sampleInputItem);
    EXPECT_EQ (locksOn (rig.track (0, 0)), 2 * 64);
    EXPECT_EQ (rig.engine().recorderState.load(), bx::RecorderState::idle);
}

TEST (FuncButtons, DrawnWithLitLightsAndSymbols)
{
    ButtonsRig rig;
    auto& ctx = rig.ctx();
    auto& buttons = rig.buttons();
    // What shows at the place of a light that is off.
    const juce::Colour housing (0xff0a0a0b);
    // Middle of button b's light: x + bw / 2, ty + 10.
    const auto lightAt = [] (const juce::Image& image, int b) {
        // The buttons are 83 pixels apart across and 66 down. For PLAY, index 7, this gives x = 83
        // * 3 + 5 + 36 = 290 and y = 66 + 18 + 10 = 94. These numbers follow the drawing code, so
        // a change to the button layout has to be made here too.
        return image.getPixelAt (83 * (b % 4) + 5 + 36, 66 * (b / 4) + 18 + 10);
    };
    // Middle of the REC and PLAY symbols: (cx, iy + 8).
    const auto symbolAt = [] (const juce::Image& image, int b) {
        return image.getPixelAt (83 * (b % 4) + 5 + 36, 66 * (b / 4) + 18 + 27);
    };

    auto image = bxtest::snapshot (buttons);
    for (int b = 0; b < FB::numButtons; ++b)
        EXPECT_EQ (lightAt (image, b), housing) << FB::labels[b];
    // The symbols are drawn dim when off, while an unlit light shows the bare housing.
    EXPECT_EQ (symbolAt (image, FB::recButton), bxui::colours::textDim);
    EXPECT_EQ (symbolAt (image, FB::playButton), bxui::colours::textDim);

    ctx.alt = true;
    ctx.padMode = 2;
    rig.engine().recordEnabled.store (true);
    rig.engine().isPlaying.store (true);
    buttons.refresh();
    image = bxtest::snapshot (buttons);
    bxtest::keepShot (image, "buttons-lit");
    EXPECT_EQ (lightAt (image, FB::altButton), bxui::colours::accent);
    EXPECT_EQ (lightAt (image, FB::kitButton), bxui::colours::accent);
    EXPECT_EQ (lightAt (image, FB::recButton), bxui::colours::red);
    EXPECT_EQ (lightAt (image, FB::playButton), bxui::colours::accent);
    // CLEAR has none of the states set above, so it must remain dark among the lit ones.
    EXPECT_EQ (lightAt (image, FB::clearButton), housing);
    EXPECT_EQ (symbolAt (image, FB::recButton), bxui::colours::red);
    // PLAY uses two colours, accent for the light and amber for the symbol, while REC is red in
    // both places.
    EXPECT_EQ (symbolAt (image, FB::playButton), bxui::colours::amber);

    // The whole faceplate with the strip busy beside the latched buttons.
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.engine().trackLevels[t].store (std::pow (10.0f, (-40.0f + 5.5f * (float) t) / 20.0f));
    // The levels just stored rise from -40 dB (0.01) on track 1 in steps of 5.5 dB to -1.5 dB
    // (about 0.84) on track 8. With track 6 muted and one trigger on track 3 the strip shows
    // several states at once. This part makes a picture to look at and checks nothing.
    rig.processor.setGlobalParameter (bx::GlobalParam::mute1 + 5, 1.0f);
    rig.engine().triggerCounts[2].fetch_add (1);
    rig.root->refreshAll();
    bxtest::keepShot (bxtest::snapshot (*rig.root), "faceplate-strip-buttons");
}
