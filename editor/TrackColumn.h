#pragma once

// The eight track columns of the faceplate's upper half: a MODEL knob, the track's display tile
// and ten knobs for its most used parameters, always on their own track.

#include "editor/Knob.h"
#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace bxui
{
class UiContext;

// The icon of an instrument role (bx::InstrumentRole; unknown roles draw the percussion icon)
// inside area, in colour.
void drawInstrumentIcon (juce::Graphics& g, int role, juce::Rectangle<float> area, juce::Colour colour);

// The track's display: instrument icon and name, mutation, mute, selection and a trigger flash.
class Tile : public juce::Component,
             public Refreshable
{
public:
    static constexpr const char* helpText = "Track display. Click to select the track and open its sound page. Hold ALT "
                                            "(button on the right) and turn MODEL to pick a mutation.";
    // The flash falls by this factor per tick and is gone below kFlashFloor.
    static constexpr float kFlashDecay = 0.72f;
    static constexpr float kFlashFloor = 0.02f;

    Tile (UiContext* context, int trackIndex);
    ~Tile() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    std::function<void()> onClick;
    UiContext* ctx;
    int track;
    int shownModel = -1;
    int shownMutation = -1;
    int seenTriggers = 0; // the engine's trigger count at the last refresh (or at construction)
    bool shownSelected = false;
    bool shownMuted = false;
    float flash = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tile)
};

class TrackColumn : public juce::Component,
                    public Refreshable
{
public:
    static constexpr int kNumKnobs = 10;
    // Track parameter of knob i; knob i sits at x 12 (even i) or 92 (odd i), y 65 + 64 (i / 2).
    static constexpr int knobParams[kNumKnobs] = { 2, 5, 3, 6, 4, 7, 8, 9, 10, 11 };
    static constexpr const char* modelHelp =
        "MODEL: picks the instrument on this track. 50 instruments; any of them on any track. ALT + turn = mutation.";
    static constexpr const char* mutationHelp = "MUTATION: 12 variations of this track's instrument.";

    static inline const juce::Rectangle<int> modelKnobBounds { 12, 2, 64, 60 };
    static inline const juce::Rectangle<int> tileBounds { 82, 6, 78, 50 };
    static juce::Rectangle<int> knobBounds (int i) { return { i % 2 == 0 ? 12 : 92, 65 + 64 * (i / 2), 64, 62 }; }

    // onTrackClick is called with the track when its tile is clicked.
    TrackColumn (UiContext* context, int trackIndex, std::function<void (int)> onTrackClick);
    ~TrackColumn() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    // Track parameter param of this column's track, linkable to this track and to the selected one.
    ParamBinding bindingFor (int param) const;

    UiContext* ctx;
    int track;
    std::unique_ptr<Knob> modelKnob;
    Tile tile;
    juce::OwnedArray<Knob> knobs;
    bool showingMutation = false;
    bool isSelected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackColumn)
};
} // namespace bxui
