// The faceplate root: its tick, hover help, page and track callbacks, look-and-feel and paint.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/TorvinDrumsEditor.h"
#include "support/Display.h"

namespace
{
using bxtest::near;

juce::Colour panelAt (float y)
{
    return juce::Colour (0xffe6e8ea).interpolatedWith (juce::Colour (0xffa9adb2), y / 820.0f);
}
} // namespace

TEST (Root, TheTickAdoptsSelectionsMadeElsewhere)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    EXPECT_EQ (ctx.lastSelectedTrack, 0) << "the first tick adopted the selected track";

    // A first tick (nothing seen yet) keeps a picked step.
    ctx.lastSelectedTrack = -1;
    ctx.pickedStep = 3;
    rig.root->refreshAll();
    EXPECT_EQ (ctx.pickedStep, 3);

    // A selection by MIDI or a controller drops it.
    rig.processor.project->patterns[0].tracks[4].length = 5;
    rig.engine().selectedTrack.store (4);
    rig.root->refreshAll();
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (ctx.lastSelectedTrack, 4);
    EXPECT_EQ (ctx.trackCache.length, 5);

    // Edits made elsewhere reach the cache at the next tick.
    rig.processor.project->patterns[0].tracks[4].length = 9;
    ctx.pickedStep = 2;
    rig.root->refreshAll();
    EXPECT_EQ (ctx.trackCache.length, 9);
    EXPECT_EQ (ctx.pickedStep, 2);

    // A new project drops the pick too.
    rig.processor.newProject();
    rig.root->refreshAll();
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (rig.root->seenGeneration, rig.processor.stateGeneration.load());
}

TEST (Root, TrackClicksAndPageRequests)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    auto& root = *rig.root;

    ctx.pickedStep = 6;
    root.trackClicked (2);
    EXPECT_EQ (rig.engine().selectedTrack.load(), 2);
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (ctx.openPage, 0);

    root.trackClicked (2); // the selected track with its page open: closes
    EXPECT_EQ (ctx.openPage, -1);
    root.showPage (3);
    EXPECT_EQ (root.lastPage, 3);
    root.trackClicked (2); // another page open: switches to the track page
    EXPECT_EQ (ctx.openPage, 0);
    EXPECT_EQ (root.lastPage, 0);

    root.showPage (5);
    EXPECT_EQ (ctx.openPage, 5);
    root.showPage (7);
    EXPECT_EQ (ctx.openPage, -1);
    EXPECT_EQ (root.lastPage, 5);
    root.showPage (-1);
    EXPECT_EQ (ctx.openPage, -1);
    EXPECT_EQ (root.lastPage, 5);
}

// Several widgets join the root from separate branches: each must land in its place in the
// stacking order, and the ones with actions must refresh the whole faceplate at once.
TEST (Root, TheFaceplateWidgetsJoinInTheirStackingOrder)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    std::vector<juce::Component*> expected { &root.lcd };
    for (auto* column : root.columns)
        expected.push_back (column);
    for (auto* knob : root.knobs)
        expected.push_back (knob);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &root.xfader, &root.pads, &root.strip, &root.buttons,
                                                                        &root.overlay })
        expected.push_back (c);
    std::vector<juce::Component*> children;
    for (int i = 0; i < root.getNumChildComponents(); ++i)
        children.push_back (root.getChildComponent (i));
    EXPECT_EQ (children, expected) << "display, columns, knobs, fader, pads, strip, buttons, page host on top";
    EXPECT_EQ (root.columns.size(), 8);
    EXPECT_EQ (root.knobs.size(), 15);

    EXPECT_EQ (root.strip.getBounds(), juce::Rectangle<int> (1040, 536, 332, 108));
    EXPECT_EQ (root.buttons.getBounds(), juce::Rectangle<int> (1040, 652, 332, 132));
    EXPECT_EQ (root.overlay.getBounds(), juce::Rectangle<int> (20, 46, 1360, 394));
    for (auto* c : expected)
        EXPECT_EQ (c->isVisible(), c != &root.overlay) << "only the page host starts hidden";

    // A pad, track button or function button action refreshes everything, not only itself.
    const std::pair<const char*, std::function<void()>*> callbacks[] = {
        { "pads", &root.pads.onChange }, { "strip", &root.strip.onChange }, { "buttons", &root.buttons.onChange }
    };
    int length = 20;
    for (const auto& [name, callback] : callbacks)
    {
        ASSERT_TRUE (*callback) << name;
        rig.processor.project->patterns[0].tracks[0].length = (uint8_t) ++length;
        (*callback)();
        EXPECT_EQ (rig.ctx().trackCache.length, length) << name;
    }
}

