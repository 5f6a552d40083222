// The track page and the sample dialog behind its LOAD...: every control on the selected track,
// the menus, previews and family texts, and what a chosen sample file does.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/PageViews.h"
#include "editor/pages/TrackPage.h"
#include "engine/Track.h"
#include "model/Instruments.h"
#include "processor/ControllerLinks.h"
#include "processor/PoolTestSupport.h"
#include "support/Display.h"

#include <cmath>

namespace TP = bx::TrackParam;

namespace
{
// A negative index is reported as a failure under the name looked up, but EXPECT doesn't stop the
// function, so the caller still receives that index and goes on.
int modelNamed (const char* name)
{
    const int m = bx::findInstrumentModel (name);
    EXPECT_GE (m, 0) << name;
    return m;
}

// A faceplate and a folder of audio files for one test.
struct SampleRig : bxtest::FaceplateRig
{
    // The name is used as given, extension or not, so tests can write "loop" or "snare.aif.wav"
    // and check how the pool name and the message are formed from it. Tests that need a very short
    // file pass their own frame count.
    juce::File wav (const juce::String& name, int frames = 4800)
    {
        const auto file = files / name;
        EXPECT_TRUE (bxtest::writeToneWav (file, frames));
        return file;
    }
    // Track parameters are held as floats, so the model index, like the sample slot below, is
    // rounded to an int before tests compare it exactly.
    int model (int t) { return juce::roundToInt (liveTrack (t, TP::inst)); }
    int sampleSlot (int t) { return juce::roundToInt (liveTrack (t, TP::sample)); }

    bxtest::TempFolder files { "kelvane-samples" };
};

constexpr int trackPageIndex = 0;

struct TrackRig : SampleRig
{
    // The cast is to a reference, so a page of another type at this index throws at once instead
    // of leaving a null to trip over later. The reference is bound before the body shows the page,
    // and it lives no longer than the rig's root.
    TrackRig() : page (dynamic_cast<bxui::TrackPage&> (*root->overlay.pages[trackPageIndex])) { root->showPage (trackPageIndex); }

    // Collects the page's direct children of one type in the order the page added them. wave(),
    // filterView() and lfoView() pick by position and so depend on that order.
    template <typename Widget>
    std::vector<Widget*> all()
    {
        std::vector<Widget*> found;
        for (auto* child : page.children)
            if (auto* w = dynamic_cast<Widget*> (child))
                found.push_back (w);
        return found;
    }
    // The knob or choice box of the page on the selected track's parameter p.
    juce::Component* controlOf (int p)
    {
        // A control is recognised by the MIDI id in its binding, not by its label or place.
        // Children that are neither knob nor choice box count as id 0 and so match no parameter. A
        // second match is reported and replaces the first; no match is reported and gives nullptr.
        juce::Component* found = nullptr;
        for (auto* child : page.children)
        {
            const auto* knob = dynamic_cast<bxui::Knob*> (child);
            const auto* box = dynamic_cast<bxui::ChoiceBox*> (child);
            const int id = knob != nullptr ? knob->binding.midiId : (box != nullptr ? box->binding.midiId : 0);
            if (id == ControllerTarget::selectedTrackParam (p))
            {
                EXPECT_EQ (found, nullptr) << "one control for parameter " << p;
                found = child;
            }
        }
        if (found == nullptr)
            ADD_FAILURE() << "no control for parameter " << p;
        return found;
    }
    // p has to be a parameter that the page shows as a knob. Parameters chosen from a list go
    // through box() instead, and pageLayout() tells which is which.
    bxui::Knob& knob (int p) { return *dynamic_cast<bxui::Knob*> (controlOf (p)); }
    bxui::ChoiceBox& box (int p) { return *dynamic_cast<bxui::ChoiceBox*> (controlOf (p)); }
    // Since a reference must be returned, an unknown label records a failure and hands back the
    // page's first button, which lets the calling test run on to its end.
    bxui::Btn& button (const juce::String& label)
    {
        for (auto* b : all<bxui::Btn>())
            if (b->label == label)
                return *b;
        ADD_FAILURE() << "no button " << label;
        return *all<bxui::Btn>().front();
    }
    bxui::WaveView& wave() { return *all<bxui::WaveView>().at (0); }
    // The page adds the filter curve before the LFO curve, which is what the indices 0 and 1 rest
    // on. Swapping the two in the page would make these accessors return each other's view.
    bxui::CurveView& filterView() { return *all<bxui::CurveView>().at (0); }
    bxui::CurveView& lfoView() { return *all<bxui::CurveView>().at (1); }

    bxui::TrackPage& page;
};
} // namespace

TEST (SampleDialog, AChosenFileGoesToTheFirstFreeSlotAndOntoTheTrackSelectedAtTheClick)
{
    SampleRig rig;
    auto& ctx = rig.ctx();
    const int kick = modelNamed ("Kick Analog"), sampler = modelNamed ("Sampler");
    // Every track starts on a model outside the Sample family, so a track that ends up on the
    // Sampler can only have got there through the completion.
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.processor.setTrackModel (t, kick);
    // Both macros are moved to recognisable values. The 0.93 on track index 2 must give way to the
    // Sampler's default, while the 0.11 on track index 5 must survive.
    rig.processor.setTrackParameter (2, TP::a, 0.93f);
    rig.processor.setTrackParameter (5, TP::a, 0.11f);
    const int free = rig.processor.firstFreePoolSlot();
    // Slots count from 0 here and from 1 in the messages: free is 3, so the text further down says
    // slot 4. The test stops if this fails, because the later slot checks build on it.
    ASSERT_EQ (free, 3) << "the three built-in samples come first";

    // Clicked with track 3 selected; track 6 is selected while the dialog is open.
    ctx.selectTrack (2);
    // The target track is fixed when the completion is made, not when it is called. A slot of -1
    // asks for the first free one, and true asks for the sample to be put on the track. Calling
    // done after selectTrack (5) therefore still changes track index 2.
    const auto done = ctx.sampleFileCompletion (-1, true);
    ctx.selectTrack (5);
    done (rig.wav ("kick.wav"));

    ASSERT_NE (rig.processor.poolSample (free), nullptr);
    EXPECT_EQ (rig.processor.poolSample (free)->name, "kick");
    EXPECT_EQ (ctx.selectedPoolSlot, free);
    EXPECT_EQ (rig.model (2), sampler);
    EXPECT_FLOAT_EQ (rig.liveTrack (2, TP::a), bx::instrumentModel (sampler).macros[0].defaultValue) << "the Sampler's macros";
    EXPECT_EQ (rig.sampleSlot (2), free);
    EXPECT_EQ (ctx.message, "kick.wav loaded into slot 4");
    EXPECT_EQ (rig.model (5), kick) << "the track selected meanwhile keeps its instrument";
    EXPECT_NEAR (rig.liveTrack (5, TP::a), 0.11f, 1.0e-6f);
    EXPECT_EQ (rig.sampleSlot (5), 0);

    // A track already on a Sample-family model keeps it and its macros; the next free slot.
    const int stretch = modelNamed ("Stretch");
    rig.processor.setTrackModel (5, stretch);
    rig.processor.setTrackParameter (5, TP::b, 0.8f);
    // Made and called in one expression, so track index 5 is the one selected at the click. Slot
    // index 3 is taken by now, which makes this import land in index 4, shown as slot 5. The file
    // has no extension, so its name appears whole in the message.
    ctx.sampleFileCompletion (-1, true) (rig.wav ("loop"));
    EXPECT_EQ (rig.model (5), stretch);
    EXPECT_NEAR (rig.liveTrack (5, TP::b), 0.8f, 1.0e-6f);
    EXPECT_EQ (rig.sampleSlot (5), free + 1);
    EXPECT_EQ (ctx.message, "loop loaded into slot 5");
}

