// The physical engine: a bank of up to 12 two-pole resonators struck by an impulse and noise
// (membrane, bar, plate, bell) or shaken by random grains (shaker), and a delay-line loop excited
// by a noise burst (string, tube). Rattle noise can be laid over either.

#include "engine/Voice.h"

#include "engine/Simd.h"
#include "model/Random.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace bx
{
namespace
{
constexpr int kModes = 12;
constexpr int kBufferMask = kVoiceBufferSize - 1;
constexpr int kShakerRow = 4; // the shaker's row of mode ratios

// Mode frequency ratios: membrane, bar, plate, bell, shaker.
constexpr float kModeRatios[5][kModes] = {
    { 1.0f, 1.593f, 2.136f, 2.296f, 2.653f, 2.918f, 3.156f, 3.501f, 3.6f, 3.652f, 4.06f, 4.154f },
    { 1.0f, 2.756f, 5.404f, 8.933f, 13.34f, 18.64f, 24.81f, 31.87f, 39.81f, 48.63f, 58.33f, 68.92f },
    { 1.0f, 1.47f, 1.98f, 2.23f, 2.67f, 3.14f, 3.38f, 3.93f, 4.29f, 4.71f, 5.23f, 5.87f },
    { 0.5f, 1.0f, 1.2f, 1.5f, 2.0f, 2.5f, 2.67f, 3.0f, 4.0f, 5.33f, 6.67f, 8.0f },
    { 1.0f, 1.31f, 1.72f, 2.09f, 2.7f, 3.2f, 3.9f, 4.4f, 5.1f, 5.9f, 6.6f, 7.3f },
};

// Settings of one block shared by the bank and the loop.
struct PhysicalBlock
{
    int body = 0; // PhysicalBody
    float material = 0.0f;
    float inharmonicity = 0.0f;
    float noiseShare = 0.0f;
    float exciteCoefficient = 0.0f; // one-pole lowpass of the excitation
    float exciteFactor = 1.0f;
    float rattle = 0.0f;
    float rattleFactor = 1.0f;
    float bendFactor = 1.0f;
    float bentFrequency = 0.0f;
    float decayTime = 0.0f;
};

void silenceMode (Voice& v, int i) noexcept
{
    v.modeIn[i] = v.modeA1[i] = v.modeA2[i] = v.modeGain[i] = 0.0f;
}

// The bank's coefficients for this block. Ratios, radii and gains need a pow, exp or sin per mode
// and follow parameters that rarely move; the angles follow the bent pitch. Each part is
// recomputed only when its own inputs changed, so a held hit costs no transcendental per block.
// Returns the number of modes up to the highest one that sounds.
int updateBank (Voice& v, const PhysicalBlock& b, int row, int modes, float brightness, float strike) noexcept
{
    Voice::PhysicalCache& k = v.physicalCache;
    const float sampleRate = v.sampleRate;
    const bool shaker = row == kShakerRow;
    const float firstRatio = kModeRatios[row][0];
    const float d = b.material;
    const float h2 = b.inharmonicity;
    const float f0 = b.bentFrequency;
    const float top = 0.45f * sampleRate;

    if (! (k.row == float (row) && k.inharmonicity == h2))
    {
        if (! (k.row == float (row)))
            k.brightness = Voice::PhysicalCache::unset; // the shaker's gains have no strike weighting
        k.row = float (row);
        k.inharmonicity = h2;
        k.material = Voice::PhysicalCache::unset;
        k.angleFrequency = Voice::PhysicalCache::unset;
        for (int i = 0; i < kModes; ++i)
        {
            const float ratio = kModeRatios[row][i];
            k.ratio[i] = shaker ? (ratio - 1.0f) * (h2 + 0.4f) + 1.0f : std::pow (ratio, h2 * 0.25f + 1.0f);
        }
    }

    if (! (k.material == d && k.decayTime == b.decayTime))
    {
        k.material = d;
        k.decayTime = b.decayTime;
        for (int i = 0; i < kModes; ++i)
        {
            // More material damps the higher modes harder.
            const float modeDecay = shaker ? (1.0f - d) * 0.02f + 0.004f
                                           : b.decayTime / (d * 3.0f * (k.ratio[i] - firstRatio) + 1.0f);
            k.radius[i] = std::exp (-6.9078f / (std::max (modeDecay, 0.002f) * sampleRate));
        }
    }

    if (! (k.brightness == brightness && k.strike == strike))
    {
        k.brightness = brightness;
        k.strike = strike;
        for (int i = 0; i < kModes; ++i)
        {
            float weight = std::pow (float (i + 1), -(1.3f - brightness) * 1.2f);
            if (! shaker)
                weight *= std::fabs (std::sin (float (i + 1) * dspPi * strike)) + 0.15f;
            k.weight[i] = weight;
        }
    }

    if (! (k.angleFrequency == f0 && k.angleModes >= modes))
    {
        k.angleFrequency = f0;
        k.angleModes = modes;
        for (int i = 0; i < modes; ++i)
        {
            if (k.ratio[i] * f0 > top)
                continue;
            const float angle = dspTwoPi * k.ratio[i] * f0 / sampleRate;
            k.sine[i] = std::sin (angle);
            k.cosine[i] = std::cos (angle);
        }
    }

    int sounding = 0;
    for (int i = 0; i < kModes; ++i)
    {
        if (i >= modes)
        {
            // An unused resonator must not resume stale ringing when the count grows again.
            silenceMode (v, i);
            v.modeY1[i] = v.modeY2[i] = 0.0f;
            continue;
        }
        if (k.ratio[i] * f0 > top)
        {
            silenceMode (v, i);
            continue;
        }
        const float radius = k.radius[i];
        v.modeA2[i] = radius * radius;
        v.modeA1[i] = 2.0f * radius * k.cosine[i];
        v.modeIn[i] = k.sine[i];
        v.modeGain[i] = k.weight[i];
        sounding = i + 1;
    }
    return sounding;
}

// The first Groups x 4 resonators over `count` samples, four modes side by side, and each sample's
// mode outputs, weighted, summed in mode order into sums: four samples side by side, the four
// samples' outputs of each group of modes turned so that one vector holds one mode.
template <int Groups>
void runModes (Voice& v, const float* drive, float* sums, int count) noexcept
{
    __m128 in[Groups], a1[Groups], a2[Groups], gain[Groups], y1[Groups], y2[Groups];
    for (int g = 0; g < Groups; ++g)
    {
        in[g] = _mm_loadu_ps (v.modeIn + 4 * g);
        a1[g] = _mm_loadu_ps (v.modeA1 + 4 * g);
        a2[g] = _mm_loadu_ps (v.modeA2 + 4 * g);
        gain[g] = _mm_loadu_ps (v.modeGain + 4 * g);
        y1[g] = _mm_loadu_ps (v.modeY1 + 4 * g);
        y2[g] = _mm_loadu_ps (v.modeY2 + 4 * g);
    }
    // One sample of every resonator: y = in x + a1 y1 - a2 y2; its output times the mode's gain.
    auto step = [&] (float drivenBy, __m128 (&weighted)[Groups]) {
        const __m128 x = _mm_set1_ps (drivenBy);
        for (int g = 0; g < Groups; ++g)
        {
            const __m128 y = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (in[g], x), _mm_mul_ps (a1[g], y1[g])),
                                         _mm_mul_ps (a2[g], y2[g]));
            y2[g] = y1[g];
            y1[g] = y;
            weighted[g] = _mm_mul_ps (y, gain[g]);
        }
    };
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        __m128 w[4][Groups]; // [sample][group]
        for (int k = 0; k < 4; ++k)
            step (drive[n + k], w[k]);
        __m128 sum = _mm_setzero_ps();
        for (int g = 0; g < Groups; ++g)
        {
            __m128 m0 = w[0][g], m1 = w[1][g], m2 = w[2][g], m3 = w[3][g];
            _MM_TRANSPOSE4_PS (m0, m1, m2, m3);
            sum = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (sum, m0), m1), m2), m3);
        }
        _mm_storeu_ps (sums + n, sum);
    }
    for (; n < count; ++n)
    {
        __m128 w[Groups];
        step (drive[n], w);
        float sum = 0.0f;
        for (int g = 0; g < Groups; ++g)
        {
            float lanes[4];
            _mm_storeu_ps (lanes, w[g]);
            for (float lane : lanes)
                sum += lane;
        }
        sums[n] = sum;
    }
    for (int g = 0; g < Groups; ++g)
    {
        _mm_storeu_ps (v.modeY1 + 4 * g, y1[g]);
        _mm_storeu_ps (v.modeY2 + 4 * g, y2[g]);
    }
}

