// The track columns: their places and bindings, the ALT hand-over of the MODEL knob, the tile's
// flash, mute and locked-model display, clicks, and the instrument icons.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/TrackColumn.h"
#include "model/Instruments.h"
#include "model/Params.h"

namespace
{
using bxui::TrackColumn;
namespace TrackParam = bx::TrackParam;

// Drives the eight track columns through the whole faceplate and checks what they store and what
// they paint. A test writes parameters, selection, trigger counts or context fields, calls tick()
// so the root refreshes its children, then reads the cached state of tiles, knobs and bindings.
// Where appearance matters it takes a snapshot after that tick, and the helpers here reduce the
// pixels to counts. Colours are compared channel by channel with a tolerance that leaves alpha
// out, so countNear() tests alpha itself. Positions inside a tile or column are local to that
// component, which is why the same icon rectangle serves every track.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Opaque-ish pixels of image inside area that lie near colour.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int n = 0;
    // getRight() and getBottom() lie one past the last pixel, so a 36 x 28 area visits exactly
    // 1008 pixels.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The alpha test keeps transparent and faint edge pixels out of the count. With a
            // tolerance of 255 every colour matches and alpha alone decides.
            n += p.getAlpha() > 200 && near (p, colour, tolerance) ? 1 : 0;
        }
    return n;
}

// Columns of area holding a pixel brighter than the tile's face.
int inkColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.25f)
            {
                ++n;
                // One bright pixel settles a column, so the result measures how wide a text
                // spreads, not how heavy its strokes are.
                break;
            }
    return n;
}

// Adds shorthands to the faceplate rig. The references from column() and tile() point into the
// current root, so they must be fetched again once root is replaced.
struct ColumnRig : bxtest::FaceplateRig
{
    TrackColumn& column (int t) { return *root->columns[t]; }
    bxui::Tile& tile (int t) { return column (t).tile; }
    // Calls the refresh directly, so a test decides exactly how many steps a fade takes between
    // two checks.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            root->refreshAll();
    }
    // Hands press and release straight to c at one and the same point, so no drag is involved.
    // Since no hit test is made, c gets the click even where a child might cover the point.
    void click (juce::Component& c, juce::Point<float> at)
    {
        c.mouseDown (bxtest::mouseAt (c, at, bxtest::leftButton, at));
        c.mouseUp (bxtest::mouseAt (c, at, bxtest::leftButton, at));
    }
};
} // namespace

