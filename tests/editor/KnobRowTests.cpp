// The faceplate knob row: where each knob sits, what it edits, what a click does, and the
// picked step's CHANCE / REPEAT / MICROMOVE.

#include "EditorRig.h"

#include "model/Params.h"

#include <cstring>

namespace
{
// The row's knob with this caption.
bxui::Knob& knobCaptioned (bxui::Root& root, const juce::String& caption)
{
    // The first caption that matches wins. The label is tested before it is called, since calling
    // an empty std::function throws.
    for (auto* k : root.knobs)
        if (k->binding.label && k->binding.label() == caption)
            return *k;
    // A wrong caption is recorded as a failure but does not stop the test. The row's first knob
    // stands in, so any further failures after this one may only be its consequences.
    ADD_FAILURE() << "no knob " << caption;
    return *root.knobs.getFirst();
}

// A press and release without moving.
void click (bxui::Knob& k)
{
    // The point lies inside a 70 x 82 knob. It is passed both as the position and as the press
    // point, so the distance moved is zero and the knob takes the release as a click.
    const juce::Point<float> at (35.0f, 30.0f);
    k.mouseDown (bxtest::mouseAt (k, at, bxtest::leftButton, at));
    k.mouseUp (bxtest::mouseAt (k, at, bxtest::leftButton, at));
}

// Presses, moves by dx pixels and releases. The last argument of each event stays at the press
// point, so the knob sees the full distance. A positive dx goes right and raises the value, a
// negative one lowers it.
void drag (bxui::Knob& k, int dx)
{
    const juce::Point<float> start (35.0f, 30.0f), end (35.0f + (float) dx, 30.0f);
    k.mouseDown (bxtest::mouseAt (k, start, bxtest::leftButton, start));
    k.mouseDrag (bxtest::mouseAt (k, end, bxtest::leftButton, start));
    k.mouseUp (bxtest::mouseAt (k, end, bxtest::leftButton, start));
}
} // namespace

