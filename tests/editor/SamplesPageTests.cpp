// The samples page: its controls, the pool grid's cells, selection, marks and double-click, the
// waveform of the selected slot, LOAD... through the dialog's completion (into the slot selected
// at the click), import errors, CLEAR, the instrument buttons, the sampling buttons, and how it
// looks over the faceplate.

#include "EditorRig.h"
#include "support/Display.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/PageViews.h"
#include "editor/pages/PoolView.h"
#include "editor/pages/SamplesPage.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/PoolTestSupport.h"

#include <cmath>
#include <memory>

namespace TP = bx::TrackParam;

namespace
{
// The index into root->overlay.pages, used both to open the page and to fetch it, so the two
// cannot drift apart.
constexpr int samplesPage = 5;
// The page's origin in the root: the page host at (20, 46), the page at (10, 40) inside it.
const juce::Point<int> pageOrigin { 30, 86 };
// Relative to the page, not the root. The clicks and expected cells below derive from this size,
// so a change in the view's layout has to be made here too; the first test checks that the two
// agree.
const juce::Rectangle<int> poolBounds { 8, 22, 884, 318 };

// Children after the pool view and the waveform.
enum Button
{
    // The values index page().children directly: 0 is the pool view and 1 the waveform, so the
    // buttons run from 2 to resample at 8, giving nine children. A control added to the page in
    // between shifts what follows, and this order has to follow it.
    load = 2,
    clear,
    sampler,
    slicer,
    stretch,
    sampleInput,
    resample
};

// Builds a decaying sine without touching a file. The level falls from 0.8 towards 0.8 * exp(-4),
// about 0.015, whatever the length, so short and long samples have the same outline. The default
// 4410 frames last 0.1 s at 44.1 kHz.
std::shared_ptr<bx::SampleData> makeSample (const juce::String& name, int length = 4410)
{
    auto s = std::make_shared<bx::SampleData>();
    s->name = name;
    s->sampleRate = 44100.0;
    s->samples.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
        s->samples[(size_t) i] = 0.8f * std::exp (-4.0f * (float) i / (float) length) * std::sin ((float) i * 0.07f);
    // Slices come from the audio, so this has to follow the loop that fills it.
    s->detectSlices();
    return s;
}

// The faceplate with the samples page open.
struct SamplesRig : bxtest::FaceplateRig
{
    // The page is opened and then refreshed by hand, because its views take their contents at a
    // refresh and the tests do not wait for a timer tick.
    SamplesRig()
    {
        root->showPage (samplesPage);
        page().refresh();
    }

    // Looked up through the root on each call, as are the pool, the waveform and the buttons
    // below. None of these may be called between root.reset() and the creation of a new root.
    bxui::SamplesPage& page() { return *dynamic_cast<bxui::SamplesPage*> (root->overlay.pages[samplesPage]); }
    bxui::PoolView& pool() { return *dynamic_cast<bxui::PoolView*> (page().children[0]); }
    bxui::WaveView& wave() { return *dynamic_cast<bxui::WaveView*> (page().children[1]); }
    bxui::Btn& button (Button b) { return *dynamic_cast<bxui::Btn*> (page().children[b]); }

    // Sends a whole click: down with the left button held, then up at the same point with no
    // button held. The point (8, 8) lies inside even the smallest button, which is 70 by 24.
    void press (Button which)
    {
        auto& b = button (which);
        const juce::Point<float> at (8.0f, 8.0f);
        b.mouseDown (bxtest::mouseAt (b, at, bxtest::leftButton, at));
        b.mouseUp (bxtest::mouseAt (b, at, juce::ModifierKeys(), at));
    }
    // The point is in the pool view's own coordinates. Only mouseDown is sent, so the tests that
    // use this also prove that selection does not wait for the button's release.
    void clickPool (juce::Point<int> p, juce::ModifierKeys buttons = bxtest::leftButton)
    {
        pool().mouseDown (bxtest::mouseAt (pool(), p.toFloat(), buttons, p.toFloat()));
    }
    // Aims at the middle of the cell, well away from the gaps: slot 0 has the cell (2, 2, 106, 35)
    // and is clicked at (55, 19).
    void clickSlot (int slot) { clickPool (bxui::PoolView::cellBounds (slot, poolBounds.getWidth(), poolBounds.getHeight()).getCentre()); }
    // Keeps the order in which JUCE reports a double-click: the press that selects the slot comes
    // first, then mouseDoubleClick with a click count of 2.
    void doubleClickSlot (int slot)
    {
        clickSlot (slot);
        const auto at = bxui::PoolView::cellBounds (slot, poolBounds.getWidth(), poolBounds.getHeight()).getCentre().toFloat();
        pool().mouseDoubleClick (bxtest::mouseAt (pool(), at, bxtest::leftButton, at, 2));
    }
    // Stores a plain value, such as slot index 3.0, straight into the flat array, where the
    // parameters of one track lie together: track 2 starts at 2 * kNumTrackParams. The display
    // catches up at the next refresh, which lets a test separate the change from its drawing.
    void setRaw (int track, int param, float value)
    {
        processor.paramValues[(size_t) (track * bx::kNumTrackParams + param)]->store (value);
    }

