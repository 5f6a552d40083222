/*
 * Carries a voice through one hit, from reset to mixed output, leaving the sound itself to the
 * engine of the model's family. The order is prepare, start, setParams, then render, with
 * setParams repeated as parameters change. start only resets state; set-up that depends on
 * parameters waits for the first setParams, which firstParams marks. render cuts the request into
 * short blocks, and the active flag, which an engine or a failed block can drop, ends the hit.
 */
#include "engine/Voice.h"

#include "model/Instruments.h"
#include "model/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace bx
{
namespace
{
void clearFilterState (SvfState& s) noexcept
{
    s.ic1eq = 0.0f;
    s.ic2eq = 0.0f;
}

float finiteOr (float x, float fallback) noexcept
{
    return std::isfinite (x) ? x : fallback;
}
} // namespace

void Voice::prepare (double newSampleRate)
{
    // An unusable rate leaves the previous one in place, so later divisions by sampleRate stay
    // valid.
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = float (newSampleRate);
    // Remembered factors are keyed by time alone, so they would be wrong after a change of rate.
    forgetDecayFactors();
    buffer.assign ((size_t) kVoiceBufferSize, 0.0f);
    active = false;
    fading = false;
}

void Voice::start (const InstrumentModel& newModel, float startGain, int newNote,
                   const SampleData* newSample, uint32_t seed) noexcept
{
    model = &newModel;
    family = newModel.familyIndex();
    gain = finiteOr (startGain, 0.0f);
    note = newNote;
    sample = newSample;
    // An xorshift state of 0 would stay 0 for ever. The state must be set before the draws below.
    noiseState = seed != 0 ? seed : 0x9e3779b9u;
    active = true;

    envStage = 0;
    attackLevel = 0.0f;
    fading = false;
    fadeLevel = 1.0f;
    firstParams = true;
    peak = 1.0f;

    for (int i = 0; i < 6; ++i)
        phases[i] = 0.0;
    // These six phases, then drift and randomStep, are drawn in a fixed order; changing it changes
    // how a given seed sounds.
    for (int i = 6; i < 12; ++i)
        phases[i] = double (nextUnit());
    drift = nextRandom();
    randomStep = nextRandom();

    ampEnv = noiseEnv = pitchEnv = modEnv = clickEnv = 1.0f;
    osc2Out = 0.0f;
    burstCountdown = 0.0f;
    burstsLeft = 0;
    clearFilterState (noiseFilter);
    clearFilterState (metalFilter);
    clearFilterState (outputFilter);

    positionEnv = 1.0f;
    crushHold = 0.0f;
    crushPhase = 1.0f;
    detunePhase = 0.25;
    subPhase = 0.0;

    for (int k = 0; k < 4; ++k)
    {
        opPhases[k] = 0.0;
        opEnv[k] = 1.0f;
    }
    op4Feedback = op2Feedback = 0.0f;

    std::fill (std::begin (modeY1), std::end (modeY1), 0.0f);
    std::fill (std::begin (modeY2), std::end (modeY2), 0.0f);
    exciteEnv = 1.0f;
    exciteLowpass = loopLowpass = 0.0f;
    shakerEnergy = 1.0f;
    writeIndex = 0;
    exciteLeft = 0;
    lineCleared = false;

    position = regionStart = regionEnd = readPosition = 0.0;
    grainStart[0] = grainStart[1] = 0.0;
    grainPhase = 0.0;
    stopAfterSample = false;
    lofiHold = 0.0f;
    lofiPhase = 1.0f;
}

void Voice::setParams (const VoiceParams& values, float newFrequency, float newDecayScale,
                       float attack, float hold, double newTempo, uint64_t valuesSerial) noexcept
{
    ParamsInputs inputs;
    inputs.serial = valuesSerial;
    // Comparing bit patterns lets a repeated NaN count as unchanged, which a float comparison
    // would not.
    std::memcpy (&inputs.frequencyBits, &newFrequency, sizeof (float));
    std::memcpy (&inputs.decayScaleBits, &newDecayScale, sizeof (float));
    std::memcpy (&inputs.attackBits, &attack, sizeof (float));
    std::memcpy (&inputs.tempoBits, &newTempo, sizeof (double));
    // start leaves lastInputs alone, so without the firstParams test a new hit with the same
    // inputs as the last would return here and miss its set-up.
    if (! firstParams && valuesSerial != 0 && inputs.serial == lastInputs.serial
        && inputs.frequencyBits == lastInputs.frequencyBits && inputs.decayScaleBits == lastInputs.decayScaleBits
        && inputs.attackBits == lastInputs.attackBits && inputs.tempoBits == lastInputs.tempoBits)
        return; // the same inputs would store the same values
    lastInputs = inputs;

    // Values from locks, macros and files reach here unchecked; nothing non-finite goes further.
    for (int i = 0; i < kNumVoiceParams; ++i)
        params[(size_t) i] = finiteOrZeroVector (values[(size_t) i]);

    // The upper limit is 21600 Hz at 48 kHz; an infinite frequency ends up there too.
    const float top = 0.45f * sampleRate;
    if (! (newFrequency >= 8.0f)) // also a NaN
        frequency = 8.0f;
    else
        frequency = std::min (newFrequency, top);

    decayScale = finiteOr (newDecayScale, 1.0f);
    tempo = std::isfinite (newTempo) ? newTempo : 120.0;

    // Level gained per sample: 10 ms at 48 kHz gives 1/480. Attacks under 0.5 ms, or not finite,
    // reach full level on the first sample, which also avoids a division by zero.
    attackStep = attack >= 0.0005f && std::isfinite (attack) ? 1.0f / (sampleRate * attack) : 1.0f;

    // Later calls stop here, so a running hold countdown is not restarted.
    if (! firstParams)
        return;
    firstParams = false;
    holdLeft = sampleRate * std::clamp (finiteOr (hold, 0.0f), 0.0f, 60.0f);

    // The set-up runs last, once the parameters, frequency and tempo it may read are stored.
    switch (model != nullptr ? model->family : ModelFamily::Analog)
    {
        case ModelFamily::Analog:
        case ModelFamily::AnalogFm:
        case ModelFamily::VirtualAnalog: beginAnalogHit(); break;
        case ModelFamily::Physical: beginPhysicalHit(); break;
        case ModelFamily::Sample: beginSampleHit(); break;
        case ModelFamily::Wavetable:
        case ModelFamily::Fm:
        case ModelFamily::Input: break;
    }
}

void Voice::forgetDecayFactors() noexcept
{
    // NaN equals nothing, so every slot misses until filled. Zeros would let a time of 0 match an
    // empty slot and return its factor of 0.
    std::fill (std::begin (decayTimes), std::end (decayTimes), std::numeric_limits<float>::quiet_NaN());
}

// Played frequency over the model's base: 220 Hz on a base of 110 gives 2. Without a model or a
// positive base it is 1.
float Voice::pitchRatio() const noexcept
{
    const float base = model != nullptr ? model->baseFreq : 0.0f;
    return base > 0.0f ? frequency / base : 1.0f;
}

void Voice::render (float* out, int count) noexcept
{
    if (! active || model == nullptr || out == nullptr)
        return;

    // A count of 100 runs as 32, 32, 32 and 4. When the voice ends in a block, the rest of out is
    // left untouched.
    while (count > 0 && active)
    {
        const int n = std::min (count, kVoiceMaxBlock);
        renderBlock (out, n);
        out += n;
        count -= n;
    }
}

void Voice::renderBlock (float* out, int count) noexcept
{
    // The engine writes into a scratch block first so that a state gone non-finite (extreme
    // parameter values) ends the voice instead of reaching the track's filter.
    float block[kVoiceMaxBlock] {};

    switch (model->family)
    {
        case ModelFamily::Analog:
        case ModelFamily::AnalogFm:
        case ModelFamily::VirtualAnalog: renderAnalog (block, count); break;
        case ModelFamily::Wavetable: renderWavetable (block, count); break;
        case ModelFamily::Fm: renderFm (block, count); break;
        case ModelFamily::Physical: renderPhysical (block, count); break;
        case ModelFamily::Sample: renderSample (block, count); break;
        case ModelFamily::Input: active = false; return; // the track mixes the input itself
        default: active = false; return;
    }

    // One bad sample drops the whole block, at most 32 samples, and out keeps what it held. A
    // voice that ended normally within the block still has its last samples added below.
    if (anyNonFinite (block, count))
    {
        active = false;
        return;
    }
    for (int i = 0; i < count; ++i)
        out[i] += block[i];
}

} // namespace bx
