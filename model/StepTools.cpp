// The step tools: rotation and the Euclidean and random fills of a TrackSeq.

#include "model/Project.h"
#include "model/Random.h"

#include <algorithm>

namespace bx
{
namespace
{
// The tools work on the first length steps; a corrupt length never reaches past the array.
int usedSteps (const TrackSeq& track) noexcept
{
    return std::clamp ((int) track.length, 1, kNumSteps);
}

int positiveModulo (long long value, int modulus) noexcept
{
    // The remainder takes the sign of value: -1 % 16 is -1, which becomes 15.
    const auto r = (int) (value % modulus);
    return r < 0 ? r + modulus : r;
}
} // namespace

void TrackSeq::rotate (int n) noexcept
{
    const int len = usedSteps (*this);

    // Step i goes to (i + n) mod len: a right rotation by n.
    const int shift = positiveModulo (n, len);
    // With len 16 and n = 1 the middle is step 15, so the last step moves to the front.
    std::rotate (steps, steps + (len - shift) % len, steps + len);
}

void TrackSeq::fillEuclidean (int pulses, int rotation) noexcept
{
    const int len = usedSteps (*this);
    const int k = std::clamp (pulses, 0, len);

    for (int i = 0; i < len; ++i)
    {
        steps[i] = Step {};
        const int p = positiveModulo ((long long) i - rotation, len);
        // Spreads k hits evenly: for len 8 and k 3 the remainders are 0, 3, 6, 1, 4, 7, 2, 5, so
        // positions 0, 3 and 6 play. With k 0 nothing plays.
        if ((p * k) % len < k)
            steps[i].trig = 1;
    }
}

void TrackSeq::fillRandom (float density, uint32_t seed) noexcept
{
    const int len = std::min ((int) length, kNumSteps);

    uint32_t state = hashMix (seed + 77u);
    // xorshift cannot leave zero, so a zero state would repeat the same draw forever.
    if (state == 0)
        state = 0x9E3779B9u;

    const float repeatChance = density * 0.15f;

    for (int i = 0; i < len; ++i)
    {
        Step step;
        const float weight = i % 4 == 0 ? 1.4f : (i % 2 == 1 ? 0.6f : 1.0f);

        // A miss takes one draw and a hit four to six, so adding or reordering draws changes the
        // later steps of a given seed. The strict test keeps density 0 silent.
        if (weight * density > randomDraw (state))
        {
            step.trig = 1;

            const float base = i % 4 == 0 ? 105.0f : 80.0f;
            const float u = randomDraw (state);
            step.velocity = (uint8_t) std::clamp ((int) ((2.0f * u - 1.0f) * 20.0f + base), 30, 127);

            if (randomDraw (state) < repeatChance)
                step.repeats = (uint8_t) (2 + (int) (2.0f * randomDraw (state)));

            if (randomDraw (state) < 0.2f)
                step.chance = (uint8_t) (50 + (int) (40.0f * randomDraw (state)));
        }

        steps[i] = step;
    }
}
} // namespace bx
