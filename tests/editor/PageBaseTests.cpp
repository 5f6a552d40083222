// The page base: its adders, ownership and stacking, refresh with dynamic titles and texts, and
// how it paints sections and text items.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/Page.h"

#include <string>
#include <vector>

namespace
{
// A widget that notes its refreshes and its destruction in a shared log.
struct LoggingWidget : juce::Component,
                       bxui::Refreshable
{
    // The log is kept by reference and written to again on destruction, so the vector has to
    // outlive the widget.
    LoggingWidget (std::vector<std::string>& logTo, std::string nameToLog) : log (logTo), name (std::move (nameToLog)) {}
    ~LoggingWidget() override { log.push_back ("~" + name); }
    void refresh() override { log.push_back (name); }

    std::vector<std::string>& log;
    std::string name;
};

// Its hook writes to the same log as the widgets, which makes the order of widget refreshes and
// hook readable from one list.
struct LoggingPage : bxui::Page
{
    LoggingPage (bxui::UiContext* context, std::vector<std::string>& logTo) : Page (context), log (logTo) {}
    void afterRefresh() override { log.push_back ("after"); }
    std::vector<std::string>& log;
};

// Both lambdas hold the caller's float by reference, so that float has to live as long as any
// control still reading or setting it. The text is the plain number: 0.25f reads "0.25".
bxui::ParamBinding plainBinding (float& value, const juce::String& help)
{
    return bxui::makeBinding (
        "Thing", "THING", 0.0f, 1.0f, 0.0f, false, [&value] { return value; }, [&value] (float v) { value = v; },
        [] (float v) { return juce::String (v); }, help);
}

// The image starts out fully transparent, so a pixel that neither the component nor its children
// paint stays blank and counts as no ink. The component needs a size before this is called,
// because the image takes its width and height.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
    return image;
}
} // namespace

TEST (PageBase, AddersTakeControlsInOrderWithTheirSizesAndHelp)
{
    bxtest::FaceplateRig rig;
    std::vector<std::string> log;
    float value = 0.25f;
    int clicks = 0;
    {
        // The page lives in an inner block while the log lives outside it, so what the destructors
        // write can still be checked after the page has gone.
        LoggingPage page (&rig.ctx(), log);
        page.setBounds (0, 0, bxui::Page::pageWidth, bxui::Page::pageHeight);
        page.setVisible (true);

        // Only a position is passed here; the 64 x 74 size checked below comes from the adder.
        // addKnobAt, in contrast, takes a full rectangle.
        auto* knob = page.addKnob (plainBinding (value, "knob help"), 10, 20);
        auto* narrow = page.addKnobAt ({ 80, 20, 52, 74 }, &rig.ctx(), plainBinding (value, "narrow"), bxui::Knob::page);
        auto* box = page.addChoice (plainBinding (value, "box help"), 150, 22, 120);
        auto* button = page.addButton ("GO", "button help", 40, 30, 58, [&clicks] { ++clicks; });
        // The last argument replaces the default height: 18 here, against 24 for the GO button,
        // which leaves it out.
        auto* low = page.addButton ("ON", "low", 300, 4, 54, nullptr, 18);
        auto* widget = page.addWidget (std::make_unique<LoggingWidget> (log, "widget"), { 30, 40, 100, 50 });
        // The section hands back the x it was given, so a page can place controls relative to it.
        // It is not a component, which is why the counts below stay at six.
        EXPECT_EQ (page.addSection ("SOUND", 346, 0, 160, 186), 346);

        const std::vector<juce::Component*> made { knob, narrow, box, button, low, widget };
        // These three stop the test on failure, because the loop below indexes all the lists up to
        // 5.
        ASSERT_EQ (page.children.size(), 6);
        ASSERT_EQ (page.refreshables.size(), 6);
        ASSERT_EQ (page.getNumChildComponents(), 6);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (page.children[i], made[(size_t) i]);
            EXPECT_EQ (page.getChildComponent (i), made[(size_t) i]) << "z-order is the order of adding";
            // The cast is needed because Component and Refreshable are separate bases of one
            // object: their addresses can differ, so the two pointers can't be compared directly.
            EXPECT_EQ (page.refreshables[i], dynamic_cast<bxui::Refreshable*> (made[(size_t) i]));
            EXPECT_TRUE (made[(size_t) i]->isVisible());
        }

        EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (10, 20, 64, 74));
        EXPECT_EQ (knob->style, bxui::Knob::page);
        EXPECT_EQ (knob->ctx, &rig.ctx());
        EXPECT_EQ (narrow->getBounds(), juce::Rectangle<int> (80, 20, 52, 74));
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (150, 22, 120, 36));
        EXPECT_FALSE (box->menuBuilder);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (40, 30, 58, 24));
        EXPECT_EQ (low->getBounds(), juce::Rectangle<int> (300, 4, 54, 18));
        EXPECT_EQ (widget->getBounds(), juce::Rectangle<int> (30, 40, 100, 50));

        EXPECT_EQ (knob->getProperties()["help"].toString(), "knob help");
        EXPECT_EQ (box->getProperties()["help"].toString(), "box help");
        EXPECT_EQ (button->getProperties()["help"].toString(), "button help");
        EXPECT_FALSE (button->isOn);
        EXPECT_FALSE (button->labelFn);

        // Where controls overlap, the later one is on top and takes the click.
        EXPECT_EQ (page.getComponentAt (45, 45), widget);
        // The knob covers x 10 to 74 and y 20 to 94. The point (45, 45) also lies in the button
        // and the widget, but (12, 22) is left of both, so the knob answers.
        EXPECT_EQ (page.getComponentAt (12, 22), knob);

        // The button's action was moved in.
        button->mouseDown (bxtest::mouseAt (*button, { 5, 5 }, bxtest::leftButton, { 5, 5 }));
        button->mouseUp (bxtest::mouseAt (*button, { 5, 5 }, juce::ModifierKeys(), { 5, 5 }));
        EXPECT_EQ (clicks, 1);

        // Refreshed in order of adding, then the hook.
        page.refresh();
        // Only the logging widget and the page write here, so the knobs, buttons and choice box
        // are refreshed without leaving an entry.
        EXPECT_EQ (log, (std::vector<std::string> { "widget", "after" }));
        EXPECT_EQ (box->shownValueText, "0.25") << "the choice box was refreshed";
        log.clear();
        // A widget added after the first refresh still comes before "after": the hook follows the
        // whole list, however late an item joined it.
        page.addWidget (std::make_unique<LoggingWidget> (log, "last"), { 0, 0, 10, 10 });
        page.refresh();
        EXPECT_EQ (log, (std::vector<std::string> { "widget", "last", "after" }));
        // Emptied as the last step in the block, so that only the destructors' entries are left to
        // compare.
        log.clear();
    }
    // A page's controls go with it.
    EXPECT_EQ (log, (std::vector<std::string> { "~last", "~widget" })) << "deleted last first";
}