TEST (SampleDialog, AChosenSlotFillsOnlyThePool)
{
    // The samples page's use: a given slot, no track.
    SampleRig rig;
    auto& ctx = rig.ctx();
    const int kick = modelNamed ("Kick Analog");
    rig.processor.setTrackModel (0, kick);
    // Slot index 1 holds a built-in sample. Keeping what it held lets the test tell a real
    // replacement from an import that left the slot alone.
    const auto before = rig.processor.poolSample (1);
    ctx.sampleFileCompletion (1, false) (rig.wav ("snare.aif.wav"));
    ASSERT_NE (rig.processor.poolSample (1), nullptr);
    EXPECT_NE (rig.processor.poolSample (1), before) << "the built-in sample is replaced";
    // Just the last extension is dropped for the pool name, so "snare.aif.wav" becomes
    // "snare.aif". The message keeps the full file name.
    EXPECT_EQ (rig.processor.poolSample (1)->name, "snare.aif");
    EXPECT_EQ (ctx.selectedPoolSlot, 1);
    EXPECT_EQ (rig.model (0), kick);
    EXPECT_EQ (ctx.message, "snare.aif.wav loaded into slot 2");
}

TEST (SampleDialog, CancelledOrAFolderChangesAndShowsNothing)
{
    SampleRig rig;
    auto& ctx = rig.ctx();
    rig.processor.setTrackModel (0, modelNamed ("Kick Analog"));
    // An import would move the selection to the slot it filled, here index 3. Starting from 9
    // makes any such move show up.
    ctx.selectedPoolSlot = 9;
    // An empty juce::File is what JUCE's chooser gives for a cancelled dialog. The second value
    // exists on disk but is a directory, so a mere check that the path exists would not be enough
    // to turn it away.
    for (const auto& chosen : { juce::File(), rig.files.folder })
    {
        ctx.sampleFileCompletion (-1, true) (chosen);
        EXPECT_EQ (rig.processor.firstFreePoolSlot(), 3);
        EXPECT_EQ (rig.model (0), modelNamed ("Kick Analog"));
        EXPECT_EQ (ctx.selectedPoolSlot, 9);
        EXPECT_TRUE (ctx.message.isEmpty()) << ctx.message;
    }

    // A project loaded while the dialog was open: the file goes nowhere in the new project.
    const auto done = ctx.sampleFileCompletion (-1, true);
    rig.processor.newProject();
    // The values to compare with are read after newProject() and before the late answer arrives,
    // so the checks measure what the old completion does and not what the new project set up.
    const int model = rig.model (0), free = rig.processor.firstFreePoolSlot();
    done (rig.wav ("kick.wav"));
    EXPECT_EQ (rig.processor.firstFreePoolSlot(), free);
    EXPECT_EQ (rig.model (0), model);
    EXPECT_EQ (ctx.selectedPoolSlot, 9);
    EXPECT_TRUE (ctx.message.isEmpty()) << ctx.message;
}

TEST (SampleDialog, ImportErrorsAreShownAsTheyAreAndChangeNothing)
{
    SampleRig rig;
    auto& ctx = rig.ctx();
    const int kick = modelNamed ("Kick Analog");
    rig.processor.setTrackModel (0, kick);
    ctx.selectedPoolSlot = 9;
    (rig.files / "x.wav").replaceWithText ("not audio at all");
    // With five frames the file is a readable WAV but still counts as empty. That gives the third
    // case its own message, apart from the one for files that can't be read.
    rig.wav ("tiny.wav", 5);

    struct Case
    {
        juce::File file;
        const char* message;
    };
    const Case cases[] = {
        { rig.files / "x.wav", "Couldn't read x.wav (use WAV, AIFF, FLAC, OGG or MP3)" },
        { rig.files / "missing.flac", "Couldn't read missing.flac (use WAV, AIFF, FLAC, OGG or MP3)" },
        { rig.files / "tiny.wav", "tiny.wav is empty" },
    };
    // The cases run one after another on the same rig. Every one must leave index 3 as the first
    // free slot, so a failed import that took a slot would be caught at once.
    for (const auto& c : cases)
    {
        ctx.sampleFileCompletion (-1, true) (c.file);
        EXPECT_EQ (ctx.message, c.message);
        EXPECT_EQ (rig.processor.firstFreePoolSlot(), 3);
    }

    // A full pool: its own text, no slot replaced, the track as it was.
    const auto loop = rig.wav ("loop.wav");
    // Fills index 3 up to the last slot, each named explicitly, on top of the three built-in
    // samples. importSample returns its error text, so an empty string means success, and one
    // failure ends the test because the pool would not be full.
    for (int s = 3; s < bx::kPoolSlots; ++s)
    {
        int used = -1;
        ASSERT_TRUE (rig.processor.importSample (loop, used, s).isEmpty());
    }
    // The last slot is remembered because an import into a full pool could go wrong by overwriting
    // it. The comparison after the attempt shows that it still holds the same sample.
    const auto last = rig.processor.poolSample (bx::kPoolSlots - 1);
    ctx.sampleFileCompletion (-1, true) (rig.wav ("kick.wav"));
    EXPECT_EQ (ctx.message, "The sample pool is full (64 slots). Clear a slot first.");
    EXPECT_EQ (rig.processor.poolSample (bx::kPoolSlots - 1), last);
    EXPECT_EQ (rig.model (0), kick);
    EXPECT_EQ (rig.sampleSlot (0), 0);
    EXPECT_EQ (ctx.selectedPoolSlot, 9);
}