    // The cell of slot i in root coordinates.
    static juce::Rectangle<int> cellInRoot (int slot)
    {
        // Adds the page's origin and the pool view's place to the cell: slot 0 at (2, 2) becomes
        // (40, 110) in a snapshot of the root.
        return bxui::PoolView::cellBounds (slot, poolBounds.getWidth(), poolBounds.getHeight())
            .translated (pageOrigin.x + poolBounds.getX(), pageOrigin.y + poolBounds.getY());
    }
};

// The slot number's area and the name's area of a cell (root coordinates).
juce::Rectangle<int> numberArea (juce::Rectangle<int> cell) { return { cell.getX() + 6, cell.getY() + 4, 18, cell.getHeight() - 8 }; }
// Begins 2 px after the number area ends, so the two never share a pixel. In a cell 106 px wide it
// spans x from 26 to 100 and leaves 6 px free at the right edge, which the test of long names
// checks.
juce::Rectangle<int> nameArea (juce::Rectangle<int> cell)
{
    return { cell.getX() + 26, cell.getY() + 4, cell.getWidth() - 32, cell.getHeight() - 8 };
}
// Samples the two top rows of the cell without the 8 px next to each corner. For a width of 106
// the strip is 90 px wide and more than 86 matching pixels are needed, so one nearly unbroken line
// passes while a few stray accent pixels do not.
bool outlinedInAccent (const juce::Image& shot, juce::Rectangle<int> cell)
{
    return bxtest::countNear (shot, { cell.getX() + 8, cell.getY(), cell.getWidth() - 16, 2 }, bxui::colours::accent, 30)
           > cell.getWidth() - 20;
}

// Audio and other files for one test, in a folder of its own.
struct AudioFiles
{
    // A failed write is reported here but does not end the test, so later failures about an
    // unreadable file may only be its consequence.
    juce::File wav (const juce::String& name, int frames = 4800)
    {
        const auto file = folder / name;
        EXPECT_TRUE (bxtest::writeToneWav (file, frames));
        return file;
    }
    // The caller picks the name, so the text can carry an audio extension and get as far as the
    // reader before it is refused.
    juce::File text (const juce::String& name)
    {
        const auto file = folder / name;
        file.replaceWithText ("not audio at all");
        return file;
    }

    bxtest::TempFolder folder { "kelvane-samples" };
};
} // namespace

TEST (SamplesPage, ControlsInOrderWithTheirPlacesLabelsAndHelp)
{
    SamplesRig rig;
    auto& page = rig.page();
    // Two views and seven buttons. The count is asserted because the lookups that follow index the
    // children by position.
    ASSERT_EQ (page.children.size(), 9);
    ASSERT_EQ (page.refreshables.size(), 9);
    EXPECT_EQ (rig.pool().getBounds(), poolBounds);
    EXPECT_EQ (rig.pool().getProperties()["help"].toString(), bxui::PoolView::helpText);
    EXPECT_EQ (rig.wave().getBounds(), juce::Rectangle<int> (918, 24, 412, 112));

    const struct
    {
        Button b;
        const char* label;
        juce::Rectangle<int> bounds;
        const char* help;
    } buttons[] = {
        { load, "LOAD...", { 918, 144, 90, 24 }, "Load an audio file (WAV, AIFF, FLAC, OGG, MP3) into this slot." },
        { clear, "CLEAR", { 1014, 144, 70, 24 }, "Empty this slot." },
        { sampler, "SAMPLER", { 918, 198, 90, 24 }, "One-shot / pitched playback with START, LENGTH and LO-FI macros." },
        { slicer, "SLICER", { 1014, 198, 90, 24 }, "Chops the sample at its transients; SLICE picks the chop, so you can lock a different slice on every step." },
        { stretch, "STRETCH", { 1110, 198, 90, 24 }, "Time-stretches the loop to the tempo, independent of pitch." },
        { sampleInput, "SAMPLE INPUT", { 918, 254, 120, 24 }, "Records the audio input. It starts when sound arrives; press again to stop. The take lands in the first free slot "
                                                              "and on the selected track." },
        { resample, "RESAMPLE PATTERN", { 1046, 254, 150, 24 }, "Records one pattern of the master output (with effects), starting on the next pattern start, and loads it as a "
                                                                "stretched loop." },
    };
    // The trace names the button in a failure, since the same three checks run for each of them.
    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.label);
        EXPECT_EQ (rig.button (b.b).label, b.label);
        EXPECT_EQ (rig.button (b.b).getBounds(), b.bounds);
        EXPECT_EQ (rig.button (b.b).getProperties()["help"].toString(), b.help);
    }

    ASSERT_EQ (page.sections.size(), 2);
    EXPECT_EQ (page.sections[0].bounds, juce::Rectangle<int> (0, 0, 900, 346));
    EXPECT_EQ (page.sections[0].title, "SAMPLE POOL  -  64 SLOTS");
    // Only the bounds are compared here: this section's title follows the selected slot and is
    // covered by the selection test.
    EXPECT_EQ (page.sections[1].bounds, juce::Rectangle<int> (908, 0, 432, 346));

    ASSERT_EQ (page.texts.size(), 3);
    EXPECT_EQ (page.texts[0].text, "PLAY THIS SLOT ON THE SELECTED TRACK AS");
    EXPECT_EQ (page.texts[0].bounds, juce::Rectangle<int> (918, 180, 400, 14));
    EXPECT_EQ (page.texts[1].text, "SAMPLING");
    EXPECT_EQ (page.texts[1].bounds, juce::Rectangle<int> (918, 236, 400, 14));
    for (int i : { 0, 1 })
    {
        EXPECT_EQ (page.texts[i].fontHeight, 10.5f);
        EXPECT_TRUE (page.texts[i].bright);
    }
    // The test's home has no Music folder: recordings go to the application-data folder.
    EXPECT_EQ (page.texts[2].text, "Recordings are also saved as WAV files in the Samples folder of ~/.config/Kelvane Drums so "
                                   "projects can find them again.");
    EXPECT_EQ (page.texts[2].bounds, juce::Rectangle<int> (918, 290, 412, 50));
    EXPECT_EQ (page.texts[2].fontHeight, 11.5f);
    EXPECT_FALSE (page.texts[2].bright);
}

