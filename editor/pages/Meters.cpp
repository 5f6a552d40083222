/*
 * Shows the compressor's gain reduction and the stereo output peaks as bars. At each refresh a
 * meter loads its engine value, turns it into a number fit for display and compares that with the
 * one it last accepted. Painting uses the stored number and does not touch the engine, so the
 * caption and the bar agree within one paint.
 */
#include "editor/pages/Meters.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "editor/pages/Page.h"
#include "engine/Engine.h"

#include <cmath>

namespace bxui
{
namespace
{
constexpr float grFullScaleDb = 20.0f;
constexpr float grRepaintDb = 0.05f;
// The floor lies below the 48 dB range, so a silent channel comes out negative and is clamped to
// an empty bar.
constexpr float outFloorDb = -60.0f;
constexpr float outRangeDb = 48.0f;
// On the master page's bar, 298 wide inside its margins, this is a little more than one pixel.
constexpr float outRepaintLevel = 0.004f;
} // namespace

//==============================================================================
GrMeter::GrMeter (UiContext* context) : ctx (context)
{
    getProperties().set ("help", "Gain reduction: how many dB the compressor is turning the mix down right now.");
}

float GrMeter::readDb (const UiContext& ctx)
{
    // Relaxed order is enough because the value stands alone: no other data is read on the
    // strength of it.
    const float db = ctx.engine->compressor.gainReductionDb.load (std::memory_order_relaxed);
    return std::isfinite (db) ? std::min (db, 0.0f) : 0.0f;
}

juce::String GrMeter::caption (float db) { return "GAIN REDUCTION  " + formatNumber (std::fabs (db), 1) + " dB"; }

// A reduction of -5 dB fills a quarter of the bar; -20 dB and beyond fill it.
float GrMeter::barFraction (float db) { return juce::jlimit (0.0f, 1.0f, std::fabs (db) / grFullScaleDb); }

void GrMeter::refresh()
{
    const float db = readDb (*ctx);
    // Compared with the value last shown, not the one last read, so a slow drift adds up and still
    // triggers a repaint.
    if (std::fabs (db - shownDb) > grRepaintDb)
    {
        shownDb = db;
        repaint();
    }
}

void GrMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The caption takes up to 13 of the height and the bar gets the rest; a lower meter has room
    // for the caption only.
    const float th = std::min (h, 13.0f);

    g.setColour (colours::textDim);
    g.setFont (font (9.6f, true));
    g.drawText (caption (shownDb), juce::Rectangle<float> (0.0f, 0.0f, w, th), juce::Justification::centredLeft, false);

    g.setColour (colours::field);
    g.fillRoundedRectangle (0.0f, th, w, h - th, 3.0f);

    g.setColour (colours::accent);
    g.fillRoundedRectangle (2.0f, th + 2.0f, std::max ((w - 4.0f) * barFraction (shownDb), 0.0f),
                            std::max (h - th - 4.0f, 0.0f), 2.0f);
}

//==============================================================================
OutMeter::OutMeter (UiContext* context) : ctx (context) { getProperties().set ("help", "Output level, left and right."); }

float OutMeter::levelOf (float peak)
{
    // The test for a positive peak keeps log10 away from zero and negative input. A peak of 0.5 is
    // about -6 dB, which gives (48 - 6) / 48, or roughly 0.875.
    const float db = std::isfinite (peak) && peak > 0.0f ? std::max (20.0f * std::log10 (peak), outFloorDb) : outFloorDb;
    return juce::jlimit (0.0f, 1.0f, (db + outRangeDb) / outRangeDb);
}

void OutMeter::refresh()
{
    bool changed = false;
    for (int c = 0; c < 2; ++c)
    {
        const float level = levelOf (ctx->engine->outputPeaks[c].load (std::memory_order_relaxed));
        // Each channel is judged alone, so a small move on one side is not taken over just because
        // the other side changed.
        if (std::fabs (level - shownLevel[c]) > outRepaintLevel)
        {
            shownLevel[c] = level;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

void OutMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // At a height of 34 each bar is 11 high, the first at y = 3 and the second at y = 20. The
    // nested limits keep a tiny meter from getting a negative height.
    const float rh = std::max (std::max (h / 2.0f, 0.0f) - 6.0f, 0.0f);
    // The gradient spans the full width rather than the filled part, so a low level stays in the
    // accent colour and red shows only as the bar nears the right end.
    const juce::ColourGradient redder (colours::accent, 0.0f, 0.0f, colours::red, w, 0.0f, false);

    for (int c = 0; c < 2; ++c)
    {
        const float y = (float) c * h / 2.0f + 3.0f;
        g.setColour (colours::field);
        g.fillRoundedRectangle (0.0f, y, w, rh, 3.0f);

        g.setGradientFill (redder);
        // The level is -1 until the first refresh, so it is raised to 0 and drawn as an empty bar.
        g.fillRoundedRectangle (2.0f, y + 2.0f, std::max ((w - 4.0f) * std::max (shownLevel[c], 0.0f), 0.0f),
                                std::max (rh - 4.0f, 0.0f), 2.0f);
    }
}

//==============================================================================
GrMeter* makeGrMeter (Page& page, juce::Rectangle<int> bounds, UiContext* context)
{
    return page.addWidget (std::make_unique<GrMeter> (context), bounds);
}

OutMeter* makeOutMeter (Page& page, juce::Rectangle<int> bounds, UiContext* context)
{
    return page.addWidget (std::make_unique<OutMeter> (context), bounds);
}
} // namespace bxui
