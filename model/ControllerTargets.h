#pragma once

// What a MIDI controller link drives: the one table of target ids, read by the engine (the pad
// notes) and the processor (learning, applying, the links file).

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
