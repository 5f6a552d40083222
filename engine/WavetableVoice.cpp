// The wavetable engine: a band-limited reader scanning the 32 frames of a bank table, with a
// position envelope, pitch sweep, phase distortion, a detuned second reader, folding, a sub
// oscillator an octave down, highpassed noise, a click and sample-and-hold crushing.

#include "engine/Voice.h"

#include "engine/wavetables/Bank.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;


// The finest level whose harmonics all stay below `highest`: level L keeps 1024 >> L of them.
int levelFor (float highest) noexcept
{
    int level = 0;
    float limit = float (qm::kCycleLength / 2);
    while (level < qm::kWavetableLevels - 1 && ! (highest >= limit))
    {
        ++level;
        limit *= 0.5f;
    }
    return level;
}

// Linear read of one cycle (2048 samples and the wrap copy) at phase 0..1.
float readCycle (const float* cycle, double phase) noexcept
{
    if (! (phase >= 0.0)) // also a phase gone non-finite under an absurd sweep
        phase = 0.0;
    const double x = std::min (phase, 0.999999) * double (qm::kCycleLength);
    const int i = std::clamp (int (std::floor (x)), 0, qm::kCycleLength - 1);
    const float f = float (x - double (i));
    return cycle[i] + (cycle[i + 1] - cycle[i]) * f;
}

// Two neighbouring frames of the same level, crossfaded by the frame weight.
float readFrames (const float* frame, const float* next, float weight, double phase) noexcept
{
    float value = readCycle (frame, phase);
    if (weight > 0.0f)
        value += (readCycle (next, phase) - value) * weight;
    return value;
}
} // namespace

void Voice::renderWavetable (float* out, int count) noexcept
{
    const VoiceParams& p = params;

    // Missing tables are requested (the flag is raised once; only that first miss wakes the
    // bank's thread) and table 0 plays meanwhile. Never waits, never locks.
    const int index = int (std::clamp (std::nearbyint (p[0]), 0.0f, float (qm::kWavetableCount - 1)));
    const qm::Wavetable* table = qm::getWavetable (index);
    if (table == nullptr || table->samples.size() != (size_t) qm::kWavetableLength)
    {
        active = false;
        return;
    }

    const float pitchFactor = decayFactor (p[5]);
    const float positionFactor = decayFactor (p[3]);
    const float ampFactor = decayFactor (p[6] * decayScale);
    const float noiseFactor = decayFactor (p[9] * decayScale);
    const float clickFactor = decayFactor (0.004f);

    const float sweep = p[4];
    const float fold = std::clamp (p[11], 0.0f, 2.0f);
    const float detune = std::clamp (p[12], 0.0f, 1.0f);
    const float crush = std::clamp (p[13], 0.0f, 0.98f);
    const float distortion = std::clamp (p[14], 0.0f, 1.5f);
    const float sub = std::clamp (p[7], 0.0f, 1.5f);
    const float noise = std::clamp (p[8], 0.0f, 2.0f);
    const float click = std::max (p[15], 0.0f);
    const float crushRate = 48000.0f / sampleRate * std::max (std::pow (1.0f - crush, 3.0f), 0.003f);
    const float position = p[1];
    const float positionAmount = p[2];

    if (noise > 0.0f)
        svfCoefficients (noiseFilter, std::max (p[10], 100.0f) * pitchRatio(), 0.1f, sampleRate);

    // The sweep only falls toward the played pitch, so the block start is its highest point.
    const float topFrequency = std::exp2 (std::max (sweep * pitchEnv, 0.0f) / 12.0f) * frequency * (2.0f * fold + 1.0f);
    const int level = levelFor (0.45f * sampleRate / std::max (topFrequency, 1.0f));

    const double detuneRatio = 1.0 + 0.012 * double (detune);
    const float foldGain = (3.0f * fold + 1.0f) * dspPi * 0.5f;

    for (int s = 0; s < count; ++s)
    {
        const float e = nextEnvelope();
        if (! active)
            return;

        const float f = sweep != 0.0f ? frequency * std::exp2 (sweep * pitchEnv / 12.0f) : frequency;
        const double g = double (f) / double (sampleRate);
        phases[0] += g;
        if (phases[0] >= 1.0)
            phases[0] -= std::floor (phases[0]);

        double phase = phases[0];
        if (distortion > 0.0f)
        {
            phase += std::sin (kTwoPi * phase) * double (distortion) * 0.16;
            phase -= std::floor (phase);
        }

        const float spot = std::clamp (positionEnv * positionAmount + position, 0.0f, 1.0f) * 31.0f;
        const int frame = int (std::floor (spot));
        const float weight = spot - float (frame);
        const float* current = table->level (frame, level);
        const float* next = table->level (std::min (frame + 1, qm::kWavetableFrames - 1), level);

        float value = readFrames (current, next, weight, phase);

        if (detune > 0.0f)
        {
            detunePhase += detuneRatio * g;
            if (detunePhase >= 1.0)
                detunePhase -= std::floor (detunePhase);
            value = (readFrames (current, next, weight, detunePhase) + value) * 0.62f;
        }

        if (fold > 0.0f)
            value = std::sin (foldGain * value);

        if (sub > 0.0f)
        {
            subPhase += g * 0.5;
            if (subPhase >= 1.0)
                subPhase -= std::floor (subPhase);
            value += float (std::sin (kTwoPi * subPhase)) * sub;
        }

        value *= ampEnv;

        if (noise > 0.0f)
            value += svfTick (noiseFilter, nextRandom()).hp * noise * noiseEnv;

        value += click * clickEnv;

        if (crush > 0.0f)
        {
            crushPhase += crushRate;
            if (crushPhase >= 1.0f)
            {
                crushPhase -= std::floor (crushPhase);
                crushHold = value;
            }
            else
            {
                value = crushHold;
            }
        }

        out[s] += value * e;

        pitchEnv *= pitchFactor;
        positionEnv *= positionFactor;
        clickEnv *= clickFactor;
        if (envStage == 2)
        {
            ampEnv *= ampFactor;
            noiseEnv *= noiseFactor;
        }
    }

    flushTiny (pitchEnv);
    flushTiny (positionEnv);
    flushTiny (clickEnv);
    flushTiny (noiseEnv);

    if (envStage == 2 && ampEnv + (noise > 0.0f ? noiseEnv : 0.0f) < 0.0001f)
        active = false;
}

} // namespace bx
