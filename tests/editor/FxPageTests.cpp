// The effects page: knob names and help that follow each bus's type, the eight send knobs on
// their own tracks, the input section on the selected track, and how it all looks.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/FxPage.h"
#include "model/Params.h"
#include "processor/ControllerLinks.h"

#include <cmath>
#include <limits>

using namespace bx::GlobalParam;
namespace TP = bx::TrackParam;

namespace
{
// Used both to find the page object and to show it, so the two always mean the same page.
constexpr int fxPageIndex = 2;

// The base class builds root before the page reference is bound to it. The cast to a reference
// throws if the page at that index is of another type, so a changed page order stops the test at
// once. The reference is valid for as long as root is.
struct FxRig : bxtest::FaceplateRig
{
    FxRig() : page (dynamic_cast<bxui::FxPage&> (*root->overlay.pages[fxPageIndex])) { root->showPage (fxPageIndex); }

    // The control of the page bound to controller target id.
    template <typename Control>
    Control& control (int id)
    {
        // The result is dereferenced directly, so id must be one that the page binds to a control
        // of exactly this kind.
        return *bxtest::boundControl<Control> (page, id);
    }
    bxui::Knob& knob (int id) { return control<bxui::Knob> (id); }
    // Bound to a fixed track, unlike the controls of the input section, whose ids name the
    // selected track. Bus and track both count from 0.
    bxui::Knob& sendKnob (int bus, int track) { return knob (ControllerTarget::trackParam (track, bus == 0 ? TP::fx1 : TP::fx2)); }
    // i runs from 0 to 3 and relies on a bus's four type parameters having consecutive numbers.
    bxui::Knob& typeKnob (int bus, int i) { return knob (ControllerTarget::globalParam ((bus == 0 ? fx1p1 : fx2p1) + i)); }

    // The help line of a bus: the text item under its send knobs.
    juce::String helpLine (int bus)
    {
        // The text is found by its exact place, 448 pixels further right for FX2 (x = 458),
        // because its wording is what is being tested. Moving the help line in the layout means
        // changing this rectangle. If nothing matches, the failure is recorded and the test goes
        // on with an empty text.
        for (const auto& item : page.texts)
            if (item.bounds == juce::Rectangle<int> (448 * bus + 10, 262, 420, 76))
                return item.text;
        ADD_FAILURE() << "no help line";
        return {};
    }

    // Stores into the parameter's value directly instead of going through setGlobalParameter(), so
    // that fractions, values out of range and NaN reach the page as they are. Global parameters
    // come after the track ones, hence the offset.
    void setRaw (int global, float value) { processor.paramValues[(size_t) (TorvinDrumsProcessor::kFirstGlobalParam + global)]->store (value); }