// Compares the row with a literal table, index by index, so adding, removing or moving a knob
// means editing the table too. Ranges of global parameters come from their descriptors and may
// change without touching this test.
TEST (KnobRow, FifteenKnobsInOrderWithTheirBindingsAndTheFaderBetweenYAndFill)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    using namespace bx::GlobalParam;

    struct Row
    {
        // Left edge in faceplate pixels. The other three bounds are the same for the whole row.
        int x;
        const char* caption;
        const char* name; // the binding's name: a global parameter's, or the row's own
        float minValue, maxValue, defaultValue;
        bool stepped;
        // Zero marks the row's own knobs, which stand for no global parameter. The help check
        // below relies on that.
        int midiId;
        // clickAction says whether onClick is set, which also decides whether a double-click
        // resets the knob. noArc is compared with the knob's flag of that name.
        bool clickAction, noArc;
    };
    const auto& d = [] (int g) -> const bx::ParamDescriptor& { return bx::globalParamDescriptor (g); };
    // Neighbours sit 74 apart, 70 of knob and 4 of gap. Two places break the pattern: the fader
    // between Y and FILL, and the groove, where the step from VOLUME at 826 to CHANCE at 922 is
    // 96.
    const Row rows[] = {
        { 30, "X", "Kit X", 0, 63, 0, true, 0, false, true },
        { 104, "Y", "Kit Y", 0, 63, 1, true, 0, false, true },
        { 382, "FILL", d (fillamt).name, d (fillamt).minValue, d (fillamt).maxValue, d (fillamt).defaultValue, false, 3007, true, false },
        { 456, "FX1", d (fx1ret).name, d (fx1ret).minValue, d (fx1ret).maxValue, d (fx1ret).defaultValue, false, 3015, true, false },
        { 530, "FX2", d (fx2ret).name, d (fx2ret).minValue, d (fx2ret).maxValue, d (fx2ret).defaultValue, false, 3022, true, false },
        { 604, "EQUALIZER", d (mfilter).name, d (mfilter).minValue, d (mfilter).maxValue, d (mfilter).defaultValue, false, 3041, true, false },
        { 678, "COMPRESSOR", d (compthr).name, d (compthr).minValue, d (compthr).maxValue, d (compthr).defaultValue, false, 3034, true, false },
        { 752, "SETTINGS", "Settings", 0, 1, 0, true, 0, true, true },
        { 826, "VOLUME", d (master).name, d (master).minValue, d (master).maxValue, d (master).defaultValue, false, 3001, false, false },
        { 922, "CHANCE", "Chance", 0, 100, 100, true, 0, false, false },
        { 996, "REPEAT", "Repeat", 0, 7, 0, true, 0, false, false },
        { 1070, "MICROMOVE", "Micromove", -23, 23, 0, true, 0, false, false },
        { 1144, "SWING", d (swing).name, d (swing).minValue, d (swing).maxValue, d (swing).defaultValue, false, 3003, false, false },
        { 1218, "TEMPO", d (tempo).name, d (tempo).minValue, d (tempo).maxValue, d (tempo).defaultValue, false, 3002, false, true },
        { 1292, "PAGE", "Page", -1, 6, -1, true, 0, true, true },
    };
    // This has to be an ASSERT: the loop runs over the knobs and indexes the table with the same
    // i, so an extra knob would read past the table's end.
    ASSERT_EQ (root.knobs.size(), (int) std::size (rows));
    for (int i = 0; i < root.knobs.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& k = *root.knobs[i];
        // Puts the caption into each failure message of this pass; the loop index alone would not
        // tell which knob is wrong.
        SCOPED_TRACE (row.caption);
        EXPECT_EQ (k.getBounds(), juce::Rectangle<int> (row.x, 446, 70, 82));
        EXPECT_EQ (k.style, bxui::Knob::faceplate);
        EXPECT_TRUE (k.isVisible());
        EXPECT_EQ (k.getParentComponent(), &root);
        EXPECT_EQ (k.binding.label(), row.caption);
        EXPECT_EQ (k.shownLabel, row.caption) << "painted caption";
        EXPECT_EQ (k.binding.name, row.name);
        EXPECT_FLOAT_EQ (k.binding.minValue, row.minValue);
        EXPECT_FLOAT_EQ (k.binding.maxValue, row.maxValue);
        EXPECT_FLOAT_EQ (k.binding.defaultValue, row.defaultValue);
        EXPECT_EQ (k.binding.stepped, row.stepped);
        EXPECT_EQ (k.binding.midiId, row.midiId);
        EXPECT_EQ ((bool) k.onClick, row.clickAction);
        EXPECT_EQ (k.noArc, row.noArc);
        // Only knobs with a midiId of 0 are held to this. For the others the second operand makes
        // the check pass, and their help is tested on its own in the next test.
        EXPECT_TRUE (k.getProperties()["help"].toString().startsWith (row.caption) || row.midiId != 0)
            << "the row's own knobs explain themselves by their caption";
    }

    // The fader between Y and FILL, stacked above the knobs; the groove after VOLUME.
    EXPECT_EQ (root.xfader.getBounds(), juce::Rectangle<int> (180, 446, 198, 82));
    EXPECT_TRUE (root.xfader.isVisible());
    // A higher child index is painted later and gets the mouse first. The fader has to come after
    // the last knob, and the first knob after the LCD.
    EXPECT_GT (root.getIndexOfChildComponent (&root.xfader), root.getIndexOfChildComponent (root.knobs.getLast()));
    EXPECT_GT (root.getIndexOfChildComponent (root.knobs.getFirst()), root.getIndexOfChildComponent (&root.lcd));
    // Halfway across the wider gap: VOLUME ends at 826 + 70 = 896 and CHANCE starts at 922, so the
    // middle is 909.
    EXPECT_EQ (root.separatorX, 909);
    EXPECT_EQ (root.xfader.getProperties()["help"].toString(), juce::String (bxui::XFader::helpText));
}

