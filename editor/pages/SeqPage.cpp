/*
 * Builds the sequencer page in three columns: the picked step, the selected track and the current
 * pattern. Their controls look up the pick, track and pattern when they run, so nothing is rebuilt
 * when the selection changes. Step and track edits go through the context's editStep and
 * editTrack. Code that changes a pattern by another way has to bring the context up to date
 * itself, with recache or, for the pattern length, by setting the context's copy. Direct writes to
 * the project are made while holding the engine's modelLock.
 */
#include "editor/pages/SeqPage.h"

#include "editor/PatternSlot.h"
#include "editor/UiContext.h"
#include "editor/pages/PageViews.h"
#include "engine/Engine.h"
#include "model/BeatGenerator.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cmath>
#include <memory>

namespace bxui
{
namespace
{
// The entry of a choice list at x rounded, clamped to the list.
juce::String choiceText (const juce::StringArray& names, float x)
{
    // The clamp keeps a value past the end on the last name: in a list of seven, 2.6 gives entry 3
    // and 9 gives entry 6.
    return names[juce::jlimit (0, names.size() - 1, juce::roundToInt (x))];
}

// "+5", "0", "-3": whole numbers with a plus before positive ones.
juce::String signedText (float x)
{
    const int n = juce::roundToInt (x);
    return (n > 0 ? "+" : "") + juce::String (n);
}

juce::String percentText (float x) { return juce::String (juce::roundToInt (x * 100.0f)) + "%"; }

// A value written into an integer field: truncated toward zero, kept inside the field's range.
int truncated (float x, int lo, int hi)
{
    // NaN or an infinity becomes the low end, since neither converts to an int in a defined way.
    if (! std::isfinite (x))
        return lo;
    // The float clamp comes first because casting a float outside int's range is undefined. For
    // 1..127, 99.9 gives 99 and 300 gives 127; for -24..24, -3.9 gives -3.
    return juce::jlimit (lo, hi, (int) juce::jlimit ((float) lo, (float) hi, x));
}

// The seed of one generator press; every press gives a new rhythm.
uint32_t nextSeed() { return (uint32_t) juce::Random::getSystemRandom().nextInt(); }

// Generator settings are whole numbers where they are counts: nearest, ties to even.
int nearest (float x) { return (int) std::nearbyint (x); }

// On this page, each use of pickedStep as an index into the cached steps is guarded by this test,
// because the pick can lie outside the array when no step is picked.
bool stepPicked (const UiContext& ctx) { return ctx.pickedStep >= 0 && ctx.pickedStep < bx::kNumSteps; }

// One byte of the selected track's sequence (length, speed, play mode), shown from the cache and
// written through editTrack.
ParamBinding trackSetting (UiContext* c, const juce::String& name, const juce::String& label, int lo, int hi,
                           int defaultValue, uint8_t bx::TrackSeq::*field, std::function<juce::String (float)> text,
                           const juce::String& help)
{
    // The pointer to member picks the byte to read and write, so length, speed and play mode share
    // one pair of callbacks. Both go to the context when called, and so act on the track selected
    // at that time.
    return makeBinding (
        name, label, (float) lo, (float) hi, (float) defaultValue, true, [c, field] { return (float) (c->trackCache.*field); },
        [c, field, lo, hi] (float x) {
            // lo and hi must lie within 0..255: the value is clamped to them first and then
            // narrowed to a byte.
            const auto value = (uint8_t) truncated (x, lo, hi);
            c->editTrack ([field, value] (bx::TrackSeq& seq) { seq.*field = value; });
        },
        std::move (text), help);
}
} // namespace

SeqPage::SeqPage (UiContext* context) : Page (context)
{
    buildStepSection();
    buildTrackSection();
    buildPatternSection();
}

// Wraps a getter and a setter for one field of a step into a control binding for whichever step is
// picked. Reads come from the cached track and writes go through editStep, so the setter passed in
// need only convert and store the value. The binding is built once and survives changes of the
// pick, because the pick is tested on each call.
ParamBinding SeqPage::makeStepBinding (const juce::String& name, const juce::String& label, float minValue,
                                       float maxValue, float defaultValue, std::function<float (const bx::Step&)> getter,
                                       std::function<void (bx::Step&, float)> setter,
                                       std::function<juce::String (float)> valueText, const juce::String& help)
{
    auto* c = ctx;
    auto b = makeBinding (
        name, label, minValue, maxValue, defaultValue, true,
        [c, getter = std::move (getter), defaultValue] {
            // With no step picked the control rests on its default instead of indexing the cache.
            return stepPicked (*c) ? getter (c->trackCache.steps[c->pickedStep]) : defaultValue;
        },
        [c, setter = std::move (setter)] (float x) {
            // The write tests the pick itself and does not lean on isEnabled: one that arrives
            // without a step changes nothing and shows a hint.
            if (! stepPicked (*c))
            {
                c->showMessage (kPickStepMessage);
                return;
            }
            // The setter is captured by reference, which relies on editStep running the edit
            // before it returns.
            c->editStep (c->pickedStep, [&setter, x] (bx::Step& step) { setter (step, x); });
        },
        std::move (valueText), help);
    b.isEnabled = [c] { return stepPicked (*c); };
    return b;
}

void SeqPage::buildStepSection()
{
    // Callbacks take this pointer by value: they outlive the method, and a reference to the local
    // would dangle.
    auto* c = ctx;
    const int x0 = addSection ("STEP", 0, 0, 420, pageHeight, [c] {
        if (! stepPicked (*c))
            return juce::String ("STEP  -  none picked (right-click a pad)");
        return "STEP " + juce::String (c->pickedStep + 1) + "  -  TRACK " + juce::String (c->selectedTrack() + 1);
    });

    auto* trig = addButton (
        "TRIG", "Whether the step plays a hit. A step that's off but has locks still applies them (a trigless lock).",
        x0 + 10, 34, 56, [c] {
            if (stepPicked (*c))
                c->editStep (c->pickedStep, [] (bx::Step& s) { s.trig = s.trig == 0 ? 1 : 0; });
        });
    trig->isOn = [c] { return stepPicked (*c) && c->trackCache.steps[c->pickedStep].trig != 0; };

    // The range 0..17 stands both in the binding and in the setter's clamp; these two and the list
    // of names must agree when a condition is added.
    auto condition = makeStepBinding (
        "Condition", "CONDITION", 0.0f, 17.0f, 0.0f, [] (const bx::Step& s) { return (float) s.condition; },
        [] (bx::Step& s, float x) { s.condition = (uint8_t) truncated (x, 0, 17); },
        [] (float x) { return choiceText (bx::kTrigConditionNames, x); },
        "When the step plays: always, only during fills, on the first pass, after the previous conditional step, or "
        "on given cycles (1:4 = first of every four passes).");
    condition.choices = &bx::kTrigConditionNames;
    addChoice (std::move (condition), x0 + 76, 22, 116);

    auto curve = makeStepBinding (
        "Repeat Curve", "REPEAT CURVE", 0.0f, 6.0f, 0.0f, [] (const bx::Step& s) { return (float) s.repeatCurve; },
        [] (bx::Step& s, float x) { s.repeatCurve = (uint8_t) truncated (x, 0, 6); },
        [] (float x) { return choiceText (bx::kRollShapeNames, x); },
        "Velocity shape of the step's repeats: ramps, peaks, alternating, random, or a flam (grace notes packed before "
        "the hit).");
    curve.choices = &bx::kRollShapeNames;
    addChoice (std::move (curve), x0 + 200, 22, 116);

    // Setting the count to zero is what drops the locks; trig, velocity and the other fields keep
    // their values.
    addButton ("CLEAR LOCKS", "Remove every lock from the picked step.", x0 + 324, 34, 88, [c] {
        if (stepPicked (*c))
            c->editStep (c->pickedStep, [] (bx::Step& s) { s.lockCount = 0; });
    });

    addKnob (makeStepBinding (
                 "Velocity", "VELOCITY", 1.0f, 127.0f, 100.0f, [] (const bx::Step& s) { return (float) s.velocity; },
                 [] (bx::Step& s, float x) { s.velocity = (uint8_t) truncated (x, 1, 127); },
                 [] (float x) { return juce::String (juce::roundToInt (x)); }, "How hard the step hits."),
             x0 + 10, 66);
    addKnob (makeStepBinding (
                 "Step Chance", "CHANCE", 0.0f, 100.0f, 100.0f, [] (const bx::Step& s) { return (float) s.chance; },
                 [] (bx::Step& s, float x) { s.chance = (uint8_t) truncated (x, 0, 100); },
                 [] (float x) { return juce::String (juce::roundToInt (x)) + "%"; },
                 "Probability that the step plays. The CHANCE encoder scales every step at once when no step is picked."),
             x0 + 74, 66);
    addKnob (makeStepBinding (
                 "Repeats", "REPEATS", 1.0f, 8.0f, 1.0f, [] (const bx::Step& s) { return (float) s.repeats; },
                 [] (bx::Step& s, float x) { s.repeats = (uint8_t) truncated (x, 1, 8); },
                 [] (float x) { return "x" + juce::String (juce::roundToInt (x)); },
                 "Plays the step up to 8 times inside its slot (ratchets / sub-steps)."),
             x0 + 138, 66);
    // Note and micro timing can be negative, so their setters narrow to int8_t where the others
    // use uint8_t.
    addKnob (makeStepBinding (
                 "Note", "NOTE", -24.0f, 24.0f, 0.0f, [] (const bx::Step& s) { return (float) s.note; },
                 [] (bx::Step& s, float x) { s.note = (int8_t) truncated (x, -24, 24); },
                 [] (float x) { return signedText (x) + " st"; }, "Transposes this step, for basslines and melodies."),
             x0 + 202, 66);
    // A limit of 23/48 keeps a nudge under half a step. Two neighbours moved towards each other,
    // the first by +23 and the second by -23, still keep their order: 23/48 against 25/48, counted
    // from the first step's place.
    addKnob (makeStepBinding (
                 "Micro Timing", "MICRO", -23.0f, 23.0f, 0.0f, [] (const bx::Step& s) { return (float) s.microTiming; },
                 [] (bx::Step& s, float x) { s.microTiming = (int8_t) truncated (x, -23, 23); },
                 [] (float x) { return signedText (x) + "/48"; }, "Nudges the step early or late, in 48ths of a step."),
             x0 + 266, 66);

    makeLockList (*this, { x0 + 10, 150, 400, 186 }, ctx);
}

void SeqPage::buildTrackSection()
{
    auto* c = ctx;
    const int x0 = addSection ("TRACK", 428, 0, 420, pageHeight, [c] {
        const int t = c->selectedTrack();
        return "TRACK " + juce::String (t + 1) + "  -  " + juce::String (c->modelOf (t).name).toUpperCase();
    });

    addKnob (trackSetting (
                 c, "Track Length", "LENGTH", 1, bx::kNumSteps, 16, &bx::TrackSeq::length,
                 [] (float x) { return juce::String (juce::roundToInt (x)) + " steps"; },
                 "Steps in this track, 1 to 64. Give tracks different lengths for polyrhythms."),
             x0 + 10, 22);

    // The stored byte is an index into the speed names, not a factor; entry 4 is the default.
    auto speed = trackSetting (
        c, "Track Speed", "SPEED", 0, 8, 4, &bx::TrackSeq::speed, [] (float x) { return choiceText (bx::kSpeedNames, x); },
        "How fast this track steps compared with the tempo.");
    speed.choices = &bx::kSpeedNames;
    addChoice (std::move (speed), x0 + 86, 26, 100);

    auto order = trackSetting (
        c, "Play Mode", "PLAY MODE", 0, 11, 0, &bx::TrackSeq::playMode,
        [] (float x) { return choiceText (bx::kStepOrderNames, x); }, "The order the track runs through its steps.");
    order.choices = &bx::kStepOrderNames;
    addChoice (std::move (order), x0 + 196, 26, 120);

    addButton ("< ROTATE", "Shift every step one place earlier.", x0 + 86, 70, 74,
               [c] { c->editTrack ([] (bx::TrackSeq& seq) { seq.rotate (-1); }); });
    addButton ("ROTATE >", "Shift every step one place later.", x0 + 164, 70, 74,
               [c] { c->editTrack ([] (bx::TrackSeq& seq) { seq.rotate (1); }); });

    // The processor copies under the lock into a sequence of its own and swaps it into the
    // clipboard afterwards, so the audio thread never waits on an allocation or a free.
    addButton ("COPY", "Copy this track's steps.", x0 + 246, 70, 52, [c] {
        c->processor->copyTrack (c->currentPattern(), c->selectedTrack());
        c->showMessage ("Track copied");
    });
    addButton ("PASTE", "Paste the copied steps onto this track.", x0 + 302, 70, 52, [c] {
        c->processor->pasteTrack (c->currentPattern(), c->selectedTrack());
        // The paste goes through the processor and not editTrack, so the cache is reloaded for the
        // page to show the new steps.
        c->recache();
    });
    addButton ("CLEAR", "Erase this track's steps.", x0 + 358, 70, 52, [c] {
        // Only the steps are reset; length, speed and play mode stay. Assigning a default Step
        // gives each field the default its type declares, which need not be zero.
        c->editTrack ([] (bx::TrackSeq& seq) {
            for (auto& step : seq.steps)
                step = bx::Step {};
        });
    });

    addText ("RANDOM", { x0 + 10, 112, 100, 14 }, 10.5f, true);
    // Density lives in the context, not in the sequence: turning the knob alters no step until
    // GENERATE reads it.
    addKnob (makeBinding (
                 "Random Density", "DENSITY", 0.0f, 1.0f, 0.4f, false, [c] { return c->randomDensity; },
                 [c] (float x) { c->randomDensity = x; }, percentText, "How many steps the random generator fills."),
             x0 + 10, 128);
    addButton ("GENERATE", "Fill this track with a random rhythm (within its length).", x0 + 80, 160, 90, [c] {
        // Density and seed are fixed before the edit and copied into it, so one press applies one
        // pair of values.
        const float density = c->randomDensity;
        const uint32_t seed = nextSeed();
        c->editTrack ([density, seed] (bx::TrackSeq& seq) { seq.fillRandom (density, seed); });
    });

    addText ("EUCLIDEAN", { x0 + 200, 112, 100, 14 }, 10.5f, true);
    const auto wholeText = [] (float x) { return juce::String (juce::roundToInt (x)); };
    addKnob (makeBinding (
                 "Euclid Pulses", "PULSES", 0.0f, 64.0f, 5.0f, true, [c] { return c->euclidPulses; },
                 [c] (float x) { c->euclidPulses = x; }, wholeText,
                 "Hits spread as evenly as possible across the track's length."),
             x0 + 200, 128);
    addKnob (makeBinding (
                 "Euclid Rotate", "ROTATE", 0.0f, 63.0f, 0.0f, true, [c] { return c->euclidRotate; },
                 [c] (float x) { c->euclidRotate = x; }, wholeText, "Shifts the Euclidean pattern."),
             x0 + 264, 128);
    addButton ("GENERATE", "Write a Euclidean rhythm onto this track.", x0 + 332, 160, 78, [c] {
        // The knobs hold floats; nearest turns 4.6 into 5 and, with the default rounding mode, 2.5
        // into 2.
        const int pulses = nearest (c->euclidPulses), rotation = nearest (c->euclidRotate);
        c->editTrack ([pulses, rotation] (bx::TrackSeq& seq) { seq.fillEuclidean (pulses, rotation); });
    });

    addText ("Every track has its own length, speed and play mode. The pads show the selected track: 64 steps, left to "
             "right, top to bottom.\n\nREC + PLAY records pads, MIDI notes and knob moves into the pattern.",
             { x0 + 10, 214, 400, 122 }, 11.5f, false);
}

void SeqPage::buildPatternSection()
{
    auto* c = ctx;
    auto* processor = ctx->processor;
    const int x0 = addSection ("PATTERN  /  PERFORM", 856, 0, 484, pageHeight,
                               [c] { return "PATTERN " + juce::String (c->currentPattern() + 1) + "  /  PERFORM"; });

    addKnob (makeBinding (
                 "Pattern Length", "LENGTH", 1.0f, 64.0f, 16.0f, true, [c] { return (float) c->patternLength; },
                 [c] (float x) {
                     const auto length = (uint8_t) truncated (x, 1, bx::kNumSteps);
                     {
                         // modelLock is a spin lock, so a thread waiting for it burns CPU. It
                         // covers a single byte store; the conversion is done before it is taken.
                         const juce::SpinLock::ScopedLockType lock (c->engine->modelLock);
                         c->processor->project->patterns[c->currentPattern()].length = length;
                     }
                     // The knob displays the context's copy; without this line it would go on
                     // showing the old length.
                     c->patternLength = length;
                 },
                 [] (float x) { return juce::String (juce::roundToInt (x)) + " x 1/16"; },
                 "How long the pattern lasts (in 16th notes) before a chain, song or queued pattern moves on. Tracks "
                 "loop on their own lengths inside it."),
             x0 + 10, 22);

    auto style = makeBinding (
        "Beat Style", "BEAT GENERATOR", 0.0f, 7.0f, 0.0f, true, [c] { return c->beatStyle; },
        [c] (float x) { c->beatStyle = x; }, [] (float x) { return choiceText (bx::kGenreNames, x); },
        "Style for the beat generator.");
    style.choices = &bx::kGenreNames;
    addChoice (std::move (style), x0 + 86, 26, 120);

    addKnob (makeBinding (
                 "Beat Complexity", "COMPLEXITY", 0.0f, 1.0f, 0.5f, false, [c] { return c->beatComplexity; },
                 [c] (float x) { c->beatComplexity = x; }, percentText, "How busy the generated beat is."),
             x0 + 214, 22);

    addButton ("GENERATE BEAT", "Writes a whole new beat into this pattern, matched to the instruments on each track.",
               x0 + 286, 38, 112, [c] {
                   // Roles are collected in track order from the models the tracks have now, so
                   // entry t describes the instrument on track t.
                   int roles[bx::kNumTracks];
                   for (int t = 0; t < bx::kNumTracks; ++t)
                       roles[t] = c->modelOf (t).roleIndex();
                   // The beat is generated into a heap object of its own, which keeps the
                   // generator's work out of the lock and a whole pattern off the stack.
                   auto fresh = std::make_unique<bx::Pattern>();
                   bx::generateBeat (*fresh, roles, nearest (c->beatStyle), c->beatComplexity, nextSeed());
                   {
                       const juce::SpinLock::ScopedLockType lock (c->engine->modelLock);
                       // The assignment replaces the entire slot, including its length, with what
                       // fresh holds.
                       c->processor->project->patterns[c->currentPattern()] = *fresh;
                   }
                   fresh.reset();
                   // This runs after the lock's braces have closed. juce::SpinLock is not
                   // re-entrant, so code inside them that took modelLock again would hang.
                   c->recache();
               });

    addButton ("COPY", "Copy this pattern.", x0 + 86, 70, 52, [c] {
        c->processor->copyPattern (c->currentPattern());
        c->showMessage ("Pattern copied");
    });
    addButton ("PASTE", "Paste the copied pattern here.", x0 + 142, 70, 52, [c] {
        c->processor->pastePattern (c->currentPattern());
        c->recache();
    });
    addButton ("CLEAR", "Erase this pattern.", x0 + 406, 38, 66, [c] {
        {
            // clearPatternSlot is handed the bare project, so the lock is taken here, around the
            // call.
            const juce::SpinLock::ScopedLockType lock (c->engine->modelLock);
            clearPatternSlot (c->currentPattern(), *c->processor->project);
        }
        c->recache();
    });

    addText ("FILL", { x0 + 10, 112, 100, 14 }, 10.5f, true);
    // The fill, loop, chance and swing bindings name a global parameter and carry no track or
    // pattern index, so a change of selection does not redirect them.
    addChoice (makeGlobalBinding (processor, bx::GlobalParam::filltype), x0 + 10, 128, 120);
    addKnob (makeGlobalBinding (processor, bx::GlobalParam::fillamt), x0 + 138, 124);
    // The request is a flag, not a counter: pressing twice before it is picked up still leaves 1,
    // so presses do not add up.
    addButton ("FILL NOW", "Plays a fill until the end of the pattern. Same as clicking the FILL encoder.", x0 + 10, 170,
               120, [c] { c->engine->fillRequest.exchange (1); });

    addText ("STEP LOOP", { x0 + 230, 112, 100, 14 }, 10.5f, true);
    addChoice (makeGlobalBinding (processor, bx::GlobalParam::loop), x0 + 230, 128, 110);
    addKnob (makeGlobalBinding (processor, bx::GlobalParam::prob), x0 + 348, 124);
    addKnob (makeGlobalBinding (processor, bx::GlobalParam::swing), x0 + 412, 124);

    addText ("FILL plays steps whose condition is Fill, plus rolls, builds, stutters, random hits or a drop.\n"
             "STEP LOOP repeats a slice of the pattern while the pattern keeps running underneath, so it drops back in "
             "on time.\n"
             "CHANCE scales the probability of every step at once.",
             { x0 + 10, 214, 464, 122 }, 11.5f, false);
}
} // namespace bxui
