/*
 * Draws the pool as a grid of cells and turns clicks into a slot selection or a file chooser.
 * Drawing and hit testing both take their cells from cellBounds, so a click lands on the cell the
 * user sees. The slots' contents are not stored here: paint reads the processor and the context
 * afresh, and refresh repaints only when a text built from the same inputs differs from the last
 * one. Whatever paint comes to depend on must therefore also go into currentSignature.
 */
#include "editor/pages/PoolView.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "editor/pages/Page.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

#include <algorithm>

namespace bxui
{
namespace
{
constexpr int columns = 8;
// Whole division: the slot count has to be a multiple of eight, or the last cells would fall below
// the view.
constexpr int rows = bx::kPoolSlots / columns;
} // namespace

PoolView::PoolView (UiContext* context) : ctx (context) { getProperties().set ("help", helpText); }

PoolView::~PoolView() = default;

juce::Rectangle<int> PoolView::cellBounds (int slot, int width, int height)
{
    // The pitch is rounded down, so left-over pixels stay empty at the right and bottom. In a view
    // of 884 x 318 it is 110 x 39, and slot 10 (column 2, row 1) gets x 222, y 41, width 106,
    // height 35.
    const int cw = width / columns;
    const int ch = height / rows;
    return { cw * (slot % columns) + 2, ch * (slot / columns) + 2, std::max (cw - 4, 0), std::max (ch - 4, 0) };
}

int PoolView::slotAt (juce::Point<int> p, int width, int height)
{
    for (int i = 0; i < bx::kPoolSlots; ++i)
        if (cellBounds (i, width, height).contains (p))
            return i;
    return -1;
}

int PoolView::playedSlot (const UiContext& context)
{
    const float value = context.paramValue (context.selectedTrack(), bx::TrackParam::sample);
    // Rounding and then clamping give a valid index even for a value past the end: 63.6 becomes 64
    // and then 63.
    return juce::jlimit (0, bx::kPoolSlots - 1, juce::roundToInt (value));
}

int PoolView::markedSlot (const UiContext& context)
{
    if (context.modelOf (context.selectedTrack()).family != bx::ModelFamily::Sample)
        return -1;
    return playedSlot (context);
}

juce::String PoolView::currentSignature() const
{
    juce::String s;
    for (int i = 0; i < bx::kPoolSlots; ++i)
    {
        // The name is enough to stand for the sample, since paint draws nothing else of it; the
        // "?" keeps a missing file apart from a loaded sample of the same name.
        if (const auto sample = ctx->processor->poolSample (i))
            s << i << sample->name;
        else if (const auto missing = ctx->processor->missingPoolSample (i); ! missing.isEmpty())
            s << i << "?" << missing.name;
    }
    // The mark also depends on the track's model: switching it to a sample instrument (or away)
    // must show without anything else changing.
    s << "#" << ctx->selectedPoolSlot << "#" << playedSlot (*ctx) << (markedSlot (*ctx) >= 0 ? "s" : "");
    return s;
}

void PoolView::refresh()
{
    auto now = currentSignature();
    if (now == signature)
        return;
    signature = std::move (now);
    repaint();
}

void PoolView::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int marked = markedSlot (*ctx);
    const auto numberFont = font (10.0f, true);
    const auto nameFont = font (11.0f, false);

    for (int i = 0; i < bx::kPoolSlots; ++i)
    {
        const auto r = cellBounds (i, w, h);
        g.setColour (colours::field);
        g.fillRoundedRectangle (r.toFloat(), 4.0f);

        const bool selected = i == ctx->selectedPoolSlot;
        g.setColour (selected ? colours::accent : colours::control);
        g.drawRoundedRectangle ({ (float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) std::max (r.getWidth() - 1, 0),
                                  (float) std::max (r.getHeight() - 1, 0) },
                                4.0f, selected ? 1.6f : 1.0f);

        g.setFont (numberFont);
        g.setColour (i == marked ? colours::lock : colours::textDim);
        g.drawText (juce::String (i + 1).paddedLeft ('0', 2), r.getX() + 6, r.getY(), 18, r.getHeight(),
                    juce::Justification::centredLeft, false);

        // A slot whose file a loaded project misses shows that file's name in red: it plays nothing.
        juce::String name ("-");
        auto colour = colours::control.brighter (0.3f);
        if (const auto sample = ctx->processor->poolSample (i))
        {
            name = sample->name;
            colour = colours::text;
        }
        else if (const auto missing = ctx->processor->missingPoolSample (i); ! missing.isEmpty())
        {
            name = missing.name;
            colour = colours::red;
        }
        g.setFont (nameFont);
        g.setColour (colour);
        // In a cell 106 px wide the name starts 26 px in, past the number, and gets 74 px, which
        // leaves 6 px at the right.
        g.drawText (name, r.getX() + 26, r.getY(), std::max (std::max (r.getWidth() - 12, 0) - 20, 0), r.getHeight(),
                    juce::Justification::centredLeft, true);
    }
}

void PoolView::mouseDown (const juce::MouseEvent& e)
{
    const int slot = slotAt (e.getPosition(), getWidth(), getHeight());
    if (slot < 0)
        return;
    ctx->selectedPoolSlot = slot;
    // The selection is part of the signature, so a new one repaints at once.
    refresh();
}

void PoolView::mouseDoubleClick (const juce::MouseEvent&)
{
    // The first click of the pair has selected the slot.
    ctx->chooseSampleFile (ctx->selectedPoolSlot, false);
}

PoolView* makePoolView (Page& page, juce::Rectangle<int> bounds, UiContext* context)
{
    return page.addWidget (std::make_unique<PoolView> (context), bounds);
}
} // namespace bxui