// Knobs with a click action carry help texts written for the row, because a parameter's own help
// cannot know what a click on this faceplate does. The texts are compared in full, so rewording
// one means changing it here as well.
TEST (KnobRow, HelpOfTheClickKnobsSaysWhatAClickDoes)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    const std::pair<const char*, const char*> helps[] = {
        { "FILL", "FILL: click for a fill that runs to the end of the pattern. Drag to set how busy fills are. Fill type is on the SEQUENCER page." },
        { "FX1", "FX1: drag for the return level of send effect 1. Click to open the EFFECTS page." },
        { "FX2", "FX2: drag for the return level of send effect 2. Click to open the EFFECTS page." },
        { "EQUALIZER", "EQUALIZER: click to open the MASTER page (8-band EQ). Drag for the one-knob master filter: left = low-pass, right = high-pass." },
        { "COMPRESSOR", "COMPRESSOR: drag for the threshold. Click to open the MASTER page (modes, sidechain)." },
        { "SETTINGS", "SETTINGS: click for sync, MIDI, project save/load and a quick guide." },
    };
    for (const auto& [caption, help] : helps)
        EXPECT_EQ (knobCaptioned (root, caption).getProperties()["help"].toString(), help);
    // SWING and VOLUME have no click action, so their help must equal the descriptor's text.
    EXPECT_EQ (knobCaptioned (root, "SWING").getProperties()["help"].toString(),
               juce::String (bx::globalParamDescriptor (bx::GlobalParam::swing).help))
        << "the others keep the parameter's help";
    EXPECT_EQ (knobCaptioned (root, "VOLUME").getProperties()["help"].toString(),
               juce::String (bx::globalParamDescriptor (bx::GlobalParam::master).help));
}

// Kit numbers are zero-based in the binding and in storage, but one-based in what the user reads:
// value 2 shows as "3" and is announced as "Kit 3".
TEST (KnobRow, KitKnobsSelectKitsAndNameThem)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    rig.processor.setKitName (2, "Classic Eight");
    rig.processor.setKitName (63, "Last One");
    auto& kitX = knobCaptioned (root, "X");
    auto& kitY = knobCaptioned (root, "Y");

    kitX.setValue (2.0f);
    // The two knobs write to different places: X to the processor's currentKit, Y to the engine's
    // kitY.
    EXPECT_EQ (rig.processor.currentKit.load(), 2);
    EXPECT_EQ (rig.ctx().touchedName, "Kit X");
    EXPECT_EQ (rig.ctx().touchedValue, "Kit 3  Classic Eight") << "not upper-cased";
    EXPECT_EQ (kitX.shownCentreText, "3");

    kitY.setValue (63.0f);
    EXPECT_EQ (rig.engine().kitY.load(), 63);
    EXPECT_EQ (rig.ctx().touchedValue, "Kit 64  Last One");
    EXPECT_EQ (kitY.shownCentreText, "64");
    // Only the lookup is limited to the last kit, 63; the number is printed as given, so 70 reads
    // as 71 with kit 63's name.
    EXPECT_EQ (kitY.binding.text (70.0f), "Kit 71  Last One") << "the name lookup is clamped";
    // -0.4 rounds to kit 0, so slightly negative input still gets a valid name.
    EXPECT_EQ (kitY.binding.text (-0.4f), "Kit 1  " + rig.processor.getKitName (0));

    // Kit Y changed elsewhere (the pad grid's kit menu) shows at the next tick.
    rig.engine().kitY.store (9);
    root.refreshAll();
    EXPECT_EQ (kitY.shownCentreText, "10");
}

