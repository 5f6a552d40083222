// The master page: the equaliser curve from the engine's own response, the two meters and how
// they read the engine, the controls on their global parameters, and how it all looks.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/MasterPage.h"
#include "editor/pages/Meters.h"
#include "editor/pages/PageViews.h"
#include "engine/fx/MasterChain.h"
#include "model/Params.h"
#include "processor/ControllerLinks.h"

#include <cmath>
#include <limits>

using namespace bx::GlobalParam;

namespace
{
// Used both to fetch the page from the overlay and to show it, so the two must agree on the order
// of pages.
constexpr int masterPageIndex = 3;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// In the order of the parameters from eq1 on. The first and last bands are shelves, so for them
// the value marks a corner and not a peak.
const float bandCentres[bx::numEqBands] = { 50.0f, 110.0f, 250.0f, 630.0f, 1600.0f, 4000.0f, 8000.0f, 13000.0f };

// Shows the master page and reaches its widgets by type or position. Band gains go in through the
// processor, while meter readings are written straight into the engine's atomics, so no audio has
// to run.
struct MasterRig : bxtest::FaceplateRig
{
    // The cast is to a reference, so a different page at this index throws here instead of failing
    // later in some unrelated check.
    MasterRig() : page (dynamic_cast<bxui::MasterPage&> (*root->overlay.pages[masterPageIndex]))
    {
        root->showPage (masterPageIndex);
    }

    // Walks the whole list even after a match, so that a second widget of the same type is
    // reported. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    template <typename Widget>
    Widget& widget()
    {
        Widget* found = nullptr;
        for (auto* child : page.children)
            if (auto* w = dynamic_cast<Widget*> (child))
            {
                EXPECT_EQ (found, nullptr) << "one of a kind";
                found = w;
            }
        EXPECT_NE (found, nullptr);
        return *found;
    }
    bxui::CurveView& curve() { return widget<bxui::CurveView>(); }
    bxui::GrMeter& grMeter() { return widget<bxui::GrMeter>(); }
    bxui::OutMeter& outMeter() { return widget<bxui::OutMeter>(); }

    // The two ON buttons share type and label, so their left edge tells them apart.
    bxui::Btn& onButton (int x)
    {
        for (auto* child : page.children)
            if (auto* b = dynamic_cast<bxui::Btn*> (child); b != nullptr && b->getX() == x)
                return *b;
        // The test is marked as failed but goes on, and the function still has to return a button.
        // The first child serves, since the page builds an ON button first.
        ADD_FAILURE() << "no button at " << x;
        return *dynamic_cast<bxui::Btn*> (page.children[0]);
    }

    // Taking the array by reference to its exact size makes the compiler refuse a list of the
    // wrong length. The loop relies on the eight band parameters following one another from eq1.
    void setGains (const float (&gains)[bx::numEqBands])
    {
        for (int i = 0; i < bx::numEqBands; ++i)
            processor.setGlobalParameter (eq1 + i, gains[i]);
    }
    // Stores directly into the parameter's value, past setGlobalParameter, so that even a value
    // that is not a number arrives unchanged. Globals are counted from 0 here and shifted to their
    // place in the common list.
    void setRaw (int global, float value)
    {
        processor.paramValues[(size_t) (TorvinDrumsProcessor::kFirstGlobalParam + global)]->store (value);
    }
    // Takes a gain change in dB, so a reduction is negative: -10 means turned down by 10 dB.
    void setReduction (float db) { engine().compressor.gainReductionDb.store (db); }
    // Takes linear peaks, not dB; use peakFor to get the peak for a wanted bar length.
    void setPeaks (float left, float right)
    {
        engine().outputPeaks[0].store (left);
        engine().outputPeaks[1].store (right);
    }

    bxui::MasterPage& page;
};

// Where a frequency lies across the curve: 20 Hz at 0, 20 kHz at 1, logarithmic.
float xOf (float frequency) { return std::log (frequency / 20.0f) / std::log (1000.0f); }

// Where the curve view draws a value v (-1..1) in a view 150 high: +1 lies 6 px below the top.
float curveY (float v) { return 75.0f - 69.0f * v; }
// The view column of x in 0..1 in a view 580 wide (4 px margins).
int curveColumn (float x) { return 4 + juce::roundToInt (x * 572.0f); }

// The linear peak whose bar shows level (0 < level <= 1).
float peakFor (float level) { return std::pow (10.0f, (48.0f * level - 48.0f) / 20.0f); }

// Pixels of a row lit by a bar (accent to red; the well around it is near black).
int barPixels (const juce::Image& image, juce::Rectangle<int> row)
{
    int n = 0;
    for (int y = row.getY(); y < row.getBottom(); ++y)
        for (int x = row.getX(); x < row.getRight(); ++x)
            n += image.getPixelAt (x, y).getRed() > 150 ? 1 : 0;
    return n;
}
} // namespace

