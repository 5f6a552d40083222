// The wavetable engine: a band-limited reader scanning the 32 frames of a bank table, with a
// position envelope, pitch sweep, phase distortion, a detuned second reader, folding, a sub
// oscillator an octave down, highpassed noise, a click and sample-and-hold crushing.

#include "engine/Voice.h"

#include "engine/Simd.h"
#include "engine/wavetables/Bank.h"
#include "model/Random.h"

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

// Runs a reader's phase through its increments (times `scale`), dropping the whole part when it
// reaches 1.
void advancePhase (double& phase, const double* increment, double scale, double* out, int n) noexcept
{
    double ph = phase;
    for (int i = 0; i < n; ++i)
    {
        ph += scale * increment[i];
        if (ph >= 1.0)
            ph -= std::floor (ph);
        out[i] = ph;
    }
    phase = ph;
}

// Linear reads of two neighbouring frames (offsets into the table) at the same phases, crossfaded
// by the frame weight. A phase that is not a number (after an absurd sweep) reads at 0. Always
// inlined: the compiler then sees that the reads stay within the n samples written before.
[[gnu::always_inline]] inline void readFrames (const float* table, const int* row, const int* nextRow, const float* weight,
                                               const double* phase, float* out, int n) noexcept
{
    for (int s = 0; s < n; ++s)
    {
        const double ph = phase[s] >= 0.0 ? phase[s] : 0.0;
        const double x = std::min (ph, 0.999999) * double (qm::kCycleLength);
        const int i = int (x); // x is 0 .. 2047.998, so this is its floor
        const float f = float (x - double (i));
        const float* a = table + row[s] + i;
        const float* b = table + nextRow[s] + i;
        const float value = a[0] + (a[1] - a[0]) * f;
        const float next = b[0] + (b[1] - b[0]) * f;
        out[s] = weight[s] > 0.0f ? value + (next - value) * weight[s] : value;
    }
}
} // namespace

// The block runs stage by stage over short arrays: the recurrences (envelopes, phases, noise,
// crush) stay serial and in their order, the table reads and the shaping run over whole arrays.
void Voice::renderWavetable (float* out, int count) noexcept
{
    simd::dispatchMember<&Voice::wavetableBlock> (*this, out, count);
}