// Covers the knobs that act as page buttons. Two captions may share one page, as FX1 and FX2 do,
// and either of them closes what the other opened.
TEST (KnobRow, PageTogglesOpenCloseAndSwitchPages)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    auto& ctx = rig.ctx();
    auto& pageKnob = knobCaptioned (root, "PAGE");

    struct Case
    {
        const char* caption;
        // openPage is -1 while no page is open. lastPage keeps the page shown before, so after a
        // close the two differ.
        int openPage, lastPage;
    };
    // Indexed by page number, so the order must follow the pages: 2 is FX and 6 is SET.
    const char* const shortNames[] = { "TRK", "SEQ", "FX", "MST", "SNG", "SMP", "SET" };
    // The clicks run in this order on one rig, and each expectation depends on the page the click
    // before left open. A case cannot be moved or removed alone.
    const Case clicks[] = {
        { "FX1", 2, 2 },         // opens Effects
        { "FX1", -1, 2 },        // the same page again closes it
        { "FX2", 2, 2 },         // opens it again
        { "SETTINGS", 6, 6 },    // another page switches
        { "EQUALIZER", 3, 3 },   //
        { "COMPRESSOR", -1, 3 }, // the Master page is open: closes
        { "COMPRESSOR", 3, 3 },  //
        { "FX2", 2, 2 },         //
        { "SETTINGS", 6, 6 },    //
        { "SETTINGS", -1, 6 },   //
    };
    for (const auto& c : clicks)
    {
        click (knobCaptioned (root, c.caption));
        EXPECT_EQ (ctx.openPage, c.openPage) << c.caption;
        EXPECT_EQ (root.lastPage, c.lastPage) << c.caption;
        // The whole faceplate refreshed at once: the PAGE knob already shows the page.
        EXPECT_EQ (pageKnob.shownCentreText, c.openPage < 0 ? "--" : shortNames[c.openPage]);
    }

    // A drag is no click: FX1 sets its return level and opens nothing.
    const float before = rig.liveGlobal (bx::GlobalParam::fx1ret);
    // 40 pixels are well past the distance that still counts as a click, so only the value
    // changes. No page is open beforehand, since the last click above closed SETTINGS.
    drag (knobCaptioned (root, "FX1"), 40);
    EXPECT_EQ (ctx.openPage, -1);
    EXPECT_GT (rig.liveGlobal (bx::GlobalParam::fx1ret), before);
}

// The PAGE knob's value is the open page itself, with -1 for closed, so clicking, turning and
// showPage all work on the same state.
TEST (KnobRow, PageKnobReopensTheLastPageAndFlipsThroughThem)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    auto& ctx = rig.ctx();
    auto& page = knobCaptioned (root, "PAGE");
    EXPECT_EQ (page.shownCentreText, "--");

    click (page); // nothing shown yet: the Track page
    EXPECT_EQ (ctx.openPage, 0);
    EXPECT_EQ (page.shownCentreText, "TRK");
    click (page);
    EXPECT_EQ (ctx.openPage, -1);
    EXPECT_EQ (page.shownCentreText, "--");

    // Closing with -1 must not overwrite the remembered page. If it did, the click below would
    // have nothing to reopen.
    root.showPage (4);
    root.showPage (-1);
    click (page);
    EXPECT_EQ (ctx.openPage, 4) << "the last page shown";

    // Turning: each value opens its page; the bottom closes them.
    const std::pair<float, const char*> turns[] = {
        { 0.0f, "TRACK" },
        { 1.0f, "SEQUENCER" },
        { 2.0f, "EFFECTS" },
        { 3.0f, "MASTER" },
        { 4.0f, "SONG" },
        { 5.0f, "SAMPLES" },
        { 6.0f, "SETTINGS" },
        { -1.0f, "closed" },
    };
    // The closing turn comes last on purpose: the checks after the loop need page 6 as the last
    // one shown and no page open.
    for (const auto& [value, text] : turns)
    {
        page.setValue (value);
        EXPECT_EQ (ctx.openPage, (int) value);
        EXPECT_EQ (ctx.touchedValue, text);
    }
    EXPECT_EQ (root.lastPage, 6) << "closing keeps the last page";
    EXPECT_EQ (page.shownCentreText, "--");

    // A real drag: 22 pixels a step, two steps up from closed is the Sequencer page.
    drag (page, 44);
    EXPECT_EQ (ctx.openPage, 1);
    EXPECT_EQ (root.lastPage, 1);
    EXPECT_EQ (page.shownCentreText, "SEQ");
    // Below the range the value is clamped to -1, which closes the page, so -5 never reaches the
    // page state.
    page.setValue (-5.0f);
    EXPECT_EQ (ctx.openPage, -1);
}

