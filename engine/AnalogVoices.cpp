// The analog engine, shared by the Analog, Analog FM and Virtual Analog families: three
// oscillators with FM, sync, unison and chords, a metallic square bank, filtered noise with clap
// bursts, a click, drive and an output highpass.

#include "engine/Voice.h"

#include "model/Instruments.h"
#include "model/Random.h"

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
    // Held just beyond the range first, where rounding cannot change which end it clamps to.
    return int (std::clamp (roundHalfEven (std::clamp (x, float (lo - 1), float (hi + 1))), float (lo), float (hi)));
}

float wrapUnit (float x) noexcept
{
    return x - std::floor (x);
}

// Band-limited waves of oscillators 1 and 2 (0 sine, 1 triangle, 2 saw, 3 pulse) at phase t with
// increment i; the polyBLEP width is min(|i|, 0.45).
inline float oscillatorWave (int wave, double phase, float increment, float pulseWidth) noexcept
{
    const float t = float (phase);
    switch (wave)
    {
        case 0: return sinCycles (phase);
        case 1:
            if (t < 0.25f)
                return 4.0f * t;
            if (t < 0.75f)
                return 2.0f - 4.0f * t;
            return 4.0f * t - 4.0f;
        case 2: return 2.0f * t - 1.0f - polyBlep (t, std::min (std::fabs (increment), 0.45f));
        default:
        {
            const float dt = std::min (std::fabs (increment), 0.45f);
            return (t < pulseWidth ? 1.0f : -1.0f) + polyBlep (t, dt) - polyBlep (wrapUnit (t + 1.0f - pulseWidth), dt);
        }
    }
}

// The same wave for a run of phases; the switch sits outside the loops so that they vectorise.
void oscillatorWaves (int wave, const double* phase, const float* increment, float pulseWidth, float* out, int n) noexcept
{
    switch (wave)
    {
        case 0:
            for (int i = 0; i < n; ++i)
                out[i] = sinCycles (phase[i]);
            break;
        case 1:
            for (int i = 0; i < n; ++i)
            {
                const float t = float (phase[i]);
                out[i] = t < 0.25f ? 4.0f * t : (t < 0.75f ? 2.0f - 4.0f * t : 4.0f * t - 4.0f);
            }
            break;
        case 2:
            for (int i = 0; i < n; ++i)
            {
                const float t = float (phase[i]);
                out[i] = 2.0f * t - 1.0f - polyBlep (t, std::min (std::fabs (increment[i]), 0.45f));
            }
            break;
        default:
            for (int i = 0; i < n; ++i)
            {
                const float t = float (phase[i]);
                const float dt = std::min (std::fabs (increment[i]), 0.45f);
                // t is in 0..1, so t + 1 - pw lies in 0.05..1.95, where the floor is 0 or 1.
                const float falling = (t + 1.0f) - pulseWidth;
                const float wrapped = falling - (falling >= 1.0f ? 1.0f : 0.0f);
                out[i] = ((t < pulseWidth ? 1.0f : -1.0f) + polyBlep (t, dt)) - polyBlep (wrapped, dt);
            }
            break;
    }
}

// Oscillator 1's chord or unison voices advance side by side, so that their serial phase chains
// overlap; each keeps its own additions in order.
template <int Voices>
void advancePhases (double* phases, const float (*increment)[kVoiceMaxBlock], double (*out)[kVoiceMaxBlock], int n) noexcept
{
    double phase[Voices];
    for (int j = 0; j < Voices; ++j)
        phase[j] = phases[j];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < Voices; ++j)
        {
            double next = phase[j] + double (increment[j][i]);
            if (! (next >= 0.0 && next < 1.0)) // as the whole part is dropped, in both directions
                next -= std::floor (next);
            phase[j] = next;
            out[j][i] = next;
        }
    for (int j = 0; j < Voices; ++j)
        phases[j] = phase[j];
}

} // namespace

