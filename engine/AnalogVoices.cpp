// The analog engine, shared by the Analog, Analog FM and Virtual Analog families: three
// oscillators with FM, sync, unison and chords, a metallic square bank, filtered noise with clap
// bursts, a click, drive and an output highpass.

#include "engine/Voice.h"

#include "model/Instruments.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Semitones of oscillator 1's chord voices per chord 1..7; -1 ends a row.
constexpr int kChordRows[7][4] = {
    { 0, 7, -1, -1 },
    { 0, 3, 7, -1 },
    { 0, 4, 7, -1 },
    { 0, 5, 7, -1 },
    { 0, 3, 7, 10 },
    { 0, 4, 7, 11 },
    { 0, 3, 10, 14 },
};

constexpr float kMetalRatios[6] = { 1.0f, 1.483f, 1.8f, 2.546f, 2.63f, 3.897f };

// Choice values are rounded to the nearest integer, halves to even, then clamped.
int roundedChoice (float x, int lo, int hi) noexcept
{
    return int (std::clamp (std::nearbyint (x), float (lo), float (hi)));
}

float wrapUnit (float x) noexcept
{
    return x - std::floor (x);
}

// Band-limited waves of oscillators 1 and 2: 0 sine, 1 triangle, 2 saw, 3 pulse.
float oscillatorWave (int wave, double phase, float increment, float pulseWidth) noexcept
{
    const float t = float (phase);
    const float dt = std::min (std::fabs (increment), 0.45f);
    switch (wave)
    {
        case 0: return std::sin (float (kTwoPi * phase));
        case 1:
            if (t < 0.25f)
                return 4.0f * t;
            if (t < 0.75f)
                return 2.0f - 4.0f * t;
            return 4.0f * t - 4.0f;
        case 2: return 2.0f * t - 1.0f - polyBlep (t, dt);
        default:
            return (t < pulseWidth ? 1.0f : -1.0f) + polyBlep (t, dt)
                   - polyBlep (wrapUnit (t + 1.0f - pulseWidth), dt);
    }
}

// Keeps long-decayed envelopes out of the denormal range; far below anything audible.
void flushTiny (float& env) noexcept
{
    if (std::fabs (env) < 1.0e-20f)
        env = 0.0f;
}
} // namespace

void Voice::beginAnalogHit() noexcept
{
    const float bursts = std::nearbyint (params[23]);
    burstsLeft = bursts <= 0.0f ? 0 : (bursts <= 8.0f ? int (bursts) - 1 : 7);
    burstCountdown = sampleRate * std::max (params[24], 0.001f);
}