TEST (TrackColumn, EightColumnsInPlaceWithTheirChildren)
{
    ColumnRig rig;
    // Has to stop the test on failure, because the loops below index columns 0 to 7.
    ASSERT_EQ (rig.root->columns.size(), 8);
    for (int t = 0; t < 8; ++t)
    {
        auto& column = rig.column (t);
        // Columns are 168 wide and follow each other without gaps: track 3 starts at 28 + 504 =
        // 532, and the last one ends at 28 + 1344 = 1372.
        EXPECT_EQ (column.getBounds(), juce::Rectangle<int> (28 + 168 * t, 52, 168, 388)) << "column " << t;
        EXPECT_EQ (column.getParentComponent(), rig.root.get());
        EXPECT_TRUE (column.isVisible());
        EXPECT_EQ (column.track, t);
        EXPECT_EQ (column.modelKnob->getBounds(), juce::Rectangle<int> (12, 2, 64, 60));
        EXPECT_EQ (column.tile.getBounds(), juce::Rectangle<int> (82, 6, 78, 50));
        EXPECT_EQ (column.modelKnob->style, bxui::Knob::trackColumn);
        ASSERT_EQ (column.knobs.size(), 10);
    }
    // Stacked right above the display, in track order.
    EXPECT_EQ (rig.root->getIndexOfChildComponent (&rig.column (0)), rig.root->getIndexOfChildComponent (&rig.root->lcd) + 1);
    // Together with the check before it this pins both ends of the run: seven places apart leaves
    // room for just the six columns between.
    EXPECT_EQ (rig.root->getIndexOfChildComponent (&rig.column (7)), rig.root->getIndexOfChildComponent (&rig.column (0)) + 7);

    struct Case
    {
        // Position in the column's knobs array, not a parameter number; knobParams translates one
        // into the other.
        int knob;
        const char* id;
        juce::Rectangle<int> bounds;
        const char* caption; // with Kick Analog on track 1
    };
    // Knobs run left, right, then down: x alternates between 12 and 92 and each row sits 64 lower.
    // The order must match knobParams, since the index picks both the knob and its parameter.
    const Case cases[] = {
        { 0, "a", { 12, 65, 64, 62 }, "PUNCH" },
        { 1, "pitch", { 92, 65, 64, 62 }, "PITCH" },
        { 2, "b", { 12, 129, 64, 62 }, "TONE" },
        { 3, "decay", { 92, 129, 64, 62 }, "DECAY" },
        { 4, "c", { 12, 193, 64, 62 }, "SWEEP" },
        { 5, "lfoamt", { 92, 193, 64, 62 }, "LFO" },
        { 6, "fx1", { 12, 257, 64, 62 }, "FX1" },
        { 7, "fx2", { 92, 257, 64, 62 }, "FX2" },
        { 8, "pan", { 12, 321, 64, 62 }, "PAN" },
        { 9, "vol", { 92, 321, 64, 62 }, "VOLUME" },
    };
    // The captions of the a, b and c knobs depend on the model, so track index 0 needs a known
    // one. No tick follows, so the labels have to be right without a refresh.
    rig.processor.setTrackModel (0, bx::findInstrumentModel ("Kick Analog"));
    for (int t = 0; t < 8; ++t)
        for (const auto& c : cases)
        {
            auto& knob = *rig.column (t).knobs[c.knob];
            const int p = TrackColumn::knobParams[c.knob];
            EXPECT_STREQ (bx::trackParamDescriptor (p).id, c.id);
            EXPECT_EQ (knob.getBounds(), c.bounds) << c.id;
            // The id holds the track and the parameter: 2000 + 100 * track + parameter. The follow
            // id below is 1000 + parameter and is therefore the same on all eight columns.
            EXPECT_EQ (knob.binding.midiId, 2000 + 100 * t + p) << c.id << " on track " << t;
            EXPECT_EQ (knob.binding.midiFollowId, 1000 + p) << c.id;
            if (t == 0)
                EXPECT_EQ (knob.binding.label(), c.caption);
        }
    // Written out as plain numbers, so that a wrong entry in knobParams cannot cancel itself out
    // as it could in the loop: 2000 + 100 + 5 for pitch on track index 1.
    EXPECT_EQ (rig.column (1).knobs[1]->binding.midiId, 2105) << "pitch of track index 1";
    EXPECT_EQ (rig.column (1).knobs[1]->binding.midiFollowId, 1005);
    EXPECT_EQ (rig.column (1).modelKnob->binding.midiId, 2100);
    EXPECT_EQ (rig.column (1).modelKnob->binding.midiFollowId, 1000);
    EXPECT_EQ (rig.column (1).modelKnob->binding.label(), "MODEL");
}

TEST (TrackColumn, KnobsAddressTheirOwnTrackWhateverIsSelected)
{
    ColumnRig rig;
    rig.engine().selectedTrack.store (2);
    rig.tick();
    rig.ctx().pickedStep = 4; // knobs of the selected track would write locks; column 1 is not it

    // Track 2 is the selected one, so its pitch would change if the knob followed the selection
    // instead of its own column.
    const float before = rig.liveTrack (2, TrackParam::pitch);
    rig.column (1).knobs[1]->setValue (7.0f);
    EXPECT_FLOAT_EQ (rig.liveTrack (1, TrackParam::pitch), 7.0f);
    EXPECT_FLOAT_EQ (rig.liveTrack (2, TrackParam::pitch), before);
    // Also sets the baseline for the lock check further down, which expects exactly one lock on
    // this step.
    EXPECT_EQ (rig.projectStep (4).lockCount, 0);

    // The model knob's value is the model index itself as a float, so reading it back goes through
    // rounding.
    rig.column (6).modelKnob->setValue ((float) bx::findInstrumentModel ("FM Bell"));
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (6, TrackParam::inst)), bx::findInstrumentModel ("FM Bell"));
    rig.tick();
    EXPECT_EQ (rig.column (6).knobs[0]->binding.label(), "FM") << "macro captions follow the model";

    // The selected track's own column writes a lock on the picked step.
    rig.column (2).knobs[3]->setValue (0.9f);
    // Must stop the test if the count is wrong, because locks[0] is read next.
    ASSERT_EQ (rig.projectStep (4).lockCount, 1);
    EXPECT_EQ (rig.projectStep (4).locks[0].param, TrackParam::decay);
    EXPECT_TRUE (rig.column (2).knobs[3]->binding.isLocked());
}

