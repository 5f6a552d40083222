#include "engine/Engine.h"
#include "model/Params.h"

#include <algorithm>
#include <cmath>

namespace bx
{
double Engine::recordingPosition() const noexcept
{
    // Inside the step loop the sequencer's own position is the loop-wrapped transport position,
    // and it stays right when the loop moved with a pattern change.
    return loopActive ? sequencerPosition : songPosition;
}

void Engine::recordLiveTrigger (int track, int velocity, int pitch, double position)
{
    const int p = std::clamp (currentPattern.load(), 0, kNumPatterns - 1);
    auto& seq = model->patterns[p].tracks[track];
    const double stepDur = stepDuration (track);
    const double v = (position - patternStart) / stepDur;
    if (! (v >= -0.5))
        return;

    const int k = (int) std::max (0.0, std::floor (v + 0.5));
    // The step the sequencer plays at that counter: asking the step order again out of counter
    // order would knock a Drunk Walk off its course and pick another step.
    const int index = std::clamp ((int) resolveStep (track, k).stepIndex, 0, kNumSteps - 1);
    auto& step = seq.steps[index];
    step.trig = 1;
    step.velocity = (uint8_t) std::clamp (velocity, 1, 127);
    step.note = (int8_t) std::clamp (pitch, -48, 48);
    step.microTiming = (int8_t) std::clamp ((int) std::nearbyint ((v - k) * 48.0), -23, 23);
    step.chance = 100;
    step.condition = 0;
    step.repeats = 1;
    step.repeatCurve = 0;
    tracks[track].lastRecordedStep = k;
}

void Engine::recordLockChanges()
{
    if (lockRecordHoldoff.load() > 0)
    {
        lockRecordHoldoff.fetch_sub (1);
    }
    else if (isPlaying.load() && recordEnabled.load() && previousValid)
    {
        const int pat = std::clamp (currentPattern.load(), 0, kNumPatterns - 1);
        const double position = recordingPosition();
        for (int t = 0; t < kNumTracks; ++t)
        {
            const double v = (position - patternStart) / stepDuration (t);
            for (int p = 0; p < kNumTrackParams; ++p)
            {
                const float value = trackParams[t][p];
                const bool changed = std::isnan (value) || value != previousTrackParams[t][p];
                // A non-finite value is a change, but never a value worth storing in the project.
                if (! changed || ! (v >= 0.0) || ! std::isfinite (value))
                    continue;
                const auto& entry = resolveStep (t, (int) std::floor (v));
                auto& step = model->patterns[pat].tracks[t].steps[std::clamp ((int) entry.stepIndex, 0, kNumSteps - 1)];
                const int count = std::min ((int) step.lockCount, kMaxLocks);
                bool done = false;
                for (int i = 0; i < count && ! done; ++i)
                {
                    if (step.locks[i].param == p)
                    {
                        step.locks[i].value = value;
                        done = true;
                    }
                }
                if (! done && count < kMaxLocks)
                {
                    step.locks[count].param = (uint8_t) p;
                    step.locks[count].value = value;
                    step.lockCount = (uint8_t) (count + 1);
                }
            }
        }
    }

    std::copy (&trackParams[0][0], &trackParams[0][0] + kNumTracks * kNumTrackParams, &previousTrackParams[0][0]);
    previousValid = true;
}
} // namespace bx
