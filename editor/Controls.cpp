/*
 * Both controls paint from values they keep, not from the model: refresh() asks the binding or the
 * callbacks for the current state, and repaints only if something differs from what is shown.
 * Until its first refresh a choice box therefore has no text. A press on the box builds a menu
 * whose result goes to handleMenuResult, while the wheel sets the value directly; both then
 * announce the value and refresh. A button runs its action on release and refreshes if it still
 * exists.
 */
#include "editor/Controls.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"

#include <cmath>

namespace bxui
{
ChoiceBox::ChoiceBox (UiContext* context, ParamBinding bindingToUse) : ctx (context), binding (std::move (bindingToUse)) {}

ChoiceBox::~ChoiceBox() = default;

// Callbacks left unset count as empty text or not locked, so a partly filled binding can still be
// shown.
void ChoiceBox::refresh()
{
    const auto valueText = binding.text && binding.get ? binding.text (binding.get()) : juce::String();
    const bool locked = binding.isLocked && binding.isLocked();
    const auto label = binding.label ? binding.label() : juce::String();
    if (valueText == shownValueText && locked == shownLocked && label == shownLabel)
        return;
    shownValueText = valueText;
    shownLocked = locked;
    shownLabel = label;
    repaint();
}

// Value items have ids from 1, because a popup menu reports 0 when it is dismissed. With minValue
// -12, the entry for -12 has id 1, and handleMenuResult turns 1 back into (1 - 1) + -12 = -12.
juce::PopupMenu ChoiceBox::buildMenu (bool rightButton) const
{
    juce::PopupMenu menu;
    const int c = binding.get ? juce::roundToInt (binding.get()) : 0;
    if (rightButton)
    {
        menu.addItem (resetItem, "Reset to default");
        if (binding.isLocked && binding.isLocked())
            menu.addItem (removeLockItem, "Remove this lock from the step");
    }
    else if (menuBuilder)
    {
        menuBuilder (menu, c);
    }
    else if (binding.choices == nullptr)
    {
        const int first = (int) binding.minValue, last = (int) binding.maxValue;
        for (int i = first; i <= last; ++i)
            menu.addItem (i - first + 1, binding.text ? binding.text ((float) i) : juce::String (i), true, i == c);
    }
    else
    {
        for (int i = 0; i < binding.choices->size(); ++i)
            menu.addItem (i + 1, (*binding.choices)[i], true, i == c);
    }
    return menu;
}

void ChoiceBox::handleMenuResult (int result)
{
    if (result < 1)
        return;
    // The two command ids are tested before the value ids, so a value list must stay below 10001
    // entries to keep clear of them.
    if (result == resetItem)
    {
        if (binding.set)
            binding.set (binding.defaultValue);
    }
    else if (result == removeLockItem)
    {
        if (binding.removeLock)
            binding.removeLock();
    }
    else if (binding.set)
    {
        binding.set ((float) (result - 1) + binding.minValue);
    }
    // Comes after the edit because announce reads the value back through the binding, and so shows
    // what the binding now reports rather than what was asked for.
    announce();
    refresh();
}

void ChoiceBox::announce()
{
    ctx->showTouched (binding.fullName ? binding.fullName() : binding.name,
                      binding.text && binding.get ? binding.text (binding.get()) : juce::String());
}

void ChoiceBox::mouseDown (const juce::MouseEvent& e)
{
    if (! binding.get)
        return;
    const auto onResult = [this] (int result) { handleMenuResult (result); };
    showMenu (*this, buildMenu (e.mods.isPopupMenu()), onResult, 4);
}

void ChoiceBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! binding.get)
        return;
    // Scrolling up moves to the previous entry.
    const auto d = (float) ((wheel.deltaY < 0.0f) - (wheel.deltaY > 0.0f));
    // A purely horizontal scroll has no deltaY and must not count as an edit.
    if (d == 0.0f)
        return;
    // Rounds before stepping, so the result is a whole entry: from 2.4, scrolling down gives 3. At
    // either end the limit holds the value, with no wrap-around.
    const float v = juce::jlimit (binding.minValue, binding.maxValue, std::round (binding.get()) + d);
    if (binding.set)
        binding.set (v);
    announce();
    refresh();
}

