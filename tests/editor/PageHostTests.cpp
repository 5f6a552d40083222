// The page host: showing the open page, its tabs and close button, the header, and refreshing
// only the open page.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/Overlay.h"
#include "model/Instruments.h"

#include <optional>
#include <vector>

namespace
{
// Counts how often the page holding it is refreshed, which shows from outside which pages the host
// reaches.
struct CountingWidget : juce::Component,
                        bxui::Refreshable
{
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// A host of its own whose show-page requests are recorded instead of acted on.
struct HostRig : bxtest::FaceplateRig
{
    // A press on this host only leaves a number in the list and opens nothing. Tests that need an
    // open page therefore set openPage in the context themselves and then refresh the host.
    HostRig() : host (&ctx(), [this] (int p) { requests.push_back (p); })
    {
        // The same bounds as the host inside the root, so positions in these tests count from the
        // host's own top left corner.
        host.setBounds (bxui::Root::overlayBounds);
        host.setVisible (true);
    }

    // Sends a press without a release, so a request must come on mouse down. An empty result means
    // nothing was asked for, which keeps it apart from -1, the request CLOSE makes. The list is
    // cleared first, so an earlier press can't be mistaken for this one.
    std::optional<int> pressAt (float x, float y, juce::ModifierKeys buttons = bxtest::leftButton)
    {
        requests.clear();
        host.mouseDown (bxtest::mouseAt (host, { x, y }, buttons, { x, y }));
        EXPECT_LE (requests.size(), 1u);
        return requests.empty() ? std::nullopt : std::optional<int> (requests.back());
    }

    // Declared before the host, whose callback writes to it, so it is built first and destroyed
    // last.
    std::vector<int> requests;
    bxui::Overlay host;
};

// The controls a page can hold, one of each adder, laid out as a page would.
void fillWithEveryKind (bxui::Page& page, bxui::UiContext* ctx)
{
    // The returned x is the base for everything in the section, so moving the section moves its
    // controls along. The title function adds 1 because tracks count from 0: selected track 0
    // reads "TRACK 1".
    const int sound = page.addSection ("SOUND", 0, 0, 338, 346, [ctx] {
        return "SOUND  -  TRACK " + juce::String (ctx->selectedTrack() + 1);
    });
    page.addChoice (bxui::makeSelectedTrackBinding (ctx, bx::TrackParam::inst), sound + 10, 22, 190);
    page.addChoice (bxui::makeSelectedTrackBinding (ctx, bx::TrackParam::mut), sound + 208, 22, 120);
    // Five knobs 64 apart start at x 10, 74, 138, 202 and 266; the last ends at 330, inside the
    // 338 wide section.
    for (int i = 0; i < 5; ++i)
        page.addKnobAt ({ sound + 10 + 64 * i, 64, 64, 74 }, ctx, bxui::makeSelectedTrackBinding (ctx, bx::TrackParam::a + i),
                        bxui::Knob::page);
    page.addButton ("LOAD...", "Load", sound + 208, 157, 58, nullptr);
    auto* lit = page.addButton ("POOL", "Pool", sound + 270, 157, 58, nullptr);
    // addButton leaves isOn unset, so the lit look has to be given to the button afterwards.
    lit->isOn = [] { return true; };
    page.addText ("A HEADING IN A SECTION", { sound + 10, 190, 318, 14 }, 10.5f, true);
    page.addText ("A help paragraph, dim, that wraps over several lines of the item and never spills out of it.\n\n"
                  "Second paragraph after an empty line.",
                  { sound + 10, 210, 318, 60 }, 11.5f, false);

    const int filter = page.addSection ("FILTER  /  AMP", 346, 0, 272, 346);
    for (int i = 0; i < 4; ++i)
        page.addKnob (bxui::makeSelectedTrackBinding (ctx, bx::TrackParam::cutoff + i), filter + 8 + 64 * i, 64);
    // At 20 px this is too narrow for a title, so the shot also shows a box without one.
    page.addSection ("NARROW", 626, 0, 20, 346);
    page.addText ("Twelve pixels, bright: the long explanation of the settings page.", { 660, 26, 640, 40 }, 12.0f, true);
}
} // namespace

TEST (PageHost, HiddenUntilAPageOpensAndOnTopOfTheFaceplate)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    auto& host = root.overlay;

    EXPECT_FALSE (host.isVisible());
    EXPECT_EQ (host.shownPage, -1);
    EXPECT_EQ (host.getBounds(), juce::Rectangle<int> (20, 46, 1360, 394));
    EXPECT_EQ (root.getChildComponent (root.getNumChildComponents() - 1), &host) << "the topmost child";

