// The reverbs: an eight-line feedback network behind a pre-delay, diffusers and (Spring) a chain
// of dispersing allpasses; Shimmer feeds its output back an octave up, Gated Verb gates it.

#include "engine/fx/SendFx.h"

#include "engine/Simd.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
struct ReverbPreset
{
    float sizeLow, sizeHigh;
    float decayFactor;
    float modDepth, modDepthPerP4;
    float diffusion;
    bool hasPreDelay;
    float preDelayMs, preDelayMsPerP4;
};

const ReverbPreset kReverbPresets[7] = {
    { 0.2f, 0.8f, 2.5f, 0.15f, 0.0f, 0.55f, true, 0.0f, 80.0f }, // Room
    { 0.7f, 2.0f, 10.0f, 0.0f, 0.6f, 0.6f, true, 12.0f, 0.0f },  // Hall
    { 0.35f, 1.0f, 6.0f, 0.0f, 0.5f, 0.72f, false, 0.0f, 0.0f }, // Plate
    { 0.3f, 0.9f, 4.0f, 0.15f, 0.0f, 0.5f, false, 0.0f, 0.0f },  // Spring
    { 0.8f, 2.2f, 14.0f, 0.3f, 0.0f, 0.6f, false, 0.0f, 0.0f },  // Shimmer
    { 0.5f, 1.5f, 6.0f, 0.15f, 0.0f, 0.7f, false, 0.0f, 0.0f },  // Gated Verb
    { 1.2f, 2.4f, 30.0f, 0.3f, 0.7f, 0.75f, true, 20.0f, 0.0f }, // Cloud
};

const float kReverbLineMs[8] = { 29.7f, 37.1f, 41.1f, 43.7f, 53.3f, 59.9f, 67.7f, 73.1f };
const float kDiffuserMs[8] = { 4.7f, 3.6f, 12.7f, 9.3f, 5.1f, 3.3f, 11.9f, 8.7f }; // left, then right

// One stretch of the reverb network's mix in which no line's writes wrap. y holds the damped reads;
// times their gains they give the two outputs, and each line receives 0.5 x + y - K with K the sum
// of the eight over 4 (a Householder mix: every line hears all the others, energy preserved).
// Even lines take the left input, odd lines the right; each sum keeps its order over the lines.
void mixStretch (const float* __restrict y0, const float* __restrict y1, const float* __restrict y2,
                 const float* __restrict y3, const float* __restrict y4, const float* __restrict y5,
                 const float* __restrict y6, const float* __restrict y7, const float* gain,
                 const float* __restrict xl, const float* __restrict xr, float* __restrict ol,
                 float* __restrict orr, float* __restrict w0, float* __restrict w1, float* __restrict w2,
                 float* __restrict w3, float* __restrict w4, float* __restrict w5, float* __restrict w6,
                 float* __restrict w7, int count) noexcept
{
    const float g0 = gain[0], g1 = gain[1], g2 = gain[2], g3 = gain[3];
    const float g4 = gain[4], g5 = gain[5], g6 = gain[6], g7 = gain[7];
    for (int s = 0; s < count; ++s)
    {
        const float a0 = y0[s] * g0, a1 = y1[s] * g1, a2 = y2[s] * g2, a3 = y3[s] * g3;
        const float a4 = y4[s] * g4, a5 = y5[s] * g5, a6 = y6[s] * g6, a7 = y7[s] * g7;
        float sum = 0.0f;
        sum += a0;
        sum += a1;
        sum += a2;
        sum += a3;
        sum += a4;
        sum += a5;
        sum += a6;
        sum += a7;
        const float k = sum * 0.25f;
        ol[s] = (a0 - a2 + a4 - a6) * 0.45f;
        orr[s] = (a1 - a3 + a5 - a7) * 0.45f;
        const float hl = 0.5f * xl[s], hr = 0.5f * xr[s];
        w0[s] = hl + a0 - k;
        w1[s] = hr + a1 - k;
        w2[s] = hl + a2 - k;
        w3[s] = hr + a3 - k;
        w4[s] = hl + a4 - k;
        w5[s] = hr + a5 - k;
        w6[s] = hl + a6 - k;
        w7[s] = hr + a7 - k;
    }
}

