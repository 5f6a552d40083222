#include "engine/fx/SendFx.h"

#include "model/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Longest run the block helpers below take at once.
constexpr int kMaxRun = 256;

// Writes value (s) for the next `count` samples at the write position, in order, and advances it,
// as that many writeDelay calls would; count is at most the line's length.
template <typename Value>
inline void writeRun (DelayLine& line, int count, Value value) noexcept
{
    float* buffer = line.buffer.data();
    const int i = line.writePos;
    const int first = std::min (count, line.mask + 1 - i);
    for (int s = 0; s < first; ++s)
        buffer[i + s] = value (s);
    for (int s = first; s < count; ++s)
        buffer[s - first] = value (s);
    line.writePos = (i + count) & line.mask;
}

// Writes `count` samples at the write position and advances it, as that many writeDelay calls would.
void copyToLine (DelayLine& line, const float* in, int count) noexcept
{
    writeRun (line, count, [in] (int s) { return in[s]; });
}

// `count` consecutive samples of the ring from index `from` on (wrapped): straight from the buffer
// when they do not run over its end, else copied into `spare` (count at most kMaxRun + 2).
inline const float* lineSpan (const DelayLine& line, int from, int count, float* spare) noexcept
{
    const int i = from & line.mask;
    if (i + count <= line.mask + 1)
        return line.buffer.data() + i;
    copyFromLine (line, i, count, spare);
    return spare;
}

// Reads for `count` samples at per-sample delays, as readDelayAt would see them with write
// positions pos, pos + 1, ..., each times `scale`; the caller makes sure those samples are in the
// line (for a run read before it is written: every delay exceeds the run's length).
void readDelayRun (const DelayLine& line, int pos, const float* delays, int count, float* out, float scale = 1.0f) noexcept
{
    // With the delay split into its whole samples and its fraction (both exact in float), the
    // read point and weight come out as readDelayAt's double arithmetic gives them: the point is
    // one sample further back when there is a fraction (ceil (delay) samples back in all), and its
    // weight is one minus the fraction. The choices are arithmetic on 0 or 1 and tests on bits
    // (which order like the values for positive floats), so that the loops vectorise.
    const float hi = float (std::max (1, line.mask - 2));
    auto floatBits = [] (float x) {
        int32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    };

    // Slowly moving delays (the usual case): every read of the run lies in one span, at its sample
    // or the next, so the reads are loads from the span and a choice instead of a gather. The
    // span is guessed from the run's two ends and the pass checks every delay against it; a miss
    // (a turn of the delay's direction across a whole sample, a jump, a delay outside
    // readDelayAt's clamp) falls back to the general reads below. Ends a sample or more apart
    // cannot pass.
    if (count <= 0)
        return;
    const float ends = std::max (delays[0], delays[count - 1]);
    if (ends >= 3.0f && ends <= hi && std::fabs (delays[0] - delays[count - 1]) < 1.0f)
    {
        const int furthestBack = int (std::ceil (ends));
        const float furthest = float (furthestBack), later = furthest - 1.0f, nearest = furthest - 2.0f;
        const int32_t furthestBits = floatBits (furthest), nearestBits = floatBits (nearest);
        int32_t miss = 0;
        for (int done = 0; done < count; done += kMaxRun)
        {
            const int c = std::min (kMaxRun, count - done);
            const float* d = delays + done;
            float* o = out + done;
            float spare[kMaxRun + 2];
            const float* span = lineSpan (line, pos + done - furthestBack, c + 2, spare);
            for (int s = 0; s < c; ++s)
            {
                const int32_t bits = floatBits (d[s]);
                miss |= (bits <= nearestBits ? 1 : 0) | (bits > furthestBits ? 1 : 0);
                float delay = d[s] < furthest ? d[s] : furthest; // keeps a miss's conversion defined
                delay = delay > nearest ? delay : nearest;
                const float fraction = delay - float (int (delay)); // truncation is the floor
                const int between = fraction > 0.0f ? 1 : 0;
                const float weight = (1.0f - fraction) * float (between); // positive: times 0 is 0
                const float s0 = span[s], s1 = span[s + 1], s2 = span[s + 2];
                const bool on = delay <= later;
                const float a = on ? s1 : s0;
                const float b = on ? s2 : s1;
                o[s] = (a + (b - a) * weight) * scale;
            }
        }
        if (miss == 0)
            return;
    }

    // Delays inside readDelayAt's clamp skip it; the reads are the same.
    const int32_t loBits = floatBits (1.0f), hiBits = floatBits (hi);
    int32_t outside = 0;
    for (int s = 0; s < count; ++s)
    {
        const int32_t bits = floatBits (delays[s]);
        outside |= (bits < loBits ? 1 : 0) | (bits > hiBits ? 1 : 0);
    }
    if (outside != 0)
    {
        for (int s = 0; s < count; ++s)
            out[s] = readDelayAt (line, (pos + s) & line.mask, double (delays[s])) * scale;
        return;
    }
    const float* buffer = line.buffer.data();
    const int mask = line.mask;
    for (int s = 0; s < count; ++s)
    {
        const int whole = int (delays[s]);
        const float fraction = delays[s] - float (whole);
        const int back = fraction > 0.0f ? whole + 1 : whole;
        const float weight = fraction > 0.0f ? 1.0f - fraction : 0.0f;
        const int i = (pos + s - back) & mask;
        const float a = buffer[i];
        const float b = buffer[(i + 1) & mask];
        out[s] = (a + (b - a) * weight) * scale;
    }
}

