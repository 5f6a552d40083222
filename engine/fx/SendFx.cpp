#include "engine/fx/SendFx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bx
{
namespace
{
const char* const kParamLabels[kNumSendFxTypes][4] = {
    { "SIZE", "DECAY", "DAMP", "PRE-DLY" },       // Room
    { "SIZE", "DECAY", "DAMP", "MOD" },           // Hall
    { "SIZE", "DECAY", "DAMP", "MOD" },           // Plate
    { "TENSION", "DECAY", "TONE", "BOING" },      // Spring
    { "SIZE", "DECAY", "DAMP", "SHIMMER" },       // Shimmer
    { "SIZE", "GATE", "DAMP", "THRESH" },         // Gated Verb
    { "SIZE", "DECAY", "DAMP", "MOD" },           // Cloud
    { "TIME", "FEEDBACK", "TONE", "OFFSET" },     // Stereo Delay
    { "TIME", "FEEDBACK", "TONE", "WIDTH" },      // Ping-Pong
    { "TIME", "FEEDBACK", "TONE", "WOW" },        // Tape Echo
    { "TIME", "FEEDBACK", "FILTER", "DIRT" },     // Dub Echo
    { "TIME", "FEEDBACK", "TONE", "TILT" },       // Multi-Tap
    { "TIME", "FEEDBACK", "TONE", "WIDTH" },      // Reverse Delay
    { "TIME", "FEEDBACK", "TONE", "PITCH" },      // Pitch Delay
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH" },     // Chorus
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH" },     // Flanger
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH" },     // Phaser
    { "FREQ", "LFO", "TONE", "STEREO" },          // Ring Mod
    { "DRIVE", "TONE", "BIAS", "LOW CUT" },       // Overdrive
    { "FOLD", "TONE", "SYMMETRY", "LOW CUT" },    // Wavefolder
    { "RATE", "BITS", "TONE", "JITTER" },         // Bitcrusher
    { "PITCH", "DECAY", "CHORD", "DAMP" },        // Resonator
};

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
    { 0.2f, 0.8f, 2.5f, 0.15f, 0.0f, 0.55f, true, 0.0f, 80.0f },  // Room
    { 0.7f, 2.0f, 10.0f, 0.0f, 0.6f, 0.6f, true, 12.0f, 0.0f },   // Hall
    { 0.35f, 1.0f, 6.0f, 0.0f, 0.5f, 0.72f, false, 0.0f, 0.0f },  // Plate
    { 0.3f, 0.9f, 4.0f, 0.15f, 0.0f, 0.5f, false, 0.0f, 0.0f },   // Spring
    { 0.8f, 2.2f, 14.0f, 0.3f, 0.0f, 0.6f, false, 0.0f, 0.0f },   // Shimmer
    { 0.5f, 1.5f, 6.0f, 0.15f, 0.0f, 0.7f, false, 0.0f, 0.0f },   // Gated Verb
    { 1.2f, 2.4f, 30.0f, 0.3f, 0.7f, 0.75f, true, 20.0f, 0.0f },  // Cloud
};

const float kReverbLineMs[8] = { 29.7f, 37.1f, 41.1f, 43.7f, 53.3f, 59.9f, 67.7f, 73.1f };
const float kDiffuserMs[8] = { 4.7f, 3.6f, 12.7f, 9.3f, 5.1f, 3.3f, 11.9f, 8.7f }; // left, then right

// Note divisions in beats.
const double kDivisions[12] = { 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 1.0 / 3.0, 3.0 / 8.0, 1.0 / 2.0,
                                2.0 / 3.0, 3.0 / 4.0, 1.0, 1.5, 2.0, 4.0 };

const float kChordRatios[6][4] = {
    { 1.0f, 1.005f, 2.0f, 2.01f },
    { 1.0f, 2.0f, 3.0f, 4.0f },
    { 1.0f, 1.5f, 2.0f, 3.0f },
    { 1.0f, 1.189f, 1.498f, 2.0f },
    { 1.0f, 1.26f, 1.498f, 2.0f },
    { 1.0f, 1.335f, 1.498f, 1.782f },
};

inline float onePoleCoefficient (float hz, float sampleRate) noexcept
{
    return std::exp (-dspTwoPi * hz / sampleRate);
}

inline float onePole (float& state, float x, float k) noexcept
{
    state = (1.0f - k) * x + k * state;
    return state;
}

inline void wrapPhase (double& phase) noexcept { phase -= std::floor (phase); }
inline void wrapPhase (float& phase) noexcept { phase -= std::floor (phase); }

inline float raisedCosine (float q) noexcept { return 0.5f - 0.5f * std::cos (dspTwoPi * q); }

// Power-of-two length for at least pad samples + seconds of audio; only a new length allocates.
void sizeLine (DelayLine& line, int pad, double seconds, double sampleRate)
{
    const int wanted = std::max (16, pad + int (seconds * sampleRate));
    int length = 16;
    while (length < wanted)
        length <<= 1;
    if ((int) line.buffer.size() != length)
        sizeDelayLine (line, length);
    line.mask = length - 1;
    line.writePos = 0;
}

// A linear read at a delay fixed for the whole chunk: the split into whole samples and fraction
// is made once. Same clamp and interpolation as readDelayInterpolated.
struct FixedTap
{
    int offset = 1; // whole samples behind the write position
    float fraction = 0.0f;
};

FixedTap makeTap (const DelayLine& line, double delay) noexcept
{
    const double d = std::clamp (delay, 1.0, std::max (1.0, double (line.mask - 2)));
    const double whole = std::floor (d);
    FixedTap tap;
    if (d == whole)
        tap.offset = int (whole);
    else
    {
        tap.offset = int (whole) + 1;
        tap.fraction = float (whole + 1.0 - d);
    }
    return tap;
}

// Longest run of samples whose reads at this tap all lie behind the writes of the same run.
inline int tapReach (FixedTap tap) noexcept { return tap.offset - 1; }

// A line's write position and storage held in locals for the length of one loop.
struct LineWriter
{
    float* buffer;
    int mask;
    int pos;

    explicit LineWriter (DelayLine& line) noexcept : buffer (line.buffer.data()), mask (line.mask), pos (line.writePos) {}

    float tap (FixedTap t) const noexcept
    {
        const int i = pos - t.offset;
        const float a = buffer[i & mask];
        const float b = buffer[(i + 1) & mask];
        return a + (b - a) * t.fraction;
    }

    void write (float x) noexcept
    {
        buffer[pos] = x;
        pos = (pos + 1) & mask;
    }

    void store (DelayLine& line) const noexcept { line.writePos = pos; }
};

// Copies `count` samples of the ring from index `from` on (wrapped) into out; count is at most the
// line's length.
void copyFromLine (const DelayLine& line, int from, int count, float* out) noexcept
{
    const float* buffer = line.buffer.data();
    const int i = from & line.mask;
    const int first = std::min (count, line.mask + 1 - i);
    std::copy (buffer + i, buffer + i + first, out);
    std::copy (buffer, buffer + (count - first), out + first);
}

// Writes `count` samples at the write position and advances it, as that many writeDelay calls would.
void copyToLine (DelayLine& line, const float* in, int count) noexcept
{
    float* buffer = line.buffer.data();
    const int i = line.writePos;
    const int first = std::min (count, line.mask + 1 - i);
    for (int s = 0; s < first; ++s) // short runs: a plain loop beats a library call
        buffer[i + s] = in[s];
    for (int s = first; s < count; ++s)
        buffer[s - first] = in[s];
    line.writePos = (i + count) & line.mask;
}

// Reads for the next `count` samples at per-sample delays, as readDelayInterpolated would see them
// sample by sample, all taken before any of the run is written (valid while every delay exceeds
// the run's length).
void readDelayRun (const DelayLine& line, const float* delays, int count, float* out) noexcept
{
    const int pos = line.writePos;
    // Delays already inside readDelayAt's clamp (the usual case) skip it; the reads are the same.
    // The test compares bit patterns, which order like the values for every float that can pass
    // (negative ones and not-a-number fall outside), so that it vectorises.
    const float hi = float (std::max (1, line.mask - 2));
    const float lo = 1.0f;
    int32_t loBits, hiBits;
    std::memcpy (&loBits, &lo, sizeof (loBits));
    std::memcpy (&hiBits, &hi, sizeof (hiBits));
    int32_t outside = 0;
    for (int s = 0; s < count; ++s)
    {
        int32_t bits;
        std::memcpy (&bits, delays + s, sizeof (bits));
        outside |= (bits < loBits ? 1 : 0) | (bits > hiBits ? 1 : 0);
    }
    if (outside != 0)
    {
        for (int s = 0; s < count; ++s)
            out[s] = readDelayAt (line, (pos + s) & line.mask, double (delays[s]));
        return;
    }
    // With the delay split into its whole samples and its fraction (both exact in float), the
    // read point and weight come out as readDelayAt's double arithmetic gives them: the point is
    // one sample further back when there is a fraction, and its weight is one minus the fraction.
    const float* buffer = line.buffer.data();
    const int mask = line.mask;
    for (int s = 0; s < count; ++s)
    {
        const int whole = int (delays[s]); // at least 1: truncation is the floor
        const float fraction = delays[s] - float (whole);
        const int back = fraction > 0.0f ? 1 : 0;
        const int i = (pos + s - whole - back) & mask;
        const float f = fraction > 0.0f ? 1.0f - fraction : 0.0f;
        const float a = buffer[i];
        const float b = buffer[(i + 1) & mask];
        out[s] = a + (b - a) * f;
    }
}

// The tap for the next `count` samples, read before any of them is written (valid while count is
// within tapReach): the span is copied out once and interpolated in one pass.
void readTapRun (const DelayLine& line, FixedTap tap, int count, float* out) noexcept
{
    const int from = (line.writePos - tap.offset) & line.mask;
    const float* span = line.buffer.data() + from;
    float wrapped[65];
    if (from + count + 1 > line.mask + 1) // the span runs over the end of the ring
    {
        copyFromLine (line, from, count + 1, wrapped);
        span = wrapped;
    }
    for (int s = 0; s < count; ++s)
        out[s] = span[s] + (span[s + 1] - span[s]) * tap.fraction;
}

inline void silence (DelayLine& line) noexcept { std::fill (line.buffer.begin(), line.buffer.end(), 0.0f); }
} // namespace

