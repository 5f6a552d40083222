#pragma once

// Readable, comparable texts of pattern contents for the model tests.

#include "model/Project.h"

#include <string>

namespace bxtest
{
// Every field of a step, locks included; equal texts mean equal steps.
inline std::string stepText (const bx::Step& s)
{
    std::string text = "t" + std::to_string (s.trig) + " v" + std::to_string (s.velocity)
                       + " c" + std::to_string (s.chance) + " k" + std::to_string (s.condition)
                       + " r" + std::to_string (s.repeats) + "/" + std::to_string (s.repeatCurve)
                       + " n" + std::to_string (s.note) + " m" + std::to_string (s.microTiming)
                       + " l" + std::to_string (s.lockCount);
    for (const auto& lock : s.locks)
        text += " " + std::to_string (lock.param) + "=" + std::to_string (lock.value);
    return text;
}

// Length, speed, play mode and every step that is not a default step.
inline std::string trackText (const bx::TrackSeq& track)
{
    const std::string plain = stepText (bx::Step {});
    std::string text = "len" + std::to_string (track.length) + " spd" + std::to_string (track.speed)
                       + " mode" + std::to_string (track.playMode);
    for (int i = 0; i < bx::kNumSteps; ++i)
        if (stepText (track.steps[i]) != plain)
            text += " | " + std::to_string (i) + ": " + stepText (track.steps[i]);
    return text;
}

inline std::string patternText (const bx::Pattern& pattern)
{
    std::string text = "plen" + std::to_string (pattern.length);
    for (const auto& track : pattern.tracks)
        text += "\n" + trackText (track);
    return text;
}

// "x" for a trig, "." for none, over the first count steps.
inline std::string trigLayout (const bx::TrackSeq& track, int count = 16)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += track.steps[i].trig != 0 ? 'x' : '.';
    return text;
}
} // namespace bxtest
