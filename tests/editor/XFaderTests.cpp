// The X/Y kit fader: the value a press or drag sets, the snap back to X, and what it repaints.

#include "EditorRig.h"

#include "model/Params.h"

namespace
{
struct FaderRig : bxtest::FaceplateRig
{
    FaderRig() { root->refreshAll(); }

    bxui::XFader& fader() { return root->xfader; }
    float xy() { return liveGlobal (bx::GlobalParam::xy); }
    juce::MouseEvent at (float x, int clicks = 1)
    {
        return bxtest::mouseAt (fader(), { x, 30.0f }, bxtest::leftButton, { x, 30.0f }, clicks);
    }

    // Pixels of the fader's label row and of its handle strip that differ between two pictures.
    static int differing (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
};
} // namespace

TEST (XFader, APressOrDragSetsTheValueUnderTheMouse)
{
    FaderRig rig;
    // The groove runs from 18 over 198 - 36 = 162 pixels.
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.0f },
        { 17.0f, 0.0f },
        { 18.0f, 0.0f },
        { 45.0f, 27.0f / 162.0f },
        { 99.0f, 0.5f },
        { 180.0f, 1.0f },
        { 197.0f, 1.0f },
        { -40.0f, 0.0f },
    };
    for (const auto& [x, expected] : cases)
    {
        rig.fader().mouseDown (rig.at (x));
        EXPECT_NEAR (rig.xy(), expected, 1.0e-5f) << "press at " << x;
        rig.fader().mouseDrag (rig.at (x));
        EXPECT_NEAR (rig.xy(), expected, 1.0e-5f) << "drag to " << x;
        EXPECT_NEAR (rig.fader().shownValue, expected, 1.0e-5f) << "repainted at once";
    }

    // The display names the two kits and the amount.
    rig.engine().kitY.store (4);
    rig.root->refreshAll();
    rig.fader().mouseDrag (rig.at (99.0f));
    EXPECT_EQ (rig.ctx().touchedName, "X/Y Morph");
    EXPECT_EQ (rig.ctx().touchedValue, "kit 1 > kit 5  50%");
    rig.fader().mouseDrag (rig.at (5.0f));
    EXPECT_EQ (rig.ctx().touchedValue, "kit 1 > kit 5  0%");
    rig.fader().mouseDrag (rig.at (300.0f));
    EXPECT_EQ (rig.ctx().touchedValue, "kit 1 > kit 5  100%");
}

TEST (XFader, DoubleClickSnapsBackToKitX)
{
    FaderRig rig;
    for (const float start : { 0.7f, 1.0f, 0.0f })
    {
        rig.processor.setGlobalParameter (bx::GlobalParam::xy, start);
        rig.root->refreshAll();
        // A double-click arrives after its second press, which jumped to the pointer.
        rig.fader().mouseDown (rig.at (150.0f, 2));
        rig.fader().mouseDoubleClick (rig.at (150.0f, 2));
        EXPECT_FLOAT_EQ (rig.xy(), 0.0f) << "from " << start;
        EXPECT_FLOAT_EQ (rig.fader().shownValue, 0.0f);
    }
}

TEST (XFader, RepaintsTheLabelOnAKitChangeWithoutMovingTheHandle)
{
    FaderRig rig;
    auto& fader = rig.fader();
    rig.processor.setGlobalParameter (bx::GlobalParam::xy, 0.3f);
    rig.root->refreshAll();
    const auto before = bxtest::snapshot (fader);

    // Kit Y chosen from the pad grid's kit menu, then the next tick.
    rig.engine().kitY.store (11);
    rig.root->refreshAll();
    EXPECT_EQ (fader.shownKitY, 11);
    EXPECT_FLOAT_EQ (fader.shownValue, 0.3f);
    const auto afterY = bxtest::snapshot (fader);
    EXPECT_GT (FaderRig::differing (before, afterY, { 99, 68, 99, 14 }), 10) << "the right label";
    EXPECT_EQ (FaderRig::differing (before, afterY, { 0, 68, 99, 14 }), 0) << "the left label";
    EXPECT_EQ (FaderRig::differing (before, afterY, { 0, 0, 198, 60 }), 0) << "the handle and groove";

    // Kit X changes too (the kit being edited).
    rig.processor.selectKit (6);
    rig.root->refreshAll();
    EXPECT_EQ (fader.shownKitX, 6);
    EXPECT_GT (FaderRig::differing (afterY, bxtest::snapshot (fader), { 0, 68, 70, 14 }), 10);

    // A host moving "xy" moves the handle; changes of at most 0.0001 are not repainted.
    rig.processor.setGlobalParameter (bx::GlobalParam::xy, 0.30008f);
    rig.root->refreshAll();
    EXPECT_FLOAT_EQ (fader.shownValue, 0.3f);
    rig.processor.setGlobalParameter (bx::GlobalParam::xy, 0.8f);
    rig.root->refreshAll();
    EXPECT_FLOAT_EQ (fader.shownValue, 0.8f);
}

TEST (XFader, PaintsGrooveFillHandleAndLabels)
{
    FaderRig rig;
    rig.processor.setGlobalParameter (bx::GlobalParam::xy, 0.5f);
    rig.engine().kitY.store (1);
    rig.root->refreshAll();
    auto& fader = rig.fader();
    const auto image = bxtest::snapshot (fader);
    bxtest::keepShot (fader.createComponentSnapshot (fader.getLocalBounds(), true, 3.0f), "xfader");

    // Value 0.5: fill up to x 99, handle at 86..112 with its accent line at 97.5..100.5.
    const auto isAccent = [] (juce::Colour c) {
        return c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 130 && c.getBlue() < 60;
    };
    EXPECT_TRUE (isAccent (image.getPixelAt (50, 27))) << "fill";
    EXPECT_TRUE (isAccent (image.getPixelAt (99, 26))) << "handle centre line";
    EXPECT_TRUE (isAccent (image.getPixelAt (99, 40)));
    EXPECT_FALSE (isAccent (image.getPixelAt (150, 27))) << "groove past the value";
    EXPECT_LT (image.getPixelAt (150, 27).getBrightness(), 0.1f);
    EXPECT_GT (image.getPixelAt (90, 10).getBrightness(), image.getPixelAt (90, 44).getBrightness()) << "the handle is lit from above";
    EXPECT_EQ (image.getPixelAt (150, 4).getAlpha(), 0) << "nothing above the groove's shadow";

    // Labels: the kits in the outline colour at both ends, MORPH in grey in the middle.
    const auto count = [&image] (juce::Rectangle<int> area, juce::Colour colour) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getAlpha() > 200 && std::abs (c.getRed() - colour.getRed()) < 12
                             && std::abs (c.getBlue() - colour.getBlue()) < 12
                         ? 1
                         : 0;
            }
        return n;
    };
    EXPECT_GT (count ({ 0, 68, 50, 14 }, bxui::colours::outline), 10) << "X  KIT 1";
    EXPECT_GT (count ({ 148, 68, 50, 14 }, bxui::colours::outline), 10) << "KIT 2  Y";
    EXPECT_GT (count ({ 80, 68, 40, 14 }, juce::Colour (0xff6b7076)), 10) << "MORPH";
}
