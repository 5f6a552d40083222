/*
 * Edits one bound parameter by drag, wheel, double-click or menu, and draws it in one of three
 * styles. Value changes pass through setValue, which writes to the binding, announces the result
 * and refreshes. Refresh samples the binding into the shown fields and repaints only if one of
 * them differs, and painting takes value, lock, enabled state and texts from those fields. A drag
 * depends on the press before it having stored the starting value.
 */
#include "editor/Knob.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "editor/pages/ControllerMenu.h"
#include "processor/ControllerLinks.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cmath>

namespace bxui
{
namespace
{
constexpr float kDisabledAlpha = 0.35f;
// Angles run clockwise from straight up. The sweep goes from -135 to +135 degrees, so a normalised
// 0.5 lands on 0 and points straight up.
constexpr float kArcStart = -0.75f * juce::MathConstants<float>::pi;
constexpr float kArcSpan = 1.5f * juce::MathConstants<float>::pi;

void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    // Nothing to stroke, as with a bipolar knob at its centre or a unipolar one at its minimum.
    if (std::abs (to - from) < 1.0e-4f)
        return;
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A point at radius along angle, clockwise from straight up.
juce::Point<float> polar (float cx, float cy, float radius, float angle)
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 gives the point directly
    // above the centre.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

// A bar of the given width from radius `outer` towards the centre over `length`, turned to angle.
void fillPointer (juce::Graphics& g, float cx, float cy, float width, float outer, float length, float corner, float angle)
{
    // Built pointing straight up and then rotated about the centre, so the corner rounding is the
    // same at any angle.
    juce::Path p;
    p.addRoundedRectangle (cx - width * 0.5f, cy - outer, width, length, corner);
    g.fillPath (p, juce::AffineTransform::rotation (angle, cx, cy));
}
} // namespace

Knob::Knob (UiContext* context, ParamBinding bindingToUse, int styleToUse)
    : ctx (context), binding (std::move (bindingToUse)), style (styleToUse)
{
    // Must read the member, since bindingToUse has already been moved from.
    getProperties().set ("help", binding.help);
}

Knob::~Knob() = default;

void Knob::announce()
{
    // A binding without a getter has no value to report.
    if (! binding.get)
        return;
    auto name = binding.fullName ? binding.fullName() : binding.name;
    if (locked())
        name << "  (LOCK)";
    // Read back from the binding rather than passed in, so after setValue the message shows what
    // the binding actually holds.
    const float v = binding.get();
    ctx->showTouched (name, binding.text ? binding.text (v) : formatNumber (v, 2));
}

void Knob::setValue (float v)
{
    // Rounding comes before the clamp, so the limits have the last word: with a maximum of 7, an
    // input of 7.6 rounds to 8 and ends at 7.
    if (binding.stepped)
        v = std::round (v);
    v = juce::jlimit (binding.minValue, binding.maxValue, v);
    if (binding.set)
        binding.set (v);
    announce();
    refresh();
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    // Covers a right-click and, on macOS, a ctrl-click. Returning here leaves the drag start
    // unset, which is why mouseDrag makes the same test.
    if (e.mods.isPopupMenu())
    {
        showMenu (*this, buildMenu(), menuResultHandler());
        return;
    }
    // Both forms are kept because stepped parameters drag in value units and continuous ones in
    // normalised units. Measuring from the press keeps rounding from building up over a drag.
    dragStartNormalised = binding.normalisedValue();
    dragStartValue = currentValue();
    announce();
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    // Right and up both increase the value: 30 pixels right and 10 up gives 30 - (-10) = 40.
    const int delta = juce::roundToInt (e.position.x - e.mouseDownPosition.x)
                      - juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    // Movement under 3 pixels still counts as a click. Once a drag has begun the test no longer
    // applies, so the pointer can return to the start and restore the starting value.
    if (! dragging && std::abs (delta) < 3)
        return;
    dragging = true;
    const float fine = e.mods.isShiftDown() ? 0.25f : 1.0f;

    if (binding.stepped)
    {
        const int steps = juce::jmax (1, juce::roundToInt (binding.maxValue - binding.minValue));
        // Aims to spread the range over 240 pixels while keeping a step between 4 and 22 pixels.
        // Thirty steps get 8 pixels each, so 24 pixels move 3 steps; ten steps would get 24 and
        // are held to 22.
        const float pixelsPerStep = juce::jlimit (4.0f, 22.0f, 240.0f / (float) steps);
        setValue (dragStartValue + std::round (fine * (float) delta / pixelsPerStep));
    }
    else
    {
        // A full sweep takes 220 pixels, or 880 with shift. Working in normalised units lets the
        // range's own mapping decide how the value is spread along the drag.
        const float n = juce::jlimit (0.0f, 1.0f, dragStartNormalised + fine * (float) delta / 220.0f);
        setValue (binding.range().convertFrom0to1 (n));
    }
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    // Reached only when the press never became a drag, so letting go after an edit doesn't also
    // trigger the click action.
    if (! dragging && ! e.mods.isPopupMenu() && onClick)
        onClick();
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    // Knobs with a click action have already run it during the double-click, so only the others
    // reset.
    if (! onClick)
        setValue (binding.defaultValue);
}

void Knob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Only the direction counts, giving -1, 0 or 1 however large the wheel movement is. Purely
    // horizontal scrolling yields 0 and is ignored.
    const auto d = (float) ((wheel.deltaY > 0.0f) - (wheel.deltaY < 0.0f));
    if (d == 0.0f)
        return;
    // Stepped parameters move one step per event, continuous ones 0.02 of the normalised range, so
    // 50 events cross it.
    if (binding.stepped)
        setValue (currentValue() + d);
    else
        setValue (binding.range().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, binding.normalisedValue() + 0.02f * d)));
}

