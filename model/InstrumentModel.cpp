// A model's voice parameters for one slice: its base values, one mutation of its family and
// the three macros.

#include "model/Instruments.h"

#include <algorithm>
#include <cmath>

namespace bx
{

namespace
{

// Edits the values in place, before the macros are added. Factors scale what the model already has
// and leave a zero at zero, while additions bring in a part the model may lack. freq is a factor
// on the pitch, so 0.75 lowers it by about five semitones.
void applyAnalogMutation (int mutation, bool silent, VoiceParams& p, float& freq) noexcept
{
    using namespace AnalogParam;
    // "silent" marks the noise-based models (no oscillator 1 in the model itself).
    switch (mutation)
    {
        case 1: // Deep
            freq *= 0.75f;
            p[noiseDecay] *= 1.25f;
            p[toneDecay] *= 1.3f;
            p[noiseCutoff] *= 0.8f;
            p[sweepTime] *= 1.2f;
            p[metalHighpass] *= 0.8f;
            break;
        case 2: // Tight
            p[toneDecay] *= 0.5f;
            p[noiseDecay] *= 0.5f;
            p[burstSpacing] *= 0.7f;
            p[sweepTime] *= 0.6f;
            break;
        case 3: // Hard
            p[drive] += 0.45f;
            p[click] += 0.5f;
            // The added 3 gives a sweep even to a model without one: a depth of 0 becomes 3, a
            // depth of 10 becomes 16.
            p[sweepDepth] = p[sweepDepth] * 1.3f + 3.0f;
            // Drive, click and sweep may do little for a noise-based model, so it also gets a
            // sharper and thinner noise.
            if (silent)
            {
                p[noiseResonance] += 0.2f;
                p[outputHighpass] *= 1.2f;
            }
            break;
        case 4: // Soft
            p[sweepDepth] *= 0.5f;
            p[click] = 0.0f;
            p[drive] = 0.0f;
            p[fm2To1] *= 0.5f;
            p[toneDecay] *= 0.85f;
            p[noiseCutoff] *= 0.6f;
            p[metalHighpass] *= 0.7f;
            p[noiseLevel] *= 0.75f;
            p[outputHighpass] *= 0.6f;
            // Only saw and the waves numbered above it are replaced; softer ones keep their shape.
            if (p[osc1Wave] >= float (AnalogWave::saw)) p[osc1Wave] = float (AnalogWave::triangle);
            break;
        case 5: // Dirty
            p[drive] += 0.8f;
            p[noiseResonance] += 0.25f;
            // Moves to the next wave and stops at pulse, so a pulse model keeps its wave. Hybrid
            // below wraps around instead.
            p[osc1Wave] = std::min (p[osc1Wave] + 1.0f, float (AnalogWave::pulse));
            break;
        case 6: // Cross FM
            p[fm2To1] += 2.0f;
            p[osc2Interval] += 7.02f;
            // Lifts a level of 0 to a tiny non-zero value and leaves higher levels alone.
            p[osc2Level] = std::max (0.001f, p[osc2Level]);
            p[noiseResonance] += 0.45f;
            p[noiseCutoff] *= 1.35f;
            // Without oscillator 1 there is little for the cross modulation to act on, so
            // noise-based models get oscillator 3 as well, at a fixed ratio that replaces their
            // own.
            if (silent)
            {
                p[osc3Level] += 0.4f;
                p[osc3Ratio] = 1.41f;
                p[fm3] += 2.0f;
            }
            break;
        case 7: // Metal
            p[metalLevel] += 0.35f;
            p[osc2Interval] += 6.3f;
            p[metalHighpass] *= 1.3f;
            p[fm2To1] += 0.8f;
            // Noise-based models are left out here and take their metallic part from metalLevel
            // alone.
            if (! silent) p[osc2Level] = std::max (0.3f, p[osc2Level]);
            break;
        case 8: // Noisy
            p[noiseLevel] += 0.5f;
            // The floor gives the added noise time to be heard: a decay of 0.05 would become 0.07
            // and is raised to 0.09, while 0.1 becomes 0.14.
            p[noiseDecay] = std::max (0.09f, p[noiseDecay] * 1.4f);
            break;
        case 9: // Hybrid
            p[osc3Level] += 0.5f;
            p[osc3Wave] = std::fmod (p[osc3Wave] + 1.0f, 4.0f);
            // An exact comparison works because 1.0 is exact in a float and no earlier step of
            // this mutation touches the ratio. Only a unison oscillator moves up an octave; other
            // ratios stay.
            if (p[osc3Ratio] == 1.0f) p[osc3Ratio] = 2.0f;
            p[fm3] += 0.6f;
            break;
        case 10: // Sync
            p[sync] = 1.0f;
            p[osc2Wave] = float (AnalogWave::saw);
            p[osc2Level] = std::max (0.6f, p[osc2Level]);
            p[osc2Interval] += 12.0f;
            if (silent)
            {
                p[clapBursts] += 2.0f;
                p[outputHighpass] *= 1.5f;
                p[noiseResonance] += 0.3f;
            }
            break;
        case 11: // Long
            p[toneDecay] *= 2.2f;
            p[sweepTime] *= 1.4f;
            p[noiseDecay] *= 2.0f;
            break;
        default: break;
    }
}

void applyWavetableMutation (int mutation, VoiceParams& p, float& freq) noexcept
{
    using namespace WavetableParam;
    // Mutations that pick another table work in blocks of eight: the remainder modulo 8 keeps the
    // place within a block and the added constant chooses the block, so the result stays below the
    // 128 tables of the bank.
    switch (mutation)
    {
        case 1: // Deep
            freq *= 0.75f;
            p[decay] *= 1.3f;
            p[noiseDecay] *= 1.2f;
            break;
        case 2: // Tight
            p[decay] *= 0.5f;
            p[noiseDecay] *= 0.5f;
            p[positionTime] *= 0.6f;
            p[sweepTime] *= 0.6f;
            break;
        case 3: // Fold
            p[fold] += 0.6f;
            break;
        case 4: // Soft
            p[position] *= 0.5f;
            p[fold] = 0.0f;
            p[crush] *= 0.5f;
            p[click] = 0.0f;
            p[noiseLevel] *= 0.5f;
            break;
        case 5: // Crush
            p[crush] += 0.45f;
            break;
        case 6: // Phase
            p[phaseDistortion] += 0.7f;
            break;
        case 7: // Metal
            // Table 13 has remainder 5 and becomes 29, within 24..31.
            p[table] = std::fmod (p[table], 8.0f) + 24.0f;
            p[fold] += 0.2f;
            break;
        case 8: // Noisy
            p[noiseLevel] += 0.5f;
            p[noiseDecay] *= 1.3f;
            break;
        case 9: // Glitch
            // The 3 is added before the remainder, so the place in the block changes too: table 13
            // gives 16 mod 8 = 0 and becomes 72.
            p[table] = std::fmod (p[table] + 3.0f, 8.0f) + 72.0f;
            p[crush] += 0.3f;
            p[positionAmount] += 0.4f;
            break;
        case 10: // Sync
            p[table] = std::fmod (p[table], 8.0f) + 56.0f;
            p[sweepDepth] += 7.0f;
            break;
        case 11: // Long
            p[decay] *= 2.2f;
            p[positionTime] *= 1.5f;
            p[noiseDecay] *= 2.0f;
            break;
        default: break;
    }
}

void applyFmMutation (int mutation, VoiceParams& p, float& freq) noexcept
{
    using namespace FmParam;
    switch (mutation)
    {
        case 1: // Deep
            freq *= 0.75f;
            // Relies on decay1 to decay4 being consecutive indices, as do the loops of Tight and
            // Long.
            for (int i = decay1; i <= decay4; ++i) p[(size_t) i] *= 1.3f;
            break;
        case 2: // Tight
            for (int i = decay1; i <= decay4; ++i) p[(size_t) i] *= 0.5f;
            p[noiseDecay] *= 0.5f;
            p[sweepTime] *= 0.6f;
            break;
        case 3: // Hard
            // The added 0.3 makes modulation appear where the model has none: 0 becomes 0.3 and 1
            // becomes 1.9.
            p[amount2] = p[amount2] * 1.6f + 0.3f;
            p[amount4] = p[amount4] * 1.6f + 0.3f;
            p[amount3] = p[amount3] * 1.6f + 0.3f;
            p[click] += 0.4f;
            break;
        case 4: // Soft
            p[amount2] *= 0.45f;
            p[amount3] *= 0.45f;
            p[amount4] *= 0.45f;
            p[feedback] *= 0.5f;
            p[click] = 0.0f;
            break;
        case 5: // Feedback
            p[feedback] += 0.8f;
            p[amount4] = std::max (1.2f, p[amount4]);
            break;
        case 6: // Algo +1
            // Wraps within six algorithms, so 5 goes to 0. The minimum amounts below keep
            // operators 3 and 4 active in the new routing even if the model had them at 0.
            p[algorithm] = std::fmod (p[algorithm] + 1.0f, 6.0f);
            p[amount3] = std::max (0.6f, p[amount3]);
            p[amount4] = std::max (0.9f, p[amount4]);
            p[ratio4] *= 2.0f;
            break;
        case 7: // Inharmonic
            // The factors are close to six, five and three equal-tempered semitones, which turns
            // whole-number ratios into inharmonic ones: 2 becomes 2.828. Glass, by contrast, uses
            // whole factors and keeps whole ratios whole.
            p[ratio2] *= 1.414f;
            p[ratio3] *= 1.335f;
            p[ratio4] *= 1.189f;
            break;
        case 8: // Noisy
            p[noiseLevel] += 0.45f;
            break;
        case 9: // Glass
            p[ratio2] *= 3.0f;
            p[ratio3] *= 2.0f;
            p[decay2] *= 0.6f;
            p[decay3] *= 0.6f;
            p[amount3] = std::max (0.4f, p[amount3]);
            break;
        case 10: // Algo +3
            // Jumps half way round the six algorithms: 1 goes to 4 and 4 goes back to 1.
            p[algorithm] = std::fmod (p[algorithm] + 3.0f, 6.0f);
            p[amount3] = std::max (0.6f, p[amount3]);
            p[amount4] = std::max (0.8f, p[amount4]);
            break;
        case 11: // Long
            for (int i = decay1; i <= decay4; ++i) p[(size_t) i] *= 2.2f;
            p[noiseDecay] *= 2.0f;
            break;
        default: break;
    }
}

void applyPhysicalMutation (int mutation, VoiceParams& p, float& freq) noexcept
{
    using namespace PhysicalParam;
    // The body is a whole number held in a float, so it is tested half way between values here and
    // in Next Model.
    const bool shaker = p[body] > 5.5f;
    switch (mutation)
    {
        case 1: // Deep
            freq *= 0.75f;
            p[decay] *= 1.3f;
            break;
        case 2: // Tight
            p[decay] *= 0.45f;
            p[rattleDecay] *= 0.5f;
            break;
        case 3: // Stick
            // Stick and Mallet assign the strike outright, so the model's own noise share and
            // brightness are lost; only the shaker extras scale or shift what was there.
            p[noiseShare] = 0.05f;
            p[brightness] = 0.95f;
            if (shaker)
            {
                p[modeBrightness] += 0.3f;
                p[shakerDensity] *= 1.8f;
            }
            break;
        case 4: // Mallet
            p[noiseShare] = 0.7f;
            p[brightness] = 0.3f;
            p[exciteDecay] = 0.02f;
            if (shaker)
            {
                p[shakerDensity] *= 0.45f;
                p[modeBrightness] -= 0.3f;
                p[decay] *= 1.6f;
            }
            break;
        case 5: // Rattle
            p[rattleLevel] += 0.35f;
            p[inharmonicity] += 0.4f;
            break;
        case 6: // Next Model: membrane..bell cycle, string and tube swap, the shaker only retunes
            // 0, 1 and 2 move up by one and 3 returns to 0. Bodies 4 and 5 swap, and the shaker,
            // which has no partner, becomes lower and sparser.
            if (p[body] < 3.5f)
                p[body] = std::fmod (p[body] + 1.0f, 4.0f);
            else if (p[body] < 5.5f)
                p[body] = p[body] < 4.5f ? float (PhysicalBody::tube) : float (PhysicalBody::string);
            else
            {
                freq *= 0.6f;
                p[shakerDensity] *= 0.5f;
            }
            break;
        case 7: // Metallic
            p[material] *= 0.4f;
            p[modeBrightness] += 0.3f;
            p[inharmonicity] += 0.5f;
            break;
        case 8: // Wires
            p[rattleLevel] += 0.5f;
            p[rattleDecay] *= 1.3f;
            break;
        case 9: // Sparse
            p[inharmonicity] += 0.3f;
            p[shakerDensity] *= 0.4f;
            p[modes] = 3.0f;
            // The cap holds material at 1: 0.9 would become 1.15 and ends at 1.0, while 0.5
            // becomes 0.75.
            p[material] = std::min (p[material] + 0.25f, 1.0f);
            p[brightness] *= 0.45f;
            break;
        case 10: // Edge Hit
            p[modeBrightness] += 0.25f;
            p[brightness] += 0.2f;
            p[strike] = 0.08f;
            break;
        case 11: // Long
            p[decay] *= 2.4f;
            p[rattleDecay] *= 1.8f;
            break;
        default: break;
    }
}

void applySampleMutation (int mutation, bool stretch, VoiceParams& p, float& freq) noexcept
{
    using namespace SampleParam;
    switch (mutation)
    {
        case 1: // Deep
            freq *= 0.75f;
            break;
        case 2: // Tight
            // An absolute value, unlike Long, which multiplies the decay the model came with.
            p[decay] = 0.25f;
            break;
        case 3: // Hot
            p[drive] = 0.7f;
            break;
        case 4: // High
            freq *= 1.5f;
            break;
        case 5: // Lo-Fi
            p[lofi] += 0.62f;
            break;
        case 6: // Reverse
            p[reverse] = 1.0f;
            break;
        case 7: // Half Speed
            // Stretch models shift their own speed value and leave the pitch factor alone; for the
            // others speed and pitch are tied, so halving the factor also drops the sound an
            // octave.
            if (stretch) p[speed] -= 1.0f;
            else freq *= 0.5f;
            break;
        case 8: // Double Speed
            if (stretch) p[speed] += 1.0f;
            else freq *= 2.0f;
            break;
        case 9: // Crushed
            p[lofi] += 0.8f;
            p[drive] = 0.4f;
            break;
        case 10: // Loop
            // Works in opposite directions: on for ordinary sample models, off for stretch models.
            p[loop] = stretch ? 0.0f : 1.0f;
            break;
        case 11: // Long
            if (stretch)
            {
                p[grain] += 0.6f;
                freq *= 0.84f;
            }
            else p[decay] *= 4.0f;
            break;
        default: break;
    }
}

void applyInputMutation (int mutation, VoiceParams& p) noexcept
{
    using namespace InputParam;
    // Indexed directly by the mutation. Entry 0 is a placeholder, since mutation 0 returns before
    // the lookup; mutation 6 gives 0.3.
    static constexpr float gateTimes[kNumMutations] = {
        0.0f, 0.03f, 0.06f, 0.1f, 0.15f, 0.22f, 0.3f, 0.45f, 0.6f, 0.9f, 1.4f, 2.5f
    };
    if (mutation < 1 || mutation >= kNumMutations)
        return;
    p[gate] = 1.0f;
    p[gateTime] = gateTimes[mutation];
}

} // namespace

// Expects values to hold the model's base parameters and freqFactor to be set already, since it
// only modifies them. Numbers above the last mutation change nothing: the switches ignore them and
// the input family checks its range.
void InstrumentModel::applyMutation (int mutation, VoiceParams& values, float& freqFactor) const noexcept
{
    if (mutation < 1)
        return;

    switch (family)
    {
        case ModelFamily::Analog:
        case ModelFamily::AnalogFm:
        case ModelFamily::VirtualAnalog:
            // The three families share the AnalogParam layout. Whether a model is noise-based is
            // read from its own params, not from values, so the answer does not depend on edits
            // made to the copy.
            applyAnalogMutation (mutation, params[AnalogParam::osc1Level] <= 0.0f, values, freqFactor);
            break;
        case ModelFamily::Wavetable: applyWavetableMutation (mutation, values, freqFactor); break;
        case ModelFamily::Fm: applyFmMutation (mutation, values, freqFactor); break;
        case ModelFamily::Physical: applyPhysicalMutation (mutation, values, freqFactor); break;
        case ModelFamily::Sample:
            applySampleMutation (mutation, params[SampleParam::mode] > 1.5f, values, freqFactor);
            break;
        case ModelFamily::Input: applyInputMutation (mutation, values); break;
        default: break;
    }
}

// The order is base, mutation, macros. Because macros come last, a mutation does not scale their
// reach: a base of 0.4 halved to 0.2 still gets the full +0.05 from a macro offset of 0.25 with
// amount 0.2. The sums are not limited here.
void InstrumentModel::buildVoiceParams (int mutation, float macroA, float macroB, float macroC,
                                        VoiceParams& values, float& freqFactor) const noexcept
{
    // Starting from a fresh copy keeps the model unchanged and stops mutations and macros from
    // piling up over repeated calls.
    values = params;
    freqFactor = 1.0f;

    // Out-of-range numbers go to the nearest end: -3 means no mutation and 15 becomes 11, the last
    // one.
    applyMutation (std::clamp (mutation, 0, kNumMutations - 1), values, freqFactor);

    const float macroValues[kNumMacros] = { macroA, macroB, macroC };
    for (int m = 0; m < kNumMacros; ++m)
    {
        const auto& slot = macros[(size_t) m];
        // A bipolar macro is neutral at 0.5, so 0.75 adds a quarter of the amount and 0.25
        // subtracts it. A unipolar one is neutral at 0 and only pushes in the direction of its
        // amount.
        const float value = slot.unipolar ? macroValues[m] : macroValues[m] - 0.5f;

        // A negative target marks an unused slot. Several macros may share a target, in which case
        // their contributions add up.
        if (slot.target1 >= 0 && slot.target1 < kNumVoiceParams)
            values[(size_t) slot.target1] += value * slot.amount1;
        if (slot.target2 >= 0 && slot.target2 < kNumVoiceParams)
            values[(size_t) slot.target2] += value * slot.amount2;
    }
}

} // namespace bx