TEST (MasterPage, EqCurveIsTheEnginesResponseAtEveryBandCentre)
{
    // The curve value is the response divided by 18, so 1 stands for +18 dB. The tolerance of
    // 0.0002 is about 0.004 dB.
    MasterRig rig;
    struct Case
    {
        const char* what;
        float gains[bx::numEqBands];
    };
    // The second entry is used again by its index after the loop, so keep it in that place. The
    // alternating extremes check that neighbouring bands add up as they do in the engine.
    const Case cases[] = {
        { "flat", { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "within 0.05 dB", { 0.04f, -0.04f, 0.03f, 0.0f, -0.049f, 0.01f, 0.02f, -0.03f } },
        { "a smile", { 9, 3, -2, -6, -3, 2, 6, 10 } },
        { "every band at the extremes", { 15, -15, 15, -15, 15, -15, 15, -15 } },
        { "one mid band", { 0, 0, 0, 0, 12, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.setGains (c.gains);
        for (int i = 0; i < bx::numEqBands; ++i)
        {
            const float f = bandCentres[i];
            EXPECT_NEAR (bxui::MasterPage::eqCurve (rig.ctx(), xOf (f)),
                         bx::MasterEq::responseDb (c.gains, f, 48000.0f) / 18.0f, 2.0e-4f)
                << f << " Hz";
        }
        // And at the edges, where the shelves sit.
        EXPECT_NEAR (bxui::MasterPage::eqCurve (rig.ctx(), 0.0f), bx::MasterEq::responseDb (c.gains, 20.0f, 48000.0f) / 18.0f, 2.0e-4f);
        EXPECT_NEAR (bxui::MasterPage::eqCurve (rig.ctx(), 1.0f), bx::MasterEq::responseDb (c.gains, 20000.0f, 48000.0f) / 18.0f, 2.0e-4f);
    }

    // Within 0.05 dB every band is left out: an exactly flat line.
    rig.setGains (cases[1].gains);
    // Exact equality is possible because the bands are skipped. If they were computed, a gain of
    // 0.049 dB would leave up to about 0.0027 at its centre.
    for (float x = 0.0f; x <= 1.0f; x += 0.05f)
        EXPECT_EQ (bxui::MasterPage::eqCurve (rig.ctx(), x), 0.0f) << x;
}

TEST (MasterPage, EqCurveShowsEachBandWhereItActs)
{
    MasterRig rig;
    // One peaking band at +15 dB: exactly +15 dB at its centre, the curve 15/18 of the half height.
    for (int band = 1; band <= 6; ++band)
    {
        // Starts from zero in each round, so the band of the round before is flat again.
        float gains[bx::numEqBands] = {};
        gains[band] = 15.0f;
        rig.setGains (gains);
        // 15/18 is about 0.833; the tolerance of 0.005 allows roughly 0.09 dB.
        EXPECT_NEAR (bxui::MasterPage::eqCurve (rig.ctx(), xOf (bandCentres[band])), 15.0f / 18.0f, 0.005f) << "band " << band;
        // Eight times the frequency is three octaves. The tolerance of 0.1, or 1.8 dB, leaves room
        // for the band's skirt.
        EXPECT_NEAR (bxui::MasterPage::eqCurve (rig.ctx(), xOf (bandCentres[band] * 8.0f)), 0.0f, 0.1f) << "three octaves up";
    }

    // The low shelf raises everything below 50 Hz; far above it nothing moves.
    const float lowShelf[bx::numEqBands] = { 12, 0, 0, 0, 0, 0, 0, 0 };
    rig.setGains (lowShelf);
    // At 20 Hz, below the corner, more than 10 of the 12 dB must have been reached.
    EXPECT_GT (bxui::MasterPage::eqCurve (rig.ctx(), 0.0f), 10.0f / 18.0f);
    EXPECT_NEAR (bxui::MasterPage::eqCurve (rig.ctx(), xOf (50.0f)), 6.0f / 18.0f, 0.01f) << "half the gain at the corner";
    EXPECT_NEAR (bxui::MasterPage::eqCurve (rig.ctx(), xOf (2000.0f)), 0.0f, 0.01f);

    // With the equaliser switched off the curve still shows the bands.
    rig.processor.setGlobalParameter (eqon, 0.0f);
    // The low shelf is still set, so the same bound as before must hold: the curve ignores the
    // switch.
    EXPECT_GT (bxui::MasterPage::eqCurve (rig.ctx(), 0.0f), 10.0f / 18.0f);

    // A band value that is not a number counts as flat, on the curve and in its key.
    const float flat[bx::numEqBands] = {};
    rig.setGains (flat);
    const float flatKey = bxui::MasterPage::eqChangeKey (rig.ctx());
    // Band 3 is asked for at its own centre of 250 Hz, where a wrong gain would show most.
    rig.setRaw (eq3, notANumber);
    EXPECT_EQ (bxui::MasterPage::eqCurve (rig.ctx(), xOf (250.0f)), 0.0f);
    // This also fails if the key itself became not a number, since such a value equals nothing,
    // not even itself.
    EXPECT_EQ (bxui::MasterPage::eqChangeKey (rig.ctx()), flatKey);
}

// The view compares keys to decide on a repaint, so a band that left the key unchanged would leave
// an outdated curve on screen.
TEST (MasterPage, EqChangeKeyMovesWithEveryBand)
{
    MasterRig rig;
    const float flat[bx::numEqBands] = {};
    rig.setGains (flat);
    const float base = bxui::MasterPage::eqChangeKey (rig.ctx());
    for (int i = 0; i < bx::numEqBands; ++i)
    {
        // 0.1 dB is a small move, yet beyond the 0.05 dB below which a band counts as flat.
        rig.processor.setGlobalParameter (eq1 + i, 0.1f);
        EXPECT_GT (std::fabs (bxui::MasterPage::eqChangeKey (rig.ctx()) - base), 1.0e-6f) << "band " << i;
        // Back to flat, so that the next band is measured alone against the same base.
        rig.processor.setGlobalParameter (eq1 + i, 0.0f);
    }
    // Moving one band up and another down by the same amount still moves the key.
    rig.processor.setGlobalParameter (eq1, 1.0f);
    // A key made from the plain sum of the gains would stay at 0 here, since 1 and -1 cancel out.
    rig.processor.setGlobalParameter (eq2, -1.0f);
    EXPECT_GT (std::fabs (bxui::MasterPage::eqChangeKey (rig.ctx()) - base), 1.0e-6f);
}

TEST (MasterPage, CurveViewDrawsTheEqualiserAndRepaintsWhenABandMoves)
{
    MasterRig rig;
    auto& view = rig.curve();
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (10, 26, 580, 150));
    EXPECT_EQ (view.caption, "20 Hz - 20 kHz   +/-18 dB");

    const float oneBand[bx::numEqBands] = { 0, 0, 0, 0, 15, 0, 0, 0 };
    rig.setGains (oneBand);
    // Exact equality, because the view must call the page's own function and not a copy of its
    // formula.
    for (float x : { 0.0f, 0.3f, xOf (1600.0f), 1.0f })
        EXPECT_EQ (view.curveFn (x), bxui::MasterPage::eqCurve (rig.ctx(), x)) << x;
    EXPECT_EQ (view.changeKeyFn(), bxui::MasterPage::eqChangeKey (rig.ctx()));

    // The peak is drawn 15/18 of the half height above the middle at 1.6 kHz; at 20 Hz the line is flat.
    view.refresh();
    const auto image = bxtest::snapshot (view);
    bxtest::keepShot (image, "master-eq-curve");
    // Looks at a window 3 wide and 5 high around the expected point. That and the colour tolerance
    // of 60 absorb rounding and the soft edges of the line.
    const auto near = [&image] (int column, float y) {
        return bxtest::countNear (image, { column - 1, (int) y - 2, 3, 5 }, bxui::colours::accent, 60);
    };
    // For 1600 Hz x is about 0.634, which gives column 367; 15/18 gives a y of 17.5, so rows 15 to
    // 19 are searched.
    EXPECT_GT (near (curveColumn (xOf (1600.0f)), curveY (15.0f / 18.0f)), 0);
    EXPECT_EQ (near (curveColumn (xOf (1600.0f)), curveY (0.0f)), 0) << "nothing on the middle line under the peak";
    // 20 Hz is column 4, the left margin, and a value of 0 lies at y = 75.
    EXPECT_GT (near (curveColumn (0.0f), curveY (0.0f)), 0);

    // A band that moves repaints the view at the next tick; an unchanged one does not.
    auto& log = bxtest::RepaintLog::on (view);
    // A band of -1 stands for the equaliser switch instead of a band.
    struct Step
    {
        const char* what;
        int band;
        float gain;
        size_t repaints;
    };
    // The steps build on one another: each starts from the gains the earlier ones left. Band 2 is
    // already at 0, so writing 0 again gives the same key and no repaint, and switching the
    // equaliser off does not alter the curve at all.
    const Step steps[] = {
        { "unchanged", 4, 15.0f, 0 },
        { "the low shelf moves", 0, 3.0f, 1 },
        { "the top shelf moves", 7, -0.5f, 1 },
        { "a band moves and comes back", 2, 0.0f, 0 },
        { "the equaliser is switched off", -1, 0.0f, 0 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        log.areas.clear();
        if (s.band >= 0)
            rig.processor.setGlobalParameter (eq1 + s.band, s.gain);
        else
            rig.processor.setGlobalParameter (eqon, 0.0f);
        // Refreshes the page and not the view, which also checks that the page passes the tick on
        // to its children.
        rig.page.refresh();
        EXPECT_EQ (log.areas.size(), s.repaints);
    }
}

// Names each child by its parameter or its type and compares the whole row at once. A swapped,
// missing or additional child changes the string, and an unknown type shows up as a question mark.
TEST (MasterPage, ChildrenInTheOrderTheyAreBuilt)
{
    MasterRig rig;
    juce::StringArray order;
    for (auto* child : rig.page.children)
    {
        // Controller ids of global parameters start at 3000, so taking that off gives the
        // parameter's index.
        if (auto* knob = dynamic_cast<bxui::Knob*> (child))
            order.add (bx::globalParamDescriptor (knob->binding.midiId - 3000).id);
        else if (auto* box = dynamic_cast<bxui::ChoiceBox*> (child))
            order.add (bx::globalParamDescriptor (box->binding.midiId - 3000).id);
        else if (dynamic_cast<bxui::Btn*> (child) != nullptr)
            order.add ("ON");
        else if (dynamic_cast<bxui::CurveView*> (child) != nullptr)
            order.add ("curve");
        else if (dynamic_cast<bxui::GrMeter*> (child) != nullptr)
            order.add ("gr");
        else if (dynamic_cast<bxui::OutMeter*> (child) != nullptr)
            order.add ("out");
        else
            order.add ("?");
    }
    EXPECT_EQ (order.joinIntoString (" "), "ON curve eq1 eq2 eq3 eq4 eq5 eq6 eq7 eq8 "
                                           "ON compmode compsc compthr compratio compatk comprel compgain compmix gr "
                                           "mfilter mdrive master out");
}

TEST (MasterPage, OutMeterLevels)
{
    struct Case
    {
        float peak;
        float level;
    };
    // The bar spans -48 to 0 dB. A peak of 0.5 is about -6.02 dB, so its level is 41.98 / 48,
    // about 0.875; 0.1 is -20 dB and gives 28 / 48. Louder peaks stop at 1, while negative and
    // non-finite ones, even plus infinity, give an empty bar.
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 0.0039f, 0.0f }, // about -48.2 dB
        { 1.0f, 1.0f },
        { 0.5f, (20.0f * std::log10 (0.5f) + 48.0f) / 48.0f },
        { 0.1f, (48.0f - 20.0f) / 48.0f },
        { 2.0f, 1.0f },
        { -0.3f, 0.0f },
        { 1.0e-30f, 0.0f },
        { std::numeric_limits<float>::denorm_min(), 0.0f },
        { notANumber, 0.0f },
        { infinity, 0.0f },
        { -infinity, 0.0f },
    };
    MasterRig rig;
    auto& meter = rig.outMeter();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        EXPECT_NEAR (bxui::OutMeter::levelOf (c.peak), c.level, 1.0e-5f);
        // Through the engine, on both channels: a midway value first so that every case repaints.
        rig.setPeaks (peakFor (0.5f), peakFor (0.5f));
        meter.refresh();
        // The midway level of 0.5 is at least 0.08 away from each expected level, well beyond the
        // small change the meter ignores. Without it, a case with the same level as the one before
        // would prove nothing.
        rig.setPeaks (c.peak, c.peak);
        meter.refresh();
        EXPECT_NEAR (meter.shownLevel[0], c.level, 1.0e-5f);
        EXPECT_NEAR (meter.shownLevel[1], c.level, 1.0e-5f);
    }
}

