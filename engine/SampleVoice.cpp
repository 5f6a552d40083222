// The sample engine: a region of a pool sample played at a pitch (sampler), one of its slices
// (slicer), or the whole sample stretched over whole beats of the song tempo by two crossfaded
// grains (stretch); each with reverse, loop, pitch sweep, lo-fi, drive and a decay.

#include "engine/Voice.h"

#include "engine/Simd.h"
#include "model/Instruments.h"
#include "model/Project.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace bx
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Samples of 3 frames or fewer are not played at all.
constexpr size_t kMinimumFrames = 4;
// Frames over which the sound fades in and out at either edge of the region.
constexpr double kEdgeFadeFrames = 48.0;

// By the slice-count choice; 0 takes the detected slices.
constexpr int kSliceCounts[] = { 0, 2, 4, 8, 16, 32, 64 };
constexpr double kStretchSpeeds[] = { 0.25, 0.5, 1.0, 2.0, 4.0 };

SampleMode::Value modeOf (float p0) noexcept
{
    const float mode = std::nearbyint (p0);
    if (mode == float (SampleMode::slicer))
        return SampleMode::slicer;
    if (mode == float (SampleMode::stretch))
        return SampleMode::stretch;
    return SampleMode::sampler;
}

// A sample we can play: enough frames and a rate that means something. Pool data is outside data.
bool playable (const SampleData* s) noexcept
{
    return s != nullptr && s->samples.size() >= kMinimumFrames && std::isfinite (s->sampleRate)
           && s->sampleRate > 0.0;
}

float frameAt (const float* frames, int64_t count, int64_t index) noexcept
{
    // A broken file can carry NaN or infinity; read it as silence so it never reaches a filter.
    return finiteOrZero (frames[std::clamp (index, int64_t (0), count - 1)]);
}

// A grain's read position taken into 0..n; most are inside already and skip the division.
inline double wrapIntoSample (double at, double n) noexcept
{
    if (at >= 0.0 && at < n)
        return at;
    return at - std::floor (at / n) * n;
}

// Catmull-Rom through four successive frames, at fraction f between the middle two.
inline float cubicAt (float xm1, float x0, float x1, float x2, float f) noexcept
{
    const float c1 = (x1 - xm1) * 0.5f;
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
    return ((c3 * f + c2) * f + c1) * f + x0;
}

// readCubic near the ends of the sample (and for positions gone non-finite): indices clamped.
float readCubicAtEdge (const float* frames, int64_t count, double position) noexcept
{
    if (! std::isfinite (position))
        return 0.0f;
    position = std::clamp (position, -1.0, double (count));
    const double whole = std::floor (position);
    const auto k = (int64_t) whole;
    return cubicAt (frameAt (frames, count, k - 1), frameAt (frames, count, k),
                    frameAt (frames, count, k + 1), frameAt (frames, count, k + 2),
                    float (position - whole));
}

// Catmull-Rom interpolation of the frames around `position`, indices kept inside the sample.
// Inside, all four frames exist and the whole part is a plain truncation; the four are tested
// for non-finite values together on their exponent bits.
inline float readCubic (const float* frames, int64_t count, double position) noexcept
{
    if (! (position >= 1.0 && position < double (count - 2)))
        return readCubicAtEdge (frames, count, position);
    const auto k = (int64_t) position;
    const float* x = frames + (k - 1);
    uint32_t bits[4];
    std::memcpy (bits, x, sizeof (bits));
    constexpr uint32_t exponent = 0x7F800000u;
    const bool bad = ((bits[0] & exponent) == exponent) | ((bits[1] & exponent) == exponent)
                     | ((bits[2] & exponent) == exponent) | ((bits[3] & exponent) == exponent);
    const float f = float (position - double (k));
    if (bad)
        return cubicAt (finiteOrZero (x[0]), finiteOrZero (x[1]), finiteOrZero (x[2]), finiteOrZero (x[3]), f);
    return cubicAt (x[0], x[1], x[2], x[3], f);
}

} // namespace

