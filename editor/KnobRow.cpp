// The faceplate knob row of the root: kits, fills, returns, master, the picked step's chance,
// repeats and timing, swing, tempo and the page selector.

#include "editor/Root.h"

#include "engine/Engine.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
namespace
{
// Indexed by ctx.openPage, so the order must match Overlay::tabNames and the order in which
// Overlay adds its pages.
const char* const pageShortNames[] = { "TRK", "SEQ", "FX", "MST", "SNG", "SMP", "SET" };
constexpr int lastPageIndex = Overlay::numPages - 1;

// Positions in that same page order. Moving a page in Overlay means changing these too, or a
// knob's click opens a different page.
enum PageIndex
{
    effectsPage = 2,
    masterPage = 3,
    settingsPage = 6
};

// "Kit 3  Classic Eight" for x = 2.
juce::String kitText (const TorvinDrumsProcessor& processor, float x)
{
    const int c = juce::roundToInt (x);
    return "Kit " + juce::String (c + 1) + "  " + processor.getKitName (c);
}

// The picked step of the selected track, or -1.
int pickedStep (const UiContext* ctx)
{
    // Callers index trackCache.steps with the result, so an index outside 0 to kNumSteps - 1
    // becomes -1 here and they need to test only the sign.
    return ctx->pickedStep >= 0 && ctx->pickedStep < bx::kNumSteps ? ctx->pickedStep : -1;
}

juce::String stepName (int s) { return "step " + juce::String (s + 1); }

// One knob with two targets: the getter, the setter and the value text each ask pickedStep again
// when called, so picking or releasing a step switches the knob at once without a new binding. The
// closures keep the ctx pointer, which therefore has to outlive the knob.
ParamBinding makeChanceBinding (UiContext* ctx)
{
    return makeBinding (
        "Chance", "CHANCE", 0.0f, 100.0f, 100.0f, true,
        [ctx] {
            const int s = pickedStep (ctx);
            // The global value is a fraction and the knob a percentage: a stored 0.5 reads as 50,
            // and the setter divides by 100 to store it back.
            return s >= 0 ? (float) ctx->trackCache.steps[s].chance : ctx->liveGlobalValue (bx::GlobalParam::prob) * 100.0f;
        },
        [ctx] (float x) {
            const int s = pickedStep (ctx);
            if (s < 0)
            {
                ctx->processor->setGlobalParameter (bx::GlobalParam::prob, x / 100.0f);
                return;
            }
            const auto chance = (uint8_t) juce::jlimit (0, 100, (int) x);
            ctx->editStep (s, [chance] (bx::Step& step) { step.chance = chance; });
        },
        [ctx] (float x) {
            const int s = pickedStep (ctx);
            return (s >= 0 ? stepName (s) : juce::String ("all steps")) + "  " + juce::String (juce::roundToInt (x)) + "%";
        },
        "CHANCE: with a step picked, the probability that it plays. With none picked, scales the chance of every step.");
}

// A step stores its number of hits, 1 to 8, while the knob runs from 0 to 7. Position 3 is written
// as repeats 4, shown as x4 and read back as 4 - 1 = 3.
ParamBinding makeRepeatBinding (UiContext* ctx)
{
    return makeBinding (
        "Repeat", "REPEAT", 0.0f, 7.0f, 0.0f, true,
        [ctx] {
            const int s = pickedStep (ctx);
            return s >= 0 ? (float) (ctx->trackCache.steps[s].repeats - 1) : ctx->liveGlobalValue (bx::GlobalParam::loop);
        },
        [ctx] (float x) {
            const int s = pickedStep (ctx);
            if (s < 0)
            {
                // The knob's range is that of the ratchets, one position longer than what the step
                // loop is given here, so position 7 is stored as 6.
                ctx->processor->setGlobalParameter (bx::GlobalParam::loop, juce::jmin (x, 6.0f));
                return;
            }
            const auto repeats = (uint8_t) juce::jlimit (1, 8, juce::roundToInt (x) + 1);
            ctx->editStep (s, [repeats] (bx::Step& step) { step.repeats = repeats; });
        },
        [ctx] (float x) {
            const int s = pickedStep (ctx);
            if (s >= 0)
                return stepName (s) + "  x" + juce::String (juce::roundToInt (x) + 1);
            // A position beyond the last name shows the last name, so the index stays inside the
            // list.
            return "step loop  " + bx::kLoopLengthNames[juce::jlimit (0, bx::kLoopLengthNames.size() - 1, juce::roundToInt (x))];
        },
        "REPEAT: with a step picked, how many times it retriggers (ratchets). With none picked, the step loop: repeats a "
        "slice of the pattern live.");
}

// There is no global value behind this knob: with no step picked it reads 0, and turning it
// changes nothing but shows a message.
ParamBinding makeMicromoveBinding (UiContext* ctx)
{
    return makeBinding (
        "Micromove", "MICROMOVE", -23.0f, 23.0f, 0.0f, true,
        [ctx] {
            const int s = pickedStep (ctx);
            return s >= 0 ? (float) ctx->trackCache.steps[s].microTiming : 0.0f;
        },
        [ctx] (float x) {
            const int s = pickedStep (ctx);
            if (s < 0)
            {
                ctx->showMessage ("Pick a step first: right-click a pad");
                return;
            }
            const auto timing = (int8_t) juce::jlimit (-23, 23, (int) x);
            ctx->editStep (s, [timing] (bx::Step& step) { step.microTiming = timing; });
        },
        [ctx] (float x) {
            const int s = pickedStep (ctx);
            if (s < 0)
                return juce::String ("pick a step first");
            // Only a positive value needs its sign added: 5 on the third step gives "step 3
            // +5/48", while -5 brings its own minus.
            return stepName (s) + "  " + (x > 0.0f ? "+" : "") + juce::String (juce::roundToInt (x)) + "/48";
        },
        "MICROMOVE: nudges the picked step early or late, in 48ths of a step.");
}
} // namespace