void ChoiceBox::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The caption takes up to 13 px and the field the rest: at a height of 40 the field starts at
    // 14 and is 25 high, which leaves 1 px below it. A box too low for both gets a field of height
    // 0, not a negative one.
    const float captionHeight = juce::jmin (h, 13.0f);
    g.setColour (colours::textDim);
    g.setFont (fontOptions (9.6f, true));
    g.drawText (shownLabel, juce::Rectangle<float> (0.0f, 0.0f, w, captionHeight), juce::Justification::centredLeft, false);

    const float top = captionHeight + 1.0f;
    const float fh = juce::jmax (h - captionHeight - 2.0f, 0.0f);
    g.setColour (colours::field);
    g.fillRoundedRectangle (0.0f, top, w, fh, 4.0f);
    g.setColour (shownLocked ? colours::lock : colours::control.brighter (0.2f));
    // The half-pixel inset keeps the 1 px outline inside the filled area.
    g.drawRoundedRectangle (0.5f, top + 0.5f, w - 1.0f, fh - 1.0f, 4.0f, 1.0f);

    const float mid = top + fh * 0.5f;
    juce::Path arrow;
    arrow.addTriangle (w - 16.0f, mid - 2.5f, w - 8.0f, mid - 2.5f, w - 12.0f, mid + 3.5f);
    g.setColour (colours::accent);
    g.fillPath (arrow);

    g.setColour (shownLocked ? colours::lock : colours::text);
    g.setFont (fontOptions (12.0f, false));
    // The text starts at 7 and ends at w - 21, 5 px before the arrow, which begins at w - 16.
    g.drawText (shownValueText, juce::Rectangle<float> (7.0f, top, juce::jmax (0.0f, w - 28.0f), fh),
                juce::Justification::centredLeft, true);
}

Btn::Btn (const juce::String& labelText, std::function<void()> action) : onClick (std::move (action)), label (labelText) {}

Btn::~Btn() = default;

// label is both the fixed text and the last text shown: a labelFn result overwrites it, and
// without labelFn only the lit state can cause a repaint.
void Btn::refresh()
{
    const bool on = isOn && isOn();
    const auto text = labelFn ? labelFn() : label;
    if (on == shownOn && text == label)
        return;
    shownOn = on;
    label = text;
    repaint();
}

void Btn::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void Btn::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void Btn::mouseDown (const juce::MouseEvent&)
{
    down = true;
    repaint();
}

void Btn::mouseUp (const juce::MouseEvent& e)
{
    down = false;
    repaint();
    const auto p = e.position;
    // Taken before the action runs, since this pointer turns null if the button is deleted
    // meanwhile, whereas the plain this would dangle.
    const juce::Component::SafePointer<Btn> alive (this);
    // The release must fall inside the button, so dragging off before letting go cancels the
    // click.
    if (p.x >= 0.0f && p.y >= 0.0f && p.x < (float) getWidth() && p.y < (float) getHeight() && onClick)
        onClick();
    if (alive != nullptr) // the action may close the page that holds the button
        refresh();
}

void Btn::paint (juce::Graphics& g)
{
    // The lit colour wins over pressed, and pressed over hover, so a lit button looks the same
    // while it is held down.
    const auto fill = shownOn ? colours::accent
                      : down  ? colours::control.brighter (0.25f)
                      : hover ? colours::control.brighter (0.1f)
                              : colours::control;
    const juce::Rectangle<float> area (1.0f, 1.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f),
                                       juce::jmax (0.0f, (float) getHeight() - 2.0f));
    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (shownOn ? colours::black : colours::text);
    g.setFont (fontOptions (11.5f, true));
    g.drawText (label, area, juce::Justification::centred, true);
}
} // namespace bxui
