/*
 * Draws three views for the pages: a sample's waveform, a curve given by a function, and the locks
 * of the picked step. Each one keeps a record of what it last showed (a sample and text, a number,
 * or a string) and repaints on refresh only when that record changes. The waveform reduces its
 * sample to one peak per column ahead of painting, whereas the curve is evaluated while painting.
 * The lock list can also be clicked, and uses the same box geometry for drawing and for hit
 * testing.
 */
#include "editor/pages/PageViews.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "editor/pages/Page.h"
#include "model/Params.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bxui
{
namespace
{
void fillWell (juce::Graphics& g, const juce::Component& view)
{
    g.setColour (colours::field);
    g.fillRoundedRectangle (view.getLocalBounds().toFloat(), 4.0f);
}
} // namespace

WaveView::WaveView (SampleFn sampleFnToUse, TextFn emptyTextFnToUse)
    : sampleFn (std::move (sampleFnToUse)), emptyTextFn (std::move (emptyTextFnToUse))
{
}

WaveView::~WaveView() = default;

void WaveView::refresh()
{
    auto sample = sampleFn ? sampleFn() : nullptr;
    // The replacement text is asked for only when there is no sample, and either callback may be
    // unset.
    auto text = sample == nullptr && emptyTextFn ? emptyTextFn() : juce::String();
    // Samples are compared by pointer, so a new sample object is noticed but a change inside the
    // same object is not.
    if (sample == shownSample && text == shownText)
        return;
    // The previous sample may go with this assignment: if the pool retired it meanwhile, this
    // view held the last reference, and it is freed here on the message thread.
    shownSample = std::move (sample);
    shownText = std::move (text);
    // Must follow the assignment above, because the peaks are computed from shownSample.
    rebuildPeaks();
    repaint();
}

// There is one peak per pixel column, so a new width needs a new set. Before the first sample
// arrives this just leaves the list empty.
void WaveView::resized() { rebuildPeaks(); }

void WaveView::rebuildPeaks()
{
    peaks.clearQuick();
    if (shownSample == nullptr || getWidth() < 4)
        return;
    // Keeps a margin of 4 on each side: a view 408 wide has 400 columns.
    const int cols = getWidth() - 8;
    if (cols <= 0)
        return;
    peaks.insertMultiple (0, 0.0f, cols);

    // At most about 64 reads a column, so a long sample costs no more than a short one.
    const auto& data = shownSample->samples;
    const auto n = (std::int64_t) data.size();
    for (int i = 0; i < cols; ++i)
    {
        // The product needs 64 bits: 10 million samples times column 399 is far beyond a 32-bit
        // int.
        const std::int64_t start = n * i / cols;
        // Covers at least one sample, so a sample shorter than the view still fills each column.
        // With 100 samples over 400 columns, column 5 gives start 1 and an end of 1 that is raised
        // to 2.
        const std::int64_t end = std::max (n * (i + 1) / cols, start + 1);
        // A column covering 6400 samples reads every 100th of them; one covering fewer than 128
        // reads each sample.
        const std::int64_t stride = std::max<std::int64_t> (1, (end - start) / 64);
        float peak = 0.0f;
        // The second bound matters for an empty sample, where end is still 1 but there is nothing
        // to read.
        for (auto j = start; j < end && j < n; j += stride)
            peak = std::max (peak, std::abs (data[(size_t) j]));
        peaks.set (i, peak);
    }
}

void WaveView::paint (juce::Graphics& g)
{
    // Fitted text with line breaks is wrapped with no regard to its height or line limit: what
    // does not fit stays inside the view.
    g.reduceClipRegion (getLocalBounds());
    fillWell (g, *this);
    const int w = getWidth();
    const int h = getHeight();

    if (shownSample == nullptr)
    {
        g.setColour (colours::textDim);
        g.setFont (font (11.5f, false));
        g.drawFittedText (shownText, { 10, 8, std::max (0, w - 20), std::max (0, h - 16) }, juce::Justification::topLeft, 10, 1.0f);
        return;
    }

    const auto& sample = *shownSample;
    const float middle = (float) h / 2.0f;
    g.setColour (colours::accent);
    for (int i = 0; i < peaks.size(); ++i)
    {
        const float e = std::max (0.5f, 0.42f * (float) h * peaks.getUnchecked (i));
        g.fillRect (juce::Rectangle<float> ((float) (i + 4), middle - e, 1.0f, 2.0f * e));
    }

    const auto n = (std::int64_t) sample.samples.size();
    g.setColour (colours::lock.withAlpha ((juce::uint8) 178));
    // Maps a slice position to the same columns as the waveform: position 2500 of 10000 in a view
    // 408 wide lands at 100 + 4 = 104. The divisor is at least 1, so an empty sample cannot divide
    // by zero.
    for (const int p : sample.slices)
        g.fillRect ((int) ((std::int64_t) p * (w - 8) / std::max<std::int64_t> (n, 1)) + 4, 2, 1, 7);

    g.setColour (colours::text);
    g.setFont (font (10.5f, true));
    g.drawText (summary (sample), juce::Rectangle<int> (8, 3, std::max (0, w - 16), std::max (0, h - 6)), juce::Justification::bottomLeft, true);
}

juce::String WaveView::summary (const bx::SampleData& sample)
{
    // A sample rate of zero or less shows as 0 seconds instead of dividing by it.
    const double seconds = sample.sampleRate > 0.0 ? (double) sample.samples.size() / sample.sampleRate : 0.0;
    return sample.name + "   " + formatNumber (seconds, 2) + " s   " + juce::String ((int) sample.slices.size()) + " slices";
}

CurveView::CurveView (CurveFn curveFnToUse, KeyFn changeKeyFnToUse, const juce::String& captionToShow)
    : curveFn (std::move (curveFnToUse)), changeKeyFn (std::move (changeKeyFnToUse)), caption (captionToShow)
{
}

CurveView::~CurveView() = default;

void CurveView::refresh()
{
    const float k = changeKeyFn ? changeKeyFn() : 0.0f;
    // Measured against the key of the last repaint request, with a tolerance for float noise.
    // Without a key function the key stays 0, so new curve data alone causes no repaint.
    if (std::abs (k - lastKey) > 1.0e-6f)
    {
        lastKey = k;
        repaint();
    }
}

void CurveView::paint (juce::Graphics& g)
{
    fillWell (g, *this);
    const int w = getWidth();
    const int h = getHeight();

    if (w - 4 > 4)
    {
        g.setColour (colours::control);
        g.fillRect (4, juce::roundToInt ((float) h / 2.0f), w - 8, 1);
    }

    // A view 8 px wide or narrower has no columns to draw across.
    const int n = w - 8;
    if (n > 0 && curveFn)
    {
        const float middle = (float) h / 2.0f;
        // Leaves 6 free above and below: at a height of 150 the middle is 75, and values of 1 and
        // -1 land at y = 6 and y = 144.
        const float reach = middle - 6.0f;
        juce::Path path;
        // Runs to n inclusive, so the curve is evaluated at exactly 0 and exactly 1 and reaches
        // both ends.
        for (int i = 0; i <= n; ++i)
        {
            const float v = curveFn ((float) i / (float) n);
            // NaN is tested separately because jlimit would let it through into the path; it is
            // drawn as the middle line.
            const float y = middle - reach * (std::isnan (v) ? 0.0f : juce::jlimit (-1.0f, 1.0f, v));
            if (i == 0)
                path.startNewSubPath (4.0f, y);
            else
                path.lineTo ((float) (i + 4), y);
        }
        g.setColour (colours::accent);
        g.strokePath (path, juce::PathStrokeType (1.8f));
    }

    g.setColour (colours::textDim);
    g.setFont (font (9.6f, true));
    g.drawText (caption, juce::Rectangle<int> (6, 3, std::max (0, w - 12), std::max (0, h - 6)), juce::Justification::topRight, false);
}

LockList::LockList (UiContext* context) : ctx (context)
{
    getProperties().set ("help", "Parameter locks on the picked step. Click one to remove it. Turn any knob while a step is picked to add a lock.");
}

LockList::~LockList() = default;

// Returns null when the picked index is outside the pattern. Otherwise the pointer looks into the
// context's cached track, so use it at once and do not store it.
const bx::Step* LockList::pickedStep() const
{
    const int step = ctx->pickedStep;
    if (step < 0 || step >= bx::kNumSteps)
        return nullptr;
    return &ctx->trackCache.steps[step];
}

// Two columns filled left to right, then down. At width 400, box 3 is at x = 200, y = 26 and is
// 194 wide and 22 high, which leaves gaps of 6 and 4 between boxes.
juce::Rectangle<int> LockList::boxOf (int b, int width)
{
    const int c = width / 2;
    return { c * (b % 2), 26 * (b / 2), c - 6, 22 };
}

namespace
{
// Limits the stored count to the capacity of the lock array, so the loops below cannot run past
// its end.
int usedLocks (const bx::Step& step) { return juce::jlimit (0, bx::kMaxLocks, (int) step.lockCount); }
} // namespace

void LockList::refresh()
{
    // Describes the shown locks as one string, such as "3:0.5;#7" for one lock on step index 7.
    // The step is part of it, so a picked step without locks differs from no picked step and the
    // hint text changes.
    juce::String now;
    if (const auto* step = pickedStep())
    {
        for (int i = 0; i < usedLocks (*step); ++i)
            now << (int) step->locks[i].param << ":" << juce::String (step->locks[i].value) << ";";
        now << "#" << ctx->pickedStep;
    }
    if (now != signature)
    {
        signature = now;
        repaint();
    }
}

void LockList::paint (juce::Graphics& g)
{
    g.setFont (font (11.5f, false));
    const auto* step = pickedStep();
    // The null test comes first because usedLocks needs a step to look at.
    if (step == nullptr || usedLocks (*step) == 0)
    {
        g.setColour (colours::textDim);
        g.drawFittedText (step == nullptr ? "No step picked. Right-click a pad (or switch ALT on and click one). Then every knob you turn, on the faceplate or on these pages, is locked to that step only."
                                          : "No locks on this step yet. Turn any of this track's knobs to lock that value to the step: pitch, decay, sends, filter, even the instrument or sample.",
                          getLocalBounds(), juce::Justification::topLeft, 5, 1.0f);
        return;
    }

    const int c = getWidth() / 2;
    const int track = ctx->selectedTrack();
    for (int b = 0; b < usedLocks (*step); ++b)
    {
        const auto& lock = step->locks[b];
        const auto box = boxOf (b, getWidth());
        g.setColour (colours::field);
        g.fillRoundedRectangle (box.toFloat(), 4.0f);

        const juce::String name (bx::trackParamDescriptor (lock.param).name);
        g.setColour (colours::lock);
        g.drawText (name, box.getX() + 8, box.getY(), std::max (0, c - 22), 22, juce::Justification::centredLeft, true);
        // A long value (a sample's name) is shortened before it runs into the parameter's name.
        const int nameWidth = (int) std::ceil (textWidth (g.getCurrentFont(), name)) + 8;
        g.setColour (colours::text);
        // The value ends 30 before the column's width c, just short of the "x", which takes the
        // last 18 of the box. The width drops to 0 when the name leaves no room.
        g.drawText (ctx->paramText (track, lock.param, lock.value), box.getX() + 8 + nameWidth, box.getY(),
                    std::max (0, c - 38 - nameWidth), 22, juce::Justification::centredRight, true);
        g.setColour (colours::textDim);
        g.drawText ("x", box.getRight() - 18, box.getY(), 18, 22, juce::Justification::centred, false);
    }
}

void LockList::mouseDown (const juce::MouseEvent& e)
{
    const auto* step = pickedStep();
    if (step == nullptr)
        return;
    for (int b = 0; b < usedLocks (*step); ++b)
    {
        // A click anywhere in the box counts, not just on the "x"; a click in a gap between boxes
        // does nothing.
        if (boxOf (b, getWidth()).contains (e.x, e.y))
        {
            // Removing a lock may change the list being walked, so step is not used again after
            // this call. The refresh shows the result at once, and the return limits a click to
            // one removal.
            ctx->removeLock (ctx->selectedTrack(), step->locks[b].param);
            refresh();
            return;
        }
    }
}

LockList* makeLockList (Page& page, juce::Rectangle<int> bounds, UiContext* context)
{
    return page.addWidget (std::make_unique<LockList> (context), bounds);
}
} // namespace bxui
