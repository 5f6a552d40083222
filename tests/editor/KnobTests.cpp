// The knob: drag, wheel and double-click maths, announcing, its menu and its drawing.

#include "EditorRig.h"

#include "editor/Knob.h"
#include "editor/LookAndFeel.h"

namespace
{
// A knob on a plain value of its own, laid out as a faceplate knob.
struct KnobRig : bxtest::FaceplateRig
{
    // The default arguments describe a stepped knob from 0 to 63. The binding's default value is
    // fixed at 10, so a test that wants to see a reset has to start elsewhere.
    explicit KnobRig (float minValue = 0.0f, float maxValue = 63.0f, bool stepped = true, float initial = 0.0f)
        : value (initial)
    {
        knob = std::make_unique<bxui::Knob> (
            &ctx(),
            bxui::makeBinding (
                "Amount", "AMT", minValue, maxValue, 10.0f, stepped, [this] { return value; },
                [this] (float v) {
                    // The binding captures this, so the rig must stay where it was built. Counting
                    // the calls lets a test tell "not written" from "written with the same value".
                    value = v;
                    ++sets;
                },
                {}, "help text"),
            bxui::Knob::faceplate);
        knob->setBounds (0, 0, 70, 82);
    }

    // Press at (30, 30), drag by (dx, dy) with the given modifiers, release.
    void drag (int dx, int dy, juce::ModifierKeys modifiers = bxtest::leftButton)
    {
        // Both offsets count from the press point, which is also passed with each event. A
        // positive dy goes down the screen and lowers the value.
        const juce::Point<float> start (30.0f, 30.0f), end (30.0f + (float) dx, 30.0f + (float) dy);
        knob->mouseDown (bxtest::mouseAt (*knob, start, modifiers, start));
        knob->mouseDrag (bxtest::mouseAt (*knob, end, modifiers, start));
        knob->mouseUp (bxtest::mouseAt (*knob, end, modifiers, start));
    }

    // Set in the initialiser list, before the constructor body builds the knob that reads it. The
    // knob is declared last and so is destroyed first, while the value it reads still exists.
    float value;
    int sets = 0;
    std::unique_ptr<bxui::Knob> knob;
};
} // namespace

// A stepped knob needs 240 / range pixels for one step, held between 4 and 22. Wide ranges thus
// stay controllable, and short ones do not need a long drag.
TEST (Knob, StepsPerPixelFollowTheRangeWithinLimits)
{
    struct Case
    {
        float maxValue;
        int dx, dy;
        float expected;
    };
    // Further examples: 10 pixels at 22 a step are 0.45 steps and round to 0. With a range of 8,
    // 240 / 8 = 30 is cut to 22, so 300 pixels would be over 13 steps and the value stops at 8.
    const Case cases[] = {
        { 63.0f, 4, 0, 1.0f }, // 240 / 63 is below 4: one step per 4 pixels
        { 63.0f, 40, 0, 10.0f },
        { 63.0f, 10, -10, 5.0f }, // right 10 and up 10 counts as 20
        { 63.0f, 10, 10, 0.0f },  // right 10 and down 10 counts as 0
        { 2.0f, 22, 0, 1.0f },    // 120 per step is above 22: 22 pixels a step
        { 2.0f, 10, 0, 0.0f },
        { 2.0f, 33, 0, 2.0f },  // 1.5 steps round away from zero
        { 8.0f, 300, 0, 8.0f }, // clamped at the top
    };
    for (const auto& c : cases)
    {
        // A new rig for each case, so each drag starts from 0 and the expected value equals the
        // steps moved.
        KnobRig rig (0.0f, c.maxValue);
        rig.drag (c.dx, c.dy);
        EXPECT_FLOAT_EQ (rig.value, c.expected) << "range 0.." << c.maxValue << " drag " << c.dx << ", " << c.dy;
    }
}