TEST (Root, HoverHelpWalksUpToTheNearestHelp)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    const auto lcdHelp = root.lcd.getProperties()["help"].toString();
    ASSERT_TRUE (lcdHelp.isNotEmpty());

    juce::Component inner, innermost;
    root.lcd.addChildComponent (inner);
    inner.addChildComponent (innermost);
    root.updateHelp (&innermost);
    EXPECT_EQ (root.helpText, lcdHelp);

    innermost.getProperties().set ("help", "Own help");
    root.updateHelp (&innermost);
    EXPECT_EQ (root.helpText, "Own help");

    inner.getProperties().set ("help", "");
    root.updateHelp (&inner);
    EXPECT_EQ (root.helpText, juce::String (bxui::Root::defaultHelp)) << "an empty help gives the default";
    root.updateHelp (&root);
    EXPECT_EQ (root.helpText, juce::String (bxui::Root::defaultHelp));
    root.updateHelp (&innermost);
    root.updateHelp (nullptr);
    EXPECT_EQ (root.helpText, juce::String (bxui::Root::defaultHelp)) << "leaving the window";

    // Over another faceplate of the process (a second instance's editor) or a loose window, this
    // strip keeps its default.
    bxtest::FaceplateRig other;
    juce::Component loose;
    loose.getProperties().set ("help", "Not ours");
    for (auto* elsewhere : { static_cast<juce::Component*> (&other.root->lcd), &loose })
    {
        root.updateHelp (&innermost);
        root.updateHelp (elsewhere);
        EXPECT_EQ (root.helpText, juce::String (bxui::Root::defaultHelp));
    }
    root.lcd.removeChildComponent (&inner);
}

TEST (Root, MenusOfTheFaceplateUseItsLookNeverTheDefault)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    EXPECT_EQ (bxui::popupLookOf (root.lcd), &root.look);
    EXPECT_EQ (dynamic_cast<bxui::PopupLook*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    juce::Component loose;
    EXPECT_EQ (bxui::popupLookOf (loose), nullptr);

    const auto menuFont = root.look.getPopupMenuFont();
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 14.0f);
    EXPECT_FALSE (menuFont.isBold());
    EXPECT_EQ (menuFont.getTypefaceName(), juce::Font (14.0f).getTypefaceName());
    EXPECT_EQ (root.look.findColour (juce::PopupMenu::backgroundColourId), bxui::colours::panel);
    EXPECT_EQ (root.look.findColour (juce::PopupMenu::highlightedBackgroundColourId), bxui::colours::accent);
    EXPECT_EQ (root.look.findColour (juce::PopupMenu::highlightedTextColourId), bxui::colours::black);
    EXPECT_EQ (root.look.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xffb8460a));
}