TEST (MasterPage, OutMeterRepaintsOnlyWhenABarMovesVisibly)
{
    MasterRig rig;
    auto& meter = rig.outMeter();
    // Sets the stored levels that the first case compares with.
    rig.setPeaks (peakFor (0.5f), peakFor (0.25f));
    meter.refresh();
    auto& log = bxtest::RepaintLog::on (meter);

    // The first pair is what the engine delivers, the second what the meter must hold afterwards;
    // they differ while a change is too small to show.
    struct Case
    {
        const char* what;
        float left, right;
        float shownLeft, shownRight;
        size_t repaints;
    };
    // The cases run in order, each against the levels stored by the ones before. The threshold
    // lies between 0.0035 and 0.0045 and applies to each channel by itself: in the fifth case left
    // is 0.003 off its stored 0.5045 and keeps it, although right causes a repaint.
    const Case cases[] = {
        { "unchanged", 0.5f, 0.25f, 0.5f, 0.25f, 0 },
        { "left by 0.0035", 0.5035f, 0.25f, 0.5f, 0.25f, 0 },
        { "left by 0.0045: left takes it", 0.5045f, 0.25f, 0.5045f, 0.25f, 1 },
        { "both below the threshold", 0.507f, 0.2535f, 0.5045f, 0.25f, 0 },
        { "right moves, left creeps: only right is stored", 0.5075f, 0.3f, 0.5045f, 0.3f, 1 },
        { "both move on one tick: one repaint", 0.2f, 0.9f, 0.2f, 0.9f, 1 },
        { "silence", 0.0f, 0.0f, 0.0f, 0.0f, 1 },
        { "still silent", 0.0f, 0.0f, 0.0f, 0.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        log.areas.clear();
        // peakFor does not give silence for level 0: it returns the peak at -48 dB, about 0.004.
        // Silence is therefore passed as a plain 0.
        rig.setPeaks (c.left > 0.0f ? peakFor (c.left) : 0.0f, c.right > 0.0f ? peakFor (c.right) : 0.0f);
        meter.refresh();
        EXPECT_EQ (log.areas.size(), c.repaints);
        EXPECT_NEAR (meter.shownLevel[0], c.shownLeft, 1.0e-4f);
        EXPECT_NEAR (meter.shownLevel[1], c.shownRight, 1.0e-4f);
    }

    // A level that crept in small steps shows once the sum passes the threshold.
    log.areas.clear();
    // The meter compares with the level it last stored, here 0 after the silence. The first two
    // values stay under the threshold, and 0.006 passes it. Were the stored level updated on each
    // tick, steps of 0.002, 0.0015 and 0.0025 would never show.
    for (float level : { 0.002f, 0.0035f, 0.006f })
    {
        rig.setPeaks (peakFor (level), 0.0f);
        meter.refresh();
    }
    EXPECT_EQ (log.areas.size(), 1u);
    EXPECT_NEAR (meter.shownLevel[0], 0.006f, 1.0e-4f);
}

TEST (MasterPage, GainReductionMeter)
{
    struct Case
    {
        float db;
        const char* text;
        float bar;
    };
    // The caption drops the sign and rounds to one decimal, while the bar is the reduction over 20
    // dB: 3.24 / 20 = 0.162. At -25 the bar stops at full length but the text still gives the true
    // number. Positive and non-finite readings count as no reduction.
    const Case cases[] = {
        { 0.0f, "GAIN REDUCTION  0.0 dB", 0.0f },
        { -3.24f, "GAIN REDUCTION  3.2 dB", 0.162f },
        { -3.25f, "GAIN REDUCTION  3.3 dB", 0.1625f }, // half away from zero
        { -10.0f, "GAIN REDUCTION  10.0 dB", 0.5f },
        { -20.0f, "GAIN REDUCTION  20.0 dB", 1.0f },
        { -25.0f, "GAIN REDUCTION  25.0 dB", 1.0f },
        { 2.0f, "GAIN REDUCTION  0.0 dB", 0.0f }, // never above 0: a gain is no reduction
        { notANumber, "GAIN REDUCTION  0.0 dB", 0.0f },
        { -infinity, "GAIN REDUCTION  0.0 dB", 0.0f },
        { infinity, "GAIN REDUCTION  0.0 dB", 0.0f },
    };
    MasterRig rig;
    auto& meter = rig.grMeter();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.db);
        // Starts each case from -7 dB, which none of them uses, so the reading under test has to
        // replace a different one.
        rig.setReduction (-7.0f);
        meter.refresh();
        rig.setReduction (c.db);
        meter.refresh();
        EXPECT_EQ (bxui::GrMeter::caption (meter.shownDb), c.text);
        EXPECT_NEAR (bxui::GrMeter::barFraction (meter.shownDb), c.bar, 1.0e-5f);
        // A stored value that is not a number would make any later "greater than" test against it
        // false, and the meter could stop following the engine.
        EXPECT_TRUE (std::isfinite (meter.shownDb));
    }

    // Repaints only for a change beyond 0.05 dB; a slow drift shows once it adds up.
    rig.setReduction (-3.0f);
    meter.refresh();
    auto& log = bxtest::RepaintLog::on (meter);
    struct Step
    {
        float db;
        float shown;
        size_t repaints;
    };
    // Each reading is compared with the one last shown, not the one last read. -3.08 is 0.04 from
    // the reading before it but 0.08 from the shown -3.0, so it repaints; -3.04 is then 0.04 from
    // -3.08 and does not.
    const Step steps[] = {
        { -3.04f, -3.0f, 0 },
        { -3.08f, -3.08f, 1 },
        { -3.04f, -3.08f, 0 },
        { -2.9f, -2.9f, 1 },
        { -2.9f, -2.9f, 0 },
        { 0.0f, 0.0f, 1 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.db);
        log.areas.clear();
        rig.setReduction (s.db);
        meter.refresh();
        EXPECT_EQ (log.areas.size(), s.repaints);
        EXPECT_FLOAT_EQ (meter.shownDb, s.shown);
    }
}