void Voice::beginSampleHit() noexcept
{
    if (! playable (sample))
        return; // renderSample ends the hit

    const auto n = double (sample->samples.size());
    const SampleMode::Value mode = modeOf (params[SampleParam::mode]);
    const double startShare = double (std::clamp (params[SampleParam::start], 0.0f, 0.999f));
    const double lengthShare = double (std::clamp (params[SampleParam::length], 0.005f, 1.0f));

    double start = n * startShare;
    double end = n;

    if (mode == SampleMode::slicer)
    {
        const int choice = int (std::clamp (std::nearbyint (params[SampleParam::sliceCount]), 0.0f, 6.0f));
        const auto& slices = sample->slices;
        int count = kSliceCounts[choice];
        const bool detected = count == 0;
        if (detected)
            count = (int) std::clamp (slices.size(), size_t (1), size_t (INT32_MAX));

        const auto c = (int64_t) std::nearbyint (float (count - 1) * std::clamp (params[SampleParam::slice], 0.0f, 1.0f));
        // The step note moves the choice by whole slices, wrapping both ways.
        const int64_t k = (int64_t (count) + (int64_t (note) + c) % count) % count;

        if (! detected)
        {
            start = double (k) * n / double (count);
            end = double (k + 1) * n / double (count);
        }
        else if (slices.empty())
        {
            start = 0.0;
            end = n;
        }
        else
        {
            // Detected positions come from stored data: keep them inside the sample.
            start = std::clamp (double (slices[(size_t) k]), 0.0, n);
            end = size_t (k + 1) < slices.size() ? std::clamp (double (slices[(size_t) (k + 1)]), 0.0, n) : n;
            end = std::max (end, start);
        }
    }

    if (mode != SampleMode::stretch)
        end = start + (end - start) * lengthShare;

    regionStart = start;
    regionEnd = std::max (end, start + 2.0);
    position = params[SampleParam::reverse] > 0.5f ? regionEnd - 1.0 : regionStart;
    readPosition = grainStart[0] = grainStart[1] = position;
    grainPhase = 0.0;
}

void Voice::renderSample (float* out, int count) noexcept
{
    simd::dispatchMember<&Voice::sampleBlock> (*this, out, count);
}