void Voice::beginAnalogHit() noexcept
{
    const float bursts = std::nearbyint (params[23]);
    burstsLeft = bursts <= 0.0f ? 0 : (bursts <= 8.0f ? int (bursts) - 1 : 7);
    burstCountdown = sampleRate * std::max (params[24], 0.001f);
}

// The block runs stage by stage over short arrays instead of sample by sample: the recurrences
// (phases, envelopes, filters, random draws) stay serial and in their order, while the waves,
// the mix and the shaping run over whole arrays.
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

    // An envelope already at exactly 0 stays there whatever its factor, so its factor is skipped.
    const float pitchFactor = pitchEnv != 0.0f ? decayFactor (p[19]) : 0.0f;
    const float modFactor = modEnv != 0.0f ? decayFactor (p[19] * 2.5f + 0.01f) : 0.0f;
    const float toneFactor = ampEnv != 0.0f ? decayFactor (p[21] * decayScale) : 0.0f;
    const float noiseFactor = noiseEnv != 0.0f || burstsLeft > 0 ? decayFactor (p[22] * decayScale) : 0.0f;
    const float burstFactor = burstsLeft > 0 ? decayFactor (std::max (p[24] * 1.2f, 0.004f)) : 0.0f;
    const float burstInterval = std::max (p[24], 0.001f) * sampleRate;
    const float clickFactor = clickEnv != 0.0f ? decayFactor (0.004f) : 0.0f;

    const bool tonalOn = level1 + level2 + level3 > 0.0f;
    const bool noisePartOn = noise + metal > 0.0f;
    const bool osc3On = level3 > 0.0f || fm3 > 0.0f;
    const bool osc2On = level2 > 0.0f || fm2 > 0.0f || sync;
    const bool sweepOscillators = p[18] != 0.0f && ! sweepToNoise;

    const float driveGain = drive * 6.0f + 1.0f;
    const float driveNorm = 1.0f / softClipRational (driveGain);
    const float noiseBandGain = 2.0f * resonance + 1.0f;

    // 1. The common envelope; the block ends where it ended the voice.
    float e[kVoiceMaxBlock];
    int decayFrom = 0;
    const int n = envelopeRun (e, count, decayFrom);

    // 2. The engine's own envelopes, as each sample sees them before its decay step.
    float pitchAt[kVoiceMaxBlock], modAt[kVoiceMaxBlock], clickAt[kVoiceMaxBlock], ampAt[kVoiceMaxBlock],
        noiseAt[kVoiceMaxBlock];
    {
        float pe = pitchEnv, me = modEnv, ce = clickEnv, ae = ampEnv, ne = noiseEnv;
        const bool burstsAhead = burstsLeft > 0;
        for (int i = 0; i < n; ++i)
        {
            pitchAt[i] = pe;
            modAt[i] = me;
            clickAt[i] = ce;
            ampAt[i] = ae;
            pe *= pitchFactor;
            me *= modFactor;
            ce *= clickFactor;
            if (i >= decayFrom)
                ae *= toneFactor;
            if (! burstsAhead) // without bursts the noise envelope is one more plain chain
            {
                noiseAt[i] = ne;
                if (i >= decayFrom)
                    ne *= noiseFactor;
            }
        }
        for (int i = 0; burstsAhead && i < n; ++i)
        {
            noiseAt[i] = ne;
            if (burstsLeft > 0)
            {
                ne *= burstFactor;
                burstCountdown -= 1.0f;
                if (burstCountdown <= 0.0f)
                {
                    burstCountdown = burstInterval;
                    burstsLeft -= 1;
                    ne = 1.0f; // the next clap burst
                }
            }
            else if (i >= decayFrom)
            {
                ne *= noiseFactor;
            }
        }
        pitchEnv = pe;
        modEnv = me;
        clickEnv = ce;
        ampEnv = ae;
        noiseEnv = ne;
    }

    // 3. Oscillator frequency, with the pitch sweep when it acts on the oscillators.
    float f[kVoiceMaxBlock];
    if (sweepOscillators)
        for (int i = 0; i < n; ++i)
            f[i] = baseFrequency * exp2Fast (p[18] * pitchAt[i] / 12.0f);
    else
        for (int i = 0; i < n; ++i)
            f[i] = baseFrequency;

    // 4. The metal bank's squares, then oscillator 3's phase and every random draw of the block, in
    //    the order the samples make them. The noise and metal filters run in the same loop, so that
    //    their chains overlap the others.
    float squares[kVoiceMaxBlock];
    if (metal > 0.0f)
    {
        // Increments stay below 1 (at most 0.45 x 0.5 x 3.897 cycles), so one subtraction wraps.
        // The six phases advance side by side, as independent chains.
        double bank[6];
        std::copy (phases + 6, phases + 12, bank);
        double increments[6];
        for (int k = 0; k < 6; ++k)
            increments[k] = double (metalIncrements[k]);
        for (int i = 0; i < n; ++i)
        {
            // The six +1 / -1 values add up exactly: twice the count of high halves, less six.
            int high = 0;
            for (int k = 0; k < 6; ++k)
            {
                const double next = bank[k] + increments[k];
                bank[k] = next - (next >= 1.0 ? 1.0 : 0.0);
                high += bank[k] < 0.5 ? 1 : 0;
            }
            squares[i] = float (2 * high - 6);
        }
        std::copy (bank, bank + 6, phases + 6);
    }
    float d[kVoiceMaxBlock] {};
    float noiseTerm[kVoiceMaxBlock];
    float metalTerm[kVoiceMaxBlock];
    double phase3[kVoiceMaxBlock];
    double increment3[kVoiceMaxBlock]; // read only while oscillator 3 runs
    if (osc3On)
        for (int i = 0; i < n; ++i)
            increment3[i] = double (f[i] * ratio3 / sampleRate);
    if (osc3On || noise > 0.0f || metal > 0.0f)
    {
        uint32_t state = noiseState;
        float held = randomStep;
        double phase = phases[5];
        SvfState svf = noiseFilter;
        SvfState metalSvf = metalFilter;
        for (int i = 0; i < n; ++i)
        {
            if (metal > 0.0f)
                metalTerm[i] = svfTick (metalSvf, squares[i] / 6.0f).hp * metal * noiseAt[i] * 1.6f;
            if (osc3On)
            {
                phase += increment3[i];
                if (phase >= 1.0)
                {
                    phase -= std::floor (phase);
                    held = randomDraw (state) * 2.0f - 1.0f;
                }
                phase3[i] = phase;
                d[i] = held;
            }
            if (noise > 0.0f)
            {
                const SvfOutput o = svfTick (svf, randomDraw (state) * 2.0f - 1.0f);
                const float filtered = noiseMode == 0 ? o.lp : (noiseMode == 1 ? o.bp * noiseBandGain : o.hp);
                noiseTerm[i] = filtered * noise * noiseAt[i];
            }
        }
        noiseState = state;
        randomStep = held;
        phases[5] = phase;
        noiseFilter = svf;
        metalFilter = metalSvf;
    }
    if (osc3On && wave3 != 3)
    {
        for (int i = 0; i < n; ++i)
            d[i] = sinCycles (phase3[i]);
        if (wave3 == 1) // sin (2.5 sin a + a), the angle a in cycles
            for (int i = 0; i < n; ++i)
                d[i] = sinCycles (phase3[i] + double (2.5f * d[i]) * (1.0 / kTwoPi));
        else if (wave3 == 2)
            for (int i = 0; i < n; ++i)
                d[i] = softClipRationalVector (4.0f * d[i]);
    }

    // 5. Oscillators 2 and 1. Sync couples them sample by sample; without it each runs on its own.
    float osc2[kVoiceMaxBlock];
    float sum[kVoiceMaxBlock] {};
    float increment2[kVoiceMaxBlock]; // read only while oscillator 2 runs, after it is written
    if (osc2On)
        for (int i = 0; i < n; ++i)
            increment2[i] = (1.0f + modAt[i] * fm3 * d[i] * 0.5f) * f[i] * ratio2 / sampleRate;

    if (sync)
    {
        float last = osc2Out;
        for (int i = 0; i < n; ++i)
        {
            double& phase = phases[4];
            phase += double (increment2[i]);
            phase -= std::floor (phase);
            last = oscillatorWave (wave2, phase, increment2[i], pulseWidth);
            osc2[i] = last;
            if (level1 > 0.0f)
            {
                const float fm = (last * fm2 + d[i] * fm3) * modAt[i] + 1.0f;
                for (int j = 0; j < voices; ++j)
                {
                    const float increment = f[i] * ratios[j] / sampleRate * fm;
                    double& ph = phases[j];
                    ph += double (increment);
                    if (ph >= 1.0)
                    {
                        ph -= std::floor (ph);
                        if (j == 0)
                            phases[4] = double (ratio2) * phases[0];
                    }
                    else if (ph < 0.0)
                    {
                        ph -= std::floor (ph);
                    }
                    sum[i] += oscillatorWave (wave1, ph, increment, pulseWidth);
                }
            }
        }
        osc2Out = last;
    }
    else
    {
        double ph[kVoiceMaxBlock];
        if (osc2On)
        {
            double phase = phases[4];
            for (int i = 0; i < n; ++i)
            {
                phase += double (increment2[i]);
                if (! (phase >= 0.0 && phase < 1.0)) // as the whole part is dropped, in both directions
                    phase -= std::floor (phase);
                ph[i] = phase;
            }
            phases[4] = phase;
            oscillatorWaves (wave2, ph, increment2, pulseWidth, osc2, n);
            if (n > 0)
                osc2Out = osc2[n - 1];
        }
        else
        {
            for (int i = 0; i < n; ++i)
                osc2[i] = osc2Out;
        }

        if (level1 > 0.0f)
        {
            float fm[kVoiceMaxBlock], wave[kVoiceMaxBlock];
            for (int i = 0; i < n; ++i)
                fm[i] = (osc2[i] * fm2 + d[i] * fm3) * modAt[i] + 1.0f;
            float increment[4][kVoiceMaxBlock];
            double voicePhases[4][kVoiceMaxBlock];
            for (int j = 0; j < voices; ++j)
                for (int i = 0; i < n; ++i)
                    increment[j][i] = f[i] * ratios[j] / sampleRate * fm[i];
            switch (voices)
            {
                case 1: advancePhases<1> (phases, increment, voicePhases, n); break;
                case 2: advancePhases<2> (phases, increment, voicePhases, n); break;
                case 3: advancePhases<3> (phases, increment, voicePhases, n); break;
                default: advancePhases<4> (phases, increment, voicePhases, n); break;
            }
            for (int j = 0; j < voices; ++j)
            {
                oscillatorWaves (wave1, voicePhases[j], increment[j], pulseWidth, wave, n);
                for (int i = 0; i < n; ++i)
                    sum[i] += wave[i];
            }
        }
    }
    if (level1 > 0.0f)
        for (int i = 0; i < n; ++i)
            sum[i] *= voiceNorm;

    // 6. Mix, metal bank, noise, drive, output highpass.
    float x[kVoiceMaxBlock];
    for (int i = 0; i < n; ++i)
    {
        const float tonal = tonalOn ? (osc2[i] * level2 + sum[i] * level1 + d[i] * level3) * ampAt[i] : 0.0f;
        x[i] = click * clickAt[i] + tonal;
    }

    if (metal > 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] += metalTerm[i];

    if (noise > 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] += noiseTerm[i];

    if (drive > 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] = softClipRationalVector (x[i] * driveGain) * driveNorm;
    else if (! virtualAnalog)
        for (int i = 0; i < n; ++i)
            x[i] = softClipRationalVector (x[i]);

    if (useHighpass)
    {
        SvfState svf = outputFilter;
        for (int i = 0; i < n; ++i)
            x[i] = svfTick (svf, x[i]).hp;
        outputFilter = svf;
    }

    for (int i = 0; i < n; ++i)
        out[i] += x[i] * e[i];

    if (n < count) // the common envelope ended the voice
        return;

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