TEST (Knob, AContinuousDragMovesAcross220PixelsAndShiftIsFine)
{
    KnobRig full (0.0f, 1.0f, false);
    // Half of the 220 pixels gives half of the range.
    full.drag (110, 0);
    EXPECT_NEAR (full.value, 0.5f, 1.0e-5f);

    KnobRig fine (0.0f, 1.0f, false);
    // The full 220 pixels with shift held cover only a quarter of the range, so shift divides the
    // speed by four.
    fine.drag (220, 0, bxtest::shiftLeft);
    EXPECT_NEAR (fine.value, 0.25f, 1.0e-5f);
}

// A press becomes a drag only from 3 pixels on. Below that the release counts as a click and the
// value is not written, so a slightly unsteady hand does not change a parameter.
TEST (Knob, ASmallDragIsAClick)
{
    KnobRig rig;
    int clicks = 0;
    rig.knob->onClick = [&] { ++clicks; };
    rig.drag (2, 0);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rig.sets, 0);

    // 3 pixels at 4 a step are 0.75 steps, which round to 1, so the binding is written exactly
    // once.
    rig.drag (3, 0); // past the dead zone: a drag, no click
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rig.sets, 1);

    rig.knob->mouseDown (bxtest::mouseAt (*rig.knob, { 30, 30 }, bxtest::rightButton, { 30, 30 }));
    rig.knob->mouseUp (bxtest::mouseAt (*rig.knob, { 30, 30 }, bxtest::rightButton, { 30, 30 }));
    EXPECT_EQ (clicks, 1) << "a right press is no click";
}

TEST (Knob, DoubleClickResetsOnlyWithoutAClickAction)
{
    // Starts at 40, away from the binding's default of 10, so that a reset is visible.
    KnobRig rig (0.0f, 63.0f, true, 40.0f);
    rig.knob->onClick = [] {};
    rig.knob->mouseDoubleClick (bxtest::mouseAt (*rig.knob, { 30, 30 }, bxtest::leftButton, { 30, 30 }, 2));
    EXPECT_FLOAT_EQ (rig.value, 40.0f);
    // Taking the action away brings the reset back. The knob looks at onClick at the time of the
    // double-click, not when it is built.
    rig.knob->onClick = nullptr;
    rig.knob->mouseDoubleClick (bxtest::mouseAt (*rig.knob, { 30, 30 }, bxtest::leftButton, { 30, 30 }, 2));
    EXPECT_FLOAT_EQ (rig.value, 10.0f);
}

TEST (Knob, WheelMovesOneStepOrTwoPercent)
{
    KnobRig stepped (0.0f, 63.0f, true, 5.0f);
    // Only the direction of the wheel counts for a stepped knob: 0.3 moves up one step and -0.01
    // moves down one, so a fine trackpad movement is not lost to rounding.
    stepped.knob->mouseWheelMove (bxtest::mouseAt (*stepped.knob, { 30, 30 }, {}), bxtest::wheel (0.3f));
    EXPECT_FLOAT_EQ (stepped.value, 6.0f);
    stepped.knob->mouseWheelMove (bxtest::mouseAt (*stepped.knob, { 30, 30 }, {}), bxtest::wheel (-0.01f));
    EXPECT_FLOAT_EQ (stepped.value, 5.0f);
    stepped.knob->mouseWheelMove (bxtest::mouseAt (*stepped.knob, { 30, 30 }, {}), bxtest::wheel (0.0f));
    // A delta of zero has no direction, so the third event must not write at all.
    EXPECT_EQ (stepped.sets, 2);

    KnobRig smooth (0.0f, 1.0f, false, 0.5f);
    // A continuous knob moves by 2 percent of its range however large the delta is: -2.0 takes 0.5
    // to 0.48.
    smooth.knob->mouseWheelMove (bxtest::mouseAt (*smooth.knob, { 30, 30 }, {}), bxtest::wheel (-2.0f));
    EXPECT_NEAR (smooth.value, 0.48f, 1.0e-5f);
}

