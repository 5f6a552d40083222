#pragma once

// The master page's two meters: the compressor's gain reduction and the stereo output level.
// Both poll engine atomics at each refresh and repaint only when the change would show.

#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bxui
{
class Page;
class UiContext;

// A labelled bar, full at 20 dB of reduction.
class GrMeter : public juce::Component,
                public Refreshable
{
public:
    explicit GrMeter (UiContext* context);

    // Repaints when the reduction moved by more than 0.05 dB.
    void refresh() override;
    void paint (juce::Graphics& g) override;

    // The compressor's reduction as the meter shows it: 0 or below, 0 when not finite.
    static float readDb (const UiContext& ctx);
    // "GAIN REDUCTION  3.2 dB"
    static juce::String caption (float db);
    // Bar fraction 0..1 for a reduction in dB.
    static float barFraction (float db);

    UiContext* ctx;
    float shownDb = -1.0f; // not a value the meter shows, so the first refresh repaints

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrMeter)
};

// Two bars, left over right, from empty at -48 dB to full at 0 dB.
class OutMeter : public juce::Component,
                 public Refreshable
{
public:
    explicit OutMeter (UiContext* context);

    // A channel takes its new level when it moved by more than 0.004; one repaint when any did.
    void refresh() override;
    void paint (juce::Graphics& g) override;

    // Bar fraction 0..1 for a linear peak: empty at -48 dB and below, at 0 and when not finite.
    static float levelOf (float peak);

    UiContext* ctx;
    float shownLevel[2] = { -1.0f, -1.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutMeter)
};

// Create a meter for context and take it into page at bounds.
GrMeter* makeGrMeter (Page& page, juce::Rectangle<int> bounds, UiContext* context);
OutMeter* makeOutMeter (Page& page, juce::Rectangle<int> bounds, UiContext* context);
} // namespace bxui
