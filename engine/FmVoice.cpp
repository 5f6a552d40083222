// The FM engine: four sine operators in one of six algorithms, operator 4 always with feedback
// (operator 2 too in the stacked algorithms), a pitch sweep, highpassed noise and a click.

#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
// sin(2 pi t) for an argument t in cycles, within 1e-5 of std::sin (below -100 dB). The operators
// chain up to four of these per sample, so their latency is most of the engine's cost: t is
// reduced to -0.5 .. 0.5 without branches, and the sine there is t (1 - 4t^2) times a short even
// minimax polynomial, which needs no folding to a quarter cycle.
inline float sineOfCycles (float t) noexcept
{
    if (! (std::fabs (t) < 4.0e6f))
        return std::sin (t * 6.28318531f);
    // Adding and taking away 1.5 x 2^23 rounds to the nearest whole cycle.
    constexpr float roundingShift = 12582912.0f;
    t -= (t + roundingShift) - roundingShift;
    const float z = t * t;
    const float z2 = z * z;
    const float q = (6.28304228f - 16.1981846f * z) + z2 * (16.5597189f - 8.15229172f * z);
    return (t - 4.0f * t * z) * q;
}

} // namespace

void Voice::renderFm (float* out, int count) noexcept
{
    const VoiceParams& p = params;

    const int algorithm = int (std::clamp (std::nearbyint (p[0]), 0.0f, 5.0f));
    float ratios[4];
    for (int k = 0; k < 4; ++k)
        ratios[k] = std::clamp (p[(size_t) (1 + k)], 0.1f, 32.0f);

    // Each amount is an index while its operator modulates, a level (up to 1) while it is heard.
    const float amount1 = std::clamp (p[5], 0.0f, 12.0f);
    const float index2 = std::clamp (p[6], 0.0f, 12.0f);
    const float index3 = std::clamp (p[7], 0.0f, 12.0f);
    const float index4 = std::clamp (p[8], 0.0f, 12.0f);
    const float level1 = std::min (amount1, 1.0f);
    const float level2 = std::min (index2, 1.0f);
    const float level3 = std::min (index3, 1.0f);
    const float level4 = std::min (index4, 1.0f);

    float opFactors[4];
    for (int k = 0; k < 4; ++k)
        opFactors[k] = decayFactor (p[(size_t) (9 + k)] * decayScale);
    const float pitchFactor = decayFactor (p[15]);
    const float noiseFactor = decayFactor (p[17] * decayScale);
    const float clickFactor = decayFactor (0.004f);

    // The operators run in cycles: indexes and feedback are given in radians.
    constexpr float cyclesPerRadian = 0.159154943f;
    const float turns2 = index2 * cyclesPerRadian;
    const float turns3 = index3 * cyclesPerRadian;
    const float turns4 = index4 * cyclesPerRadian;
    const float feedback = std::clamp (p[13], 0.0f, 2.0f) * 1.4f * cyclesPerRadian;
    const float sweep = p[14];
    const float noise = std::clamp (p[16], 0.0f, 2.0f);
    const float click = std::max (p[19], 0.0f);

    if (noise > 0.0f)
        svfCoefficients (noiseFilter, std::max (p[18], 100.0f) * pitchRatio(), 0.1f, sampleRate);

    const double perSample = 1.0 / double (sampleRate);

    // First everything that does not depend on the operators' outputs, then the operator chain
    // on its own: the chain is a long run of dependent sines, and keeping it free of other work
    // lets consecutive samples overlap.
    float gainOf[kVoiceMaxBlock];
    float addOf[kVoiceMaxBlock]; // click and noise
    float cycleOf[4][kVoiceMaxBlock];
    float envOf[4][kVoiceMaxBlock];
    double increments[4];
    for (int k = 0; k < 4; ++k)
        increments[k] = double (ratios[k] * frequency) * perSample;
    int n = 0;
    for (; n < count; ++n)
    {
        gainOf[n] = nextEnvelope();
        if (! active)
            break;

        if (sweep != 0.0f)
        {
            const float f = frequency * std::exp2 (sweep * pitchEnv / 12.0f);
            for (int k = 0; k < 4; ++k)
                increments[k] = double (ratios[k] * f) * perSample;
        }
        for (int k = 0; k < 4; ++k)
        {
            double& phase = opPhases[k];
            phase += increments[k];
            if (phase >= 1.0)
                phase -= std::floor (phase);
            cycleOf[k][n] = float (phase);
            envOf[k][n] = opEnv[k];
        }

        float extra = click * clickEnv;
        if (noise > 0.0f)
            extra += svfTick (noiseFilter, nextRandom()).hp * noise * noiseEnv;
        addOf[n] = extra;

        pitchEnv *= pitchFactor;
        clickEnv *= clickFactor;
        if (envStage == 2)
        {
            for (int k = 0; k < 4; ++k)
                opEnv[k] *= opFactors[k];
            noiseEnv *= noiseFactor;
        }
    }

    float fb4 = op4Feedback;
    float fb2 = op2Feedback;
    for (int i = 0; i < n; ++i)
    {
        const float c1 = cycleOf[0][i];
        const float c2 = cycleOf[1][i];
        const float c3 = cycleOf[2][i];
        const float c4 = cycleOf[3][i];
        const float e1 = envOf[0][i];
        const float e2 = envOf[1][i];
        const float e3 = envOf[2][i];
        const float e4 = envOf[3][i];
        // Index times envelope, ready before the operator output they scale.
        const float depth2 = turns2 * e2;
        const float depth3 = turns3 * e3;

        const float o4 = sineOfCycles (fb4 * feedback + c4);
        fb4 = (e4 * o4 + fb4) * 0.5f;
        const float m4 = o4 * (turns4 * e4);

        // In the stacked algorithms operator 2 reads its feedback from before this sample.
        float v = 0.0f;
        switch (algorithm)
        {
            case 0: // 4 -> 3 -> 2 -> 1
            {
                const float o3 = sineOfCycles (c3 + m4);
                const float o2 = sineOfCycles (o3 * depth3 + c2 + fb2 * feedback);
                fb2 = (e2 * o2 + fb2) * 0.5f;
                v = sineOfCycles (o2 * depth2 + c1) * level1 * e1;
                break;
            }
            case 1: // 3 and 4 -> 2 -> 1
            {
                const float o3 = sineOfCycles (c3);
                const float o2 = sineOfCycles (o3 * depth3 + c2 + m4 + fb2 * feedback);
                fb2 = (e2 * o2 + fb2) * 0.5f;
                v = sineOfCycles (o2 * depth2 + c1) * level1 * e1;
                break;
            }
            case 2: // 4 -> 3; 3 and 2 -> 1
            {
                const float o2 = sineOfCycles (fb2 * feedback + c2);
                fb2 = (e2 * o2 + fb2) * 0.5f;
                const float o3 = sineOfCycles (c3 + m4);
                v = sineOfCycles (o3 * depth3 + o2 * depth2 + c1) * level1 * e1;
                break;
            }
            case 3: // 2 -> 1 and 4 -> 3, two carriers
            {
                const float o2 = sineOfCycles (fb2 * feedback + c2);
                fb2 = (e2 * o2 + fb2) * 0.5f;
                const float o1 = sineOfCycles (o2 * depth2 + c1);
                const float o3 = sineOfCycles (c3 + m4);
                v = o1 * level1 * e1 + o3 * level3 * e3;
                break;
            }
            case 4: // 4 -> 1, 2 and 3, three carriers
            {
                const float o3 = sineOfCycles (c3 + m4);
                const float o2 = sineOfCycles (c2 + m4);
                const float o1 = sineOfCycles (c1 + m4);
                v = (o3 * level3 * e3 + o2 * level2 * e2) * 0.5f + o1 * level1 * e1;
                break;
            }
            default: // four carriers
                v = (sineOfCycles (c3) * level3 * e3 + sineOfCycles (c2) * level2 * e2 + o4 * level4 * e4) * 0.5f
                    + sineOfCycles (c1) * level1 * e1;
                break;
        }

        out[i] += (addOf[i] + v) * gainOf[i];
    }
    op4Feedback = fb4;
    op2Feedback = fb2;

    if (! active)
        return;

    flushTiny (pitchEnv);
    flushTiny (clickEnv);
    flushTiny (noiseEnv);
    for (float& env : opEnv)
        flushTiny (env);

    if (envStage != 2)
        return;

    // Only what is heard keeps the voice alive: a modulator ringing on adds nothing once its
    // carriers have gone.
    float carriers = level1 * opEnv[0];
    if (noise > 0.0f)
        carriers += noiseEnv;
    if (algorithm >= 3)
        carriers += level3 * opEnv[2];
    if (algorithm >= 4)
        carriers += level2 * opEnv[1];
    if (algorithm == 5)
        carriers += level4 * opEnv[3];
    if (carriers < 0.0001f)
        active = false;
}

} // namespace bx