// Reads for the next `count` samples at per-sample delays, all taken before any of the run is
// written (valid while every delay exceeds the run's length), each read times `scale`.
inline void readDelayRun (const DelayLine& line, const float* delays, int count, float* out, float scale = 1.0f) noexcept
{
    readDelayRun (line, line.writePos, delays, count, out, scale);
}

// The tap for the next `count` samples (at most kMaxRun), read before any of them is written (valid
// while count is within tapReach), each read times `scale`: one span, interpolated in one pass.
void readTapRun (const DelayLine& line, FixedTap tap, int count, float* out, float scale = 1.0f) noexcept
{
    float spare[kMaxRun + 1];
    const float* span = lineSpan (line, line.writePos - tap.offset, count + 1, spare);
    for (int s = 0; s < count; ++s)
        out[s] = (span[s] + (span[s + 1] - span[s]) * tap.fraction) * scale;
}

// PitchShiftLine::process over `count` samples (out is not in), with the same values: the run is
// written first, which changes none of its reads (each lies at least one sample behind its own
// write; one exactly one sample back takes the next slot, with weight 0), then the phases and
// weights, then the reads as runs.
void pitchShiftRun (PitchShiftLine& shifter, const float* in, float* out, int count, float ratio, float sampleRate) noexcept
{
    DelayLine& line = shifter.line;
    const float w = 0.06f * sampleRate;
    const float increment = (1.0f - ratio) / w;
    for (int done = 0; done < count; done += kMaxRun)
    {
        const int c = std::min (kMaxRun, count - done);
        const int pos = line.writePos;
        copyToLine (line, in + done, c);
        float weight[kMaxRun], firstDelay[kMaxRun], laterDelay[kMaxRun];
        float phase = shifter.phase;
        for (int s = 0; s < c; ++s)
        {
            phase += increment;
            if (! (phase >= 0.0f && phase < 1.0f)) // the floor is 0 otherwise
                phase -= std::floor (phase);
            float second = phase + 0.5f;
            if (second >= 1.0f)
                second -= 1.0f;
            weight[s] = 0.5f - 0.5f * std::cos (dspTwoPi * phase);
            firstDelay[s] = w * phase + 1.0f;
            laterDelay[s] = w * second + 1.0f;
        }
        shifter.phase = phase;
        float first[kMaxRun], later[kMaxRun];
        readDelayRun (line, pos + 1, firstDelay, c, first);
        readDelayRun (line, pos + 1, laterDelay, c, later);
        for (int s = 0; s < c; ++s)
            out[done + s] = first[s] * weight[s] + later[s] * (1.0f - weight[s]);
    }
}

