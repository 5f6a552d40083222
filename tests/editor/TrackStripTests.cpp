// The track strip: selecting and auditioning tracks, muting, meters and the trigger flash.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/TrackStrip.h"
#include "model/Params.h"

#include <cmath>
#include <limits>

namespace
{
// Drives the track strip inside a full editor with made-up mouse events, then checks what a click
// writes to the engine, the parameters and the context, and what the strip shows afterwards.
// Levels, trigger counts and mutes that a test sets directly reach the strip through refresh(),
// and snapshots then read the painted pixels. Clicks update the shown state by themselves. The
// pixel positions hold for eight tracks of 41.5 px each.
struct StripRig : bxtest::FaceplateRig
{
    StripRig()
    {
        // The handler captures this, so a rig must stay where it was built: a copy would still
        // count in the old object.
        strip().onChange = [this] { ++changes; };
    }

    bxui::TrackStrip& strip() { return root->strip; }
    // A press in the middle of track t's button.
    void click (int t, juce::ModifierKeys mods)
    {
        strip().mouseDown (bxtest::mouseAt (strip(), { 41.5f * (float) t + 20.0f, 15.0f }, mods));
    }
    bool muted (int t) { return liveGlobal (bx::GlobalParam::mute1 + t) > 0.5f; }

    int changes = 0;
};

float levelAt (float dB) { return std::pow (10.0f, dB / 20.0f); }

// Centre of meter segment i (0 at the bottom) of track t, in strip pixels at the faceplate size:
// ten segments of pitch 6.7 from y 38, each 1 px below its pitch's top.
juce::Point<int> segmentCentre (int t, int i)
{
    // The 1 + 2.35 px equal half the pitch. For track 0, segment 0 gives y 101.65, cut to 101, and
    // segment 9 gives 41.35, cut to 41.
    return { (int) (41.5f * (float) t + 20.75f), (int) (38.0f + 67.0f - 6.7f * (float) (i + 1) + 1.0f + 2.35f) };
}
} // namespace

TEST (TrackStrip, TheButtonUnderTheMouse)
{
    StripRig rig;
    // An assertion, since the x values below rest on this width: 332 / 8 = 41.5 puts the border
    // between tracks 3 and 4 at x 166. Positions outside the strip clamp to the first or last
    // track.
    ASSERT_EQ (rig.strip().getBounds(), juce::Rectangle<int> (1040, 536, 332, 108));
    const struct
    {
        int x, track;
    } cases[] = { { -5, 0 }, { 0, 0 }, { 41, 0 }, { 42, 1 }, { 165, 3 }, { 166, 4 }, { 331, 7 }, { 400, 7 } };
    for (const auto& c : cases)
        EXPECT_EQ (rig.strip().trackAt (c.x), c.track) << "x " << c.x;

    rig.root->updateHelp (&rig.strip());
    EXPECT_TRUE (rig.root->helpText.startsWith ("Track buttons: click to select a track and hear it."));

    rig.strip().setSize (1, 108); // too narrow to divide: counts as one pixel
    EXPECT_EQ (rig.strip().trackAt (0), 0);
    EXPECT_EQ (rig.strip().trackAt (1), 7);
}

TEST (TrackStrip, RightClickOrTheMuteLatchMutesAndUnmutes)
{
    StripRig rig;
    auto& ctx = rig.ctx();

    rig.click (3, bxtest::rightButton);
    EXPECT_TRUE (rig.muted (3));
    EXPECT_EQ (ctx.message, "Track 4 muted");
    EXPECT_TRUE (rig.strip().shownMuted[3]) << "shown at once";
    rig.click (3, bxtest::rightButton);
    EXPECT_FALSE (rig.muted (3));
    EXPECT_EQ (ctx.message, "Track 4 unmuted");

    // The latch stays on after a click, so the second left click unmutes the same track.
    ctx.muteMode = true;
    rig.click (6, bxtest::leftButton);
    EXPECT_TRUE (rig.muted (6));
    EXPECT_EQ (ctx.message, "Track 7 muted");
    rig.click (6, bxtest::leftButton);
    EXPECT_FALSE (rig.muted (6));

    // Muting neither selects nor auditions.
    EXPECT_EQ (rig.engine().selectedTrack.load(), 0);
    EXPECT_EQ (rig.engine().padTriggerBits.load(), 0);
    EXPECT_EQ (rig.changes, 0);
}

TEST (TrackStrip, ALeftClickSelectsAndAuditionsEvenTheSelectedTrack)
{
    StripRig rig;
    auto& ctx = rig.ctx();
    ctx.pickedStep = 5;

    rig.click (2, bxtest::leftButton);
    EXPECT_EQ (rig.engine().selectedTrack.load(), 2);
    EXPECT_EQ (ctx.lastSelectedTrack, 2);
    EXPECT_EQ (ctx.pickedStep, -1) << "another track drops the pick";
    EXPECT_EQ (rig.engine().padTriggerBits.load(), 1 << 2);
    EXPECT_EQ (rig.changes, 1);
    EXPECT_EQ (rig.strip().shownSelected, 2);

    rig.engine().padTriggerBits.store (1 << 7); // a pending audition of another track stays
    ctx.pickedStep = 9;
    rig.click (2, bxtest::leftButton);
    // The new bit joins those already waiting: 128 | 4 = 132. A plain store would lose the hit
    // pending for track 7.
    EXPECT_EQ (rig.engine().padTriggerBits.load(), (1 << 7) | (1 << 2)) << "heard again";
    EXPECT_EQ (ctx.pickedStep, 9) << "the same track keeps its pick";
    EXPECT_EQ (rig.changes, 2);
    EXPECT_FALSE (rig.muted (2));
}