TEST (TrackColumn, AltTurnsEveryModelKnobIntoAMutationKnobAndBack)
{
    ColumnRig rig;
    const auto descriptorHelp = juce::String (bx::trackParamDescriptor (TrackParam::inst).help);
    EXPECT_EQ (rig.column (3).modelKnob->getProperties()["help"].toString(), descriptorHelp)
        << "until ALT is first latched the knob keeps its binding's help";

    // The ALT function button latches it; all eight change at the next tick.
    rig.root->buttons.press (bxui::FuncButtons::altButton, bxtest::leftButton);
    // The flag flips with the press itself, while the knobs are rebound only by the tick that
    // follows.
    ASSERT_TRUE (rig.ctx().alt);
    rig.tick();
    for (int t = 0; t < 8; ++t)
    {
        auto& knob = *rig.column (t).modelKnob;
        EXPECT_TRUE (rig.column (t).showingMutation);
        // Mutation is parameter 1, right after the model at 0: track 5 moves from 2500 to 2501 and
        // the follow id from 1000 to 1001.
        EXPECT_EQ (knob.binding.midiId, 2000 + 100 * t + 1);
        EXPECT_EQ (knob.binding.midiFollowId, 1001);
        EXPECT_EQ (knob.binding.label(), "MUTATION");
        // The range has to change along with the id: 11 is the top mutation, while the model
        // binding goes up to 49.
        EXPECT_FLOAT_EQ (knob.binding.maxValue, 11.0f);
        EXPECT_EQ (knob.shownLabel, "MUTATION") << "redrawn at the same tick";
        EXPECT_EQ (knob.getProperties()["help"].toString(), juce::String (TrackColumn::mutationHelp));
    }
    // Kept to prove that turning the knob in ALT mode writes the mutation and leaves the model
    // alone.
    const float model = rig.liveTrack (5, TrackParam::inst);
    rig.column (5).modelKnob->setValue (3.0f);
    EXPECT_FLOAT_EQ (rig.liveTrack (5, TrackParam::mut), 3.0f);
    EXPECT_FLOAT_EQ (rig.liveTrack (5, TrackParam::inst), model);
    rig.tick();
    // The tile shows the new mutation only after a refresh, hence the tick between writing and
    // checking.
    EXPECT_EQ (rig.tile (5).shownMutation, 3);

    rig.root->buttons.press (bxui::FuncButtons::altButton, bxtest::leftButton);
    ASSERT_FALSE (rig.ctx().alt);
    rig.tick();
    for (int t = 0; t < 8; ++t)
    {
        auto& knob = *rig.column (t).modelKnob;
        EXPECT_EQ (knob.binding.midiId, 2000 + 100 * t);
        EXPECT_EQ (knob.binding.midiFollowId, 1000);
        EXPECT_EQ (knob.binding.label(), "MODEL");
        EXPECT_FLOAT_EQ (knob.binding.maxValue, 49.0f);
        // After the hand-back the text comes from modelHelp, not from the parameter descriptor
        // that supplied it before the first latch.
        EXPECT_EQ (knob.getProperties()["help"].toString(), juce::String (TrackColumn::modelHelp));
    }
    rig.column (5).modelKnob->setValue (2.0f);
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (5, TrackParam::inst)), 2);
    // The mutation set under ALT is still 3: the hand-over changes which parameter the knob
    // addresses, never the values.
    EXPECT_FLOAT_EQ (rig.liveTrack (5, TrackParam::mut), 3.0f);
}