    bxui::FxPage& page;
};

// What the page should show for one effect type: the names of its four knobs from left to right,
// and its help line.
struct TypeRow
{
    const char* names[4];
    const char* help;
};
// The row number is the type number, so the order must match bx::kFxTypeNames: row 7 is the Stereo
// Delay and row 17 the Ring Mod. A type added at the end without a row here would leave null
// names, as missing rows are filled with zeros. The texts are written out rather than taken from
// the page, so that a change there is noticed.
const TypeRow kTypes[bx::kNumSendFxTypes] = {
    { { "SIZE", "DECAY", "DAMP", "PRE-DLY" }, "Room: a small, tight space." },
    { { "SIZE", "DECAY", "DAMP", "MOD" }, "Hall: a large, smooth reverb." },
    { { "SIZE", "DECAY", "DAMP", "MOD" }, "Plate: bright and dense, classic on snares." },
    { { "TENSION", "DECAY", "TONE", "BOING" }, "Spring: boingy tank reverb." },
    { { "SIZE", "DECAY", "DAMP", "SHIMMER" }, "Shimmer: reverb with octave-up feedback." },
    { { "SIZE", "GATE", "DAMP", "THRESH" }, "Gated Verb: big reverb cut off abruptly, the 80s snare sound." },
    { { "SIZE", "DECAY", "DAMP", "MOD" }, "Cloud: huge, slow, modulated wash." },
    { { "TIME", "FEEDBACK", "TONE", "OFFSET" }, "Stereo Delay: tempo-synced, separate left/right times." },
    { { "TIME", "FEEDBACK", "TONE", "WIDTH" }, "Ping-Pong: echoes bounce left and right." },
    { { "TIME", "FEEDBACK", "TONE", "WOW" }, "Tape Echo: warm, wobbly repeats." },
    { { "TIME", "FEEDBACK", "FILTER", "DIRT" }, "Dub Echo: filtered, saturated feedback that can run away." },
    { { "TIME", "FEEDBACK", "TONE", "TILT" }, "Multi-Tap: a rhythmic cluster of taps." },
    { { "TIME", "FEEDBACK", "TONE", "WIDTH" }, "Reverse Delay: echoes play backwards." },
    { { "TIME", "FEEDBACK", "TONE", "PITCH" }, "Pitch Delay: each repeat shifts in pitch." },
    { { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, "Chorus: thickens and widens." },
    { { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, "Flanger: jet-plane sweeps." },
    { { "RATE", "DEPTH", "FEEDBACK", "WIDTH" }, "Phaser: swirling notches." },
    { { "FREQ", "LFO", "TONE", "STEREO" }, "Ring Mod: metallic, clangorous tones." },
    { { "DRIVE", "TONE", "BIAS", "LOW CUT" }, "Overdrive: parallel saturation." },
    { { "FOLD", "TONE", "SYMMETRY", "LOW CUT" }, "Wavefolder: harsh harmonic folding." },
    { { "RATE", "BITS", "TONE", "JITTER" }, "Bitcrusher: lo-fi grit." },
    { { "PITCH", "DECAY", "CHORD", "DAMP" }, "Resonator: tuned comb filters that ring like strings." },
};

} // namespace

TEST (FxPage, KnobNamesAndHelpFollowTheTypeOfEachBus)
{
    FxRig rig;
    const int typeParam[2] = { fx1type, fx2type };
    const int firstKnob[2] = { fx1p1, fx2p1 };
    // Eight different values, so that a knob value swapped within a bus or between the buses shows
    // up in the last loop.
    const float knobValues[2][4] = { { 0.1f, 0.2f, 0.3f, 0.4f }, { 0.6f, 0.7f, 0.8f, 0.9f } };
    for (int bus = 0; bus < 2; ++bus)
        for (int i = 0; i < 4; ++i)
            rig.processor.setGlobalParameter (firstKnob[bus] + i, knobValues[bus][i]);

    for (int bus = 0; bus < 2; ++bus)
        for (int t = 0; t < bx::kNumSendFxTypes; ++t)
        {
            SCOPED_TRACE ("FX" + juce::String (bus + 1) + " " + bx::kFxTypeNames[t]);
            // The other bus sits on another type, so a bus that read the wrong type shows it.
            rig.processor.setGlobalParameter (typeParam[1 - bus], (float) ((t + 7) % bx::kNumSendFxTypes));
            // The other bus is 7 types ahead, wrapping at the end: for t = 20 of the 22 types it
            // gets 27 % 22 = 5. The two can therefore not be equal, and both buses take their turn
            // as the one under test.
            rig.processor.setGlobalParameter (typeParam[bus], (float) t);
            // The labels, the help line and the box's text are what the page last took over, so
            // they are checked after a refresh.
            rig.page.refresh();

            for (int i = 0; i < 4; ++i)
            {
                auto& knob = rig.typeKnob (bus, i);
                EXPECT_EQ (knob.shownLabel, kTypes[t].names[i]) << "knob " << i + 1;
                // The name drawn under the knob and the full name used on the display come by
                // different ways, so both have to follow the type.
                EXPECT_EQ (knob.binding.fullName(), "FX" + juce::String (bus + 1) + " " + kTypes[t].names[i]);
            }
            EXPECT_EQ (rig.helpLine (bus), kTypes[t].help);
            EXPECT_EQ (rig.control<bxui::ChoiceBox> (ControllerTarget::globalParam (typeParam[bus])).shownValueText,
                       bx::kFxTypeNames[t]);
        }

    // Switching types renames the knobs but leaves their values alone.
    for (int bus = 0; bus < 2; ++bus)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (rig.liveGlobal (firstKnob[bus] + i), knobValues[bus][i], 1.0e-6f) << bus << "/" << i;
}

TEST (FxPage, TypeValuesAreRoundedAndClampedForNamesAndHelp)
{
    FxRig rig;
    struct Case
    {
        float raw;
        int type;
    };
    // Values below 0 and above the last type, 21, are held at the ends, and NaN gives 0. Halves go
    // to the even neighbour: 17.5 becomes 18, but 16.5 becomes 16. Ordinary rounding up would give
    // 17 there, whose fourth knob is STEREO instead of WIDTH.
    const Case cases[] = {
        { -3.0f, 0 },
        { 25.0f, 21 },
        { 16.5f, 16 },
        { 17.5f, 18 },
        { 6.4f, 6 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        rig.setRaw (fx2type, c.raw);
        rig.page.refresh();
        // The type number, the knob's name and the help line are checked together, as each could
        // round in its own way and leave the names of one type beside the help of another.
        EXPECT_EQ (bxui::FxPage::effectType (rig.ctx(), 1), c.type);
        EXPECT_EQ (rig.typeKnob (1, 3).shownLabel, kTypes[c.type].names[3]);
        EXPECT_EQ (rig.helpLine (1), kTypes[c.type].help);
    }
}

TEST (FxPage, TurningATypeKnobNamesItOnTheDisplay)
{
    FxRig rig;
    rig.processor.setGlobalParameter (fx2type, 7.0f);
    // The page was not refreshed after the type changed, so the name on the display has to come
    // from the type as it is at the moment of the edit. Type 7 calls its fourth knob OFFSET.
    rig.typeKnob (1, 3).setValue (0.8f);
    EXPECT_EQ (rig.ctx().touchedName, "FX2 OFFSET");
    EXPECT_NEAR (rig.liveGlobal (fx2p4), 0.8f, 1.0e-6f);

    // A step picked on the selected track changes nothing for the bus: global values take no locks.
    rig.ctx().pickedStep = 2;
    rig.processor.setGlobalParameter (fx1type, 17.0f);
    // Type 17 calls its first knob FREQ. With a step picked, a track parameter would become a lock
    // here; a global one must still change its live value.
    rig.typeKnob (0, 0).setValue (0.25f);
    EXPECT_EQ (rig.ctx().touchedName, "FX1 FREQ");
    EXPECT_NEAR (rig.liveGlobal (fx1p1), 0.25f, 1.0e-6f);
    EXPECT_EQ (rig.projectStep (2).lockCount, 0);
}

TEST (FxPage, EachSendKnobEditsItsOwnTrack)
{
    FxRig rig;
    auto& ctx = rig.ctx();

    // All sixteen: each knob reaches its own track, whichever is selected.
    ctx.selectTrack (5);
    for (int bus = 0; bus < 2; ++bus)
        for (int k = 0; k < bx::kNumTracks; ++k)
        {
            // The sixteen values run from 0.05 (FX1, T1) to 0.76 (FX2, T8) and no two are equal,
            // so a knob that reached the wrong track or bus would leave a wrong number somewhere.
            // The follow id names the selected track's send, although the knob itself edits a
            // fixed track.
            auto& knob = rig.sendKnob (bus, k);
            EXPECT_EQ (knob.binding.label(), "T" + juce::String (k + 1));
            EXPECT_EQ (knob.binding.midiFollowId, ControllerTarget::selectedTrackParam (bus == 0 ? TP::fx1 : TP::fx2));
            EXPECT_EQ (knob.getWidth(), 52);
            knob.setValue (0.05f + 0.1f * (float) k + 0.01f * (float) bus);
        }
    // Read back only after the last knob was turned, so that an edit spilling over into another
    // track's send is seen too.
    for (int bus = 0; bus < 2; ++bus)
        for (int k = 0; k < bx::kNumTracks; ++k)
            EXPECT_NEAR (rig.liveTrack (k, bus == 0 ? TP::fx1 : TP::fx2), 0.05f + 0.1f * (float) k + 0.01f * (float) bus, 1.0e-5f)
                << "FX" << bus + 1 << " T" << k + 1;

    // T3 of FX2 with a step picked on another track: still track 3's parameter, no lock anywhere.
    auto& t3 = rig.sendKnob (1, 2);
    EXPECT_EQ (t3.binding.fullName(), "T3 FX2 Send");
    // Track 6 is still the selected one, so the picked step belongs to it and not to track 3.
    ctx.pickedStep = 4;
    t3.setValue (0.9f);
    EXPECT_NEAR (rig.liveTrack (2, TP::fx2), 0.9f, 1.0e-5f);
    EXPECT_EQ (rig.projectStep (4).lockCount, 0) << "the selected track's step";
    EXPECT_FALSE (t3.binding.isLocked());

    // Track 3 selected, a step picked: a lock on that step, in the project and the cache.
    ctx.selectTrack (2);
    // Now the knob's own track is the selected one, and the same kind of edit turns into a lock.
    ctx.pickedStep = 6;
    t3.setValue (0.3f);
    EXPECT_NEAR (rig.liveTrack (2, TP::fx2), 0.9f, 1.0e-5f) << "the parameter stays";
    // The lock must be in both copies of the step: the project holds the data, and the cache is
    // what the editor reads.
    for (const auto* step : { &rig.projectStep (6), &ctx.trackCache.steps[6] })
    {
        const auto* lock = bxui::UiContext::findLock (*step, TP::fx2);
        ASSERT_NE (lock, nullptr);
        EXPECT_FLOAT_EQ (lock->value, 0.3f);
    }
    rig.page.refresh();
    EXPECT_TRUE (t3.shownLocked);
    // While the step is picked, the binding returns the lock's 0.3, although the live parameter is
    // still 0.9.
    EXPECT_FLOAT_EQ (t3.binding.get(), 0.3f);
    EXPECT_EQ (ctx.touchedName, "T3 FX2 Send  (LOCK)");

    // Its neighbours on the same page stay live on their own tracks.
    auto& t4 = rig.sendKnob (1, 3);
    // T4's knob is bound to track 4 while track 3 is selected, so it changes the live value
    // despite the picked step. The step's lock count stays at 1.
    t4.setValue (0.45f);
    EXPECT_NEAR (rig.liveTrack (3, TP::fx2), 0.45f, 1.0e-5f);
    EXPECT_EQ (rig.projectStep (6).lockCount, 1);
    EXPECT_FALSE (rig.sendKnob (0, 2).binding.isLocked()) << "FX1's T3 has no lock of its own";
}

TEST (FxPage, TheInputSectionFollowsTheSelectedTrack)
{
    FxRig rig;
    auto& ctx = rig.ctx();
    // These four are bound to the selected track: the same control objects serve whichever track
    // that is, so the references are taken once and used throughout. The input gain is global and
    // has no track.
    auto& insert = rig.control<bxui::ChoiceBox> (ControllerTarget::selectedTrackParam (TP::instype));
    auto& amount = rig.knob (ControllerTarget::selectedTrackParam (TP::insamt));
    auto& param = rig.knob (ControllerTarget::selectedTrackParam (TP::insparam));
    auto& drive = rig.knob (ControllerTarget::selectedTrackParam (TP::drive));
    auto& inGain = rig.knob (ControllerTarget::globalParam (ingain));

    // Each track gets values of its own; the section shows the selected one's.
    for (int t = 0; t < bx::kNumTracks; ++t)
    {
        // The remainder keeps the insert type between 0 and 6. Tracks 1, 5 and 8, looked at below,
        // get 0, 4 and 0, and drives of 0, 0.4 and 0.7.
        rig.processor.setTrackParameter (t, TP::instype, (float) (t % 7));
        rig.processor.setTrackParameter (t, TP::drive, 0.1f * (float) t);
    }
    for (int t : { 0, 4, 7 })
    {
        SCOPED_TRACE (t);
        ctx.selectTrack (t);
        rig.page.refresh();
        EXPECT_EQ (insert.shownValueText, bx::kInsertTypeNames[t % 7]);
        EXPECT_NEAR (drive.binding.get(), 0.1f * (float) t, 1.0e-5f);
        EXPECT_NEAR (drive.shownValue, 0.1f * (float) t, 1.0e-5f);

        // Edits go to the selected track only.
        insert.handleMenuResult (3); // "Crush"
        amount.setValue (0.2f + 0.05f * (float) t);
        param.setValue (0.7f);
        // The menu's ids are one higher than the parameter's values, since 0 is what a dismissed
        // menu returns: result 3 stores 2.
        EXPECT_EQ (juce::roundToInt (rig.liveTrack (t, TP::instype)), 2);
        EXPECT_NEAR (rig.liveTrack (t, TP::insamt), 0.2f + 0.05f * (float) t, 1.0e-5f);
        EXPECT_NEAR (rig.liveTrack (t, TP::insparam), 0.7f, 1.0e-5f);
        EXPECT_EQ (ctx.touchedName, "T" + juce::String (t + 1) + " Insert Param");
    }
    // Track 2 was never selected. It has the 1 % 7 = 1 from the first loop, and its insert amount,
    // which nothing has set, is still at 0.5.
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (1, TP::instype)), 1) << "an unselected track kept its insert";
    EXPECT_NEAR (rig.liveTrack (1, TP::insamt), 0.5f, 1.0e-5f);

    // With a step picked, the insert and drive become locks on it; the input gain stays global.
    ctx.selectTrack (4);
    ctx.pickedStep = 9;
    insert.handleMenuResult (6); // "Comb"
    drive.setValue (0.95f);
    inGain.setValue (1.5f);
    // The live values are those from before the pick: type 2 from the edit in the loop and drive
    // 0.1 * 4 = 0.4.
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (4, TP::instype)), 2);
    EXPECT_NEAR (rig.liveTrack (4, TP::drive), 0.4f, 1.0e-5f);
    EXPECT_NEAR (rig.liveGlobal (ingain), 1.5f, 1.0e-5f);
    for (const auto* step : { &rig.projectStep (9), &ctx.trackCache.steps[9] })
    {
        // Two locks, for the insert and the drive. A third would mean that the input gain had been
        // locked as well.
        ASSERT_EQ (step->lockCount, 2);
        // Result 6 is stored as 5, one lower than the menu's id, just as in a live edit.
        EXPECT_FLOAT_EQ (bxui::UiContext::findLock (*step, TP::instype)->value, 5.0f);
        EXPECT_FLOAT_EQ (bxui::UiContext::findLock (*step, TP::drive)->value, 0.95f);
    }
    rig.page.refresh();
    EXPECT_EQ (insert.shownValueText, "Comb");
    EXPECT_TRUE (insert.shownLocked);
    EXPECT_TRUE (drive.shownLocked);
    EXPECT_FALSE (inGain.shownLocked);
}

