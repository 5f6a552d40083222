#pragma once

#include "editor/Refreshable.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bxui
{
class UiContext;

// The eight track buttons right of the pads, each with a status light and a level meter.
// A click selects and auditions a track; a right-click (or any click while MUTE is latched)
// mutes or unmutes it.
class TrackStrip : public juce::Component,
                   public Refreshable
{
public:
    static constexpr int kSegments = 10;

    explicit TrackStrip (UiContext* context);
    ~TrackStrip() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    // The track whose button column holds x.
    int trackAt (int x) const;
    // Lit meter segments (0..10) for a linear level: -48 dB and below shows none, 0 dB all.
    static int segmentsFor (float level);

    std::function<void()> onChange;
    UiContext* ctx;
    int shownSegments[bx::kNumTracks] {};
    int seenTriggers[bx::kNumTracks] {};
    int shownSelected = -1;
    float flash[bx::kNumTracks] {};
    bool shownMuted[bx::kNumTracks] {};
    bool shownMuteMode = false;

private:
    bool isMuted (int track) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackStrip)
};
} // namespace bxui