TEST (PoolView, CellsAndTheirHitAreas)
{
    // Eight columns and eight rows. The pitch is 884 / 8 = 110 by 318 / 8 = 39, rounded down, and
    // a cell is 4 px smaller with a 2 px margin on each side. Slot 9 is column 1, row 1, hence x =
    // 110 + 2 and y = 39 + 2. At 32 by 32 the pitch is 4, so the margins leave nothing of the
    // cell.
    const int w = poolBounds.getWidth(), h = poolBounds.getHeight();
    EXPECT_EQ (bxui::PoolView::cellBounds (0, w, h), juce::Rectangle<int> (2, 2, 106, 35));
    EXPECT_EQ (bxui::PoolView::cellBounds (9, w, h), juce::Rectangle<int> (112, 41, 106, 35));
    EXPECT_EQ (bxui::PoolView::cellBounds (63, w, h), juce::Rectangle<int> (772, 275, 106, 35));

    // Right and bottom edges are exclusive. Slot 0 covers x from 2 to 107, so 107 hits it, 108 to
    // 111 is gap and 112 is the first column of slot 1. Slot 63 ends before x = 878 and y = 310;
    // the pixels beyond, including what the rounded pitch leaves over, belong to no slot.
    const struct
    {
        juce::Point<int> p;
        int slot;
    } hits[] = {
        { { 2, 2 }, 0 },
        { { 107, 36 }, 0 },
        { { 108, 20 }, -1 },
        { { 111, 20 }, -1 },
        { { 112, 20 }, 1 },
        { { 50, 37 }, -1 },
        { { 50, 40 }, -1 },
        { { 112, 41 }, 9 },
        { { 877, 309 }, 63 },
        { { 878, 309 }, -1 },
        { { 877, 310 }, -1 },
        { { 0, 0 }, -1 },
        { { 883, 317 }, -1 },
    };
    for (const auto& hit : hits)
        EXPECT_EQ (bxui::PoolView::slotAt (hit.p, w, h), hit.slot) << hit.p.toString();

    // Pitches under 5 px leave no cell to hit.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ (bxui::PoolView::slotAt ({ x, y }, 32, 32), -1);
}

TEST (PoolView, AnyButtonSelectsASlotAtOnceAndAClickBetweenCellsChangesNothing)
{
    SamplesRig rig;
    auto& ctx = rig.ctx();
    // Titles count slots from 1 while the context and the pool count from 0.
    EXPECT_EQ (rig.page().sections[1].title, "SLOT 1");

    rig.clickSlot (9);
    EXPECT_EQ (ctx.selectedPoolSlot, 9);
    // The signature sums up what the view shows. The marks around the number keep 9 from matching
    // inside 19 or 90.
    EXPECT_TRUE (rig.pool().signature.contains ("#9#")) << "refreshed at the click, not at the next tick";
    // The pool view refreshes itself on a click, but the section title belongs to the page and is
    // read after the page's own refresh.
    rig.page().refresh();
    EXPECT_EQ (rig.page().sections[1].title, "SLOT 10");

    // Column 0 ends before x = 108 and column 1 starts at 112; in the next line, row 0 ends before
    // y = 37 and row 1 starts at 41. Both points therefore fall in a gap, and slot 9 has to stay
    // selected rather than being cleared.
    rig.clickPool ({ 110, 50 }); // between two columns
    rig.clickPool ({ 50, 39 });  // between two rows
    EXPECT_EQ (ctx.selectedPoolSlot, 9);

    rig.clickSlot (63);
    EXPECT_EQ (ctx.selectedPoolSlot, 63);
    // The right button goes through the same mouseDown and has to select just as the left one
    // does.
    rig.clickPool (bxui::PoolView::cellBounds (20, 884, 318).getCentre(), bxtest::rightButton);
    EXPECT_EQ (ctx.selectedPoolSlot, 20);
    rig.page().refresh();
    EXPECT_EQ (rig.page().sections[1].title, "SLOT 21");
}

