/*
 * Hosts the editing pages and draws the tab strip above them. A click on a tab or on the close
 * button only calls the showPage callback; the switch itself happens in refresh(), when
 * ctx->openPage differs from shownPage. refresh() therefore has to run regularly, and it goes on
 * to refresh the open page. The strip is painted from shownPage, so the lit tab matches the page
 * that is visible.
 */
#include "editor/Overlay.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/MasterPage.h"
#include "editor/pages/SamplesPage.h"
#include "editor/pages/SeqPage.h"
#include "editor/pages/SettingsPage.h"
#include "editor/pages/SongPage.h"
#include "editor/pages/TrackPage.h"
#include "model/Instruments.h"

namespace bxui
{
// The body passes on the member showPage, because the parameter has been moved from by then.
Overlay::Overlay (UiContext* context, std::function<void (int)> showPageCallback)
    : ctx (context), showPage (std::move (showPageCallback))
{
    // One line per page, in tab order; a page that is not built yet is a plain Page.
    pages.add (new TrackPage (ctx, showPage));
    pages.add (new SeqPage (ctx));
    pages.add (new FxPage (ctx));
    pages.add (new MasterPage (ctx));
    pages.add (new SongPage (ctx));
    pages.add (new SamplesPage (ctx));
    pages.add (new SettingsPage (ctx));
    jassert (pages.size() == numPages);

    for (auto* page : pages)
    {
        // Added hidden; the first refresh() makes the open page visible, if there is one.
        addChildComponent (page);
        page->setBounds (pageBounds);
    }
}

Overlay::~Overlay() = default;

void Overlay::refresh()
{
    if (ctx->openPage != shownPage)
    {
        shownPage = ctx->openPage;
        for (int i = 0; i < pages.size(); ++i)
            pages[i]->setVisible (i == shownPage);
        setVisible (shownPage >= 0);
        repaint();
    }

    // OwnedArray gives null for an index outside its range, so with no page open (-1) nothing is
    // refreshed.
    if (auto* page = pages[shownPage])
        page->refresh();

    // The header names the track and its instrument; either may change while a page is open
    // (a track button, MIDI, the model menu, a kit change, a controller, a sample drop).
    const int track = ctx->selectedTrack();
    const auto* model = &ctx->modelOf (track);
    if (track != shownTrack || model != shownModel)
    {
        shownTrack = track;
        shownModel = model;
        if (getWidth() >= 1 && getHeight() >= 1)
            repaint (0, 0, getWidth(), headerHeight);
    }
}

void Overlay::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.position;
    if (at.y < 7.0f || at.y >= 33.0f)
        return;
    for (int i = 0; i < numPages; ++i)
    {
        // The same boxes as tabBounds, right edge excluded: tab 1 covers 130 to 242 and tab 2
        // starts at 248, so a click at 245 falls in the gap and hits no tab.
        if (at.x >= (float) (12 + 118 * i) && at.x < (float) (124 + 118 * i))
        {
            if (showPage)
                showPage (i);
            return;
        }
    }
    if (at.x >= (float) (getWidth() - 96) && at.x < (float) (getWidth() - 12) && showPage)
        showPage (-1);
}

void Overlay::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour (juce::Colour (0x70000000));
    g.fillRoundedRectangle (0.0f, 3.0f, w, h, 10.0f);
    g.setColour (juce::Colour (0xff141518));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 10.0f);
    g.setColour (colours::accent);
    // Inset by half of the 1.5 pixel line, so that the whole stroke stays inside the component.
    g.drawRoundedRectangle (0.75f, 0.75f, w - 1.5f, h - 1.5f, 10.0f, 1.5f);

    g.setFont (fontOptions (11.5f, true));
    for (int i = 0; i < numPages; ++i)
    {
        const bool lit = i == shownPage;
        const auto tab = tabBounds (i);
        g.setColour (lit ? colours::accent : colours::panel);
        g.fillRoundedRectangle (tab.toFloat(), 5.0f);
        g.setColour (lit ? colours::black : colours::text);
        g.drawText (tabNames[i], tab, juce::Justification::centred, true);
    }

    const auto close = closeBounds();
    g.setColour (colours::control);
    g.fillRoundedRectangle (close.toFloat(), 5.0f);
    g.setColour (colours::text);
    g.drawText ("CLOSE  x", close, juce::Justification::centred, true);

    const int track = ctx->selectedTrack();
    const auto header = "TRACK " + juce::String (track + 1) + "   " + juce::String (ctx->modelOf (track).name).toUpperCase();
    g.setColour (colours::amber);
    g.setFont (fontOptions (12.5f, true));
    // 838 is 6 pixels past the last tab (12 + 118 * 6 + 112 = 832), and the width ends the box 12
    // pixels before the close button.
    g.drawText (header, juce::Rectangle<int> (838, 7, juce::jmax (0, getWidth() - 946), 26), juce::Justification::centredRight,
                true);
}
} // namespace bxui