// The spring's dispersion over `count` samples of both channels: 16 first-order allpasses in
// series per channel (y = x_prev - b x + b y_prev), run as a wavefront. At step t stage j takes
// sample t - j, so the stages of one step do not wait for each other. Group g holds stages g and
// g + 8 of the left channel and the same two of the right: a group takes the outputs of the group
// before it from the previous step, lane for lane, and only group 0 moves lanes. Every stage
// still takes its samples in order, with the same arithmetic as the chain run sample by sample.
// `states` holds channel x 32 + stage x 2 + (0 input, 1 output).
void springRun (float* states, float b, const float* const* source, float* const* x, int count) noexcept
{
    auto lane = [] (int ch, int j) { return (j >> 3) + 2 * ch; };
    float in[8][4], out[8][4];
    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 16; ++j)
        {
            in[j & 7][lane (ch, j)] = states[ch * 32 + j * 2];
            out[j & 7][lane (ch, j)] = states[ch * 32 + j * 2 + 1];
        }
    auto stage = [b] (float* previousIn, float* previousOut, const float* a) {
        for (int l = 0; l < 4; ++l)
        {
            const float y = previousIn[l] - b * a[l] + b * previousOut[l];
            previousIn[l] = a[l];
            previousOut[l] = y;
        }
    };

    for (int t = 0; t < count + 15; ++t)
    {
        if (t >= 15 && t < count) // every stage has a sample
        {
            const float first[4] = { source[0][t], out[7][0], source[1][t], out[7][2] };
            for (int g = 7; g > 0; --g) // downwards: a group reads the one below before it moves
                stage (in[g], out[g], out[g - 1]);
            stage (in[0], out[0], first);
        }
        else // filling or draining: only the stages with a sample in this run move
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int j = std::min (15, t); j >= 0 && t - j < count; --j)
                {
                    const float a = j == 0 ? source[ch][t] : out[(j - 1) & 7][lane (ch, j - 1)];
                    float& previousIn = in[j & 7][lane (ch, j)];
                    float& previousOut = out[j & 7][lane (ch, j)];
                    const float y = previousIn - b * a + b * previousOut;
                    previousIn = a;
                    previousOut = y;
                }
        }
        if (t >= 15)
        {
            x[0][t - 15] = out[7][1];
            x[1][t - 15] = out[7][3];
        }
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int j = 0; j < 16; ++j)
        {
            states[ch * 32 + j * 2] = in[j & 7][lane (ch, j)];
            states[ch * 32 + j * 2 + 1] = out[j & 7][lane (ch, j)];
        }
}
} // namespace