TEST (PoolView, TheSlotTheSelectedTrackPlaysIsMarkedWhileItPlaysASampleInstrument)
{
    SamplesRig rig;
    auto& ctx = rig.ctx();
    ctx.selectTrack (2);
    rig.processor.setTrackModel (2, bx::findInstrumentModel ("Kick Punch"));
    // The slot is set although the instrument does not play samples. That separates playedSlot,
    // which reports 3 regardless, from markedSlot, which answers -1 until the instrument is a
    // sample instrument.
    rig.setRaw (2, TP::sample, 3.0f);
    rig.root->refreshAll();
    EXPECT_EQ (bxui::PoolView::playedSlot (ctx), 3);
    EXPECT_EQ (bxui::PoolView::markedSlot (ctx), -1) << "not a sample instrument";
    auto shot = bxtest::snapshot (*rig.root);
    EXPECT_EQ (bxtest::countNear (shot, numberArea (SamplesRig::cellInRoot (3)), bxui::colours::lock, 40), 0);

    // Only the model changes: the mark shows at the next tick.
    rig.setRaw (2, TP::inst, (float) bx::findInstrumentModel ("Slicer"));
    // Taken before the refresh and compared after it. The played slot is 3 both times, so the
    // signature has to reflect the mark as well; otherwise the view would have no reason to
    // repaint.
    const auto before = rig.pool().signature;
    rig.root->refreshAll();
    EXPECT_NE (rig.pool().signature, before);
    EXPECT_EQ (bxui::PoolView::markedSlot (ctx), 3);
    shot = bxtest::snapshot (*rig.root);
    // Cell 3 prints its number as 04, and it is the digits that take the lock colour, so only the
    // number area is counted.
    EXPECT_GT (bxtest::countNear (shot, numberArea (SamplesRig::cellInRoot (3)), bxui::colours::lock, 40), 10) << "04";
    EXPECT_EQ (bxtest::countNear (shot, numberArea (SamplesRig::cellInRoot (9)), bxui::colours::lock, 40), 0);

    // A picked step that locks the slot to index 9 moves the mark to 10.
    ctx.pickedStep = 4;
    // The lock pairs a parameter with a plain value, here slot index 9, and lockCount tells how
    // many entries of locks are in use. The track's own parameter still says 3, so the mark moves
    // only because the lock on the picked step takes precedence.
    ctx.editStep (4, [] (bx::Step& s) {
        s.trig = 1;
        s.locks[0] = { (uint8_t) TP::sample, 9.0f };
        s.lockCount = 1;
    });
    rig.root->refreshAll();
    EXPECT_EQ (bxui::PoolView::markedSlot (ctx), 9);
    shot = bxtest::snapshot (*rig.root);
    bxtest::keepShot (shot, "samples-page-locked-slot");
    // The old mark has to go as well: one cell is marked at a time.
    EXPECT_EQ (bxtest::countNear (shot, numberArea (SamplesRig::cellInRoot (3)), bxui::colours::lock, 40), 0);
    EXPECT_GT (bxtest::countNear (shot, numberArea (SamplesRig::cellInRoot (9)), bxui::colours::lock, 40), 10) << "10";
}

TEST (PoolView, TheSelectedCellIsOutlinedAndEmptySlotsShowADash)
{
    SamplesRig rig;
    // 39 characters for an area 74 px wide, so the name cannot fit at a readable size and has to
    // be shortened or cut.
    rig.processor.setPoolSlot (4, makeSample ("A sample name far too long for its cell"));
    rig.root->refreshAll();
    auto shot = bxtest::snapshot (*rig.root);
    EXPECT_TRUE (outlinedInAccent (shot, SamplesRig::cellInRoot (0)));
    EXPECT_FALSE (outlinedInAccent (shot, SamplesRig::cellInRoot (1)));

    // Names in the text colour stay inside their area; empty slots draw "-" dimmed.
    const auto longName = nameArea (SamplesRig::cellInRoot (4));
    EXPECT_GT (bxtest::countNear (shot, longName, bxui::colours::text, 40), 20);
    // The strip is the 6 px between the name area and the cell's right edge. The colour match is
    // looser than in the line above, so that even faint edges of a letter running over would be
    // counted.
    EXPECT_EQ (bxtest::countNear (shot, longName.withX (longName.getRight()).withWidth (6), bxui::colours::text, 60), 0);
    const auto empty = nameArea (SamplesRig::cellInRoot (5));
    EXPECT_EQ (bxtest::countNear (shot, empty, bxui::colours::text, 60), 0);
    EXPECT_GT (bxtest::countNear (shot, empty, bxui::colours::control.brighter (0.3f), 30), 0) << "the dash";

    // Moving the selection also checks that the outline leaves the old cell, not only that it
    // appears on the new one.
    rig.clickSlot (1);
    rig.root->refreshAll();
    shot = bxtest::snapshot (*rig.root);
    EXPECT_FALSE (outlinedInAccent (shot, SamplesRig::cellInRoot (0)));
    EXPECT_TRUE (outlinedInAccent (shot, SamplesRig::cellInRoot (1)));
}