void renderBank (Voice& v, const PhysicalBlock& b, float* out, int count) noexcept
{
    const VoiceParams& p = v.params;
    const bool shaker = b.body == PhysicalBody::shaker;
    const int row = shaker ? kShakerRow : b.body;
    const int modes = shaker ? 6 : int (std::clamp (std::nearbyint (p[PhysicalParam::modes]), 1.0f, float (kModes)));
    const int sounding = updateBank (v, b, row, modes, std::clamp (p[PhysicalParam::modeBrightness], 0.0f, 1.3f),
                                     std::clamp (p[PhysicalParam::strike], 0.02f, 0.5f));

    const float grainRate = 48000.0f / v.sampleRate * (std::clamp (p[PhysicalParam::shakerDensity], 0.0f, 1.5f) * 0.09f + 0.004f);
    const float energyFactor = shaker ? v.decayFactor (b.decayTime) : 1.0f;
    const float c = b.exciteCoefficient;
    const float passed = 1.0f - c;
    const float h = b.noiseShare;
    const float impulse = (1.0f - h) * 3.0f;
    const float outputScale = shaker ? 0.8f : 0.9f;

    // First the envelope of every sample, then the excitation and rattle in the order their
    // random numbers are drawn, then the resonators side by side across the modes (they
    // vectorise), and last the mode outputs summed per sample in mode order.
    float level[kVoiceMaxBlock], drive[kVoiceMaxBlock], rattle[kVoiceMaxBlock];
    int decayFrom = 0;
    const int done = v.envelopeRun (level, count, decayFrom);

    uint32_t state = v.noiseState;
    float exciteEnv = v.exciteEnv;
    float exciteLowpass = v.exciteLowpass;
    int exciteLeft = v.exciteLeft;
    float shakerEnergy = v.shakerEnergy;
    float noiseEnv = v.noiseEnv;
    float pitchEnv = v.pitchEnv;
    SvfState noise = v.noiseFilter;
    for (int n = 0; n < done; ++n)
    {
        float x = 0.0f;
        if (shaker)
        {
            if (randomDraw (state) < shakerEnergy * grainRate)
                x = (2.0f * randomDraw (state) - 1.0f) * shakerEnergy * 0.9f;
            if (n >= decayFrom)
                shakerEnergy *= energyFactor;
        }
        else
        {
            float strikeIn = (randomDraw (state) * 2.0f - 1.0f) * h * exciteEnv * 0.5f;
            if (exciteLeft > 0)
            {
                strikeIn += impulse;
                exciteLeft -= 1;
            }
            exciteEnv *= b.exciteFactor;
            exciteLowpass = c * exciteLowpass + passed * strikeIn;
            x = exciteLowpass;
        }
        drive[n] = x;

        float r = 0.0f;
        if (b.rattle > 0.0f)
        {
            r = svfTick (noise, randomDraw (state) * 2.0f - 1.0f).hp * b.rattle * noiseEnv;
            noiseEnv *= b.rattleFactor;
        }
        rattle[n] = r;
        pitchEnv *= b.bendFactor;
    }
    v.noiseState = state;
    v.exciteEnv = exciteEnv;
    // The lowpass goes back as its last output, not from its local: stored next to exciteEnv,
    // the two neighbours get packed into one vector register for the whole loop, which puts two
    // shuffles into the lowpass's feedback.
    if (! shaker && done > 0)
        v.exciteLowpass = drive[done - 1];
    v.exciteLeft = exciteLeft;
    v.shakerEnergy = shakerEnergy;
    v.noiseEnv = noiseEnv;
    v.pitchEnv = pitchEnv;
    v.noiseFilter = noise;

    // The modes above the highest one that sounds have no input and no feedback: they are not
    // run, only their states fall to zero as running them would leave them.
    const int groups = (sounding + 3) / 4;
    float sums[kVoiceMaxBlock];
    if (groups == 1)
        runModes<1> (v, drive, sums, done);
    else if (groups == 2)
        runModes<2> (v, drive, sums, done);
    else if (groups == 3)
        runModes<3> (v, drive, sums, done);
    else // nothing sounds: the sums are zero
        std::fill (sums, sums + done, 0.0f);
    for (int i = groups * 4; i < modes && done > 0; ++i)
    {
        v.modeY2[i] = done == 1 ? v.modeY1[i] : 0.0f;
        v.modeY1[i] = 0.0f;
    }

    // The lanes past the sounding modes held zeros, which changed no sum.
    float peak = v.peak;
    for (int n = 0; n < done; ++n)
    {
        const float sum = sums[n] * outputScale + rattle[n];
        out[n] += sum * level[n];
        peak = std::max (peak * 0.9995f, std::fabs (sum));
    }
    v.peak = peak;

    // Upper modes die long before the voice does; their tails must not go denormal.
    for (int i = 0; i < modes; ++i)
    {
        flushTiny (v.modeY1[i]);
        flushTiny (v.modeY2[i]);
    }

    if (! v.active)
        return;
    if (v.envStage == 2 && v.peak < 0.0002f && (! shaker || v.shakerEnergy < 0.001f))
        v.active = false;
}