TEST (SampleDialog, TheDialogBelongsToTheContextAndNothingArrivesAfterTheEditorCloses)
{
    KELVANE_REQUIRE_DISPLAY();

    SampleRig rig;
    auto& ctx = rig.ctx();
    // Read before any dialog opens, since this is the directory that both ways of ending a dialog,
    // an answer and a closing editor, must bring back.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // What JUCE's Linux dialog does as it opens: the process moves to the dialog's folder.
    const auto dialogMovesIt = [&rig] { ASSERT_TRUE (rig.files.folder.setAsCurrentWorkingDirectory()); };
    const int kick = modelNamed ("Kick Analog");
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.processor.setTrackModel (t, kick);

    // Opened with track 2 selected, answered after track 7 was selected.
    ctx.selectTrack (1);
    // The track is remembered as the dialog opens, just as with a completion made directly. The
    // answer below therefore goes to track index 1 although index 6 is selected by then.
    ctx.chooseSampleFile (-1, true);
    ASSERT_NE (ctx.fileChooser, nullptr);
    // The title is looked up among JUCE's desktop components, which works when JUCE draws the
    // dialog itself. A native dialog is not a JUCE component and can't be found this way, so the
    // check is left out there.
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        bool shown = false;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            shown = shown || juce::Desktop::getInstance().getComponent (i)->getName() == "Load a sample";
        EXPECT_TRUE (shown) << "JUCE's own dialog box, titled";
    }
    dialogMovesIt();
    ctx.selectTrack (6);
    // Stands in for the user's choice, so no real dialog has to be operated. Besides running the
    // import, this call must put the working directory back, which is checked a few lines down.
    ctx.fileDialogFinished (rig.wav ("hat.wav"));
    EXPECT_EQ (rig.model (1), modelNamed ("Sampler"));
    EXPECT_EQ (rig.sampleSlot (1), 3);
    EXPECT_EQ (rig.model (6), kick);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);

    // The editor closes with a dialog open: the dialog goes with it and nothing is imported,
    // whatever the message loop still delivers.
    ctx.chooseSampleFile (-1, true);
    dialogMovesIt();
    // Destroying the root closes the editor while the dialog is still open. From here on the
    // checks read the processor and the working directory and no longer touch ctx.
    rig.root.reset();
    // Gives messages already queued 50 ms to be delivered. Without running the loop, a late dialog
    // callback would not fire inside the test and the checks below would prove little.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // hat.wav took index 3 earlier, so index 4 is the first free slot as long as the closed dialog
    // imported nothing.
    EXPECT_EQ (rig.processor.firstFreePoolSlot(), 4);
    EXPECT_EQ (rig.model (6), kick);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);
    // Repeated without a condition, so that later tests in this process start from the original
    // directory even when the check above has failed.
    workingDirectory.setAsCurrentWorkingDirectory();
}

TEST (TrackPage, DrawsOverTheFaceplate)
{
    TrackRig rig;
    auto& ctx = rig.ctx();
    struct Shot
    {
        int track;
        const char* model;
        int filter, lfo;
        const char* name;
    };
    const Shot shots[] = {
        { 0, "Kick Analog", 0, 0, "track-page-analog" },
        { 2, "FM Bell", 1, 24, "track-page-fm" },
        { 4, "Marimba", 2, 26, "track-page-physical" },
        { 6, "Sampler", 0, 12, "track-page-sample" },
    };
    // Each shot takes another track, family and LFO shape, so the pictures differ in title, macro
    // labels, wave area and curves. The parameters are set before refreshAll(), which brings the
    // widgets up to date for the snapshot.
    for (const auto& s : shots)
    {
        ctx.selectTrack (s.track);
        rig.processor.setTrackModel (s.track, modelNamed (s.model));
        rig.processor.setTrackParameter (s.track, TP::flttype, (float) s.filter);
        rig.processor.setTrackParameter (s.track, TP::cutoff, 1200.0f);
        rig.processor.setTrackParameter (s.track, TP::res, 0.6f);
        rig.processor.setTrackParameter (s.track, TP::lfowave, (float) s.lfo);
        rig.root->refreshAll();
        const auto image = bxtest::snapshot (*rig.root);
        bxtest::keepShot (image, s.name);
        // Section bounds are relative to the page, so they are moved by (30, 106) into the
        // faceplate's image, and the top 6 pixel rows are sampled. For the LFO section that is a
        // strip of 272 x 6 pixels at (824, 106), in which more than 100 must be close to the panel
        // colour.
        for (const auto& section : rig.page.sections)
            EXPECT_GT (bxtest::countNear (image, section.bounds.translated (30, 86 + 20).withHeight (6), bxui::colours::panel, 2), 100);
    }
}

