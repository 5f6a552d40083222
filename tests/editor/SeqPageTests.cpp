// The sequencer page: the step controls with and without a picked step, TRIG and CLEAR LOCKS, the
// track tools and generators (within the track's length), track and pattern copy / paste / clear,
// the pattern section following a chain, the beat generator, and how the page looks.

#include "EditorRig.h"

#include "editor/LookAndFeel.h"
#include "editor/PatternSlot.h"
#include "editor/pages/PageViews.h"
#include "editor/pages/SeqPage.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/ControllerLinks.h"

#include <functional>
#include <vector>

namespace
{
// Each test builds a SeqRig, puts known data into the project, works the page's real controls and
// compares the result field by field with an expected step, track or pattern. Edits are checked in
// the project, and mostly also in the context's trackCache, the copy of the selected track, so a
// control that updates just one of the two fails. The marked data differs from a default step in
// many fields, which exposes leftovers and stray writes. After a test changes the selection or the
// engine's pattern directly, it calls tick() before it reads the page.
constexpr int seqPageIndex = 1;
// Left edge of each section in page coordinates. find() takes one of these to tell apart controls
// that share a label, such as the CLEAR of the track and the CLEAR of the pattern.
constexpr int stepX = 0, trackX = 428, patternX = 856; // section offsets

// Values are compared exactly, floats included, so this suits values that were copied or written
// as they are, not computed ones.
bool sameStep (const bx::Step& a, const bx::Step& b)
{
    if (a.trig != b.trig || a.velocity != b.velocity || a.chance != b.chance || a.condition != b.condition
        || a.repeats != b.repeats || a.repeatCurve != b.repeatCurve || a.lockCount != b.lockCount || a.note != b.note
        || a.microTiming != b.microTiming)
        return false;
    // All lock slots count, also those past lockCount. Two steps with a lockCount of 0 still
    // differ if one keeps old data in its slots.
    for (int i = 0; i < bx::kMaxLocks; ++i)
        if (a.locks[i].param != b.locks[i].param || a.locks[i].value != b.locks[i].value)
            return false;
    return true;
}

bool sameTrack (const bx::TrackSeq& a, const bx::TrackSeq& b)
{
    if (a.length != b.length || a.speed != b.speed || a.playMode != b.playMode)
        return false;
    // Runs over every step whatever the length, so a change beyond the audible part of the track
    // is noticed too.
    for (int s = 0; s < bx::kNumSteps; ++s)
        if (! sameStep (a.steps[s], b.steps[s]))
            return false;
    return true;
}

bool samePattern (const bx::Pattern& a, const bx::Pattern& b)
{
    if (a.length != b.length)
        return false;
    // Tracks are compared in place: the same data on another track counts as a difference.
    for (int t = 0; t < bx::kNumTracks; ++t)
        if (! sameTrack (a.tracks[t], b.tracks[t]))
            return false;
    return true;
}

// A step no generator or clear would write: a quiet hit with a note, timing and two locks.
bx::Step markedStep (int i)
{
    bx::Step s;
    s.trig = 1;
    // Velocity and the pitch lock depend on i, so no two marked steps are equal and a moved step
    // is noticed. Step 9 has velocity 19 and step 63 has 73.
    s.velocity = (uint8_t) (10 + i);
    s.note = 3;
    s.microTiming = -4;
    s.condition = 2;
    s.lockCount = 2;
    s.locks[0] = { (uint8_t) bx::TrackParam::pitch, (float) i };
    s.locks[1] = { (uint8_t) bx::TrackParam::decay, 0.25f };
    return s;
}

// A track full of marked steps with its own length, speed and play mode.
bx::TrackSeq markedTrack (int length, int speed = 6, int playMode = 3)
{
    // The default speed 6 and play mode 3 differ from the 4 and 0 that the beat generator leaves,
    // so a reset of the settings shows up. Fields not set here keep the TrackSeq defaults.
    bx::TrackSeq seq;
    seq.length = (uint8_t) length;
    seq.speed = (uint8_t) speed;
    seq.playMode = (uint8_t) playMode;
    for (int s = 0; s < bx::kNumSteps; ++s)
        seq.steps[s] = markedStep (s);
    return seq;
}

// The faceplate with the sequencer page open.
struct SeqRig : bxtest::FaceplateRig
{
    SeqRig()
    {
        root->showPage (seqPageIndex);
        tick();
    }

    // The cast to a reference throws std::bad_cast if another kind of page sits at this index, so
    // a changed page order ends the test at once.
    bxui::SeqPage& page() { return dynamic_cast<bxui::SeqPage&> (*root->overlay.pages[seqPageIndex]); }
    void tick() { root->refreshAll(); }