TEST (MasterPage, MetersDrawTheirBars)
{
    MasterRig rig;
    auto& out = rig.outMeter();
    auto& gr = rig.grMeter();
    // ASSERT, because the pixel rectangles below are worked out from these sizes and would mean
    // nothing in a meter of another size.
    ASSERT_EQ (out.getBounds(), juce::Rectangle<int> (1028, 120, 302, 34));
    ASSERT_EQ (gr.getBounds(), juce::Rectangle<int> (618, 166, 382, 30));

    // Rows of the output meter: y = 3 and 20, each 11 high; the bar 2 inside, 7 high.
    const juce::Rectangle<int> leftBar (2, 5, 298, 7), rightBar (2, 22, 298, 7);
    struct Case
    {
        float left, right;
        float leftShare, rightShare;
    };
    // Left and right differ in the first and last case, so swapped channels would be noticed.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f, 1.0f },
        { 0.0039f, notANumber, 0.0f, 0.0f },
        { peakFor (0.5f), infinity, 0.5f, 0.0f },
    };
    for (const auto& c : cases)
    {
        rig.setPeaks (c.left, c.right);
        out.refresh();
        const auto image = bxtest::snapshot (out);
        // The share of lit pixels stands for the bar's length. The tolerance of 0.03 is about 9 of
        // the 298 columns.
        EXPECT_NEAR (barPixels (image, leftBar) / (298.0f * 7.0f), c.leftShare, 0.03f) << c.left;
        EXPECT_NEAR (barPixels (image, rightBar) / (298.0f * 7.0f), c.rightShare, 0.03f) << c.right;
    }
    // The full bar turns from the accent to red towards its right end.
    rig.setPeaks (1.0f, 1.0f);
    out.refresh();
    const auto full = bxtest::snapshot (out);
    // Both points lie in the middle row of the left bar, near its ends. Adding 40 on one side asks
    // for a clear loss of green, not a rounding difference.
    EXPECT_LT (full.getPixelAt (296, 8).getGreen() + 40, full.getPixelAt (5, 8).getGreen());

    // The gain-reduction bar lies under its 13 px caption.
    const juce::Rectangle<int> grBar (2, 15, 378, 13);
    // An empty, a half and an overfull reading; the last must stop at the full length.
    for (float db : { 0.0f, -10.0f, -25.0f })
    {
        rig.setReduction (db);
        gr.refresh();
        const auto image = bxtest::snapshot (gr);
        // This bar has one colour along its whole length, so it can be matched against the accent
        // even when full.
        EXPECT_NEAR (bxtest::countNear (image, grBar, bxui::colours::accent, 20) / (378.0f * 13.0f),
                     std::min (-db / 20.0f, 1.0f), 0.03f)
            << db;
        EXPECT_GT (bxtest::countNear (image, { 0, 0, 160, 13 }, bxui::colours::textDim, 60), 20) << "its caption";
    }
}