namespace
{
// One child of the page in the order the page adds them: a parameter's control, or a widget.
enum Kind
{
    knob,
    choice,
    button,
    waveView,
    curveView
};
struct Child
{
    Kind kind;
    // Holds -1 for buttons and views, which makes the layout test skip the binding checks for
    // them.
    int param; // for knobs and choice boxes
    juce::Rectangle<int> bounds;
    const char* text = ""; // a button's label or a curve's caption
};

// The expected page, row by row, with positions relative to the page. The order matters as much as
// the numbers, because the layout test pairs row i with child i. A control added to the page needs
// its row at the same place here.
std::vector<Child> pageLayout()
{
    // Knobs share one size and choice boxes one height, so rows give just what varies.
    // Neighbouring knobs touch: the one at x 10 is 64 wide and the next starts at 74.
    const auto k = [] (int p, int x, int y) { return Child { knob, p, { x, y, 64, 74 } }; };
    const auto c = [] (int p, int x, int y, int w) { return Child { choice, p, { x, y, w, 36 } }; };
    return {
        // SOUND
        c (TP::inst, 10, 22, 190),
        c (TP::mut, 208, 22, 120),
        k (TP::a, 10, 64),
        k (TP::b, 74, 64),
        k (TP::c, 138, 64),
        k (TP::pitch, 202, 64),
        k (TP::decay, 266, 64),
        c (TP::sample, 10, 144, 190),
        { button, -1, { 208, 157, 58, 24 }, "LOAD..." },
        { button, -1, { 270, 157, 58, 24 }, "POOL" },
        { waveView, -1, { 10, 190, 318, 146 } },
        // LAYER, INSERT FX
        c (TP::layinst, 356, 22, 140),
        c (TP::laymut, 356, 62, 140),
        k (TP::laylevel, 358, 106),
        k (TP::laypitch, 430, 106),
        c (TP::instype, 356, 216, 140),
        k (TP::insamt, 358, 262),
        k (TP::insparam, 430, 262),
        // FILTER  /  AMP
        c (TP::flttype, 524, 22, 120),
        k (TP::cutoff, 522, 64),
        k (TP::drive, 522, 146),
        k (TP::res, 586, 64),
        k (TP::atk, 586, 146),
        k (TP::fltenv, 650, 64),
        k (TP::hold, 650, 146),
        k (TP::fltdec, 714, 64),
        k (TP::velsens, 714, 146),
        { curveView, -1, { 524, 232, 252, 104 }, "FILTER" },
        // LFO
        c (TP::lfowave, 804, 22, 150),
        c (TP::lfodest, 962, 22, 94),
        { curveView, -1, { 804, 66, 252, 74 }, "2 CYCLES" },
        k (TP::lfoamt, 804, 150),
        k (TP::lforate, 868, 150),
        c (TP::lfosync, 940, 150, 116),
        c (TP::lfomode, 940, 190, 116),
        // MIX  /  ROUTING
        k (TP::vol, 1080, 22),
        k (TP::pan, 1144, 22),
        k (TP::fx1, 1208, 22),
        k (TP::fx2, 1272, 22),
        c (TP::choke, 1084, 106, 118),
        c (TP::out, 1212, 106, 118),
    };
}

// Gives nullptr for buttons and views, which carry no parameter. The pointer leads into the child
// itself, so it is good for as long as the page keeps that child.
const bxui::ParamBinding* bindingOf (juce::Component* child)
{
    if (auto* k = dynamic_cast<bxui::Knob*> (child))
        return &k->binding;
    if (auto* b = dynamic_cast<bxui::ChoiceBox*> (child))
        return &b->binding;
    return nullptr;
}
} // namespace

TEST (TrackPage, EveryControlInItsPlaceOnTheSelectedTracksParameter)
{
    TrackRig rig;
    auto& page = rig.page;
    const auto layout = pageLayout();
    // Checked first and fatally, because the loop indexes the page's children by the layout's
    // length.
    ASSERT_EQ (page.children.size(), (int) layout.size());

    std::vector<bool> seen (bx::kNumTrackParams, false);
    for (size_t i = 0; i < layout.size(); ++i)
    {
        const auto& want = layout[i];
        auto* child = page.children[(int) i];
        SCOPED_TRACE ("child " + juce::String ((int) i) + " parameter " + juce::String (want.param));
        EXPECT_EQ (child->getBounds(), want.bounds);
        switch (want.kind)
        {
            case knob:
                // A wrong type ends the test here, before the next line uses the result of the
                // same cast without a check.
                ASSERT_NE (dynamic_cast<bxui::Knob*> (child), nullptr);
                EXPECT_EQ (dynamic_cast<bxui::Knob*> (child)->style, bxui::Knob::page);
                break;
            case choice: ASSERT_NE (dynamic_cast<bxui::ChoiceBox*> (child), nullptr); break;
            case button:
                ASSERT_NE (dynamic_cast<bxui::Btn*> (child), nullptr);
                EXPECT_EQ (dynamic_cast<bxui::Btn*> (child)->label, want.text);
                break;
            case waveView: EXPECT_NE (dynamic_cast<bxui::WaveView*> (child), nullptr); break;
            case curveView:
                ASSERT_NE (dynamic_cast<bxui::CurveView*> (child), nullptr);
                EXPECT_EQ (dynamic_cast<bxui::CurveView*> (child)->caption, want.text);
                break;
        }
        if (want.param < 0)
            continue;

        const auto& binding = *bindingOf (child);
        const auto& d = bx::trackParamDescriptor (want.param);
        seen[(size_t) want.param] = true;
        EXPECT_EQ (binding.midiId, ControllerTarget::selectedTrackParam (want.param));
        EXPECT_EQ (binding.midiFollowId, 0);
        EXPECT_EQ (binding.name, d.name);
        EXPECT_EQ (binding.help, d.help);
        if (want.kind == choice)
            EXPECT_EQ (child->getProperties()["help"].toString(), d.help);
    }
    // The loop above shows that each row has its control; this one shows the reverse, that no
    // track parameter was left out. A parameter added to the model fails here until it has a row
    // and a control.
    for (int p = 0; p < bx::kNumTrackParams; ++p)
        EXPECT_TRUE (seen[(size_t) p]) << "parameter " << p << " has a control";

    EXPECT_EQ (rig.button ("LOAD...").getProperties()["help"].toString(),
               "Load an audio file into the pool and play it on this track.");
    EXPECT_EQ (rig.button ("POOL").getProperties()["help"].toString(), "Open the sample pool: 64 slots, sampling and resampling.");

    using R = juce::Rectangle<int>;
    const std::pair<const char*, R> sections[] = {
        { "SOUND", { 0, 0, 338, 346 } },
        { "LAYER", { 346, 0, 160, 186 } },
        { "INSERT FX", { 346, 194, 160, 152 } },
        { "FILTER  /  AMP", { 514, 0, 272, 346 } },
        { "LFO", { 794, 0, 272, 346 } },
        { "MIX  /  ROUTING", { 1074, 0, 266, 346 } },
    };
    // A refresh rewrites the first section's title with the track and family, so the plain titles
    // are read from a newly built page that this test doesn't refresh.
    bxui::TrackPage fresh (&rig.ctx(), {});
    ASSERT_EQ (fresh.sections.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (fresh.sections[i].title, sections[i].first);
        EXPECT_EQ (fresh.sections[i].bounds, sections[i].second);
    }
}