const char* sendFxParamLabel (int type, int param) noexcept
{
    return kParamLabels[std::clamp (type, 0, kNumSendFxTypes - 1)][std::clamp (param, 0, 3)];
}

void SendFx::prepare (double newSampleRate)
{
    // A host's rate is outside data: keep it where the line sizes stay sane.
    const double rate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 768000.0) : 48000.0;
    sampleRate = float (rate);
    const double sr = double (sampleRate);

    for (auto& line : combs)
        sizeLine (line, 64, 0.32, sr);
    for (auto& line : allpasses)
        sizeLine (line, 16, 0.03, sr);
    for (auto& line : preDelays)
        sizeLine (line, 16, 0.3, sr);
    for (auto& pitch : pitchLines)
        sizeLine (pitch.line, 16, 0.2, sr);
    for (auto& line : delayLines)
        sizeLine (line, 64, 4.2, sr);
    for (auto& line : resonators)
        sizeLine (line, 16, 0.06, sr);

    type = -1;
    reset();
}

void SendFx::reset() noexcept
{
    if ((dirtyLines & reverbLines) != 0)
    {
        for (auto& line : combs)
            silence (line);
        for (auto& line : allpasses)
            silence (line);
        for (auto& line : preDelays)
            silence (line);
    }
    if ((dirtyLines & pitchShiftLines) != 0)
        for (auto& pitch : pitchLines)
            silence (pitch.line);
    if ((dirtyLines & echoLines) != 0)
        for (auto& line : delayLines)
            silence (line);
    if ((dirtyLines & resonatorLines) != 0)
        for (auto& line : resonators)
            silence (line);
    dirtyLines = 0;

    for (auto& pitch : pitchLines)
        pitch.phase = 0.0f;

    // Back to the construction seed: a zero xorshift state would stay zero and freeze the jitter.
    seed = 0x12345678u;
    std::fill (std::begin (damping), std::end (damping), 0.0f);
    std::fill (std::begin (shimmerFeedback), std::end (shimmerFeedback), 0.0f);
    gateLevel = 0.0f;
    gateTimer = 0.0f;
    std::fill (std::begin (springStates), std::end (springStates), 0.0f);
    smoothedDelay = -1.0f;
    std::fill (std::begin (feedbackTone), std::end (feedbackTone), 0.0f);
    std::fill (std::begin (feedbackLowCut), std::end (feedbackLowCut), 0.0f);
    reversePhase = 0.0f;
    std::fill (std::begin (phaserStates), std::end (phaserStates), 0.0f);
    std::fill (std::begin (modFeedback), std::end (modFeedback), 0.0f);
    std::fill (std::begin (toneState), std::end (toneState), 0.0f);
    std::fill (std::begin (lowCutState), std::end (lowCutState), 0.0f);
    std::fill (std::begin (crushHold), std::end (crushHold), 0.0f);
    crushPhase = 1.0f;
    std::fill (std::begin (resonatorDamping), std::end (resonatorDamping), 0.0f);
    std::fill (std::begin (shimmerHighPass), std::end (shimmerHighPass), 0.0f);
}

