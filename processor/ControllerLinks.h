#pragma once

// MIDI controller links: what a controller or note drives, the map the engine and the timer read,
// and the "Controller.txt" text. The learning and applying side lives on the processor.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>

// The id of what a link drives; 0 is no link. Track numbers are 0..7 inside ids.
namespace ControllerTarget
{
constexpr int none = 0;
constexpr int selectedTrackParamBase = 1000; // + parameter 0..35
constexpr int trackParamBase = 2000;         // + 100 track + parameter
constexpr int globalParamBase = 3000;        // + global parameter 0..52
constexpr int playTrackBase = 4000;          // + track
constexpr int selectTrackBase = 4100;        // + track
constexpr int muteTrackBase = 4200;          // + track
constexpr int play = 4300;
constexpr int rec = 4301;
constexpr int fill = 4302;
constexpr int previousTrack = 4303;
constexpr int nextTrack = 4304;
constexpr int previousPattern = 4305;
constexpr int nextPattern = 4306;
constexpr int largest = nextPattern; // the largest id the file reader accepts

constexpr int selectedTrackParam (int param) noexcept { return selectedTrackParamBase + param; }
constexpr int trackParam (int track, int param) noexcept { return trackParamBase + 100 * track + param; }
constexpr int globalParam (int index) noexcept { return globalParamBase + index; }
constexpr int playTrack (int track) noexcept { return playTrackBase + track; }
constexpr int selectTrack (int track) noexcept { return selectTrackBase + track; }
constexpr int muteTrack (int track) noexcept { return muteTrackBase + track; }

// Knobs take any controller value; everything else is a button that acts on a press.
constexpr bool isKnob (int target) noexcept { return target >= 1000 && target <= 3999; }
} // namespace ControllerTarget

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
// out-of-range lines are skipped one by one.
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
