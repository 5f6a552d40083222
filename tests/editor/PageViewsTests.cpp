// The page views: the waveform's peak columns, ticks and texts, the curve's change key and
// drawing, and the lock list's boxes and removal by click.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/Page.h"
#include "editor/pages/PageViews.h"
#include "engine/OfflineRender.h"
#include "engine/Track.h"
#include "model/Instruments.h"
#include "model/Params.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Each call makes a new object, which matters where a test compares sample pointers or watches one
// being freed. It comes back non-const and with no slices set, so a test can still fill or detect
// them before handing it to a view.
std::shared_ptr<bx::SampleData> makeSample (std::vector<float> data, const juce::String& name = "hit", double rate = 48000.0)
{
    auto s = std::make_shared<bx::SampleData>();
    s->samples = std::move (data);
    s->sampleRate = rate;
    s->name = name;
    return s;
}

// Paints only the view itself, into an image taller than the view, so that anything drawn
// outside it shows.
juce::Image paintAlone (juce::Component& c, int extraBelow = 0)
{
    // The image starts fully transparent, so whatever paint leaves untouched stays at alpha 0.
    // Calling paint directly skips the clip to the component's bounds and its children, and that
    // is why extraBelow can reveal an overflow.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight() + extraBelow, true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

// How much of pixel (x, y) is colour over the well, 0..1, read from the red channel.
float coverage (const juce::Image& image, int x, int y, juce::Colour colour)
{
    // Inverts the blend field * (1 - a) + colour * a: a pixel whose red lies halfway between the
    // two gives 0.5. The colour's red must differ from the well's, or the division has no meaning,
    // and a pixel of some third colour can fall outside 0..1.
    const float base = bxui::colours::field.getFloatRed();
    return (image.getPixelAt (x, y).getFloatRed() - base) / (colour.getFloatRed() - base);
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // With equal bounds, one pair of loops visits valid pixels of both images. The comparison is
    // exact, with no tolerance.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A panel behind a view, as its page section paints it, for the pictures.
juce::Image onPanel (juce::Component& view, int margin = 10)
{
    juce::Image image (juce::Image::ARGB, view.getWidth() + 2 * margin, view.getHeight() + 2 * margin, true);
    juce::Graphics g (image);
    g.fillAll (bxui::colours::panel);
    // Shifting the origin leaves the margin as bare panel on all four sides. Unlike paintAlone,
    // the next call draws the view's children as well.
    g.setOrigin (margin, margin);
    view.paintEntireComponent (g, true);
    return image;
}

// The track page's filter preview, for the pictures.
float lowPassLevel (float x, float cutoff, float res)
{
    // x runs over 0..1 on a log scale from 20 Hz to 20 kHz, and w is that frequency relative to
    // the cutoff.
    const double w = 20.0 * std::pow (1000.0, x) / cutoff;
    // Damping falls from 2 at res 0 to 0.1 at res 1. It stays above zero, so d cannot reach zero
    // at the cutoff, where w = 1 and d = k.
    const double k = 2.0 - 1.9 * res;
    const double d = std::sqrt (k * k * w * w + (1.0 - w * w) * (1.0 - w * w));
    const double level = std::max (-60.0, 20.0 * std::log10 (1.0 / d));
    // 30 dB fill one half of the curve's height. With res 0.7, k is 0.67, so the level at the
    // cutoff is about +3.5 dB and the result about 0.12; at -30 dB and below the curve lies on the
    // bottom.
    return (float) juce::jlimit (-1.0, 1.0, level / 30.0);
}
} // namespace

TEST (WaveView, PeaksTakeOneColumnPerPixelBetweenTheMargins)
{
    // 100 distinct samples: sample j holds -(j + 1) / 1000, so a peak names the sample it read.
    std::vector<float> hundred (100);
    // The values are negative while the peaks are expected positive, so the check below also shows
    // that a peak is a magnitude.
    for (int j = 0; j < 100; ++j)
        hundred[(size_t) j] = -(float) (j + 1) / 1000.0f;

    // 100000 samples, 1000 a column over 100 columns, read every 15th: a spike off that grid is
    // never read.
    std::vector<float> sparse (100000, 0.0f);
    // Column 3 starts at sample 3000 and reads 3000, 3015, 3030 and so on, so the spike at 3030 is
    // its third read.
    sparse[3000 + 2 * 15] = 0.5f; // on column 3's grid
    sparse[5001] = 0.9f;          // between column 5's reads

    struct Case
    {
        int width;
        const std::vector<float>* data;
        int columns;
    };
    // The margins take 4 px on each side, leaving width - 8 columns: 308 gives 300 and 108 gives
    // 100. At 6 px the difference would be negative, and the count has to stop at 0.
    const Case cases[] = {
        { 3, &hundred, 0 }, // narrower than 4 px: no peaks at all
        { 8, &hundred, 0 }, // no room between the margins
        { 6, &hundred, 0 },
        { 308, &hundred, 300 },
        { 108, &sparse, 100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        auto sample = makeSample (*c.data);
        bxui::WaveView view ([sample] { return sample; }, {});
        view.setSize (c.width, 100);
        view.refresh();
        // A fatal check, because the lines below index into peaks and a wrong count would make
        // them read past its end.
        ASSERT_EQ (view.peaks.size(), c.columns);

        // With more columns than samples, neighbouring columns share one. Column 7 reads sample
        // 100 * 7 / 300 = 2 in integer division, which holds -0.003, so its peak is 0.003; the
        // last column, 299, reads sample 99.
        if (c.data == &hundred && c.columns == 300)
            for (int i = 0; i < 300; ++i)
                ASSERT_FLOAT_EQ (view.peaks[i], (float) (100 * i / 300 + 1) / 1000.0f) << "column " << i;
        if (c.data == &sparse)
        {
            EXPECT_FLOAT_EQ (view.peaks[3], 0.5f);
            EXPECT_FLOAT_EQ (view.peaks[5], 0.0f);
        }
    }

    // A resize rebuilds the columns; without a sample there are none.
    auto sample = makeSample (hundred);
    // The view's function captures this pointer by reference, so assigning to it swaps what the
    // view finds at its next refresh.
    std::shared_ptr<const bx::SampleData> shown = sample;
    bxui::WaveView view ([&shown] { return shown; }, {});
    view.setSize (58, 40);
    view.refresh();
    EXPECT_EQ (view.peaks.size(), 50);
    // No refresh follows this resize: the new size alone must bring the count from 50 to 100.
    view.setSize (108, 40);
    EXPECT_EQ (view.peaks.size(), 100);
    shown = nullptr;
    view.refresh();
    EXPECT_EQ (view.peaks.size(), 0);
}

TEST (WaveView, SilenceIsAOnePixelLineAlongTheMiddle)
{
    // One odd and one even height. The middle of 41 is 20.5, the centre of row 20, so one row can
    // hold the whole line; the middle of 146 is 73, the border of rows 72 and 73, so the line is
    // split between them.
    for (const int height : { 41, 146 })
    {
        SCOPED_TRACE (height);
        auto silence = makeSample (std::vector<float> (4800, 0.0f));
        bxui::WaveView view ([silence] { return silence; }, {});
        view.setSize (120, height);
        view.refresh();
        const auto image = paintAlone (view);

        // Every column between the margins holds one pixel of bar, centred on the middle (the
        // text at the bottom is left out).
        for (int x = 4; x < 116; ++x)
        {
            float total = 0.0f;
            // At height 41 the scan ends at row 20, the very row of the line, so a smaller height
            // in this test would miss it.
            for (int y = 12; y < height - 20; ++y)
            {
                const float c = coverage (image, x, y, bxui::colours::accent);
                total += c;
                if (c > 0.02f)
                    EXPECT_LE (std::abs ((float) y + 0.5f - (float) height / 2.0f), 1.0f) << x << "," << y;
            }
            // Summing the partial coverages gives 1 whether the line fills one row or half of each
            // of two, so this checks its thickness apart from its position.
            EXPECT_NEAR (total, 1.0f, 0.05f) << "column " << x;
        }
        EXPECT_EQ (bxtest::countNear (image, { 0, 0, 4, height }, bxui::colours::accent, 40), 0) << "nothing in the margin";
    }
}

TEST (WaveView, SliceTicksAndTheSampleLine)
{
    // 24960 samples at 48000 Hz last 0.52 s. The second sample takes 4410 / 44100 = 0.10 s, which
    // comes out right only if the sample's own rate is used.
    auto sample = makeSample (std::vector<float> (24960, 0.0f), "kick");
    sample->slices = { 0, 12480 };
    EXPECT_EQ (bxui::WaveView::summary (*sample), "kick   0.52 s   2 slices");

    auto unsliced = makeSample (std::vector<float> (4410, 0.0f), "snare", 44100.0);
    EXPECT_EQ (bxui::WaveView::summary (*unsliced), "snare   0.10 s   0 slices");

    std::shared_ptr<const bx::SampleData> shown = sample;
    bxui::WaveView view ([&shown] { return shown; }, {});
    view.setSize (208, 60);
    view.refresh();
    const auto ticked = paintAlone (view);
    const auto tick = bxui::colours::lock.withAlpha ((juce::uint8) 178);
    // The tick is translucent, so the pixels to look for have its colour blended over the well,
    // not the tick colour itself.
    const auto tickOnWell = bxui::colours::field.overlaidWith (tick);
    // Ticks at 4 and 12480 * 200 / 24960 + 4 = 104, rows 2 to 8.
    EXPECT_EQ (bxtest::countNear (ticked, { 0, 0, 208, 12 }, tickOnWell, 6), 14);
    // Two ticks of 7 rows make the 14 pixels counted above. As these two single columns hold 7
    // each, the strip has no other tick and neither tick is wider than one pixel.
    EXPECT_EQ (bxtest::countNear (ticked, { 4, 2, 1, 7 }, tickOnWell, 6), 7);
    EXPECT_EQ (bxtest::countNear (ticked, { 104, 2, 1, 7 }, tickOnWell, 6), 7);

    shown = unsliced;
    view.refresh();
    EXPECT_EQ (bxtest::countNear (paintAlone (view), { 0, 0, 208, 12 }, tickOnWell, 6), 0) << "no slice list, no ticks";
}

TEST (WaveView, RedrawsForAnotherSampleObjectOrTextOnly)
{
    auto first = makeSample (std::vector<float> (1000, 0.25f), "kick");
    std::shared_ptr<const bx::SampleData> slot = first;
    juce::String empty = "Empty slot.";
    bxui::WaveView view ([&slot] { return slot; }, [&empty] { return empty; });
    view.setBounds (0, 0, 108, 60);
    // JUCE ignores repaint on an invisible component, and a new component starts invisible, so
    // without this the log would stay empty.
    view.setVisible (true);
    // Attached after the bounds and visibility are set, since both can cause repaints themselves;
    // the count then starts with the first refresh.
    auto& log = bxtest::RepaintLog::on (view);

    view.refresh();
    EXPECT_EQ (log.areas.size(), 1u);
    EXPECT_FLOAT_EQ (view.peaks[0], 0.25f);
    view.refresh();
    EXPECT_EQ (log.areas.size(), 1u) << "the same sample: nothing to redraw";

    // A new object in the slot, same name and length: redrawn with its own peaks.
    slot = makeSample (std::vector<float> (1000, 0.75f), "kick");
    view.refresh();
    EXPECT_EQ (log.areas.size(), 2u);
    // Compares the pointers: name and length are the same as before, so the object's identity is
    // what tells the two samples apart.
    EXPECT_EQ (view.shownSample, slot);
    EXPECT_FLOAT_EQ (view.peaks[0], 0.75f);

    // No sample: the empty text, which is redrawn only when it changes.
    slot = nullptr;
    view.refresh();
    EXPECT_EQ (log.areas.size(), 3u);
    EXPECT_EQ (view.shownText, "Empty slot.");
    view.refresh();
    EXPECT_EQ (log.areas.size(), 3u);
    empty = "Empty slot.\nLOAD a file.";
    view.refresh();
    EXPECT_EQ (log.areas.size(), 4u);

    // With a sample the empty text is not consulted.
    slot = first;
    view.refresh();
    // The string captured above still holds its two lines here, so an empty shownText proves the
    // sample takes precedence.
    EXPECT_EQ (view.shownText, "");
}

TEST (WaveView, ASampleRetiredFromThePoolLivesWhileShownAndGoesOnTheNextRefresh)
{
    bxtest::FaceplateRig rig;
    auto& p = rig.processor;
    // A weak pointer sees whether the sample is alive without keeping it so. The inner scope then
    // ends the test's own reference, leaving the pool and later the view as the owners to be
    // tested.
    std::weak_ptr<bx::SampleData> watch;
    {
        auto sample = makeSample (std::vector<float> (2000, 0.5f), "kick");
        watch = sample;
        p.setPoolSlot (5, sample);
    }
    bxui::WaveView view ([&p] { return p.poolSample (5); }, {});
    view.setSize (108, 60);
    view.refresh();
    ASSERT_EQ (view.shownSample, watch.lock());

    p.setPoolSlot (5, makeSample (std::vector<float> (2000, 0.1f), "snare"));
    // A time 10 seconds ahead stands in for waiting until the replaced sample is old enough to be
    // freed.
    p.freeRetiredSamples (juce::Time::getMillisecondCounter() + 10000);
    EXPECT_FALSE (watch.expired()) << "the view's reference keeps it";
    const auto picture = paintAlone (view); // still paints the sample it holds
    // The slot already holds the snare here, so this painting depends on the view owning its
    // sample and not merely pointing at the slot's.
    EXPECT_GT (bxtest::countNear (picture, { 4, 0, 100, 60 }, bxui::colours::accent, 30), 100);

    view.refresh();
    // Expiry needs the last owner gone, so this also confirms that the pool gave up its reference
    // earlier; the refresh drops the view's.
    EXPECT_TRUE (watch.expired()) << "the slot no longer holds it: let go";
    EXPECT_EQ (view.shownSample->name, "snare");
}

TEST (WaveView, EmptyTextStaysInsideTheView)
{
    juce::String text = "SAMPLE\nThis slot is empty. Press LOAD... or drop an audio file on the window.\n\nMacros:  START  /  LENGTH  /  LO-FI";
    // Twenty more lines make the text far taller than the 60 px view, so drawing it unbounded
    // would spill over.
    for (int i = 0; i < 20; ++i)
        text << "\nmore";
    bxui::WaveView view ({}, [&text] { return text; });
    view.setSize (318, 60);
    view.refresh();
    // The 400 extra rows lie below the view in the same image, and the last check covers all of
    // them.
    const auto image = paintAlone (view, 400);
    EXPECT_GT (bxtest::countNear (image, { 10, 8, 300, 20 }, bxui::colours::textDim, 60), 20) << "the text is drawn";
    EXPECT_EQ (bxtest::inkIn (image, { 0, 60, 318, 400 }), 0) << "nothing below the view";
}

TEST (CurveView, RepaintsWhenTheKeyMovesByMoreThanAMillionth)
{
    float key = 0.5f;
    int evaluated = 0;
    bxui::CurveView view ([&evaluated] (float x) { ++evaluated; return x; }, [&key] { return key; }, "FILTER");
    view.setBounds (0, 0, 100, 50);
    view.setVisible (true);
    auto& log = bxtest::RepaintLog::on (view);

    view.refresh();
    EXPECT_EQ (log.areas.size(), 1u) << "the first key differs from the start value";
    // Near 0.5 a float can step by about 6e-8, so this addition does change the key, yet by less
    // than a millionth. It tests the tolerance and not plain equality.
    key += 1.0e-7f;
    view.refresh();
    EXPECT_EQ (log.areas.size(), 1u);
    key += 1.0e-5f;
    view.refresh();
    EXPECT_EQ (log.areas.size(), 2u);
    EXPECT_EQ (view.lastKey, key);
    // The curve function and the key function are separate so that a tick costs one key
    // comparison; the curve itself is evaluated when painting, as the width test below shows.
    EXPECT_EQ (evaluated, 0) << "refresh never evaluates the curve";
}

TEST (CurveView, ValuesBeyondOneAreClampedAndPlusOneSitsSixPixelsFromTheTop)
{
    // Each call paints a flat curve in a fresh view, so two images differ only through the value
    // given.
    const auto draw = [] (float value) {
        bxui::CurveView view ([value] (float) { return value; }, [] { return 0.0f; }, "");
        view.setSize (120, 60);
        return paintAlone (view);
    };
    EXPECT_TRUE (sameImage (draw (3.0f), draw (1.0f)));
    EXPECT_TRUE (sameImage (draw (-3.0f), draw (-1.0f)));
    // Guards the two comparisons above: if the value had no effect on the picture, they would pass
    // for nothing.
    EXPECT_FALSE (sameImage (draw (0.9f), draw (1.0f)));

    // +1 at y = 6: the stroke covers rows 5 and 6 most; -1 at y = 54.
    const auto top = draw (1.0f);
    // Rows 5 and 6 meet at y = 6, so a stroke centred there covers both. Full coverage of the two
    // would add up to 2.
    EXPECT_GT (coverage (top, 60, 5, bxui::colours::accent) + coverage (top, 60, 6, bxui::colours::accent), 1.5f);
    EXPECT_LT (coverage (top, 60, 9, bxui::colours::accent), 0.05f);
    const auto bottom = draw (-1.0f);
    // The mirror case: rows 53 and 54 meet at y = 54, which is 6 px from the bottom of a 60 px
    // view.
    EXPECT_GT (coverage (bottom, 60, 53, bxui::colours::accent) + coverage (bottom, 60, 54, bxui::colours::accent), 1.5f);
}

TEST (CurveView, AViewEightPixelsWideOrLessDrawsNoCurve)
{
    for (const int width : { 1, 3, 8, 9, 20 })
    {
        SCOPED_TRACE (width);
        int evaluated = 0;
        bxui::CurveView view ([&evaluated] (float x) { ++evaluated; return std::sin (x * 7.0f); }, [] { return 0.0f; }, "LFO");
        view.setSize (width, 40);
        const auto image = paintAlone (view);
        // Width 9 leaves one column and so 2 points, and width 20 gives 13. No refresh was called,
        // so every evaluation counted here comes from paint.
        EXPECT_EQ (evaluated, width > 8 ? width - 8 + 1 : 0) << "one point per column, both ends included";
        if (width <= 8)
            EXPECT_EQ (bxtest::countNear (image, image.getBounds(), bxui::colours::accent, 60), 0);
    }
}

namespace
{
// The selected track's picked step with the given locks.
void pickStepWithLocks (bxtest::FaceplateRig& rig, int step, std::vector<bx::StepLock> locks)
{
    auto& ctx = rig.ctx();
    // The lock list shows the step named here, so picking and editing the same step makes the new
    // locks the ones listed.
    ctx.pickedStep = step;
    ctx.editStep (step, [&locks] (bx::Step& s) {
        // lockCount says how many entries of the fixed array are in use; later entries keep their
        // old contents. The list passed in must fit that array.
        s.lockCount = (uint8_t) locks.size();
        for (size_t i = 0; i < locks.size(); ++i)
            s.locks[i] = locks[i];
    });
}

// Reads just the first lockCount entries, in stored order, so a comparison with it checks both
// which locks remain and their order.
std::vector<int> lockedParams (const bx::Step& step)
{
    std::vector<int> params;
    for (int i = 0; i < step.lockCount; ++i)
        params.push_back (step.locks[i].param);
    return params;
}
} // namespace

TEST (LockList, TwoBoxesARowAndClicksOnlyInsideThem)
{
    // Boxes of a 400 px list: c = 200, 194 x 22, rows 26 apart.
    EXPECT_EQ (bxui::LockList::boxOf (0, 400), juce::Rectangle<int> (0, 0, 194, 22));
    EXPECT_EQ (bxui::LockList::boxOf (1, 400), juce::Rectangle<int> (200, 0, 194, 22));
    EXPECT_EQ (bxui::LockList::boxOf (2, 400), juce::Rectangle<int> (0, 26, 194, 22));
    // Index 7 is row 3, right column, hence y = 3 * 26 = 78. Half of 401 rounds down to 200, so
    // the odd pixel changes nothing.
    EXPECT_EQ (bxui::LockList::boxOf (7, 401), juce::Rectangle<int> (200, 78, 194, 22));

    struct Click
    {
        int x, y;
        std::vector<int> left; // locked parameters after the click
    };
    using P = bx::TrackParam::Index;
    // The three locks fill boxes 0 and 1 in the first row and box 2 at the left of the second. A
    // box includes its left and top edge but not its right and bottom: x = 193 is inside the first
    // one and 194 is not.
    const Click clicks[] = {
        { 197, 5, { P::pitch, P::decay, P::cutoff } },  // x = c - 3: the gap between the columns
        { 194, 5, { P::pitch, P::decay, P::cutoff } },  // the first pixel of the gap
        { 100, 23, { P::pitch, P::decay, P::cutoff } }, // between the rows
        { 200, 40, { P::pitch, P::decay, P::cutoff } }, // where a fourth box would be
        { 0, 0, { P::decay, P::cutoff } },
        { 193, 21, { P::decay, P::cutoff } }, // the far corner of the first box counts
        { 210, 10, { P::pitch, P::cutoff } },
        { 20, 30, { P::pitch, P::decay } },   // the third box, in the second row
        { 380, 10, { P::pitch, P::cutoff } }, // on the "x"
    };
    bxtest::FaceplateRig rig;
    for (const auto& click : clicks)
    {
        SCOPED_TRACE (juce::String (click.x) + "," + juce::String (click.y));
        // The rig is shared by all the clicks, so the three locks are set again each time;
        // otherwise one removal would carry over into the next case.
        pickStepWithLocks (rig, 4, { { P::pitch, 3.0f }, { P::decay, 0.4f }, { P::cutoff, 800.0f } });
        bxui::LockList list (&rig.ctx());
        list.setSize (400, 186);
        list.refresh();
        list.mouseDown (bxtest::mouseAt (list, { (float) click.x, (float) click.y }, bxtest::leftButton,
                                         { (float) click.x, (float) click.y }));
        // The removal must reach both the project and the context's cached track within the click,
        // since no tick runs between it and these checks.
        EXPECT_EQ (lockedParams (rig.projectStep (4)), click.left);
        EXPECT_EQ (lockedParams (rig.ctx().trackCache.steps[4]), click.left);
    }
}

TEST (LockList, DrawsTheLocksOfThePickedStepInBoxes)
{
    bxtest::FaceplateRig rig;
    using P = bx::TrackParam::Index;
    pickStepWithLocks (rig, 4, { { P::pitch, 3.0f }, { P::decay, 0.4f }, { P::cutoff, 800.0f } });
    bxui::LockList list (&rig.ctx());
    list.setSize (400, 186);
    list.refresh();
    // One "parameter:value;" for each lock in list order, then "#" and the step. Pitch is
    // parameter 5 here, so its lock of 3 reads "5:3;". With a step but no locks just "#4" would
    // remain, and with no step picked the text is empty.
    EXPECT_EQ (list.signature, "5:3;6:0.4;23:800;#4");
    // The faceplate's hover help reads this property from the component under the mouse or the
    // nearest parent that has it.
    EXPECT_EQ (list.getProperties()["help"].toString(),
               "Parameter locks on the picked step. Click one to remove it. Turn any knob while a step is picked to add a lock.");

    const auto image = paintAlone (list);
    // The well colour fills the boxes and nothing else in this list, so counting it locates them.
    const auto boxes = [&image] (juce::Rectangle<int> area) { return bxtest::countNear (image, area, bxui::colours::field, 0); };
    // The box's body, away from its rounded corners and its text.
    EXPECT_GT (boxes ({ 2, 2, 190, 18 }), 2000);
    EXPECT_GT (boxes ({ 202, 2, 190, 18 }), 2000);
    EXPECT_GT (boxes ({ 2, 28, 190, 18 }), 2000);
    // This is the rectangle of box 3, the place a fourth lock would take.
    EXPECT_EQ (boxes ({ 200, 26, 194, 22 }), 0) << "three locks: one box in the second row";
    EXPECT_EQ (boxes ({ 194, 0, 6, 48 }), 0) << "the gap between the columns";
    EXPECT_GT (bxtest::countNear (image, { 8, 0, 100, 22 }, bxui::colours::lock, 30), 20) << "the parameter name";
    EXPECT_GT (bxtest::countNear (image, { 100, 0, 76, 22 }, bxui::colours::text, 30), 10) << "its value, on the right";

    // A value too long for the box is shortened before it reaches the parameter's name.
    rig.processor.setPoolSlot (9, makeSample (std::vector<float> (100, 0.1f), "A Very Long Sample Name Indeed"));
    // The value of a sample lock is a pool slot, so 9 leads to the long name just put into slot 9.
    pickStepWithLocks (rig, 5, { { P::sample, 9.0f } });
    list.refresh();
    const auto crowded = paintAlone (list);
    // The name is drawn from x = 8, so this is the x where it ends, measured in the same font. The
    // value must leave no pixel before nameEnd + 2 and must still show between nameEnd + 4 and x =
    // 190.
    const int nameEnd = 8 + (int) bxui::textWidth (bxui::font (11.5f, false), "Sample Slot");
    EXPECT_GT (bxtest::countNear (crowded, { nameEnd + 4, 0, 186 - nameEnd, 22 }, bxui::colours::text, 60), 10);
    EXPECT_EQ (bxtest::countNear (crowded, { 0, 0, nameEnd + 2, 22 }, bxui::colours::text, 60), 0);
}

TEST (LockList, RemovingALockRepaintsAtOnceAndTheEmptyStatesAreShown)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    bxui::Page page (&ctx);
    page.setBounds (0, 0, bxui::Page::pageWidth, bxui::Page::pageHeight);
    page.setVisible (true);
    auto* list = bxui::makeLockList (page, { 10, 150, 400, 186 }, &ctx);
    // The new list must be in both arrays: children for the page's components, and refreshables so
    // that page.refresh reaches it, as the steps below rely on.
    ASSERT_EQ (page.children.getLast(), list);
    ASSERT_EQ (page.refreshables.getLast(), list);
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (10, 150, 400, 186));
    EXPECT_TRUE (list->isVisible());

    // No step picked: nothing to list, and a click does nothing.
    page.refresh();
    EXPECT_EQ (list->signature, "");
    const auto nonePicked = paintAlone (*list);
    EXPECT_GT (bxtest::countNear (nonePicked, { 0, 0, 400, 50 }, bxui::colours::textDim, 40), 50);
    EXPECT_EQ (bxtest::countNear (nonePicked, list->getLocalBounds(), bxui::colours::field, 0), 0);

    pickStepWithLocks (rig, 9, { { bx::TrackParam::vol, 0.5f }, { bx::TrackParam::pan, -0.25f } });
    // Attached after the first refresh, so the single entry expected next comes from the change of
    // step and locks.
    auto& log = bxtest::RepaintLog::on (*list);
    page.refresh();
    EXPECT_EQ (log.areas.size(), 1u);
    page.refresh();
    EXPECT_EQ (log.areas.size(), 1u) << "unchanged: no repaint";

    // The point lies in the first box, which holds vol. Once vol is gone, pan moves up into that
    // box, and so the same click removes it next.
    list->mouseDown (bxtest::mouseAt (*list, { 20, 10 }, bxtest::leftButton, { 20, 10 }));
    EXPECT_EQ (log.areas.size(), 2u) << "repainted by the click, before any tick";
    EXPECT_EQ (list->signature, "10:-0.25;#9");
    EXPECT_EQ (lockedParams (rig.projectStep (9)), std::vector<int> { bx::TrackParam::pan });

    list->mouseDown (bxtest::mouseAt (*list, { 20, 10 }, bxtest::leftButton, { 20, 10 }));
    EXPECT_EQ (list->signature, "#9");
    EXPECT_EQ (rig.projectStep (9).lockCount, 0);
    list->mouseDown (bxtest::mouseAt (*list, { 20, 10 }, bxtest::leftButton, { 20, 10 }));
    // Entry 1 came from the refresh and entries 2 and 3 from the two removals; the third click
    // adds none.
    EXPECT_EQ (log.areas.size(), 3u) << "no locks left: a click changes nothing";

    const auto noLocks = paintAlone (*list);
    EXPECT_GT (bxtest::countNear (noLocks, { 0, 0, 400, 50 }, bxui::colours::textDim, 40), 50);
    EXPECT_EQ (bxtest::countNear (noLocks, list->getLocalBounds(), bxui::colours::field, 0), 0);
}

