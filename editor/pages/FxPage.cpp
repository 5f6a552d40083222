/*
 * Lays out the two send buses side by side with the audio input section to their right. Both buses
 * come from the same builder, which takes its parameter ids from a small table, so the buses
 * differ in their ids and in what fills the last place of the knob row. Knob names and the help
 * line are callbacks that read the live effect type each time they are called, so they follow a
 * type change without rebuilding the page. Those callbacks hold the context pointer, which must
 * outlive the controls.
 */
#include "editor/pages/FxPage.h"

#include "editor/UiContext.h"
#include "engine/fx/SendFx.h"
#include "model/Params.h"

#include <cmath>

namespace bxui
{
namespace
{
// Indexed by effect type, so the order must match the type numbering. A new type needs its line at
// the same index; too few lines would leave null pointers at the end of the array.
const char* const kTypeHelp[bx::kNumSendFxTypes] = {
    "Room: a small, tight space.",
    "Hall: a large, smooth reverb.",
    "Plate: bright and dense, classic on snares.",
    "Spring: boingy tank reverb.",
    "Shimmer: reverb with octave-up feedback.",
    "Gated Verb: big reverb cut off abruptly, the 80s snare sound.",
    "Cloud: huge, slow, modulated wash.",
    "Stereo Delay: tempo-synced, separate left/right times.",
    "Ping-Pong: echoes bounce left and right.",
    "Tape Echo: warm, wobbly repeats.",
    "Dub Echo: filtered, saturated feedback that can run away.",
    "Multi-Tap: a rhythmic cluster of taps.",
    "Reverse Delay: echoes play backwards.",
    "Pitch Delay: each repeat shifts in pitch.",
    "Chorus: thickens and widens.",
    "Flanger: jet-plane sweeps.",
    "Phaser: swirling notches.",
    "Ring Mod: metallic, clangorous tones.",
    "Overdrive: parallel saturation.",
    "Wavefolder: harsh harmonic folding.",
    "Bitcrusher: lo-fi grit.",
    "Resonator: tuned comb filters that ring like strings.",
};

// The global parameters of one bus: its type, first knob and return; and the tracks' send to it.
struct Bus
{
    // The bus's four knobs have consecutive ids, so firstKnob + i reaches knob i.
    int type, firstKnob, ret, send;
};
constexpr Bus kBuses[2] = {
    { bx::GlobalParam::fx1type, bx::GlobalParam::fx1p1, bx::GlobalParam::fx1ret, bx::TrackParam::fx1 },
    { bx::GlobalParam::fx2type, bx::GlobalParam::fx2p1, bx::GlobalParam::fx2ret, bx::TrackParam::fx2 },
};

constexpr int kBusWidth = 440;
// The pitch is 8 more than the width, which leaves a gap of 8 between sections: the second bus
// covers 448 to 888 and the input section starts at 896.
constexpr int kBusPitch = 448;
constexpr int kSendWidth = 52;

juce::String knobName (const UiContext& ctx, int bus, int knob)
{
    return bx::sendFxParamLabel (FxPage::effectType (ctx, bus), knob);
}
} // namespace

int FxPage::effectType (const UiContext& ctx, int bus)
{
    // A bus outside 0..1 is clamped before the table is indexed: -1 reads FX1 and 5 reads FX2.
    const float raw = ctx.liveGlobalValue (kBuses[juce::jlimit (0, 1, bus)].type);
    // Clamping does not remove a NaN, and converting one to int is undefined, so a non-finite
    // value falls back to type 0.
    if (! std::isfinite (raw))
        return 0;
    // Clamped before rounding, so the result is a valid index into kTypeHelp: 2.6 gives 3 and 30
    // gives 21.
    return (int) std::nearbyint (juce::jlimit (0.0f, (float) (bx::kNumSendFxTypes - 1), raw));
}

juce::String FxPage::typeHelp (int type) { return kTypeHelp[juce::jlimit (0, bx::kNumSendFxTypes - 1, type)]; }

FxPage::FxPage (UiContext* context) : Page (context)
{
    for (int bus = 0; bus < 2; ++bus)
        buildBus (bus);
    buildInputSection();
}

void FxPage::buildBus (int bus)
{
    // The index is not clamped here; the constructor passes 0 and 1.
    const auto& params = kBuses[bus];
    const juce::String number (bus + 1);
    const int x0 = addSection ("FX" + number + "  -  SEND BUS " + number, kBusPitch * bus, 0, kBusWidth, pageHeight);
    auto* processor = ctx->processor;
    auto* context = ctx;

    addChoice (makeGlobalBinding (processor, params.type), x0 + 10, 22, 180);

    for (int i = 0; i < 4; ++i)
    {
        auto b = makeGlobalBinding (processor, params.firstKnob + i);
        // The name is looked up at each call, so the same knob is renamed when the bus changes
        // type. The lambdas copy the context pointer and the indices, since the locals are gone by
        // the time they run.
        b.label = [context, bus, i] { return knobName (*context, bus, i); };
        b.fullName = [context, bus, i, number] { return "FX" + number + " " + knobName (*context, bus, i); };
        addKnob (std::move (b), x0 + 10 + knobWidth * i, 68);
    }
    // The four knobs end at x0 + 266, so 278 sets the return apart by 12. The cascade knob at 342
    // follows directly, one knob width further on.
    addKnob (makeGlobalBinding (processor, params.ret), x0 + 278, 68);

    if (bus == 0)
    {
        addKnob (makeGlobalBinding (processor, bx::GlobalParam::fx1to2), x0 + 342, 68);
    }
    else
    {
        // Seven lines at this width: the text runs on beside the sends heading, clear of the knobs below.
        addText ("Both buses share the same 22 effects. FX1>FX2 on the left cascades the first bus into this one.",
                 { x0 + 344, 72, 90, 100 }, 10.5f, false);
    }

    addText ("SENDS TO FX" + number + "  (lock them per step for throws)", { x0 + 10, 158, 300, 14 }, 10.5f, true);
    for (int k = 0; k < bx::kNumTracks; ++k)
    {
        // Bound to track k whatever track is selected, so the row shows the sends of the eight
        // tracks side by side.
        auto b = makeFixedTrackBinding (ctx, k, params.send);
        b.label = [caption = "T" + juce::String (k + 1)] { return caption; };
        // A step of 53 for knobs 52 wide fits the row into the section: the last knob starts at x0
        // + 379 and ends at x0 + 431, inside the 440.
        addKnobAt ({ x0 + 8 + 53 * k, 176, kSendWidth, knobHeight }, ctx, std::move (b), Knob::page);
    }

    // The fixed text is empty because the callback supplies it; the line first appears after a
    // page refresh.
    addText ({}, { x0 + 10, 262, 420, 76 }, 11.5f, false, [context, bus] { return typeHelp (effectType (*context, bus)); });
}

void FxPage::buildInputSection()
{
    // Starts at twice the bus pitch and ends at 896 + 444 = 1340, the page's full width.
    const int x0 = addSection ("AUDIO INPUT  /  SELECTED TRACK", 896, 0, 444, pageHeight);

    addKnob (makeGlobalBinding (ctx->processor, bx::GlobalParam::ingain), x0 + 10, 22);
    addText ("Put the AUDIO INPUT instrument on any track to run live audio through that track's filter, insert effect "
             "and both sends. It can also be the compressor's sidechain (MASTER page), or be sampled (REC, right-click).",
             { x0 + 84, 26, 350, 70 }, 11.5f, false);

    addText ("INSERT FX ON THE SELECTED TRACK", { x0 + 10, 112, 300, 14 }, 10.5f, true);
    // These controls are bound to the selected track, unlike the sends in the bus sections, which
    // stay with their own track.
    addChoice (makeSelectedTrackBinding (ctx, bx::TrackParam::instype), x0 + 10, 132, 130);
    addKnob (makeSelectedTrackBinding (ctx, bx::TrackParam::insamt), x0 + 150, 124);
    addKnob (makeSelectedTrackBinding (ctx, bx::TrackParam::insparam), x0 + 214, 124);
    addKnob (makeSelectedTrackBinding (ctx, bx::TrackParam::drive), x0 + 278, 124);
    addText ("Six insert effects per track (Drive, Crush, Fold, Ring, Comb, Punch). Like every track parameter the type "
             "and amounts can be locked per step, so effects become part of the rhythm.",
             { x0 + 10, 214, 424, 120 }, 11.5f, false);
}
} // namespace bxui