TEST (TrackPage, EachControlEditsTheSelectedTrack)
{
    TrackRig rig;
    auto& ctx = rig.ctx();
    for (int p = 0; p < bx::kNumTrackParams; ++p)
    {
        SCOPED_TRACE (bx::trackParamDescriptor (p).id);
        // Walks through the tracks along with the parameters, so the edits are not all made on one
        // track. The comparison track lies three further on, wrapping round at the end.
        const int t = p % bx::kNumTracks, other = (t + 3) % bx::kNumTracks;
        ctx.selectTrack (t);
        auto* control = rig.controlOf (p);
        ASSERT_NE (control, nullptr);
        const auto& b = *bindingOf (control);
        const float before = rig.liveTrack (other, p);

        float want;
        if (auto* box = dynamic_cast<bxui::ChoiceBox*> (control))
        {
            // The second entry, or for the instrument a model of another family.
            want = p == TP::inst ? (float) modelNamed ("FM Bell") : 1.0f;
            // Menu ids start at 1 for the lowest value, since JUCE uses 0 for a dismissed menu.
            // With a minimum of 0, wanting 1 means sending id 2.
            box->handleMenuResult (juce::roundToInt (want - b.minValue) + 1);
        }
        else
        {
            // A point 30 percent up the range lies inside it, so clamping at either end can't make
            // the value come out right by accident.
            want = b.minValue + 0.3f * (b.maxValue - b.minValue);
            dynamic_cast<bxui::Knob*> (control)->setValue (want);
        }
        // The tolerance grows with the range to allow for float rounding: a range of 0 to 1 gets
        // 0.0001 and a range of 100 gets 0.01. The other track is compared exactly, because
        // nothing should have written to it.
        EXPECT_NEAR (rig.liveTrack (t, p), want, 1.0e-4f * juce::jmax (1.0f, b.maxValue - b.minValue));
        EXPECT_EQ (rig.liveTrack (other, p), before) << "another track";
        // Track names count from 1, and the space after the number keeps "T1 " from also matching
        // a name that begins with "T10".
        EXPECT_TRUE (ctx.touchedName.startsWith ("T" + juce::String (t + 1) + " ")) << ctx.touchedName;
    }

    // The instrument goes through the model change, which resets the macros.
    ctx.selectTrack (0);
    // Moves the macro away from its default first; otherwise the check after the model change
    // could pass without any reset.
    rig.processor.setTrackParameter (0, TP::b, 0.95f);
    rig.box (TP::inst).handleMenuResult (modelNamed ("Marimba") + 1);
    EXPECT_FLOAT_EQ (rig.liveTrack (0, TP::b), bx::instrumentModel (modelNamed ("Marimba")).macros[1].defaultValue);

    // With a step picked, a turn becomes a lock on it, and the page shows it locked.
    ctx.selectTrack (4);
    ctx.pickedStep = 6;
    const float cutoff = rig.liveTrack (4, TP::cutoff);
    rig.knob (TP::cutoff).setValue (500.0f);
    EXPECT_EQ (rig.liveTrack (4, TP::cutoff), cutoff);
    ASSERT_NE (bxui::UiContext::findLock (rig.projectStep (6), TP::cutoff), nullptr);
    // shownLocked is display state, so the lock has to reach the knob through a refresh before it
    // can be checked. The resonance knob shows that the mark belongs to the one locked parameter,
    // not to the whole step.
    rig.page.refresh();
    EXPECT_TRUE (rig.knob (TP::cutoff).shownLocked);
    EXPECT_FALSE (rig.knob (TP::res).shownLocked);
}

TEST (TrackPage, TitleAndMacroLabelsFollowTheModelAndALockedModel)
{
    TrackRig rig;
    auto& ctx = rig.ctx();
    const int chords = modelNamed ("Chords"), fm = modelNamed ("FM Kick");
    rig.processor.setTrackModel (2, chords);
    ctx.selectTrack (2);
    rig.page.refresh();
    EXPECT_EQ (rig.page.sections[0].title, "SOUND  -  TRACK 3  /  VIRTUAL ANALOG");
    // Relies on the three macro parameters having consecutive ids, so TP::a + m is macro m.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ (rig.knob (TP::a + m).shownLabel, bx::instrumentModel (chords).macros[(size_t) m].label);

    // A step that locks an FM model: its macros and mutations, while the title keeps the live family.
    ctx.pickedStep = 1;
    // With a step picked, the menu choice is stored as a lock on that step and the live model
    // stays on Chords. Labels and mutation names follow the locked model, while the title goes by
    // the live one.
    rig.box (TP::inst).handleMenuResult (fm + 1);
    rig.page.refresh();
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (2, TP::inst)), chords);
    EXPECT_EQ (rig.page.sections[0].title, "SOUND  -  TRACK 3  /  VIRTUAL ANALOG");
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ (rig.knob (TP::a + m).shownLabel, bx::instrumentModel (fm).macros[(size_t) m].label);
    const auto mutations = bxtest::entries (rig.box (TP::mut).buildMenu (false));
    ASSERT_EQ (mutations.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (mutations[(size_t) i].text, juce::String (i + 1) + "  " + bx::mutationName ((int) bx::ModelFamily::Fm, i));

    // Another track and another model rename the section.
    ctx.selectTrack (7);
    rig.processor.setTrackModel (7, modelNamed ("Audio Input"));
    rig.page.refresh();
    // The title calls this family INPUT, while the text in the wave area for the same family
    // begins with AUDIO INPUT.
    EXPECT_EQ (rig.page.sections[0].title, "SOUND  -  TRACK 8  /  INPUT");
}

TEST (TrackPage, TheWaveAreaShowsTheFamilyAndMacrosOrTheTracksSample)
{
    TrackRig rig;
    auto& ctx = rig.ctx();
    struct Family
    {
        const char* model;
        const char* description;
    };
    const Family families[] = {
        { "Kick Analog", "ANALOG\nTwo VCOs, analog noise and an extra digital oscillator, into the multimode filter and the VCA. "
                         "The classic drum-machine circuits live here." },
        { "Zap", "ANALOG FM\nThe analog voice with the digital oscillator cross-modulating the VCOs, for metallic and aggressive hits." },
        { "Chords", "VIRTUAL ANALOG\nUnison oscillators, chords and filtered noise bursts." },
        { "WT Stab", "WAVETABLE\nA morphing wavetable oscillator with a position envelope, wavefolding and sample-rate crush." },
        { "FM Bell", "FM\nFour operators, six algorithms, with feedback and a noise layer." },
        { "Plate", "PHYSICAL MODELLING\nStruck membranes, bars, plates and bells, plucked strings, tubes and shakers." },
        { "Slicer", "SAMPLE\nThis slot is empty. Press LOAD... or drop an audio file on the window." },
        { "Audio Input", "AUDIO INPUT\nLive audio through this track's filter, insert effect and sends. Mutations 2-12 gate it "
                         "rhythmically from the track's steps." },
    };
    ctx.selectTrack (3);
    for (const auto& f : families)
    {
        SCOPED_TRACE (f.model);
        const auto& model = bx::instrumentModel (modelNamed (f.model));
        rig.processor.setTrackModel (3, modelNamed (f.model));
        // Set for every family, though it decides the text just for the Slicer: a Sample-family
        // model on an empty slot shows the hint to load a file. The other families describe
        // themselves whatever the slot.
        rig.processor.setTrackParameter (3, TP::sample, 20.0f); // an empty slot
        rig.page.refresh();
        EXPECT_EQ (rig.wave().shownSample, nullptr);
        EXPECT_EQ (rig.wave().shownText, juce::String (f.description) + "\n\nMacros:  " + model.macros[0].label + "  /  "
                                             + model.macros[1].label + "  /  " + model.macros[2].label);
    }

    // A Sample-family model on a filled slot shows that sample; the picked step's slot decides.
    rig.processor.setTrackModel (3, modelNamed ("Sampler"));
    rig.processor.setTrackParameter (3, TP::sample, 1.0f);
    rig.page.refresh();
    EXPECT_EQ (rig.wave().shownSample, rig.processor.poolSample (1));
    EXPECT_TRUE (rig.wave().shownText.isEmpty());
    ctx.pickedStep = 0;
    rig.box (TP::sample).handleMenuResult (3); // slot 3, on the step only
    rig.page.refresh();
    // Id 3 is slot index 2, while the live parameter still says 1. Showing index 2 proves that the
    // page reads the slot through the picked step's lock.
    EXPECT_EQ (rig.wave().shownSample, rig.processor.poolSample (2));

    // The Input family never shows a sample, whatever its slot holds.
    ctx.pickedStep = -1;
    // The live slot is still index 1, which holds a sample, so here the family alone keeps the
    // sample out of the wave area.
    rig.processor.setTrackModel (3, modelNamed ("Audio Input"));
    rig.page.refresh();
    EXPECT_EQ (rig.wave().shownSample, nullptr);
    EXPECT_TRUE (rig.wave().shownText.startsWith ("AUDIO INPUT\n"));
}

