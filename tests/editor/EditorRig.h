#pragma once

// Pieces shared by the editor tests: a processor with a faceplate built off the desktop,
// synthesised mouse events, and pixels of a component.

#include "editor/LookAndFeel.h"
#include "editor/Root.h"
#include "editor/pages/Page.h"
#include "engine/Engine.h"
#include "processor/TorvinDrumsProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <memory>

namespace bxtest
{
// A processor and the faceplate on it, as the editor builds it (but off the desktop).
struct FaceplateRig
{
    FaceplateRig() : root (std::make_unique<bxui::Root> (processor)) {}

    bxui::UiContext& ctx() { return root->ctx; }
    bx::Engine& engine() { return processor.engine; }
    float liveTrack (int t, int p) { return processor.paramValues[(size_t) (t * bx::kNumTrackParams + p)]->load(); }
    float liveGlobal (int g) { return processor.paramValues[(size_t) (TorvinDrumsProcessor::kFirstGlobalParam + g)]->load(); }
    bx::Step& projectStep (int step)
    {
        return processor.project->patterns[ctx().currentPattern()].tracks[ctx().selectedTrack()].steps[step];
    }

    TorvinDrumsProcessor processor;
    std::unique_ptr<bxui::Root> root;
};

inline juce::ModifierKeys mods (int flags) { return juce::ModifierKeys (flags); }
inline const juce::ModifierKeys leftButton = mods (juce::ModifierKeys::leftButtonModifier);
inline const juce::ModifierKeys rightButton = mods (juce::ModifierKeys::rightButtonModifier);
inline const juce::ModifierKeys shiftLeft = mods (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// An event at `at` on c, for a press that went down at `down`.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys modifiers,
                                 juce::Point<float> down = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, modifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c,
                             &c, now, down, now, clicks, at != down);
}

inline juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    return w;
}

// Each channel of actual within tolerance of expected.
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const int d = juce::jmax (std::abs (actual.getRed() - expected.getRed()), std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()));
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not near " << expected.toDisplayString (true);
}

inline juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// With KELVANE_SHOTS set to a folder, tests that render also leave their pictures there.
inline void keepShot (const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv ("KELVANE_SHOTS");
    if (folder == nullptr || *folder == 0)
        return;
    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// Pixels of area within tolerance (each channel) of colour.
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 0 && std::abs (c.getRed() - colour.getRed()) <= tolerance
                && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

// Pixels of area that are not transparent.
inline int inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

// Installed on a visible component, records every repaint asked of it or reaching it from a
// child, off the desktop. The component owns it; while installed, it replaces the component's
// own painting (snapshots come out empty), so remove it before rendering.
struct RepaintLog : juce::CachedComponentImage
{
    static RepaintLog& on (juce::Component& c)
    {
        auto* log = new RepaintLog (c);
        c.setCachedComponentImage (log);
        log->areas.clear(); // installing it repaints
        return *log;
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    std::vector<juce::Rectangle<int>> areas;

private:
    explicit RepaintLog (juce::Component& c) : owner (c) {}
};

// The one control among a page's children bound to controller target id (a test failure when
// there is none or more than one).
template <typename Control>
Control* boundControl (const bxui::Page& page, int id)
{
    Control* found = nullptr;
    for (auto* child : page.children)
        if (auto* c = dynamic_cast<Control*> (child); c != nullptr && c->binding.midiId == id)
        {
            EXPECT_EQ (found, nullptr) << "one control per target " << id;
            found = c;
        }
    if (found == nullptr)
        ADD_FAILURE() << "no control for target " << id;
    return found;
}

// The height a page text item takes when laid out as the page draws it, with no height limit.
inline float laidOutHeight (const bxui::Page::TextItem& item)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (item.fontHeight * 0.32f);
    s.append (item.text, bxui::font (item.fontHeight, item.fontHeight < 11.0f), bxui::colours::text);
    juce::TextLayout layout;
    layout.createLayout (s, (float) item.bounds.getWidth());
    return layout.getHeight();
}

// Entry `item` of a menu: id, text, ticked, enabled.
struct MenuEntry
{
    int id = 0;
    juce::String text;
    bool ticked = false;
    bool enabled = true;
    bool separator = false;
};

inline std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> result;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        result.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled, item.isSeparator });
    }
    return result;
}

inline std::vector<int> ids (const juce::PopupMenu& menu)
{
    std::vector<int> result;
    for (const auto& e : entries (menu))
        if (! e.separator)
            result.push_back (e.id);
    return result;
}

// The submenu of the entry with this text, or null.
inline const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

// A fresh folder in the temporary folder for one test, removed with everything in it afterwards.
// Its name is unique across processes: tests run side by side.
struct TempFolder
{
    explicit TempFolder (const juce::String& prefix = "kelvane-test")
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};
} // namespace bxtest