// A press announces the knob before anything moves, so touching it is enough to read its value.
// Name and value go to the context's touchedName and touchedValue.
TEST (Knob, APressAnnouncesNameAndValueWithTheLockMark)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    bxui::Knob knob (&ctx, bxui::makeSelectedTrackBinding (&ctx, bx::TrackParam::pitch), bxui::Knob::page);
    knob.setBounds (0, 0, 64, 74);
    EXPECT_EQ (knob.getProperties()["help"].toString(), juce::String (bx::trackParamDescriptor (bx::TrackParam::pitch).help));

    // Track index 0 is announced as T1.
    rig.processor.setTrackParameter (0, bx::TrackParam::pitch, 12.0f);
    knob.mouseDown (bxtest::mouseAt (knob, { 30, 30 }, bxtest::leftButton, { 30, 30 }));
    EXPECT_EQ (ctx.touchedName, "T1 Pitch");
    EXPECT_EQ (ctx.touchedValue, "+12.0 st");

    // With a step picked, a write becomes a lock on that step. The name carries the mark so the
    // user can see that the track's own value was not the one changed.
    ctx.pickedStep = 2;
    knob.setValue (-3.0f);
    EXPECT_EQ (ctx.touchedName, "T1 Pitch  (LOCK)");
    EXPECT_EQ (ctx.touchedValue, "-3.0 st");

    // Without a value text the plain value shows with two decimals.
    bxui::Knob plain (&ctx, bxui::makeBinding (
                                "Plain", "P", 0.0f, 1.0f, 0.0f, false, [] { return 0.125f; }, {}, {}, ""),
                      1);
    // Called directly, with no press. 0.125 is exact in binary and is shown as 0.13.
    plain.announce();
    EXPECT_EQ (ctx.touchedValue, "0.13");
}

TEST (Knob, MenuItemsFollowTheBindingKind)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    using Entries = std::vector<std::pair<int, juce::String>>;
    // Leaves separators out, so the indexes used below count only real items.
    const auto menuOf = [] (const bxui::Knob& k) {
        Entries result;
        for (const auto& e : bxtest::entries (k.buildMenu()))
            if (! e.separator)
                result.emplace_back (e.id, e.text);
        return result;
    };

    // This binding names a fixed track, index 1, whereas the page knob further down follows the
    // selection. That is why only the column knob offers both kinds of MIDI link.
    auto column = bxui::makeTrackBinding (
        &ctx, [] { return 1; }, bx::TrackParam::pitch);
    // midiId links a controller to this track's parameter alone; midiFollowId links it to the
    // parameter of whichever track is selected. Each has its own link and unlink items.
    column.midiId = 2105;
    column.midiFollowId = 1005;
    bxui::Knob columnKnob (&ctx, std::move (column), bxui::Knob::trackColumn);
    EXPECT_EQ (menuOf (columnKnob), (Entries { { 1, "Reset to default" },
                                               { 5, "MIDI controller: link a knob to this knob on whichever track is selected" },
                                               { 3, "MIDI controller: link a knob to this track only" } }));

    // Linked controllers add their unlink items, named by the first source found.
    rig.processor.controllerMap.ccTargets[74].store (2105);
    // One link of each kind, from two kinds of source: a CC for the track and a note for the
    // selected track.
    rig.processor.controllerMap.noteTargets[60].store (1005);
    const auto linked = menuOf (columnKnob);
    // Each unlink item comes right after its link item, giving reset, link, unlink, link, unlink.
    // The count is asserted because the checks below index into the list.
    ASSERT_EQ (linked.size(), 5u);
    // Controller sources share one numbering, with the notes following the 128 CCs, so note 60 is
    // source 188.
    EXPECT_EQ (linked[2], (std::pair<int, juce::String> (6, "MIDI controller: unlink " + controllerSourceName (128 + 60)
                                                                + " from this knob on whichever track is selected")));
    EXPECT_EQ (linked[4], (std::pair<int, juce::String> (4, "MIDI controller: unlink CC 74 from this track only")));

    bxui::Knob pageKnob (&ctx, bxui::makeSelectedTrackBinding (&ctx, bx::TrackParam::decay), bxui::Knob::page);
    EXPECT_EQ (menuOf (pageKnob).back().second, "MIDI controller: link a knob to this knob (it follows the selected track)");

    bxui::Knob globalKnob (&ctx, bxui::makeGlobalBinding (&rig.processor, bx::GlobalParam::swing), bxui::Knob::faceplate);
    EXPECT_EQ (menuOf (globalKnob).back().second, "MIDI controller: link a knob to this knob");

    bxui::Knob unlinkable (&ctx, bxui::makeBinding (
                                     "P", "P", 0.0f, 1.0f, 0.0f, false, [] { return 0.0f; }, {}, {}, ""),
                           1);
    // The binding has no MIDI id, so only the reset item is left.
    EXPECT_EQ (bxtest::entries (unlinkable.buildMenu()).size(), 1u) << "no separator, no MIDI items";

    // A locked value offers its removal.
    ctx.pickedStep = 0;
    // Writing with step 0 picked creates the lock. The removal item then takes second place, right
    // after the reset.
    pageKnob.binding.set (0.4f);
    EXPECT_EQ (menuOf (pageKnob)[1], (std::pair<int, juce::String> (2, "Remove this lock from the step")));
}

