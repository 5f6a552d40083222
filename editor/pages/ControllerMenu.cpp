/*
 * Offers a popup menu for linking a MIDI controller and carries out the choice. A single link's
 * item id is the target number itself, while the whole-row items and the forget item have small
 * ids of their own. The chosen id goes to handleControllerMenuResult, which either resets the
 * links or expands the id through controllerLearnList and passes the targets to the processor to
 * learn. Labels are read from the shared ControllerMap while the menu is being built, so an open
 * menu does not follow later changes.
 */
#include "editor/pages/ControllerMenu.h"

#include "editor/UiContext.h"
#include "model/Params.h"
#include "processor/ControllerLinks.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
juce::String linkedSourceName (const ControllerMap& map, int target)
{
    // An unlinked source may hold none in its entry, so searching for none could name a source
    // that drives nothing.
    if (target == ControllerTarget::none)
        return {};
    // The lowest source index wins when several sources drive the same target. Each entry is
    // loaded on its own, so the scan is not one consistent snapshot of the map.
    for (int source = 0; source < ControllerMap::kSize; ++source)
        if (map.targets[source].load() == target)
            return controllerSourceName (source);
    return {};
}

juce::String linkLabel (const ControllerMap& map, int target, const juce::String& label)
{
    const auto source = linkedSourceName (map, target);
    return source.isEmpty() ? label : label + "   (" + source + ")";
}

void addControllerTargetItem (const ControllerMap& map, juce::PopupMenu& menu, int target, const juce::String& label)
{
    // The target doubles as the item id, so the menu's result can go to controllerLearnList
    // without a lookup table.
    menu.addItem (target, linkLabel (map, target, label), true, false);
}

juce::PopupMenu buildControllerMenu (const ControllerMap& map)
{
    using namespace ControllerMenuItem;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Set up a whole row");
    menu.addItem (padsRow, "8 pads: play tracks 1-8 (hit them in order)");
    menu.addItem (knobsRow, "8 knobs: MODEL A, B, C, PITCH, DECAY, FX 1, FX 2, VOLUME of the selected track");
    menu.addItem (volumesRow, "8 faders or knobs: the volume of tracks 1-8");
    menu.addItem (selectRow, "8 buttons: select tracks 1-8");
    menu.addItem (muteRow, "8 buttons: mute tracks 1-8");

    menu.addSectionHeader ("Link one pad or button to");
    addControllerTargetItem (map, menu, ControllerTarget::play, "PLAY / stop");
    addControllerTargetItem (map, menu, ControllerTarget::rec, "REC");
    addControllerTargetItem (map, menu, ControllerTarget::fill, "FILL");

    // Takes a function from zero-based track index to target and labels the items from one, so t =
    // 0 reads "Track 1". The map is captured by reference, which holds because the lambda is used
    // only within this call.
    const auto trackMenu = [&map] (int (*target) (int)) {
        juce::PopupMenu tracks;
        for (int t = 0; t < bx::kNumTracks; ++t)
            addControllerTargetItem (map, tracks, target (t), "Track " + juce::String (t + 1));
        return tracks;
    };
    // A submenu's choice comes back through the same result as the parent's, so target ids must
    // differ between the submenus, the plain items and the row ids.
    menu.addSubMenu ("Play a track", trackMenu (ControllerTarget::playTrack));
    menu.addSubMenu ("Select a track", trackMenu (ControllerTarget::selectTrack));
    menu.addSubMenu ("Mute a track", trackMenu (ControllerTarget::muteTrack));

    addControllerTargetItem (map, menu, ControllerTarget::previousTrack, "Previous track");
    addControllerTargetItem (map, menu, ControllerTarget::nextTrack, "Next track");
    addControllerTargetItem (map, menu, ControllerTarget::previousPattern, "Previous pattern");
    addControllerTargetItem (map, menu, ControllerTarget::nextPattern, "Next pattern");
    menu.addSeparator();
    menu.addItem (forgetEveryLink, "Forget every link (back to C1-G1 for the tracks)");
    return menu;
}

juce::Array<int> controllerLearnList (int item)
{
    using namespace ControllerMenuItem;
    using namespace bx;
    juce::Array<int> targets;
    // Appends one target per track in track order, which is the order in which the controls are to
    // be touched.
    const auto row = [&targets] (int (*target) (int)) {
        for (int t = 0; t < kNumTracks; ++t)
            targets.add (target (t));
    };
    switch (item)
    {
        case padsRow:
            row (ControllerTarget::playTrack);
            break;
        // This order has to stay the same as the order named in the knobs item's menu text,
        // because the user follows that text.
        case knobsRow:
            // The LFO amount (1007) sits between DECAY and FX 1 and is left out of the row.
            for (const int p : { TrackParam::a, TrackParam::b, TrackParam::c, TrackParam::pitch, TrackParam::decay,
                                 TrackParam::fx1, TrackParam::fx2, TrackParam::vol })
                targets.add (ControllerTarget::selectedTrackParam (p));
            break;
        case volumesRow:
            row ([] (int t) { return ControllerTarget::trackParam (t, TrackParam::vol); });
            break;
        case selectRow:
            row (ControllerTarget::selectTrack);
            break;
        case muteRow:
            row (ControllerTarget::muteTrack);
            break;
        default:
            // Any id that is not a row counts as one target. The caller must filter out 0 and
            // forgetEveryLink first, or they would land here as targets.
            targets.add (item);
            break;
    }
    return targets;
}

void handleControllerMenuResult (UiContext& ctx, int result)
{
    // JUCE reports a dismissed menu as 0. Leaving here keeps that 0 from starting to learn a
    // target numbered 0.
    if (result == 0)
        return;
    auto& processor = *ctx.processor;
    if (result == ControllerMenuItem::forgetEveryLink)
    {
        // A links file that could not be written is what the display shows, on the next tick.
        if (processor.resetControllerLinks())
            ctx.showMessage ("Every controller link forgotten");
        // Leaves whether or not the reset succeeded, so the id 9 does not go on to learning.
        return;
    }
    processor.startLearning (controllerLearnList (result));
    ctx.showMessage ("Touch it on your controller now");
}
} // namespace bxui
