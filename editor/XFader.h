#pragma once

#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bxui
{
class UiContext;

// The horizontal X/Y morph fader of the knob row: shows and sets the global "xy" value, which
// morphs every track from kit X (the kit being edited) towards kit Y.
class XFader : public juce::Component,
               public Refreshable
{
public:
    static constexpr const char* helpText =
        "X/Y fader: morphs every track from kit X (the kit you're editing) to kit Y. Pick Y with the Y encoder, "
        "or right-click a pad in KIT mode. Double-click to snap back to X.";
    // The groove starts this far in from the left and ends as far from the right.
    static constexpr int trackInset = 18;

    explicit XFader (UiContext* context);
    ~XFader() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    // The value (0..1) that a press at local x sets.
    float valueAt (float x) const;

    UiContext* ctx;
    float shownValue = -1.0f;
    int shownKitX = -1;
    int shownKitY = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XFader)
};
} // namespace bxui