// One Schroeder allpass with gain g over `count` samples: w = in - g delayed (w), the line stores w
// and out = g w + delayed (w) (out may be in). Runs within the tap's reach read all their taps
// first, which gives the same samples as the sample-by-sample order.
void diffuseRun (DelayLine& line, FixedTap tap, float g, const float* in, float* out, int count) noexcept
{
    const int reach = std::min (tapReach (tap), kMaxRun);
    if (reach < 1)
    {
        LineWriter diffuser (line);
        for (int s = 0; s < count; ++s)
        {
            const float delayed = diffuser.tap (tap);
            const float w = in[s] - g * delayed;
            diffuser.write (w);
            out[s] = g * w + delayed;
        }
        diffuser.store (line);
        return;
    }
    for (int start = 0; start < count;)
    {
        const int m = std::min (reach, count - start);
        float spare[kMaxRun + 1];
        const float* span = lineSpan (line, line.writePos - tap.offset, m + 1, spare);
        const float fraction = tap.fraction;
        const float* x = in + start;
        float* y = out + start;
        writeRun (line, m, [x, y, span, fraction, g] (int s) {
            const float delayed = span[s] + (span[s + 1] - span[s]) * fraction;
            const float w = x[s] - g * delayed;
            y[s] = g * w + delayed;
            return w;
        });
        start += m;
    }
}

// One stretch of diffuseChain in which no line's writes wrap.
void diffuseStretch (const float* __restrict in, float* __restrict out, const float* __restrict s0,
                     const float* __restrict s1, const float* __restrict s2, const float* __restrict s3,
                     const float* fraction, float g, float* __restrict w0, float* __restrict w1,
                     float* __restrict w2, float* __restrict w3, int count) noexcept
{
    const float f0 = fraction[0], f1 = fraction[1], f2 = fraction[2], f3 = fraction[3];
    for (int s = 0; s < count; ++s)
    {
        float v = in[s];
        float delayed = s0[s] + (s0[s + 1] - s0[s]) * f0;
        float w = v - g * delayed;
        w0[s] = w;
        v = g * w + delayed;
        delayed = s1[s] + (s1[s + 1] - s1[s]) * f1;
        w = v - g * delayed;
        w1[s] = w;
        v = g * w + delayed;
        delayed = s2[s] + (s2[s + 1] - s2[s]) * f2;
        w = v - g * delayed;
        w2[s] = w;
        v = g * w + delayed;
        delayed = s3[s] + (s3[s + 1] - s3[s]) * f3;
        w = v - g * delayed;
        w3[s] = w;
        out[s] = g * w + delayed;
    }
}

// The four diffusers of one channel in series over `count` samples (out is not in): the same
// values as diffuseRun stage after stage. A stretch within every tap's reach reads all its taps
// first, and its samples pass the four in one loop.
void diffuseChain (DelayLine* lines, const FixedTap* taps, float g, const float* in, float* out, int count) noexcept
{
    int reach = kMaxRun;
    for (int j = 0; j < 4; ++j)
        reach = std::min (reach, tapReach (taps[j]));
    if (reach < 4)
    {
        for (int j = 0; j < 4; ++j)
            diffuseRun (lines[j], taps[j], g, j == 0 ? in : out, out, count);
        return;
    }
    const float fraction[4] = { taps[0].fraction, taps[1].fraction, taps[2].fraction, taps[3].fraction };
    for (int start = 0; start < count;)
    {
        const int m = std::min (reach, count - start);
        float spare[4][kMaxRun + 1];
        const float* span[4];
        for (int j = 0; j < 4; ++j)
            span[j] = lineSpan (lines[j], lines[j].writePos - taps[j].offset, m + 1, spare[j]);
        for (int done = 0; done < m;)
        {
            int length = m - done;
            for (int j = 0; j < 4; ++j)
                length = std::min (length, lines[j].mask + 1 - lines[j].writePos);
            diffuseStretch (in + start + done, out + start + done, span[0] + done, span[1] + done, span[2] + done,
                            span[3] + done, fraction, g, lines[0].buffer.data() + lines[0].writePos,
                            lines[1].buffer.data() + lines[1].writePos, lines[2].buffer.data() + lines[2].writePos,
                            lines[3].buffer.data() + lines[3].writePos, length);
            for (int j = 0; j < 4; ++j)
                lines[j].writePos = (lines[j].writePos + length) & lines[j].mask;
            done += length;
        }
        start += m;
    }
}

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

