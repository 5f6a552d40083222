#pragma once

// MIDI controller links: what a controller or note drives, the map the engine and the timer read,
// and the "Controller.txt" text. The learning and applying side lives on the processor.

#include "model/ControllerTargets.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

// The links of the 128 controllers, then the 128 notes, as one block of 256 atomic ids: the
// engine reads notes on the audio thread through data() while the message thread writes.
struct ControllerMap
{
    static constexpr int kSize = 256;

    ControllerMap() noexcept;

    std::atomic<int> targets[kSize];
    std::atomic<int>* const ccTargets = targets;
    std::atomic<int>* const noteTargets = targets + 128;

    const std::atomic<int>* data() const noexcept { return targets; }

    void clear() noexcept;
    // All zero, then notes 36..43 play tracks 1..8.
    void setDefaults() noexcept;
    // Every controller and note that drives target loses its link.
    void unlink (int target) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ControllerMap)
};

// Files above this size are not links files: they are refused unread.
constexpr juce::int64 kMaxControllerFileBytes = 1024 * 1024;

// Replaces every link by the lines of text ("cc" or "note", number, target); malformed and
// out-of-range lines are skipped one by one. The bytes may start with a UTF-8 or UTF-16
// byte-order mark.
void parseControllerText (ControllerMap& map, const juce::String& text);
void parseControllerText (ControllerMap& map, const char* data, size_t size);

// Reads file into map when it exists and is not too large; false (map untouched) otherwise.
bool loadControllerFile (ControllerMap& map, const juce::File& file);

// The links file's text with "\n" line ends: "cc" lines for linked controllers, then all 128 notes.
juce::String controllerMapText (const ControllerMap& map);

// "CC 74" for sources 0..127, "note C3" for 128 + 60; empty below 0.
juce::String controllerSourceName (int source);

// What a target is called in messages and menus; empty for ids outside the table.
juce::String controllerTargetName (int target);