TEST (TrackColumn, ATriggerFlashesTheIconAndFadesInTwelveTicks)
{
    ColumnRig rig;
    rig.processor.setTrackModel (2, bx::findInstrumentModel ("Kick Analog")); // a solid dot to sample
    auto& tile = rig.tile (2);
    rig.tick();
    EXPECT_EQ (tile.flash, 0.0f);

    // The tile's icon area in tile coordinates, the same rectangle the corner text check draws its
    // icons into.
    const juce::Rectangle<int> icon (21, 5, 36, 28);
    // A full flash mixes the accent 80 percent of the way to white.
    const auto flashed = bxui::colours::accent.interpolatedWith (bxui::colours::white, 0.8f);
    EXPECT_EQ (countNear (bxtest::snapshot (tile), icon, flashed, 12), 0);

    // Raising the counter is all it takes to stand in for a hit; the tile lights up because the
    // count changed since the last refresh.
    rig.engine().triggerCounts[2].fetch_add (1);
    rig.tick();
    EXPECT_FLOAT_EQ (tile.flash, 1.0f);
    EXPECT_EQ (rig.tile (3).flash, 0.0f) << "only the track that played";
    const auto bright = bxtest::snapshot (tile);
    bxtest::keepShot (tile.createComponentSnapshot (tile.getLocalBounds(), true, 4.0f), "tile-flash");
    EXPECT_GT (countNear (bright, icon, flashed, 12), 10) << "the icon jumps to almost white";
    // The accent must be gone altogether, which shows that the icon is recoloured and not merely
    // given a bright highlight.
    EXPECT_EQ (countNear (bright, icon, bxui::colours::accent, 12), 0);

    // The tick that sees the hit sets the flash to 1 without fading it; each later tick multiplies
    // it by 0.72. After 11 of them it is about 0.0270, still above the 0.02 cut-off, and the 12th
    // would give about 0.0194.
    float expected = 1.0f;
    for (int k = 1; k <= 11; ++k)
    {
        rig.tick();
        expected *= 0.72f;
        EXPECT_NEAR (tile.flash, expected, 1.0e-5f) << "tick " << k;
    }
    EXPECT_GT (tile.flash, 0.02f);
    rig.tick();
    // An exact comparison is right here, since the value is set to zero below the cut-off and does
    // not just become small.
    EXPECT_EQ (tile.flash, 0.0f) << "0.72 to the 12th is below 0.02";
    EXPECT_GT (countNear (bxtest::snapshot (tile), icon, bxui::colours::accent, 12), 10) << "back to the plain colour";

    // Hits played while the editor was closed do not flash when it opens.
    rig.root.reset();
    // The counts live in the engine and outlive the editor. Each track gets a different amount, 5
    // to 12, so no single assumed starting count could fit them all.
    for (int t = 0; t < 8; ++t)
        rig.engine().triggerCounts[t].fetch_add (5 + t);
    // The new tiles must take the current counts as their starting point. The old tile reference
    // went with the old root, so the lines below ask the rig again.
    rig.root = std::make_unique<bxui::Root> (rig.processor);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (rig.tile (t).flash, 0.0f) << "track " << t;

    // Triggers on consecutive ticks keep it lit.
    rig.engine().triggerCounts[2].fetch_add (1);
    rig.tick();
    rig.engine().triggerCounts[2].fetch_add (1);
    rig.tick();
    EXPECT_FLOAT_EQ (rig.tile (2).flash, 1.0f);
}