TEST (Root, PaintsTheFaceplate)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    root.lcd.setVisible (false); // the panel itself, without its widgets
    root.pads.setVisible (false);
    const auto image = bxtest::snapshot (root);
    bxtest::keepShot (image, "root-panel");

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "a rounded corner";
    EXPECT_TRUE (near (image.getPixelAt (620, 300), panelAt (300.5f), 16)) << "brushed metal";
    EXPECT_TRUE (near (image.getPixelAt (620, 30), panelAt (30.5f), 16));
    EXPECT_EQ (image.getPixelAt (33, 26), bxui::colours::accent) << "logo bar";

    // A groove: darker, then lighter, than the panel beside it.
    const auto beside = image.getPixelAt (194, 200).getBrightness();
    EXPECT_LT (image.getPixelAt (196, 200).getBrightness(), beside);
    EXPECT_GT (image.getPixelAt (197, 200).getBrightness(), beside);
    EXPECT_LT (image.getPixelAt (500, 440).getBrightness(), image.getPixelAt (500, 437).getBrightness());
    EXPECT_LT (image.getPixelAt (root.separatorX, 480).getBrightness(), image.getPixelAt (root.separatorX - 4, 480).getBrightness());

    // The pad panel's dark gradient.
    EXPECT_TRUE (near (image.getPixelAt (500, 540), juce::Colour (0xff101112).interpolatedWith (juce::Colour (0xff232528), 8.5f / 260.0f), 2));
    EXPECT_TRUE (near (image.getPixelAt (500, 780), juce::Colour (0xff101112).interpolatedWith (juce::Colour (0xff232528), 248.5f / 260.0f), 2));

    // A screw: light towards its top left, dark towards its bottom right.
    EXPECT_GT (image.getPixelAt (11, 15).getBrightness(), image.getPixelAt (17, 16).getBrightness());

    // Words in the logo's two colours, and the help text in the outline colour.
    const auto countIn = [&image] (juce::Rectangle<int> area, juce::Colour colour) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near (image.getPixelAt (x, y), colour, 24) ? 1 : 0;
        return n;
    };
    EXPECT_GT (countIn ({ 46, 9, 110, 24 }, bxui::colours::outline), 40);
    EXPECT_GT (countIn ({ 150, 9, 110, 24 }, juce::Colour (0xffb8460a)), 40);
    EXPECT_GT (countIn ({ 46, 31, 250, 11 }, juce::Colour (0xff6b7076)), 20);
    EXPECT_GT (countIn ({ 34, 793, 800, 18 }, bxui::colours::outline), 100);
    EXPECT_EQ (countIn ({ 1200, 793, 160, 18 }, bxui::colours::outline), 0) << "the default help ends before the right edge";
}

TEST (Root, EveryPaintDrawsTheSameStreaks)
{
    bxtest::FaceplateRig rig;
    rig.root->lcd.setVisible (false);
    const auto first = bxtest::snapshot (*rig.root);
    const auto second = bxtest::snapshot (*rig.root);
    bxtest::FaceplateRig other;
    other.root->lcd.setVisible (false);
    const auto third = bxtest::snapshot (*other.root);

    int differences = 0, streakPixels = 0;
    for (int y = 60; y < 430; ++y)
        for (int x = 30; x < 190; ++x)
        {
            const auto p = first.getPixelAt (x, y);
            differences += (p != second.getPixelAt (x, y)) + (p != third.getPixelAt (x, y));
            // The panel's gradient is the same along a row; a streak makes a pixel differ from the row's start.
            streakPixels += p != first.getPixelAt (29, y) ? 1 : 0;
        }
    EXPECT_EQ (differences, 0);
    EXPECT_GT (streakPixels, 500) << "streaks are there at all";
}