void SendFx::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int count, int newType, const float* params, double bpm) noexcept
{
    if (count <= 0 || inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr)
        return;

    const int t = std::clamp (newType, 0, kNumSendFxTypes - 1);
    if (t != type)
    {
        reset();
        type = t;
    }

    float p[4] {};
    for (int i = 0; i < 4 && params != nullptr; ++i)
        p[i] = std::isfinite (params[i]) ? std::clamp (params[i], 0.0f, 1.0f) : 0.0f;

    if (delayLines[0].buffer.empty()) // not prepared yet
    {
        std::fill (outLeft, outLeft + count, 0.0f);
        std::fill (outRight, outRight + count, 0.0f);
        return;
    }

    if (t <= fxCloud)
        processReverb (inLeft, inRight, outLeft, outRight, count, p);
    else if (t <= fxPitchDelay)
        processDelay (inLeft, inRight, outLeft, outRight, count, p, bpm);
    else if (t <= fxRingMod)
        processModulation (inLeft, inRight, outLeft, outRight, count, p);
    else if (t <= fxBitcrusher)
        processDistortion (inLeft, inRight, outLeft, outRight, count, p);
    else
        processResonator (inLeft, inRight, outLeft, outRight, count, p);
}

void SendFx::processReverb (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const ReverbPreset& preset = kReverbPresets[type];
    const float sr = sampleRate;
    const bool spring = type == fxSpring;
    const bool shimmer = type == fxShimmer;
    const bool gated = type == fxGatedVerb;

    float sizeControl = p[0], dampControl = p[2], decay = p[1], dispersion = 0.0f, shimmerAmount = 0.0f;
    if (spring)
    {
        sizeControl = 0.2f + 0.3f * p[0];
        dampControl = 0.35f + 0.5f * (1.0f - p[2]);
        dispersion = 0.3f + 0.55f * p[3];
    }
    else if (gated)
        decay = 0.75f; // p2 sets the gate instead
    else if (shimmer)
        shimmerAmount = 0.6f * p[3];

    const float size = preset.sizeLow + (preset.sizeHigh - preset.sizeLow) * sizeControl;
    const float t60 = decay * decay * preset.decayFactor + 0.15f;
    float lineDelay[8], lineGain[8];
    for (int i = 0; i < 8; ++i)
    {
        lineDelay[i] = std::min (size * kReverbLineMs[i] * 0.001f * sr, float (combs[i].mask - 64));
        lineGain[i] = std::pow (10.0f, -3.0f * lineDelay[i] / (t60 * sr));
    }
    const float c = std::clamp (0.8f * dampControl + 0.05f, 0.0f, 0.9f);

    FixedTap diffuserTap[8], lineTap[8];
    for (int i = 0; i < 8; ++i)
    {
        diffuserTap[i] = makeTap (allpasses[i], std::max (2.0f, kDiffuserMs[i] * 0.001f * sr));
        lineTap[i] = makeTap (combs[i], lineDelay[i]);
    }
    const float diffusion = preset.diffusion;

    const double modIncrement = (type == fxCloud ? 0.35 : 0.8) / double (sr);
    const float modDepth = (preset.modDepth + preset.modDepthPerP4 * p[3]) * 0.0009f * sr;
    const float preDelay = std::max (1.0f, (preset.preDelayMs + preset.preDelayMsPerP4 * p[3]) * 0.001f * sr);
    const FixedTap preDelayTap[2] = { makeTap (preDelays[0], preDelay), makeTap (preDelays[1], preDelay) };

    const float shimmerHighPassPole = onePoleCoefficient (40.0f, sr);

    const float attack = 1.0f - std::exp (-1.0f / (0.002f * sr));
    const float release = 1.0f - std::exp (-1.0f / (0.012f * sr));
    const float gateThreshold = 0.4f * p[3] * p[3] + 0.005f;
    const float gateHold = (0.04f + 0.6f * p[1]) * sr;

    dirtyLines |= reverbLines | (shimmer ? pitchShiftLines : 0u);

    // The chunk runs in short runs, stage by stage. Every network read of a run lies behind all of
    // the run's writes (the run is shorter than the shortest line), so reading the whole run first
    // and writing it last gives the same samples as the sample-by-sample order. The shimmer's
    // one-sample loop closes through the outputs, which are known before the run's inputs are needed.
    constexpr int kRun = 64;
    int run = kRun;
    for (int i = 0; i < 8; ++i)
    {
        const int reach = (i == 0 || i == 5) ? int (lineDelay[i] - modDepth * 1.001f) - 1 : tapReach (lineTap[i]);
        run = std::min (run, std::max (1, reach));
    }

    for (int start = 0; start < n; start += run)
    {
        const int m = std::min (run, n - start);

        // Modulation of lines 0 and 5; the increment is far below 1, so one subtraction wraps.
        float sn[kRun], cs[kRun];
        {
            double modPhases[kRun];
            for (int s = 0; s < m; ++s)
            {
                reverbModPhase += modIncrement;
                if (reverbModPhase >= 1.0)
                    reverbModPhase -= 1.0;
                modPhases[s] = reverbModPhase;
            }
            for (int s = 0; s < m; ++s)
            {
                sn[s] = sinCycles (modPhases[s]);
                cs[s] = sinCycles (modPhases[s] + 0.25);
            }
        }

        // Network reads, damping and the mix values. Per line a contiguous run, so that the sums,
        // outputs and writes below vectorise (each sample's sum keeps its order over the lines).
        float y[8][kRun], k[kRun], left[kRun], right[kRun];
        {
            float r[8][kRun];
            for (int i = 0; i < 8; ++i)
            {
                const DelayLine& line = combs[i];
                if (i == 0 || i == 5)
                {
                    const float* sweep = i == 0 ? sn : cs;
                    float delays[kRun];
                    for (int s = 0; s < m; ++s)
                        delays[s] = lineDelay[i] + sweep[s] * modDepth;
                    readDelayRun (line, delays, m, r[i]);
                }
                else
                {
                    readTapRun (line, lineTap[i], m, r[i]);
                }
            }
            float state[8];
            std::copy (std::begin (damping), std::end (damping), state);
            for (int s = 0; s < m; ++s)
                for (int i = 0; i < 8; ++i)
                {
                    state[i] = r[i][s] * (1.0f - c) + c * state[i];
                    y[i][s] = state[i] * lineGain[i];
                }
            std::copy (std::begin (state), std::end (state), std::begin (damping));

            float sum[kRun];
            std::fill (sum, sum + m, 0.0f);
            for (int i = 0; i < 8; ++i)
                for (int s = 0; s < m; ++s)
                    sum[s] += y[i][s];
            for (int s = 0; s < m; ++s)
            {
                k[s] = sum[s] * 0.25f;
                left[s] = (y[0][s] - y[2][s] + y[4][s] - y[6][s]) * 0.45f;
                right[s] = (y[1][s] - y[3][s] + y[5][s] - y[7][s]) * 0.45f;
            }
        }

        float x[2][kRun];
        std::copy (inL + start, inL + start + m, x[0]);
        std::copy (inR + start, inR + start + m, x[1]);

        if (shimmer) // the output fed back one octave up
            for (int ch = 0; ch < 2; ++ch)
            {
                // The shifter passes DC and the sub-bass around its crossfade rate unshifted; at long
                // decays they would build up without end. A 40 Hz high-pass and a clip keep the loop
                // bounded and let the tail die.
                const float* out = ch == 0 ? left : right;
                float* hp = shimmerHighPass + ch * 2;
                for (int s = 0; s < m; ++s)
                {
                    const float fed = s == 0 ? shimmerFeedback[ch] : out[s - 1];
                    const float shifted = pitchLines[ch].process (fed, 2.0f, sr);
                    hp[1] = shifted - hp[0] + shimmerHighPassPole * hp[1];
                    hp[0] = shifted;
                    x[ch][s] += shimmerAmount * softClipRational (hp[1]);
                }
            }
        shimmerFeedback[0] = left[m - 1];
        shimmerFeedback[1] = right[m - 1];

        for (int ch = 0; ch < 2; ++ch)
        {
            float* v = x[ch];
            if (! preset.hasPreDelay)
                copyToLine (preDelays[ch], v, m);
            else if (preDelayTap[ch].offset >= 2 && preDelayTap[ch].offset <= preDelays[ch].mask - m - 1)
            {
                // Each sample is written before its read, which reaches no further than that sample:
                // writing the run first and then reading it gives the same values.
                copyToLine (preDelays[ch], v, m);
                float span[kRun + 1];
                copyFromLine (preDelays[ch], preDelays[ch].writePos - m + 1 - preDelayTap[ch].offset, m + 1, span);
                for (int s = 0; s < m; ++s)
                    v[s] = span[s] + (span[s + 1] - span[s]) * preDelayTap[ch].fraction;
            }
            else
            {
                LineWriter line (preDelays[ch]);
                for (int s = 0; s < m; ++s)
                {
                    line.write (v[s]);
                    v[s] = line.tap (preDelayTap[ch]);
                }
                line.store (preDelays[ch]);
            }
        }

        if (spring)
        {
            // Sample by sample through the 32 stages: each stage's state is its own chain, so the
            // stages of successive samples overlap.
            float st[64];
            std::copy (std::begin (springStates), std::end (springStates), st);
            for (int s = 0; s < m; ++s)
            {
                float a = x[0][s], b = x[1][s];
                for (int stage = 0; stage < 16; ++stage)
                {
                    float* l = st + stage * 2;
                    float* r = st + 32 + stage * 2;
                    const float outL = l[0] - dispersion * a + dispersion * l[1];
                    const float outR = r[0] - dispersion * b + dispersion * r[1];
                    l[0] = a;
                    l[1] = outL;
                    r[0] = b;
                    r[1] = outR;
                    a = outL;
                    b = outR;
                }
                x[0][s] = a;
                x[1][s] = b;
            }
            std::copy (st, st + 64, std::begin (springStates));
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float* v = x[ch];
            for (int j = 0; j < 4; ++j)
            {
                DelayLine& line = allpasses[ch * 4 + j];
                const FixedTap tap = diffuserTap[ch * 4 + j];
                if (tapReach (tap) >= m)
                {
                    float delayed[kRun], w[kRun];
                    readTapRun (line, tap, m, delayed);
                    for (int s = 0; s < m; ++s)
                    {
                        w[s] = v[s] - diffusion * delayed[s];
                        v[s] = diffusion * w[s] + delayed[s];
                    }
                    copyToLine (line, w, m);
                }
                else
                {
                    LineWriter diffuser (line);
                    for (int s = 0; s < m; ++s)
                    {
                        const float delayed = diffuser.tap (tap);
                        const float w = v[s] - diffusion * delayed;
                        diffuser.write (w);
                        v[s] = diffusion * w + delayed;
                    }
                    diffuser.store (line);
                }
            }
        }

        // Householder mix: every line hears all the others, energy preserved.
        for (int i = 0; i < 8; ++i)
        {
            const float* v = x[i & 1];
            float w[kRun];
            for (int s = 0; s < m; ++s)
                w[s] = 0.5f * v[s] + y[i][s] - k[s];
            copyToLine (combs[i], w, m);
        }

        for (int s = 0; s < m; ++s)
        {
            float l = left[s];
            float r = right[s];
            if (gated)
            {
                if (std::fabs (inL[start + s]) + std::fabs (inR[start + s]) > gateThreshold)
                    gateTimer = gateHold;
                if (gateTimer > 0.0f)
                {
                    gateTimer -= 1.0f;
                    gateLevel += (1.0f - gateLevel) * attack;
                }
                else
                    gateLevel -= gateLevel * release;
                l *= gateLevel * 1.6f;
                r *= gateLevel * 1.6f;
            }
            outL[start + s] = l;
            outR[start + s] = r;
        }
    }
}