    // The page's control of type C in the section at sectionX (-1: anywhere) that `matches`; exactly one.
    template <typename C>
    C& find (int sectionX, const std::function<bool (C&)>& matches, const juce::String& what)
    {
        // A section reaches 420 pixels right from its offset and the offsets are 428 apart, so a
        // control belongs to one section at most: the track section takes x from 428 to 847.
        C* found = nullptr;
        for (auto* child : page().children)
            if (auto* c = dynamic_cast<C*> (child);
                c != nullptr && (sectionX < 0 || (c->getX() >= sectionX && c->getX() < sectionX + 420)) && matches (*c))
            {
                // The search goes on after the first match, so an ambiguous label or name fails
                // instead of quietly picking whichever control was added first.
                EXPECT_EQ (found, nullptr) << "two controls for " << what;
                found = c;
            }
        if (found == nullptr)
            ADD_FAILURE() << "no control for " << what;
        return *found;
    }
    bxui::Btn& button (int sectionX, const juce::String& label)
    {
        return find<bxui::Btn> (
            sectionX, [label] (bxui::Btn& b) { return b.label == label; }, label);
    }
    // The TRACK section's two GENERATE buttons: the Euclidean one lies right of the random one.
    bxui::Btn& generate (bool euclidean)
    {
        // Both buttons share section and label, so only the position separates them: x above 728
        // means the Euclidean one.
        return find<bxui::Btn> (
            trackX, [euclidean] (bxui::Btn& b) { return b.label == "GENERATE" && (b.getX() > trackX + 300) == euclidean; },
            euclidean ? "Euclidean GENERATE" : "random GENERATE");
    }
    bxui::Knob& knob (const juce::String& name)
    {
        // Searches the whole page by binding name, so that name has to be unique among the page's
        // knobs.
        return find<bxui::Knob> (
            -1, [name] (bxui::Knob& k) { return k.binding.name == name; }, name);
    }
    bxui::ChoiceBox& choice (const juce::String& name)
    {
        return find<bxui::ChoiceBox> (
            -1, [name] (bxui::ChoiceBox& c) { return c.binding.name == name; }, name);
    }
    template <typename C>
    C& global (int index)
    {
        // Matches on the controller id that the binding carries rather than on a name, so the
        // lookup doesn't depend on how the control is labelled.
        const int id = ControllerTarget::globalParam (index);
        return find<C> (
            patternX, [id] (C& c) { return c.binding.midiId == id; }, juce::String (id));
    }

    // The lock list, which lies on top of the STEP controls and under everything after them.
    bxui::LockList& lockList()
    {
        // Index 9 depends on the order in which the page adds its children. The checks on type and
        // bounds below report it when a control is inserted before the list.
        auto* list = dynamic_cast<bxui::LockList*> (page().children[9]);
        EXPECT_NE (list, nullptr);
        EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (10, 150, 400, 186));
        return *list;
    }
    void click (bxui::Btn& b)
    {
        // Press and release share one point just inside the top left corner, so the pair is a
        // click without any drag.
        const juce::Point<float> at (5.0f, 5.0f);
        b.mouseDown (bxtest::mouseAt (b, at, bxtest::leftButton, at));
        b.mouseUp (bxtest::mouseAt (b, at, bxtest::leftButton, at));
    }
    // Sections are numbered from left to right: 0 is STEP, 1 is TRACK and 2 is PATTERN.
    juce::String title (int section) { return page().sections[section].title; }

    // n counts from 0 while the page's titles count from 1, so pattern (2) is shown as PATTERN 3.
    bx::Pattern& pattern (int n) { return processor.project->patterns[n]; }
    bx::TrackSeq& track (int pattern, int t) { return processor.project->patterns[pattern].tracks[t]; }
    // Looks the track up anew on each call, so it follows changes of pattern and selection. The
    // result is a reference into the project, not a copy.
    bx::TrackSeq& selected() { return track (ctx().currentPattern(), ctx().selectedTrack()); }

    // Selects track t and picks step s of it (-1: none), as the track strip and a right-click do.
    void pick (int t, int s)
    {
        // The tick at the end brings titles and controls in line with the new selection, so
        // callers can read them straight away.
        ctx().selectTrack (t);
        ctx().pickedStep = s;
        tick();
    }
    void setTrack (int pattern, int t, const bx::TrackSeq& seq)
    {
        {
            // The inner block ends the lock before recache() is called. A juce::SpinLock is not
            // re-entrant: taking it again on the same thread while it is held would hang.
            const juce::SpinLock::ScopedLockType lock (engine().modelLock);
            track (pattern, t) = seq;
        }
        // The project was written behind the context's back, so its copy of the selected track has
        // to be renewed before a test compares the two.
        ctx().recache();
    }
};

// The seven step controls: a name, the field they edit, a value to write and its text.
struct StepCase
{
    const char* name;
    bool isChoice;
    // What the control reads while no step is picked.
    float defaultValue;
    float value;
    // Reads the edited field back as an int, so one comparison serves fields of different integer
    // types.
    std::function<int (const bx::Step&)> field;
    // The knob's text after the write. It stays empty for choice boxes, whose item names are
    // checked separately.
    const char* text;
};