TEST (Root, TheDarkStreaksLieWhereTheSeedPutsThem)
{
    bxtest::FaceplateRig rig;
    for (auto* child : rig.root->getChildren())
        child->setVisible (false);
    const auto image = bxtest::snapshot (*rig.root);

    struct Streak
    {
        float x, width, alpha;
        int y;
        bool light;
    };
    std::vector<Streak> streaks;
    juce::Random random (4242);
    for (int i = 0; i < 150; ++i)
    {
        const float fy = random.nextFloat(), fx = random.nextFloat(), fl = random.nextFloat();
        const bool light = random.nextBool();
        const float fa = random.nextFloat();
        streaks.push_back ({ 1400.0f * fx, 120.0f + 500.0f * fl, 0.025f + 0.03f * fa, (int) (820.0f * fy), light });
    }
    const auto covered = [&streaks] (int x, int y) {
        for (const auto& s : streaks)
            if (s.y == y && (float) x + 1.0f > s.x && (float) x < s.x + s.width)
                return true;
        return false;
    };
    // Plain panel away from the logo, the grooves, the pad panel, the screws and the help strip.
    const auto plainPanel = [] (int x, int y) {
        if (x < 6 || x > 1393 || y < 50 || y > 785 || (x >= 16 && x <= 1032 && y >= 528))
            return false;
        if (y >= 436 && y <= 445)
            return false;
        for (int k = 1; k <= 7; ++k)
            if (std::abs (x - (28 + 168 * k)) <= 3)
                return false;
        return std::abs (x - 909) > 3;
    };

    // A black streak darkens the panel by its alpha; the row above, untouched, is the panel.
    int checked = 0;
    for (const auto& s : streaks)
    {
        const int x = (int) s.x + 5;
        if (s.light || (float) x + 1.0f >= s.x + s.width || ! plainPanel (x, s.y) || covered (x, s.y - 1))
            continue;
        int others = 0;
        for (const auto& t : streaks)
            others += t.y == s.y && (float) x + 1.0f > t.x && (float) x < t.x + t.width ? 1 : 0;
        if (others != 1)
            continue;
        const float panel = (float) image.getPixelAt (x, s.y - 1).getGreen();
        EXPECT_NEAR ((float) image.getPixelAt (x, s.y).getGreen(), panel * (1.0f - s.alpha), 2.5f) << "streak at " << x << ", " << s.y;
        ++checked;
    }
    EXPECT_GT (checked, 20);
}

namespace
{
// Menu windows showing on the desktop (JUCE names them "menu").
int openMenus()
{
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += desktop.getComponent (i)->getName() == "menu" && desktop.getComponent (i)->isVisible() ? 1 : 0;
    return n;
}
} // namespace

TEST (Root, ClosingTheFaceplateClosesItsOpenMenu)
{
    KELVANE_REQUIRE_DISPLAY();
    auto rig = std::make_unique<bxtest::FaceplateRig>();
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    int results = 0;
    bxui::showMenu (rig->root->lcd, menu, [&results] (int) { ++results; });
    ASSERT_EQ (openMenus(), 1);
    rig.reset(); // its look goes with it, and nothing may still draw with that
    EXPECT_EQ (openMenus(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (results, 0) << "the late result reaches nothing";
}

// The README's picture (docs/faceplate.png; the README says how to make it again): the editor on
// a new project, mid-pattern, its faceplate ticking once per 33 ms of rendered audio as in the window.
TEST (Root, ReadmePicture)
{
    if (std::getenv ("KELVANE_SHOTS") == nullptr)
        GTEST_SKIP() << "KELVANE_SHOTS not set";

    TorvinDrumsProcessor processor;
    TorvinDrumsEditor editor (processor);
    editor.setSize (bxui::Root::designWidth, bxui::Root::designHeight);
    auto& root = *editor.root;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int blocksPerTick = (int) (rate * bxui::Root::tickMs / 1000.0 / block + 0.5);
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> audio (2, block);
    juce::MidiBuffer midi;
    const auto tick = [&] {
        for (int b = 0; b < blocksPerTick; ++b)
        {
            audio.clear();
            midi.clear();
            processor.processBlock (audio, midi);
        }
        root.refreshAll();
    };

    processor.togglePlay();
    for (int t = 0; t < 1500 / bxui::Root::tickMs; ++t)
        tick();
    // Then on to a tick on which several tracks have just played.
    const auto justPlayed = [&root] {
        int n = 0;
        for (auto* column : root.columns)
            n += column->tile.flash >= 1.0f ? 1 : 0;
        return n;
    };
    for (int t = 0; t < 1000 / bxui::Root::tickMs && justPlayed() < 3; ++t)
        tick();
    EXPECT_TRUE (processor.engine.isPlaying.load());
    EXPECT_GE (justPlayed(), 3);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), bxui::Root::designWidth);
    EXPECT_EQ (image.getHeight(), bxui::Root::designHeight);
    bxtest::keepShot (image, "faceplate");
    processor.releaseResources();
}