juce::String Knob::linkedSource (int target) const { return linkedSourceName (ctx->processor->controllerMap, target); }

juce::PopupMenu Knob::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (resetItem, "Reset to default");
    // Offered only while a lock is in effect, as there is nothing to remove otherwise.
    if (locked())
        menu.addItem (removeLockItem, "Remove this lock from the step");
    if (binding.midiId != 0)
        menu.addSeparator();

    const juce::String follow = "this knob on whichever track is selected";
    // An id of 0 means the binding has no such MIDI target. Unlink items appear only when a
    // controller is already linked.
    if (binding.midiFollowId != 0)
    {
        menu.addItem (linkFollowItem, "MIDI controller: link a knob to " + follow);
        const auto source = linkedSource (binding.midiFollowId);
        if (source.isNotEmpty())
            menu.addItem (unlinkFollowItem, "MIDI controller: unlink " + source + " from " + follow);
    }
    if (binding.midiId != 0)
    {
        // The wording tells the two targets apart. When a follow target exists, this one is
        // limited to the track. Without it, ids below trackParamBase follow the selected track,
        // and the rest simply name the knob.
        const juce::String own = binding.midiFollowId != 0 ? "this track only"
                                 : binding.midiId < ControllerTarget::trackParamBase
                                     ? "this knob (it follows the selected track)"
                                     : "this knob";
        menu.addItem (linkTrackItem, "MIDI controller: link a knob to " + own);
        const auto source = linkedSource (binding.midiId);
        if (source.isNotEmpty())
            menu.addItem (unlinkTrackItem, "MIDI controller: unlink " + source + " from " + own);
    }
    return menu;
}

std::function<void (int)> Knob::menuResultHandler()
{
    // Captures the edit moment when the menu opens. Reset and lock removal are dropped if it has
    // moved on, because they would act on something other than what the menu was opened for.
    // Linking and unlinking go by target id and proceed regardless.
    return [this, opened = ctx->editMoment()] (int result) {
        if ((result == resetItem || result == removeLockItem) && ! (ctx->editMoment() == opened))
            return;
        handleMenuResult (result);
    };
}

void Knob::handleMenuResult (int result)
{
    switch (result)
    {
        case resetItem:
            // Goes through setValue, so a reset is announced and redrawn like any other edit.
            setValue (binding.defaultValue);
            break;
        case removeLockItem:
            if (binding.removeLock)
                binding.removeLock();
            // Removing a lock bypasses setValue, so the new value and colour have to be picked up
            // here.
            refresh();
            break;
        case linkTrackItem:
        case linkFollowItem:
        {
            const int target = result == linkTrackItem ? binding.midiId : binding.midiFollowId;
            // Only starts listening; the link is made when a controller is moved afterwards.
            ctx->processor->startLearning ({ target });
            ctx->showMessage ("Now move a knob or fader on your controller to link it to " + controllerTargetName (target)
                              + ".  (Esc cancels)");
            break;
        }
        case unlinkTrackItem:
        case unlinkFollowItem:
            ctx->processor->unlinkControllerTarget (result == unlinkTrackItem ? binding.midiId : binding.midiFollowId);
            ctx->showMessage ("Unlinked from the controller");
            break;
        default:
            break;
    }
}