TEST (TrackPage, ModelMenusByFamily)
{
    TrackRig rig;
    auto& ctx = rig.ctx();
    ctx.selectTrack (1);
    const int current = modelNamed ("Pluck");
    rig.processor.setTrackModel (1, current);

    // Instrument: a submenu per family, its models in table order, the current one ticked.
    const auto menu = rig.box (TP::inst).buildMenu (false);
    const auto families = bxtest::entries (menu);
    ASSERT_EQ (families.size(), (size_t) bx::kNumModelFamilies);
    int total = 0;
    for (int f = 0; f < bx::kNumModelFamilies; ++f)
    {
        SCOPED_TRACE (bx::familyName (f));
        EXPECT_EQ (families[(size_t) f].text, bx::familyName (f));
        EXPECT_EQ (families[(size_t) f].ticked, f == (int) bx::ModelFamily::Physical);
        const auto* sub = bxtest::subMenuOf (menu, bx::familyName (f));
        ASSERT_NE (sub, nullptr);
        // Builds the expected ids from the model table: model index + 1, in table order. Changing
        // the order of the table changes this list along with the menu.
        std::vector<int> want;
        for (int m = 0; m < bx::kNumInstrumentModels; ++m)
            if (bx::instrumentModel (m).familyIndex() == f)
                want.push_back (m + 1);
        EXPECT_EQ (bxtest::ids (*sub), want);
        for (const auto& e : bxtest::entries (*sub))
        {
            EXPECT_EQ (e.text, bx::instrumentModel (e.id - 1).name);
            EXPECT_EQ (e.ticked, e.id - 1 == current);
        }
        total += (int) want.size();
    }
    // Adds up the submenus' models. A model whose family index lay outside the menu would appear
    // in no submenu and leave the total short.
    EXPECT_EQ (total, bx::kNumInstrumentModels);

    // Layer: "Off", then every family but Input; ids are model + 2, submenus never ticked.
    rig.processor.setTrackParameter (1, TP::layinst, (float) (modelNamed ("FM Bell") + 1));
    // The layer parameter holds 0 for off and model + 1 otherwise, and menu ids are one above the
    // value. Off is therefore id 1 and model m is id m + 2, unlike the instrument menu's m + 1.
    const auto layerMenu = rig.box (TP::layinst).buildMenu (false);
    const auto layer = bxtest::entries (layerMenu);
    // One "Off" entry and seven families. Input is left out, so the loop below stops at family
    // index 6.
    ASSERT_EQ (layer.size(), 8u);
    EXPECT_EQ (layer[0].id, 1);
    EXPECT_EQ (layer[0].text, "Off");
    EXPECT_FALSE (layer[0].ticked);
    for (int f = 0; f < 7; ++f)
    {
        EXPECT_EQ (layer[(size_t) f + 1].text, bx::familyName (f));
        EXPECT_FALSE (layer[(size_t) f + 1].ticked);
        for (const auto& e : bxtest::entries (*bxtest::subMenuOf (layerMenu, bx::familyName (f))))
        {
            EXPECT_EQ (bx::instrumentModel (e.id - 2).familyIndex(), f);
            EXPECT_EQ (e.ticked, e.id - 2 == modelNamed ("FM Bell"));
        }
    }
    EXPECT_EQ (bxtest::subMenuOf (layerMenu, "Input"), nullptr);
    const auto layerMutations = bxtest::entries (rig.box (TP::laymut).buildMenu (false));
    ASSERT_EQ (layerMutations.size(), 12u);
    // The track itself is on a Physical model while the layer is on FM Bell, so FM names here
    // prove that the layer's own model is what counts.
    EXPECT_EQ (layerMutations[3].text, juce::String ("4  ") + bx::mutationName ((int) bx::ModelFamily::Fm, 3));

    // Choosing a layer model, then "Off"; with the layer off the first model's family names the mutations.
    rig.box (TP::layinst).handleMenuResult (modelNamed ("Marimba") + 2);
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (1, TP::layinst)), modelNamed ("Marimba") + 1);
    rig.box (TP::layinst).handleMenuResult (1);
    EXPECT_EQ (rig.liveTrack (1, TP::layinst), 0.0f);
    EXPECT_TRUE (bxtest::entries (rig.box (TP::layinst).buildMenu (false))[0].ticked);
    rig.processor.setTrackParameter (1, TP::laymut, 2.0f);
    const auto offMutations = bxtest::entries (rig.box (TP::laymut).buildMenu (false));
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (offMutations[(size_t) i].id, i + 1);
        EXPECT_EQ (offMutations[(size_t) i].text, juce::String (i + 1) + "  " + bx::mutationName (bx::instrumentModel (0).familyIndex(), i));
        // Mutation values count from 0, so the 2 set above ticks the third entry, labelled 3 and
        // with id 3.
        EXPECT_EQ (offMutations[(size_t) i].ticked, i == 2);
    }

    // Choosing a model from the instrument menu changes the model.
    rig.box (TP::inst).handleMenuResult (modelNamed ("Tube") + 1);
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (1, TP::inst)), modelNamed ("Tube"));
}

