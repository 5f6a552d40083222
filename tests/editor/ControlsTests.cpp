// Choice box menus and wheel, and the push button.

#include "EditorRig.h"

#include "editor/Controls.h"

namespace
{
// A choice box bound to a plain float, so a test can read and set the value directly. The
// binding's lambdas capture this, so a rig must stay where it was built. The box is the last
// member and goes first on destruction, before the value and the faceplate context it refers to.
struct BoxRig : bxtest::FaceplateRig
{
    BoxRig (float minValue, float maxValue, float initial, const juce::StringArray* choices = nullptr) : value (initial)
    {
        auto b = bxui::makeBinding (
            "Thing", "THING", minValue, maxValue, minValue, true, [this] { return value; },
            [this] (float v) { value = v; }, [] (float v) { return "v" + juce::String (juce::roundToInt (v)); },
            "");
        // With no choices the box lists the integers from minValue to maxValue, each written by
        // the formatter above, such as "v3".
        b.choices = choices;
        box = std::make_unique<bxui::ChoiceBox> (&ctx(), std::move (b));
        box->setBounds (0, 0, 120, 36);
    }

    float value;
    std::unique_ptr<bxui::ChoiceBox> box;
};
} // namespace

TEST (ChoiceBox, MenusListChoicesOrTheIntegersOfTheRange)
{
    {
        SCOPED_TRACE ("29 LFO shapes");
        ASSERT_EQ (bx::kLfoShapeNames.size(), 29);
        BoxRig rig (0.0f, 28.0f, 6.0f, &bx::kLfoShapeNames);
        const auto items = bxtest::entries (rig.box->buildMenu (false));
        ASSERT_EQ (items.size(), 29u);
        // Item ids start at 1 because 0 means a dismissed menu, so the value 6 is ticked on the
        // item with id 7.
        for (int i = 0; i < 29; ++i)
        {
            EXPECT_EQ (items[(size_t) i].id, i + 1);
            EXPECT_EQ (items[(size_t) i].text, bx::kLfoShapeNames[i]);
            EXPECT_EQ (items[(size_t) i].ticked, i == 6);
        }
    }
    {
        SCOPED_TRACE ("1..8");
        BoxRig rig (1.0f, 8.0f, 1.0f);
        EXPECT_EQ (bxtest::ids (rig.box->buildMenu (false)), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 }));
        EXPECT_EQ (bxtest::entries (rig.box->buildMenu (false))[2].text, "v3");
        // An id maps back to a value as minimum + id - 1, here 1 + 3 - 1 = 3.
        rig.box->handleMenuResult (3);
        EXPECT_FLOAT_EQ (rig.value, 3.0f);
        EXPECT_EQ (rig.ctx().touchedName, "Thing");
        EXPECT_EQ (rig.ctx().touchedValue, "v3");
        EXPECT_EQ (rig.box->shownValueText, "v3") << "refreshed at once";
    }
    {
        SCOPED_TRACE ("-24..24");
        BoxRig rig (-24.0f, 24.0f, 5.0f);
        const auto items = bxtest::entries (rig.box->buildMenu (false));
        ASSERT_EQ (items.size(), 49u);
        // The index is the value's distance from the minimum: 5 - (-24) = 29.
        EXPECT_TRUE (items[29].ticked);
        // In a range that starts below zero, id 25 gives -24 + 25 - 1 = 0.
        rig.box->handleMenuResult (25);
        EXPECT_FLOAT_EQ (rig.value, 0.0f);
    }
    {
        SCOPED_TRACE ("own builder");
        BoxRig rig (0.0f, 3.0f, 2.0f);
        int seen = -1;
        // A builder of its own replaces the integer list entirely, so only id 4 is found below. It
        // is handed the current value, which it needs to tick an entry.
        rig.box->menuBuilder = [&] (juce::PopupMenu& m, int current) {
            seen = current;
            m.addItem (4, "Last");
        };
        EXPECT_EQ (bxtest::ids (rig.box->buildMenu (false)), (std::vector<int> { 4 }));
        EXPECT_EQ (seen, 2);
        // Were 0 treated as an ordinary id, it would give 0 + 0 - 1 = -1, below the range.
        rig.box->handleMenuResult (0); // dismissed
        EXPECT_FLOAT_EQ (rig.value, 2.0f);
    }
}

TEST (ChoiceBox, WheelClampsAndStillAnnounces)
{
    BoxRig rig (0.0f, 4.0f, 0.0f);
    // Wheel up moves towards the start of the list. The value is already at the first entry and
    // stays 0, yet the touched value is still reported.
    rig.box->mouseWheelMove (bxtest::mouseAt (*rig.box, { 5, 5 }, {}), bxtest::wheel (1.0f)); // up: previous entry
    EXPECT_FLOAT_EQ (rig.value, 0.0f);
    EXPECT_EQ (rig.ctx().touchedValue, "v0");
    rig.box->mouseWheelMove (bxtest::mouseAt (*rig.box, { 5, 5 }, {}), bxtest::wheel (-1.0f));
    rig.box->mouseWheelMove (bxtest::mouseAt (*rig.box, { 5, 5 }, {}), bxtest::wheel (-1.0f));
    EXPECT_FLOAT_EQ (rig.value, 2.0f);
    rig.value = 3.6f; // rounded first
    // 3.6 becomes 4, one entry further would be 5, and the end of the range holds it at 4.
    rig.box->mouseWheelMove (bxtest::mouseAt (*rig.box, { 5, 5 }, {}), bxtest::wheel (-1.0f));
    EXPECT_FLOAT_EQ (rig.value, 4.0f);
}

