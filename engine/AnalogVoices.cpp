// The analog engine, shared by the Analog, Analog FM and Virtual Analog families: three
// oscillators with FM, sync, unison and chords, a metallic square bank, filtered noise with clap
// bursts, a click, drive and an output highpass.

#include "engine/Voice.h"

#include "engine/Simd.h"
#include "model/Instruments.h"
#include "model/Random.h"

#include <algorithm>
#include <array>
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

// 2^(k / 12) for the chord rows' intervals k = 0..14, as the library's exp2 gives them.
const std::array<float, 15> kSemitoneRatios = [] {
    std::array<float, 15> ratios {};
    for (int k = 0; k < 15; ++k)
        ratios[(size_t) k] = std::exp2 (float (k) / 12.0f);
    return ratios;
}();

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

// Band-limited waves (AnalogWave) of oscillators 1 and 2 at phase t with
// increment i; the polyBLEP width is min(|i|, 0.45).
inline float oscillatorWave (int wave, double phase, float increment, float pulseWidth) noexcept
{
    const float t = float (phase);
    switch (wave)
    {
        case AnalogWave::sine: return sinCycles (phase);
        case AnalogWave::triangle:
            if (t < 0.25f)
                return 4.0f * t;
            if (t < 0.75f)
                return 2.0f - 4.0f * t;
            return 4.0f * t - 4.0f;
        case AnalogWave::saw: return 2.0f * t - 1.0f - polyBlep (t, std::min (std::fabs (increment), 0.45f));
        default: // AnalogWave::pulse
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
        case AnalogWave::sine:
            for (int i = 0; i < n; ++i)
                out[i] = sinCycles (phase[i]);
            break;
        case AnalogWave::triangle:
            for (int i = 0; i < n; ++i)
            {
                const float t = float (phase[i]);
                out[i] = t < 0.25f ? 4.0f * t : (t < 0.75f ? 2.0f - 4.0f * t : 4.0f * t - 4.0f);
            }
            break;
        case AnalogWave::saw:
            for (int i = 0; i < n; ++i)
            {
                const float t = float (phase[i]);
                out[i] = 2.0f * t - 1.0f - polyBlep (t, std::min (std::fabs (increment[i]), 0.45f));
            }
            break;
        default: // AnalogWave::pulse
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

// What one block of the engine takes from its parameters, worked out before the samples run.
struct AnalogSettings
{
    int wave1, wave2; // AnalogWave
    int wave3;        // Osc3Wave
    float level1, level2, level3;
    float pulseWidth;
    bool sync;
    float fm2, fm3;
    float ratio2, ratio3;
    float metal, noise, click, drive;
    bool virtualAnalog;
    float baseFrequency;
    int voices = 1; // oscillator 1's chord or unison voices
    float voiceNorm;
    int noiseMode; // NoiseFilterMode
    bool useHighpass;
    float pitchFactor, modFactor, toneFactor, noiseFactor, burstFactor, burstInterval, clickFactor;
    bool tonalOn, noisePartOn, osc3On, osc2On, sweepOscillators;
    float driveGain, driveNorm, noiseBandGain;
};

// The samples of one block, stage by stage: each array a local of renderAnalog of its own. The
// stages take it and the settings by value, copies of their own, which the compiler keeps in
// registers instead of reading them again past every store; the two arrays that must start at
// zero are cleared where their stage begins, over the samples that run.
struct AnalogBlock
{
    int n = 0;                                          // samples that run: fewer than asked when the common envelope ended the voice
    int decayFrom = 0;                                  // the first sample in the decay stage
    float *pitchAt, *modAt, *clickAt, *ampAt, *noiseAt; // the engine's envelopes
    float* f;                                           // oscillator frequency
    float* squares;                                     // the metal bank
    float* d;                                           // oscillator 3 (zero while it is off)
    float *noiseTerm, *metalTerm;
    double* phase3;
    double* increment3; // read only while oscillator 3 runs
    float* osc2;
    float* sum;        // oscillator 1's voices, from zero
    float* increment2; // read only while oscillator 2 runs, after it is written
    float* x;
    const float* ratios;          // oscillator 1's voices
    const float* metalIncrements; // the metal bank's six squares
};

// The block's settings, with the frequency ratios of oscillator 1's voices and the metal bank's
// phase increments; the noise, metal and output filters get their coefficients.
AnalogSettings analogSettings (Voice& v, float (&ratios)[4], float (&metalIncrements)[6]) noexcept
{
    const VoiceParams& p = v.params;
    AnalogSettings s;

    s.wave1 = roundedChoice (p[AnalogParam::osc1Wave], AnalogWave::sine, AnalogWave::pulse);
    s.wave2 = roundedChoice (p[AnalogParam::osc2Wave], AnalogWave::sine, AnalogWave::pulse);
    s.wave3 = roundedChoice (p[AnalogParam::osc3Wave], Osc3Wave::sine, Osc3Wave::randomSteps);
    s.level1 = std::max (p[AnalogParam::osc1Level], 0.0f);
    s.level2 = std::max (p[AnalogParam::osc2Level], 0.0f);
    s.level3 = std::clamp (p[AnalogParam::osc3Level], 0.0f, 1.5f);
    s.pulseWidth = p[AnalogParam::pulseWidth] < 0.05f ? 0.05f : std::min (p[AnalogParam::pulseWidth], 0.95f);
    s.sync = p[AnalogParam::sync] > 0.5f;
    s.fm2 = std::max (p[AnalogParam::fm2To1], 0.0f);
    s.fm3 = std::max (p[AnalogParam::fm3], 0.0f);
    s.ratio2 = v.osc2Ratio (p[AnalogParam::osc2Interval] / 12.0f, [] (float e) { return std::exp2 (e); });
    s.ratio3 = std::clamp (p[AnalogParam::osc3Ratio], 0.1f, 16.0f);
    s.metal = std::clamp (p[AnalogParam::metalLevel], 0.0f, 1.5f);
    s.noise = std::clamp (p[AnalogParam::noiseLevel], 0.0f, 2.0f);
    s.click = std::max (p[AnalogParam::click], 0.0f);
    s.drive = std::clamp (p[AnalogParam::drive], 0.0f, 2.0f);
    const float detune = std::clamp (p[AnalogParam::detune], 0.0f, 1.0f);
    const int chord = roundedChoice (p[AnalogParam::chord], 0, 7);

    s.virtualAnalog = v.model->family == ModelFamily::VirtualAnalog;
    // Analog and Analog FM hits sit up to 4 cents off, fixed per hit.
    s.baseFrequency = s.virtualAnalog ? v.frequency
                                      : v.frequency * v.driftRatio (v.drift * 4.0f / 1200.0f, [] (float e) { return std::exp2 (e); });

    if (chord == 0)
    {
        if (detune > 0.01f)
        {
            s.voices = 3;
            ratios[1] = 1.0f + 0.018f * detune;
            ratios[2] = 1.0f - 0.017f * detune;
        }
    }
    else
    {
        s.voices = 0;
        for (int semitones : kChordRows[chord - 1])
        {
            if (semitones < 0)
                continue;
            const float spread = (s.voices % 2 == 0) ? 1.0f - 0.006f * detune : 1.0f + 0.006f * detune;
            ratios[s.voices++] = kSemitoneRatios[(size_t) semitones] * spread;
        }
    }
    s.voiceNorm = 1.0f / std::sqrt (float (s.voices));

    const float toBase = v.pitchRatio();
    const bool sweepToNoise = p[AnalogParam::sweepToNoise] > 0.5f;
    s.noiseMode = roundedChoice (p[AnalogParam::noiseMode], NoiseFilterMode::lowPass, NoiseFilterMode::highPass);
    const float resonance = std::clamp (p[AnalogParam::noiseResonance], 0.0f, 0.95f);
    if (s.noise > 0.0f)
    {
        float cutoff = std::max (p[AnalogParam::noiseCutoff], 40.0f) * toBase;
        if (sweepToNoise)
            cutoff *= std::exp2 (p[AnalogParam::sweepDepth] * v.pitchEnv / 12.0f);
        svfCoefficients (v.noiseFilter, cutoff, resonance, v.sampleRate);
    }
    if (s.metal > 0.0f)
    {
        svfCoefficients (v.metalFilter, std::max (p[AnalogParam::metalHighpass], 200.0f) * toBase, 0.2f, v.sampleRate);
        for (int k = 0; k < 6; ++k)
            metalIncrements[k] = v.frequency * 0.5f * kMetalRatios[k] / v.sampleRate;
    }
    const float highpass = p[AnalogParam::outputHighpass] * toBase;
    s.useHighpass = highpass > 30.0f;
    if (s.useHighpass)
        svfCoefficients (v.outputFilter, highpass, 0.0f, v.sampleRate);

    // An envelope already at exactly 0 stays there whatever its factor, so its factor is skipped.
    s.pitchFactor = v.pitchEnv != 0.0f ? v.decayFactor (p[AnalogParam::sweepTime]) : 0.0f;
    s.modFactor = v.modEnv != 0.0f ? v.decayFactor (p[AnalogParam::sweepTime] * 2.5f + 0.01f) : 0.0f;
    s.toneFactor = v.ampEnv != 0.0f ? v.decayFactor (p[AnalogParam::toneDecay] * v.decayScale) : 0.0f;
    s.noiseFactor = v.noiseEnv != 0.0f || v.burstsLeft > 0 ? v.decayFactor (p[AnalogParam::noiseDecay] * v.decayScale) : 0.0f;
    s.burstFactor = v.burstsLeft > 0 ? v.decayFactor (std::max (p[AnalogParam::burstSpacing] * 1.2f, 0.004f)) : 0.0f;
    s.burstInterval = std::max (p[AnalogParam::burstSpacing], 0.001f) * v.sampleRate;
    s.clickFactor = v.clickEnv != 0.0f ? v.decayFactor (0.004f) : 0.0f;

    s.tonalOn = s.level1 + s.level2 + s.level3 > 0.0f;
    s.noisePartOn = s.noise + s.metal > 0.0f;
    s.osc3On = s.level3 > 0.0f || s.fm3 > 0.0f;
    s.osc2On = s.level2 > 0.0f || s.fm2 > 0.0f || s.sync;
    s.sweepOscillators = p[AnalogParam::sweepDepth] != 0.0f && ! sweepToNoise;

    s.driveGain = s.drive * 6.0f + 1.0f;
    s.driveNorm = 1.0f / softClipRational (s.driveGain);
    s.noiseBandGain = 2.0f * resonance + 1.0f;
    return s;
}

// Stage 2: the engine's own envelopes, as each sample sees them before its decay step.
void analogEnvelopes (Voice& v, const AnalogSettings s, const AnalogBlock b) noexcept
{
    const int n = b.n;
    const int decayFrom = b.decayFrom;
    float* const noiseAt = b.noiseAt;
    float pe = v.pitchEnv, me = v.modEnv, ce = v.clickEnv, ae = v.ampEnv, ne = v.noiseEnv;
    int burstsLeft = v.burstsLeft;
    float burstCountdown = v.burstCountdown;
    const bool burstsAhead = burstsLeft > 0;
    for (int i = 0; i < n; ++i)
    {
        b.pitchAt[i] = pe;
        b.modAt[i] = me;
        b.clickAt[i] = ce;
        b.ampAt[i] = ae;
        pe *= s.pitchFactor;
        me *= s.modFactor;
        ce *= s.clickFactor;
        if (i >= decayFrom)
            ae *= s.toneFactor;
        if (! burstsAhead) // without bursts the noise envelope is one more plain chain
        {
            noiseAt[i] = ne;
            if (i >= decayFrom)
                ne *= s.noiseFactor;
        }
    }
    for (int i = 0; burstsAhead && i < n; ++i)
    {
        noiseAt[i] = ne;
        if (burstsLeft > 0)
        {
            ne *= s.burstFactor;
            burstCountdown -= 1.0f;
            if (burstCountdown <= 0.0f)
            {
                burstCountdown = s.burstInterval;
                burstsLeft -= 1;
                ne = 1.0f; // the next clap burst
            }
        }
        else if (i >= decayFrom)
        {
            ne *= s.noiseFactor;
        }
    }
    v.burstsLeft = burstsLeft;
    v.burstCountdown = burstCountdown;
    v.pitchEnv = pe;
    v.modEnv = me;
    v.clickEnv = ce;
    v.ampEnv = ae;
    v.noiseEnv = ne;
}

// Stage 3: oscillator frequency, with the pitch sweep when it acts on the oscillators.
void analogFrequencies (const Voice& v, const AnalogSettings s, const AnalogBlock b) noexcept
{
    const int n = b.n;
    const float depth = v.params[AnalogParam::sweepDepth];
    if (s.sweepOscillators)
        for (int i = 0; i < n; ++i)
            b.f[i] = s.baseFrequency * exp2Fast (depth * b.pitchAt[i] / 12.0f);
    else
        for (int i = 0; i < n; ++i)
            b.f[i] = s.baseFrequency;
}

// Stage 4: the metal bank's squares, then oscillator 3's phase and every random draw of the
// block, in the order the samples make them. The noise and metal filters run in the same loop,
// so that their chains overlap the others.
void analogNoiseAndMetal (Voice& v, const AnalogSettings s, const AnalogBlock b) noexcept
{
    const int n = b.n;
    if (s.metal > 0.0f)
    {
        // Increments stay below 1 (at most 0.45 x 0.5 x 3.897 cycles), so one subtraction wraps.
        // The six phases advance side by side, as independent chains.
        double bank[6];
        std::copy (v.phases + 6, v.phases + 12, bank);
        double increments[6];
        for (int k = 0; k < 6; ++k)
            increments[k] = double (b.metalIncrements[k]);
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
            b.squares[i] = float (2 * high - 6);
        }
        std::copy (bank, bank + 6, v.phases + 6);
    }
    const float sampleRate = v.sampleRate;
    if (s.osc3On)
        for (int i = 0; i < n; ++i)
            b.increment3[i] = double (b.f[i] * s.ratio3 / sampleRate);
    if (s.osc3On || s.noise > 0.0f || s.metal > 0.0f)
    {
        uint32_t state = v.noiseState;
        float held = v.randomStep;
        double phase = v.phases[5];
        SvfState svf = v.noiseFilter;
        SvfState metalSvf = v.metalFilter;
        for (int i = 0; i < n; ++i)
        {
            if (s.metal > 0.0f)
                b.metalTerm[i] = svfTick (metalSvf, b.squares[i] / 6.0f).hp * s.metal * b.noiseAt[i] * 1.6f;
            if (s.osc3On)
            {
                phase += b.increment3[i];
                if (phase >= 1.0)
                {
                    phase -= std::floor (phase);
                    held = randomDraw (state) * 2.0f - 1.0f;
                }
                b.phase3[i] = phase;
                b.d[i] = held;
            }
            if (s.noise > 0.0f)
            {
                const SvfOutput o = svfTick (svf, randomDraw (state) * 2.0f - 1.0f);
                const float filtered = s.noiseMode == NoiseFilterMode::lowPass    ? o.lp
                                       : s.noiseMode == NoiseFilterMode::bandPass ? o.bp * s.noiseBandGain
                                                                                  : o.hp;
                b.noiseTerm[i] = filtered * s.noise * b.noiseAt[i];
            }
        }
        v.noiseState = state;
        v.randomStep = held;
        v.phases[5] = phase;
        v.noiseFilter = svf;
        v.metalFilter = metalSvf;
    }
    if (! s.osc3On)
        std::fill (b.d, b.d + n, 0.0f);
    if (s.osc3On && s.wave3 != Osc3Wave::randomSteps)
    {
        for (int i = 0; i < n; ++i)
            b.d[i] = sinCycles (b.phase3[i]);
        if (s.wave3 == Osc3Wave::selfModulated) // sin (2.5 sin a + a), the angle a in cycles
            for (int i = 0; i < n; ++i)
                b.d[i] = sinCycles (b.phase3[i] + double (2.5f * b.d[i]) * (1.0 / kTwoPi));
        else if (s.wave3 == Osc3Wave::driven)
            for (int i = 0; i < n; ++i)
                b.d[i] = softClipRationalVector (4.0f * b.d[i]);
    }
}

// Stage 5 with sync: oscillator 1 restarts oscillator 2, so the two run sample by sample.
void analogSyncedOscillators (Voice& v, const AnalogSettings s, const AnalogBlock b) noexcept
{
    const int n = b.n;
    const float sampleRate = v.sampleRate;
    float last = v.osc2Out;
    for (int i = 0; i < n; ++i)
    {
        double& phase = v.phases[4];
        phase += double (b.increment2[i]);
        phase -= std::floor (phase);
        last = oscillatorWave (s.wave2, phase, b.increment2[i], s.pulseWidth);
        b.osc2[i] = last;
        if (s.level1 > 0.0f)
        {
            const float fm = (last * s.fm2 + b.d[i] * s.fm3) * b.modAt[i] + 1.0f;
            for (int j = 0; j < s.voices; ++j)
            {
                const float increment = b.f[i] * b.ratios[j] / sampleRate * fm;
                double& ph = v.phases[j];
                ph += double (increment);
                if (ph >= 1.0)
                {
                    ph -= std::floor (ph);
                    if (j == 0)
                        v.phases[4] = double (s.ratio2) * v.phases[0];
                }
                else if (ph < 0.0)
                {
                    ph -= std::floor (ph);
                }
                b.sum[i] += oscillatorWave (s.wave1, ph, increment, s.pulseWidth);
            }
        }
    }
    v.osc2Out = last;
}

// Stage 5 without sync: each oscillator runs on its own over the block.
void analogFreeOscillators (Voice& v, const AnalogSettings s, const AnalogBlock b) noexcept
{
    const int n = b.n;
    double ph[kVoiceMaxBlock];
    if (s.osc2On)
    {
        double phase = v.phases[4];
        for (int i = 0; i < n; ++i)
        {
            phase += double (b.increment2[i]);
            if (! (phase >= 0.0 && phase < 1.0)) // as the whole part is dropped, in both directions
                phase -= std::floor (phase);
            ph[i] = phase;
        }
        v.phases[4] = phase;
        oscillatorWaves (s.wave2, ph, b.increment2, s.pulseWidth, b.osc2, n);
        if (n > 0)
            v.osc2Out = b.osc2[n - 1];
    }
    else
    {
        const float held = v.osc2Out;
        for (int i = 0; i < n; ++i)
            b.osc2[i] = held;
    }

    if (s.level1 > 0.0f)
    {
        float fm[kVoiceMaxBlock], wave[kVoiceMaxBlock];
        for (int i = 0; i < n; ++i)
            fm[i] = (b.osc2[i] * s.fm2 + b.d[i] * s.fm3) * b.modAt[i] + 1.0f;
        float increment[4][kVoiceMaxBlock];
        double voicePhases[4][kVoiceMaxBlock];
        const float sampleRate = v.sampleRate;
        for (int j = 0; j < s.voices; ++j)
            for (int i = 0; i < n; ++i)
                increment[j][i] = b.f[i] * b.ratios[j] / sampleRate * fm[i];
        switch (s.voices)
        {
            case 1: advancePhases<1> (v.phases, increment, voicePhases, n); break;
            case 2: advancePhases<2> (v.phases, increment, voicePhases, n); break;
            case 3: advancePhases<3> (v.phases, increment, voicePhases, n); break;
            default: advancePhases<4> (v.phases, increment, voicePhases, n); break;
        }
        for (int j = 0; j < s.voices; ++j)
        {
            oscillatorWaves (s.wave1, voicePhases[j], increment[j], s.pulseWidth, wave, n);
            for (int i = 0; i < n; ++i)
                b.sum[i] += wave[i];
        }
    }
}

// Stage 5: oscillators 2 and 1. Sync couples them sample by sample; without it each runs on its
// own.
void analogOscillators (Voice& v, const AnalogSettings s, const AnalogBlock b) noexcept
{
    const int n = b.n;
    const float sampleRate = v.sampleRate;
    std::fill (b.sum, b.sum + n, 0.0f);
    if (s.osc2On)
        for (int i = 0; i < n; ++i)
            b.increment2[i] = (1.0f + b.modAt[i] * s.fm3 * b.d[i] * 0.5f) * b.f[i] * s.ratio2 / sampleRate;

    if (s.sync)
        analogSyncedOscillators (v, s, b);
    else
        analogFreeOscillators (v, s, b);
    if (s.level1 > 0.0f)
        for (int i = 0; i < n; ++i)
            b.sum[i] *= s.voiceNorm;
}

// Stage 6: mix, metal bank, noise, drive, output highpass, into out under the common envelope e.
void analogMix (Voice& v, const AnalogSettings s, const AnalogBlock b, const float* e, float* out) noexcept
{
    const int n = b.n;
    float* x = b.x;
    for (int i = 0; i < n; ++i)
    {
        const float tonal = s.tonalOn ? (b.osc2[i] * s.level2 + b.sum[i] * s.level1 + b.d[i] * s.level3) * b.ampAt[i] : 0.0f;
        x[i] = s.click * b.clickAt[i] + tonal;
    }

    if (s.metal > 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] += b.metalTerm[i];

    if (s.noise > 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] += b.noiseTerm[i];

    if (s.drive > 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] = softClipRationalVector (x[i] * s.driveGain) * s.driveNorm;
    else if (! s.virtualAnalog)
        for (int i = 0; i < n; ++i)
            x[i] = softClipRationalVector (x[i]);

    if (s.useHighpass)
    {
        SvfState svf = v.outputFilter;
        for (int i = 0; i < n; ++i)
            x[i] = svfTick (svf, x[i]).hp;
        v.outputFilter = svf;
    }

    for (int i = 0; i < n; ++i)
        out[i] += x[i] * e[i];
}

// After a whole block: the envelopes kept out of the denormals, and the hit ends once nothing
// is left to hear.
void analogBlockEnd (Voice& v, const AnalogSettings& s) noexcept
{
    flushTiny (v.pitchEnv);
    flushTiny (v.modEnv);
    flushTiny (v.clickEnv);
    flushTiny (v.ampEnv);
    flushTiny (v.noiseEnv);

    if (v.envStage == 2 && v.burstsLeft <= 0)
    {
        const float remaining = s.click * v.clickEnv + (s.noisePartOn ? v.noiseEnv : 0.0f) + (s.tonalOn ? v.ampEnv : 0.0f);
        if (remaining < 0.0001f)
            v.active = false;
    }
}

// The block runs stage by stage over short arrays instead of sample by sample: the recurrences
// (phases, envelopes, filters, random draws) stay serial and in their order, while the waves,
// the mix and the shaping run over whole arrays.
void renderAnalogBlock (Voice& v, float* out, int count) noexcept
{
    float ratios[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    float metalIncrements[6] {};
    const AnalogSettings s = analogSettings (v, ratios, metalIncrements);
    // 1. The common envelope; the block ends where it ended the voice. Its run stays apart from
    //    the block's arrays, which then never leave this function.
    float e[kVoiceMaxBlock];
    int decayFrom = 0;
    const int n = v.envelopeRun (e, count, decayFrom);
    float pitchAt[kVoiceMaxBlock], modAt[kVoiceMaxBlock], clickAt[kVoiceMaxBlock], ampAt[kVoiceMaxBlock],
        noiseAt[kVoiceMaxBlock], f[kVoiceMaxBlock], squares[kVoiceMaxBlock], d[kVoiceMaxBlock],
        noiseTerm[kVoiceMaxBlock], metalTerm[kVoiceMaxBlock], osc2[kVoiceMaxBlock], sum[kVoiceMaxBlock],
        increment2[kVoiceMaxBlock], x[kVoiceMaxBlock];
    double phase3[kVoiceMaxBlock], increment3[kVoiceMaxBlock];
    AnalogBlock b { n, decayFrom, pitchAt, modAt, clickAt, ampAt, noiseAt, f, squares, d, noiseTerm, metalTerm,
                    phase3, increment3, osc2, sum, increment2, x, ratios, metalIncrements };
    analogEnvelopes (v, s, b);
    analogFrequencies (v, s, b);
    analogNoiseAndMetal (v, s, b);
    analogOscillators (v, s, b);
    analogMix (v, s, b, e, out);
    if (n < count) // the common envelope ended the voice
        return;
    analogBlockEnd (v, s);
}
} // namespace

void Voice::beginAnalogHit() noexcept
{
    const float bursts = std::nearbyint (params[AnalogParam::clapBursts]);
    burstsLeft = bursts <= 0.0f ? 0 : (bursts <= 8.0f ? int (bursts) - 1 : 7);
    burstCountdown = sampleRate * std::max (params[AnalogParam::burstSpacing], 0.001f);
}

void Voice::renderAnalog (float* out, int count) noexcept
{
    simd::dispatch<renderAnalogBlock> (*this, out, count);
}

} // namespace bx
