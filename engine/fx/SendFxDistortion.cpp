// Distortion and crushing: overdrive, wavefolder and bitcrusher.

#include "engine/fx/SendFx.h"

#include "engine/Simd.h"
#include "model/Random.h"

#include <algorithm>
#include <cmath>

namespace bx
{
void SendFx::processDistortion (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    simd::dispatchMember<&SendFx::distortionChunk> (*this, inL, inR, outL, outR, n, p);
}

void SendFx::distortionChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;

    if (type == fxBitcrusher)
    {
        // The share of a held sample that passes per output sample. At 48 kHz p[0] = 0 gives 1, a
        // fresh value each sample without jitter; the factor 48000 / sr keeps the crushed rate the
        // same in hertz at other sample rates.
        const float step = std::pow (1.0f - 0.97f * p[0], 2.5f) * 48000.0f / sr;
        // From 65536 steps per unit down to 8, where 0.3 becomes round(2.4) / 8 = 0.25.
        const float levels = std::exp2 (16.0f - 13.0f * p[1]);
        const float jitter = 0.7f * p[3];
        const float k = onePoleCoefficient (600.0f * std::exp2 (5.0f * p[2]), sr);
        for (int s = 0; s < n; ++s)
        {
            const float r = randomDraw (seed);
            crushPhase += step * (1.0f + (2.0f * r - 1.0f) * jitter);
            if (crushPhase >= 1.0f)
            {
                // Removes all whole cycles, not just one, as a step can exceed 1 through jitter or
                // a low sample rate.
                crushPhase -= std::floor (crushPhase);
                crushHold[0] = std::round (levels * inL[s]) / levels;
                crushHold[1] = std::round (levels * inR[s]) / levels;
            }
            outL[s] = onePole (toneState[0], crushHold[0], k);
            outR[s] = onePole (toneState[1], crushHold[1], k);
        }
        return;
    }

    const bool folder = type == fxWavefolder;
    const float lowCut = onePoleCoefficient (20.0f + 800.0f * p[3] * p[3], sr);
    const float tone = onePoleCoefficient (500.0f * std::exp2 (5.3f * p[1]), sr);
    const float gain = folder ? 1.0f + 10.0f * p[0] : 1.0f + 40.0f * p[0];
    const float bias = folder ? 2.0f * (p[2] - 0.5f) : 1.2f * (p[2] - 0.5f);
    // The shaper's output for a zero input. Subtracting it below keeps silence at zero whatever
    // the bias.
    const float biasOffset = folder ? std::sin (bias) : softClipRational (bias);

    for (int s = 0; s < n; ++s)
    {
        const float in[2] = { inL[s], inR[s] };
        float out[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float x = in[ch];
            // Taking the low-passed part away leaves a high-pass, placed before the gain so that
            // bass does not dominate the shaping.
            x -= onePole (lowCutState[ch], x, lowCut);
            x *= gain;
            // The sine folds: without bias, x = 1 gives the peak of 1 and x = 2 is back at 0.
            const float y = folder ? std::sin (x * dspPi * 0.5f + bias) - biasOffset
                                   : softClipRational (x + bias) - biasOffset;
            out[ch] = onePole (toneState[ch], y, tone) * 0.6f;
        }
        outL[s] = out[0];
        outR[s] = out[1];
    }
}

} // namespace bx