TEST (TrackColumn, AMutedTrackShowsMuteAndADimIcon)
{
    ColumnRig rig;
    // Both tracks get the same model, so the mute is what makes their icons differ; track 3 is the
    // unmuted control.
    for (int t : { 3, 4 })
        rig.processor.setTrackModel (t, bx::findInstrumentModel ("Kick Analog"));
    // The mute parameters follow each other in track order, so mute1 + 4 belongs to track index 4.
    rig.processor.setGlobalParameter (bx::GlobalParam::mute1 + 4, 1.0f);
    rig.tick();
    EXPECT_TRUE (rig.tile (4).shownMuted);
    EXPECT_FALSE (rig.tile (3).shownMuted);

    const juce::Rectangle<int> icon (21, 5, 36, 28), name (2, 34, 74, 12), corner (47, 4, 26, 10);
    const auto muted = bxtest::snapshot (rig.tile (4));
    const auto live = bxtest::snapshot (rig.tile (3));
    bxtest::keepShot (rig.column (4).createComponentSnapshot (rig.column (4).getLocalBounds(), true, 2.0f), "column-muted");

    // The tolerance is wider here than in the checks for presence: to prove the accent absent,
    // colours merely close to it must not turn up either.
    EXPECT_EQ (countNear (muted, icon, bxui::colours::accent, 30), 0);
    EXPECT_GT (countNear (muted, icon, bxui::colours::textDim, 12), 10);
    EXPECT_GT (countNear (live, icon, bxui::colours::accent, 12), 10);
    EXPECT_EQ (countNear (muted, name, bxui::colours::text, 12), 0) << "the name dims too";
    EXPECT_GT (countNear (live, name, bxui::colours::text, 12), 10);
    // Both corners hold some text, so presence alone would prove nothing. The longer word must
    // cover at least seven more pixel columns than the mutation label.
    EXPECT_GT (inkColumns (muted, corner), inkColumns (live, corner) + 6) << "MUTE in place of M1";

    rig.processor.setGlobalParameter (bx::GlobalParam::mute1 + 4, 0.0f);
    rig.tick();
    EXPECT_FALSE (rig.tile (4).shownMuted);
}

TEST (TrackColumn, ThePickedStepShowsItsLockedModel)
{
    ColumnRig rig;
    const int input = bx::findInstrumentModel ("Audio Input");
    rig.engine().selectedTrack.store (3);
    rig.tick();
    auto& step = rig.projectStep (9);
    // The model lock sits in the second slot on purpose, so the tile has to search the locks by
    // parameter and cannot rely on the first one.
    step.lockCount = 2;
    step.locks[0] = { (uint8_t) TrackParam::mut, 6.0f };
    step.locks[1] = { (uint8_t) TrackParam::inst, (float) input };
    rig.ctx().pickedStep = 9;
    rig.tick();

    const int live3 = juce::roundToInt (rig.liveTrack (3, TrackParam::inst));
    // If the live model were already the locked one, the checks below could not tell the two
    // apart.
    ASSERT_NE (live3, input);
    EXPECT_EQ (rig.tile (3).shownModel, input);
    EXPECT_EQ (rig.tile (3).shownMutation, 6);
    // The pick concerns the selected track alone, so these tiles must go on showing their own live
    // models.
    for (int t : { 0, 2, 4, 7 })
        EXPECT_EQ (rig.tile (t).shownModel, juce::roundToInt (rig.liveTrack (t, TrackParam::inst))) << "track " << t;

    // The same lock on an unpicked step changes nothing; releasing the pick shows the live model.
    rig.ctx().pickedStep = 10;
    rig.tick();
    EXPECT_EQ (rig.tile (3).shownModel, live3);
    rig.ctx().pickedStep = 9;
    rig.tick();
    EXPECT_EQ (rig.tile (3).shownModel, input);
    rig.ctx().pickedStep = -1;
    rig.tick();
    EXPECT_EQ (rig.tile (3).shownModel, live3);
}