TEST (PageBase, DynamicTitlesAndTextsRepaintOnceAndOnlyOnChange)
{
    bxtest::FaceplateRig rig;
    bxui::Page page (&rig.ctx());
    page.setBounds (0, 0, bxui::Page::pageWidth, bxui::Page::pageHeight);
    page.setVisible (true);

    // The lambdas below read these by reference, so assigning a new string is all it takes to
    // change what the next refresh sees.
    juce::String title = "STEP 1", text = "help", second = "same";
    page.addSection ("STEP", 0, 0, 400, 346, [&title] { return title; });
    page.addSection ("FIXED", 408, 0, 400, 346);
    page.addText ("given", { 10, 30, 300, 40 }, 11.5f, false);
    page.addText ("", { 10, 80, 300, 40 }, 11.5f, false, [&text] { return text; });
    page.addText ("", { 10, 130, 300, 40 }, 11.5f, false, [&second] { return second; });

    // Logging starts after the items are added, so the count covers the refresh alone. Three
    // sources change in it ("STEP" to "STEP 1", and two empty texts to "help" and "same"), yet one
    // repaint covers them all.
    auto& log = bxtest::RepaintLog::on (page);
    page.refresh();
    EXPECT_EQ (log.areas.size(), 1u) << "the first refresh takes up the dynamic texts";
    EXPECT_EQ (page.sections[0].title, "STEP 1");
    EXPECT_EQ (page.sections[1].title, "FIXED") << "no dynamic title: the given one stays";
    EXPECT_EQ (page.texts[0].text, "given");
    EXPECT_EQ (page.texts[1].text, "help");
    EXPECT_EQ (page.texts[2].text, "same");

    struct Case
    {
        const char* what;
        juce::String title, text;
        size_t repaints;
    };
    // Each row is compared with the state the row before it left behind, so the order matters.
    // "the text changed" expects one repaint because STEP 3 is already shown and only the text
    // moves from "other help" to "more help".
    const Case cases[] = {
        { "nothing changed", "STEP 1", "help", 0 },
        { "the title changed", "STEP 2", "help", 1 },
        { "title and text changed on the same tick", "STEP 3", "other help", 1 },
        { "the text changed", "STEP 3", "more help", 1 },
        { "unchanged again", "STEP 3", "more help", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        title = c.title;
        text = c.text;
        // Cleared for each row, so the count belongs to a single refresh.
        log.areas.clear();
        page.refresh();
        EXPECT_EQ (log.areas.size(), c.repaints);
        // Rows that expect no repaint leave the list empty, and then there is no first area to
        // read.
        if (! log.areas.empty())
            EXPECT_EQ (log.areas[0], page.getLocalBounds()) << "the whole page";
        EXPECT_EQ (page.sections[0].title, c.title);
        EXPECT_EQ (page.texts[1].text, c.text);
    }
}

TEST (PageBase, PaintsSectionsAndTextItemsUnderItsChildren)
{
    bxtest::FaceplateRig rig;
    bxui::Page page (&rig.ctx());
    page.setBounds (0, 0, 600, 200);
    EXPECT_EQ (bxtest::inkIn (render (page), page.getLocalBounds()), 0) << "nothing to paint: no background of its own";

    // A section narrower than 21 px keeps its box but has no room for a title.
    page.addSection ("WWWWWW", 0, 0, 20, 60);
    // Same title and height as the narrow one, so width alone decides whether the title appears.
    page.addSection ("WWWWWW", 30, 0, 60, 60);
    // The same text just below 11 px (bold) and at 11 px (plain); then a bright one.
    page.addText ("Heavy Words Weigh More", { 100, 0, 200, 20 }, 10.99f, false);
    page.addText ("Heavy Words Weigh More", { 100, 30, 200, 20 }, 11.0f, false);
    page.addText ("Heavy Words Weigh More", { 100, 60, 200, 20 }, 11.0f, true);
    // Five lines in room for one: the text stays inside its item.
    page.addText ("one\ntwo\nthree\nfour\nfive", { 320, 0, 200, 20 }, 11.5f, true);
    // A long paragraph wraps at words within its width.
    page.addText ("wrapping words go on and on and on until they fill lines", { 320, 60, 100, 100 }, 11.5f, false);

    const auto image = render (page);
    bxtest::keepShot (image, "page-base-items");

    // The sample is 16 x 30, or 480 pixels, set in from the edges of the 20 x 60 box. More than
    // 400 must have the panel colour, which leaves some slack.
    EXPECT_GT (bxtest::countNear (image, { 2, 20, 16, 30 }, bxui::colours::panel, 2), 400) << "narrow box drawn";
    EXPECT_EQ (bxtest::countNear (image, { 0, 0, 20, 20 }, bxui::colours::accent, 60), 0) << "narrow title not drawn";
    EXPECT_GT (bxtest::countNear (image, { 40, 0, 40, 20 }, bxui::colours::accent, 60), 20) << "wide title drawn";

    // The weights are compared by painted pixels relative to each other, not to a fixed number: if
    // the plain text has 800, the bold one needs more than 900.
    const int bold = bxtest::inkIn (image, { 100, 0, 200, 20 });
    const int plain = bxtest::inkIn (image, { 100, 30, 200, 20 });
    EXPECT_GT (bold, plain + plain / 8) << "bold below 11 px";
    EXPECT_EQ (bxtest::countNear (image, { 100, 30, 200, 20 }, bxui::colours::text, 3), 0) << "dim";
    EXPECT_GT (bxtest::countNear (image, { 100, 30, 200, 20 }, bxui::colours::textDim, 3), 10);
    EXPECT_GT (bxtest::countNear (image, { 100, 60, 200, 20 }, bxui::colours::text, 3), 10) << "bright";

    EXPECT_GT (bxtest::inkIn (image, { 320, 0, 200, 20 }), 0);
    // This strip lies between the five-line item, which ends at y 20, and the paragraph that
    // starts at y 60, so ink here could only be spilled lines.
    EXPECT_EQ (bxtest::inkIn (image, { 320, 20, 200, 40 }), 0) << "lines beyond the item are clipped";

    EXPECT_EQ (bxtest::inkIn (image, { 420, 60, 180, 100 }), 0) << "wrapped within the width";
    // The paragraph has no line breaks of its own and starts at y 60, so ink between y 100 and 120
    // has to come from wrapping.
    EXPECT_GT (bxtest::inkIn (image, { 320, 100, 100, 20 }), 0) << "onto further lines";

    // Children paint over the page's own drawing.
    float value = 0.5f;
    // At 90 x 60 the button covers both sections completely. The sample taken before is taken
    // again: the panel colour must drop from over 400 pixels to none and the control colour take
    // its place.
    page.addButton ("ON TOP", "", 0, 0, 90, nullptr, 60);
    page.addKnob (plainBinding (value, ""), 500, 100);
    const auto covered = render (page);
    EXPECT_EQ (bxtest::countNear (covered, { 2, 20, 16, 30 }, bxui::colours::panel, 2), 0);
    EXPECT_GT (bxtest::countNear (covered, { 2, 20, 16, 30 }, bxui::colours::control, 2), 400);
}