// FILL carries two controls in one knob: a click posts a request to the engine, a drag changes the
// fill amount parameter. Neither may trigger the other.
TEST (KnobRow, FillClickRequestsAFillAndDragSetsTheAmount)
{
    bxtest::FaceplateRig rig;
    auto& fill = knobCaptioned (*rig.root, "FILL");
    click (fill);
    EXPECT_EQ (rig.engine().fillRequest.load(), 1);
    EXPECT_EQ (rig.ctx().message, "Fill until the end of the pattern");

    // Clears the request left by the click. Otherwise the check after the drag could not tell an
    // old request from a new one.
    rig.engine().fillRequest.store (0);
    const float before = rig.liveGlobal (bx::GlobalParam::fillamt);
    drag (fill, -60);
    EXPECT_EQ (rig.engine().fillRequest.load(), 0) << "a drag fires no fill";
    EXPECT_LT (rig.liveGlobal (bx::GlobalParam::fillamt), before);
}

TEST (KnobRow, DoubleClickResetsOnlyKnobsWithoutAClickAction)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    // The final 2 is the click count of the event.
    const auto doubleClick = [] (bxui::Knob& k) {
        k.mouseDoubleClick (bxtest::mouseAt (k, { 35, 30 }, bxtest::leftButton, { 35, 30 }, 2));
    };
    // The value is set first so that a reset would show. FX1 opens a page on click, so a
    // double-click must leave its 0.9 alone, while VOLUME has no click action and goes back to its
    // default.
    rig.processor.setGlobalParameter (bx::GlobalParam::fx1ret, 0.9f);
    doubleClick (knobCaptioned (root, "FX1"));
    EXPECT_FLOAT_EQ (rig.liveGlobal (bx::GlobalParam::fx1ret), 0.9f);

    rig.processor.setGlobalParameter (bx::GlobalParam::master, 0.1f);
    doubleClick (knobCaptioned (root, "VOLUME"));
    EXPECT_FLOAT_EQ (rig.liveGlobal (bx::GlobalParam::master), bx::globalParamDescriptor (bx::GlobalParam::master).defaultValue);
}

TEST (KnobRow, TempoShowsTheTempoInUseRounded)
{
    bxtest::FaceplateRig rig;
    auto& tempo = knobCaptioned (*rig.root, "TEMPO");
    rig.processor.setGlobalParameter (bx::GlobalParam::tempo, 120.0f);
    // The parameter stays at 120 while the engine runs at 127.6. Reading 128 proves that the text
    // comes from the engine's tempo and is rounded, not cut.
    rig.engine().currentBpm.store (127.6); // a host's tempo while synced
    rig.root->refreshAll();
    EXPECT_EQ (tempo.shownCentreText, "128");
    EXPECT_EQ (knobCaptioned (*rig.root, "SETTINGS").shownCentreText, "SET");
}