void Voice::renderAnalog (float* out, int count) noexcept
{
    const VoiceParams& p = params;

    const int wave1 = roundedChoice (p[0], 0, 3);
    const int wave2 = roundedChoice (p[2], 0, 3);
    const int wave3 = roundedChoice (p[15], 0, 3);
    const float level1 = std::max (p[1], 0.0f);
    const float level2 = std::max (p[3], 0.0f);
    const float level3 = std::clamp (p[14], 0.0f, 1.5f);
    const float pulseWidth = p[5] < 0.05f ? 0.05f : std::min (p[5], 0.95f);
    const bool sync = p[6] > 0.5f;
    const float fm2 = std::max (p[7], 0.0f);
    const float fm3 = std::max (p[17], 0.0f);
    const float ratio2 = std::exp2 (p[4] / 12.0f);
    const float ratio3 = std::clamp (p[16], 0.1f, 16.0f);
    const float metal = std::clamp (p[8], 0.0f, 1.5f);
    const float noise = std::clamp (p[10], 0.0f, 2.0f);
    const float click = std::max (p[20], 0.0f);
    const float drive = std::clamp (p[25], 0.0f, 2.0f);
    const float detune = std::clamp (p[26], 0.0f, 1.0f);
    const int chord = roundedChoice (p[27], 0, 7);

    const bool virtualAnalog = model->family == ModelFamily::VirtualAnalog;
    // Analog and Analog FM hits sit up to 4 cents off, fixed per hit.
    const float baseFrequency = virtualAnalog ? frequency : frequency * std::exp2 (drift * 4.0f / 1200.0f);

    float ratios[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    int voices = 1;
    if (chord == 0)
    {
        if (detune > 0.01f)
        {
            voices = 3;
            ratios[1] = 1.0f + 0.018f * detune;
            ratios[2] = 1.0f - 0.017f * detune;
        }
    }
    else
    {
        voices = 0;
        for (int semitones : kChordRows[chord - 1])
        {
            if (semitones < 0)
                continue;
            const float spread = (voices % 2 == 0) ? 1.0f - 0.006f * detune : 1.0f + 0.006f * detune;
            ratios[voices++] = std::exp2 (float (semitones) / 12.0f) * spread;
        }
    }
    const float voiceNorm = 1.0f / std::sqrt (float (voices));

    const float toBase = pitchRatio();
    const bool sweepToNoise = p[29] > 0.5f;
    const int noiseMode = roundedChoice (p[11], 0, 2);
    const float resonance = std::clamp (p[13], 0.0f, 0.95f);
    if (noise > 0.0f)
    {
        float cutoff = std::max (p[12], 40.0f) * toBase;
        if (sweepToNoise)
            cutoff *= std::exp2 (p[18] * pitchEnv / 12.0f);
        svfCoefficients (noiseFilter, cutoff, resonance, sampleRate);
    }
    float metalIncrements[6] {};
    if (metal > 0.0f)
    {
        svfCoefficients (metalFilter, std::max (p[9], 200.0f) * toBase, 0.2f, sampleRate);
        for (int k = 0; k < 6; ++k)
            metalIncrements[k] = frequency * 0.5f * kMetalRatios[k] / sampleRate;
    }
    const float highpass = p[28] * toBase;
    const bool useHighpass = highpass > 30.0f;
    if (useHighpass)
        svfCoefficients (outputFilter, highpass, 0.0f, sampleRate);

    const float pitchFactor = decayFactor (p[19]);
    const float modFactor = decayFactor (p[19] * 2.5f + 0.01f);
    const float toneFactor = decayFactor (p[21] * decayScale);
    const float noiseFactor = decayFactor (p[22] * decayScale);
    const float burstFactor = decayFactor (std::max (p[24] * 1.2f, 0.004f));
    const float burstInterval = std::max (p[24], 0.001f) * sampleRate;
    const float clickFactor = decayFactor (0.004f);

    const bool tonalOn = level1 + level2 + level3 > 0.0f;
    const bool noisePartOn = noise + metal > 0.0f;
    const bool osc3On = level3 > 0.0f || fm3 > 0.0f;
    const bool osc2On = level2 > 0.0f || fm2 > 0.0f || sync;
    const bool sweepOscillators = p[18] != 0.0f && ! sweepToNoise;

    const float driveGain = drive * 6.0f + 1.0f;
    const float driveNorm = 1.0f / softClipRational (driveGain);
    const float noiseBandGain = 2.0f * resonance + 1.0f;

    for (int i = 0; i < count; ++i)
    {
        const float e = nextEnvelope();
        if (! active)
            return;

        float f = baseFrequency;
        if (sweepOscillators)
            f *= std::exp2 (p[18] * pitchEnv / 12.0f);

        float d = 0.0f;
        if (osc3On)
        {
            double& phase = phases[5];
            phase += double (f * ratio3 / sampleRate);
            if (phase >= 1.0)
            {
                phase -= std::floor (phase);
                randomStep = nextRandom();
            }
            if (wave3 == 3)
                d = randomStep;
            else
            {
                const float angle = float (kTwoPi * phase);
                const float s = std::sin (angle);
                d = wave3 == 0 ? s : (wave3 == 1 ? std::sin (2.5f * s + angle) : softClipRational (4.0f * s));
            }
        }

        if (osc2On)
        {
            const float increment = (1.0f + modEnv * fm3 * d * 0.5f) * f * ratio2 / sampleRate;
            double& phase = phases[4];
            phase += double (increment);
            phase -= std::floor (phase);
            osc2Out = oscillatorWave (wave2, phase, increment, pulseWidth);
        }

        float sum = 0.0f;
        if (level1 > 0.0f)
        {
            const float fm = (osc2Out * fm2 + d * fm3) * modEnv + 1.0f;
            for (int j = 0; j < voices; ++j)
            {
                const float increment = f * ratios[j] / sampleRate * fm;
                double& phase = phases[j];
                phase += double (increment);
                if (phase >= 1.0)
                {
                    phase -= std::floor (phase);
                    if (sync && j == 0)
                        phases[4] = double (ratio2) * phases[0];
                }
                else if (phase < 0.0)
                {
                    phase -= std::floor (phase);
                }
                sum += oscillatorWave (wave1, phase, increment, pulseWidth);
            }
            sum *= voiceNorm;
        }

        const float tonal = tonalOn ? (osc2Out * level2 + sum * level1 + d * level3) * ampEnv : 0.0f;
        float x = click * clickEnv + tonal;

        if (metal > 0.0f)
        {
            float squares = 0.0f;
            for (int k = 0; k < 6; ++k)
            {
                double& phase = phases[6 + k];
                phase += double (metalIncrements[k]);
                phase -= std::floor (phase);
                squares += phase < 0.5 ? 1.0f : -1.0f;
            }
            x += svfTick (metalFilter, squares / 6.0f).hp * metal * noiseEnv * 1.6f;
        }

        if (noise > 0.0f)
        {
            const SvfOutput o = svfTick (noiseFilter, nextRandom());
            const float filtered = noiseMode == 0 ? o.lp : (noiseMode == 1 ? o.bp * noiseBandGain : o.hp);
            x += filtered * noise * noiseEnv;
        }

        if (drive > 0.0f)
            x = softClipRational (x * driveGain) * driveNorm;
        else if (! virtualAnalog)
            x = softClipRational (x);

        if (useHighpass)
            x = svfTick (outputFilter, x).hp;

        out[i] += x * e;

        pitchEnv *= pitchFactor;
        modEnv *= modFactor;
        clickEnv *= clickFactor;
        if (envStage == 2)
            ampEnv *= toneFactor;
        if (burstsLeft > 0)
        {
            noiseEnv *= burstFactor;
            burstCountdown -= 1.0f;
            if (burstCountdown <= 0.0f)
            {
                burstCountdown = burstInterval;
                burstsLeft -= 1;
                noiseEnv = 1.0f; // the next clap burst
            }
        }
        else if (envStage == 2)
        {
            noiseEnv *= noiseFactor;
        }
    }

    flushTiny (pitchEnv);
    flushTiny (modEnv);
    flushTiny (clickEnv);
    flushTiny (ampEnv);
    flushTiny (noiseEnv);

    if (envStage == 2 && burstsLeft <= 0)
    {
        const float remaining = click * clickEnv + (noisePartOn ? noiseEnv : 0.0f) + (tonalOn ? ampEnv : 0.0f);
        if (remaining < 0.0001f)
            active = false;
    }
}

} // namespace bx