Knob* Root::addFaceplateKnob (ParamBinding binding, int x, const juce::String& caption, std::function<void()> onClick)
{
    // Must come before the binding is moved into the knob below. An empty caption leaves the
    // binding's own label in place.
    if (caption.isNotEmpty())
        binding.label = [caption] { return caption; };
    // knobs owns the new knob; the pointer returned to the caller is only for further set-up.
    auto* knob = knobs.add (new Knob (&ctx, std::move (binding), Knob::faceplate));
    addAndMakeVisible (knob);
    knob->setBounds (x, knobRowY, faceplateKnobWidth, faceplateKnobHeight);
    knob->onClick = std::move (onClick);
    return knob;
}

void Root::buildKnobRow()
{
    auto& processor = *ctx.processor;
    auto* engine = ctx.engine;
    auto* p = &processor;
    // Makes a click action that opens its page, or closes it when it is already the open one.
    // openPage is read at the click, not when the row is built.
    const auto togglePage = [this] (int page) {
        return [this, page] { showPage (ctx.openPage == page ? -1 : page); };
    };
    const auto global = [p] (int index) { return makeGlobalBinding (p, index); };

    auto* kitX = addFaceplateKnob (
        makeBinding (
            "Kit X", "X", 0.0f, 63.0f, 0.0f, true, [p] { return (float) p->currentKit.load(); },
            [p] (float x) { p->selectKit (juce::roundToInt (x)); }, [p] (float x) { return kitText (*p, x); },
            "X: the kit you're playing and editing (64 per project). Drag to change kit; it switches without stopping."),
        30, "X", {});
    kitX->noArc = true;
    // Kits count from 0 inside and from 1 on screen, so kit 0 shows as 1.
    kitX->centreText = [p] { return juce::String (p->currentKit.load() + 1); };

    // Unlike X, which goes through selectKit, Y is written straight to the engine's atomic, so the
    // limit to an existing kit index is applied here.
    auto* kitY = addFaceplateKnob (
        makeBinding (
            "Kit Y", "Y", 0.0f, 63.0f, 1.0f, true, [engine] { return (float) engine->kitY.load(); },
            [engine] (float x) { engine->kitY.exchange (juce::jlimit (0, bx::kNumKits - 1, juce::roundToInt (x))); }, [p] (float x) { return kitText (*p, x); },
            "Y: the kit the fader morphs towards."),
        104, "Y", {});
    kitY->noArc = true;
    kitY->centreText = [engine] { return juce::String (engine->kitY.load() + 1); };

    xfader.setBounds (xfaderBounds);

    // Click and drag are separate: the click raises fillRequest for the engine, the drag writes
    // the fillamt parameter.
    addFaceplateKnob (global (bx::GlobalParam::fillamt), 382, "FILL", [this, engine] {
        engine->fillRequest.exchange (1);
        ctx.showMessage ("Fill until the end of the pattern");
    })->getProperties()
        .set ("help", "FILL: click for a fill that runs to the end of the pattern. Drag to set how busy fills "
                      "are. Fill type is on the SEQUENCER page.");
    addFaceplateKnob (global (bx::GlobalParam::fx1ret), 456, "FX1", togglePage (effectsPage))
        ->getProperties()
        .set ("help", "FX1: drag for the return level of send effect 1. Click to open the EFFECTS page.");
    // Opens the same page as FX1, so a click here while FX1's click has it open closes it.
    addFaceplateKnob (global (bx::GlobalParam::fx2ret), 530, "FX2", togglePage (effectsPage))
        ->getProperties()
        .set ("help", "FX2: drag for the return level of send effect 2. Click to open the EFFECTS page.");
    addFaceplateKnob (global (bx::GlobalParam::mfilter), 604, "EQUALIZER", togglePage (masterPage))
        ->getProperties()
        .set ("help", "EQUALIZER: click to open the MASTER page (8-band EQ). Drag for the one-knob master filter: left = "
                      "low-pass, right = high-pass.");
    addFaceplateKnob (global (bx::GlobalParam::compthr), 678, "COMPRESSOR", togglePage (masterPage))
        ->getProperties()
        .set ("help", "COMPRESSOR: drag for the threshold. Click to open the MASTER page (modes, sidechain).");

    // This knob serves only as a button: its value is fixed at 0 and its setter does nothing, so a
    // drag changes no setting.
    auto* settings = addFaceplateKnob (
        makeBinding (
            "Settings", "SETTINGS", 0.0f, 1.0f, 0.0f, true, [] { return 0.0f; }, [] (float) {},
            [] (float) { return juce::String(); },
            "SETTINGS: click for sync, MIDI, project save/load and a quick guide."),
        752, "SETTINGS", togglePage (settingsPage));
    settings->noArc = true;
    settings->centreText = [] { return juce::String ("SET"); };

    addFaceplateKnob (global (bx::GlobalParam::master), 826, "VOLUME", {});
    separatorX = 909;

    addFaceplateKnob (makeChanceBinding (&ctx), 922, "CHANCE", {});
    addFaceplateKnob (makeRepeatBinding (&ctx), 996, "REPEAT", {});
    addFaceplateKnob (makeMicromoveBinding (&ctx), 1070, "MICROMOVE", {});
    addFaceplateKnob (global (bx::GlobalParam::swing), 1144, "SWING", {});

    auto* tempo = addFaceplateKnob (global (bx::GlobalParam::tempo), 1218, "TEMPO", {});
    tempo->noArc = true;
    // Shows the engine's current tempo, rounded to whole beats: 119.6 reads 120.
    tempo->centreText = [engine] { return juce::String (juce::roundToInt (engine->currentBpm.load())); };

    // Position -1 stands for closed, so the range has one more position than there are pages.
    // Dragging from -1 up to 2 opens EFFECTS, and dragging back down to -1 closes the overlay.
    auto* page = addFaceplateKnob (
        makeBinding (
            "Page", "PAGE", -1.0f, (float) lastPageIndex, -1.0f, true, [this] { return (float) ctx.openPage; },
            [this] (float x) { showPage (juce::jlimit (-1, lastPageIndex, juce::roundToInt (x))); },
            [] (float x) {
                if (x < 0.0f)
                    return juce::String ("closed");
                return juce::String (Overlay::tabNames[juce::jlimit (0, lastPageIndex, juce::roundToInt (x))]);
            },
            "PAGE: click to open or close the editing pages. Drag to flip through them: Track, Sequencer, Effects, Master, "
            "Song, Samples, Settings."),
        1292, "PAGE", [this] { showPage (ctx.openPage >= 0 ? -1 : lastPage); });
    page->noArc = true;
    // openPage is checked against the array's range first, since it is -1 while no page is open.
    page->centreText = [this] {
        return juce::String (ctx.openPage >= 0 && ctx.openPage <= lastPageIndex ? pageShortNames[ctx.openPage] : "--");
    };
}
} // namespace bxui
