/*
 * Colours the menus, text fields, alerts and buttons that JUCE draws, and opens popup menus in
 * that style. showMenu finds the PopupLook through the target, gives it to the menu and passes the
 * result on through whileAlive, since the choice arrives after showMenu has returned.
 */
#include "editor/LookAndFeel.h"

namespace bxui
{
PopupLook::PopupLook()
{
    setColour (juce::PopupMenu::backgroundColourId, colours::panel);
    setColour (juce::PopupMenu::textColourId, colours::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, colours::accent);
    setColour (juce::PopupMenu::highlightedTextColourId, colours::black);
    setColour (juce::PopupMenu::headerTextColourId, colours::amber);
    setColour (juce::TextEditor::backgroundColourId, colours::field);
    setColour (juce::TextEditor::textColourId, colours::text);
    setColour (juce::TextEditor::outlineColourId, colours::control);
    setColour (juce::TextEditor::focusedOutlineColourId, colours::accent);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffb8460a));
    setColour (juce::CaretComponent::caretColourId, colours::accent);
    setColour (juce::AlertWindow::backgroundColourId, colours::panel);
    setColour (juce::AlertWindow::textColourId, colours::text);
    setColour (juce::AlertWindow::outlineColourId, colours::accent);
    setColour (juce::TextButton::buttonColourId, colours::control);
    setColour (juce::TextButton::textColourOffId, colours::text);
}

juce::Font PopupLook::getPopupMenuFont() { return font (14.0f, false); }

PopupLook* popupLookOf (juce::Component& component)
{
    // getLookAndFeel searches the parents and ends at JUCE's default look, for which the cast
    // gives null.
    return dynamic_cast<PopupLook*> (&component.getLookAndFeel());
}

std::function<void (int)> whileAlive (juce::Component& target, std::function<void (int)> onResult)
{
    // A SafePointer turns null when its component is deleted, so a late result is dropped before
    // it reaches a callback that may use the target.
    return [safe = juce::Component::SafePointer<juce::Component> (&target), onResult = std::move (onResult)] (int result) {
        if (safe != nullptr && onResult)
            onResult (result);
    };
}

void showMenu (juce::Component& target, juce::PopupMenu menu, std::function<void (int)> onResult, int maxColumns,
               std::optional<juce::Point<int>> at)
{
    auto* look = popupLookOf (target);
    // onResult is not called in this case, not even with the 0 of a dismissed menu.
    if (look == nullptr)
        return;
    menu.setLookAndFeel (look);
    auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    if (maxColumns > 0)
        options = options.withMaximumNumColumns (maxColumns);
    // Must follow withTargetComponent, which sets the target area to the component's own bounds;
    // the empty rectangle at the point replaces that area.
    if (at)
        options = options.withTargetScreenArea (juce::Rectangle<int>().withPosition (target.localPointToGlobal (*at)));
    menu.showMenuAsync (options, whileAlive (target, std::move (onResult)));
}
} // namespace bxui