TEST (TrackColumn, TileClicksOpenTheSoundPageAndTheBackgroundOnlySelects)
{
    ColumnRig rig;
    auto& ctx = rig.ctx();
    rig.tick();
    EXPECT_TRUE (rig.column (0).isSelected);

    ctx.pickedStep = 5;
    // The point lies inside the icon area. One click selects the track, opens page 0 and drops the
    // picked step.
    rig.click (rig.tile (5), { 30.0f, 20.0f });
    EXPECT_EQ (rig.engine().selectedTrack.load(), 5);
    EXPECT_EQ (ctx.openPage, 0);
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_TRUE (rig.column (5).isSelected) << "the click refreshes at once";
    EXPECT_FALSE (rig.column (0).isSelected);
    EXPECT_TRUE (rig.tile (5).shownSelected);

    rig.click (rig.tile (5), { 30.0f, 20.0f });
    EXPECT_EQ (ctx.openPage, -1) << "the selected track's tile closes its open page";

    // An open page other than 0 makes it visible if a background click closed the page or switched
    // it to the sound page.
    rig.root->showPage (2);
    ctx.pickedStep = 3;
    // x = 80 falls in the gap between the model knob, which ends at 76, and the tile, which starts
    // at 82.
    rig.click (rig.column (6), { 80.0f, 3.0f });
    EXPECT_EQ (rig.engine().selectedTrack.load(), 6);
    EXPECT_EQ (ctx.lastSelectedTrack, 6);
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (ctx.openPage, 2) << "no page opens or closes";
    // The click before cleared the pick, so it is set again to show that only a change of track
    // drops it.
    ctx.pickedStep = 3;
    rig.click (rig.column (6), { 80.0f, 3.0f });
    EXPECT_EQ (ctx.pickedStep, 3) << "clicking the selected column keeps the pick";

    rig.tick();
    const auto selected = bxtest::snapshot (rig.column (6));
    const auto other = bxtest::snapshot (rig.column (5));
    EXPECT_EQ (selected.getPixelAt (80, 1), bxui::colours::accent) << "the selection bar";
    // The bar stops short of the column's edge, and the column paints no background of its own
    // there.
    EXPECT_EQ (selected.getPixelAt (5, 1).getAlpha(), 0);
    EXPECT_EQ (other.getPixelAt (80, 1).getAlpha(), 0);
    // A strip two pixels wide at the tile's left edge, clear of the icon and texts. The wide
    // tolerance admits outline pixels that are blended with the face.
    EXPECT_GT (countNear (bxtest::snapshot (rig.tile (6)), { 1, 20, 2, 10 }, bxui::colours::accent, 40), 0)
        << "the selected tile's accent outline";
}

