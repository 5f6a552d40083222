#pragma once

// The pages' small controls: a choice box and a push button.

#include "editor/ParamBinding.h"
#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bxui
{
class UiContext;

// Shows the text of one value and opens a menu of its values; edits through its binding as a
// knob does, locks included.
class ChoiceBox : public juce::Component,
                  public Refreshable
{
public:
    static constexpr int resetItem = 10001;
    static constexpr int removeLockItem = 10002;

    ChoiceBox (UiContext* context, ParamBinding bindingToUse);
    ~ChoiceBox() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    // The menu a press opens (the right button's or the values'), and what an item does.
    juce::PopupMenu buildMenu (bool rightButton) const;
    void handleMenuResult (int result);

    // Fills the menu instead of the standard items, given the current value rounded; its items
    // use ids value - minValue + 1.
    std::function<void (juce::PopupMenu&, int)> menuBuilder;
    UiContext* ctx;
    ParamBinding binding;
    juce::String shownValueText;
    juce::String shownLabel;
    bool shownLocked = false;

private:
    void announce();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceBox)
};

// A rounded push button with an optional lit state and changing label.
class Btn : public juce::Component,
            public Refreshable
{
public:
    Btn (const juce::String& labelText, std::function<void()> action);
    ~Btn() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    std::function<void()> onClick;
    std::function<bool()> isOn;
    std::function<juce::String()> labelFn;
    juce::String label;
    bool shownOn = false;
    bool hover = false;
    bool down = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Btn)
};
} // namespace bxui