void Voice::sampleBlock (float* out, int count) noexcept
{
    // No region yet means no parameters arrived since the start: nothing to play either.
    if (! playable (sample) || ! (regionEnd > regionStart))
    {
        active = false;
        return;
    }

    const VoiceParams& p = params;
    const float* frames = sample->samples.data();
    const auto frameCount = (int64_t) sample->samples.size();
    const auto n = double (frameCount);
    const double sourceRate = sample->sampleRate;

    // Block set-up.
    const float pitchFactor = decayFactor (p[SampleParam::sweepTime]);
    const float decayTime = decayScale * p[SampleParam::decay];
    const float ampFactor = decayTime > 24.0f ? 1.0f : decayFactor (decayTime);

    const float lofi = std::clamp (p[SampleParam::lofi], 0.0f, 1.0f);
    const float holdRate = lofiCurve (1.0f - 0.97f * lofi, [] (float x) { return std::pow (x, 2.5f); }) * 48000.0f / sampleRate;
    const float steps = lofiSteps (16.0f - 12.0f * lofi, [] (float e) { return std::exp2 (e); });
    const float drive = std::clamp (p[SampleParam::drive], 0.0f, 1.0f);
    const float driveGain = 5.0f * drive + 1.0f;
    const float driveNorm = 1.0f / softClipRational (driveGain);

    const double direction = p[SampleParam::reverse] > 0.5f ? -1.0 : 1.0;
    const bool loop = p[SampleParam::loop] > 0.5f;
    const double pitch = double (pitchRatio());
    const double rate = sourceRate / double (sampleRate) * pitch;
    const float sweepDepth = p[SampleParam::sweepDepth];

    const bool stretch = modeOf (p[SampleParam::mode]) == SampleMode::stretch;
    double advance = 0.0;
    double grainLength = 0.0;
    double grainStep = 0.0;
    double turnCos = 1.0, turnSin = 0.0, stepCos = 1.0, stepSin = 0.0;
    if (stretch)
    {
        const double bpm = std::max (tempo, 20.0);
        const double lengthBeats = n / sourceRate * bpm / 60.0;
        double beats = 1.0;
        while (lengthBeats > 1.5 * beats && beats < 64.0)
            beats *= 2.0;
        const double speed = kStretchSpeeds[(int) std::clamp (std::nearbyint (p[SampleParam::speed]), 0.0f, 4.0f)];
        advance = n / (beats * 60.0 / bpm * double (sampleRate)) * speed * direction;
        grainLength = (double (std::clamp (p[SampleParam::grain], 0.0f, 1.0f)) * 0.1 + 0.012) * sourceRate;
        grainStep = sourceRate / (double (sampleRate) * grainLength);
        // The window's cosine is turned by the phase step each sample rather than evaluated;
        // started afresh every block, the turning adds only double roundings.
        turnCos = std::cos (kTwoPi * grainPhase);
        turnSin = std::sin (kTwoPi * grainPhase);
        stepCos = std::cos (kTwoPi * grainStep);
        stepSin = std::sin (kTwoPi * grainStep);
    }

    const double regionLength = regionEnd - regionStart;

    for (int s = 0; s < count; ++s)
    {
        const float e = nextEnvelope();
        if (! active)
            return;

        // Once the sweep has fallen to 0, 2^0 is 1 exactly.
        const double sweep = sweepDepth != 0.0f && pitchEnv != 0.0f ? double (std::exp2 (sweepDepth * pitchEnv / 12.0f)) : 1.0;
        const double increment = rate * sweep;

        float x = 0.0f;
        if (! stretch)
        {
            x = readCubic (frames, frameCount, position);
            const double edge = std::min (regionEnd - position, position - regionStart);
            if (edge < kEdgeFadeFrames)
                x *= float (std::max (edge / kEdgeFadeFrames, 0.0));

            // Written so that a position gone non-finite (absurd rates) also counts as outside.
            position += direction * increment;
            if (! (position >= regionStart && position < regionEnd))
            {
                if (loop)
                    position += position >= regionEnd ? -regionLength : regionLength;
                else
                    stopAfterSample = true;
                if (! (position >= regionStart && position < regionEnd))
                    position = regionStart;
            }
        }
        else
        {
            // Each grain reads the sample at its own pitch from where the play head was when it began.
            const double grainScale = grainLength * sweep * pitch * direction;
            double life1 = grainPhase + 0.5;
            if (life1 >= 1.0)
                life1 -= 1.0;
            // The grains are half a cycle apart, so grain 1's window is 0.5 + 0.5 cos of grain 0's phase.
            const float window0 = float (0.5 - 0.5 * turnCos);
            const float window1 = float (0.5 + 0.5 * turnCos);
            x = window0 * readCubic (frames, frameCount, wrapIntoSample (grainPhase * grainScale + grainStart[0], n))
                + window1 * readCubic (frames, frameCount, wrapIntoSample (life1 * grainScale + grainStart[1], n));

            const double before = grainPhase;
            grainPhase += grainStep;
            if (before < 0.5 && grainPhase >= 0.5)
                grainStart[1] = readPosition;
            if (grainPhase >= 1.0)
            {
                grainPhase -= std::floor (grainPhase);
                grainStart[0] = readPosition;
            }
            const double turned = turnCos * stepCos - turnSin * stepSin;
            turnSin = turnSin * stepCos + turnCos * stepSin;
            turnCos = turned;

            readPosition += advance;
            if (! (readPosition >= 0.0 && readPosition < n))
            {
                if (loop)
                {
                    readPosition -= std::floor (readPosition / n) * n;
                    if (! (readPosition >= 0.0 && readPosition < n))
                        readPosition = 0.0;
                }
                else
                {
                    stopAfterSample = true;
                }
            }
        }

        if (lofi > 0.0f)
        {
            lofiPhase += holdRate;
            if (lofiPhase >= 1.0f)
            {
                lofiPhase -= std::floor (lofiPhase);
                lofiHold = std::round (x * steps) / steps;
            }
            x = lofiHold;
        }

        if (drive > 0.0f)
            x = softClipRational (x * driveGain) * driveNorm;

        out[s] += x * ampEnv * e;

        pitchEnv *= pitchFactor;
        flushTiny (pitchEnv);
        if (envStage == 2)
            ampEnv *= ampFactor;

        if (stopAfterSample)
        {
            active = false;
            return;
        }
    }

    if (envStage == 2 && ampEnv < 0.0001f)
        active = false;
}

} // namespace bx
