/*
 * Turns an LFO phase, meant to run from 0 to 1, into a value roughly between -1 and 1. Periodic
 * shapes depend on the phase alone, while random shapes read numbers drawn beforehand into the
 * state. Each draw keeps the previous target and chaos value, so the smooth shapes can glide from
 * old to new over a cycle. Nothing here advances the phase or notices a wrap: the caller does
 * both.
 */
#include "engine/Lfo.h"

#include "model/Params.h"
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
    // Saved before the new draws overwrite them; a glide then starts where the last one ended.
    prevTarget = target;
    prevChaos = chaos;
    const float r1 = randomDraw (seed);
    const float r2 = randomDraw (seed);
    sampleHold = 2.0f * r1 - 1.0f;
    target = 2.0f * r2 - 1.0f;
    chaos = 3.97f * chaos * (1.0f - chaos);
    // Zero maps to itself and 1 maps to zero, so a value near either end would stall the sequence.
    if (chaos < 0.001f || chaos > 0.999f)
        chaos = 0.37f;
    for (auto& j : jitter)
        j = 2.0f * randomDraw (seed) - 1.0f;
}

void LfoState::reset() noexcept
{
    phase = 0.0;
    held = false;
    // Drawn twice so that prevTarget is fresh as well. The seed, chaos and slew carry on from
    // before.
    nextRandom();
    nextRandom();
}

float lfoShape (int shape, double phase) noexcept
{
    const double x = phase;
    switch (shape)
    {
        case LfoShape::sine: return (float) std::sin (kTwoPi * x);
        case LfoShape::triangle: return (float) (x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0));
        case LfoShape::sawUp: return (float) (2.0 * x - 1.0);
        case LfoShape::sawDown: return (float) (1.0 - 2.0 * x);
        case LfoShape::square: return x < 0.5 ? 1.0f : -1.0f;
        case LfoShape::pulse25: return x < 0.25 ? 1.0f : -1.0f;
        case LfoShape::pulse10: return x < 0.1 ? 1.0f : -1.0f;
        case LfoShape::expUp: return (float) (2.0 * x * x * x - 1.0);
        case LfoShape::expDown: return (float) (2.0 * std::pow (1.0 - x, 3.0) - 1.0);
        case LfoShape::logUp: return (float) (1.0 - 2.0 * std::pow (1.0 - x, 3.0));
        case LfoShape::logDown: return (float) (1.0 - 2.0 * x * x * x);
        case LfoShape::halfSine: return (float) (2.0 * std::sin (kPi * x) - 1.0);
        case LfoShape::bounce: return (float) (std::abs (std::sin (3.0 * kPi * x)) * 2.0 * (1.0 - x) - 1.0);
        // Dividing by 3 puts the last of the four steps at 1: phase 0.6 gives step 2, or about
        // 0.33.
        case LfoShape::stairs4Up: return (float) (std::floor (4.0 * x) / 3.0 * 2.0 - 1.0);
        case LfoShape::stairs8Up: return (float) (std::floor (8.0 * x) / 7.0 * 2.0 - 1.0);
        case LfoShape::stairs4Down: return (float) (1.0 - std::floor (4.0 * x) / 3.0 * 2.0);
        case LfoShape::trapezoid:
        {
            const double tri = x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
            // Doubling and clipping the triangle holds the top from phase 0.125 to 0.375.
            return (float) std::clamp (2.0 * tri, -1.0, 1.0);
        }
        case LfoShape::sharkFin:
        {
            if (x < 0.5)
                return (float) (2.0 * std::sqrt (2.0 * x) - 1.0);
            const double y = 1.0 - 2.0 * (x - 0.5);
            return (float) (2.0 * y * y - 1.0);
        }
        case LfoShape::doubleSine: return (float) ((std::sin (4.0 * kPi * x) + std::sin (kTwoPi * x)) * 0.56);
        case LfoShape::sinePlusThird: return (float) ((std::sin (kTwoPi * x) + 0.33 * std::sin (6.0 * kPi * x)) * 0.85);
        case LfoShape::wobble: return (float) ((0.5 - 0.5 * std::cos (kTwoPi * x)) * std::sin (10.0 * kPi * x));
        case LfoShape::rampAndHold: return (float) (std::min (2.0 * x, 1.0) * 2.0 - 1.0);
        case LfoShape::spike: return (float) (2.0 * std::exp (-10.0 * x) - 1.0);
        // Phase 0.3 picks entry 2, which is on; the clamp keeps phase 1 inside the table.
        case LfoShape::gatePattern: return kGatePattern[std::clamp ((int) (8.0 * x), 0, 7)] ? 1.0f : -1.0f;
        default: return 0.0f;
    }
}

float lfoValue (LfoState& lfo, int shape, double inc) noexcept
{
    const double x = lfo.phase;
    // Eases from 0 to 1 with no slope at either end, so successive glides join without a corner.
    auto smooth = [x] { return (float) (0.5 - 0.5 * std::cos (kPi * x)); };
    switch (shape)
    {
        case LfoShape::sampleAndHold: return lfo.sampleHold;
        case LfoShape::smoothRandom: return lfo.prevTarget + (lfo.target - lfo.prevTarget) * smooth();
        case LfoShape::drift:
            // Moves the state on each call, so call once per slice. An inc of 0.01 closes 6% of
            // the gap; the cap prevents overshoot.
            lfo.slew += (lfo.target - lfo.slew) * (float) std::min (6.0 * inc, 1.0);
            return lfo.slew;
        case LfoShape::jitter: return lfo.jitter[std::min (3, (int) (4.0 * x))];
        case LfoShape::chaos: return 2.0f * (lfo.prevChaos + (lfo.chaos - lfo.prevChaos) * smooth()) - 1.0f;
        default: return lfoShape (shape, x);
    }
}
} // namespace bx