void Knob::refresh()
{
    const float n = binding.normalisedValue();
    const bool isLocked = locked();
    // A binding without an isEnabled callback counts as enabled.
    const bool enabled = ! binding.isEnabled || binding.isEnabled();
    const auto label = binding.label ? binding.label() : juce::String();
    const auto centre = centreText ? centreText() : juce::String();
    // Formatted for the page style alone, since the other two styles don't draw it.
    const auto valueText = style == page && binding.text ? binding.text (currentValue()) : juce::String();

    // The small tolerance ignores float noise. Anything new that painting depends on must be added
    // to this comparison and stored below, or changes to it won't trigger a repaint.
    if (std::abs (n - shownValue) <= 0.00001f && isLocked == shownLocked && enabled == shownEnabled
        && label == shownLabel && centre == shownCentreText && valueText == shownValueText)
        return;
    shownValue = n;
    shownLocked = isLocked;
    shownEnabled = enabled;
    shownLabel = label;
    shownCentreText = centre;
    shownValueText = valueText;
    repaint();
}

void Knob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    float areaTop = 0.0f, areaHeight = 0.0f, margin = 8.0f, valueHeight = 0.0f;
    if (style == page)
    {
        // Page knobs have a caption above and a value below. At 60 x 80 each text gets 13, leaving
        // 54 for the dial; the diameter is min(54, 60) - 6 = 48.
        const float captionHeight = juce::jmin (h, 13.0f);
        valueHeight = juce::jmax (0.0f, juce::jmin (h - 13.0f, 13.0f));
        areaTop = captionHeight;
        areaHeight = juce::jmax (0.0f, h - captionHeight - valueHeight);
        margin = 6.0f;
    }
    else
    {
        // The other styles reserve 14 pixels at the bottom for the label only.
        areaHeight = juce::jmax (0.0f, h - juce::jmin (h, 14.0f));
    }

    const float s = juce::jmax (0.0f, juce::jmin (areaHeight, w) - margin);
    const float r = s * 0.5f;
    const juce::Rectangle<float> box (w * 0.5f - r, areaTop + areaHeight * 0.5f - r, s, s);
    // A shown value of 0.25 gives -135 + 67.5 = -67.5 degrees. The clamp keeps the pointer within
    // the sweep whatever shownValue holds.
    const float angle = kArcStart + juce::jlimit (0.0f, 1.0f, shownValue) * kArcSpan;
    const auto valueColour = shownLocked ? colours::lock : colours::accent;

    if (style == trackColumn)
        paintTrackColumn (g, box, valueColour, angle);
    else if (style == faceplate)
        paintFaceplate (g, box, valueColour, angle);
    else
        paintPage (g, box, valueColour, angle, valueHeight);
}

void Knob::paintFaceplate (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour valueColour, float angle)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = box.getWidth() * 0.5f, cx = box.getCentreX(), cy = box.getCentreY();
    const float dim = shownEnabled ? 1.0f : kDisabledAlpha;

    if (! noArc)
    {
        g.setColour (juce::Colour (0x30000000));
        strokeArc (g, cx, cy, r + 2.5f, kArcStart, -kArcStart, 2.0f);
        g.setColour (valueColour.withMultipliedAlpha (dim));
        // Bipolar values grow from straight up towards either side, unipolar ones from the left
        // end.
        strokeArc (g, cx, cy, r + 2.5f, binding.bipolar ? 0.0f : kArcStart, angle, 2.4f);
    }

    // The shadow is centred 3 pixels lower and painted before the body, which then covers all but
    // its edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x80000000), cx, cy + 3.0f, juce::Colours::transparentBlack, cx,
                                             cy + r + 8.0f, true));
    g.fillEllipse (box.getX() - 6.0f, box.getY() - 2.0f, box.getWidth() + 12.0f, box.getWidth() + 12.0f);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4a4d52), box.getY(), juce::Colour (0xff111213),
                                                       box.getBottom()));
    g.fillEllipse (box);

    g.setColour (juce::Colour (0x30ffffff));
    // Grip marks lie between r - 3.5 and r - 0.8. The cap drawn next has radius r - 4.5, so it
    // leaves them visible.
    for (int i = 0; i < 28; ++i)
    {
        const float a = (float) i / 28.0f * juce::MathConstants<float>::twoPi;
        g.drawLine (juce::Line<float> (polar (cx, cy, r - 3.5f, a), polar (cx, cy, r - 0.8f, a)), 1.0f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2c2e32), box.getY() + 4.0f, juce::Colour (0xff1a1b1d),
                                                       box.getBottom() - 4.0f));
    g.fillEllipse (box.reduced (4.5f));

    // Centre text takes the place of the position dot, and text of four or more characters gets a
    // smaller font to fit.
    if (shownCentreText.isNotEmpty())
    {
        g.setColour (colours::amber);
        g.setFont (fontOptions (shownCentreText.length() < 4 ? 12.5f : 10.0f, true));
        g.drawText (shownCentreText, box, juce::Justification::centred, false);
    }
    else if (! noArc)
    {
        g.setColour (valueColour);
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (polar (cx, cy, r - 9.5f, angle)));
    }

    g.setColour (colours::outline);
    g.setFont (fontOptions (9.6f, true));
    // The box overhangs by 14 pixels on both sides, so the text stays centred on the knob.
    g.drawText (shownLabel, juce::Rectangle<float> (-14.0f, h - 14.0f, w + 28.0f, 14.0f), juce::Justification::centred, false);
}

