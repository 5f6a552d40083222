#pragma once

// The controller set-up menu: links whole rows of pads, knobs and buttons of a MIDI controller,
// or one pad or button, by starting learning on the processor; and forgets every link.

#include <juce_gui_basics/juce_gui_basics.h>

struct ControllerMap;

namespace bxui
{
class UiContext;

// Item ids of the menu's rows and of forgetting; every other id is the one target it links.
namespace ControllerMenuItem
{
constexpr int padsRow = 1;
constexpr int knobsRow = 2;
constexpr int volumesRow = 3;
constexpr int selectRow = 4;
constexpr int muteRow = 5;
constexpr int forgetEveryLink = 9;
} // namespace ControllerMenuItem

// "CC 74" or "note C1" of the first source driving target (controllers 0..127 first, then
// notes), or empty when nothing drives it.
juce::String linkedSourceName (const ControllerMap& map, int target);

// label, followed by "   (" source ")" while a source drives target.
juce::String linkLabel (const ControllerMap& map, int target, const juce::String& label);

// Adds target's item with its link label, enabled and not ticked.
void addControllerTargetItem (const ControllerMap& map, juce::PopupMenu& menu, int target, const juce::String& label);

// The menu with the links as they are now; built afresh on every click.
juce::PopupMenu buildControllerMenu (const ControllerMap& map);

// The targets an item learns, in order: a row's eight, or the item's own id.
juce::Array<int> controllerLearnList (int item);

// What a chosen item does (0, dismissed: nothing).
void handleControllerMenuResult (UiContext& ctx, int result);
} // namespace bxui