TEST (TrackColumn, EveryIconDrawsInsideItsAreaAndEachRoleHasItsOwn)
{
    // The first entry is the tile's real icon size, and the later comparisons rely on it being
    // first. The others cover a four times larger area, a wide one, a tall one and a small one.
    const juce::Point<float> sizes[] = { { 36, 28 }, { 144, 112 }, { 72, 28 }, { 28, 56 }, { 24, 20 } };
    std::vector<juce::Image> atFaceplateSize;
    // Runs from -1 to two past the last role, so numbers outside the range are drawn on both sides
    // as well.
    for (const auto size : sizes)
        for (int role = -1; role <= bx::kNumInstrumentRoles + 1; ++role)
        {
            // The border gives strokes that leave the area somewhere to land; without it they
            // would be clipped and go unnoticed.
            const int margin = 12;
            juce::Image image (juce::Image::ARGB, (int) size.x + 2 * margin, (int) size.y + 2 * margin, true);
            const juce::Rectangle<float> area ((float) margin, (float) margin, size.x, size.y);
            {
                juce::Graphics g (image);
                bxui::drawInstrumentIcon (g, role, area, juce::Colours::white);
            }
            int inside = 0, outside = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    if (image.getPixelAt (x, y).getAlpha() == 0)
                        continue;
                    // Tests the pixel's centre: with the area starting at 12, pixel 11 has its
                    // centre at 11.5 and is outside, pixel 12 at 12.5 is inside.
                    if (area.contains ((float) x + 0.5f, (float) y + 0.5f))
                        ++inside;
                    else
                        ++outside;
                }
            EXPECT_EQ (outside, 0) << "role " << role << " at " << size.x << " x " << size.y;
            EXPECT_GT (inside, 40) << "role " << role << " draws something";
            // Roles are pushed in ascending order starting at -1, so role r ends up at index r +
            // 1.
            if (size == sizes[0])
                atFaceplateSize.push_back (image);
        }

    // Compares pixel by pixel with no tolerance. The loops use a's size, so both images must be
    // equally large, which holds for all those collected above.
    const auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // atFaceplateSize[i] is role i - 1.
    for (int a = 0; a < bx::kNumInstrumentRoles; ++a)
        for (int b = a + 1; b < bx::kNumInstrumentRoles; ++b)
            EXPECT_FALSE (same (atFaceplateSize[(size_t) a + 1], atFaceplateSize[(size_t) b + 1])) << "roles " << a << " and " << b;
    const auto perc = atFaceplateSize[(size_t) bx::InstrumentRole::Perc + 1];
    EXPECT_TRUE (same (atFaceplateSize[0], perc)) << "an unknown role draws the percussion icon";
    // The last image is the role furthest past the range, the first one is role -1; both must fall
    // back to percussion.
    EXPECT_TRUE (same (atFaceplateSize.back(), perc));

    // On the tile, no icon touches the corner texts ("8" on the left, "MUTE" or "M12" on the right).
    juce::Image texts (juce::Image::ARGB, 78, 50, true);
    {
        juce::Graphics g (texts);
        g.setColour (juce::Colours::white);
        g.setFont (bxui::fontOptions (8.5f, true));
        g.drawText ("8", juce::Rectangle<float> (5.0f, 4.0f, 12.0f, 10.0f), juce::Justification::centredLeft, false);
        // Both right-hand texts go into the one image on top of each other, so a single overlap
        // test covers whichever of them the tile shows.
        g.drawText ("MUTE", juce::Rectangle<float> (47.0f, 4.0f, 26.0f, 10.0f), juce::Justification::centredRight, false);
        g.drawText ("M12", juce::Rectangle<float> (47.0f, 4.0f, 26.0f, 10.0f), juce::Justification::centredRight, false);
    }
    for (int role = 0; role < bx::kNumInstrumentRoles; ++role)
    {
        juce::Image icon (juce::Image::ARGB, 78, 50, true);
        {
            juce::Graphics g (icon);
            bxui::drawInstrumentIcon (g, role, { 21.0f, 5.0f, 36.0f, 28.0f }, juce::Colours::white);
        }
        int overlap = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 78; ++x)
                overlap += icon.getPixelAt (x, y).getAlpha() > 0 && texts.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ (overlap, 0) << "role " << role << " runs into the tile's corner texts";
    }

    // Nothing for an empty area.
    juce::Image blank (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (blank);
        for (int role = 0; role < bx::kNumInstrumentRoles; ++role)
            bxui::drawInstrumentIcon (g, role, { 10.0f, 10.0f, 0.0f, 0.0f }, juce::Colours::white);
    }
    // With tolerance 255 the colour no longer matters: any pixel with an alpha above 200 would be
    // counted.
    EXPECT_EQ (countNear (blank, blank.getBounds(), juce::Colours::white, 255), 0);
}

