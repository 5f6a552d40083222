#pragma once

#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace bxui
{
class UiContext;

// The eight function buttons under the track strip: the pad modes (SONG, PATTERN, KIT), the
// ALT and MUTE latches, CLEAR, REC and PLAY. Four columns, two rows; index = column + 4 row.
class FuncButtons : public juce::Component,
                    public Refreshable
{
public:
    enum Button
    {
        altButton = 0,
        clearButton,
        songButton,
        patternButton,
        kitButton,
        muteButton,
        recButton,
        playButton,
        numButtons
    };

    enum ClearItem
    {
        clearStepLocksItem = 1,
        clearTrackLocksItem = 2,
        clearTrackItem = 3,
        clearPatternItem = 4
    };

    enum SamplingItem
    {
        sampleInputItem = 1,
        resampleItem = 2,
        stopSamplingItem = 3
    };

    // What the clear menu's items name, taken when it opens: its result clears exactly that,
    // even when the selection or the playing pattern has moved on since.
    struct ClearTarget
    {
        int track = 0;
        int pattern = 0;
        int step = -1;      // the picked step, -1 when none
        int generation = 0; // the project it was taken from
    };

    static const char* const labels[numButtons];
    static const char* const helpTexts[numButtons];

    explicit FuncButtons (UiContext* context);
    ~FuncButtons() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void refresh() override;

    int buttonAt (int x, int y) const;
    // The button's action for a press with these modifiers (menus open at the buttons).
    void press (int button, const juce::ModifierKeys& mods);
    bool isLit (int button) const;

    ClearTarget currentClearTarget() const;
    juce::PopupMenu buildClearMenu (const ClearTarget& target) const;
    void handleClearResult (int result, const ClearTarget& target);
    juce::PopupMenu buildSamplingMenu() const;
    void handleSamplingResult (int result);

    std::function<void()> onChange;
    UiContext* ctx;
    int shownState = -1;
    int pressed = -1;
    int tick = 0;
    bool blinkOn = true;

private:
    void changed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuncButtons)
};
} // namespace bxui