// CHANCE, REPEAT and MICROMOVE change their target with ctx.pickedStep: a step of the selected
// track, or, with -1, a global parameter. MICROMOVE has no global counterpart and gets its own
// test below.
TEST (KnobRow, StepKnobsEditThePickedStepOrActGlobally)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    auto& ctx = rig.ctx();
    using namespace bx::GlobalParam;

    // What a case expects afterwards, in the project and in the cache alike.
    using Check = std::function<void()>;
    // Builds a check that runs later, after the knob was turned. The arguments are captured by
    // value because they are gone by then; the rig and the context outlive the checks and are
    // captured by reference. The field is a member pointer, so one helper serves chance, repeats
    // and microTiming.
    const auto stepField = [&] (int s, auto field, int expected) {
        return Check ([&, s, field, expected] {
            EXPECT_EQ ((int) (rig.projectStep (s).*field), expected);
            EXPECT_EQ ((int) (ctx.trackCache.steps[s].*field), expected) << "the cache";
        });
    };
    // The tolerance allows for float rounding, for instance in turning 50 percent into 0.5.
    const auto globalIs = [&] (int g, float expected) {
        return Check ([&, g, expected] { EXPECT_NEAR (rig.liveGlobal (g), expected, 1.0e-4f); });
    };
    struct Case
    {
        const char* caption;
        int picked;
        float value;
        const char* text;
        Check check;
    };
    // The cases share one rig and run in order. REPEAT is zero-based on the knob, so value 2
    // stores 3 repeats and shows x3. Without a picked step the same value 2 chooses the loop
    // length 1/2.
    const Case cases[] = {
        { "CHANCE", -1, 50.0f, "all steps  50%", globalIs (prob, 0.5f) },
        { "CHANCE", -1, 100.0f, "all steps  100%", globalIs (prob, 1.0f) },
        { "CHANCE", 4, 37.0f, "step 5  37%", stepField (4, &bx::Step::chance, 37) },
        { "CHANCE", 4, 0.0f, "step 5  0%", stepField (4, &bx::Step::chance, 0) },
        { "REPEAT", 4, 2.0f, "step 5  x3", stepField (4, &bx::Step::repeats, 3) },
        { "REPEAT", 4, 7.0f, "step 5  x8", stepField (4, &bx::Step::repeats, 8) },
        { "REPEAT", 4, 0.0f, "step 5  x1", stepField (4, &bx::Step::repeats, 1) },
        { "REPEAT", -1, 2.0f, "step loop  1/2", globalIs (loop, 2.0f) },
        { "REPEAT", -1, 7.0f, "step loop  1/32", globalIs (loop, 6.0f) }, // the loop's last choice
        { "REPEAT", -1, 0.0f, "step loop  Off", globalIs (loop, 0.0f) },
        { "MICROMOVE", 0, -5.0f, "step 1  -5/48", stepField (0, &bx::Step::microTiming, -5) },
        { "MICROMOVE", 0, 5.0f, "step 1  +5/48", stepField (0, &bx::Step::microTiming, 5) },
        { "MICROMOVE", 0, 0.0f, "step 1  0/48", stepField (0, &bx::Step::microTiming, 0) },
        { "MICROMOVE", 63, 30.0f, "step 64  +23/48", stepField (63, &bx::Step::microTiming, 23) }, // clamped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.caption) + " picked " + juce::String (c.picked) + " at " + juce::String (c.value));
        // Must be set before the value, since the binding looks at the picked step when it is
        // written.
        ctx.pickedStep = c.picked;
        auto& k = knobCaptioned (root, c.caption);
        k.setValue (c.value);
        EXPECT_EQ (ctx.touchedValue, c.text);
        c.check();
        // The knob reads back what it wrote (REPEAT above the loop's last choice reads the choice).
        const float back = juce::String (c.caption) == "REPEAT" && c.picked < 0 ? juce::jmin (c.value, 6.0f)
                                                                                : juce::jlimit (k.binding.minValue, k.binding.maxValue, c.value);
        EXPECT_FLOAT_EQ (k.binding.get(), back);
    }

    // A picked step is written on the selected track only, and the global values stay put.
    EXPECT_NEAR (rig.liveGlobal (prob), 1.0f, 1.0e-4f);
    // The same step index on the next track still has its full chance, so the write went to one
    // track only.
    EXPECT_EQ (rig.processor.project->patterns[0].tracks[1].steps[4].chance, 100);
}

