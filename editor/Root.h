#pragma once

#include "editor/FuncButtons.h"
#include "editor/Knob.h"
#include "editor/Lcd.h"
#include "editor/LookAndFeel.h"
#include "editor/Overlay.h"
#include "editor/PadGrid.h"
#include "editor/TrackColumn.h"
#include "editor/TrackStrip.h"
#include "editor/UiContext.h"
#include "editor/XFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TorvinDrumsProcessor;

namespace bxui
{
// The faceplate: owns the shared context, the look-and-feel, every faceplate widget and the page
// host, draws the brushed-metal panel, and runs the 33 ms tick that refreshes everything.
// Always 1400 x 820; the editor window scales it.
//
// The members below are the faceplate's widgets in stacking order (display, track columns, knob
// row, kit fader, pad grid, track strip, function buttons, page host on top); the constructor
// adds them and refreshAll refreshes them in that order. Their bounds are in the layout table.
class Root : public juce::Component,
             private juce::Timer
{
public:
    static constexpr int designWidth = 1400;
    static constexpr int designHeight = 820;
    static constexpr int tickMs = 33;
    static constexpr const char* defaultHelp =
        "Hover over anything for help.   Space = play / stop   -   right-click a pad to lock knobs to that step   -   "
        "click a track's display to edit its sound";

    explicit Root (TorvinDrumsProcessor& processor);
    ~Root() override;

    void paint (juce::Graphics& g) override;

    // One UI tick: adopt a selection made elsewhere, recache, refresh every widget, notice a new
    // project and update the hover help.
    void refreshAll();
    // Help text for the component under the mouse: its own "help" or its nearest ancestor's
    // below the root; the default text otherwise. Repaints the strip only on change.
    void updateHelp (juce::Component* underMouse);
    // A click on track t's display: selects it and opens its sound page, or closes that page.
    void trackClicked (int t);
    // Opens page p (0..6); anything else closes the pages.
    void showPage (int p);
    // The faceplate knob row, left to right; places the kit fader and sets the row's separator.
    void buildKnobRow();
    // A faceplate knob at x in the row; a caption that is not empty replaces the binding's label.
    Knob* addFaceplateKnob (ParamBinding binding, int x, const juce::String& caption, std::function<void()> onClick);

    UiContext ctx;
    PopupLook look;
    Lcd lcd;
    // columns: the eight track columns, deleted last-first.
    juce::OwnedArray<TrackColumn> columns;
    juce::OwnedArray<Knob> knobs; // the faceplate knob row, deleted last-first
    XFader xfader;                // the X/Y kit fader
    PadGrid pads;                 // the pad grid; no help of its own, it sets one while hovered
    TrackStrip strip;             // the track buttons with level bars
    FuncButtons buttons;          // the function buttons
    Overlay overlay;              // the page host, hidden until a page opens
    juce::String helpText;
    int lastPage = 0;
    int seenGeneration = 0;
    int separatorX = 910;

    // Layout, design pixels.
    static inline const juce::Rectangle<int> lcdBounds { 300, 10, 1072, 32 };
    static juce::Rectangle<int> columnBounds (int t) { return { 28 + 168 * t, 52, 168, 388 }; }
    static constexpr int knobRowY = 446;
    static constexpr int faceplateKnobWidth = 70;
    static constexpr int faceplateKnobHeight = 82;
    static inline const juce::Rectangle<int> xfaderBounds { 180, 446, 198, 82 };
    static inline const juce::Rectangle<int> padsBounds { 28, 540, 992, 244 };
    static inline const juce::Rectangle<int> stripBounds { 1040, 536, 332, 108 };
    static inline const juce::Rectangle<int> buttonsBounds { 1040, 652, 332, 132 };
    static inline const juce::Rectangle<int> overlayBounds { 20, 46, 1360, 394 };
    static inline const juce::Rectangle<int> helpStripBounds { 0, 790, 1400, 24 };

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Root)
};
} // namespace bxui