void renderLoop (Voice& v, const PhysicalBlock& b, float* out, int count) noexcept
{
    float* const line = v.buffer.data();
    const float sampleRate = v.sampleRate;
    const bool tube = b.body == PhysicalBody::tube;
    // Half the delay and an inverting loop: the tube sounds at the played pitch, odd harmonics only.
    const float share = tube ? 0.5f : 1.0f;
    const float lambda = std::clamp (b.material * 0.9f, 0.0f, 0.95f);
    // Worked out again only when the pitch, decay or material moved (the cache holds for one rate).
    auto& k = v.physicalCache;
    if (! (k.loopFrequency == b.bentFrequency && k.loopDecay == b.decayTime && k.loopLambda == lambda
           && k.loopShare == share))
    {
        k.loopFrequency = b.bentFrequency;
        k.loopDecay = b.decayTime;
        k.loopLambda = lambda;
        k.loopShare = share;
        k.loopGain = std::exp (-6.9078f * share / (b.bentFrequency * b.decayTime)) * (tube ? -1.0f : 1.0f);
        // The loop low-pass delays the fundamental by its phase delay there (lambda / (1 - lambda)
        // samples at low pitches): the line is shortened by as much, so the loop sounds at the
        // played pitch. The linear read adds no delay of its own.
        const float w = dspTwoPi * b.bentFrequency / sampleRate;
        const float lowpassDelay = w > 1.0e-4f ? std::atan2 (lambda * std::sin (w), 1.0f - lambda * std::cos (w)) / w
                                               : lambda / (1.0f - lambda);
        k.loopDelay = std::clamp (sampleRate / b.bentFrequency * share - lowpassDelay, 2.0f, 8188.0f);
    }
    const float loopGain = k.loopGain;
    const float delay = k.loopDelay;
    const float c = b.exciteCoefficient;

    for (int n = 0; n < count; ++n)
    {
        const float e = v.nextEnvelope();
        if (! v.active)
            return;

        float burst = 0.0f;
        if (v.exciteLeft > 0)
        {
            v.exciteLeft -= 1;
            v.exciteLowpass = v.nextRandom() * (1.0f - c) + c * v.exciteLowpass;
            burst = v.exciteLowpass * 1.6f;
            if (tube)
                burst *= v.exciteEnv * 0.6f;
            v.exciteEnv *= b.exciteFactor;
        }

        float position = float (v.writeIndex) - delay;
        if (position < 0.0f)
            position += float (kVoiceBufferSize);
        const int i0 = int (position);
        const float frac = position - float (i0);
        const float a = line[i0 & kBufferMask];
        const float next = line[(i0 + 1) & kBufferMask];
        float y = a + (next - a) * frac;
        y = y * (1.0f - lambda) + lambda * v.loopLowpass;
        v.loopLowpass = y;

        y = y * loopGain + burst;
        line[v.writeIndex] = y;
        v.writeIndex = (v.writeIndex + 1) & kBufferMask;

        float o = y * 0.7f;
        if (b.rattle > 0.0f)
        {
            o += svfTick (v.noiseFilter, v.nextRandom()).hp * b.rattle * v.noiseEnv * 0.6f;
            v.noiseEnv *= b.rattleFactor;
        }

        out[n] += o * e;
        v.peak = std::max (v.peak * 0.9995f, std::fabs (y));
        v.pitchEnv *= b.bendFactor;
    }

    if (v.envStage == 2 && v.exciteLeft <= 0 && v.peak < 0.0002f)
        v.active = false;
}
} // namespace