const std::vector<StepCase>& stepCases()
{
    // Nine rows for seven controls, because Note and Micro Timing are tried with both signs. Each
    // value differs from the default and from what markedStep(11) holds, so a write that does
    // nothing can't pass.
    static const std::vector<StepCase> cases = {
        { "Velocity", false, 100, 77, [] (const bx::Step& s) { return (int) s.velocity; }, "77" },
        { "Step Chance", false, 100, 35, [] (const bx::Step& s) { return (int) s.chance; }, "35%" },
        { "Repeats", false, 1, 3, [] (const bx::Step& s) { return (int) s.repeats; }, "x3" },
        { "Note", false, 0, 5, [] (const bx::Step& s) { return (int) s.note; }, "+5 st" },
        { "Note", false, 0, -3, [] (const bx::Step& s) { return (int) s.note; }, "-3 st" },
        { "Micro Timing", false, 0, -2, [] (const bx::Step& s) { return (int) s.microTiming; }, "-2/48" },
        { "Micro Timing", false, 0, 7, [] (const bx::Step& s) { return (int) s.microTiming; }, "+7/48" },
        { "Condition", true, 0, 5, [] (const bx::Step& s) { return (int) s.condition; }, "" },
        { "Repeat Curve", true, 0, 6, [] (const bx::Step& s) { return (int) s.repeatCurve; }, "" },
    };
    return cases;
}
} // namespace

// Every control is worked although no step is picked. Each must show its default, refuse the edit
// with a message and leave both project and cache as they were.
TEST (SeqPage, StepControlsWithoutAPickedStepShowDefaultsAndChangeNothing)
{
    SeqRig rig;
    rig.setTrack (0, 0, markedTrack (16));
    // Plain auto drops the reference, so this is a real copy that later edits to the track can't
    // change.
    const auto before = rig.track (0, 0);
    EXPECT_EQ (rig.title (0), "STEP  -  none picked (right-click a pad)");

    for (const auto& c : stepCases())
    {
        SCOPED_TRACE (c.name);
        // Emptied in each round, so the message checked below must come from this control and not
        // from the one before it.
        rig.ctx().message = {};
        if (c.isChoice)
        {
            auto& box = rig.choice (c.name);
            EXPECT_FLOAT_EQ (box.binding.get(), c.defaultValue);
            // In JUCE a menu result of 0 means the menu was dismissed, so item n is reported as n
            // + 1. Choosing condition 5 means passing 6.
            box.handleMenuResult ((int) c.value + 1);
        }
        else
        {
            auto& knob = rig.knob (c.name);
            EXPECT_FLOAT_EQ (knob.binding.get(), c.defaultValue);
            EXPECT_FALSE (knob.binding.isEnabled());
            EXPECT_FALSE (knob.shownEnabled) << "drawn dimmed";
            // Calls setValue although the knob is disabled: the edit itself has to be refused, not
            // just the mouse.
            knob.setValue (c.value);
        }
        EXPECT_EQ (rig.ctx().message, bxui::SeqPage::kPickStepMessage);
    }

    rig.click (rig.button (stepX, "TRIG"));
    rig.click (rig.button (stepX, "CLEAR LOCKS"));
    EXPECT_TRUE (sameTrack (rig.track (0, 0), before));
    EXPECT_TRUE (sameTrack (rig.ctx().trackCache, before));
    // Every step of the track has its trig set, so a lit button here would mean that it reads some
    // step although none is picked.
    EXPECT_FALSE (rig.button (stepX, "TRIG").shownOn);
}

TEST (SeqPage, StepControlsWithAPickedStepEditTheProjectAndTheCache)
{
    SeqRig rig;
    // All tracks are marked, not just the edited one, so that a write to the wrong track is found
    // by the loop at the end.
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.setTrack (0, t, markedTrack (16));
    // Counted from 0 here and from 1 in the title: track 2, step 11 reads as STEP 12, TRACK 3.
    rig.pick (2, 11);
    EXPECT_EQ (rig.title (0), "STEP 12  -  TRACK 3");

    for (const auto& c : stepCases())
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.value));
        rig.ctx().message = {};
        if (c.isChoice)
        {
            rig.choice (c.name).handleMenuResult ((int) c.value + 1);
        }
        else
        {
            auto& knob = rig.knob (c.name);
            EXPECT_TRUE (knob.binding.isEnabled());
            knob.setValue (c.value);
            // The shown text is compared after a refresh, the state in which the page displays the
            // stored value.
            rig.tick();
            EXPECT_EQ (knob.shownValueText, c.text);
        }
        EXPECT_EQ (c.field (rig.track (0, 2).steps[11]), (int) c.value) << "project";
        EXPECT_EQ (c.field (rig.ctx().trackCache.steps[11]), (int) c.value) << "cache";
        EXPECT_TRUE (rig.ctx().message.isEmpty());
    }

    // Only the picked step of the selected track changed.
    for (int t = 0; t < bx::kNumTracks; ++t)
        for (int s = 0; s < bx::kNumSteps; ++s)
            if (t != 2 || s != 11)
                EXPECT_TRUE (sameStep (rig.track (0, t).steps[s], markedStep (s))) << "track " << t << " step " << s;

    // The boxes still hold the last values written by the loop, 5 and 6, so their texts must be
    // the entries of the name tables at those indices.
    EXPECT_EQ (rig.choice ("Condition").shownValueText, bx::kTrigConditionNames[5]);
    EXPECT_EQ (rig.choice ("Repeat Curve").shownValueText, bx::kRollShapeNames[6]);
    // Zero is a case of its own in the text: it carries no sign, while 5 reads "+5 st" and -3
    // reads "-3 st".
    rig.knob ("Note").setValue (0.0f);
    EXPECT_EQ (rig.knob ("Note").shownValueText, "0 st");
}