TEST (FxPage, ControlsSitWhereTheLayoutPutsThem)
{
    FxRig rig;
    auto& page = rig.page;
    using R = juce::Rectangle<int>;
    struct Case
    {
        int id;
        R bounds;
    };
    // The six controls that have no counterpart on the other bus. The loop below adds 14 for each
    // bus: the type, the return, four type knobs and eight sends.
    std::vector<Case> cases = {
        { ControllerTarget::globalParam (fx1to2), { 342, 68, 64, 74 } },
        { ControllerTarget::globalParam (ingain), { 906, 22, 64, 74 } },
        { ControllerTarget::selectedTrackParam (TP::instype), { 906, 132, 130, 36 } },
        { ControllerTarget::selectedTrackParam (TP::insamt), { 1046, 124, 64, 74 } },
        { ControllerTarget::selectedTrackParam (TP::insparam), { 1110, 124, 64, 74 } },
        { ControllerTarget::selectedTrackParam (TP::drive), { 1174, 124, 64, 74 } },
    };
    // FX2 repeats FX1's layout 448 pixels to the right. The sends are 53 pixels apart and 52 wide,
    // so T8 of FX2 starts at 448 + 8 + 371 = 827.
    for (int bus = 0; bus < 2; ++bus)
    {
        const int x0 = 448 * bus;
        cases.push_back ({ ControllerTarget::globalParam (bus == 0 ? fx1type : fx2type), { x0 + 10, 22, 180, 36 } });
        cases.push_back ({ ControllerTarget::globalParam (bus == 0 ? fx1ret : fx2ret), { x0 + 278, 68, 64, 74 } });
        for (int i = 0; i < 4; ++i)
            cases.push_back ({ ControllerTarget::globalParam ((bus == 0 ? fx1p1 : fx2p1) + i), { x0 + 10 + 64 * i, 68, 64, 74 } });
        for (int k = 0; k < 8; ++k)
            cases.push_back ({ ControllerTarget::trackParam (k, bus == 0 ? TP::fx1 : TP::fx2), { x0 + 8 + 53 * k, 176, 52, 74 } });
    }
    // The list comes to 6 + 2 * 14 = 34. The loop below looks for the listed controls and would
    // not notice an extra one, so the count is checked first.
    ASSERT_EQ (page.children.size(), (int) cases.size()) << "nothing more, nothing less";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        juce::Component* found = nullptr;
        // Knobs and choice boxes each have a binding of their own, so a child is tried as both.
        // The MIDI id identifies a control independently of its place, which is what is being
        // checked.
        for (auto* child : page.children)
        {
            const auto* knob = dynamic_cast<bxui::Knob*> (child);
            const auto* box = dynamic_cast<bxui::ChoiceBox*> (child);
            if ((knob != nullptr && knob->binding.midiId == c.id) || (box != nullptr && box->binding.midiId == c.id))
                found = child;
        }
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->getBounds(), c.bounds);
        if (auto* knob = dynamic_cast<bxui::Knob*> (found))
            EXPECT_EQ (knob->style, bxui::Knob::page);
    }

    ASSERT_EQ (page.sections.size(), 3);
    EXPECT_EQ (page.sections[0].title, "FX1  -  SEND BUS 1");
    EXPECT_EQ (page.sections[1].title, "FX2  -  SEND BUS 2");
    EXPECT_EQ (page.sections[2].title, "AUDIO INPUT  /  SELECTED TRACK");
    EXPECT_EQ (page.sections[1].bounds, R (448, 0, 440, 346));
    EXPECT_EQ (page.sections[2].bounds, R (896, 0, 444, 346));

    // FX2's place for the cascade knob holds the text on sharing the effects.
    EXPECT_EQ (page.getComponentAt (800, 100), &page) << "no control there";
    // FX1's cascade knob is at x = 342, so its place on FX2 starts at 342 + 448 = 790, and the
    // point (800, 100) lies inside it. getComponentAt() returns the page itself where no child is
    // hit.
    bool sharingText = false;
    for (const auto& item : page.texts)
        sharingText = sharingText || (item.bounds.contains (800, 100) && item.text.startsWith ("Both buses share"));
    EXPECT_TRUE (sharingText);
}

