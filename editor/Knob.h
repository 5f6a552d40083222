#pragma once

#include "editor/ParamBinding.h"
#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bxui
{
class UiContext;

// The rotary control of the faceplate, the track columns and the pages.
class Knob : public juce::Component,
             public Refreshable
{
public:
    enum Style
    {
        trackColumn = 0,
        faceplate = 1,
        page = 2
    };

    // Menu item ids.
    enum MenuItem
    {
        resetItem = 1,
        removeLockItem = 2,
        linkTrackItem = 3,
        unlinkTrackItem = 4,
        linkFollowItem = 5,
        unlinkFollowItem = 6
    };

    Knob (UiContext* context, ParamBinding bindingToUse, int styleToUse);
    ~Knob() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    // The right-click menu as it stands now, and what a chosen item does.
    juce::PopupMenu buildMenu() const;
    void handleMenuResult (int result);
    // What the menu opened now does with its result: the reset and the lock removal act only
    // while the project, the selected track and the pick are those of the opening (a controller
    // may move them while the menu is open), the other items always.
    std::function<void (int)> menuResultHandler();

    // Sets v (rounded when stepped, clamped), announces it and redraws.
    void setValue (float v);
    // Shows the name and value on the display.
    void announce();

    std::function<void()> onClick;
    std::function<juce::String()> centreText;
    bool noArc = false;
    UiContext* ctx;
    ParamBinding binding;
    int style;
    float shownValue = -1.0f;
    float dragStartNormalised = 0.0f;
    float dragStartValue = 0.0f;
    bool shownLocked = false;
    bool shownEnabled = true;
    bool dragging = false;
    juce::String shownLabel;
    juce::String shownCentreText;
    juce::String shownValueText;

private:
    float currentValue() const { return binding.get ? binding.get() : 0.0f; }
    bool locked() const { return binding.isLocked && binding.isLocked(); }
    // "CC 74" or "note C3" of the first controller linked to target, or empty.
    juce::String linkedSource (int target) const;

    void paintTrackColumn (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour valueColour, float angle);
    void paintFaceplate (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour valueColour, float angle);
    void paintPage (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour valueColour, float angle,
                    float valueHeight);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace bxui