TEST (SeqPage, TrigTogglesAndClearLocksEmptiesThePickedStep)
{
    SeqRig rig;
    auto seq = markedTrack (16);
    seq.steps[4].trig = 0;
    seq.steps[5].trig = 7; // any value but 0 counts as on
    seq.steps[6].lockCount = 3;
    seq.steps[6].locks[2] = { (uint8_t) bx::TrackParam::cutoff, 900.0f };
    rig.setTrack (0, 1, seq);

    struct Case
    {
        int step, trigBefore, trigAfter;
    };
    // 0 becomes 1, anything else 0.
    for (const auto& c : { Case { 4, 0, 1 }, Case { 5, 7, 0 }, Case { 5, 0, 1 } })
    {
        rig.pick (1, c.step);
        auto& trig = rig.button (stepX, "TRIG");
        EXPECT_EQ (trig.shownOn, c.trigBefore != 0) << c.step;
        rig.click (trig);
        EXPECT_EQ (rig.track (0, 1).steps[c.step].trig, c.trigAfter) << c.step;
        EXPECT_EQ (rig.ctx().trackCache.steps[c.step].trig, c.trigAfter) << c.step;
        // Read without a tick in between, so the click itself must update the lit state.
        EXPECT_EQ (trig.shownOn, c.trigAfter != 0) << c.step;
    }

    rig.pick (1, 6);
    auto& list = rig.lockList();
    // The signature has one colon for each listed lock, so keeping just the colons and taking the
    // length gives the number of locks.
    EXPECT_EQ (list.signature.retainCharacters (":").length(), 3) << "three locks listed";
    rig.click (rig.button (stepX, "CLEAR LOCKS"));
    rig.tick();
    EXPECT_FALSE (list.signature.containsChar (':')) << "the list shows no locks";
    EXPECT_EQ (rig.track (0, 1).steps[6].lockCount, 0);
    EXPECT_EQ (rig.ctx().trackCache.steps[6].lockCount, 0);
    EXPECT_EQ (rig.track (0, 1).steps[6].trig, 1) << "the rest of the step stays";
    // Step 7 keeps the two locks markedStep gave it, which shows that the click emptied just the
    // picked step.
    EXPECT_EQ (rig.track (0, 1).steps[7].lockCount, 2) << "other steps keep theirs";
}

TEST (SeqPage, TrackSettingsRotateAndClear)
{
    SeqRig rig;
    rig.pick (0, -1);

    // No step is picked: the track settings must work without one, unlike the step controls.
    rig.knob ("Track Length").setValue (12.0f);
    rig.choice ("Track Speed").handleMenuResult (6 + 1); // 2x
    rig.choice ("Play Mode").handleMenuResult (3 + 1);
    rig.tick();
    EXPECT_EQ (rig.selected().length, 12);
    EXPECT_EQ (rig.selected().speed, 6);
    EXPECT_EQ (rig.selected().playMode, 3);
    EXPECT_TRUE (sameTrack (rig.ctx().trackCache, rig.selected()));
    EXPECT_EQ (rig.knob ("Track Length").shownValueText, "12 steps");
    EXPECT_EQ (rig.choice ("Track Speed").shownValueText, "2x");
    EXPECT_EQ (rig.title (1), "TRACK 1  -  " + juce::String (rig.ctx().modelOf (0).name).toUpperCase());

    // Rotation within a length of 4: hits on steps 1 and 2 (from 1).
    bx::TrackSeq four;
    // With length 4 the wrap has to happen at step 4. The marked step 9 lies outside and must stay
    // where it is.
    four.length = 4;
    four.steps[0].trig = four.steps[1].trig = 1;
    four.steps[9] = markedStep (9);
    struct Case
    {
        const char* button;
        std::vector<int> hits; // from 0
    };
    // Left: the hit on 0 wraps to 3 and the one on 1 moves to 0, giving 0 and 3. Right: they move
    // to 1 and 2.
    for (const auto& c : { Case { "< ROTATE", { 0, 3 } }, Case { "ROTATE >", { 1, 2 } } })
    {
        // Written again for each case, since the second rotation would otherwise start from the
        // result of the first.
        rig.setTrack (0, 0, four);
        rig.click (rig.button (trackX, c.button));
        std::vector<int> hits;
        // Looks at the first four steps only. A hit that wrapped at a longer length would be
        // missing from the list and fail the comparison.
        for (int s = 0; s < 4; ++s)
            if (rig.selected().steps[s].trig != 0)
                hits.push_back (s);
        EXPECT_EQ (hits, c.hits) << c.button;
        EXPECT_TRUE (sameStep (rig.selected().steps[9], markedStep (9))) << "beyond the length";
        EXPECT_TRUE (sameTrack (rig.ctx().trackCache, rig.selected()));
    }

    // CLEAR resets all 64 steps and keeps the settings.
    rig.setTrack (0, 0, markedTrack (12, 6, 3));
    rig.click (rig.button (trackX, "CLEAR"));
    // The expected result is a default track with only the three settings carried over, so all
    // that markedTrack wrote into the steps has to be gone.
    bx::TrackSeq cleared;
    cleared.length = 12;
    cleared.speed = 6;
    cleared.playMode = 3;
    EXPECT_TRUE (sameTrack (rig.selected(), cleared));
    EXPECT_TRUE (sameTrack (rig.ctx().trackCache, cleared));
}