TEST (TrackStrip, MeterSegmentsFollowTheLevelInDecibels)
{
    // Ten segments span -48 to 0 dB, 4.8 dB apiece: -9.6 dB lies 38.4 dB above the floor, which
    // makes 8. Zero, negative and NaN levels have no finite logarithm and must light nothing;
    // infinity must stop at ten.
    const struct
    {
        float level;
        int segments;
    } cases[] = {
        { 0.0f, 0 },
        { -1.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { levelAt (-70.0f), 0 },
        { levelAt (-48.0f), 0 },
        { levelAt (-24.0f), 5 },
        { levelAt (-9.6f), 8 },
        { levelAt (-4.8f), 9 },
        { 1.0f, 10 },
        { levelAt (12.0f), 10 },
        { std::numeric_limits<float>::infinity(), 10 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bxui::TrackStrip::segmentsFor (c.level), c.segments) << "level " << c.level;
}

TEST (TrackStrip, MetersDrawTheirSegmentsInTheLevelColours)
{
    StripRig rig;
    const juce::Colour unlit (0xff25262a);
    rig.engine().trackLevels[0].store (levelAt (-48.0f));
    rig.engine().trackLevels[1].store (levelAt (-9.6f));
    rig.engine().trackLevels[2].store (1.0f);
    rig.strip().refresh();
    EXPECT_EQ (rig.strip().shownSegments[1], 8);

    const auto image = bxtest::snapshot (rig.strip());
    bxtest::keepShot (image, "strip-meters");
    const auto at = [&image] (int t, int i) {
        const auto p = segmentCentre (t, i);
        return image.getPixelAt (p.x, p.y);
    };
    for (int i = 0; i < bxui::TrackStrip::kSegments; ++i)
        EXPECT_EQ (at (0, i), unlit) << "-48 dB, segment " << i;

    EXPECT_EQ (at (1, 0), bxui::colours::accent);
    EXPECT_EQ (at (1, 6), bxui::colours::accent);
    EXPECT_EQ (at (1, 7), bxui::colours::lock) << "-9.6 dB: the top one of eight";
    EXPECT_EQ (at (1, 8), unlit);

    // Segment 8 has the lock colour here without being the top lit one, so the colour goes with
    // the position, not with the peak.
    EXPECT_EQ (at (2, 6), bxui::colours::accent);
    EXPECT_EQ (at (2, 8), bxui::colours::lock);
    EXPECT_EQ (at (2, 9), bxui::colours::red) << "0 dB: all ten, the top one red";
}

TEST (TrackStrip, TheStatusLightShowsMuteFlashAndSelection)
{
    StripRig rig;
    auto& strip = rig.strip();
    // Paints the strip anew on every call, so it can be used before and after a refresh(). For
    // track 1 the x is 62.25, cut to 62.
    const auto lightAt = [&strip] (int t) {
        // Middle of the light, (x + bw / 4, 5, bw / 2, 4).
        return bxtest::snapshot (strip).getPixelAt ((int) (41.5f * (float) t + 4.0f + 16.75f), 7);
    };

    EXPECT_EQ (lightAt (0), bxui::colours::accent) << "selected";
    EXPECT_EQ (lightAt (1), juce::Colour (0xff0a0a0b));

    rig.processor.setGlobalParameter (bx::GlobalParam::mute1 + 1, 1.0f);
    // A higher count stands for a hit: refresh() notices that it differs from the count seen last
    // and sets the flash to 1.
    rig.engine().triggerCounts[4].fetch_add (1);
    strip.refresh();
    EXPECT_EQ (lightAt (1), bxui::colours::red) << "muted";
    EXPECT_FLOAT_EQ (strip.flash[4], 1.0f);
    EXPECT_EQ (lightAt (4), bxui::colours::accent.interpolatedWith (bxui::colours::white, 0.6f)) << "a fresh hit";

    // The flash fades by 0.7 a tick and is gone below 0.03; a new hit lights it again.
    float expected = 1.0f;
    int ticks = 0;
    // 0.7 to the 9th power is about 0.040 and still shows; the 10th gives about 0.028, which
    // becomes exactly 0 and ends the loop.
    while (strip.flash[4] > 0.0f)
    {
        strip.refresh();
        expected *= 0.7f;
        ++ticks;
        EXPECT_FLOAT_EQ (strip.flash[4], expected < 0.03f ? 0.0f : expected);
    }
    EXPECT_EQ (ticks, 10);
    EXPECT_EQ (lightAt (4), juce::Colour (0xff0a0a0b));
    rig.engine().triggerCounts[4].fetch_add (1);
    strip.refresh();
    EXPECT_FLOAT_EQ (strip.flash[4], 1.0f);
}

TEST (TrackStrip, HitsBeforeTheEditorOpenedDoNotFlash)
{
    TorvinDrumsProcessor processor;
    // The count has to be set before Root is built, because the strip takes its starting counts
    // then; starting from 0 would make the old hits flash. StripRig won't do, as its root exists
    // before a test body runs.
    processor.engine.triggerCounts[3].store (17);
    bxui::Root root (processor);
    EXPECT_EQ (root.strip.seenTriggers[3], 17);
    EXPECT_FLOAT_EQ (root.strip.flash[3], 0.0f);
}