void Voice::beginPhysicalHit() noexcept
{
    physicalCache = PhysicalCache {};

    // The body is read unclamped here: only an exact string or tube gets a burst.
    const float body = std::nearbyint (params[PhysicalParam::body]);
    const float period = sampleRate / frequency;
    float burst = 1.0f;
    if (body == float (PhysicalBody::tube))
        burst = std::max (sampleRate * params[PhysicalParam::exciteDecay] * 4.0f, period);
    else if (body == float (PhysicalBody::string))
        burst = period;
    // A breath of a minute is already far beyond any model; the cap keeps the count an int.
    exciteLeft = int (std::min (burst, sampleRate * 60.0f));
}

void Voice::renderPhysical (float* out, int count) noexcept
{
    simd::dispatchMember<&Voice::physicalBlock> (*this, out, count);
}

void Voice::physicalBlock (float* out, int count) noexcept
{
    const VoiceParams& p = params;

    if (! (physicalCache.sampleRate == sampleRate))
    {
        physicalCache = PhysicalCache {};
        physicalCache.sampleRate = sampleRate;
    }
    PhysicalCache& k = physicalCache;

    PhysicalBlock b;
    b.body = int (std::clamp (std::nearbyint (p[PhysicalParam::body]), float (PhysicalBody::membrane),
                              float (PhysicalBody::shaker)));
    b.material = std::clamp (p[PhysicalParam::material], 0.0f, 1.0f);
    b.inharmonicity = std::clamp (p[PhysicalParam::inharmonicity], 0.0f, 1.5f);
    b.noiseShare = std::clamp (p[PhysicalParam::noiseShare], 0.0f, 1.0f);
    // 200 Hz at 0 up to about 18 kHz at full brightness.
    b.exciteCoefficient = k.exciteCoefficient (std::clamp (p[PhysicalParam::brightness], 0.0f, 1.0f), [this] (float tone) { return std::exp (-dspTwoPi * 200.0f * std::exp2 (6.5f * tone) / sampleRate); });
    b.exciteFactor = decayFactor (std::max (p[PhysicalParam::exciteDecay], 0.002f));
    b.rattle = std::clamp (p[PhysicalParam::rattleLevel], 0.0f, 2.0f);
    b.rattleFactor = decayFactor (p[PhysicalParam::rattleDecay] * decayScale);
    b.bendFactor = decayFactor (p[PhysicalParam::bendTime]);
    // Once the bend envelope has died the pitch is the played one (2^0 is exactly 1).
    const float bend = p[PhysicalParam::bendDepth] * pitchEnv / 12.0f;
    b.bentFrequency = bend == 0.0f ? frequency : frequency * std::exp2 (bend);
    b.decayTime = std::max (decayScale * p[PhysicalParam::decay], 0.01f);

    if (b.rattle > 0.0f)
    {
        svfCoefficients (noiseFilter, std::max (p[PhysicalParam::rattleHighpass], 100.0f) * pitchRatio(), 0.1f, sampleRate);
    }

    if (b.body == PhysicalBody::string || b.body == PhysicalBody::tube)
    {
        if ((int) buffer.size() < kVoiceBufferSize)
        {
            active = false; // never prepared: there is no delay line to play
            return;
        }
        if (! lineCleared) // a hit's first loop block: the line still holds an earlier hit
        {
            std::fill (buffer.begin(), buffer.end(), 0.0f);
            lineCleared = true;
        }
        renderLoop (*this, b, out, count);
    }
    else
    {
        renderBank (*this, b, out, count);
    }

    flushTiny (pitchEnv);
    flushTiny (noiseEnv);
    flushTiny (exciteEnv);
    flushTiny (exciteLowpass);
    flushTiny (shakerEnergy);
}

} // namespace bx