TEST (SeqPage, GeneratorsRewriteOnlyTheTracksLength)
{
    SeqRig rig;
    rig.pick (3, -1);
    const auto marked = markedTrack (12);

    // Each press against the track tool it must apply (the tools' own rhythms are pinned elsewhere).
    struct Case
    {
        const char* what;
        std::function<void()> press;
        std::function<void (bx::TrackSeq&)> expected; // empty: seeded, checked by its shape
    };
    // Goes through the knobs and the button, so the path from knob to context to track tool is
    // covered as well.
    const auto euclid = [&rig] (float pulses, float rotation) {
        rig.knob ("Euclid Pulses").setValue (pulses);
        rig.knob ("Euclid Rotate").setValue (rotation);
        rig.click (rig.generate (true));
    };
    const auto random = [&rig] (float density) {
        rig.knob ("Random Density").setValue (density);
        rig.click (rig.generate (false));
    };
    const std::vector<Case> cases = {
        { "euclid 5 / 0", [&] { euclid (5, 0); }, [] (bx::TrackSeq& s) { s.fillEuclidean (5, 0); } },
        { "euclid 3 / 2", [&] { euclid (3, 2); }, [] (bx::TrackSeq& s) { s.fillEuclidean (3, 2); } },
        { "euclid 40 (above the length)", [&] { euclid (40, 0); }, [] (bx::TrackSeq& s) { s.fillEuclidean (40, 0); } },
        { "euclid 0", [&] { euclid (0, 0); }, [] (bx::TrackSeq& s) { s.fillEuclidean (0, 0); } },
        { "random 0.4", [&] { random (0.4f); }, {} },
        { "random 1", [&] { random (1.0f); }, {} },
        { "random 0", [&] { random (0.0f); }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from the same marked track, so old step content is there to be
        // overwritten or, beyond step 12, to be kept.
        rig.setTrack (0, 3, marked);
        c.press();
        const auto& after = rig.selected();
        EXPECT_TRUE (sameTrack (rig.ctx().trackCache, after)) << "the cache follows";
        EXPECT_EQ (after.length, 12);
        EXPECT_EQ (after.speed, marked.speed);
        EXPECT_EQ (after.playMode, marked.playMode);
        for (int s = 12; s < bx::kNumSteps; ++s)
            EXPECT_TRUE (sameStep (after.steps[s], marked.steps[s])) << "step " << s << " lies beyond the length";
        // An empty std::function tests as false, which sends the random cases on to the shape
        // check below.
        if (c.expected)
        {
            auto expected = marked;
            // Applies the track tool to a copy of the starting track. Steps beyond the length must
            // therefore match as well.
            c.expected (expected);
            EXPECT_TRUE (sameTrack (after, expected));
            continue;
        }
        for (int s = 0; s < 12; ++s)
        {
            // Takes over the four fields the random generator may set and leaves the rest at
            // default. A note, timing, condition or lock left from the marked step makes the
            // comparison fail.
            auto fresh = bx::Step {};
            fresh.trig = after.steps[s].trig;
            fresh.velocity = after.steps[s].velocity;
            fresh.repeats = after.steps[s].repeats;
            fresh.chance = after.steps[s].chance;
            EXPECT_TRUE (sameStep (after.steps[s], fresh)) << "step " << s << " is a fresh step";
        }
        // Density 1 always hits the down-beats, density 0 never hits at all.
        const float density = rig.ctx().randomDensity;
        // 0 and 1 are exact as floats, so comparing with == is fine. At 0.4 the hits depend on the
        // seed, so nothing is claimed about them.
        if (density == 0.0f || density == 1.0f)
            for (int s : { 0, 4, 8 })
                EXPECT_EQ (after.steps[s].trig != 0, density == 1.0f) << "a down-beat at density " << density;
    }

    // The Euclidean settings are rounded to the nearest whole number, ties to even.
    struct Rounding
    {
        float pulses, rotation;
        int roundedPulses, roundedRotation;
    };
    // The halves show the rule: 4.5 gives 4 and 2.5 gives 2, where rounding halves up would give 5
    // and 3, and 5.5 gives 6, where cutting off would give 5.
    for (const auto& r : { Rounding { 4.5f, 0.0f, 4, 0 }, Rounding { 5.5f, 2.5f, 6, 2 }, Rounding { 3.4f, 1.6f, 3, 2 } })
    {
        rig.setTrack (0, 3, marked);
        // Written straight into the context, so the fractions reach the button's code without
        // passing through a knob.
        rig.ctx().euclidPulses = r.pulses;
        rig.ctx().euclidRotate = r.rotation;
        rig.click (rig.generate (true));
        auto expected = marked;
        expected.fillEuclidean (r.roundedPulses, r.roundedRotation);
        EXPECT_TRUE (sameTrack (rig.selected(), expected)) << r.pulses << " / " << r.rotation;
    }

    // Every random press draws a new seed.
    bool differs = false;
    bx::TrackSeq first;
    // Two seeds could happen to give the same track, so up to nine further presses are compared
    // with the first, and the loop ends at the first difference.
    for (int i = 0; i < 10 && ! differs; ++i)
    {
        random (0.5f);
        if (i == 0)
            first = rig.selected();
        else
            differs = ! sameTrack (first, rig.selected());
    }
    EXPECT_TRUE (differs);
}

TEST (SeqPage, TrackCopyPasteAndPasteWithNothingCopied)
{
    SeqRig rig;
    const auto source = markedTrack (12, 6, 3);
    rig.setTrack (0, 0, source);
    // A copy of track 5 as the project starts out, for the PASTE with an empty clipboard.
    const auto untouched = rig.track (0, 5);

    // Nothing copied yet: PASTE changes nothing and says nothing.
    rig.pick (5, -1);
    rig.ctx().message = {};
    rig.click (rig.button (trackX, "PASTE"));
    EXPECT_TRUE (sameTrack (rig.track (0, 5), untouched));
    EXPECT_TRUE (rig.ctx().message.isEmpty());

    rig.pick (0, -1);
    rig.click (rig.button (trackX, "COPY"));
    EXPECT_EQ (rig.ctx().message, "Track copied");
    // Overwrites the source after COPY. If the clipboard merely referred to the track, the paste
    // below would bring length 4 instead of 12.
    rig.setTrack (0, 0, markedTrack (4)); // the clipboard holds a copy

    rig.pick (5, -1);
    // Removes "Track copied", so the check at the end shows that a successful PASTE says nothing.
    rig.ctx().message = {};
    rig.click (rig.button (trackX, "PASTE"));
    EXPECT_TRUE (sameTrack (rig.track (0, 5), source)) << "length, speed, play mode and every step";
    EXPECT_TRUE (sameTrack (rig.ctx().trackCache, source));
    EXPECT_TRUE (rig.ctx().message.isEmpty());
}

TEST (SeqPage, PatternLengthCopyPasteClear)
{
    SeqRig rig;
    rig.pick (0, -1);
    // The lengths run upward from 5, so each track has its own and a pattern length that spilled
    // over into the tracks would be seen.
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.setTrack (0, t, markedTrack (5 + t));

    rig.knob ("Pattern Length").setValue (12.0f);
    EXPECT_EQ (rig.pattern (0).length, 12);
    EXPECT_EQ (rig.ctx().patternLength, 12u);
    EXPECT_EQ (rig.knob ("Pattern Length").shownValueText, "12 x 1/16");
    for (int t = 0; t < bx::kNumTracks; ++t)
        EXPECT_EQ (rig.pattern (0).tracks[t].length, 5 + t) << "the tracks keep their own lengths";
    // Taken after the length edit, so a pasted pattern has to bring the 12 along with the tracks.
    const auto source = rig.pattern (0);

    // Nothing copied yet.
    rig.engine().currentPattern.store (9);
    rig.tick();
    const auto nine = rig.pattern (9);
    rig.ctx().message = {};
    rig.click (rig.button (patternX, "PASTE"));
    EXPECT_TRUE (samePattern (rig.pattern (9), nine));
    EXPECT_TRUE (rig.ctx().message.isEmpty());

    rig.engine().currentPattern.store (0);
    rig.tick();
    rig.click (rig.button (patternX, "COPY"));
    EXPECT_EQ (rig.ctx().message, "Pattern copied");

    rig.engine().currentPattern.store (9);
    rig.tick();
    rig.click (rig.button (patternX, "PASTE"));
    EXPECT_TRUE (samePattern (rig.pattern (9), source));
    // Track 0 is selected, so after the paste the cache must hold the source's first track.
    EXPECT_TRUE (sameTrack (rig.ctx().trackCache, source.tracks[0]));
    EXPECT_EQ (rig.ctx().patternLength, 12u);

    rig.click (rig.button (patternX, "CLEAR"));
    EXPECT_TRUE (samePattern (rig.pattern (9), bx::Pattern {}));
    EXPECT_TRUE (sameTrack (rig.ctx().trackCache, bx::TrackSeq {}));
    // A default pattern is 16 long, so CLEAR resets the pattern's length too, unlike the track's
    // CLEAR, which keeps the track's length.
    EXPECT_EQ (rig.ctx().patternLength, 16u);
    EXPECT_TRUE (samePattern (rig.pattern (0), source)) << "only the current pattern";
}

TEST (SeqPage, PatternSectionFollowsAChainFromPattern2To3)
{
    SeqRig rig;
    auto& p = rig.processor;
    // The fast tempo keeps the run short: 16 sixteenths at 300 BPM last 0.8 s, or 75 blocks of 512
    // samples at 48 kHz.
    p.setGlobalParameter (bx::GlobalParam::tempo, 300.0f);
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    for (int n : { 1, 2 })
    {
        // The lock covers just the clearing. setTrack() takes the same lock itself, so its loop
        // has to stay outside.
        const juce::SpinLock::ScopedLockType lock (rig.engine().modelLock);
        bxui::clearPatternSlot (n, *p.project);
    }
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.setTrack (2, t, markedTrack (8)); // pattern 3 has content of its own
    // The chain holds pattern indices from 0, so 1 and 2 are the patterns titled 2 and 3.
    p.setChain ({ 1, 2 });
    rig.engine().currentPattern.store (1);
    rig.tick();
    EXPECT_EQ (rig.title (2), "PATTERN 2  /  PERFORM");

    rig.engine().playRequested.store (true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Runs audio until the engine reaches the second pattern. The limit of 400 blocks, about 4.3 s
    // of sound, keeps a chain that never advances from hanging the test.
    for (int block = 0; block < 400 && rig.engine().currentPattern.load() != 2; ++block)
    {
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
    }
    // An ASSERT, because everything below edits the current pattern and would tell nothing if it
    // were still the first one.
    ASSERT_EQ (rig.engine().currentPattern.load(), 2) << "the chain moved on";
    // Stop is only a request, so one more block is processed to let the engine see it before the
    // pattern is edited.
    rig.engine().playRequested.store (false);
    buffer.clear();
    p.processBlock (buffer, midi);

    rig.tick();
    EXPECT_EQ (rig.title (2), "PATTERN 3  /  PERFORM");
    // Both are copies: three is what COPY and PASTE must reproduce, two shows whether the pattern
    // played earlier was touched.
    const auto two = rig.pattern (1);
    const auto three = rig.pattern (2);

    rig.click (rig.button (patternX, "COPY"));
    // Ends the test if nothing was copied, since the next line dereferences the clipboard.
    ASSERT_NE (p.patternClipboard, nullptr);
    EXPECT_TRUE (samePattern (*p.patternClipboard, three));

    rig.click (rig.button (patternX, "CLEAR"));
    EXPECT_TRUE (samePattern (rig.pattern (2), bx::Pattern {}));

    // The slot was just emptied, so its content can only come back from the clipboard.
    rig.click (rig.button (patternX, "PASTE"));
    EXPECT_TRUE (samePattern (rig.pattern (2), three));

    rig.click (rig.button (patternX, "GENERATE BEAT"));
    EXPECT_FALSE (samePattern (rig.pattern (2), three));
    EXPECT_TRUE (samePattern (rig.pattern (1), two)) << "pattern 2 is left alone throughout";
}

TEST (SeqPage, GenerateBeatReplacesTrackSettingsAndRemovesLocks)
{
    SeqRig rig;
    // Selects track 1, which is why the cache is compared with tracks[1] further down.
    rig.pick (1, 3);
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.setTrack (0, t, markedTrack (12, 6, 3));
    // Together with the marked tracks, this makes sure that the 16 found later was written by the
    // generator and wasn't there before.
    rig.pattern (0).length = 40;
    const int input = bx::findInstrumentModel ("Audio Input");
    // The lookup goes by name. A negative index can't be used as a model, so the test stops here.
    ASSERT_GE (input, 0);
    rig.processor.setTrackModel (5, input); // an input track is left empty

    struct Case
    {
        float style;
        int hatLength, percLength; // what the generator leaves on the first hat and the perc lanes
    };
    // Two styles, because style 0 leaves all lanes at 16 while style 7 gives 14 to the first hat
    // and 12 to the perc lanes.
    for (const auto& c : { Case { 0.0f, 16, 16 }, Case { 7.0f, 14, 12 } })
    {
        SCOPED_TRACE (c.style);
        rig.choice ("Beat Style").handleMenuResult ((int) c.style + 1);
        EXPECT_FLOAT_EQ (rig.ctx().beatStyle, c.style);
        rig.click (rig.button (patternX, "GENERATE BEAT"));

        const auto& generated = rig.pattern (0);
        EXPECT_EQ (generated.length, 16);
        bool firstHat = true;
        int hits = 0;
        for (int t = 0; t < bx::kNumTracks; ++t)
        {
            const auto& seq = generated.tracks[t];
            // The expected length follows from the role of the track's current model, so the loop
            // doesn't rely on a fixed order of instruments.
            const auto role = rig.ctx().modelOf (t).role;
            int expectedLength = 16;
            if (role == bx::InstrumentRole::Hat && firstHat)
                expectedLength = c.hatLength;
            else if (role == bx::InstrumentRole::Tom || role == bx::InstrumentRole::Perc
                     || role == bx::InstrumentRole::Sample)
                expectedLength = c.percLength;
            // Updated after its use: the first hat track still sees true, and any later hat is
            // expected to be 16 long.
            firstHat = firstHat && role != bx::InstrumentRole::Hat;
            EXPECT_EQ (seq.length, expectedLength) << "track " << t;
            EXPECT_EQ (seq.speed, 4) << "track " << t;
            EXPECT_EQ (seq.playMode, 0) << "track " << t;
            for (int s = 0; s < bx::kNumSteps; ++s)
            {
                EXPECT_EQ (seq.steps[s].lockCount, 0) << "track " << t << " step " << s;
                // The tracks were marked on all steps, so this shows that the part beyond 16 is
                // emptied and not just left out of play.
                if (s >= 16)
                    EXPECT_TRUE (sameStep (seq.steps[s], bx::Step {})) << "track " << t << " step " << s;
                hits += seq.steps[s].trig != 0;
            }
        }
        // Without this, a generator that wrote only empty tracks would pass the checks above.
        EXPECT_GT (hits, 0);
        // Compared with a default track: the old marks must be gone and no hits may be added.
        EXPECT_TRUE (sameTrack (generated.tracks[5], bx::TrackSeq {})) << "the input track";
        EXPECT_TRUE (sameTrack (rig.ctx().trackCache, generated.tracks[1])) << "the cache follows";
    }

    // A new seed on every press.
    const auto first = rig.pattern (0);
    bool differs = false;
    for (int i = 0; i < 10 && ! differs; ++i)
    {
        rig.click (rig.button (patternX, "GENERATE BEAT"));
        differs = ! samePattern (first, rig.pattern (0));
    }
    EXPECT_TRUE (differs);
}

TEST (SeqPage, PerformControlsWriteTheirGlobalsAndFillNowRequestsAFill)
{
    SeqRig rig;
    using namespace bx::GlobalParam;
    // Choice boxes and knobs are found by global parameter, and the result is read back from the
    // live value, not from the control.
    rig.global<bxui::ChoiceBox> (filltype).handleMenuResult (3 + 1);
    EXPECT_FLOAT_EQ (rig.liveGlobal (filltype), 3.0f);
    rig.global<bxui::ChoiceBox> (loop).handleMenuResult (2 + 1);
    EXPECT_FLOAT_EQ (rig.liveGlobal (loop), 2.0f);
    for (int g : { fillamt, prob, swing })
    {
        auto& knob = rig.global<bxui::Knob> (g);
        // A point 30% into the knob's own range, so one formula gives a valid value for each of
        // the three parameters. The small tolerance allows for conversion.
        const float v = knob.binding.minValue + 0.3f * (knob.binding.maxValue - knob.binding.minValue);
        knob.setValue (v);
        EXPECT_NEAR (rig.liveGlobal (g), v, 1.0e-4f) << bx::globalParamDescriptor (g).id;
        EXPECT_EQ (knob.shownLabel, bx::globalParamDescriptor (g).shortName);
    }

    // Set to 0 first, so the 1 can only come from the click.
    rig.engine().fillRequest.store (0);
    rig.click (rig.button (patternX, "FILL NOW"));
    EXPECT_EQ (rig.engine().fillRequest.load(), 1);

    // The beat generator's settings live in the context, past page switches.
    rig.knob ("Beat Complexity").setValue (0.8f);
    rig.knob ("Random Density").setValue (0.7f);
    // Leaves the page and comes back. The knob is looked up again afterwards, so no reference from
    // before the switch is used.
    rig.root->showPage (2);
    rig.root->showPage (seqPageIndex);
    EXPECT_FLOAT_EQ (rig.ctx().beatComplexity, 0.8f);
    EXPECT_FLOAT_EQ (rig.ctx().randomDensity, 0.7f);
    EXPECT_EQ (rig.knob ("Beat Complexity").shownValueText, "80%");
}

TEST (SeqPage, Pictures)
{
    SeqRig rig;
    rig.root->setBounds (0, 0, 1400, 820);
    auto seq = markedTrack (16);
    // Three locks on different parameters give the lock list several rows to draw.
    seq.steps[4].lockCount = 3;
    seq.steps[4].locks[0] = { (uint8_t) bx::TrackParam::pitch, 7.0f };
    seq.steps[4].locks[1] = { (uint8_t) bx::TrackParam::cutoff, 1200.0f };
    seq.steps[4].locks[2] = { (uint8_t) bx::TrackParam::fx1, 0.6f };
    rig.setTrack (0, 1, seq);
    rig.pick (1, 4);

    const auto shot = bxtest::snapshot (*rig.root);
    bxtest::keepShot (shot, "seq-page-picked");
    // Drawn from the page alone, so the rectangle checked below is in the page's own coordinates.
    const auto page = bxtest::snapshot (rig.page());
    bxtest::keepShot (page, "seq-page-alone");
    EXPECT_EQ (rig.title (0), "STEP 5  -  TRACK 2");
    // A rough test that the title was drawn: more than 10 pixels near the accent colour in its
    // strip. It doesn't depend on the exact shape of the letters.
    EXPECT_GT (bxtest::countNear (page, { 10, 2, 200, 18 }, bxui::colours::accent, 40), 10) << "the STEP title";

    // The same track again with no step picked, so the dimmed step controls get a picture as well.
    rig.pick (1, -1);
    bxtest::keepShot (bxtest::snapshot (*rig.root), "seq-page-none");
}