TEST (PageViews, Pictures)
{
    bxtest::FaceplateRig rig;
    auto& p = rig.processor;

    // A kick and a snare as one sample, sliced at their onsets.
    std::vector<float> hits (38400, 0.0f);
    // Each hit gets its own start in the shared buffer: the kick at 0 and the snare at 19200,
    // which is 0.4 s into the 0.8 s sample.
    bx::renderOffline (hits, 0, "Kick Punch", 0, 0.0f, 0.5f, 0.9f, 48000.0);
    bx::renderOffline (hits, 19200, "Snare Crisp", 0, 0.0f, 0.5f, 0.8f, 48000.0);
    auto drum = makeSample (hits, "kick snare");
    drum->detectSlices();
    ASSERT_GE (drum->slices.size(), 2u);
    p.setPoolSlot (6, drum);

    bxui::WaveView wave ([&p] { return p.poolSample (6); }, {});
    wave.setSize (318, 146);
    wave.refresh();
    const auto waveShot = onPanel (wave);
    // The area starts at 14 = 10 px of panel + the view's 4 px margin, and is 318 - 8 = 310 px
    // wide, so it takes in just the peak columns.
    EXPECT_GT (bxtest::countNear (waveShot, { 14, 10, 310, 146 }, bxui::colours::accent, 30), 500);
    bxtest::keepShot (waveShot, "pageviews-wave");

    const auto& chords = bx::instrumentModel (bx::findInstrumentModel ("Chords"));
    // Making the first label a juce::String lets the rest of the + chain join text.
    const auto macros = juce::String (chords.macros[0].label) + "  /  " + chords.macros[1].label + "  /  " + chords.macros[2].label;
    bxui::WaveView empty ({}, [macros] { return "VIRTUAL ANALOG\nUnison oscillators, chords and filtered noise bursts.\n\nMacros:  " + macros; });
    empty.setSize (318, 146);
    empty.refresh();
    bxtest::keepShot (onPanel (empty), "pageviews-wave-empty");

    // On the 20 Hz to 20 kHz scale a cutoff of 1000 Hz lies at x = log(50) / log(1000), about
    // 0.57, so the resonant bump shows right of the middle. No refresh is needed before the
    // picture, as paint evaluates the curve.
    bxui::CurveView filter ([] (float x) { return lowPassLevel (x, 1000.0f, 0.7f); }, [] { return 0.0f; }, "FILTER");
    filter.setSize (252, 104);
    bxtest::keepShot (onPanel (filter), "pageviews-filter");

    // 2x minus its whole part runs through 0..1 twice across the view: x = 0.75 gives 1.5 - 1 =
    // 0.5, the middle of the second cycle.
    bxui::CurveView lfo ([] (float x) { return 0.9f * bx::lfoShape (1, 2.0 * x - std::floor (2.0 * x)); }, [] { return 0.0f; }, "2 CYCLES");
    lfo.setSize (252, 74);
    bxtest::keepShot (onPanel (lfo), "pageviews-lfo");

    using P = bx::TrackParam::Index;
    // Seven locks take four rows, with the last box alone on the left at y = 78, well within the
    // 186 px height.
    pickStepWithLocks (rig, 4, { { P::pitch, 3.0f }, { P::decay, 0.4f }, { P::cutoff, 800.0f }, { P::fltenv, 0.6f }, { P::inst, 3.0f }, { P::sample, 2.0f }, { P::layinst, 12.0f } });
    bxui::LockList locks (&rig.ctx());
    locks.setSize (400, 186);
    locks.refresh();
    bxtest::keepShot (onPanel (locks), "pageviews-locks");
    // -1 means no step is picked. The locks stay in the project, but after the refresh the list
    // shows its text for that state instead.
    rig.ctx().pickedStep = -1;
    locks.refresh();
    bxtest::keepShot (onPanel (locks), "pageviews-locks-none");
}
