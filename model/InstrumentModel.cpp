// A model's voice parameters for one slice: its base values, one mutation of its family and
// the three macros.

#include "model/Instruments.h"

#include <algorithm>
#include <cmath>

namespace bx
{

namespace
{

void applyAnalogMutation(int mutation, bool silent, VoiceParams& p, float& freq) noexcept
{
    // "silent" marks the noise-based models (no oscillator 1 in the model itself).
    switch (mutation)
    {
        case 1: // Deep
            freq *= 0.75f; p[22] *= 1.25f; p[21] *= 1.3f; p[12] *= 0.8f; p[19] *= 1.2f; p[9] *= 0.8f;
            break;
        case 2: // Tight
            p[21] *= 0.5f; p[22] *= 0.5f; p[24] *= 0.7f; p[19] *= 0.6f;
            break;
        case 3: // Hard
            p[25] += 0.45f; p[20] += 0.5f; p[18] = p[18] * 1.3f + 3.0f;
            if (silent) { p[13] += 0.2f; p[28] *= 1.2f; }
            break;
        case 4: // Soft
            p[18] *= 0.5f; p[20] = 0.0f; p[25] = 0.0f; p[7] *= 0.5f; p[21] *= 0.85f;
            p[12] *= 0.6f; p[9] *= 0.7f; p[10] *= 0.75f; p[28] *= 0.6f;
            if (p[0] >= 2.0f) p[0] = 1.0f;
            break;
        case 5: // Dirty
            p[25] += 0.8f; p[13] += 0.25f; p[0] = std::min(p[0] + 1.0f, 3.0f);
            break;
        case 6: // Cross FM
            p[7] += 2.0f; p[4] += 7.02f; p[3] = std::max(0.001f, p[3]); p[13] += 0.45f; p[12] *= 1.35f;
            if (silent) { p[14] += 0.4f; p[16] = 1.41f; p[17] += 2.0f; }
            break;
        case 7: // Metal
            p[8] += 0.35f; p[4] += 6.3f; p[9] *= 1.3f; p[7] += 0.8f;
            if (! silent) p[3] = std::max(0.3f, p[3]);
            break;
        case 8: // Noisy
            p[10] += 0.5f; p[22] = std::max(0.09f, p[22] * 1.4f);
            break;
        case 9: // Hybrid
            p[14] += 0.5f; p[15] = std::fmod(p[15] + 1.0f, 4.0f);
            if (p[16] == 1.0f) p[16] = 2.0f;
            p[17] += 0.6f;
            break;
        case 10: // Sync
            p[6] = 1.0f; p[2] = 2.0f; p[3] = std::max(0.6f, p[3]); p[4] += 12.0f;
            if (silent) { p[23] += 2.0f; p[28] *= 1.5f; p[13] += 0.3f; }
            break;
        case 11: // Long
            p[21] *= 2.2f; p[19] *= 1.4f; p[22] *= 2.0f;
            break;
        default: break;
    }
}

void applyWavetableMutation(int mutation, VoiceParams& p, float& freq) noexcept
{
    switch (mutation)
    {
        case 1: freq *= 0.75f; p[6] *= 1.3f; p[9] *= 1.2f; break;                 // Deep
        case 2: p[6] *= 0.5f; p[9] *= 0.5f; p[3] *= 0.6f; p[5] *= 0.6f; break;     // Tight
        case 3: p[11] += 0.6f; break;                                              // Fold
        case 4: p[1] *= 0.5f; p[11] = 0.0f; p[13] *= 0.5f; p[15] = 0.0f; p[8] *= 0.5f; break; // Soft
        case 5: p[13] += 0.45f; break;                                             // Crush
        case 6: p[14] += 0.7f; break;                                              // Phase
        case 7: p[0] = std::fmod(p[0], 8.0f) + 24.0f; p[11] += 0.2f; break;        // Metal
        case 8: p[8] += 0.5f; p[9] *= 1.3f; break;                                 // Noisy
        case 9: p[0] = std::fmod(p[0] + 3.0f, 8.0f) + 72.0f; p[13] += 0.3f; p[2] += 0.4f; break; // Glitch
        case 10: p[0] = std::fmod(p[0], 8.0f) + 56.0f; p[4] += 7.0f; break;        // Sync
        case 11: p[6] *= 2.2f; p[3] *= 1.5f; p[9] *= 2.0f; break;                  // Long
        default: break;
    }
}

void applyFmMutation(int mutation, VoiceParams& p, float& freq) noexcept
{
    switch (mutation)
    {
        case 1: // Deep
            freq *= 0.75f;
            for (int i = 9; i <= 12; ++i) p[(size_t) i] *= 1.3f;
            break;
        case 2: // Tight
            for (int i = 9; i <= 12; ++i) p[(size_t) i] *= 0.5f;
            p[17] *= 0.5f; p[15] *= 0.6f;
            break;
        case 3: // Hard
            p[6] = p[6] * 1.6f + 0.3f; p[8] = p[8] * 1.6f + 0.3f; p[7] = p[7] * 1.6f + 0.3f; p[19] += 0.4f;
            break;
        case 4: // Soft
            p[6] *= 0.45f; p[7] *= 0.45f; p[8] *= 0.45f; p[13] *= 0.5f; p[19] = 0.0f;
            break;
        case 5: // Feedback
            p[13] += 0.8f; p[8] = std::max(1.2f, p[8]);
            break;
        case 6: // Algo +1
            p[0] = std::fmod(p[0] + 1.0f, 6.0f); p[7] = std::max(0.6f, p[7]); p[8] = std::max(0.9f, p[8]); p[4] *= 2.0f;
            break;
        case 7: // Inharmonic
            p[2] *= 1.414f; p[3] *= 1.335f; p[4] *= 1.189f;
            break;
        case 8: // Noisy
            p[16] += 0.45f;
            break;
        case 9: // Glass
            p[2] *= 3.0f; p[3] *= 2.0f; p[10] *= 0.6f; p[11] *= 0.6f; p[7] = std::max(0.4f, p[7]);
            break;
        case 10: // Algo +3
            p[0] = std::fmod(p[0] + 3.0f, 6.0f); p[7] = std::max(0.6f, p[7]); p[8] = std::max(0.8f, p[8]);
            break;
        case 11: // Long
            for (int i = 9; i <= 12; ++i) p[(size_t) i] *= 2.2f;
            p[17] *= 2.0f;
            break;
        default: break;
    }
}

void applyPhysicalMutation(int mutation, VoiceParams& p, float& freq) noexcept
{
    const bool shaker = p[0] > 5.5f;
    switch (mutation)
    {
        case 1: freq *= 0.75f; p[7] *= 1.3f; break; // Deep
        case 2: p[7] *= 0.45f; p[11] *= 0.5f; break; // Tight
        case 3: // Stick
            p[3] = 0.05f; p[4] = 0.95f;
            if (shaker) { p[14] += 0.3f; p[15] *= 1.8f; }
            break;
        case 4: // Mallet
            p[3] = 0.7f; p[4] = 0.3f; p[5] = 0.02f;
            if (shaker) { p[15] *= 0.45f; p[14] -= 0.3f; p[7] *= 1.6f; }
            break;
        case 5: p[10] += 0.35f; p[2] += 0.4f; break; // Rattle
        case 6: // Next Model: membrane..bell cycle, string and tube swap, the shaker only retunes
            if (p[0] < 3.5f)
                p[0] = std::fmod(p[0] + 1.0f, 4.0f);
            else if (p[0] < 5.5f)
                p[0] = p[0] < 4.5f ? 5.0f : 4.0f;
            else
            {
                freq *= 0.6f; p[15] *= 0.5f;
            }
            break;
        case 7: p[1] *= 0.4f; p[14] += 0.3f; p[2] += 0.5f; break; // Metallic
        case 8: p[10] += 0.5f; p[11] *= 1.3f; break; // Wires
        case 9: // Sparse
            p[2] += 0.3f; p[15] *= 0.4f; p[13] = 3.0f; p[1] = std::min(p[1] + 0.25f, 1.0f); p[4] *= 0.45f;
            break;
        case 10: p[14] += 0.25f; p[4] += 0.2f; p[6] = 0.08f; break; // Edge Hit
        case 11: p[7] *= 2.4f; p[11] *= 1.8f; break; // Long
        default: break;
    }
}

void applySampleMutation(int mutation, bool stretch, VoiceParams& p, float& freq) noexcept
{
    switch (mutation)
    {
        case 1: freq *= 0.75f; break;                    // Deep
        case 2: p[12] = 0.25f; break;                    // Tight
        case 3: p[13] = 0.7f; break;                     // Hot
        case 4: freq *= 1.5f; break;                     // High
        case 5: p[11] += 0.62f; break;                   // Lo-Fi
        case 6: p[3] = 1.0f; break;                      // Reverse
        case 7: if (stretch) p[6] -= 1.0f; else freq *= 0.5f; break; // Half Speed
        case 8: if (stretch) p[6] += 1.0f; else freq *= 2.0f; break; // Double Speed
        case 9: p[11] += 0.8f; p[13] = 0.4f; break;      // Crushed
        case 10: p[8] = stretch ? 0.0f : 1.0f; break;    // Loop
        case 11: // Long
            if (stretch) { p[7] += 0.6f; freq *= 0.84f; }
            else p[12] *= 4.0f;
            break;
        default: break;
    }
}

void applyInputMutation(int mutation, VoiceParams& p) noexcept
{
    static constexpr float gateTimes[kNumMutations] = {
        0.0f, 0.03f, 0.06f, 0.1f, 0.15f, 0.22f, 0.3f, 0.45f, 0.6f, 0.9f, 1.4f, 2.5f
    };
    if (mutation < 1 || mutation >= kNumMutations)
        return;
    p[0] = 1.0f;
    p[1] = gateTimes[mutation];
}

} // namespace

void InstrumentModel::applyMutation(int mutation, VoiceParams& values, float& freqFactor) const noexcept
{
    if (mutation < 1)
        return;

    switch (family)
    {
        case ModelFamily::Analog:
        case ModelFamily::AnalogFm:
        case ModelFamily::VirtualAnalog:
            applyAnalogMutation(mutation, params[1] <= 0.0f, values, freqFactor);
            break;
        case ModelFamily::Wavetable: applyWavetableMutation(mutation, values, freqFactor); break;
        case ModelFamily::Fm:        applyFmMutation(mutation, values, freqFactor); break;
        case ModelFamily::Physical:  applyPhysicalMutation(mutation, values, freqFactor); break;
        case ModelFamily::Sample:    applySampleMutation(mutation, params[0] > 1.5f, values, freqFactor); break;
        case ModelFamily::Input:     applyInputMutation(mutation, values); break;
        default: break;
    }
}

void InstrumentModel::buildVoiceParams(int mutation, float macroA, float macroB, float macroC,
                                       VoiceParams& values, float& freqFactor) const noexcept
{
    values = params;
    freqFactor = 1.0f;

    applyMutation(std::clamp(mutation, 0, kNumMutations - 1), values, freqFactor);

    const float macroValues[kNumMacros] = { macroA, macroB, macroC };
    for (int m = 0; m < kNumMacros; ++m)
    {
        const auto& slot = macros[(size_t) m];
        const float value = slot.unipolar ? macroValues[m] : macroValues[m] - 0.5f;

        if (slot.target1 >= 0 && slot.target1 < kNumVoiceParams)
            values[(size_t) slot.target1] += value * slot.amount1;
        if (slot.target2 >= 0 && slot.target2 < kNumVoiceParams)
            values[(size_t) slot.target2] += value * slot.amount2;
    }
}

} // namespace bx