// Feeds the item ids straight into handleMenuResult, so each action is tested without opening a
// menu.
TEST (Knob, MenuResults)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    auto b = bxui::makeTrackBinding (
        &ctx, [] { return 0; }, bx::TrackParam::decay);
    b.midiId = 2006;
    b.midiFollowId = 1006;
    bxui::Knob knob (&ctx, std::move (b), bxui::Knob::trackColumn);

    knob.handleMenuResult (bxui::Knob::linkFollowItem);
    EXPECT_EQ (rig.processor.learnQueue, juce::Array<int> ({ 1006 }));
    EXPECT_EQ (ctx.message, "Now move a knob or fader on your controller to link it to " + controllerTargetName (1006) + ".  (Esc cancels)");
    knob.handleMenuResult (bxui::Knob::linkTrackItem);
    // The second request replaces the first instead of queuing behind it: only 2006 is left
    // waiting for a controller.
    EXPECT_EQ (rig.processor.learnQueue, juce::Array<int> ({ 2006 }));

    // Two CCs drive the same target. The menu names just one of them, but unlinking has to clear
    // both; 0 means no target.
    rig.processor.controllerMap.ccTargets[20].store (2006);
    rig.processor.controllerMap.ccTargets[21].store (2006);
    knob.handleMenuResult (bxui::Knob::unlinkTrackItem);
    EXPECT_EQ (rig.processor.controllerMap.ccTargets[20].load(), 0);
    EXPECT_EQ (rig.processor.controllerMap.ccTargets[21].load(), 0);
    EXPECT_EQ (ctx.message, "Unlinked from the controller");

    ctx.pickedStep = 1;
    knob.binding.set (0.05f);
    ASSERT_TRUE (knob.binding.isLocked());
    knob.handleMenuResult (bxui::Knob::removeLockItem);
    EXPECT_FALSE (knob.binding.isLocked());

    rig.processor.setTrackParameter (0, bx::TrackParam::decay, 1.9f);
    // Lets go of the step first, so that the reset acts on the track's own decay and not on a
    // lock.
    ctx.pickedStep = -1;
    knob.handleMenuResult (bxui::Knob::resetItem);
    EXPECT_NEAR (rig.liveTrack (0, bx::TrackParam::decay), bx::trackParamDescriptor (bx::TrackParam::decay).defaultValue, 1.0e-4f);

    // Copied before the call, since a dismissed menu, which reports 0, must leave the queue as it
    // was.
    const auto learnt = rig.processor.learnQueue;
    knob.handleMenuResult (0); // dismissed
    EXPECT_EQ (rig.processor.learnQueue, learnt);
}