// The pre-delay over `count` samples: each input is written into the line, then the line is read
// `tap` behind the write position (out may not be in).
void preDelayRun (DelayLine& line, FixedTap tap, const float* in, float* out, int count) noexcept
{
    if (tap.offset >= count + 2)
    {
        // Every read lies behind the run's writes (each read is one position on from its own
        // write): reads and writes in one pass.
        float spare[kMaxRun + 1];
        const float* span = lineSpan (line, line.writePos + 1 - tap.offset, count + 1, spare);
        const float fraction = tap.fraction;
        writeRun (line, count, [in, out, span, fraction] (int s) {
            out[s] = span[s] + (span[s + 1] - span[s]) * fraction;
            return in[s];
        });
    }
    else if (tap.offset >= 2)
    {
        // Each sample is written before its read, which reaches no further than that sample:
        // writing the run first and then reading it gives the same values.
        copyToLine (line, in, count);
        float spare[kMaxRun + 1];
        const float* span = lineSpan (line, line.writePos - count + 1 - tap.offset, count + 1, spare);
        for (int s = 0; s < count; ++s)
            out[s] = span[s] + (span[s + 1] - span[s]) * tap.fraction;
    }
    else
    {
        LineWriter writer (line);
        for (int s = 0; s < count; ++s)
        {
            writer.write (in[s]);
            out[s] = writer.tap (tap);
        }
        writer.store (line);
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
    sizeLine (delayLines[1], 64, 4.2, sr);
    // The reverse delay reads its (left) line up to twice the delay back.
    sizeLine (delayLines[0], 2 * (delayLines[1].mask + 1), 0.0, sr);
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
    smoothedDelay = -1.0;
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
    constexpr int kRun = 256;
    int run = kRun;
    for (int i = 0; i < 8; ++i)
    {
        const int reach = (i == 0 || i == 5) ? int (lineDelay[i] - modDepth * 1.001f) - 1 : tapReach (lineTap[i]);
        run = std::min (run, std::max (1, reach));
    }
    const float oneMinusC = 1.0f - c;
    // Without depth lines 0 and 5 sit at their delays (the sweep times 0 adds nothing): fixed taps,
    // with the phase still running.
    const bool modulatedLines = modDepth != 0.0f;

    float x[2][kRun]; // the diffused input of a run

    // Pre-delay, spring and diffusers, from the run's input into x; each stage writes a buffer of
    // its own.
    auto inputPath = [&] (const float* inLeft, const float* inRight, int m) {
        float delayed[2][kRun], dispersed[2][kRun];
        const float* source[2] = { inLeft, inRight };
        if (preset.hasPreDelay) // without one the line would be written but never read: skipped
            for (int ch = 0; ch < 2; ++ch)
            {
                preDelayRun (preDelays[ch], preDelayTap[ch], source[ch], delayed[ch], m);
                source[ch] = delayed[ch];
            }
        if (spring)
        {
            float* const target[2] = { dispersed[0], dispersed[1] };
            springRun (springStates, dispersion, source, target, m);
            source[0] = dispersed[0];
            source[1] = dispersed[1];
        }
        for (int ch = 0; ch < 2; ++ch)
            diffuseChain (allpasses + ch * 4, diffuserTap + ch * 4, diffusion, source[ch], x[ch], m);
    };

    for (int start = 0; start < n; start += run)
    {
        const int m = std::min (run, n - start);

        // Everything that depends on the input alone comes first, so that the outputs can be
        // written as they are made (the input is read by then, should it share the output's memory).
        float gate[kRun];
        if (gated)
        {
            // Once a step leaves the envelope where it is, every further step of the same kind does
            // too: those are skipped until the gate opens or closes.
            bool still = false, wasOpen = gateTimer > 0.0f;
            for (int s = 0; s < m; ++s)
            {
                if (std::fabs (inL[start + s]) + std::fabs (inR[start + s]) > gateThreshold)
                    gateTimer = gateHold;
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
        if (! shimmer)
            inputPath (inL + start, inR + start, m);

        // Modulation of lines 0 and 5; the increment is far below 1, so one subtraction wraps.
        // While the phase stays inside one binade, each addition rounds the increment to the same
        // multiple of the binade's ulp (unless it lies halfway between two), so the phases of
        // the run are base + s x step exactly, and computed so they vectorise.
        float modulated[2][kRun];
        {
            const double base = reverbModPhase;
            int exponent = 0;
            std::frexp (base, &exponent); // base in [2^(exponent - 1), 2^exponent)
            const double ulp = std::ldexp (1.0, exponent - 53);
            const double step = (base + modIncrement) - base;
            const double top = std::min (1.0, std::ldexp (1.0, exponent));
            const bool closedForm = base > 0.0 && std::fabs (modIncrement - step) != 0.5 * ulp
                                    && base + double (m) * step < top;
            // The sine in two passes (the fraction of a cycle, then the polynomial): shorter loops
            // keep more samples in flight.
            auto fractions = [&] (int s, double phase) {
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
                for (int s = 0; s < m; ++s)
                {
                    reverbModPhase += modIncrement;
                    if (reverbModPhase >= 1.0)
                        reverbModPhase -= 1.0;
                    if (modulatedLines)
                        fractions (s, reverbModPhase);
                }
            if (modulatedLines)
                for (int j = 0; j < 2; ++j)
                {
                    const float centre = lineDelay[j == 0 ? 0 : 5];
                    for (int s = 0; s < m; ++s)
                        modulated[j][s] = centre + sinOfFraction (modulated[j][s]) * modDepth;
                }
        }

        // Network reads and damping. Per line a contiguous run, so that everything but the
        // damping's recurrence vectorises.
        float y[8][kRun];
        for (int i = 0; i < 8; ++i)
        {
            if (modulatedLines && (i == 0 || i == 5))
                readDelayRun (combs[i], modulated[i == 0 ? 0 : 1], m, y[i], oneMinusC);
            else
                readTapRun (combs[i], lineTap[i], m, y[i], oneMinusC);
        }
        {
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

        if (shimmer) // the output fed back one octave up
        {
            // The run's outputs first, as the mix below gives them, each one sample late.
            float fed[2][kRun], shifted[2][kRun];
            for (int ch = 0; ch < 2; ++ch)
            {
                const int a = ch, b = ch + 2, e = ch + 4, d = ch + 6;
                fed[ch][0] = shimmerFeedback[ch];
                for (int s = 1; s < m; ++s)
                    fed[ch][s] = (y[a][s - 1] * lineGain[a] - y[b][s - 1] * lineGain[b] + y[e][s - 1] * lineGain[e]
                                  - y[d][s - 1] * lineGain[d]) * 0.45f;
                pitchShiftRun (pitchLines[ch], fed[ch], shifted[ch], m, 2.0f, sr);
            }
            // The shifter passes DC and the sub-bass around its crossfade rate unshifted; at long
            // decays they would build up without end. A 40 Hz high-pass and a clip keep the loop
            // bounded and let the tail die. Both channels' high-passes in one loop, so that their
            // recurrences overlap.
            float highPassed[2][kRun];
            {
                float inL0 = shimmerHighPass[0], outL1 = shimmerHighPass[1];
                float inR0 = shimmerHighPass[2], outR1 = shimmerHighPass[3];
                for (int s = 0; s < m; ++s)
                {
                    outL1 = shifted[0][s] - inL0 + shimmerHighPassPole * outL1;
                    inL0 = shifted[0][s];
                    highPassed[0][s] = outL1;
                    outR1 = shifted[1][s] - inR0 + shimmerHighPassPole * outR1;
                    inR0 = shifted[1][s];
                    highPassed[1][s] = outR1;
                }
                shimmerHighPass[0] = inL0;
                shimmerHighPass[1] = outL1;
                shimmerHighPass[2] = inR0;
                shimmerHighPass[3] = outR1;
            }
            float fedIn[2][kRun];
            for (int s = 0; s < m; ++s)
            {
                fedIn[0][s] = inL[start + s] + shimmerAmount * softClipRationalVector (highPassed[0][s]);
                fedIn[1][s] = inR[start + s] + shimmerAmount * softClipRationalVector (highPassed[1][s]);
            }
            inputPath (fedIn[0], fedIn[1], m);
        }

        // The mix, written straight into the outputs and the lines, in stretches where no line's
        // writes wrap.
        float* const left = outL + start;
        float* const right = outR + start;
        for (int done = 0; done < m;)
        {
            int length = m - done;
            for (int i = 0; i < 8; ++i)
                length = std::min (length, combs[i].mask + 1 - combs[i].writePos);
            float* w[8];
            for (int i = 0; i < 8; ++i)
                w[i] = combs[i].buffer.data() + combs[i].writePos;
            mixStretch (y[0] + done, y[1] + done, y[2] + done, y[3] + done, y[4] + done, y[5] + done, y[6] + done,
                        y[7] + done, lineGain, x[0] + done, x[1] + done, left + done, right + done, w[0], w[1],
                        w[2], w[3], w[4], w[5], w[6], w[7], length);
            for (int i = 0; i < 8; ++i)
                combs[i].writePos = (combs[i].writePos + length) & combs[i].mask;
            done += length;
        }
        shimmerFeedback[0] = left[m - 1];
        shimmerFeedback[1] = right[m - 1];
        if (gated)
            for (int s = 0; s < m; ++s)
            {
                left[s] *= gate[s];
                right[s] *= gate[s];
            }
    }
}

void SendFx::processDelay (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p, double bpm) noexcept
{
    const float sr = sampleRate;
    const int division = std::clamp ((int) std::nearbyint (11.0f * p[0]), 0, 11);
    const double tempo = std::isfinite (bpm) ? std::max (bpm, 20.0) : 20.0;
    double target = kDivisions[division] * 60.0 / tempo * double (sr);
    target = target < 16.0 ? 16.0 : std::min (target, double (delayLines[1].mask - 64));
    const double q = target;

    if (smoothedDelay < 0.0)
        smoothedDelay = q;
    const double glide = 1.0f - std::exp (-1.0f / (0.05f * sr));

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
    auto echoRun = [this] (double target, float share) {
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
                    delayL[s] = float (smoothedDelay);
                    delayR[s] = rightScale * float (smoothedDelay);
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
                    delay[s] = float (smoothedDelay);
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
            // The wow shortens the delay by at most 0.52 %: runs within 99 % of the delay read
            // nothing of their own writes.
            const double wowIncrement = 0.7 / double (sr);
            const double flutterIncrement = 7.3 * wowIncrement;
            for (int start = 0; start < n;)
            {
                const int m = std::min (n - start, echoRun (q, 0.99f));
                float delay[2][kEchoRun], r[2][kEchoRun];
                for (int s = 0; s < m; ++s)
                {
                    glideDelay (q, glide);
                    wowPhase += wowIncrement;
                    wrapPhase (wowPhase);
                    // The fast term keeps its own phase: 7.3 x a wrapping phase would jump at each wrap.
                    flutterPhase += flutterIncrement;
                    wrapPhase (flutterPhase);
                    float d = float (smoothedDelay);
                    if (wow > 0.0f)
                    {
                        const float ph = float (wowPhase), flutter = float (flutterPhase);
                        d *= 1.0f + wow * (0.004f * std::sin (dspTwoPi * ph) + 0.0012f * std::sin (dspTwoPi * flutter));
                    }
                    delay[0][s] = d;
                    delay[1][s] = 1.003f * d;
                }
                readDelayRun (left, delay[0], m, r[0]);
                readDelayRun (right, delay[1], m, r[1]);
                for (int ch = 0; ch < 2; ++ch)
                {
                    // The filters' recurrences first, then the shaping, which vectorises.
                    float cut[kEchoRun];
                    float tone = feedbackTone[ch], z = feedbackLowCut[ch];
                    for (int s = 0; s < m; ++s)
                    {
                        const float y = onePole (tone, r[ch][s], k);
                        z = lowCut * z + (1.0f - lowCut) * y;
                        cut[s] = y - z;
                    }
                    feedbackTone[ch] = tone;
                    feedbackLowCut[ch] = z;
                    const float* x = ch == 0 ? inL + start : inR + start;
                    writeRun (delayLines[ch], m, [x, &cut, drive, f] (int s) {
                        const float shaped = softClipRationalVector (drive * cut[s]) / drive;
                        return softClipRationalVector (x[s] + f * shaped);
                    });
                }
                std::copy (r[0], r[0] + m, outL + start);
                std::copy (r[1], r[1] + m, outR + start);
                start += m;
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
                const float m = float (smoothedDelay);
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
                const float m = float (smoothedDelay);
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
            for (int start = 0; start < n;)
            {
                const int m = std::min (n - start, echoRun (q, 1.0f));
                float delay[kEchoRun], r[2][kEchoRun], shifted[2][kEchoRun];
                for (int s = 0; s < m; ++s)
                {
                    glideDelay (q, glide);
                    delay[s] = float (smoothedDelay);
                }
                readDelayRun (left, delay, m, r[0]);
                readDelayRun (right, delay, m, r[1]);
                float toned[2][kEchoRun];
                float toneL = feedbackTone[0], toneR = feedbackTone[1];
                for (int s = 0; s < m; ++s)
                {
                    toned[0][s] = onePole (toneL, r[0][s], k);
                    toned[1][s] = onePole (toneR, r[1][s], k);
                }
                feedbackTone[0] = toneL;
                feedbackTone[1] = toneR;
                for (int ch = 0; ch < 2; ++ch)
                {
                    pitchShiftRun (pitchLines[ch], toned[ch], shifted[ch], m, ratio, sr);
                    const float* x = ch == 0 ? inL + start : inR + start;
                    const float* pitched = shifted[ch];
                    writeRun (delayLines[ch], m, [x, pitched, f] (int s) { return x[s] + f * pitched[s]; });
                }
                std::copy (r[0], r[0] + m, outL + start);
                std::copy (r[1], r[1] + m, outR + start);
                start += m;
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

        // Runs short enough that no read reaches the run's own writes (the shortest delay is
        // base + 1): all reads first, then the writes, whose feedback comes from the reads.
        constexpr int kModRun = 128;
        const int run = std::clamp (int (base + 1.0f) - 2, 1, kModRun);
        for (int start = 0; start < n; start += run)
        {
            const int m = std::min (run, n - start);
            float lfo[2][kModRun];
            for (int s = 0; s < m; ++s)
            {
                modPhase += lfoIncrement;
                wrapPhase (modPhase);
                const float ph = float (modPhase);
                lfo[0][s] = 0.5f + 0.5f * std::sin (dspTwoPi * ph);
                lfo[1][s] = 0.5f + 0.5f * std::sin (dspTwoPi * (ph + offset));
            }
            float voice[2][kModRun];
            for (int ch = 0; ch < 2; ++ch)
            {
                DelayLine& line = delayLines[ch];
                // Each sample is read after its own write, one position on.
                const int pos = line.writePos + 1;
                float delay[kModRun];
                for (int s = 0; s < m; ++s)
                    delay[s] = lfo[ch][s] * sweep + base + 1.0f;
                readDelayRun (line, pos, delay, m, voice[ch]);
                const float* x = ch == 0 ? inL + start : inR + start;
                const float* read = voice[ch];
                const float fed = modFeedback[ch];
                writeRun (line, m, [x, read, fed, fb] (int s) {
                    return x[s] + fb * (s == 0 ? fed : softClipRationalVector (read[s - 1]));
                });
                modFeedback[ch] = softClipRational (read[m - 1]);
                float* out = (ch == 0 ? outL : outR) + start;
                if (chorus) // a second voice per side at the opposite sweep
                {
                    float second[kModRun];
                    for (int s = 0; s < m; ++s)
                        delay[s] = (1.0f - lfo[ch][s]) * sweep + 1.6f * base + 1.0f;
                    readDelayRun (line, pos, delay, m, second);
                    for (int s = 0; s < m; ++s)
                        out[s] = 0.7f * (read[s] + second[s]);
                }
                else
                    std::copy (read, read + m, out);
            }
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
            const float r = randomDraw (seed);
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