// A loaded project whose file is missing leaves its slot empty: the cell names the file in red,
// the waveform says which file it waits for, and the track's sample choice says it is missing.
TEST (PoolView, ASlotWaitingForAMissingFileShowsItsNameInRed)
{
    SamplesRig rig;
    // Starts from a state the processor wrote itself and adds one pool entry, so the rest of the
    // tree is valid and only the file behind slot 6 is absent.
    auto tree = rig.processor.writeState();
    juce::ValueTree entry ("Sample");
    entry.setProperty ("slot", 6, nullptr);
    entry.setProperty ("path", "/gone/kick.wav", nullptr);
    entry.setProperty ("name", "kick", nullptr);
    tree.getChildWithName ("Pool").appendChild (entry, nullptr);
    // Reading has to succeed although the file is gone. The test stops here otherwise, since the
    // remaining checks need the entry to be in place.
    ASSERT_TRUE (rig.processor.readState (tree));
    // A waiting slot holds no sample, exactly like an empty one. What tells them apart is the file
    // name remembered for the slot, which the cell, the waveform text and the parameter text all
    // show.
    ASSERT_EQ (rig.processor.poolSample (6), nullptr);

    rig.clickSlot (6);
    rig.root->refreshAll();
    const auto shot = bxtest::snapshot (*rig.root);
    EXPECT_GT (bxtest::countNear (shot, nameArea (SamplesRig::cellInRoot (6)), bxui::colours::red, 40), 10);
    EXPECT_EQ (bxtest::countNear (shot, nameArea (SamplesRig::cellInRoot (7)), bxui::colours::red, 40), 0);
    EXPECT_EQ (rig.wave().shownSample, nullptr);
    EXPECT_EQ (rig.wave().shownText, "Missing file: /gone/kick.wav\nThe slot plays nothing until the file is back and the "
                                     "project is loaded again, or another file is loaded here.");
    EXPECT_EQ (rig.ctx().paramText (0, TP::sample, 6.0f), "07 kick (missing)");

    // Cleared, it is an empty slot again.
    const auto before = rig.pool().signature;
    rig.press (clear);
    rig.root->refreshAll();
    // The slot's sample is null both before and after CLEAR, so the signature has to cover the
    // missing file too, or the red name would stay on screen.
    EXPECT_NE (rig.pool().signature, before);
    EXPECT_EQ (bxtest::countNear (bxtest::snapshot (*rig.root), nameArea (SamplesRig::cellInRoot (6)), bxui::colours::red, 40), 0);
    EXPECT_EQ (rig.ctx().paramText (0, TP::sample, 6.0f), "07 (empty)");
    EXPECT_EQ (rig.wave().shownText, bxui::SamplesPage::emptySlotText);
}

TEST (PoolView, RepaintsOnlyWhenWhatItShowsChanged)
{
    SamplesRig rig;
    rig.root->setBounds (0, 0, 1400, 820);
    // Records the repaints of the pool view alone. The sizes checked below are running totals, so
    // each step has to add exactly one.
    auto& log = bxtest::RepaintLog::on (rig.pool());
    rig.page().refresh();
    rig.page().refresh();
    // The rig has already refreshed once while being built, so these two refreshes find nothing
    // new and must not repaint.
    EXPECT_TRUE (log.areas.empty());

    rig.processor.setPoolSlot (10, makeSample ("snare"));
    rig.page().refresh();
    EXPECT_EQ (log.areas.size(), 1u) << "a new sample";
    rig.processor.setPoolSlot (10, nullptr);
    rig.page().refresh();
    EXPECT_EQ (log.areas.size(), 2u) << "a cleared slot";
    // Set directly instead of by a click, because a click refreshes the view itself and would hide
    // whether the page's refresh notices the change.
    rig.ctx().selectedPoolSlot = 7;
    rig.page().refresh();
    EXPECT_EQ (log.areas.size(), 3u) << "another selection";
    rig.setRaw (0, TP::sample, 12.0f);
    rig.page().refresh();
    EXPECT_EQ (log.areas.size(), 4u) << "another played slot";
    rig.page().refresh();
    EXPECT_EQ (log.areas.size(), 4u);
    // A JUCE component owns its cached image and deletes the old one when another is set, so log
    // must not be used after this line.
    rig.pool().setCachedComponentImage (nullptr);
}