// menuResultHandler remembers which track and step the menu was opened for. If either has changed
// when the result arrives, the result is dropped, because it would otherwise hit something the
// user never pointed at.
TEST (Knob, AResetOrLockRemovalWaitsForNothingThatMovedWhileTheMenuWasOpen)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    bxui::Knob knob (&ctx, bxui::makeSelectedTrackBinding (&ctx, bx::TrackParam::decay), bxui::Knob::page);
    const float defaultDecay = bx::trackParamDescriptor (bx::TrackParam::decay).defaultValue;
    const auto decayOf = [&] (int t) { return rig.liveTrack (t, bx::TrackParam::decay); };

    // The selected track moves (a controller, say) while the menu is open: no track is reset.
    ctx.selectTrack (0);
    // Both tracks get the same value away from the default, so a reset of either one would show.
    for (int t : { 0, 1 })
        rig.processor.setTrackParameter (t, bx::TrackParam::decay, 0.77f);
    // The handler has to be taken before the selection moves; creating it is what fixes the
    // target.
    auto result = knob.menuResultHandler();
    ctx.selectTrack (1);
    result (bxui::Knob::resetItem);
    EXPECT_NEAR (decayOf (0), 0.77f, 1.0e-4f);
    EXPECT_NEAR (decayOf (1), 0.77f, 1.0e-4f);

    // The pick is let go while the menu is open: the lock stays on its step.
    ctx.pickedStep = 3;
    knob.binding.set (0.05f);
    ASSERT_TRUE (knob.binding.isLocked());
    result = knob.menuResultHandler();
    ctx.pickedStep = 5;
    result (bxui::Knob::removeLockItem);
    // Goes back to step 3 only to ask about its lock, since isLocked answers for the picked step.
    ctx.pickedStep = 3;
    EXPECT_TRUE (knob.binding.isLocked());

    // Nothing moved: both act.
    knob.menuResultHandler() (bxui::Knob::removeLockItem);
    EXPECT_FALSE (knob.binding.isLocked());
    ctx.pickedStep = -1;
    knob.menuResultHandler() (bxui::Knob::resetItem);
    EXPECT_NEAR (decayOf (1), defaultDecay, 1.0e-4f);
    // Track 0 was never the target of the last reset and keeps its value.
    EXPECT_NEAR (decayOf (0), 0.77f, 1.0e-4f);
}

TEST (Knob, AMenuResultAfterTheKnobIsGoneDoesNothing)
{
    KnobRig rig (0.0f, 63.0f, true, 30.0f);
    auto late = bxui::whileAlive (*rig.knob, [&rig] (int r) { rig.knob->handleMenuResult (r); });
    // A first call with the knob alive shows that the guard lets results through: the value goes
    // from 30 to the default of 10. Without it, a guard that blocked everything would pass this
    // test.
    late (bxui::Knob::resetItem);
    EXPECT_FLOAT_EQ (rig.value, 10.0f);
    rig.value = 30.0f;
    // Releasing first means the rig no longer owns the knob, so it is not deleted a second time
    // when the rig goes.
    auto* gone = rig.knob.release();
    delete gone;
    late (bxui::Knob::resetItem); // would reach a deleted knob
    EXPECT_FLOAT_EQ (rig.value, 30.0f);
}

TEST (Knob, RefreshRepaintsOnlyOnAChange)
{
    KnobRig rig (0.0f, 1.0f, false, 0.5f);
    rig.knob->refresh();
    EXPECT_FLOAT_EQ (rig.knob->shownValue, 0.5f);
    // A change of 0.000005 is too small to see, so the knob skips the repaint. shownValue keeps
    // the old number, and the float comparison is fine enough to tell the two apart.
    rig.value = 0.500005f;
    rig.knob->refresh();
    EXPECT_FLOAT_EQ (rig.knob->shownValue, 0.5f) << "below the threshold";
    rig.value = 0.6f;
    rig.knob->refresh();
    EXPECT_FLOAT_EQ (rig.knob->shownValue, 0.6f);
}