SendFx::ReverbSettings SendFx::reverbSettings (const float* p) const noexcept
{
    ReverbSettings r;
    const ReverbPreset& preset = kReverbPresets[type];
    r.hasPreDelay = preset.hasPreDelay;
    const float sr = sampleRate;
    r.spring = type == fxSpring;
    r.shimmer = type == fxShimmer;
    r.gated = type == fxGatedVerb;

    float sizeControl = p[0], dampControl = p[2], decay = p[1];
    r.dispersion = 0.0f;
    r.shimmerAmount = 0.0f;
    if (r.spring)
    {
        sizeControl = 0.2f + 0.3f * p[0];
        dampControl = 0.35f + 0.5f * (1.0f - p[2]);
        r.dispersion = 0.3f + 0.55f * p[3];
    }
    else if (r.gated)
        decay = 0.75f; // p2 sets the gate instead
    else if (r.shimmer)
        r.shimmerAmount = 0.6f * p[3];

    const float size = preset.sizeLow + (preset.sizeHigh - preset.sizeLow) * sizeControl;
    const float t60 = decay * decay * preset.decayFactor + 0.15f;
    for (int i = 0; i < 8; ++i)
    {
        r.lineDelay[i] = std::min (size * kReverbLineMs[i] * 0.001f * sr, float (combs[i].mask - 64));
        r.lineGain[i] = std::pow (10.0f, -3.0f * r.lineDelay[i] / (t60 * sr));
    }
    r.c = std::clamp (0.8f * dampControl + 0.05f, 0.0f, 0.9f);

    for (int i = 0; i < 8; ++i)
    {
        r.diffuserTap[i] = makeTap (allpasses[i], std::max (2.0f, kDiffuserMs[i] * 0.001f * sr));
        r.lineTap[i] = makeTap (combs[i], r.lineDelay[i]);
    }
    r.diffusion = preset.diffusion;

    r.modIncrement = (type == fxCloud ? 0.35 : 0.8) / double (sr);
    r.modDepth = (preset.modDepth + preset.modDepthPerP4 * p[3]) * 0.0009f * sr;
    const float preDelay = std::max (1.0f, (preset.preDelayMs + preset.preDelayMsPerP4 * p[3]) * 0.001f * sr);
    r.preDelayTap[0] = makeTap (preDelays[0], preDelay);
    r.preDelayTap[1] = makeTap (preDelays[1], preDelay);

    r.shimmerHighPassPole = onePoleCoefficient (40.0f, sr);

    r.attack = 1.0f - std::exp (-1.0f / (0.002f * sr));
    r.release = 1.0f - std::exp (-1.0f / (0.012f * sr));
    r.gateThreshold = 0.4f * p[3] * p[3] + 0.005f;
    r.gateHold = (0.04f + 0.6f * p[1]) * sr;

    r.run = kReverbRun;
    for (int i = 0; i < 8; ++i)
    {
        const int reach = (i == 0 || i == 5) ? int (r.lineDelay[i] - r.modDepth * 1.001f) - 1 : tapReach (r.lineTap[i]);
        r.run = std::min (r.run, std::max (1, reach));
    }
    r.oneMinusC = 1.0f - r.c;
    r.modulatedLines = r.modDepth != 0.0f;
    return r;
}

// The chunk runs in short runs, stage by stage. Every network read of a run lies behind all of
// the run's writes (the run is shorter than the shortest line), so reading the whole run first
// and writing it last gives the same samples as the sample-by-sample order. The shimmer's
// one-sample loop closes through the outputs, which are known before the run's inputs are needed.
void SendFx::processReverb (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    simd::dispatchMember<&SendFx::reverbChunk> (*this, inL, inR, outL, outR, n, p);
}

void SendFx::reverbChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const ChunkInputs inputs (type, p, 0.0);
    if (! (inputs == reverbInputs))
    {
        reverbCache = reverbSettings (p);
        reverbInputs = inputs;
    }
    const ReverbSettings& r = reverbCache;
    dirtyLines |= reverbLines | (r.shimmer ? pitchShiftLines : 0u);

    for (int start = 0; start < n; start += r.run)
    {
        const int m = std::min (r.run, n - start);

        // Everything that depends on the input alone comes first, so that the outputs can be
        // written as they are made (the input is read by then, should it share the output's memory).
        float gate[kReverbRun];
        if (r.gated)
            reverbGate (r, inL + start, inR + start, gate, m);
        float x[2][kReverbRun]; // the diffused input of a run
        if (! r.shimmer)
            reverbInput (r, inL + start, inR + start, x, m);

        float modulated[2][kReverbRun];
        reverbModulation (r, modulated, m);
        float y[8][kReverbRun];
        reverbReads (r, modulated, y, m);
        if (r.shimmer)
            shimmerInput (r, y, inL + start, inR + start, x, m);

        float* const left = outL + start;
        float* const right = outR + start;
        reverbMix (r, y, x, left, right, m);
        shimmerFeedback[0] = left[m - 1];
        shimmerFeedback[1] = right[m - 1];
        if (r.gated)
            for (int s = 0; s < m; ++s)
            {
                left[s] *= gate[s];
                right[s] *= gate[s];
            }
    }
}

// The gate's level per sample of the run. Once a step leaves the envelope where it is, every
// further step of the same kind does too: those are skipped until the gate opens or closes.
void SendFx::reverbGate (const ReverbSettings& r, const float* inL, const float* inR, float* gate, int m) noexcept
{
    const float threshold = r.gateThreshold, hold = r.gateHold, attack = r.attack, release = r.release;
    bool still = false, wasOpen = gateTimer > 0.0f;
    for (int s = 0; s < m; ++s)
    {
        if (std::fabs (inL[s]) + std::fabs (inR[s]) > threshold)
            gateTimer = hold;
        const bool open = gateTimer > 0.0f;
        if (open)
            gateTimer -= 1.0f;
        if (open != wasOpen)
            still = false;
        wasOpen = open;
        if (! still)
        {
            const float next = open ? gateLevel + (1.0f - gateLevel) * attack : gateLevel - gateLevel * release;
            still = next == gateLevel;
            gateLevel = next;
        }
        gate[s] = gateLevel * 1.6f;
    }
}