TEST (SamplesPage, TheWaveformFollowsTheSelectedSlot)
{
    SamplesRig rig;
    auto& wave = rig.wave();
    // Compares the sample objects themselves, not their names: the waveform has to show the very
    // sample the pool holds.
    EXPECT_EQ (wave.shownSample, rig.processor.poolSample (0)) << "a built-in sample";

    rig.clickSlot (2);
    rig.page().refresh();
    EXPECT_EQ (wave.shownSample, rig.processor.poolSample (2));
    EXPECT_TRUE (wave.shownText.isEmpty());

    rig.clickSlot (30);
    rig.page().refresh();
    EXPECT_EQ (wave.shownSample, nullptr);
    EXPECT_EQ (wave.shownText, "Empty slot.\nLOAD a file, drop one on the window, or record into it with the buttons below.");

    // A sample arriving in the selected slot, then replaced under the same name.
    rig.processor.setPoolSlot (30, makeSample ("loop"));
    rig.page().refresh();
    const auto first = wave.shownSample;
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->name, "loop");
    rig.processor.setPoolSlot (30, makeSample ("loop"));
    rig.page().refresh();
    // Both samples have the same name and the same audio, so only a comparison by identity notices
    // the replacement. A check by name would leave the old sample on display.
    EXPECT_NE (wave.shownSample, first);
    EXPECT_EQ (wave.shownSample, rig.processor.poolSample (30));
}

// The dialog's result goes into the slot that was selected when LOAD... was pressed (or the slot
// double-clicked), even when another slot is selected by the time the dialog returns.
TEST (SamplesPage, LoadGoesIntoTheSlotSelectedAtTheClick)
{
    KELVANE_REQUIRE_DISPLAY();
    SamplesRig rig;
    AudioFiles files;
    auto& ctx = rig.ctx();
    // Kept for comparison: loading fills a slot in the pool but must not put it on the selected
    // track, unlike the instrument buttons.
    const float modelBefore = rig.liveTrack (0, TP::inst);
    const float slotBefore = rig.liveTrack (0, TP::sample);

    rig.clickSlot (5);
    rig.press (load);
    ASSERT_NE (ctx.fileChooser, nullptr);
    rig.clickSlot (9); // the dialog is still open
    // Calls the dialog's completion directly in place of a user choosing a file. The target, slot
    // 5, was fixed when LOAD... was pressed, so the click on slot 9 in between must not redirect
    // it.
    ctx.fileDialogFinished (files.wav ("kick.wav"));
    ASSERT_NE (rig.processor.poolSample (5), nullptr);
    EXPECT_EQ (rig.processor.poolSample (5)->name, "kick");
    EXPECT_EQ (rig.processor.poolSample (9), nullptr);
    EXPECT_EQ (ctx.selectedPoolSlot, 5) << "the slot used becomes the selected one";
    // The message has the full file name and counts slots from 1, while the sample's own name
    // drops the extension.
    EXPECT_EQ (ctx.message, "kick.wav loaded into slot 6");
    EXPECT_EQ (rig.liveTrack (0, TP::inst), modelBefore) << "no track changes";
    EXPECT_EQ (rig.liveTrack (0, TP::sample), slotBefore);

    // A filled slot is replaced; the double-click loads into the slot it selected.
    rig.doubleClickSlot (1);
    rig.clickSlot (40);
    ctx.fileDialogFinished (files.wav ("snare hit.wav"));
    EXPECT_EQ (rig.processor.poolSample (1)->name, "snare hit");
    EXPECT_EQ (rig.processor.poolSample (40), nullptr);
    EXPECT_EQ (ctx.message, "snare hit.wav loaded into slot 2");
    rig.page().refresh();
    EXPECT_EQ (rig.wave().shownSample, rig.processor.poolSample (1));

    // Cancelled, or a folder: nothing at all.
    for (const auto& chosen : { juce::File(), files.folder.folder })
    {
        // Removes the text of the load before, so that an empty message at the end means that this
        // round wrote none.
        ctx.message = {};
        rig.clickSlot (12);
        rig.press (load);
        rig.clickSlot (13);
        ctx.fileDialogFinished (chosen);
        EXPECT_EQ (rig.processor.poolSample (12), nullptr);
        // Unlike a successful load, which selects the slot it filled, this leaves the later
        // selection alone.
        EXPECT_EQ (ctx.selectedPoolSlot, 13);
        EXPECT_TRUE (ctx.message.isEmpty());
    }
}