TEST (TrackPage, PreviewKeysMoveExactlyWithTheirInputs)
{
    TrackRig rig;
    auto& ctx = rig.ctx();
    ctx.selectTrack (5);
    // Asks the view's key function directly, which works the key out from the current parameters.
    // The loop below therefore needs no refresh between a change and its check.
    const auto filterKey = [&rig] { return rig.filterView().changeKeyFn(); };
    const auto lfoKey = [&rig] { return rig.lfoView().changeKeyFn(); };

    for (int p = 0; p < bx::kNumTrackParams; ++p)
    {
        SCOPED_TRACE (bx::trackParamDescriptor (p).id);
        const auto& b = *bindingOf (rig.controlOf (p));
        const float now = rig.liveTrack (5, p);
        // Picks a value sure to differ from the present one. A stepped parameter goes up by one,
        // or down when already at its maximum. A continuous one jumps to the end farther away: in
        // a range of 0 to 1, 0.7 goes to 0 and 0.3 goes to 1.
        const float other = b.stepped ? (now >= b.maxValue ? now - 1.0f : now + 1.0f)
                                      : (now > 0.5f * (b.minValue + b.maxValue) ? b.minValue : b.maxValue);
        // Changes are not undone between rounds, so both keys are read afresh each time and
        // compared with the state just before this one change.
        const float filterBefore = filterKey(), lfoBefore = lfoKey();
        if (p == TP::inst)
            rig.processor.setTrackModel (5, (int) other);
        else
            rig.processor.setTrackParameter (5, p, other);
        const bool filterInput = p == TP::flttype || p == TP::cutoff || p == TP::res;
        // Tests both directions: the key must move for type, cutoff and resonance, and stay put
        // for everything else. A missed input would leave an old curve on screen, and an extra one
        // would cause needless repaints.
        EXPECT_EQ (std::abs (filterKey() - filterBefore) > 1.0e-6f, filterInput);
        EXPECT_EQ (std::abs (lfoKey() - lfoBefore) > 1.0e-6f, p == TP::lfowave);
    }

    // Locks on the picked step move them too; the view repaints on the next refresh.
    rig.page.refresh();
    ctx.pickedStep = 2;
    // lastKey is the key as of the latest refresh, so it is read after the refresh above and
    // before the lock. The second refresh then has something to compare with.
    const float filterBefore = rig.filterView().lastKey, lfoBefore = rig.lfoView().lastKey;
    rig.knob (TP::res).setValue (0.25f);
    rig.page.refresh();
    EXPECT_NE (rig.filterView().lastKey, filterBefore);
    EXPECT_EQ (rig.lfoView().lastKey, lfoBefore);
    rig.box (TP::lfowave).handleMenuResult (20);
    rig.page.refresh();
    // Menu id 20 is shape 19, and the LFO key is simply the shape number.
    EXPECT_FLOAT_EQ (rig.lfoView().lastKey, 19.0f);
    EXPECT_FLOAT_EQ (rig.lfoView().curveFn (0.3f), bxui::TrackPage::lfoCurve (19, 0.3f));
    EXPECT_FLOAT_EQ (rig.filterView().curveFn (0.4f),
                     bxui::TrackPage::filterCurve (juce::roundToInt (rig.liveTrack (5, TP::flttype)), rig.liveTrack (5, TP::cutoff), 0.25f, 0.4f));

    // Another track with the same settings keeps the keys; different ones move them.
    ctx.pickedStep = -1;
    for (int p : { (int) TP::flttype, (int) TP::cutoff, (int) TP::res, (int) TP::lfowave })
        rig.processor.setTrackParameter (6, p, rig.liveTrack (5, p));
    // Read while track index 5 is still selected. The copied settings must then give exactly the
    // same key on track index 6, which shows that the track number itself is no part of the key.
    const float same = filterKey();
    ctx.selectTrack (6);
    EXPECT_EQ (filterKey(), same);
    rig.processor.setTrackParameter (6, TP::cutoff, rig.liveTrack (6, TP::cutoff) * 0.5f);
    EXPECT_NE (filterKey(), same);
}

TEST (TrackPage, FilterPreviewResponses)
{
    using bxui::TrackPage;
    const float at1k = (float) (std::log (50.0) / std::log (1000.0)); // 20 x 1000^x = 1000 Hz
    // The view's vertical scale: 30 dB make one unit, so 0 dB is the middle line and -30 dB or
    // less is the floor at -1. The -6.0206 dB at the cutoff comes out at about -0.2.
    const float dB = 1.0f / 30.0f;
    struct Case
    {
        int type;
        float cutoff, res, x, value;
        // In view units, so 0.002 is 0.06 dB. As a default it lets the rows below leave the last
        // field out.
        float tolerance = 0.002f;
    };
    // The figures follow from a two-pole response with w = frequency / cutoff and damping k.
    // Without resonance k is 2, so the low-pass gives 1 / (1 + w * w): 1/2, or -6 dB, at w = 1 and
    // 1/401, or -52 dB, at w = 20. Full resonance brings k down to 0.1, hence a gain of 10, or +20
    // dB. The band-pass is k * w / d, which is 1 at its centre whatever k is.
    const Case cases[] = {
        { 0, 1000.0f, 0.0f, 0.0f, 0.0f },          // low-pass passes at 20 Hz: the middle line
        { 0, 1000.0f, 0.0f, at1k, -6.0206f * dB }, // -6 dB at the cutoff
        { 0, 1000.0f, 0.0f, 1.0f, -1.0f },         // -52 dB at 20 kHz is below the view
        { 0, 1000.0f, 1.0f, at1k, 20.0f * dB },    // full resonance peaks at +20 dB
        { 1, 1000.0f, 0.0f, at1k, -6.0206f * dB }, // high-pass
        { 1, 1000.0f, 0.0f, 0.0f, -1.0f },         // ... below -60 dB at 20 Hz
        { 1, 1000.0f, 0.0f, 1.0f, 0.0f },          // ... and passes at 20 kHz
        { 2, 1000.0f, 0.0f, at1k, 0.0f },          // band-pass: 0 dB at its centre
        { 5, 1000.0f, 1.0f, at1k, 0.0f },          // any other type is band-pass
        { 2, 1000.0f, 0.0f, 0.0f, -27.96f * dB },  // k w / d at w = 0.02
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.cutoff) + " " + juce::String (c.res) + " " + juce::String (c.x));
        EXPECT_NEAR (TrackPage::filterCurve (c.type, c.cutoff, c.res, c.x), c.value, c.tolerance);
    }

    // Values the model never holds still draw the floor rather than not-a-number.
    for (float cutoff : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
        for (int type : { 0, 1, 2 })
        {
            // A cutoff of zero, below zero or not-a-number would spoil the ratio of frequency to
            // cutoff. The result must be finite and no lower than the view's floor, so that it can
            // still be drawn as a point.
            const float v = TrackPage::filterCurve (type, cutoff, 0.5f, 0.5f);
            EXPECT_TRUE (std::isfinite (v)) << type << " " << cutoff;
            EXPECT_GE (v, -1.0f);
        }
    EXPECT_TRUE (std::isfinite (TrackPage::filterCurve (0, 1000.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f)));

    // The key is one sum of a type, a cutoff and a resonance term: 1954 + 1000 + 15.5 = 2969.5.
    // The large factor on the type sets neighbouring types well apart at equal settings.
    EXPECT_FLOAT_EQ (TrackPage::filterKey (2, 1000.0f, 0.5f), 977.0f * 2.0f + 1000.0f + 15.5f);
}

