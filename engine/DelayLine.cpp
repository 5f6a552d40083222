#include "engine/DelayLine.h"

#include "engine/Dsp.h"
#include "engine/Simd.h"

#include <cstdint>
#include <cstring>

namespace bx
{
namespace
{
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

void readDelayRunBlock (const DelayLine& line, int pos, const float* delays, int count, float* out, float scale) noexcept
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
        for (int done = 0; done < count; done += kMaxLineRun)
        {
            const int c = std::min (kMaxLineRun, count - done);
            const float* d = delays + done;
            float* o = out + done;
            float spare[kMaxLineRun + 2];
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

void pitchShiftBlock (PitchShiftLine& shifter, const float* in, float* out, int count, float ratio, float sampleRate) noexcept
{
    const float w = 0.06f * sampleRate;
    const float increment = (1.0f - ratio) / w;
    for (int done = 0; done < count; done += kMaxLineRun)
    {
        const int c = std::min (kMaxLineRun, count - done);
        const int pos = shifter.line.writePos;
        copyToLine (shifter.line, in + done, c);
        float weight[kMaxLineRun], firstDelay[kMaxLineRun], laterDelay[kMaxLineRun];
        float first = shifter.phase;
        for (int s = 0; s < c; ++s)
        {
            first += increment;
            if (! (first >= 0.0f && first < 1.0f)) // the floor is 0 otherwise
                first -= std::floor (first);
            // The second tap sits half a window on: wrapped into 0..1 by one subtraction, and its
            // raised-cosine weight is one minus the first tap's.
            float second = first + 0.5f;
            if (second >= 1.0f)
                second -= 1.0f;
            weight[s] = 0.5f - 0.5f * std::cos (dspTwoPi * first);
            firstDelay[s] = w * first + 1.0f;
            laterDelay[s] = w * second + 1.0f;
        }
        shifter.phase = first;
        float firstTap[kMaxLineRun], laterTap[kMaxLineRun];
        readDelayRunBlock (shifter.line, pos + 1, firstDelay, c, firstTap, 1.0f);
        readDelayRunBlock (shifter.line, pos + 1, laterDelay, c, laterTap, 1.0f);
        for (int s = 0; s < c; ++s)
            out[done + s] = firstTap[s] * weight[s] + laterTap[s] * (1.0f - weight[s]);
    }
}

void diffuseRunBlock (DelayLine& line, FixedTap tap, float g, const float* in, float* out, int count) noexcept
{
    const int reach = std::min (tapReach (tap), kMaxLineRun);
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
        float spare[kMaxLineRun + 1];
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

void diffuseChainBlock (DelayLine* lines, const FixedTap* taps, float g, const float* in, float* out, int count) noexcept
{
    int reach = kMaxLineRun;
    for (int j = 0; j < 4; ++j)
        reach = std::min (reach, tapReach (taps[j]));
    if (reach < 4)
    {
        for (int j = 0; j < 4; ++j)
            diffuseRunBlock (lines[j], taps[j], g, j == 0 ? in : out, out, count);
        return;
    }
    const float fraction[4] = { taps[0].fraction, taps[1].fraction, taps[2].fraction, taps[3].fraction };
    for (int start = 0; start < count;)
    {
        const int m = std::min (reach, count - start);
        float spare[4][kMaxLineRun + 1];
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

void preDelayRunBlock (DelayLine& line, FixedTap tap, const float* in, float* out, int count) noexcept
{
    if (tap.offset >= count + 2)
    {
        // Every read lies behind the run's writes (each read is one position on from its own
        // write): reads and writes in one pass.
        float spare[kMaxLineRun + 1];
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
        float spare[kMaxLineRun + 1];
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
} // namespace

void sizeDelayLine (DelayLine& line, int minSamples)
{
    int length = 1;
    while (length < minSamples && length < (1 << 30))
        length <<= 1;
    if ((int) line.buffer.size() != length)
        line.buffer.assign ((size_t) length, 0.0f);
    else
        std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
    line.mask = length - 1;
    line.writePos = 0;
}

void resizeDelayLine (DelayLine& line, int pad, double seconds, double sampleRate)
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

void copyFromLine (const DelayLine& line, int from, int count, float* out) noexcept
{
    const float* buffer = line.buffer.data();
    const int i = from & line.mask;
    const int first = std::min (count, line.mask + 1 - i);
    std::copy (buffer + i, buffer + i + first, out);
    std::copy (buffer, buffer + (count - first), out + first);
}

// The block helpers run in the build of the chosen SIMD path.
void readDelayRun (const DelayLine& line, int pos, const float* delays, int count, float* out, float scale) noexcept
{
    simd::dispatch<readDelayRunBlock> (line, pos, delays, count, out, scale);
}

void PitchShiftLine::process (const float* in, float* out, int count, float ratio, float sampleRate) noexcept
{
    simd::dispatch<pitchShiftBlock> (*this, in, out, count, ratio, sampleRate);
}

void diffuseRun (DelayLine& line, FixedTap tap, float g, const float* in, float* out, int count) noexcept
{
    simd::dispatch<diffuseRunBlock> (line, tap, g, in, out, count);
}

void diffuseChain (DelayLine* lines, const FixedTap* taps, float g, const float* in, float* out, int count) noexcept
{
    simd::dispatch<diffuseChainBlock> (lines, taps, g, in, out, count);
}

void preDelayRun (DelayLine& line, FixedTap tap, const float* in, float* out, int count) noexcept
{
    simd::dispatch<preDelayRunBlock> (line, tap, in, out, count);
}
} // namespace bx
