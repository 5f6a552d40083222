// The FM engine: four sine operators in one of six algorithms, operator 4 always with feedback
// (operator 2 too in the stacked algorithms), a pitch sweep, highpassed noise and a click.

#include "engine/Voice.h"

#include "engine/Simd.h"
#include "model/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bx
{
namespace
{
// sin(2 pi t) for an argument t in cycles, within 1e-5 of std::sin (below -100 dB). The operators
// chain up to four of these per sample, so their latency is most of the engine's cost: t is
// reduced to -0.5 .. 0.5 without branches, and the sine there is t (1 - 4t^2) times a short even
// minimax polynomial, which needs no folding to a quarter cycle. Every argument the engine passes
// is far inside the range where the reduction is exact (a few cycles at most, or not a number).
inline float sineOfCycles (float t) noexcept
{
    // Adding and taking away 1.5 x 2^23 rounds to the nearest whole cycle.
    constexpr float roundingShift = 12582912.0f;
    t -= (t + roundingShift) - roundingShift;
    const float z = t * t;
    const float z2 = z * z;
    const float q = (6.28304228f - 16.1981846f * z) + z2 * (16.5597189f - 8.15229172f * z);
    return (t - 4.0f * t * z) * q;
}

constexpr int kOperators = 4;

// One block of the engine: everything per sample that the operators read or produce.
struct FmBlock
{
    double increment[kOperators][kVoiceMaxBlock];
    float cycle[kOperators][kVoiceMaxBlock]; // phases as the operators read them
    float env[kOperators][kVoiceMaxBlock];
    float depth[kOperators][kVoiceMaxBlock]; // index (in cycles) times envelope; none for operator 1
    float noiseEnv[kVoiceMaxBlock];
    float extra[kVoiceMaxBlock]; // click and noise
    float out4[kVoiceMaxBlock];
    float mod4[kVoiceMaxBlock];
    float out2[kVoiceMaxBlock];
    float value[kVoiceMaxBlock];
};

// The four operators' phases, advanced one sample at a time while every increment is below 1:
// each phase then has at most 1 to drop, which is done without a branch (at high ratios the
// phases wrap every few samples, too irregularly for a branch to be predicted).
struct PhaseStepper
{
#if defined(__SSE2__)
    __m128d low, high; // phases 0, 1 and 2, 3

    explicit PhaseStepper (const double* phases) noexcept
        : low (_mm_loadu_pd (phases)), high (_mm_loadu_pd (phases + 2))
    {
    }

    void step (FmBlock& b, int i) noexcept
    {
        const __m128d one = _mm_set1_pd (1.0);
        low = _mm_add_pd (low, _mm_set_pd (b.increment[1][i], b.increment[0][i]));
        high = _mm_add_pd (high, _mm_set_pd (b.increment[3][i], b.increment[2][i]));
        low = _mm_sub_pd (low, _mm_and_pd (_mm_cmpge_pd (low, one), one));
        high = _mm_sub_pd (high, _mm_and_pd (_mm_cmpge_pd (high, one), one));
        const __m128 lowCycles = _mm_cvtpd_ps (low);
        const __m128 highCycles = _mm_cvtpd_ps (high);
        b.cycle[0][i] = _mm_cvtss_f32 (lowCycles);
        b.cycle[1][i] = _mm_cvtss_f32 (_mm_shuffle_ps (lowCycles, lowCycles, 1));
        b.cycle[2][i] = _mm_cvtss_f32 (highCycles);
        b.cycle[3][i] = _mm_cvtss_f32 (_mm_shuffle_ps (highCycles, highCycles, 1));
    }

    void store (double* phases) const noexcept
    {
        _mm_storeu_pd (phases, low);
        _mm_storeu_pd (phases + 2, high);
    }
#else
    double phase[kOperators];

    explicit PhaseStepper (const double* phases) noexcept { std::copy (phases, phases + kOperators, phase); }

    void step (FmBlock& b, int i) noexcept
    {
        for (int k = 0; k < kOperators; ++k)
        {
            phase[k] += b.increment[k][i];
            phase[k] -= phase[k] >= 1.0 ? 1.0 : 0.0;
            b.cycle[k][i] = float (phase[k]);
        }
    }

    void store (double* phases) const noexcept { std::copy (phase, phase + kOperators, phases); }
#endif
};

// Feedback in cycles, carrier levels, noise level.
struct FmAmounts
{
    float feedback;
    float level1, level2, level3, level4;
    float noise;
};

// The state the serial loop carries from sample to sample.
struct FmState
{
    double* phases;
    float& op4Feedback;
    float& op2Feedback;
    SvfState& noiseFilter;
    uint32_t& noiseState;
};

// The operators of one algorithm over n samples. Only the feedback loops are serial: operator 4
// always, operator 2 in algorithms 0 to 3, with what feeds operator 2 within the sample. They run
// sample by sample, together with the other recurrences (the noise filter and mostly the
// phases), so that their chains overlap; every other operator runs over the whole block
// afterwards, where its sines vectorise. With stepPhases clear the phases are already in b.cycle.
//
// A feedback state is kept as twice its value, s = e o + fb, so that the halving is off the
// loop's critical path: fb x feedback = s x (feedback / 2) and the next fb = s / 2, exactly.
template <int algorithm>
void runOperators (FmBlock& b, const FmAmounts& a, FmState& state, bool stepPhases, int n) noexcept
{
    constexpr bool feedback2 = algorithm <= 3;
    // Algorithm 0 has three sines in the loop, and algorithm 1 reads its unmodulated operator 3
    // over the whole block first: there the phases run on their own before the loop.
    constexpr bool phasesFirst = algorithm <= 1;

    PhaseStepper phases (state.phases);
    if (stepPhases && phasesFirst)
        for (int i = 0; i < n; ++i)
            phases.step (b, i);

    float unmodulated3[kVoiceMaxBlock];
    if constexpr (algorithm == 1)
        for (int i = 0; i < n; ++i)
            unmodulated3[i] = sineOfCycles (b.cycle[2][i]);

    const float halfFeedback = a.feedback * 0.5f;
    float s4 = state.op4Feedback * 2.0f;
    float s2 = state.op2Feedback * 2.0f;
    SvfState svf = state.noiseFilter;
    uint32_t random = state.noiseState;
    for (int i = 0; i < n; ++i)
    {
        if (stepPhases && ! phasesFirst)
            phases.step (b, i);
        if (a.noise > 0.0f)
            b.extra[i] += svfTick (svf, randomDraw (random) * 2.0f - 1.0f).hp * a.noise * b.noiseEnv[i];

        const float c2 = b.cycle[1][i];
        const float c3 = b.cycle[2][i];
        const float o4 = sineOfCycles (s4 * halfFeedback + b.cycle[3][i]);
        s4 = b.env[3][i] * o4 + s4 * 0.5f;
        const float m4 = o4 * b.depth[3][i];
        b.out4[i] = o4;
        b.mod4[i] = m4;

        // In the stacked algorithms operator 2 reads its feedback from before this sample.
        float o2 = 0.0f;
        if constexpr (algorithm == 0) // 4 -> 3 -> 2 -> 1
            o2 = sineOfCycles (sineOfCycles (c3 + m4) * b.depth[2][i] + c2 + s2 * halfFeedback);
        else if constexpr (algorithm == 1) // 3 and 4 -> 2 -> 1
            o2 = sineOfCycles (unmodulated3[i] * b.depth[2][i] + c2 + m4 + s2 * halfFeedback);
        else if constexpr (feedback2) // operator 2 modulated only by itself
            o2 = sineOfCycles (s2 * halfFeedback + c2);
        if constexpr (feedback2)
        {
            s2 = b.env[1][i] * o2 + s2 * 0.5f;
            b.out2[i] = o2;
        }
    }
    if (stepPhases)
        phases.store (state.phases);
    state.op4Feedback = s4 * 0.5f;
    if constexpr (feedback2)
        state.op2Feedback = s2 * 0.5f;
    if (a.noise > 0.0f)
    {
        state.noiseFilter = svf;
        state.noiseState = random;
    }

    const float* c1 = b.cycle[0];
    const float* c2 = b.cycle[1];
    const float* c3 = b.cycle[2];
    const float* e1 = b.env[0];
    const float* e2 = b.env[1];
    const float* e3 = b.env[2];
    const float* e4 = b.env[3];
    float* v = b.value;
    if constexpr (algorithm <= 1)
        for (int i = 0; i < n; ++i)
            v[i] = sineOfCycles (b.out2[i] * b.depth[1][i] + c1[i]) * a.level1 * e1[i];
    else if constexpr (algorithm == 2) // 4 -> 3; 3 and 2 -> 1
        for (int i = 0; i < n; ++i)
        {
            const float o3 = sineOfCycles (c3[i] + b.mod4[i]);
            v[i] = sineOfCycles (o3 * b.depth[2][i] + b.out2[i] * b.depth[1][i] + c1[i]) * a.level1 * e1[i];
        }
    else if constexpr (algorithm == 3) // 2 -> 1 and 4 -> 3, two carriers
        for (int i = 0; i < n; ++i)
        {
            const float o1 = sineOfCycles (b.out2[i] * b.depth[1][i] + c1[i]);
            const float o3 = sineOfCycles (c3[i] + b.mod4[i]);
            v[i] = o1 * a.level1 * e1[i] + o3 * a.level3 * e3[i];
        }
    else if constexpr (algorithm == 4) // 4 -> 1, 2 and 3, three carriers
        for (int i = 0; i < n; ++i)
        {
            const float o3 = sineOfCycles (c3[i] + b.mod4[i]);
            const float o2 = sineOfCycles (c2[i] + b.mod4[i]);
            const float o1 = sineOfCycles (c1[i] + b.mod4[i]);
            v[i] = (o3 * a.level3 * e3[i] + o2 * a.level2 * e2[i]) * 0.5f + o1 * a.level1 * e1[i];
        }
    else // four carriers
        for (int i = 0; i < n; ++i)
            v[i] = (sineOfCycles (c3[i]) * a.level3 * e3[i] + sineOfCycles (c2[i]) * a.level2 * e2[i]
                    + b.out4[i] * a.level4 * e4[i])
                       * 0.5f
                   + sineOfCycles (c1[i]) * a.level1 * e1[i];
}
} // namespace

void Voice::renderFm (float* out, int count) noexcept
{
    simd::dispatchMember<&Voice::fmBlock> (*this, out, count);
}

void Voice::fmBlock (float* out, int count) noexcept
{
    const VoiceParams& p = params;

    const int algorithm = int (std::clamp (std::nearbyint (p[FmParam::algorithm]), 0.0f, 5.0f));
    float ratios[kOperators];
    for (int k = 0; k < kOperators; ++k)
        ratios[k] = std::clamp (p[(size_t) (FmParam::ratio1 + k)], 0.1f, 32.0f);

    // Each amount is an index while its operator modulates, a level (up to 1) while it is heard.
    const float amount1 = std::clamp (p[FmParam::level1], 0.0f, 12.0f);
    const float index2 = std::clamp (p[FmParam::amount2], 0.0f, 12.0f);
    const float index3 = std::clamp (p[FmParam::amount3], 0.0f, 12.0f);
    const float index4 = std::clamp (p[FmParam::amount4], 0.0f, 12.0f);
    FmAmounts amounts;
    amounts.level1 = std::min (amount1, 1.0f);
    amounts.level2 = std::min (index2, 1.0f);
    amounts.level3 = std::min (index3, 1.0f);
    amounts.level4 = std::min (index4, 1.0f);

    float opFactors[kOperators];
    for (int k = 0; k < kOperators; ++k)
        opFactors[k] = decayFactor (p[(size_t) (FmParam::decay1 + k)] * decayScale);
    const float pitchFactor = decayFactor (p[FmParam::sweepTime]);
    const float noiseFactor = decayFactor (p[FmParam::noiseDecay] * decayScale);
    const float clickFactor = decayFactor (0.004f);

    // The operators run in cycles: indexes and feedback are given in radians.
    constexpr float cyclesPerRadian = 0.159154943f;
    const float turns[kOperators] = { 0.0f, index2 * cyclesPerRadian, index3 * cyclesPerRadian, index4 * cyclesPerRadian };
    amounts.feedback = std::clamp (p[FmParam::feedback], 0.0f, 2.0f) * 1.4f * cyclesPerRadian;
    const float sweep = p[FmParam::sweepDepth];
    amounts.noise = std::clamp (p[FmParam::noiseLevel], 0.0f, 2.0f);
    const float click = std::max (p[FmParam::click], 0.0f);

    if (amounts.noise > 0.0f)
        svfCoefficients (noiseFilter, std::max (p[FmParam::noiseHighpass], 100.0f) * pitchRatio(), 0.1f, sampleRate);

    const double perSample = 1.0 / double (sampleRate);

    // 1. The common envelope; the block ends where it ended the voice.
    float gainOf[kVoiceMaxBlock];
    int decayFrom = 0;
    const int n = envelopeRun (gainOf, count, decayFrom);

    // 2. The engine's envelopes as each sample sees them before its decay step: the sweep's and
    //    the click's at every sample, the operators' and the noise's from the decay stage on.
    FmBlock b;
    float f[kVoiceMaxBlock];
    const bool sweeping = sweep != 0.0f && pitchEnv != 0.0f; // else each 2^(sweep x 0 / 12) is 1 exactly
    {
        float pe = pitchEnv, ce = clickEnv, ne = noiseEnv;
        for (int i = 0; i < n; ++i)
        {
            f[i] = pe; // turned into the frequency below
            b.extra[i] = click * ce;
            b.noiseEnv[i] = ne;
            pe *= pitchFactor;
            ce *= clickFactor;
            if (i >= decayFrom)
                ne *= noiseFactor;
        }
        pitchEnv = pe;
        clickEnv = ce;
        noiseEnv = ne;
    }
    for (int k = 0; k < kOperators; ++k)
    {
        float oe = opEnv[k];
        for (int i = 0; i < n; ++i)
        {
            b.env[k][i] = oe;
            if (i >= decayFrom)
                oe *= opFactors[k];
        }
        opEnv[k] = oe;
    }
    for (int k = 1; k < kOperators; ++k)
        for (int i = 0; i < n; ++i)
            b.depth[k][i] = turns[k] * b.env[k][i];

    // 3. Frequencies, increments and, when some increment is not below 1 (a high note at a high
    //    ratio, or an absurd sweep), the phases the plain way with the whole part dropped.
    if (sweeping)
        for (int i = 0; i < n; ++i)
            f[i] = frequency * std::exp2 (sweep * f[i] / 12.0f);
    else
        for (int i = 0; i < n; ++i)
            f[i] = frequency;
    for (int k = 0; k < kOperators; ++k)
        for (int i = 0; i < n; ++i)
            b.increment[k][i] = double (ratios[k] * f[i]) * perSample;
    // The largest ratio has the largest increment at every sample.
    const int fastest = int (std::max_element (ratios, ratios + kOperators) - ratios);
    bool belowOne = true;
    for (int i = 0; i < n; ++i)
        belowOne = belowOne && b.increment[fastest][i] < 1.0;
    if (! belowOne)
    {
        for (int k = 0; k < kOperators; ++k)
        {
            double phase = opPhases[k];
            for (int i = 0; i < n; ++i)
            {
                phase += b.increment[k][i];
                if (phase >= 1.0)
                    phase -= std::floor (phase);
                b.cycle[k][i] = float (phase);
            }
            opPhases[k] = phase;
        }
    }

    // 4. The operators.
    FmState state { opPhases, op4Feedback, op2Feedback, noiseFilter, noiseState };
    switch (algorithm)
    {
        case 0: runOperators<0> (b, amounts, state, belowOne, n); break;
        case 1: runOperators<1> (b, amounts, state, belowOne, n); break;
        case 2: runOperators<2> (b, amounts, state, belowOne, n); break;
        case 3: runOperators<3> (b, amounts, state, belowOne, n); break;
        case 4: runOperators<4> (b, amounts, state, belowOne, n); break;
        default: runOperators<5> (b, amounts, state, belowOne, n); break;
    }

    for (int i = 0; i < n; ++i)
        out[i] += (b.extra[i] + b.value[i]) * gainOf[i];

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
    float carriers = amounts.level1 * opEnv[0];
    if (amounts.noise > 0.0f)
        carriers += noiseEnv;
    if (algorithm >= 3)
        carriers += amounts.level3 * opEnv[2];
    if (algorithm >= 4)
        carriers += amounts.level2 * opEnv[1];
    if (algorithm == 5)
        carriers += amounts.level4 * opEnv[3];
    if (carriers < 0.0001f)
        active = false;
}

} // namespace bx