// Pictures to look at, with KELVANE_SHOTS set: every role's icon at four times the tile's size,
// every role on a tile, and the whole faceplate.
TEST (TrackColumn, Pictures)
{
    if (std::getenv ("KELVANE_SHOTS") == nullptr)
        GTEST_SKIP() << "KELVANE_SHOTS not set";

    // Row one: each icon in the tile's icon area, drawn four times larger; row two: drawn at its
    // real size, then its pixels magnified four times.
    const int cell = 170;
    // Indexed by role, so the order must follow the role numbers and there must be an entry for
    // each role drawn.
    static const char* names[] = { "kick", "snare", "hat", "cymbal", "tom", "clap", "perc", "bass", "chord", "sample", "input" };
    juce::Image sheet (juce::Image::ARGB, cell * 6, 2 * 2 * 150, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (bxui::colours::field);
        for (int role = 0; role < bx::kNumInstrumentRoles; ++role)
        {
            // Six cells to a row and 300 pixels per row: role 7 lands at left 170, top 300.
            const int left = cell * (role % 6), top = 300 * (role / 6);
            {
                juce::Graphics::ScopedSaveState state (g);
                // Scaling comes first, so the offset stays in sheet pixels and is not multiplied
                // by four. The saved state ends with this block, which keeps the transform away
                // from the picture and caption below.
                g.addTransform (juce::AffineTransform::scale (4.0f).translated ((float) left + 13.0f, (float) top + 10.0f));
                bxui::drawInstrumentIcon (g, role, { 0.0f, 0.0f, 36.0f, 28.0f }, bxui::colours::accent);
            }
            juce::Image real (juce::Image::ARGB, 36, 28, true);
            {
                juce::Graphics r (real);
                r.fillAll (bxui::colours::field);
                bxui::drawInstrumentIcon (r, role, { 0.0f, 0.0f, 36.0f, 28.0f }, bxui::colours::accent);
            }
            // Low quality resampling keeps the enlarged pixels blocky, so the sheet shows what the
            // icon looks like at its real size.
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImage (real, left + 13, top + 135, 144, 112, 0, 0, 36, 28);
            g.setColour (bxui::colours::textDim);
            g.setFont (bxui::fontOptions (12.0f, true));
            g.drawText (names[role], left, top + 250, cell, 18, juce::Justification::centred);
        }
    }
    bxtest::keepShot (sheet, "icons-4x");

    // One model of each role on the eight columns (and the rest on a second picture).
    ColumnRig rig;
    // The first eight fill the columns at once; the last four are taken by index 8 + t for the
    // second picture.
    const char* models[] = { "Kick Analog", "Snare Analog", "Hat Analog", "Cymbal Analog", "Tom Analog", "Clap Analog",
                             "Cowbell", "Bass Analog", "Chords", "Sampler", "Audio Input", "Perc Hybrid" };
    for (int t = 0; t < 8; ++t)
        rig.processor.setTrackModel (t, bx::findInstrumentModel (models[t]));
    // Three states go into one picture: column 6 muted, column 1 flashing and column 2 selected.
    // One tick brings them all in.
    rig.processor.setGlobalParameter (bx::GlobalParam::mute1 + 6, 1.0f);
    rig.engine().triggerCounts[1].fetch_add (1);
    rig.engine().selectedTrack.store (2);
    rig.tick();
    bxtest::keepShot (bxtest::snapshot (*rig.root), "faceplate-columns");
    // Exactly the eight columns: they start at 28, 52 and are 8 * 168 = 1344 wide.
    bxtest::keepShot (rig.root->createComponentSnapshot ({ 28, 52, 1344, 388 }, true, 2.0f), "columns-2x");

    for (int t = 0; t < 4; ++t)
        rig.processor.setTrackModel (t, bx::findInstrumentModel (models[8 + t]));
    rig.processor.setGlobalParameter (bx::GlobalParam::mute1 + 6, 0.0f);
    rig.tick();
    // Four tiles side by side at four times their size, each 312 x 200 pixels.
    juce::Image tiles (juce::Image::ARGB, 4 * 78 * 4, 50 * 4, true);
    {
        juce::Graphics g (tiles);
        for (int t = 0; t < 4; ++t)
            g.drawImageAt (rig.tile (t).createComponentSnapshot (rig.tile (t).getLocalBounds(), true, 4.0f), t * 78 * 4, 0);
    }
    bxtest::keepShot (tiles, "tiles-4x");

    // The longest captions and names, ALT latched, a step picked that locks another model.
    const char* wide[] = { "Drum Modal", "FM Cymbal", "WT Drone", "Perc Hybrid", "Snare Modal", "Noise Sweep", "Stretch", "HH Glitch" };
    for (int t = 0; t < 8; ++t)
        rig.processor.setTrackModel (t, bx::findInstrumentModel (wide[t]));
    // Sets the latch directly instead of pressing the button; the tick below makes the columns
    // follow.
    rig.ctx().alt = true;
    rig.projectStep (0).lockCount = 1;
    // Track index 2 is still selected from above, so its tile shows this locked model in place of
    // WT Drone.
    rig.projectStep (0).locks[0] = { (uint8_t) TrackParam::inst, (float) bx::findInstrumentModel ("Cymbal Analog") };
    rig.ctx().pickedStep = 0;
    rig.tick();
    bxtest::keepShot (rig.root->createComponentSnapshot ({ 28, 52, 1344, 388 }, true, 2.0f), "columns-alt-2x");
}
