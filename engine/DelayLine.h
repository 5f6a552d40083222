#pragma once

// The ring delay line and what reads and writes it: single reads and writes, and the block
// helpers that run an effect's lines a run of samples at a time with the same values as sample by
// sample. Only the sizing calls allocate.

#include <algorithm>
#include <cmath>
#include <vector>

namespace bx
{
// Ring delay whose length is a power of two. Writers store at writePos, then advance it.
struct DelayLine
{
    std::vector<float> buffer; // sized by the owner's prepare
    int mask = 0;              // length - 1
    int writePos = 0;          // next slot to write
};

// Sizes the line to the smallest power of two holding minSamples and clears it.
// Keeps the allocation when the length is unchanged, so a repeated prepare costs only the clear.
void sizeDelayLine (DelayLine& line, int minSamples);

// Zeroes the contents and the write position without touching the allocation.
inline void clearDelayLine (DelayLine& line) noexcept
{
    std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
    line.writePos = 0;
}

inline void writeDelay (DelayLine& line, float x) noexcept
{
    if (line.buffer.empty())
        return;
    line.buffer[(size_t) line.writePos] = x;
    line.writePos = (line.writePos + 1) & line.mask;
}

// Linear read `delay` samples behind the write position `writePos` (so a delay of 1 reads the sample
// written just before it). Block code reads ahead of its writes by passing the position directly.
inline float readDelayAt (const DelayLine& line, int writePos, double delay) noexcept
{
    if (line.buffer.empty())
        return 0.0f;
    const double hi = std::max (1.0, double (line.mask - 2));
    const double d = std::isfinite (delay) ? std::clamp (delay, 1.0, hi) : 1.0;
    double p = double (writePos) - d;
    if (p < 0.0)
        p += double (line.mask + 1);
    const int i = int (p);
    const float f = float (p - double (i));
    const float a = line.buffer[(size_t) (i & line.mask)];
    const float b = line.buffer[(size_t) ((i + 1) & line.mask)];
    return a + (b - a) * f;
}

// Linear read `delay` samples back; a delay of 1 is the newest sample.
inline float readDelayInterpolated (const DelayLine& line, double delay) noexcept
{
    return readDelayAt (line, line.writePos, delay);
}

// Power-of-two length for at least pad samples + seconds of audio, write position 0. Only a new
// length allocates (and clears); with the length unchanged the contents stay for the owner to clear.
void resizeDelayLine (DelayLine& line, int pad, double seconds, double sampleRate);

// A linear read at a delay fixed for the whole chunk: the split into whole samples and fraction
// is made once. Same clamp and interpolation as readDelayInterpolated.
struct FixedTap
{
    int offset = 1; // whole samples behind the write position
    float fraction = 0.0f;
};

inline FixedTap makeTap (const DelayLine& line, double delay) noexcept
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
void copyFromLine (const DelayLine& line, int from, int count, float* out) noexcept;

// Longest run the block helpers below take at once.
constexpr int kMaxLineRun = 256;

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
inline void copyToLine (DelayLine& line, const float* in, int count) noexcept
{
    writeRun (line, count, [in] (int s) { return in[s]; });
}

// `count` consecutive samples of the ring from index `from` on (wrapped): straight from the buffer
// when they do not run over its end, else copied into `spare` (count at most kMaxLineRun + 2).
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
void readDelayRun (const DelayLine& line, int pos, const float* delays, int count, float* out, float scale = 1.0f) noexcept;

// Reads for the next `count` samples at per-sample delays, all taken before any of the run is
// written (valid while every delay exceeds the run's length), each read times `scale`.
inline void readDelayRun (const DelayLine& line, const float* delays, int count, float* out, float scale = 1.0f) noexcept
{
    readDelayRun (line, line.writePos, delays, count, out, scale);
}

// The tap for the next `count` samples (at most kMaxLineRun), read before any of them is written
// (valid while count is within tapReach), each read times `scale`: one span, interpolated in one
// pass.
inline void readTapRun (const DelayLine& line, FixedTap tap, int count, float* out, float scale = 1.0f) noexcept
{
    float spare[kMaxLineRun + 1];
    const float* span = lineSpan (line, line.writePos - tap.offset, count + 1, spare);
    for (int s = 0; s < count; ++s)
        out[s] = (span[s] + (span[s + 1] - span[s]) * tap.fraction) * scale;
}

// One Schroeder allpass with gain g over `count` samples: w = in - g delayed (w), the line stores w
// and out = g w + delayed (w) (out may be in). Runs within the tap's reach read all their taps
// first, which gives the same samples as the sample-by-sample order.
void diffuseRun (DelayLine& line, FixedTap tap, float g, const float* in, float* out, int count) noexcept;

// The four diffusers of one channel in series over `count` samples (out is not in): the same
// values as diffuseRun stage after stage. A stretch within every tap's reach reads all its taps
// first, and its samples pass the four in one loop.
void diffuseChain (DelayLine* lines, const FixedTap* taps, float g, const float* in, float* out, int count) noexcept;

// The pre-delay over `count` samples: each input is written into the line, then the line is read
// `tap` behind the write position (out may not be in).
void preDelayRun (DelayLine& line, FixedTap tap, const float* in, float* out, int count) noexcept;

// Two crossfaded taps sliding through a delay line: pitch shift by `ratio`.
struct PitchShiftLine
{
    DelayLine line;
    float phase = 0.0f;

    // Shifts `count` samples of `in` into `out` (out is not in). The run is written first, which
    // changes none of its reads (each lies at least one sample behind its own write; one exactly
    // one sample back takes the next slot, with weight 0), then the phases and weights, then the
    // reads as runs.
    void process (const float* in, float* out, int count, float ratio, float sampleRate) noexcept;
};
} // namespace bx
