#include "engine/Lfo.h"

#include "model/Random.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
constexpr double kPi = juce::MathConstants<double>::pi;

constexpr int kGatePattern[8] = { 1, 0, 1, 1, 0, 1, 0, 0 };
} // namespace

void LfoState::nextRandom() noexcept
{
    prevTarget = target;
    prevChaos = chaos;
    const float r1 = randomDraw (seed);
    const float r2 = randomDraw (seed);
    sampleHold = 2.0f * r1 - 1.0f;
    target = 2.0f * r2 - 1.0f;
    chaos = 3.97f * chaos * (1.0f - chaos);
    if (chaos < 0.001f || chaos > 0.999f)
        chaos = 0.37f;
    for (auto& j : jitter)
        j = 2.0f * randomDraw (seed) - 1.0f;
}

void LfoState::reset() noexcept
{
    phase = 0.0;
    held = false;
    nextRandom();
    nextRandom();
}

float lfoShape (int shape, double phase) noexcept
{
    const double x = phase;
    switch (shape)
    {
        case 0: return (float) std::sin (kTwoPi * x);
        case 1: return (float) (x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0));
        case 2: return (float) (2.0 * x - 1.0);
        case 3: return (float) (1.0 - 2.0 * x);
        case 4: return x < 0.5 ? 1.0f : -1.0f;
        case 5: return x < 0.25 ? 1.0f : -1.0f;
        case 6: return x < 0.1 ? 1.0f : -1.0f;
        case 7: return (float) (2.0 * x * x * x - 1.0);
        case 8: return (float) (2.0 * std::pow (1.0 - x, 3.0) - 1.0);
        case 9: return (float) (1.0 - 2.0 * std::pow (1.0 - x, 3.0));
        case 10: return (float) (1.0 - 2.0 * x * x * x);
        case 11: return (float) (2.0 * std::sin (kPi * x) - 1.0);
        case 12: return (float) (std::abs (std::sin (3.0 * kPi * x)) * 2.0 * (1.0 - x) - 1.0);
        case 13: return (float) (std::floor (4.0 * x) / 3.0 * 2.0 - 1.0);
        case 14: return (float) (std::floor (8.0 * x) / 7.0 * 2.0 - 1.0);
        case 15: return (float) (1.0 - std::floor (4.0 * x) / 3.0 * 2.0);
        case 16:
        {
            const double tri = x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
            return (float) std::clamp (2.0 * tri, -1.0, 1.0);
        }
        case 17:
        {
            if (x < 0.5)
                return (float) (2.0 * std::sqrt (2.0 * x) - 1.0);
            const double y = 1.0 - 2.0 * (x - 0.5);
            return (float) (2.0 * y * y - 1.0);
        }
        case 18: return (float) ((std::sin (4.0 * kPi * x) + std::sin (kTwoPi * x)) * 0.56);
        case 19: return (float) ((std::sin (kTwoPi * x) + 0.33 * std::sin (6.0 * kPi * x)) * 0.85);
        case 20: return (float) ((0.5 - 0.5 * std::cos (kTwoPi * x)) * std::sin (10.0 * kPi * x));
        case 21: return (float) (std::min (2.0 * x, 1.0) * 2.0 - 1.0);
        case 22: return (float) (2.0 * std::exp (-10.0 * x) - 1.0);
        case 23: return kGatePattern[std::clamp ((int) (8.0 * x), 0, 7)] ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}

float lfoValue (LfoState& lfo, int shape, double inc) noexcept
{
    const double x = lfo.phase;
    auto smooth = [x] { return (float) (0.5 - 0.5 * std::cos (kPi * x)); };
    switch (shape)
    {
        case 24: return lfo.sampleHold;
        case 25: return lfo.prevTarget + (lfo.target - lfo.prevTarget) * smooth();
        case 26:
            lfo.slew += (lfo.target - lfo.slew) * (float) std::min (6.0 * inc, 1.0);
            return lfo.slew;
        case 27: return lfo.jitter[std::min (3, (int) (4.0 * x))];
        case 28: return 2.0f * (lfo.prevChaos + (lfo.chaos - lfo.prevChaos) * smooth()) - 1.0f;
        default: return lfoShape (shape, x);
    }
}
} // namespace bx