TEST (ChoiceBox, ARightClickOffersTheLockRemoval)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    bxui::ChoiceBox box (&ctx, bxui::makeSelectedTrackBinding (&ctx, bx::TrackParam::lfowave));
    box.setBounds (0, 0, 120, 36);
    EXPECT_EQ (bxtest::ids (box.buildMenu (true)), (std::vector<int> { bxui::ChoiceBox::resetItem }));

    rig.processor.setTrackParameter (0, bx::TrackParam::lfowave, 2.0f);
    // With a step picked, the choice goes to that step and the track's own value stays at 2. Id 6
    // is shape index 5, which is what the box shows while the lock stands.
    ctx.pickedStep = 7;
    box.handleMenuResult (6); // a lock on the step
    box.refresh();
    EXPECT_TRUE (box.shownLocked);
    EXPECT_EQ (box.shownValueText, bx::kLfoShapeNames[5]);
    EXPECT_EQ (bxtest::ids (box.buildMenu (true)), (std::vector<int> { bxui::ChoiceBox::resetItem, bxui::ChoiceBox::removeLockItem }));

    box.handleMenuResult (bxui::ChoiceBox::removeLockItem);
    // No refresh() comes between, so removing the lock must itself update what the box shows.
    EXPECT_FALSE (box.shownLocked);
    EXPECT_EQ (box.shownValueText, bx::kLfoShapeNames[2]) << "the live value at once";
}

TEST (ChoiceBox, AMenuResultAfterTheBoxIsGoneDoesNothing)
{
    BoxRig rig (1.0f, 8.0f, 2.0f);
    // The lambda reaches the box through the rig, which outlives it; the wrapper watches the box.
    // The first call shows that results pass while it lives: 1 + 5 - 1 = 5.
    auto late = bxui::whileAlive (*rig.box, [&rig] (int r) { rig.box->handleMenuResult (r); });
    late (5);
    EXPECT_FLOAT_EQ (rig.value, 5.0f);
    // release() empties the rig's pointer, so the rig does not delete the box a second time when
    // it goes.
    delete rig.box.release();
    late (7); // would reach a deleted box
    EXPECT_FLOAT_EQ (rig.value, 5.0f);
}

TEST (Btn, ActsOnlyOnAReleaseInside)
{
    int clicks = 0;
    bool on = false;
    bxui::Btn button ("GO", [&] {
        ++clicks;
        on = true;
    });
    button.isOn = [&] { return on; };
    button.setBounds (0, 0, 80, 30);

    const juce::Point<float> inside (40, 15);
    button.mouseDown (bxtest::mouseAt (button, inside, bxtest::leftButton, inside));
    EXPECT_TRUE (button.down);
    // mouseAt takes the release point first and the press point last: this press began inside and
    // ended at x = 85, past the width of 80.
    button.mouseUp (bxtest::mouseAt (button, { 85, 15 }, bxtest::leftButton, inside));
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (button.down);
    button.mouseDown (bxtest::mouseAt (button, inside, bxtest::leftButton, inside));
    button.mouseUp (bxtest::mouseAt (button, { 80, 15 }, bxtest::leftButton, inside));
    EXPECT_EQ (clicks, 0) << "x = width lies outside";

    button.mouseDown (bxtest::mouseAt (button, inside, bxtest::rightButton, inside));
    // Bounds exclude their right and bottom edges, so (79, 29) is the last point inside an 80 by
    // 30 button.
    button.mouseUp (bxtest::mouseAt (button, { 79, 29 }, bxtest::rightButton, inside));
    EXPECT_EQ (clicks, 1) << "any button acts";
    // The button reads isOn only after the click has run, since it is the click that sets the
    // flag, and no refresh() is called here.
    EXPECT_TRUE (button.shownOn) << "lit right after the release";

    // Lit: the accent face with a black label.
    const auto image = bxtest::snapshot (button);
    bxtest::keepShot (image, "button-lit");
    EXPECT_EQ (image.getPixelAt (4, 4), bxui::colours::accent);
}

TEST (Btn, LabelFollowsItsFunction)
{
    juce::String text = "A";
    bxui::Btn button ("fixed", {});
    button.refresh();
    EXPECT_EQ (button.label, "fixed");
    button.labelFn = [&] { return text; };
    button.refresh();
    EXPECT_EQ (button.label, "A");
    text = "B";
    // The label function is asked again on each refresh, so changed text shows without assigning
    // the function anew.
    button.refresh();
    EXPECT_EQ (button.label, "B");
}