TEST (MasterPage, ControlsSitOnTheirGlobalParameters)
{
    MasterRig rig;
    auto& page = rig.page;
    using R = juce::Rectangle<int>;
    struct Case
    {
        int global;
        R bounds;
        bool choice;
    };
    // Choice boxes and the three output knobs are listed by hand; the two evenly spaced knob rows
    // are added below.
    std::vector<Case> cases = {
        { compmode, { 618, 26, 120, 36 }, true },
        { compsc, { 748, 26, 140, 36 }, true },
        { mfilter, { 1028, 26, 64, 74 }, false },
        { mdrive, { 1092, 26, 64, 74 }, false },
        { master, { 1176, 26, 64, 74 }, false },
    };
    // The knobs stand 64 apart and are 64 wide, so they touch: band 8 starts at 44 + 64 * 7 = 492.
    for (int i = 0; i < bx::numEqBands; ++i)
        cases.push_back ({ eq1 + i, { 44 + 64 * i, 188, 64, 74 }, false });
    // The order is the order on the page from left to right, since the index sets the x position.
    const int compKnobs[] = { compthr, compratio, compatk, comprel, compgain, compmix };
    for (int i = 0; i < 6; ++i)
        cases.push_back ({ compKnobs[i], { 616 + 64 * i, 76, 64, 74 }, false });

    for (const auto& c : cases)
    {
        const auto& descriptor = bx::globalParamDescriptor (c.global);
        SCOPED_TRACE (descriptor.id);
        const int id = ControllerTarget::globalParam (c.global);
        juce::Component* control = nullptr;
        const bxui::ParamBinding* binding = nullptr;
        if (c.choice)
        {
            auto* box = bxtest::boundControl<bxui::ChoiceBox> (page, id);
            // ASSERT, because the pointer is used right after it.
            ASSERT_NE (box, nullptr);
            control = box;
            binding = &box->binding;
        }
        else
        {
            auto* knob = bxtest::boundControl<bxui::Knob> (page, id);
            ASSERT_NE (knob, nullptr);
            EXPECT_EQ (knob->style, bxui::Knob::page);
            control = knob;
            binding = &knob->binding;
        }
        EXPECT_EQ (control->getBounds(), c.bounds);
        // Checks the id against the plain number as well, so a change in ControllerTarget does not
        // go unnoticed.
        EXPECT_EQ (binding->midiId, 3000 + c.global);
        EXPECT_EQ (binding->midiFollowId, 0);
        EXPECT_EQ (binding->label(), descriptor.shortName);

        // The control writes its own parameter and reads it back.
        const float value = c.choice ? 2.0f : descriptor.minValue + 0.3f * (descriptor.maxValue - descriptor.minValue);
        // Choices take index 2, which both boxes have. Knobs take 30 % of their range, for a band
        // -15 + 0.3 * 30 = -6 dB, a value away from both ends and from the middle.
        binding->set (value);
        // The tolerance grows with the range, as the parameters have different units: for a band
        // it is 0.03 dB.
        EXPECT_NEAR (rig.liveGlobal (c.global), value, 1.0e-3f * (descriptor.maxValue - descriptor.minValue));
        EXPECT_NEAR (binding->get(), rig.liveGlobal (c.global), 1.0e-6f);
    }
    // 5 + 8 + 6 = 19 controls and 5 other widgets make 24 children. A control added to the page
    // without a case here breaks this count.
    EXPECT_EQ (page.children.size(), (int) cases.size() + 2 + 3) << "the controls, two ON buttons, the curve and two meters";

    // The band knobs show and take decibels; a double-click flattens a band.
    auto& band3 = *bxtest::boundControl<bxui::Knob> (page, ControllerTarget::globalParam (eq3));
    EXPECT_EQ (band3.binding.minValue, -15.0f);
    EXPECT_EQ (band3.binding.maxValue, 15.0f);
    EXPECT_TRUE (band3.binding.bipolar);
    // Moves the band off 0 first, so that the 0 afterwards can come from nothing but the
    // double-click.
    band3.binding.set (6.0f);
    band3.mouseDoubleClick (bxtest::mouseAt (band3, { 32, 37 }, bxtest::leftButton, { 32, 37 }, 2));
    EXPECT_NEAR (rig.liveGlobal (eq3), 0.0f, 1.0e-4f);

    // A step picked on the selected track does not turn global values into locks.
    rig.ctx().pickedStep = 1;
    bxtest::boundControl<bxui::Knob> (page, ControllerTarget::globalParam (mdrive))->setValue (0.4f);
    EXPECT_NEAR (rig.liveGlobal (mdrive), 0.4f, 1.0e-5f);
    EXPECT_EQ (rig.projectStep (1).lockCount, 0);

    // The compressor's choices: five modes, self, eight tracks and the input.
    auto& mode = *bxtest::boundControl<bxui::ChoiceBox> (page, ControllerTarget::globalParam (compmode));
    auto& sidechain = *bxtest::boundControl<bxui::ChoiceBox> (page, ControllerTarget::globalParam (compsc));
    // Menu ids start at 1 because a JUCE menu returns 0 when it is dismissed.
    EXPECT_EQ (bxtest::ids (mode.buildMenu (false)), (std::vector<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ (bxtest::ids (sidechain.buildMenu (false)).size(), 10u);
    // The list is self, eight tracks and the input, so the input is entry 10, the last one.
    sidechain.handleMenuResult (10);
    sidechain.refresh();
    EXPECT_EQ (sidechain.shownValueText, "Audio Input");
    mode.handleMenuResult (4);
    mode.refresh();
    EXPECT_EQ (mode.shownValueText, "Pump");
}

// The click tests go both ways, off and on again, so a button that could write one state alone
// would fail.
TEST (MasterPage, OnButtonsSwitchTheEqualiserAndTheCompressor)
{
    MasterRig rig;
    struct Case
    {
        int x, global;
        const char* help;
    };
    const Case cases[] = {
        { 536, eqon, "Switches the master equalizer in and out." },
        { 946, compon, "Switches the master compressor in and out." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.help);
        auto& button = rig.onButton (c.x);
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (c.x, 4, 54, 18));
        EXPECT_EQ (button.label, "ON");
        EXPECT_EQ (button.getProperties()["help"].toString(), c.help);

        // Switched on explicitly, so that the first click has a known state to turn off.
        rig.processor.setGlobalParameter (c.global, 1.0f);
        rig.page.refresh();
        EXPECT_TRUE (button.shownOn);
        // A click is a press and a release at the same point inside the button.
        const auto click = [&button] {
            button.mouseDown (bxtest::mouseAt (button, { 20, 9 }, bxtest::leftButton, { 20, 9 }));
            button.mouseUp (bxtest::mouseAt (button, { 20, 9 }, bxtest::leftButton, { 20, 9 }));
        };
        click();
        EXPECT_EQ (rig.liveGlobal (c.global), 0.0f);
        // There is no page refresh between the click and this check: the button has to update its
        // own picture.
        EXPECT_FALSE (button.shownOn) << "drawn unlit right after the click";
        click();
        EXPECT_EQ (rig.liveGlobal (c.global), 1.0f);
        EXPECT_TRUE (button.shownOn);

        // A switch moved elsewhere (the host, a controller) shows at the next refresh.
        rig.processor.setGlobalParameter (c.global, 0.0f);
        rig.page.refresh();
        EXPECT_FALSE (button.shownOn);
    }
}

TEST (MasterPage, TextsFitTheirPlaces)
{
    MasterRig rig;
    // ASSERT, since the entries are read by index right below.
    ASSERT_EQ (rig.page.sections.size(), 3);
    EXPECT_EQ (rig.page.sections[0].title, "EQUALIZER  -  8 BANDS");
    EXPECT_EQ (rig.page.sections[1].title, "COMPRESSOR");
    EXPECT_EQ (rig.page.sections[2].title, "FILTER  /  DRIVE  /  OUTPUT");
    EXPECT_EQ (rig.page.sections[1].bounds, juce::Rectangle<int> (608, 0, 402, 346));
    ASSERT_EQ (rig.page.texts.size(), 3);
    for (const auto& item : rig.page.texts)
    {
        SCOPED_TRACE (item.text);
        EXPECT_FALSE (item.bright);
        EXPECT_EQ (item.fontHeight, 11.5f);
        // The text is laid out as it would be drawn and must not be taller than its box. Longer
        // wording or a larger font can break this.
        EXPECT_LE (bxtest::laidOutHeight (item), (float) item.bounds.getHeight());
    }
    // Compares the first paragraph alone; the blank line ends it.
    EXPECT_EQ (rig.page.texts[2].text.upToFirstOccurrenceOf ("\n\n", false, false),
               "The master filter is one knob: left of centre is a low-pass, right is a high-pass. DRIVE saturates the whole mix.");
    EXPECT_EQ (rig.grMeter().getProperties()["help"].toString(),
               "Gain reduction: how many dB the compressor is turning the mix down right now.");
    EXPECT_EQ (rig.outMeter().getProperties()["help"].toString(), "Output level, left and right.");
}

TEST (MasterPage, DrawsOverTheFaceplate)
{
    MasterRig rig;
    // Each band is well beyond 0.05 dB, so all eight take part in the curve.
    const float smile[bx::numEqBands] = { 9, 4, -3, -7, -2, 3, 7, 11 };
    rig.setGains (smile);
    rig.processor.setGlobalParameter (compmode, 3.0f);
    rig.processor.setGlobalParameter (compsc, 1.0f);
    rig.setReduction (-6.3f);
    rig.setPeaks (0.7f, 0.35f);
    // One refresh of the root after all the settings must bring them to every widget checked
    // below.
    rig.root->refreshAll();
    const auto image = bxtest::snapshot (*rig.root);
    bxtest::keepShot (image, "master-page");

    // In root coordinates the page lies at (30, 86).
    const auto onRoot = [] (juce::Rectangle<int> r) { return r.translated (30, 86); };
    for (int i = 0; i < bx::numEqBands; ++i)
    {
        const float x = xOf (bandCentres[i]);
        // Goes from the view to the page by adding its origin (10, 26), then from the page to the
        // root. The 3 by 5 window is centred on the expected point.
        const auto spot = onRoot ({ 10 + curveColumn (x) - 1, 26 + (int) curveY (bxui::MasterPage::eqCurve (rig.ctx(), x)) - 2, 3, 5 });
        EXPECT_GT (bxtest::countNear (image, spot, bxui::colours::accent, 60), 0) << "the curve at " << bandCentres[i] << " Hz";
    }
    // Samples a strip 6 high, 20 below the top of each section, to see that the section's
    // background is painted.
    for (const auto& section : rig.page.sections)
        EXPECT_GT (bxtest::countNear (image, onRoot (section.bounds).translated (0, 20).withHeight (6), bxui::colours::panel, 2), 100);
    // A third of the button's 972 pixels is enough, as its label and corners have other colours.
    // The test does not switch the two on itself, so it relies on both being on from the start.
    EXPECT_GT (bxtest::countNear (image, onRoot ({ 536, 4, 54, 18 }), bxui::colours::accent, 10), 300) << "EQ ON lit";
    EXPECT_GT (bxtest::countNear (image, onRoot ({ 946, 4, 54, 18 }), bxui::colours::accent, 10), 300) << "compressor ON lit";
    // The meter's origin (618, 166) plus the bar's inset (2, 15) gives (620, 181). A reduction of
    // 6.3 dB fills 6.3 / 20 = 0.315 of it.
    EXPECT_NEAR (barPixels (image, onRoot ({ 620, 181, 378, 13 })) / (378.0f * 13.0f), 6.3f / 20.0f, 0.03f) << "reduction";
    // A peak of 0.7 is about -3.1 dB and fills some 94 % of the bar; 0.35 is about 6 dB lower and
    // fills some 81 %.
    EXPECT_NEAR (barPixels (image, onRoot ({ 1030, 125, 298, 7 })) / (298.0f * 7.0f), bxui::OutMeter::levelOf (0.7f), 0.03f)
        << "left";
    EXPECT_NEAR (barPixels (image, onRoot ({ 1030, 142, 298, 7 })) / (298.0f * 7.0f), bxui::OutMeter::levelOf (0.35f), 0.03f)
        << "right";

    // Both switched off and silent: unlit buttons, empty bars, and the curve still shows the bands.
    rig.processor.setGlobalParameter (eqon, 0.0f);
    rig.processor.setGlobalParameter (compon, 0.0f);
    rig.setReduction (0.0f);
    rig.setPeaks (0.0f, 0.0f);
    rig.root->refreshAll();
    const auto off = bxtest::snapshot (*rig.root);
    bxtest::keepShot (off, "master-page-off");
    // A few stray pixels near the accent are allowed; a lit button has over 300.
    EXPECT_LT (bxtest::countNear (off, onRoot ({ 536, 4, 54, 18 }), bxui::colours::accent, 10), 20);
    EXPECT_EQ (barPixels (off, onRoot ({ 620, 181, 378, 13 })), 0);
    // The height of 24 covers both output bars and the gap between them in one check.
    EXPECT_EQ (barPixels (off, onRoot ({ 1030, 125, 298, 24 })), 0);
    // The low shelf is still at 9 dB, so at 20 Hz the line must lie well above the middle even
    // with the equaliser off.
    EXPECT_GT (bxtest::countNear (off, onRoot ({ 10 + curveColumn (0.0f) - 1, 26 + (int) curveY (bxui::MasterPage::eqCurve (rig.ctx(), 0.0f)) - 2, 3, 5 }),
                                  bxui::colours::accent, 60),
               0);
}