TEST (SamplesPage, ImportErrorsAreShownAsTheyComeAndChangeNothing)
{
    KELVANE_REQUIRE_DISPLAY();
    SamplesRig rig;
    AudioFiles files;
    auto& ctx = rig.ctx();
    // Three ways to fail: text under an audio extension, a proper WAV of only 4 frames, which
    // counts as empty, and a name for which no file was written. The first and the last share one
    // message.
    const struct
    {
        juce::File file;
        const char* message;
    } cases[] = {
        { files.text ("x.wav"), "Couldn't read x.wav (use WAV, AIFF, FLAC, OGG or MP3)" },
        { files.wav ("tiny.wav", 4), "tiny.wav is empty" },
        { files.folder / "gone.wav", "Couldn't read gone.wav (use WAV, AIFF, FLAC, OGG or MP3)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        rig.clickSlot (2);
        // Slot 2 starts with a built-in sample, and keeping it here shows that a failed import
        // leaves the old sample in place instead of emptying the slot first.
        const auto held = rig.processor.poolSample (2);
        rig.press (load);
        rig.clickSlot (7);
        ctx.fileDialogFinished (c.file);
        EXPECT_EQ (ctx.message, c.message);
        EXPECT_EQ (rig.processor.poolSample (2), held);
        // A failed import does not pull the selection back to the slot that LOAD... was pressed
        // for.
        EXPECT_EQ (ctx.selectedPoolSlot, 7);
    }
}

// The dialog belongs to the editor: closing the editor (and so the page) while it is open leaves
// nothing behind that could act later.
TEST (SamplesPage, ADialogStillOpenWhenTheEditorClosesDoesNothing)
{
    KELVANE_REQUIRE_DISPLAY();
    SamplesRig rig;
    rig.clickSlot (8);
    rig.press (load);
    ASSERT_NE (rig.ctx().fileChooser, nullptr);
    // Destroys the root, and the context with the open chooser in it, while the processor lives
    // on. That is why the pool can still be inspected afterwards.
    rig.root.reset();
    // Runs the message loop for 50 ms so that callbacks already queued get their turn. Without it,
    // a late completion would go unnoticed by the check that follows.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.processor.poolSample (8), nullptr);

    // A new editor starts with no dialog.
    rig.root = std::make_unique<bxui::Root> (rig.processor);
    EXPECT_EQ (rig.root->ctx.fileChooser, nullptr);
}

TEST (SamplesPage, ClearEmptiesTheSelectedSlotWithoutAMessage)
{
    SamplesRig rig;
    rig.clickSlot (1);
    rig.press (clear);
    EXPECT_EQ (rig.processor.poolSample (1), nullptr);
    // The neighbouring slot is checked so that emptying too much would fail as well.
    EXPECT_NE (rig.processor.poolSample (0), nullptr);
    rig.press (clear); // already empty
    EXPECT_EQ (rig.processor.poolSample (1), nullptr);
    EXPECT_TRUE (rig.ctx().message.isEmpty());
    rig.page().refresh();
    EXPECT_EQ (rig.wave().shownSample, nullptr);
}

TEST (SamplesPage, InstrumentButtonsPutTheSlotOnTheSelectedTrack)
{
    SamplesRig rig;
    // Tracks and slots count from 0 here and from 1 in the messages: track 2 with slot 4 reads as
    // track 3 and slot 5.
    const struct
    {
        int track, slot;
        Button button;
        const char* model;
        const char* message;
    } cases[] = {
        { 2, 4, slicer, "Slicer", "Track 3 plays slot 5 as Slicer" },
        { 7, 63, stretch, "Stretch", "Track 8 plays slot 64 as Stretch" }, // empty: assigned all the same
        { 0, 1, sampler, "Sampler", "Track 1 plays slot 2 as Sampler" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        rig.ctx().selectTrack (c.track);
        // Gives the macro an edited value before the press, which has to replace it with the
        // default of the new model's first macro.
        rig.setRaw (c.track, TP::a, 0.93f);
        rig.ctx().selectedPoolSlot = c.slot;
        rig.press (c.button);
        const int model = bx::findInstrumentModel (c.model);
        EXPECT_EQ (rig.liveTrack (c.track, TP::inst), (float) model);
        EXPECT_EQ (rig.liveTrack (c.track, TP::sample), (float) c.slot);
        EXPECT_NEAR (rig.liveTrack (c.track, TP::a), bx::instrumentModel (model).macros[0].defaultValue, 1.0e-4f) << "macros reset";
        EXPECT_EQ (rig.ctx().message, c.message);
    }
}

TEST (SamplesPage, SamplingButtonsFollowTheRecorderAndEitherStopsEither)
{
    SamplesRig rig;
    auto& e = rig.engine();
    auto& input = rig.button (sampleInput);
    auto& output = rig.button (resample);
    // Refreshes before it compares, because labels and lit states follow the recorder at a
    // refresh, not at the press itself.
    const auto shows = [&] (const char* inputLabel, bool inputLit, const char* outputLabel, bool outputLit) {
        rig.page().refresh();
        EXPECT_EQ (input.label, inputLabel);
        EXPECT_EQ (input.shownOn, inputLit);
        EXPECT_EQ (output.label, outputLabel);
        EXPECT_EQ (output.shownOn, outputLit);
    };
    shows ("SAMPLE INPUT", false, "RESAMPLE PATTERN", false);

    // Armed, then disarmed before the pattern start: the next render returns to idle.
    rig.processor.prepareToPlay (48000.0, 256);
    rig.press (resample);
    EXPECT_EQ (e.recorderState.load(), bx::RecorderState::armed);
    EXPECT_EQ (e.recorderMode.load(), bx::RecorderMode::resample);
    shows ("SAMPLE INPUT", false, "STOP", true);
    rig.press (resample);
    // The second press only raises a request. The recorder's state is changed by the audio render,
    // which is why a block is processed before idle is expected.
    EXPECT_TRUE (e.stopRecordingRequest.load());
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    rig.processor.processBlock (audio, midi);
    EXPECT_EQ (e.recorderState.load(), bx::RecorderState::idle);
    shows ("SAMPLE INPUT", false, "RESAMPLE PATTERN", false);

    // An input recording running: RESAMPLE PATTERN stays as it is and stops it.
    rig.press (sampleInput);
    EXPECT_EQ (e.recorderMode.load(), bx::RecorderMode::recordInput);
    // Set by hand instead of feeding in sound, since the test is about the buttons and not about
    // how a recording starts.
    e.recorderState.store (bx::RecorderState::recording);
    shows ("STOP", true, "RESAMPLE PATTERN", false);
    // With a recording running, either button means stop. The mode has to remain recordInput, or
    // the take in progress would be treated as a resampled pattern.
    rig.press (resample);
    EXPECT_TRUE (e.stopRecordingRequest.load());
    EXPECT_EQ (e.recorderMode.load(), bx::RecorderMode::recordInput);

    // Finished but not yet stored: neither button does anything.
    e.recorderState.store (bx::RecorderState::finished);
    // Lowers the request left by the press above; otherwise the checks in the loop could not tell
    // whether a new press had raised it.
    e.stopRecordingRequest.store (false);
    for (auto b : { sampleInput, resample })
    {
        rig.press (b);
        EXPECT_EQ (e.recorderState.load(), bx::RecorderState::finished);
        EXPECT_FALSE (e.stopRecordingRequest.load());
        EXPECT_EQ (e.recorderMode.load(), bx::RecorderMode::recordInput);
    }
    // Until the take is stored, the button that started it keeps showing STOP, although pressing
    // it has no effect in this state.
    shows ("STOP", true, "RESAMPLE PATTERN", false);
    EXPECT_TRUE (rig.ctx().message.isEmpty());
    // Takes back the state that was set by hand, so the rig is not torn down with a finished take
    // that never existed.
    e.recorderState.store (bx::RecorderState::idle);
}

TEST (SamplesPage, DrawsOverTheFaceplate)
{
    SamplesRig rig;
    // The lengths differ widely, from 0.1 s to 2 s, and the slots cover the first row, the second
    // row and the last cell, so that the kept picture shows a varied grid.
    rig.processor.setPoolSlot (3, makeSample ("Kick 808 long tail", 30000));
    rig.processor.setPoolSlot (4, makeSample ("snare"));
    rig.processor.setPoolSlot (9, makeSample ("Vinyl loop 92 bpm", 88200));
    rig.processor.setPoolSlot (63, makeSample ("last"));
    rig.ctx().selectTrack (1);
    rig.processor.setTrackModel (1, bx::findInstrumentModel ("Slicer"));
    // The track plays slot 2 and the next line selects the same slot, so one cell has to carry
    // both the accent outline and the lock-coloured number.
    rig.processor.setTrackParameter (1, TP::sample, 2.0f);
    rig.clickSlot (2);
    rig.root->refreshAll();
    const auto shot = bxtest::snapshot (*rig.root);
    bxtest::keepShot (shot, "samples-page");
    // The page's full area at twice the scale. Its width of 1340 is where the right section ends,
    // 908 + 432.
    bxtest::keepShot (rig.root->createComponentSnapshot ({ pageOrigin.x, pageOrigin.y, 1340, 346 }, true, 2.0f), "samples-page-2x");

    for (const auto& section : rig.page().sections)
        EXPECT_GT (bxtest::countNear (shot, section.bounds.translated (pageOrigin.x, pageOrigin.y + 22).withHeight (6),
                                      bxui::colours::panel, 2),
                   100);
    // The waveform's bars, the selected cell and the played slot's number.
    const auto waveArea = rig.wave().getBounds().translated (pageOrigin.x, pageOrigin.y);
    // Leaves out 4 px at the sides and 20 px at the top and bottom, so that 404 by 72 px of the
    // waveform's middle are counted and its border is not.
    EXPECT_GT (bxtest::countNear (shot, waveArea.reduced (4, 20), bxui::colours::accent, 30), 500);
    EXPECT_TRUE (outlinedInAccent (shot, SamplesRig::cellInRoot (2)));
    EXPECT_GT (bxtest::countNear (shot, numberArea (SamplesRig::cellInRoot (2)), bxui::colours::lock, 40), 10);

    // An empty slot selected: the waveform area shows its text instead of bars.
    rig.clickSlot (20);
    rig.root->refreshAll();
    const auto empty = bxtest::snapshot (*rig.root);
    bxtest::keepShot (empty, "samples-page-empty-slot");
    // Allows a few stray pixels instead of demanding zero; the limit of 10 is still far below the
    // more than 500 that a drawn waveform gives.
    EXPECT_LT (bxtest::countNear (empty, waveArea.reduced (4, 20), bxui::colours::accent, 30), 10);
    EXPECT_GT (bxtest::countNear (empty, waveArea, bxui::colours::textDim, 30), 50);
}