    // Stops the test on a wrong count, since the loops below index seven pages.
    ASSERT_EQ (host.pages.size(), 7);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (host.pages[i]->getParentComponent(), &host);
        // In the 1360 x 394 host this leaves 10 px on the left and right, 40 px above for the tabs
        // and header, and 8 px below.
        EXPECT_EQ (host.pages[i]->getBounds(), juce::Rectangle<int> (10, 40, 1340, 346));
        EXPECT_FALSE (host.pages[i]->isVisible());
    }

    root.showPage (2);
    EXPECT_TRUE (host.isVisible());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (host.pages[i]->isVisible(), i == 2) << i;

    const auto shot = bxtest::snapshot (host);
    // The sample is shrunk by 6 px at the sides and 4 px at top and bottom, to judge the tab's
    // fill and not its edge. Tab 1 is sampled as well, so a host that lit every tab would fail.
    EXPECT_GT (bxtest::countNear (shot, bxui::Overlay::tabBounds (2).reduced (6, 4), bxui::colours::accent, 2), 100) << "lit";
    EXPECT_GT (bxtest::countNear (shot, bxui::Overlay::tabBounds (1).reduced (6, 4), bxui::colours::panel, 2), 100) << "unlit";

    root.showPage (-1); // CLOSE
    EXPECT_FALSE (host.isVisible());
    EXPECT_FALSE (host.pages[2]->isVisible());

    // The PAGE knob flips through the same pages.
    bxui::Knob* pageKnob = nullptr;
    // The knob is looked up by its binding's name, so its place in the list doesn't matter. The
    // check after the loop guards the pointer before it is used.
    for (auto* knob : root.knobs)
        if (knob->binding.name == "Page")
            pageKnob = knob;
    ASSERT_NE (pageKnob, nullptr);
    // The knob's value is the page index, so 4 opens pages[4], the one its text calls "SONG".
    pageKnob->setValue (4.0f);
    EXPECT_TRUE (host.isVisible());
    EXPECT_TRUE (host.pages[4]->isVisible());
    EXPECT_EQ (pageKnob->binding.text (4.0f), "SONG");
}

TEST (PageHost, TabsAndCloseHaveExactHitAreas)
{
    HostRig rig;
    struct Case
    {
        float x, y;
        std::optional<int> request;
    };
    // Tabs start at 12 + 118 * i, are 112 wide and run from y 7 to 33, which leaves 6 px between
    // them. Left and top edges belong to the tab, right and bottom edges do not. For tab 6 that
    // means x 720 up to but not including 832: 831.5 hits and 832 misses.
    const Case cases[] = {
        { 12, 7, 0 },                             // tab 0, top left corner
        { 123.9f, 32.9f, 0 },                     // tab 0, bottom right corner
        { 124, 20, std::nullopt },                // tab 0 ends at 124
        { 127, 20, std::nullopt },                // the gap between tabs does nothing
        { 129.9f, 20, std::nullopt },             // up to tab 1
        { 130, 20, 1 },                           // tab 1 starts at 130
        { 12 + 118 * 6, 20, 6 },                  // the last tab
        { 12 + 118 * 6 + 111.5f, 20, 6 },         // its right edge
        { 12 + 118 * 6 + 112, 20, std::nullopt }, // past it
        { 50, 6.9f, std::nullopt },               // above the tabs
        { 50, 33, std::nullopt },                 // below them
        { 1263.9f, 20, std::nullopt },            // left of CLOSE
        { 1264, 20, -1 },                         // CLOSE
        { 1347.9f, 20, -1 },                      // its right edge
        { 1348, 20, std::nullopt },               // right of CLOSE
        { 1000, 20, std::nullopt },               // the header
        { 600, 200, std::nullopt },               // the page area
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (rig.pressAt (c.x, c.y), c.request);
    }
    EXPECT_EQ (rig.pressAt (140, 20, bxtest::rightButton), std::optional<int> (1)) << "any button";
}

