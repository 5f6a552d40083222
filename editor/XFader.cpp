/*
 * Maps pointer positions to the morph value and draws the fader with its two kit labels. A press
 * or drag goes through valueAt() to the processor's parameter, and refresh() then reads the
 * parameter back into shownValue. Since paint() uses the shown fields, changes made elsewhere
 * reach the screen by the same path.
 */
#include "editor/XFader.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cmath>

namespace bxui
{
XFader::XFader (UiContext* context) : ctx (context) {}

XFader::~XFader() = default;

void XFader::refresh()
{
    const float value = ctx->liveGlobalValue (bx::GlobalParam::xy);
    const int kitX = ctx->processor->currentKit.load();
    const int kitY = ctx->engine->kitY.load();
    // The shown fields start at -1, so the first refresh always repaints. A smaller step is not
    // stored, so slow drift adds up until it passes the threshold.
    if (std::abs (value - shownValue) <= 0.0001f && kitX == shownKitX && kitY == shownKitY)
        return;
    shownValue = value;
    shownKitX = kitX;
    shownKitY = kitY;
    repaint();
}

float XFader::valueAt (float x) const
{
    // A fader narrower than its insets still answers 0 or 1 rather than dividing by nothing.
    const float length = (float) juce::jmax (1, getWidth() - 2 * trackInset);
    // At a width of 236 the groove is 200 long, so x = 118 gives 0.5; presses outside it clamp to
    // the ends.
    return juce::jlimit (0.0f, 1.0f, (x - (float) trackInset) / length);
}

void XFader::mouseDown (const juce::MouseEvent& e) { mouseDrag (e); }

void XFader::mouseDrag (const juce::MouseEvent& e)
{
    const float v = valueAt (e.position.x);
    ctx->processor->setGlobalParameter (bx::GlobalParam::xy, v);
    ctx->showTouched ("X/Y Morph", "kit " + juce::String (shownKitX + 1) + " > kit " + juce::String (shownKitY + 1) + "  "
                                       + juce::String (juce::roundToInt (v * 100.0f)) + "%");
    refresh();
}

void XFader::mouseDoubleClick (const juce::MouseEvent&)
{
    // The presses of the double-click have already moved the value to the pointer; this later
    // write wins.
    ctx->processor->setGlobalParameter (bx::GlobalParam::xy, 0.0f);
    refresh();
}

void XFader::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float inset = (float) trackInset;
    const float length = juce::jmax (0.0f, w - 2.0f * inset);
    const float v = juce::jlimit (0.0f, 1.0f, shownValue);
    // The handle is 26 wide, so starting at trackInset - 13 = 5 centres it on the value: length
    // 200 and v = 0.5 put the centre at 118, where valueAt() answers 0.5. A new trackInset needs
    // this 5 and the 15 below changed too.
    const float hx = 5.0f + length * v;
    const float labelHeight = juce::jmin (h, 14.0f);

    g.setColour (juce::Colour (0x40000000));
    g.fillRoundedRectangle (15.0f, 15.0f, length + 6.0f, 24.0f, 8.0f);
    g.setColour (colours::field);
    g.fillRoundedRectangle (inset, 21.0f, length, 12.0f, 3.0f);
    g.setColour (colours::accent.withAlpha ((juce::uint8) 230));
    // Keeps a 2 px sliver of the fill at value 0.
    g.fillRoundedRectangle (inset, 23.0f, juce::jmax (length * v, 2.0f), 8.0f, 2.0f);

    g.setColour (juce::Colour (0x60000000));
    g.fillRoundedRectangle (hx - 2.0f, 8.0f, 30.0f, 44.0f, 5.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff505359), 7.0f, juce::Colour (0xff17181a), 47.0f));
    g.fillRoundedRectangle (hx, 7.0f, 26.0f, 40.0f, 4.0f);
    g.setColour (colours::accent);
    g.fillRect (hx + 11.5f, 12.0f, 3.0f, 30.0f);

    const juce::Rectangle<float> labels (0.0f, h - labelHeight, w, labelHeight);
    g.setFont (fontOptions (9.6f, true));
    g.setColour (colours::outline);
    g.drawText ("X  KIT " + juce::String (shownKitX + 1), labels, juce::Justification::centredLeft, false);
    g.drawText ("KIT " + juce::String (shownKitY + 1) + "  Y", labels, juce::Justification::centredRight, false);
    g.setColour (juce::Colour (0xff6b7076));
    g.drawText ("MORPH", labels, juce::Justification::centred, false);
}
} // namespace bxui