TEST (TrackPage, LfoPreviewShapes)
{
    using bxui::TrackPage;
    // The engine's own shapes, two cycles across the view.
    for (int s = 0; s < 24; ++s)
        for (float x : { 0.0f, 0.1f, 0.37f, 0.5f, 0.74f, 0.99f, 1.0f })
        {
            // Twice x, less its whole part, gives the phase within one cycle: 0.74 becomes 1.48
            // and then 0.48. Both 0.5 and 1.0 wrap to phase 0, so the points include the start of
            // a new cycle.
            const double phase = 2.0 * (double) x - std::floor (2.0 * (double) x);
            EXPECT_FLOAT_EQ (TrackPage::lfoCurve (s, x), 0.9f * bx::lfoShape (s, phase)) << s << " at " << x;
        }

    // The random shapes: flat steps for Sample & Hold (8) and Jitter (40), smooth segments for
    // Drift (3), Smooth Random and Chaos (8).
    constexpr int n = 2000;
    // Samples the curve at 2001 points, both ends included. Even the 40 steps of Jitter get about
    // 50 points each, so no step can slip between two samples.
    const auto curve = [] (int s) {
        std::vector<float> v;
        for (int i = 0; i <= n; ++i)
            v.push_back (TrackPage::lfoCurve (s, (float) i / (float) n));
        return v;
    };
    // Counts stretches of equal value, beginning with one for the first point. Two neighbouring
    // steps of the same height would merge into one, so an exact count also shows that each step
    // differs from the one before.
    const auto flatRuns = [] (const std::vector<float>& v) {
        int runs = 1;
        for (size_t i = 1; i < v.size(); ++i)
            runs += v[i] != v[i - 1] ? 1 : 0;
        return runs;
    };
    EXPECT_EQ (flatRuns (curve (24)), 8);
    EXPECT_EQ (flatRuns (curve (27)), 40);
    for (int s : { 25, 26, 28 })
    {
        SCOPED_TRACE (s);
        const auto v = curve (s);
        const int segments = s == 26 ? 3 : 8;
        // Finds the biggest change between neighbouring points. With eight segments of 250 points,
        // even a straight rise from -0.85 to 0.85 takes under 0.007 a point, so the 0.02 limit
        // leaves room for a curved segment but not for a jump.
        float largestStep = 0.0f;
        for (size_t i = 1; i < v.size(); ++i)
            largestStep = juce::jmax (largestStep, std::abs (v[i] - v[i - 1]));
        EXPECT_LT (largestStep, 0.02f) << "no jumps";
        // Flat where one segment meets the next.
        for (int k = 1; k < segments; ++k)
        {
            const float x = (float) k / (float) segments;
            // Moving on by 0.0001 past a joint may change the value by 0.00001 at most, which
            // means a slope close to zero there. The joints lie at k / segments, for example 1/3
            // and 2/3 for Drift.
            EXPECT_NEAR (TrackPage::lfoCurve (s, x + 1.0e-4f), TrackPage::lfoCurve (s, x), 1.0e-5f);
        }
    }
    for (int s = 24; s <= 28; ++s)
    {
        const auto v = curve (s);
        // Two separate runs must match exactly, so the random shapes can't draw fresh numbers per
        // call; otherwise the curve would change with each repaint.
        EXPECT_EQ (v, curve (s)) << "the same picture every time";
        for (float y : v)
            EXPECT_LE (std::abs (y), 0.85f);
    }
    EXPECT_NE (curve (25), curve (28)) << "each shape its own picture";
    // Shape numbers past 28 are held at 28, so the preview has something to draw for any larger
    // value.
    EXPECT_EQ (curve (40), curve (28)) << "shapes beyond the list are the last";
}

TEST (TrackPage, PoolOpensTheSamplesPageAndLoadOpensTheSampleDialog)
{
    TrackRig rig;
    auto& pool = rig.button ("POOL");
    // The button acts on the release, so a single mouseUp inside it is enough for a click.
    pool.mouseUp (bxtest::mouseAt (pool, { 10.0f, 10.0f }, bxtest::leftButton));
    EXPECT_EQ (rig.ctx().openPage, 5);
    EXPECT_EQ (rig.root->lastPage, 5);

    // Comes after the POOL checks on purpose: they open no dialog and can run without a display,
    // while LOAD... brings up a real one.
    KELVANE_REQUIRE_DISPLAY();
    // LOAD... with track 4 selected; the answer arrives after track 1 was selected.
    rig.root->showPage (0);
    rig.ctx().selectTrack (3);
    rig.processor.setTrackModel (3, modelNamed ("Cowbell"));
    auto& load = rig.button ("LOAD...");
    load.mouseUp (bxtest::mouseAt (load, { 10.0f, 10.0f }, bxtest::leftButton));
    // A null chooser would mean the click never reached the dialog, so the test stops before
    // answering one that isn't there.
    ASSERT_NE (rig.ctx().fileChooser, nullptr);
    rig.ctx().selectTrack (0);
    rig.ctx().fileDialogFinished (rig.wav ("cow.wav"));
    EXPECT_EQ (rig.model (3), modelNamed ("Sampler"));
    EXPECT_EQ (rig.sampleSlot (3), 3);
    EXPECT_EQ (rig.ctx().message, "cow.wav loaded into slot 4");
    rig.page.refresh();
    EXPECT_EQ (rig.wave().shownSample, nullptr) << "track 1 is shown, not the loaded track";
    rig.ctx().selectTrack (3);
    rig.page.refresh();
    // The sample has been on track index 3 since the answer arrived, but the wave view takes it up
    // when that track is selected and the page refreshed.
    EXPECT_EQ (rig.wave().shownSample, rig.processor.poolSample (3));
}
