#pragma once

// The samples page's grid of the 64 pool slots: the selected slot outlined, the slot the selected
// track plays marked, a click selects, a double-click loads a file into the slot.

#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bxui
{
class Page;
class UiContext;

// Keeps only a text summary of what it drew; the pool is the processor's, the selected slot the
// context's. Message thread only.
class PoolView : public juce::Component,
                 public Refreshable
{
public:
    static constexpr const char* helpText = "Sample pool: 64 slots shared by every track. Click to select a slot, double-click "
                                            "to load a file into it. The slot a track plays can be locked per step.";

    explicit PoolView (UiContext* context);
    ~PoolView() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void refresh() override;

    // Slot i's cell in a view w x h: eight columns, eight rows, 2 px apart from the pitch's edges.
    static juce::Rectangle<int> cellBounds (int slot, int width, int height);
    // The slot whose cell holds p, or -1 between cells.
    static int slotAt (juce::Point<int> p, int width, int height);

    // The slot the selected track plays: its "sample" value with the picked step's lock, rounded.
    static int playedSlot (const UiContext& ctx);
    // The played slot while the selected track's live model is a sample instrument, else -1.
    static int markedSlot (const UiContext& ctx);

    UiContext* ctx;
    juce::String signature;

private:
    juce::String currentSignature() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PoolView)
};

// Creates the pool view for context and takes it into page at bounds.
PoolView* makePoolView (Page& page, juce::Rectangle<int> bounds, UiContext* context);
} // namespace bxui