TEST (Knob, TheValueArcRunsFromTheStartOrTheCentre)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    // Shared by the knobs made below, which read it by reference. A change shows only in knobs
    // refreshed afterwards.
    float value = 0.0f;
    const auto make = [&] (float minValue) {
        auto k = std::make_unique<bxui::Knob> (
            &ctx, bxui::makeBinding (
                      "V", "V", minValue, 1.0f, 0.0f, false, [&] { return value; }, {}, {}, ""),
            bxui::Knob::page);
        k->setBounds (0, 0, 64, 74);
        k->refresh();
        return k;
    };
    // Page knob: caption 13 high, value text 13, knob area 48, s = 42, r = 21, centre (32, 37).
    const auto accentNear = [] (const juce::Image& image, int x, int y) {
        // Wide limits for the accent colour, so that antialiased edges of the arc still match.
        const auto c = image.getPixelAt (x, y);
        return c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 140 && c.getBlue() < 60;
    };
    auto bipolar = make (-1.0f); // at 0: the centre, no value arc
    auto image = bxtest::snapshot (*bipolar);
    bxtest::keepShot (image, "knob-page-bipolar-centre");
    // (32, 16) is the centre (32, 37) minus the radius of 21. At 0 in a range from -1 to 1 the arc
    // has no length, so this point must not be coloured.
    EXPECT_FALSE (accentNear (image, 32, 16)) << "top of the arc";

    value = 1.0f;
    auto unipolar = make (0.0f);
    image = bxtest::snapshot (*unipolar);
    EXPECT_TRUE (accentNear (image, 32, 16)) << "top of the arc, passed by a full value";
    // (17, 52) is 15 left of and 15 below the centre, about 21 away, so it lies on the arc at its
    // lower left end.
    EXPECT_TRUE (accentNear (image, 17, 52)) << "start of the arc, lower left";
}

TEST (Knob, EachStyleDrawsItsBody)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    float value = 0.25f;
    const auto make = [&] (int style, int w, int h) {
        auto k = std::make_unique<bxui::Knob> (
            &ctx, bxui::makeBinding (
                      "V", "LEVEL", 0.0f, 1.0f, 0.0f, false, [&] { return value; }, {}, [] (float v) { return bxui::formatNumber (v, 2); }, ""),
            style);
        k->setBounds (0, 0, w, h);
        k->refresh();
        return k;
    };
    // Faceplate knob 70 x 82: knob square (5, 4, 60, 60), the cap's gradient around its centre.
    auto faceplate = make (bxui::Knob::faceplate, 70, 82);
    auto image = bxtest::snapshot (*faceplate);
    bxtest::keepShot (faceplate->createComponentSnapshot (faceplate->getLocalBounds(), true, 3.0f), "knob-faceplate");
    // The square's centre is (35, 34), so this point is on the cap, slightly below the middle.
    const auto cap = image.getPixelAt (35, 40);
    EXPECT_LT (cap.getBrightness(), 0.2f);
    // Both points lie 2 pixels inside the knob square, one at the top and one at the bottom, so
    // only the shading differs.
    EXPECT_GT (image.getPixelAt (35, 6).getBrightness(), image.getPixelAt (35, 62).getBrightness()) << "lit from above";

    // Track-column knob 64 x 62: knob square (12, 4, 40, 40), a light face.
    auto column = make (bxui::Knob::trackColumn, 64, 62);
    image = bxtest::snapshot (*column);
    bxtest::keepShot (column->createComponentSnapshot (column->getLocalBounds(), true, 3.0f), "knob-column");
    // The square's centre is (32, 24). This point is 10 pixels from it, well inside the face,
    // whose half width is 20.
    EXPECT_GT (image.getPixelAt (26, 16).getBrightness(), 0.9f);

    // Page knob 64 x 74, locked: the pointer and value text turn to the lock colour.
    auto pageKnob = make (bxui::Knob::page, 64, 74);
    // Replaces the binding's lock query so that the drawing can be tested without a picked step.
    // The refresh after it lets the knob take up the new state.
    pageKnob->binding.isLocked = [] { return true; };
    pageKnob->refresh();
    image = bxtest::snapshot (*pageKnob);
    bxtest::keepShot (pageKnob->createComponentSnapshot (pageKnob->getLocalBounds(), true, 3.0f), "knob-page-locked");
    int lockPixels = 0;
    // Scans only the bottom 13 rows, where the value text is, so a coloured pointer cannot make
    // the check pass.
    for (int y = 61; y < 74; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            lockPixels += c.getAlpha() > 200 && c.getGreen() > 190 && c.getBlue() < 110 ? 1 : 0; // lock, not amber
        }
    // A minimum count and not an exact one, since glyph shapes and antialiasing differ between
    // platforms.
    EXPECT_GT (lockPixels, 10) << "value text";
}