void SendFx::processDelay (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p, double bpm) noexcept
{
    const float sr = sampleRate;
    const int division = std::clamp ((int) std::nearbyint (11.0f * p[0]), 0, 11);
    const double tempo = std::isfinite (bpm) ? std::max (bpm, 20.0) : 20.0;
    double target = kDivisions[division] * 60.0 / tempo * double (sr);
    target = target < 16.0 ? 16.0 : std::min (target, double (delayLines[0].mask - 64));
    const float q = float (target);

    if (smoothedDelay < 0.0f)
        smoothedDelay = q;
    const float glide = 1.0f - std::exp (-1.0f / (0.05f * sr));

    const bool dub = type == fxDubEcho;
    const float f = 0.95f * p[1] * (dub ? 1.12f : 1.0f);
    const float k = onePoleCoefficient (400.0f * std::exp2 (5.5f * p[2]), sr);
    const float lowCut = onePoleCoefficient (dub ? 60.0f * std::exp2 (3.0f * p[2]) : 90.0f, sr);
    const float drive = dub ? 1.0f + 5.0f * p[3] : 1.5f;
    const float wow = type == fxTapeEcho ? p[3] : 0.0f;

    dirtyLines |= echoLines | (type == fxPitchDelay ? pitchShiftLines : 0u);
    DelayLine& left = delayLines[0];
    DelayLine& right = delayLines[1];

    // Runs that read only what was written before them: the glide keeps the delay between its
    // current value and the target, so a run shorter than the smaller of the two (times the
    // shortest tap's share) reads nothing of its own writes.
    static constexpr int kEchoRun = 64;
    auto echoRun = [this] (float target, float share) {
        return std::clamp (int (std::min (smoothedDelay, target) * share) - 1, 1, kEchoRun);
    };

    switch (type)
    {
        case fxStereoDelay:
        {
            const float rightScale = 1.0f - 0.3f * p[3];
            for (int start = 0; start < n;)
            {
                const int m = std::min (n - start, echoRun (q, rightScale));
                float delayL[kEchoRun], delayR[kEchoRun], rL[kEchoRun], rR[kEchoRun], wL[kEchoRun], wR[kEchoRun];
                for (int s = 0; s < m; ++s)
                {
                    glideDelay (q, glide);
                    delayL[s] = smoothedDelay;
                    delayR[s] = rightScale * smoothedDelay;
                }
                readDelayRun (left, delayL, m, rL);
                readDelayRun (right, delayR, m, rR);
                float toneL = feedbackTone[0], toneR = feedbackTone[1];
                for (int s = 0; s < m; ++s)
                {
                    wL[s] = inL[start + s] + f * onePole (toneL, rL[s], k);
                    wR[s] = inR[start + s] + f * onePole (toneR, rR[s], k);
                }
                feedbackTone[0] = toneL;
                feedbackTone[1] = toneR;
                copyToLine (left, wL, m);
                copyToLine (right, wR, m);
                std::copy (rL, rL + m, outL + start);
                std::copy (rR, rR + m, outR + start);
                start += m;
            }
            break;
        }

        case fxPingPong:
        {
            const float w = 0.5f + 0.5f * p[3];
            for (int start = 0; start < n;)
            {
                const int m = std::min (n - start, echoRun (q, 1.0f));
                float delay[kEchoRun], rL[kEchoRun], rR[kEchoRun], wL[kEchoRun], wR[kEchoRun];
                for (int s = 0; s < m; ++s)
                {
                    glideDelay (q, glide);
                    delay[s] = smoothedDelay;
                }
                readDelayRun (left, delay, m, rL);
                readDelayRun (right, delay, m, rR);
                float toneL = feedbackTone[0], toneR = feedbackTone[1];
                for (int s = 0; s < m; ++s)
                {
                    const float mid = 0.5f * (inL[start + s] + inR[start + s]);
                    // The feedback gain applies once per trip through both lines.
                    wL[s] = mid + f * onePole (toneR, rR[s], k);
                    wR[s] = onePole (toneL, rL[s], k);
                }
                feedbackTone[0] = toneL;
                feedbackTone[1] = toneR;
                copyToLine (left, wL, m);
                copyToLine (right, wR, m);
                for (int s = 0; s < m; ++s)
                {
                    outL[start + s] = w * rL[s] + (1.0f - w) * rR[s];
                    outR[start + s] = w * rR[s] + (1.0f - w) * rL[s];
                }
                start += m;
            }
            break;
        }

        case fxTapeEcho:
        case fxDubEcho:
        {
            const double wowIncrement = 0.7 / double (sr);
            for (int s = 0; s < n; ++s)
            {
                glideDelay (q, glide);
                wowPhase += wowIncrement;
                wrapPhase (wowPhase);
                float d = smoothedDelay;
                if (wow > 0.0f)
                {
                    const float ph = float (wowPhase);
                    d *= 1.0f + wow * (0.004f * std::sin (dspTwoPi * ph) + 0.0012f * std::sin (dspTwoPi * 7.3f * ph));
                }
                const float r[2] = { readDelayInterpolated (left, d), readDelayInterpolated (right, 1.003f * d) };
                const float x[2] = { inL[s], inR[s] };
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float y = onePole (feedbackTone[ch], r[ch], k);
                    float& z = feedbackLowCut[ch];
                    z = lowCut * z + (1.0f - lowCut) * y;
                    const float shaped = softClipRational (drive * (y - z)) / drive;
                    writeDelay (delayLines[ch], softClipRational (x[ch] + f * shaped));
                }
                outL[s] = r[0];
                outR[s] = r[1];
            }
            break;
        }

        case fxMultiTap:
        {
            static const float earlyCut[4] = { 0.9f, 0.6f, 0.3f, 0.0f };
            static const float lateCut[4] = { 0.0f, 0.3f, 0.6f, 0.9f };
            const float a = 2.0f * p[3] - 1.0f;
            const float amount = std::fabs (a);
            float weight[4];
            for (int j = 0; j < 4; ++j)
                weight[j] = 1.0f - (a > 0.0f ? earlyCut[j] : lateCut[j]) * amount;
            for (int s = 0; s < n; ++s)
            {
                glideDelay (q, glide);
                const float m = smoothedDelay;
                float tap[4];
                for (int j = 0; j < 4; ++j)
                    tap[j] = readDelayInterpolated (left, m * float (j + 1) * 0.25f);
                writeDelay (left, 0.5f * (inL[s] + inR[s]) + f * onePole (feedbackTone[0], tap[3], k));
                outL[s] = weight[0] * tap[0] + weight[2] * tap[2];
                outR[s] = weight[1] * tap[1] + weight[3] * tap[3];
            }
            break;
        }

        case fxReverseDelay:
        {
            const float w = 0.5f + 0.5f * p[3];
            for (int s = 0; s < n; ++s)
            {
                glideDelay (q, glide);
                const float m = smoothedDelay;
                reversePhase += 1.0f / m;
                wrapPhase (reversePhase);
                float q2 = reversePhase + 0.5f;
                wrapPhase (q2);
                // The read point moves away faster than the line is written, so the audio runs backwards.
                // The second window is half a cycle on, so its raised-cosine weight is one minus the first's.
                const float weight = raisedCosine (reversePhase);
                const float tap1 = readDelayInterpolated (left, 2.0f + 2.0f * reversePhase * m) * weight;
                const float tap2 = readDelayInterpolated (left, 2.0f + 2.0f * q2 * m) * (1.0f - weight);
                writeDelay (left, 0.5f * (inL[s] + inR[s]) + 0.7f * f * onePole (feedbackTone[0], tap1 + tap2, k));
                outL[s] = w * tap1 + (1.0f - w) * tap2;
                outR[s] = w * tap2 + (1.0f - w) * tap1;
            }
            break;
        }

        default: // fxPitchDelay: each repeat climbs further
        {
            const float ratio = std::exp2 (float (std::nearbyint (24.0f * p[3])) / 12.0f);
            for (int s = 0; s < n; ++s)
            {
                glideDelay (q, glide);
                const float m = smoothedDelay;
                const float rL = readDelayInterpolated (left, m);
                const float rR = readDelayInterpolated (right, m);
                writeDelay (left, inL[s] + f * pitchLines[0].process (onePole (feedbackTone[0], rL, k), ratio, sr));
                writeDelay (right, inR[s] + f * pitchLines[1].process (onePole (feedbackTone[1], rR, k), ratio, sr));
                outL[s] = rL;
                outR[s] = rR;
            }
            break;
        }
    }
}

