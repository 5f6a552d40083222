#pragma once

#include "editor/PatternSlot.h"
#include "editor/Refreshable.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace bxui
{
class UiContext;

// The 64 pads: the step sequencer's face in step mode, and the pattern, kit and song selectors
// in the other pad modes.
class PadGrid : public juce::Component,
                public Refreshable
{
public:
    static constexpr int numPads = 64;
    static constexpr int columns = 16;
    static constexpr int rows = 4;

    enum Mode
    {
        stepMode = 0,
        patternMode = 1,
        kitMode = 2,
        songMode = 3
    };

    enum PatternMenuItem
    {
        copyPatternItem = 1,
        pastePatternItem = 2,
        clearPatternItem = 3,
        addToChainItem = 4,
        clearChainItem = 5
    };

    enum KitMenuItem
    {
        useAsYItem = 1,
        copyKitItem = 2,
        pasteKitItem = 3
    };

    // What a pad shows, settled before it is drawn.
    struct PadLook
    {
        juce::Colour colour;
        float level = 0.0f; // light level, 0 = off
        bool lit = false;
        bool outside = false;
        bool playing = false;
        bool picked = false;
        bool dot = false;
        juce::String label;
        juce::String caption;
        juce::String timingMark; // ">" or "<" on a step played late or early
    };

    explicit PadGrid (UiContext* context);
    ~PadGrid() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    // The pad under a point in local pixels, or -1 off the grid.
    int padAt (int x, int y) const;
    juce::Rectangle<float> cellBounds (int pad) const;
    juce::Rectangle<float> padBounds (int pad) const;

    // Switches step n of the selected track on or off, and warns when it lies past the length.
    void toggleStep (int n, bool on);

    // The menus' results act only on the project the menu was built on (`generation`, see
    // UiContext::projectGeneration).
    juce::PopupMenu buildPatternMenu (int pad) const;
    void handlePatternMenuResult (int pad, int result, int generation);
    juce::PopupMenu buildKitMenu (int pad) const;
    void handleKitMenuResult (int pad, int result, int generation);

    // The pad mode, clamped.
    int mode() const;
    // The state signature of pad n in the current mode: changes whenever what the pad shows does.
    juce::int64 signature (int pad) const;
    PadLook padLook (int pad) const;

    // The pieces of the content scan. Each is one short hold of the model lock, and nothing
    // under it allocates, so the audio thread never waits long for the editor.
    // True when some step of some track of the pattern is on or carries a lock.
    static bool scanPattern (const UiContext& c, int pattern);
    // The chain's entries; returns its length.
    static int copyChain (const UiContext& c, std::uint8_t (&entries)[bx::kMaxSongSlots]);
    static void copySongLengths (const UiContext& c, std::uint8_t (&lengths)[bx::kNumSongs]);
    static void copyKitNames (const UiContext& c, char (&names)[bx::kNumKits][bx::kKitNameSize]);
    // Hash of a kit name's bytes up to its terminator.
    static std::uint32_t nameHash (const char (&name)[bx::kKitNameSize]);

    static const char* helpFor (int padMode);

    std::function<void()> onChange;
    UiContext* ctx;
    std::array<juce::int64, numPads> padState;
    std::array<bool, numPads> hasContent {};
    std::array<bool, numPads> inChain {};
    std::array<std::uint32_t, numPads> kitNameHash {};
    int playingStep = -1;
    int tick = 0;
    int lastMode = -1;
    bool blinkOn = false;
    bool painting = false;
    bool paintValue = false;

private:
    void scanContent (int padMode);
    void paintPad (juce::Graphics& g, int pad);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadGrid)
};
} // namespace bxui