TEST (FxPage, EveryTextFitsItsPlaceForEveryType)
{
    FxRig rig;
    for (int t = 0; t < bx::kNumSendFxTypes; ++t)
    {
        // Both buses get the same type, so that each help line is laid out in both columns.
        rig.processor.setGlobalParameter (fx1type, (float) t);
        rig.processor.setGlobalParameter (fx2type, (float) t);
        rig.page.refresh();
        // Takes in the fixed texts along with the help lines. The text itself is the trace, so a
        // failure names the one that is too long.
        for (const auto& item : rig.page.texts)
        {
            SCOPED_TRACE (item.text);
            EXPECT_LE (bxtest::laidOutHeight (item), (float) item.bounds.getHeight());
        }
    }
}

TEST (FxPage, DrawsOverTheFaceplate)
{
    FxRig rig;
    struct Shot
    {
        int fx1, fx2;
        const char* name;
    };
    // Type numbers as in kTypes: 0 and 17 are Room and Ring Mod, 7 and 21 Stereo Delay and
    // Resonator, 19 and 5 Wavefolder and Gated Verb.
    const Shot shots[] = { { 0, 17, "fx-page-room-ringmod" }, { 7, 21, "fx-page-delay-resonator" }, { 19, 5, "fx-page-folder-gated" } };
    for (const auto& s : shots)
    {
        rig.processor.setGlobalParameter (fx1type, (float) s.fx1);
        rig.processor.setGlobalParameter (fx2type, (float) s.fx2);
        // The whole root is drawn here, not just the page, so the whole root is refreshed.
        rig.root->refreshAll();
        const auto image = bxtest::snapshot (*rig.root);
        bxtest::keepShot (image, s.name);

        // In root coordinates the page lies at (30, 86): its three section boxes are drawn.
        for (const auto& section : rig.page.sections)
            EXPECT_GT (bxtest::countNear (image, section.bounds.translated (30, 86 + 20).withHeight (6), bxui::colours::panel, 2),
                       100);
    }

    // Locks on a picked step of track 2: its FX1 send and its insert are drawn in the lock colour,
    // the neighbouring send is not.
    rig.ctx().selectTrack (1);
    rig.ctx().pickedStep = 3;
    // Track 2 is selected and this is its own send, so the edit becomes a lock rather than a live
    // value.
    rig.sendKnob (0, 1).setValue (0.6f);
    rig.control<bxui::ChoiceBox> (ControllerTarget::selectedTrackParam (TP::instype)).handleMenuResult (5); // "Ring"
    rig.root->refreshAll();
    const auto locked = bxtest::snapshot (*rig.root);
    bxtest::keepShot (locked, "fx-page-locks");
    // The bottom 13 pixels of a knob, moved from page to root coordinates; the value is written
    // there.
    const auto valueText = [] (juce::Rectangle<int> knob) { return knob.translated (30, 86).removeFromBottom (13); };
    EXPECT_GT (bxtest::countNear (locked, valueText ({ 61, 176, 52, 74 }), bxui::colours::lock, 40), 10) << "T2";
    // T2's knob is at x = 8 + 53 = 61 and T3's at 8 + 106 = 114. The same colour tolerance is used
    // for both, so the 0 here also shows that an ordinary value is not mistaken for the lock
    // colour.
    EXPECT_EQ (bxtest::countNear (locked, valueText ({ 114, 176, 52, 74 }), bxui::colours::lock, 40), 0) << "T3";
    // The insert box starts at y = 132; this looks at its lower part, where its value is drawn.
    EXPECT_GT (bxtest::countNear (locked, juce::Rectangle<int> (906, 146, 100, 20).translated (30, 86), bxui::colours::lock, 40), 10)
        << "insert";
}
