/*
 * Builds the master page in three sections: equaliser, compressor and output. Controls are bound
 * to global parameters, several of them reached by counting up from a first id, so those ids must
 * stay consecutive. The equaliser curve is computed from the live band gains when it is painted,
 * and a cheap key made from the same gains tells the view when to repaint. Coordinates are
 * absolute on the page, not relative to a section.
 */
#include "editor/pages/MasterPage.h"

#include "editor/UiContext.h"
#include "editor/pages/Meters.h"
#include "editor/pages/PageViews.h"
#include "engine/fx/MasterChain.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cmath>

namespace bxui
{
namespace
{
namespace GP = bx::GlobalParam;

// The curve is drawn at one fixed rate, so it looks the same whatever the host runs at.
constexpr float curveSampleRate = 48000.0f;
// The gain that reaches the edge of the curve view: a response of +9 dB is drawn halfway up, at
// 0.5.
constexpr float curveRangeDb = 18.0f;

void readBandGains (const UiContext& ctx, float (&gains)[bx::numEqBands])
{
    for (int i = 0; i < bx::numEqBands; ++i)
    {
        // A non-finite gain counts as a flat band, so one bad value cannot spoil the whole curve
        // or the change key.
        const float g = ctx.liveGlobalValue (GP::eq1 + i);
        gains[i] = std::isfinite (g) ? g : 0.0f;
    }
}
} // namespace

float MasterPage::eqCurve (const UiContext& ctx, float x)
{
    float gains[bx::numEqBands];
    readBandGains (ctx, gains);
    // Equal steps in x are equal frequency ratios: x = 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives
    // 20 kHz.
    const float frequency = 20.0f * std::pow (1000.0f, x);
    // Not clamped here. Bands that add up to more than 18 dB go beyond 1, and CurveView limits the
    // value when it draws.
    return bx::MasterEq::responseDb (gains, frequency, curveSampleRate) / curveRangeDb;
}

float MasterPage::eqChangeKey (const UiContext& ctx)
{
    float gains[bx::numEqBands];
    readBandGains (ctx, gains);
    float key = 0.0f;
    // The weights 1, 8, 15 and so on tell the bands apart. A plain sum would stay at 3 if a 3 dB
    // boost moved from the first band to the second; here the key goes from 3 to 24.
    for (int i = 0; i < bx::numEqBands; ++i)
        key += (float) (7 * i + 1) * gains[i];
    return key;
}

MasterPage::MasterPage (UiContext* context) : Page (context)
{
    buildEqualiser();
    buildCompressor();
    buildOutput();
}

void MasterPage::addSwitch (int global, const juce::String& help, int x)
{
    auto* context = ctx;
    auto* button = addButton (
        "ON", help, x, 4, 54,
        [context, global] {
            // The new state comes from the live value at the moment of the click, not from a state
            // kept in the button, so a change made elsewhere is respected. The 0.5 threshold is
            // the same as in isOn, so the light and the click agree on what is on.
            context->processor->setGlobalParameter (global, context->liveGlobalValue (global) > 0.5f ? 0.0f : 1.0f);
        },
        18);
    button->isOn = [context, global] { return context->liveGlobalValue (global) > 0.5f; };
}

void MasterPage::buildEqualiser()
{
    addSection ("EQUALIZER  -  8 BANDS", 0, 0, 600, pageHeight);
    addSwitch (GP::eqon, "Switches the master equalizer in and out.", 536);
    auto* context = ctx;
    // The key runs at each refresh and the curve only when painting. At 580 wide the view has 572
    // columns, so one repaint asks for 573 responses.
    addWidget (std::make_unique<CurveView> ([context] (float x) { return eqCurve (*context, x); },
                                            [context] { return eqChangeKey (*context); }, "20 Hz - 20 kHz   +/-18 dB"),
               { 10, 26, 580, 150 });

    // Eight knobs of 64 from x = 44 end at 556, inside the 600 of the section.
    for (int i = 0; i < bx::numEqBands; ++i)
        addKnob (makeGlobalBinding (ctx->processor, GP::eq1 + i), 44 + knobWidth * i, 188);
    addText ("Double-click a band to flatten it.", { 10, 300, 400, 30 }, 11.5f, false);
}

void MasterPage::buildCompressor()
{
    addSection ("COMPRESSOR", 608, 0, 402, pageHeight);
    addSwitch (GP::compon, "Switches the master compressor in and out.", 946);

    addChoice (makeGlobalBinding (ctx->processor, GP::compmode), 618, 26, 120);
    addChoice (makeGlobalBinding (ctx->processor, GP::compsc), 748, 26, 140);
    // Six consecutive parameters starting at compthr. The last knob ends at 1000, within the
    // section's right edge at 1010.
    for (int i = 0; i < 6; ++i)
        addKnob (makeGlobalBinding (ctx->processor, GP::compthr + i), 616 + knobWidth * i, 76);
    // The returned pointer can be dropped because the page owns the meter and refreshes it.
    makeGrMeter (*this, { 618, 166, 382, 30 }, ctx);

    addText ("SIDECHAIN: pick a track (usually the kick) and the whole mix ducks around it. Pump mode exaggerates it. "
             "Audio Input lets an outside signal drive the compressor.\n\n"
             "Modes: Clean, Punch (lets the hit through), Glue, Pump, Crush.",
             { 618, 212, 382, 124 }, 11.5f, false);
}

void MasterPage::buildOutput()
{
    addSection ("FILTER  /  DRIVE  /  OUTPUT", 1018, 0, 322, pageHeight);

    addKnob (makeGlobalBinding (ctx->processor, GP::mfilter), 1028, 26);
    addKnob (makeGlobalBinding (ctx->processor, GP::mdrive), 1092, 26);
    // Placed 20 further right than the knob row would put it, which sets the volume apart from
    // filter and drive.
    addKnob (makeGlobalBinding (ctx->processor, GP::master), 1176, 26);
    makeOutMeter (*this, { 1028, 120, 302, 34 }, ctx);

    addText ("The master filter is one knob: left of centre is a low-pass, right is a high-pass. DRIVE saturates the "
             "whole mix.\n\n"
             "Signal path: tracks and sends > EQ > compressor > filter > drive > volume.\n\n"
             "Each track can also leave on its own stereo output (TRACK page, OUTPUT): enable the 8 extra outputs in "
             "your host.",
             { 1028, 168, 302, 170 }, 11.5f, false);
}
} // namespace bxui
