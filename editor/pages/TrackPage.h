#pragma once

// The track page: the whole sound of the selected track on one screen. Its 36 parameters as knobs
// and choice boxes, the sample's waveform with LOAD... and POOL, and previews of the filter's
// response and the LFO's shape.

#include "editor/pages/Page.h"

#include <functional>

namespace bxui
{
class UiContext;

class TrackPage : public Page
{
public:
    // showPage opens a page by index (POOL opens the samples page).
    TrackPage (UiContext* context, std::function<void (int)> showPage);

    static constexpr int samplesPage = 5;

    // "SOUND  -  TRACK 2  /  VIRTUAL ANALOG": the selected track and its live model's family.
    static juce::String soundTitle (const UiContext& ctx);
    // A family's heading and sentence on two lines; the family is clamped.
    static juce::String familyDescription (int family);
    // What the waveform area shows without a sample: the live model's family description and the
    // labels of its three macros.
    static juce::String emptyWaveText (const UiContext& ctx);

    // The filter preview at x in 0..1 (20 Hz to 20 kHz, logarithmic): the level in dB / 30 of a
    // low-pass (type 0), high-pass (1) or band-pass (any other) response, limited to -1..1.
    static float filterCurve (int type, float cutoff, float resonance, float x);
    static float filterKey (int type, float cutoff, float resonance);
    // The LFO preview at x in 0..1: two cycles of the engine's shape, or for the random shapes
    // (24 to 28) a fixed picture of their kind. The shape is clamped.
    static float lfoCurve (int shape, float x);

    // The menus of the model and mutation boxes; current is the box's value rounded.
    static void fillModelMenu (juce::PopupMenu& menu, int current);
    static void fillLayerModelMenu (juce::PopupMenu& menu, int current);
    static void fillMutationMenu (juce::PopupMenu& menu, int family, int current);

private:
    void buildSound (std::function<void (int)> showPage);
    void buildLayerAndInsert();
    void buildFilterAndAmp();
    void buildLfo();
    void buildMix();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackPage)
};
} // namespace bxui