TEST (KnobRow, MicromoveWithoutAPickedStepOnlyAsksForOne)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    auto& micro = knobCaptioned (*rig.root, "MICROMOVE");
    // A copy of the whole project, not just one step, so the comparison below also notices a write
    // to the wrong track, step or setting.
    const auto before = std::make_unique<bx::Project> (*rig.processor.project);

    ctx.pickedStep = -1;
    micro.setValue (7.0f);
    EXPECT_EQ (ctx.message, "Pick a step first: right-click a pad");
    EXPECT_EQ (ctx.touchedValue, "pick a step first");
    // With no step to read from, the knob rests at 0, the middle of its range.
    EXPECT_FLOAT_EQ (micro.binding.get(), 0.0f);
    EXPECT_EQ (std::memcmp (before.get(), rig.processor.project.get(), sizeof (bx::Project)), 0) << "nothing changed";

    // Picking a step shows its values at the next tick.
    ctx.editStep (9, [] (bx::Step& s) {
        s.microTiming = -12;
        s.chance = 40;
        s.repeats = 4;
    });
    ctx.pickedStep = 9;
    rig.root->refreshAll();
    EXPECT_FLOAT_EQ (micro.binding.get(), -12.0f);
    // shownValue is what the knob last drew, in normalised form; it catches up with the binding
    // only through refreshAll.
    EXPECT_FLOAT_EQ (micro.shownValue, micro.binding.normalisedValue());
    EXPECT_FLOAT_EQ (knobCaptioned (*rig.root, "CHANCE").binding.get(), 40.0f);
    EXPECT_FLOAT_EQ (knobCaptioned (*rig.root, "REPEAT").binding.get(), 3.0f);
}

TEST (KnobRow, RendersOnTheFaceplate)
{
    bxtest::FaceplateRig rig;
    auto& root = *rig.root;
    rig.processor.setKitName (0, "Classic Eight");
    root.refreshAll();
    const auto image = bxtest::snapshot (root);
    bxtest::keepShot (image, "faceplate-knob-row");
    // The strip from y 440 to 534 holds the full row, 446 to 528, with a small margin, at twice
    // the size.
    bxtest::keepShot (root.createComponentSnapshot ({ 20, 440, 1360, 94 }, true, 2.0f), "knob-row");

    // Each knob's dark cap beside its centre text; the panel between two knobs stays light.
    for (auto* k : root.knobs)
        EXPECT_LT (image.getPixelAt (k->getX() + 20, 446 + 34).getBrightness(), 0.3f) << k->binding.label();
    // x 919 is in the gap between VOLUME's end at 896 and CHANCE's start at 922, clear of the
    // groove at 909.
    EXPECT_GT (image.getPixelAt (919, 480).getBrightness(), 0.5f);
    // The groove after VOLUME, darker than the panel beside it.
    EXPECT_LT (image.getPixelAt (909, 480).getBrightness(), image.getPixelAt (913, 480).getBrightness());
}

// A popup menu answers asynchronously, so its result can arrive when the knob it was opened on no
// longer exists.
TEST (KnobRow, MenusUseTheFaceplateLookAndALateResultAfterTheEditorIsGoneDoesNothing)
{
    bxtest::FaceplateRig rig;
    auto& volume = knobCaptioned (*rig.root, "VOLUME");
    EXPECT_EQ (bxui::popupLookOf (volume), &rig.root->look);
    // VOLUME is a global parameter, so there is no selected-track link to offer, and nothing is
    // linked yet, so no unlink item either.
    EXPECT_EQ (bxtest::ids (volume.buildMenu()), (std::vector<int> { bxui::Knob::resetItem, bxui::Knob::linkTrackItem }));

    rig.processor.setGlobalParameter (bx::GlobalParam::master, 0.2f);
    // The lambda holds a plain reference to the knob, which dangles once the root is destroyed.
    // whileAlive has to check for the knob before it runs the lambda.
    auto late = bxui::whileAlive (volume, [&volume] (int r) { volume.handleMenuResult (r); });
    rig.root.reset(); // the editor closes while the menu is open
    late (bxui::Knob::resetItem);
    // The processor belongs to the rig and not to the editor, so it can still be read. A reset
    // that got through would have moved the value off 0.2.
    EXPECT_FLOAT_EQ (rig.liveGlobal (bx::GlobalParam::master), 0.2f);
}