// Pre-delay, spring and diffusers, from the run's input into x; each stage writes a buffer of
// its own.
void SendFx::reverbInput (const ReverbSettings& r, const float* inLeft, const float* inRight, float (*x)[kReverbRun],
                          int m) noexcept
{
    float delayed[2][kReverbRun], dispersed[2][kReverbRun];
    const float* source[2] = { inLeft, inRight };
    if (r.hasPreDelay) // without one the line would be written but never read: skipped
        for (int ch = 0; ch < 2; ++ch)
        {
            preDelayRun (preDelays[ch], r.preDelayTap[ch], source[ch], delayed[ch], m);
            source[ch] = delayed[ch];
        }
    if (r.spring)
    {
        float* const target[2] = { dispersed[0], dispersed[1] };
        springRun (springStates, r.dispersion, source, target, m);
        source[0] = dispersed[0];
        source[1] = dispersed[1];
    }
    for (int ch = 0; ch < 2; ++ch)
        diffuseChain (allpasses + ch * 4, r.diffuserTap + ch * 4, r.diffusion, source[ch], x[ch], m);
}

// The delays of lines 0 and 5 over the run; the increment is far below 1, so one subtraction
// wraps. While the phase stays inside one binade, each addition rounds the increment to the same
// multiple of the binade's ulp (unless it lies halfway between two), so the phases of the run
// are base + s x step exactly, and computed so they vectorise.
void SendFx::reverbModulation (const ReverbSettings& r, float (*modulated)[kReverbRun], int m) noexcept
{
    const double modIncrement = r.modIncrement;
    const bool modulatedLines = r.modulatedLines;
    const double base = reverbModPhase;
    int exponent = 0;
    std::frexp (base, &exponent); // base in [2^(exponent - 1), 2^exponent)
    const double ulp = std::ldexp (1.0, exponent - 53);
    const double step = (base + modIncrement) - base;
    const double top = std::min (1.0, std::ldexp (1.0, exponent));
    const bool closedForm = base > 0.0 && std::fabs (modIncrement - step) != 0.5 * ulp
                            && base + double (m) * step < top;
    // The sine in two passes (the fraction of a cycle, then the polynomial): shorter loops keep
    // more samples in flight.
    auto fractions = [modulated] (int s, double phase) {
        modulated[0][s] = cycleFraction (phase);
        modulated[1][s] = cycleFraction (phase + 0.25);
    };
    if (closedForm)
    {
        if (modulatedLines)
            for (int s = 0; s < m; ++s)
                fractions (s, base + double (s + 1) * step);
        reverbModPhase = base + double (m) * step;
    }
    else
    {
        double phase = reverbModPhase;
        for (int s = 0; s < m; ++s)
        {
            phase += modIncrement;
            if (phase >= 1.0)
                phase -= 1.0;
            if (modulatedLines)
                fractions (s, phase);
        }
        reverbModPhase = phase;
    }
    if (modulatedLines)
    {
        const float depth = r.modDepth;
        for (int j = 0; j < 2; ++j)
        {
            const float centre = r.lineDelay[j == 0 ? 0 : 5];
            for (int s = 0; s < m; ++s)
                modulated[j][s] = centre + sinOfFraction (modulated[j][s]) * depth;
        }
    }
}

// Network reads and damping. Per line a contiguous run, so that everything but the damping's
// recurrence vectorises.
void SendFx::reverbReads (const ReverbSettings& r, const float (*modulated)[kReverbRun], float (*y)[kReverbRun],
                          int m) noexcept
{
    for (int i = 0; i < 8; ++i)
    {
        if (r.modulatedLines && (i == 0 || i == 5))
            readDelayRun (combs[i], modulated[i == 0 ? 0 : 1], m, y[i], r.oneMinusC);
        else
            readTapRun (combs[i], r.lineTap[i], m, y[i], r.oneMinusC);
    }
    const float c = r.c;
    float state[8];
    for (int i = 0; i < 8; ++i)
        state[i] = damping[i];
    for (int s = 0; s < m; ++s)
        for (int i = 0; i < 8; ++i)
        {
            state[i] = y[i][s] + c * state[i];
            y[i][s] = state[i];
        }
    for (int i = 0; i < 8; ++i)
        damping[i] = state[i];
}