TEST (PageHost, HeaderRepaintsWhenTheSelectedTrackOrItsModelChanges)
{
    HostRig rig;
    auto& host = rig.host;
    rig.ctx().openPage = 0;
    // Brings the host up to date with the open page and the track before logging starts, so that
    // opening the page isn't counted as a header repaint.
    host.refresh();
    auto& log = bxtest::RepaintLog::on (host);
    const juce::Rectangle<int> header (0, 0, 1360, 40);

    // The open page repaints what it shows of the track itself: only the header's areas count here.
    const auto repaintsAfter = [&] (auto change) {
        change();
        // Cleared between the change and the refresh: repaints caused by the change itself are
        // dropped and only those from the host's refresh remain.
        log.areas.clear();
        host.refresh();
        std::vector<juce::Rectangle<int>> inHeader;
        for (const auto& area : log.areas)
            if (area.getY() < bxui::Overlay::headerHeight)
                inHeader.push_back (area);
        return inHeader;
    };
    using Areas = std::vector<juce::Rectangle<int>>;

    EXPECT_EQ (repaintsAfter ([] {}), Areas {}) << "nothing changed";
    EXPECT_EQ (repaintsAfter ([&] { rig.engine().selectedTrack.store (3); }), Areas { header }) << "another track";
    EXPECT_EQ (host.shownTrack, 3);
    EXPECT_EQ (repaintsAfter ([] {}), Areas {});

    // The selected track's instrument changes while the page is open: the header names the new one.
    const int other = &rig.ctx().modelOf (3) == &bx::instrumentModel (7) ? 8 : 7;
    // The new model is 7, or 8 if the track already has 7, so it is sure to differ from the one
    // shown.
    EXPECT_EQ (repaintsAfter ([&] { rig.processor.setTrackModel (3, other); }), Areas { header }) << "its model";
    // Compared by address: the host keeps a pointer to the model's entry, not its number or name.
    EXPECT_EQ (host.shownModel, &bx::instrumentModel (other));
    // The header depends on track 3 alone at this point, so a new model on track 5 must leave it
    // untouched.
    EXPECT_EQ (repaintsAfter ([&] { rig.processor.setTrackModel (5, other + 1); }), Areas {}) << "another track's model";
    EXPECT_EQ (repaintsAfter ([&] { rig.processor.setTrackParameter (3, bx::TrackParam::pitch, 5.0f); }), Areas {})
        << "another of its parameters";

    // With no size, nothing to repaint.
    host.setSize (0, 0);
    EXPECT_EQ (repaintsAfter ([&] { rig.engine().selectedTrack.store (1); }), Areas {});
    // The shown track still moves on while there is nothing to paint.
    EXPECT_EQ (host.shownTrack, 1);
}

TEST (PageHost, HeaderNamesTheSelectedTrackAndItsModelInCapitals)
{
    HostRig rig;
    rig.ctx().openPage = 0;
    // Ends at x 1252, 12 px before the CLOSE button at 1264, and starts 6 px after the last tab
    // ends at 832.
    const juce::Rectangle<int> area (838, 7, 1360 - 946, 26);
    struct Case
    {
        int selected;
        const char* model;
        const char* header;
    };
    const Case cases[] = {
        { 3, "FM Bell", "TRACK 4   FM BELL" },
        { 0, "Kick Analog", "TRACK 1   KICK ANALOG" },
        { 11, "Chords", "TRACK 8   CHORDS" }, // beyond the tracks: the last one
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.header);
        const int model = bx::findInstrumentModel (c.model);
        // An unknown name gives a negative index; the test stops here before using it as a model.
        ASSERT_GE (model, 0);
        // The model goes to the clamped track while the raw number is stored as the selection.
        // With 11 selected, the model is set on track index 7, and the header has to arrive at
        // that same track by itself to read "TRACK 8".
        rig.processor.setTrackModel (juce::jlimit (0, bx::kNumTracks - 1, c.selected), model);
        rig.engine().selectedTrack.store (c.selected);
        rig.host.refresh();
        const auto shot = bxtest::snapshot (rig.host);

        // The same text drawn alone on the host's panel, where nothing else lies.
        juce::Image expected (juce::Image::ARGB, shot.getWidth(), shot.getHeight(), true);
        {
            juce::Graphics g (expected);
            // The background has to match the host's panel exactly, because the smoothed edges of
            // the letters blend with whatever lies under them and every pixel is compared.
            g.fillAll (juce::Colour (0xff141518));
            g.setColour (bxui::colours::amber);
            g.setFont (bxui::fontOptions (12.5f, true));
            g.drawText (c.header, area, juce::Justification::centredRight, true);
        }
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                differing += shot.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
        // Without this, two blank areas would also count as equal.
        EXPECT_GT (bxtest::countNear (shot, area, bxui::colours::amber, 40), 30) << "the header is drawn";
    }
}