void Knob::paintTrackColumn (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour valueColour, float angle)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = box.getWidth() * 0.5f, cx = box.getCentreX(), cy = box.getCentreY();
    const float dim = shownEnabled ? 1.0f : kDisabledAlpha;

    g.setColour (juce::Colour (0x26000000));
    // The groove is drawn even when noArc is set; here that flag hides only the value arc.
    strokeArc (g, cx, cy, r + 2.5f, kArcStart, -kArcStart, 2.0f);
    if (! noArc)
    {
        g.setColour (valueColour.withMultipliedAlpha (dim));
        strokeArc (g, cx, cy, r + 2.5f, binding.bipolar ? 0.0f : kArcStart, angle, 2.4f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x70000000), cx, cy + 3.0f, juce::Colours::transparentBlack, cx,
                                             cy + r + 7.0f, true));
    g.fillEllipse (box.getX() - 5.0f, box.getY() - 1.5f, box.getWidth() + 10.0f, box.getWidth() + 10.0f);

    g.setColour (juce::Colour (0xff8d9196));
    g.fillEllipse (box.reduced (1.0f));

    g.setGradientFill (juce::ColourGradient (juce::Colours::white, cx - 0.35f * r, cy - 0.45f * r, juce::Colour (0xffc4c8cc),
                                             cx + 0.5f * r, cy + 0.9f * r, true));
    g.fillEllipse (box.reduced (2.4f));

    g.setColour (juce::Colour (0x18000000));
    g.drawEllipse (box.reduced (0.3f * r), 1.0f);

    // The lock colour is darkened because the pointer lies on a nearly white cap.
    g.setColour (shownLocked ? colours::lock.darker (0.15f) : colours::accent);
    // With r = 20 the pointer runs from radius 16 inwards by 10.4 and ends 5.6 short of the
    // centre.
    fillPointer (g, cx, cy, 3.2f, r - 4.0f, 0.52f * r, 1.6f, angle);

    if (shownLocked)
    {
        g.setColour (colours::lock);
        // The ring sits at r + 5.5, clear of the value arc, whose outer edge is at r + 3.7.
        g.drawEllipse (box.expanded (5.5f), 1.6f);
    }

    g.setColour (colours::outline.withMultipliedAlpha (dim));
    g.setFont (fontOptions (9.6f, true));
    g.drawText (shownLabel, juce::Rectangle<float> (-10.0f, h - 14.0f, w + 20.0f, 14.0f), juce::Justification::centred, false);
}

void Knob::paintPage (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour valueColour, float angle, float valueHeight)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = box.getWidth() * 0.5f, cx = box.getCentreX(), cy = box.getCentreY();
    const float dim = shownEnabled ? 1.0f : kDisabledAlpha;

    g.setColour (colours::control);
    strokeArc (g, cx, cy, r, kArcStart, -kArcStart, 3.0f);
    g.setColour (valueColour.withMultipliedAlpha (dim));
    // The arc runs at the full radius and its inner edge is r - 1.5, so the body, reduced by 5,
    // leaves a visible gap. This style takes no notice of noArc.
    strokeArc (g, cx, cy, r, binding.bipolar ? 0.0f : kArcStart, angle, 3.0f);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff4a4e55), box.getY(), juce::Colour (0xff25272b),
                                                       box.getBottom()));
    g.fillEllipse (box.reduced (5.0f));

    g.setColour ((shownLocked ? colours::lock : colours::text).withMultipliedAlpha (dim));
    fillPointer (g, cx, cy, 2.6f, r - 6.0f, 0.45f * r, 1.3f, angle);

    g.setColour (colours::textDim.withMultipliedAlpha (dim));
    g.setFont (fontOptions (9.6f, true));
    g.drawText (shownLabel, juce::Rectangle<float> (-8.0f, 0.0f, w + 16.0f, juce::jmin (h, 13.0f)),
                juce::Justification::centred, false);

    g.setColour ((shownLocked ? colours::lock : colours::amber).withMultipliedAlpha (dim));
    g.setFont (fontOptions (10.0f, false));
    // On a knob 13 pixels high or less valueHeight is 0, which leaves the value no room and gives
    // the caption priority.
    g.drawText (shownValueText, juce::Rectangle<float> (-10.0f, h - valueHeight, w + 20.0f, valueHeight),
                juce::Justification::centred, false);
}
} // namespace bxui
