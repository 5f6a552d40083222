/*
 * Builds the page's fixed layout once, in the constructor: each build function adds one or two
 * framed sections and fills them with knobs, choice boxes, buttons and previews bound to the
 * selected track. The callbacks handed to the widgets hold only the context pointer and read the
 * selected track and its values whenever they are called, so they follow a change of track or of
 * picked step without a rebuild. The static functions hold the logic behind those callbacks:
 * texts, preview curves and menu contents. They keep no state, so the same arguments and context
 * values give the same result.
 */
#include "editor/pages/TrackPage.h"

#include "editor/UiContext.h"
#include "editor/pages/PageViews.h"
#include "engine/Track.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cmath>
#include <cstdint>

namespace bxui
{
namespace
{
namespace TP = bx::TrackParam;

// Shapes from here on are random: the engine draws them from its state, the preview a picture.
constexpr int kFirstRandomShape = 24;

// Indexed by a model's familyIndex(), so the entries must stay in the order of the family indices.
// A new family needs its own string here: a list that is too short still compiles and leaves a
// null pointer at the end.
const char* const kFamilyDescriptions[bx::kNumModelFamilies] = {
    "ANALOG\nTwo VCOs, analog noise and an extra digital oscillator, into the multimode filter and the VCA. The classic "
    "drum-machine circuits live here.",
    "ANALOG FM\nThe analog voice with the digital oscillator cross-modulating the VCOs, for metallic and aggressive hits.",
    "VIRTUAL ANALOG\nUnison oscillators, chords and filtered noise bursts.",
    "WAVETABLE\nA morphing wavetable oscillator with a position envelope, wavefolding and sample-rate crush.",
    "FM\nFour operators, six algorithms, with feedback and a noise layer.",
    "PHYSICAL MODELLING\nStruck membranes, bars, plates and bells, plucked strings, tubes and shakers.",
    "SAMPLE\nThis slot is empty. Press LOAD... or drop an audio file on the window.",
    "AUDIO INPUT\nLive audio through this track's filter, insert effect and sends. Mutations 2-12 gate it rhythmically "
    "from the track's steps.",
};

// The value the page shows for parameter p: the picked step's lock when it holds one.
float shown (const UiContext& ctx, int param) { return ctx.paramValue (ctx.selectedTrack(), param); }
int shownRounded (const UiContext& ctx, int param) { return juce::roundToInt (shown (ctx, param)); }

const bx::InstrumentModel& liveModel (const UiContext& ctx) { return ctx.modelOf (ctx.selectedTrack()); }

// A fixed pseudo-random value in -1..1 for step n of a random shape's picture.
float pictureValue (int shape, int n)
{
    // Mixes step and shape into one hash in unsigned arithmetic, where overflow wraps by
    // definition. No generator state is involved, so every repaint gets the same value for the
    // same step and the picture does not flicker.
    uint32_t h = (uint32_t) n * 0x9e3779b1u ^ (uint32_t) shape * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 16 bits give 0..65535; divided by 32768 and less 1 that is -1 up to just under 1.
    return (float) (h & 0xffffu) / 32768.0f - 1.0f;
}
} // namespace

juce::String TrackPage::soundTitle (const UiContext& ctx)
{
    // Tracks count from 0 inside and from 1 on screen: selected track 1 reads "TRACK 2".
    return "SOUND  -  TRACK " + juce::String (ctx.selectedTrack() + 1) + "  /  "
           + juce::String (bx::familyName (liveModel (ctx).familyIndex())).toUpperCase();
}

juce::String TrackPage::familyDescription (int family)
{
    // The clamp keeps the table access in bounds; an index past either end gets the nearest
    // family's text.
    return kFamilyDescriptions[juce::jlimit (0, bx::kNumModelFamilies - 1, family)];
}

juce::String TrackPage::emptyWaveText (const UiContext& ctx)
{
    const auto& model = liveModel (ctx);
    juce::StringArray labels;
    for (const auto& macro : model.macros)
        labels.add (macro.label);
    return familyDescription (model.familyIndex()) + "\n\nMacros:  " + labels.joinIntoString ("  /  ");
}

float TrackPage::filterCurve (int type, float cutoff, float resonance, float x)
{
    // Frequency relative to the cutoff, so w = 1 is the cutoff itself. With a cutoff of 1000 Hz, x
    // = 0 gives 0.02 and x = 1 gives 20.
    const double w = 20.0 * std::pow (1000.0, (double) x) / (double) cutoff;
    // Damping, from 2.0 without resonance to 0.1 at full resonance. It never reaches 0 for a
    // resonance in 0..1, which keeps the peak finite: at w = 1 the low-pass ratio is 1 / k, so 0.5
    // (about -6 dB) without resonance and 10 (20 dB) at full.
    const double k = 2.0 - 1.9 * (double) resonance;
    const double d = std::sqrt (k * k * w * w + (1.0 - w * w) * (1.0 - w * w));
    const double numerator = type == 0 ? 1.0 : (type == 1 ? w * w : k * w);
    const double ratio = numerator / d;
    // A ratio that is not positive (or not a number at all) is the floor.
    const double level = ratio > 0.0 ? juce::jmax (-60.0, 20.0 * std::log10 (ratio)) : -60.0;
    // 30 dB fills half the height: 20 dB lands at 0.67, -15 dB at -0.5, and everything from -30 dB
    // down lies on the bottom edge.
    return (float) juce::jlimit (-1.0, 1.0, level / 30.0);
}

float TrackPage::filterKey (int type, float cutoff, float resonance)
{
    return 977.0f * (float) type + cutoff + 31.0f * resonance;
}

float TrackPage::lfoCurve (int shape, float x)
{
    const int s = juce::jlimit (0, bx::kLfoShapeNames.size() - 1, shape);
    if (s < kFirstRandomShape)
    {
        // Two cycles over the width: x = 0.75 gives 1.5, and dropping the whole part leaves phase
        // 0.5. At x = 1 the phase is back at 0, so the last point shows the start of a cycle.
        const double phase = 2.0 * (double) x;
        return 0.9f * bx::lfoShape (s, phase - std::floor (phase));
    }

    // Held shapes: one flat step per value, x = 1 still in the last one.
    if (s == 24 || s == 27)
    {
        const int steps = s == 27 ? 40 : 8;
        // With 8 steps, x = 0.5 falls in step 4. At x = 1 the product is 8, one past the last
        // step, and the clamp brings it back to 7.
        return 0.85f * pictureValue (s, juce::jlimit (0, steps - 1, (int) ((float) steps * x)));
    }
    // Gliding shapes: smooth steps between the values.
    const float p = (s == 26 ? 3.0f : 8.0f) * x;
    // Truncation equals the floor here because x is not negative. At x = 1 with 8 segments n is 8
    // and f is 0, so the curve ends exactly on value 8 and needs no clamp.
    const int n = (int) p;
    const float f = p - (float) n;
    const float a = pictureValue (s, n), b = pictureValue (s, n + 1);
    // The weight 3f^2 - 2f^3 has zero slope at f = 0 and f = 1, so neighbouring segments meet
    // without a corner. A quarter of the way along it is about 0.16.
    return 0.85f * (a + (3.0f - 2.0f * f) * f * f * (b - a));
}

// Item ids in all three menu builders are the parameter value plus 1, because a JUCE popup menu
// returns 0 when it is dismissed without a choice. Model 0 is therefore item 1.
void TrackPage::fillModelMenu (juce::PopupMenu& menu, int current)
{
    for (int family = 0; family < bx::kNumModelFamilies; ++family)
    {
        juce::PopupMenu sub;
        bool holdsCurrent = false;
        // Scans the whole model list for each family, so models of one family need not be
        // neighbours in it. The id comes from the model's global index m, not from its place in
        // the submenu.
        for (int m = 0; m < bx::kNumInstrumentModels; ++m)
        {
            const auto& model = bx::instrumentModel (m);
            if (model.familyIndex() != family)
                continue;
            sub.addItem (m + 1, model.name, true, m == current);
            holdsCurrent = holdsCurrent || m == current;
        }
        // The family holding the current model is ticked too, so the choice can be found before
        // any submenu is opened.
        menu.addSubMenu (bx::familyName (family), sub, true, nullptr, holdsCurrent);
    }
}

void TrackPage::fillLayerModelMenu (juce::PopupMenu& menu, int current)
{
    // Values: 0 off, n = model n - 1. The Input family cannot be a layer.
    menu.addItem (1, "Off", true, current == 0);
    // Stops before Input, which relies on Input's index lying above those of all families that may
    // serve as a layer.
    for (int family = 0; family < (int) bx::ModelFamily::Input; ++family)
    {
        juce::PopupMenu sub;
        for (int m = 0; m < bx::kNumInstrumentModels; ++m)
        {
            const auto& model = bx::instrumentModel (m);
            // Off takes value 0, which shifts everything by one more than in the model menu: model
            // 0 is value 1 and item 2.
            if (model.familyIndex() == family)
                sub.addItem (m + 2, model.name, true, m + 1 == current);
        }
        menu.addSubMenu (bx::familyName (family), sub);
    }
}

void TrackPage::fillMutationMenu (juce::PopupMenu& menu, int family, int current)
{
    for (int i = 0; i < bx::kNumMutations; ++i)
        menu.addItem (i + 1, juce::String (i + 1) + "  " + bx::mutationName (family, i), true, i == current);
}

TrackPage::TrackPage (UiContext* context, std::function<void (int)> showPage) : Page (context)
{
    // The page switcher is moved away here; no later build function may use it.
    buildSound (std::move (showPage));
    buildLayerAndInsert();
    buildFilterAndAmp();
    buildLfo();
    buildMix();
}

void TrackPage::buildSound (std::function<void (int)> showPage)
{
    // A local copy of the pointer lets the lambdas capture the context itself instead of this
    // page. The context has to outlive the widgets that keep those lambdas.
    auto* context = ctx;
    const int x0 = addSection ("SOUND", 0, 0, 338, pageHeight, [context] { return soundTitle (*context); });

    addChoice (makeSelectedTrackBinding (ctx, TP::inst), x0 + 10, 22, 190)->menuBuilder = fillModelMenu;
    // The mutation names of the shown model: a model locked on the picked step decides.
    addChoice (makeSelectedTrackBinding (ctx, TP::mut), x0 + 208, 22, 120)->menuBuilder = [context] (juce::PopupMenu& menu, int current) {
        fillMutationMenu (menu, bx::instrumentModel (shownRounded (*context, TP::inst)).familyIndex(), current);
    };
    // Array order is the knob order from left to right, and the loop's count must match the
    // array's length.
    const int macrosAndPitch[] = { TP::a, TP::b, TP::c, TP::pitch, TP::decay };
    for (int i = 0; i < 5; ++i)
        addKnobAt ({ x0 + 10 + knobWidth * i, 64, knobWidth, knobHeight }, ctx, makeSelectedTrackBinding (ctx, macrosAndPitch[i]), Knob::page);

    addChoice (makeSelectedTrackBinding (ctx, TP::sample), x0 + 10, 144, 190);
    addButton ("LOAD...", "Load an audio file into the pool and play it on this track.", x0 + 208, 157, 58,
               [context] { context->chooseSampleFile (-1, true); });
    addButton ("POOL", "Open the sample pool: 64 slots, sampling and resampling.", x0 + 270, 157, 58,
               [showPage = std::move (showPage)] {
                   // Calling an empty std::function throws, so a page built without a switcher
                   // gets a button that does nothing.
                   if (showPage)
                       showPage (samplesPage);
               });

    // Gives no sample unless the track's model is of the Sample family; the second callback below
    // supplies the text for that case. The slot is rounded and clamped before the pool is asked,
    // and the shared pointer keeps the data alive for as long as the caller holds it.
    auto sampleOfTrack = [context]() -> std::shared_ptr<const bx::SampleData> {
        if (liveModel (*context).family != bx::ModelFamily::Sample)
            return {};
        return context->processor->poolSample (juce::jlimit (0, bx::kPoolSlots - 1, shownRounded (*context, TP::sample)));
    };
    addWidget (std::make_unique<WaveView> (std::move (sampleOfTrack), [context] { return emptyWaveText (*context); }),
               { x0 + 10, 190, 318, 146 });
}

void TrackPage::buildLayerAndInsert()
{
    auto* context = ctx;
    int x0 = addSection ("LAYER", 346, 0, 160, 186);
    addChoice (makeSelectedTrackBinding (ctx, TP::layinst), x0 + 10, 22, 140)->menuBuilder = fillLayerModelMenu;
    // With the layer off the first model's family names the mutations.
    addChoice (makeSelectedTrackBinding (ctx, TP::laymut), x0 + 10, 62, 140)->menuBuilder = [context] (juce::PopupMenu& menu, int current) {
        // Layer value 5 means model 4. Value 0 would give -1, which the jmax below lifts to model
        // 0.
        const int layer = shownRounded (*context, TP::layinst);
        fillMutationMenu (menu, bx::instrumentModel (juce::jmax (0, layer - 1)).familyIndex(), current);
    };
    addKnob (makeSelectedTrackBinding (ctx, TP::laylevel), x0 + 12, 106);
    addKnob (makeSelectedTrackBinding (ctx, TP::laypitch), x0 + 84, 106);

    // x0 now refers to this section, so the widgets of LAYER have to be added before this line.
    // Heights still count from the top of the page: 216 is 194 + 22, the same offset as the first
    // box above.
    x0 = addSection ("INSERT FX", 346, 194, 160, 152);
    addChoice (makeSelectedTrackBinding (ctx, TP::instype), x0 + 10, 216, 140);
    addKnob (makeSelectedTrackBinding (ctx, TP::insamt), x0 + 12, 262);
    addKnob (makeSelectedTrackBinding (ctx, TP::insparam), x0 + 84, 262);
}

void TrackPage::buildFilterAndAmp()
{
    auto* context = ctx;
    const int x0 = addSection ("FILTER  /  AMP", 514, 0, 272, pageHeight);
    addChoice (makeSelectedTrackBinding (ctx, TP::flttype), x0 + 10, 22, 120);

    // Each filter knob with the amp knob below it.
    const int top[] = { TP::cutoff, TP::res, TP::fltenv, TP::fltdec };
    // Read with the same index as the array above, so both need four entries, and entry i of each
    // shares a column.
    const int bottom[] = { TP::drive, TP::atk, TP::hold, TP::velsens };
    for (int i = 0; i < 4; ++i)
    {
        addKnobAt ({ x0 + 8 + knobWidth * i, 64, knobWidth, knobHeight }, ctx, makeSelectedTrackBinding (ctx, top[i]), Knob::page);
        addKnobAt ({ x0 + 8 + knobWidth * i, 146, knobWidth, knobHeight }, ctx, makeSelectedTrackBinding (ctx, bottom[i]), Knob::page);
    }

    // The key callback reads the same three values as the curve callback. A parameter added to the
    // curve has to go into the key as well, or a change to it would leave the key as it was.
    addWidget (std::make_unique<CurveView> (
                   [context] (float x) {
                       return filterCurve (shownRounded (*context, TP::flttype), shown (*context, TP::cutoff),
                                           shown (*context, TP::res), x);
                   },
                   [context] {
                       return filterKey (shownRounded (*context, TP::flttype), shown (*context, TP::cutoff),
                                         shown (*context, TP::res));
                   },
                   "FILTER"),
               { x0 + 10, 232, 252, 104 });
}

void TrackPage::buildLfo()
{
    auto* context = ctx;
    const int x0 = addSection ("LFO", 794, 0, 272, pageHeight);
    addChoice (makeSelectedTrackBinding (ctx, TP::lfowave), x0 + 10, 22, 150);
    addChoice (makeSelectedTrackBinding (ctx, TP::lfodest), x0 + 168, 22, 94);
    // The picture depends on the shape alone, so the shape value is a sufficient key; amount and
    // rate do not alter it.
    addWidget (std::make_unique<CurveView> ([context] (float x) { return lfoCurve (shownRounded (*context, TP::lfowave), x); },
                                            [context] { return shown (*context, TP::lfowave); }, "2 CYCLES"),
               { x0 + 10, 66, 252, 74 });
    addKnob (makeSelectedTrackBinding (ctx, TP::lfoamt), x0 + 10, 150);
    addKnob (makeSelectedTrackBinding (ctx, TP::lforate), x0 + 74, 150);
    addChoice (makeSelectedTrackBinding (ctx, TP::lfosync), x0 + 146, 150, 116);
    addChoice (makeSelectedTrackBinding (ctx, TP::lfomode), x0 + 146, 190, 116);
    addText ("Each track has its own LFO with 29 shapes. AMOUNT is the LFO knob on the faceplate; turn it left to invert.",
             { x0 + 10, 240, 252, 96 }, 11.5f, false);
}

void TrackPage::buildMix()
{
    // Sections stand 8 pixels apart: LFO starts at 794 and is 272 wide, so it ends at 1066 and
    // this one starts at 1074. Widening a section means moving all those to its right.
    const int x0 = addSection ("MIX  /  ROUTING", 1074, 0, 266, pageHeight);
    const int knobs[] = { TP::vol, TP::pan, TP::fx1, TP::fx2 };
    for (int i = 0; i < 4; ++i)
        addKnobAt ({ x0 + 6 + knobWidth * i, 22, knobWidth, knobHeight }, ctx, makeSelectedTrackBinding (ctx, knobs[i]), Knob::page);
    addChoice (makeSelectedTrackBinding (ctx, TP::choke), x0 + 10, 106, 118);
    addChoice (makeSelectedTrackBinding (ctx, TP::out), x0 + 138, 106, 118);
    addText ("LOCKS: right-click a pad to pick a step. Any knob you then turn on this page is locked to that step only "
             "(shown in yellow). Right-click a yellow knob to remove its lock.\n\nRight-click any knob to reset it. Hold "
             "Shift for fine moves.",
             { x0 + 10, 156, 246, 180 }, 11.5f, false);
}
} // namespace bxui