TEST (PageHost, RefreshesOnlyTheOpenPage)
{
    HostRig rig;
    std::vector<CountingWidget*> counters;
    // One counter goes into each page, and the raw pointers stay usable because the pages keep the
    // widgets for as long as the rig lives.
    for (auto* page : rig.host.pages)
        counters.push_back (page->addWidget (std::make_unique<CountingWidget>(), { 0, 0, 10, 10 }));
    // Returns the counts of all pages at once, so each check also proves that the other pages were
    // left alone.
    const auto counts = [&] {
        std::vector<int> n;
        for (auto* c : counters)
            n.push_back (c->refreshes);
        return n;
    };

    rig.host.refresh();
    EXPECT_EQ (counts(), std::vector<int> (7, 0)) << "no page open";

    // Setting the number is enough: the host reads it on its next refresh. The two refreshes that
    // follow give page 3 a count of 2.
    rig.ctx().openPage = 3;
    rig.host.refresh();
    rig.host.refresh();
    EXPECT_EQ (counts(), (std::vector<int> { 0, 0, 0, 2, 0, 0, 0 }));

    rig.ctx().openPage = 5;
    rig.host.refresh();
    EXPECT_EQ (counts(), (std::vector<int> { 0, 0, 0, 2, 0, 1, 0 })) << "re-read on the first refresh after opening";
    // The same refresh that noticed the new number also swapped which page is visible.
    EXPECT_TRUE (rig.host.pages[5]->isVisible());
    EXPECT_FALSE (rig.host.pages[3]->isVisible());
}

TEST (PageHost, DrawsOverTheFaceplate)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    root.showPage (2);
    const auto empty = bxtest::snapshot (root);
    bxtest::keepShot (empty, "page-host-empty-page");

    // In root coordinates: the host at (20, 46), its page at (30, 86).
    const auto at = [] (juce::Rectangle<int> r) { return r.translated (20, 46); };
    EXPECT_GT (bxtest::countNear (empty, at (bxui::Overlay::tabBounds (2).reduced (6, 4)), bxui::colours::accent, 2), 100);
    // A 10 x 20 patch near the left edge of the button, 200 pixels in all, of which more than 150
    // must have the button's fill.
    EXPECT_GT (bxtest::countNear (empty, at ({ 1264 + 4, 10, 10, 20 }), bxui::colours::control, 2), 150) << "CLOSE";
    EXPECT_GT (bxtest::countNear (empty, at ({ 838, 7, 414, 26 }), bxui::colours::amber, 40), 30) << "header";
    // The page paints no background: the host's panel shows in its margins (whatever page it is).
    EXPECT_GT (bxtest::countNear (empty, at ({ 2, 100, 8, 200 }), juce::Colour (0xff141518), 1), 1500) << "panel";
    // The page ends at x 1350 in the host, so this strip lies just right of it: 8 x 200 is 1600
    // pixels, and more than 1500 must be bare panel.
    EXPECT_GT (bxtest::countNear (empty, at ({ 1350, 100, 8, 200 }), juce::Colour (0xff141518), 1), 1500) << "panel";
    EXPECT_GT (bxtest::countNear (empty, at ({ 0, 100, 2, 200 }), bxui::colours::accent, 90), 100) << "border";

    // The header follows a model change made while the page is open.
    const juce::Rectangle<int> headerArea = at ({ 838, 7, 414, 26 });
    // Takes model 20, or 21 if track 0 already has 20, so the name in the header has to change.
    rig.processor.setTrackModel (0, &rig.ctx().modelOf (0) == &bx::instrumentModel (20) ? 21 : 20);
    root.refreshAll();
    const auto renamed = bxtest::snapshot (root);
    bool differs = false;
    // Both loops stop at the first differing pixel, as one is enough to show that the header was
    // redrawn.
    for (int y = headerArea.getY(); y < headerArea.getBottom() && ! differs; ++y)
        for (int x = headerArea.getX(); x < headerArea.getRight() && ! differs; ++x)
            differs = empty.getPixelAt (x, y) != renamed.getPixelAt (x, y);
    EXPECT_TRUE (differs);

    // A plain page in the track page's place, with one of every kind of item.
    auto* plain = new bxui::Page (&rig.ctx());
    // The list and the child components are separate, so the new page goes into both: the list
    // gives it index 0 for showPage, and being a child gets it drawn. It is added hidden and
    // becomes visible when page 0 is opened.
    root.overlay.pages.set (0, plain);
    root.overlay.addChildComponent (plain);
    // The page joins after the host has placed its own, so it needs its bounds set here.
    plain->setBounds (bxui::Overlay::pageBounds);
    fillWithEveryKind (*plain, &rig.ctx());
    root.showPage (0);
    bxtest::keepShot (bxtest::snapshot (root), "page-host-every-adder");
    // The section was added with the plain title "SOUND", so the longer one shows that the page
    // has been refreshed since then, with track 0 selected.
    EXPECT_EQ (root.overlay.pages[0]->sections[0].title, "SOUND  -  TRACK 1");
}
