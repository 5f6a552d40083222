#pragma once

// The display widgets the pages place among their controls: a pool sample's waveform, a curve
// preview, and the parameter locks of the picked step.

#include "editor/Refreshable.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace bxui
{
class Page;
class UiContext;

// A pool sample's waveform (one peak bar per pixel column) with its slice positions as ticks at
// the top and its name, length and slice count, or a text while there is no sample.
class WaveView : public juce::Component,
                 public Refreshable
{
public:
    using SampleFn = std::function<std::shared_ptr<const bx::SampleData>()>;
    using TextFn = std::function<juce::String()>;

    // sampleFn may return none; emptyTextFn (may be empty) gives the text shown then.
    WaveView (SampleFn sampleFn, TextFn emptyTextFn);
    ~WaveView() override;

    // Repaints when the sample is another object (a replaced sample with the same name counts)
    // or the empty text changed. Lets go of a sample its slot no longer holds.
    void refresh() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The line under the waveform: name, length in seconds and slice count.
    static juce::String summary (const bx::SampleData& sample);

    SampleFn sampleFn;
    TextFn emptyTextFn;
    // Held while shown: a sample retired from the pool stays alive until the view moves on.
    std::shared_ptr<const bx::SampleData> shownSample;
    juce::String shownText;
    // One peak per pixel column between the 4 px margins; none without a sample.
    juce::Array<float> peaks;

private:
    void rebuildPeaks();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveView)
};

// A function of 0..1 drawn across the view (+1 near the top, -1 near the bottom) with a caption
// in the top right corner. The curve is evaluated only when painting; refresh reads the cheap
// change key and repaints when it moves by more than 1e-6.
class CurveView : public juce::Component,
                  public Refreshable
{
public:
    using CurveFn = std::function<float (float)>;
    using KeyFn = std::function<float()>;

    CurveView (CurveFn curveFn, KeyFn changeKeyFn, const juce::String& caption);
    ~CurveView() override;

    void refresh() override;
    void paint (juce::Graphics& g) override;

    CurveFn curveFn;
    KeyFn changeKeyFn;
    juce::String caption;
    float lastKey = -1.0e9f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveView)
};

// The parameter locks of the picked step on the selected track, two boxes a row; a click on a
// box removes that lock.
class LockList : public juce::Component,
                 public Refreshable
{
public:
    explicit LockList (UiContext* context);
    ~LockList() override;

    void refresh() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // The box of lock b in a list w wide: two columns, rows 26 px apart, a 6 px gap on the right.
    static juce::Rectangle<int> boxOf (int b, int width);

    UiContext* ctx;
    // What the list last showed: each lock's parameter and value, then the picked step.
    juce::String signature;

private:
    // The picked step of the cache, or null when none is picked.
    const bx::Step* pickedStep() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockList)
};

// Creates a lock list for context and takes it into page at bounds.
LockList* makeLockList (Page& page, juce::Rectangle<int> bounds, UiContext* context);
} // namespace bxui