void SendFx::processModulation (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    const double lfoIncrement = double (0.05f * std::exp2 (6.6f * p[0])) / double (sr);

    if (type == fxChorus || type == fxFlanger)
    {
        const bool chorus = type == fxChorus;
        // Times are given in milliseconds; the lines are read in samples.
        const float base = (chorus ? 12.0f : 0.4f) * 0.001f * sr;
        const float sweep = (chorus ? 8.0f : 6.0f) * 0.001f * sr * p[1];
        const float fb = (chorus ? 0.6f : 0.92f) * p[2];
        const float offset = 0.5f * p[3];
        dirtyLines |= echoLines;

        for (int s = 0; s < n; ++s)
        {
            modPhase += lfoIncrement;
            wrapPhase (modPhase);
            const float ph = float (modPhase);
            const float lfoL = 0.5f + 0.5f * std::sin (dspTwoPi * ph);
            const float lfoR = 0.5f + 0.5f * std::sin (dspTwoPi * (ph + offset));
            writeDelay (delayLines[0], inL[s] + fb * modFeedback[0]);
            writeDelay (delayLines[1], inR[s] + fb * modFeedback[1]);
            float k = readDelayInterpolated (delayLines[0], lfoL * sweep + base + 1.0f);
            float m = readDelayInterpolated (delayLines[1], lfoR * sweep + base + 1.0f);
            modFeedback[0] = softClipRational (k);
            modFeedback[1] = softClipRational (m);
            if (chorus) // a second voice per side at the opposite sweep
            {
                k = 0.7f * (k + readDelayInterpolated (delayLines[0], (1.0f - lfoL) * sweep + 1.6f * base + 1.0f));
                m = 0.7f * (m + readDelayInterpolated (delayLines[1], (1.0f - lfoR) * sweep + 1.6f * base + 1.0f));
            }
            outL[s] = k;
            outR[s] = m;
        }
        return;
    }

    if (type == fxPhaser)
    {
        const float fb = 0.85f * p[2];
        const float maxFreq = 0.45f * sr;
        const float spread = 0.25f * p[3];
        constexpr int kRun = 64;
        for (int start = 0; start < n; start += kRun)
        {
            const int m = std::min (kRun, n - start);

            // The allpass coefficients of the run first, in one pass that vectorises: the sweep
            // frequency 200 x 2^(2 + 2.2 p2 sin), then (tan t - 1) / (tan t + 1) with
            // t = pi f / sr, written as (sin t - cos t) / (sin t + cos t).
            float coefficient[2][kRun];
            float ph[kRun];
            for (int s = 0; s < m; ++s)
            {
                modPhase += lfoIncrement;
                wrapPhase (modPhase);
                ph[s] = float (modPhase);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < m; ++s)
                {
                    const float sweep = sinCycles (ph[s] + spread * float (ch));
                    const float freq = std::min (maxFreq, 200.0f * exp2Fast (2.0f + 2.2f * p[1] * sweep));
                    const float half = freq / sr * 0.5f;
                    const float sn = sinCycles (half);
                    const float cs = sinCycles (half + 0.25f);
                    coefficient[ch][s] = (sn - cs) / (sn + cs);
                }

            float st[24];
            std::copy (std::begin (phaserStates), std::end (phaserStates), st);
            float fedL = modFeedback[0], fedR = modFeedback[1];
            for (int s = 0; s < m; ++s)
            {
                float v[2] = { inL[start + s] + fb * fedL, inR[start + s] + fb * fedR };
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float a = coefficient[ch][s];
                    float* stage = st + ch * 12;
                    for (int k = 0; k < 6; ++k, stage += 2)
                    {
                        const float y = a * v[ch] + stage[0] - a * stage[1];
                        stage[0] = v[ch];
                        stage[1] = y;
                        v[ch] = y;
                    }
                }
                fedL = v[0];
                fedR = v[1];
                outL[start + s] = fedL;
                outR[start + s] = fedR;
            }
            std::copy (st, st + 24, std::begin (phaserStates));
            modFeedback[0] = fedL;
            modFeedback[1] = fedR;
        }
        return;
    }

    // Ring modulator
    const float carrierBase = 20.0f * std::exp2 (8.0f * p[0]);
    const double sweepIncrement = 2.0 / double (sr);
    const float k = onePoleCoefficient (300.0f * std::exp2 (6.0f * p[2]), sr);
    const float stereo = p[3] * dspPi * 0.5f;
    for (int s = 0; s < n; ++s)
    {
        modPhase += sweepIncrement;
        wrapPhase (modPhase);
        const float carrier = carrierBase * std::exp2 (2.0f * p[1] * std::sin (dspTwoPi * float (modPhase)));
        ringPhase += double (carrier) / double (sr);
        wrapPhase (ringPhase);
        const float rp = dspTwoPi * float (ringPhase);
        outL[s] = onePole (toneState[0], inL[s] * std::sin (rp), k);
        outR[s] = onePole (toneState[1], inR[s] * std::sin (rp + stereo), k);
    }
}