void Voice::wavetableBlock (float* out, int count) noexcept
{
    const VoiceParams& p = params;

    // Missing tables are requested (the flag is raised once; only that first miss wakes the
    // bank's thread) and table 0 plays meanwhile: never waits, never locks. An offline render
    // waits for the table instead, so it sounds the same however fast the bank builds.
    const int index = int (std::clamp (std::nearbyint (p[WavetableParam::table]), 0.0f, float (qm::kWavetableCount - 1)));
    const qm::Wavetable* table = waitForTables ? qm::getWavetableBuilt (index) : qm::getWavetable (index);
    if (table == nullptr || table->samples.size() != (size_t) qm::kWavetableLength)
    {
        active = false;
        return;
    }

    const float pitchFactor = decayFactor (p[WavetableParam::sweepTime]);
    const float positionFactor = decayFactor (p[WavetableParam::positionTime]);
    const float ampFactor = decayFactor (p[WavetableParam::decay] * decayScale);
    const float noiseFactor = decayFactor (p[WavetableParam::noiseDecay] * decayScale);
    const float clickFactor = decayFactor (0.004f);

    const float sweep = p[WavetableParam::sweepDepth];
    const float fold = std::clamp (p[WavetableParam::fold], 0.0f, 2.0f);
    const float detune = std::clamp (p[WavetableParam::detune], 0.0f, 1.0f);
    const float crush = std::clamp (p[WavetableParam::crush], 0.0f, 0.98f);
    const float distortion = std::clamp (p[WavetableParam::phaseDistortion], 0.0f, 1.5f);
    const float sub = std::clamp (p[WavetableParam::sub], 0.0f, 1.5f);
    const float noise = std::clamp (p[WavetableParam::noiseLevel], 0.0f, 2.0f);
    const float click = std::max (p[WavetableParam::click], 0.0f);
    const float crushRate = 48000.0f / sampleRate
                            * std::max (crushCurve (1.0f - crush, [] (float c) { return std::pow (c, 3.0f); }), 0.003f);
    const float position = p[WavetableParam::position];
    const float positionAmount = p[WavetableParam::positionAmount];

    if (noise > 0.0f)
        svfCoefficients (noiseFilter, std::max (p[WavetableParam::noiseHighpass], 100.0f) * pitchRatio(), 0.1f, sampleRate);

    // The sweep only falls toward the played pitch, so the block start is its highest point. Once
    // the sweep has fallen to 0, 2^0 is 1 exactly.
    const float rise = std::max (sweep * pitchEnv, 0.0f) / 12.0f;
    const float topFrequency = (rise > 0.0f ? std::exp2 (rise) : 1.0f) * frequency * (2.0f * fold + 1.0f);
    const bool sweeping = sweep != 0.0f && pitchEnv != 0.0f;
    const int level = levelFor (0.45f * sampleRate / std::max (topFrequency, 1.0f));

    const double detuneRatio = 1.0 + 0.012 * double (detune);
    const float foldGain = (3.0f * fold + 1.0f) * dspPi * 0.5f;

    // 1. The common envelope; the block ends where it ended the voice.
    float e[kVoiceMaxBlock];
    int decayFrom = 0;
    const int n = envelopeRun (e, count, decayFrom);

    // 2. The engine's envelopes, as each sample sees them before its decay step.
    float pitchAt[kVoiceMaxBlock], positionAt[kVoiceMaxBlock], clickAt[kVoiceMaxBlock], ampAt[kVoiceMaxBlock],
        noiseAt[kVoiceMaxBlock];
    {
        float pe = pitchEnv, qe = positionEnv, ce = clickEnv, ae = ampEnv, ne = noiseEnv;
        for (int i = 0; i < n; ++i)
        {
            pitchAt[i] = pe;
            positionAt[i] = qe;
            clickAt[i] = ce;
            ampAt[i] = ae;
            noiseAt[i] = ne;
            pe *= pitchFactor;
            qe *= positionFactor;
            ce *= clickFactor;
            if (i >= decayFrom)
            {
                ae *= ampFactor;
                ne *= noiseFactor;
            }
        }
        pitchEnv = pe;
        positionEnv = qe;
        clickEnv = ce;
        ampEnv = ae;
        noiseEnv = ne;
    }

    // 3. Phase increments and the readers' phases.
    double increment[kVoiceMaxBlock];
    if (sweeping) // else each sample's 2^(sweep x 0 / 12) is 1 exactly
        for (int i = 0; i < n; ++i)
            increment[i] = double (frequency * std::exp2 (sweep * pitchAt[i] / 12.0f)) / double (sampleRate);
    else
        for (int i = 0; i < n; ++i)
            increment[i] = double (frequency) / double (sampleRate);

    double readPhase[kVoiceMaxBlock];
    advancePhase (phases[0], increment, 1.0, readPhase, n);
    if (distortion > 0.0f) // bends the read, not the stored phase
    {
        // The bend is at most 0.24 cycles, so the bent phase's whole part is -1, 0 or 1.
        for (int i = 0; i < n; ++i)
        {
            const double ph = readPhase[i] + sinCyclesPrecise (readPhase[i]) * double (distortion) * 0.16;
            readPhase[i] = ph - ((ph < 0.0 ? -1.0 : 0.0) + (ph >= 1.0 ? 1.0 : 0.0));
        }
    }

    // 4. Frames: the two neighbours around the position and the weight between them.
    int row[kVoiceMaxBlock], nextRow[kVoiceMaxBlock];
    float weight[kVoiceMaxBlock];
    const int levelOffset = level * qm::kLevelLength;
    for (int i = 0; i < n; ++i)
    {
        // Clamped in this order so that even a position that is not a number reads a frame.
        const float spot = std::min (std::max (0.0f, positionAt[i] * positionAmount + position), 1.0f) * 31.0f;
        const int frame = int (spot);
        weight[i] = spot - float (frame);
        row[i] = frame * qm::kFrameStride + levelOffset;
        nextRow[i] = std::min (frame + 1, qm::kWavetableFrames - 1) * qm::kFrameStride + levelOffset;
    }

    // 5. The table reads, the detuned reader and the shaping.
    const float* samples = table->samples.data();
    float value[kVoiceMaxBlock];
    readFrames (samples, row, nextRow, weight, readPhase, value, n);

    if (detune > 0.0f)
    {
        double detuned[kVoiceMaxBlock];
        advancePhase (detunePhase, increment, detuneRatio, detuned, n);
        float second[kVoiceMaxBlock];
        readFrames (samples, row, nextRow, weight, detuned, second, n);
        for (int i = 0; i < n; ++i)
            value[i] = (second[i] + value[i]) * 0.62f;
    }

    if (fold > 0.0f)
        for (int i = 0; i < n; ++i)
            value[i] = sinCycles (double (foldGain * value[i]) * (1.0 / kTwoPi));

    if (sub > 0.0f)
    {
        double subAt[kVoiceMaxBlock];
        advancePhase (subPhase, increment, 0.5, subAt, n);
        for (int i = 0; i < n; ++i)
            value[i] += sinCycles (subAt[i]) * sub;
    }

    for (int i = 0; i < n; ++i)
        value[i] *= ampAt[i];

    if (noise > 0.0f)
    {
        uint32_t state = noiseState;
        SvfState svf = noiseFilter;
        for (int i = 0; i < n; ++i)
            value[i] += svfTick (svf, randomDraw (state) * 2.0f - 1.0f).hp * noise * noiseAt[i];
        noiseState = state;
        noiseFilter = svf;
    }

    for (int i = 0; i < n; ++i)
        value[i] += click * clickAt[i];

    if (crush > 0.0f)
    {
        float ph = crushPhase, held = crushHold;
        for (int i = 0; i < n; ++i)
        {
            ph += crushRate;
            if (ph >= 1.0f)
            {
                ph -= std::floor (ph);
                held = value[i];
            }
            else
            {
                value[i] = held;
            }
        }
        crushPhase = ph;
        crushHold = held;
    }

    for (int i = 0; i < n; ++i)
        out[i] += value[i] * e[i];

    if (! active)
        return;

    flushTiny (pitchEnv);
    flushTiny (positionEnv);
    flushTiny (clickEnv);
    flushTiny (noiseEnv);

    if (envStage == 2 && ampEnv + (noise > 0.0f ? noiseEnv : 0.0f) < 0.0001f)
        active = false;
}

} // namespace bx