// The shimmer's input: the output fed back one octave up, added to the run's input, through
// the input path into x.
void SendFx::shimmerInput (const ReverbSettings& r, const float (*y)[kReverbRun], const float* inL, const float* inR,
                           float (*x)[kReverbRun], int m) noexcept
{
    // The run's outputs first, as the mix gives them, each one sample late.
    float fed[2][kReverbRun], shifted[2][kReverbRun];
    for (int ch = 0; ch < 2; ++ch)
    {
        const int a = ch, b = ch + 2, e = ch + 4, d = ch + 6;
        const float ga = r.lineGain[a], gb = r.lineGain[b], ge = r.lineGain[e], gd = r.lineGain[d];
        fed[ch][0] = shimmerFeedback[ch];
        for (int s = 1; s < m; ++s)
            fed[ch][s] = (y[a][s - 1] * ga - y[b][s - 1] * gb + y[e][s - 1] * ge - y[d][s - 1] * gd) * 0.45f;
        pitchLines[ch].process (fed[ch], shifted[ch], m, 2.0f, sampleRate);
    }
    // The shifter passes DC and the sub-bass around its crossfade rate unshifted; at long decays
    // they would build up without end. A 40 Hz high-pass and a clip keep the loop bounded and let
    // the tail die. Both channels' high-passes in one loop, so that their recurrences overlap.
    float highPassed[2][kReverbRun];
    {
        const float pole = r.shimmerHighPassPole;
        float inL0 = shimmerHighPass[0], outL1 = shimmerHighPass[1];
        float inR0 = shimmerHighPass[2], outR1 = shimmerHighPass[3];
        for (int s = 0; s < m; ++s)
        {
            outL1 = shifted[0][s] - inL0 + pole * outL1;
            inL0 = shifted[0][s];
            highPassed[0][s] = outL1;
            outR1 = shifted[1][s] - inR0 + pole * outR1;
            inR0 = shifted[1][s];
            highPassed[1][s] = outR1;
        }
        shimmerHighPass[0] = inL0;
        shimmerHighPass[1] = outL1;
        shimmerHighPass[2] = inR0;
        shimmerHighPass[3] = outR1;
    }
    const float amount = r.shimmerAmount;
    float fedIn[2][kReverbRun];
    for (int s = 0; s < m; ++s)
    {
        fedIn[0][s] = inL[s] + amount * softClipRationalVector (highPassed[0][s]);
        fedIn[1][s] = inR[s] + amount * softClipRationalVector (highPassed[1][s]);
    }
    reverbInput (r, fedIn[0], fedIn[1], x, m);
}

// The mix, written straight into the outputs and the lines, in stretches where no line's
// writes wrap.
void SendFx::reverbMix (const ReverbSettings& r, const float (*y)[kReverbRun], const float (*x)[kReverbRun],
                        float* left, float* right, int m) noexcept
{
    for (int done = 0; done < m;)
    {
        int length = m - done;
        for (int i = 0; i < 8; ++i)
            length = std::min (length, combs[i].mask + 1 - combs[i].writePos);
        float* w[8];
        for (int i = 0; i < 8; ++i)
            w[i] = combs[i].buffer.data() + combs[i].writePos;
        mixStretch (y[0] + done, y[1] + done, y[2] + done, y[3] + done, y[4] + done, y[5] + done, y[6] + done,
                    y[7] + done, r.lineGain, x[0] + done, x[1] + done, left + done, right + done, w[0], w[1],
                    w[2], w[3], w[4], w[5], w[6], w[7], length);
        for (int i = 0; i < 8; ++i)
            combs[i].writePos = (combs[i].writePos + length) & combs[i].mask;
        done += length;
    }
}
} // namespace bx
