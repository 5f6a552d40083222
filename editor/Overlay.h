#pragma once

// The page host: lays the seven editing pages over the track columns, with their tabs, a close
// button and the selected track's name.

#include "editor/Refreshable.h"
#include "editor/pages/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bx
{
struct InstrumentModel;
}

namespace bxui
{
class UiContext;

// Shows the page ctx->openPage names (-1: none, and the host hides) and refreshes only that one.
// Message thread only.
class Overlay : public juce::Component,
                public Refreshable
{
public:
    static constexpr int numPages = 7;
    static constexpr int headerHeight = 40;
    static inline const char* const tabNames[numPages] = { "TRACK", "SEQUENCER", "EFFECTS", "MASTER",
                                                           "SONG", "SAMPLES", "SETTINGS" };
    static inline const juce::Rectangle<int> pageBounds { 10, 40, Page::pageWidth, Page::pageHeight };

    // showPageCallback takes a page index, -1 to close.
    Overlay (UiContext* context, std::function<void (int)> showPageCallback);
    ~Overlay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    // Tab i's box, and the close button's.
    static juce::Rectangle<int> tabBounds (int i) { return { 12 + 118 * i, 7, 112, 26 }; }
    juce::Rectangle<int> closeBounds() const { return { getWidth() - 96, 7, 84, 26 }; }

    UiContext* ctx;
    std::function<void (int)> showPage;
    juce::OwnedArray<Page> pages; // in tab order, deleted last-first
    int shownPage = -2;           // so the first refresh always applies the open page
    int shownTrack = -1;
    const bx::InstrumentModel* shownModel = nullptr; // the header's model at the last refresh

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
};
} // namespace bxui