void SendFx::processDistortion (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;

    if (type == fxBitcrusher)
    {
        const float step = std::pow (1.0f - 0.97f * p[0], 2.5f) * 48000.0f / sr;
        const float levels = std::exp2 (16.0f - 13.0f * p[1]);
        const float jitter = 0.7f * p[3];
        const float k = onePoleCoefficient (600.0f * std::exp2 (5.0f * p[2]), sr);
        for (int s = 0; s < n; ++s)
        {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const float r = float (seed) * 2.3283064e-10f;
            crushPhase += step * (1.0f + (2.0f * r - 1.0f) * jitter);
            if (crushPhase >= 1.0f)
            {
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
    const float biasOffset = folder ? std::sin (bias) : softClipRational (bias);

    for (int s = 0; s < n; ++s)
    {
        const float in[2] = { inL[s], inR[s] };
        float out[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float x = in[ch];
            x -= onePole (lowCutState[ch], x, lowCut);
            x *= gain;
            const float y = folder ? std::sin (x * dspPi * 0.5f + bias) - biasOffset
                                   : softClipRational (x + bias) - biasOffset;
            out[ch] = onePole (toneState[ch], y, tone) * 0.6f;
        }
        outL[s] = out[0];
        outR[s] = out[1];
    }
}

void SendFx::processResonator (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    const float note = 28.0f + std::nearbyint (48.0f * p[0]);
    const float f0 = 440.0f * std::exp2 ((note - 69.0f) / 12.0f);
    const int row = std::clamp ((int) std::nearbyint (5.0f * p[2]), 0, 5);

    float delay[4];
    for (int i = 0; i < 4; ++i)
        delay[i] = std::min (std::max (2.0f, sr / (f0 * kChordRatios[row][i])), float (resonators[i].mask - 4));
    const float fb = 0.8f + 0.195f * p[1];
    const float c = std::clamp (0.85f * p[3], 0.0f, 0.9f);

    dirtyLines |= resonatorLines;
    for (int s = 0; s < n; ++s)
    {
        float y[4];
        for (int i = 0; i < 4; ++i)
        {
            resonatorDamping[i] = readDelayInterpolated (resonators[i], delay[i]) * (1.0f - c) + c * resonatorDamping[i];
            y[i] = resonatorDamping[i];
            writeDelay (resonators[i], softClipRational (y[i] * fb + ((i & 1) != 0 ? inR[s] : inL[s])));
        }
        outL[s] = 0.35f * (y[0] + y[2]);
        outR[s] = 0.35f * (y[1] + y[3]);
    }
}
} // namespace bx
