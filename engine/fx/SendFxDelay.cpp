// The delays: stereo, ping-pong, tape and dub echoes, multi-tap, reverse and pitch-climbing,
// all on tempo divisions with a gliding delay time.

#include "engine/fx/SendFx.h"

#include "engine/Simd.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
// Note divisions in beats.
const double kDivisions[12] = { 1.0 / 8.0, 1.0 / 6.0, 1.0 / 4.0, 1.0 / 3.0, 3.0 / 8.0, 1.0 / 2.0,
                                2.0 / 3.0, 3.0 / 4.0, 1.0, 1.5, 2.0, 4.0 };

// The argument is a phase in cycles: the result is 0 at 0, 0.5 at 0.25 and 1 at 0.5, so a window
// is silent at the moment its phase wraps and its read point jumps.
inline float raisedCosine (float q) noexcept { return 0.5f - 0.5f * std::cos (dspTwoPi * q); }
} // namespace

void SendFx::processDelay (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p, double bpm) noexcept
{
    simd::dispatchMember<&SendFx::delayChunk> (*this, inL, inR, outL, outR, n, p, bpm);
}

// Maps the controls to the values a chunk needs without touching any state, so delayChunk can keep
// the result. It depends on type, p and bpm, which form the cache key there, and also on
// sampleRate and the length of delayLines[1].
SendFx::EchoSettings SendFx::echoSettings (const float* p, double bpm) const noexcept
{
    const float sr = sampleRate;
    // Rounds to one of the twelve divisions: p[0] = 0.7 gives 7.7, so entry 8, one beat. The clamp
    // keeps the index inside the table for a control outside 0 to 1.
    const int division = std::clamp ((int) std::nearbyint (11.0f * p[0]), 0, 11);
    // The finite test is needed because std::max would hand a NaN straight through; zero and
    // negative tempos rise to 20, so the division below never meets zero.
    const double tempo = std::isfinite (bpm) ? std::max (bpm, 20.0) : 20.0;
    // Beats to samples: one beat at 120 bpm and 48 kHz is 1.0 * 60 / 120 * 48000 = 24000.
    double target = kDivisions[division] * 60.0 / tempo * double (sr);
    // Long divisions at slow tempos are cut to what the line holds: four beats at 20 bpm ask for
    // 12 seconds. The floor of 16 keeps the shortest tap and the run length above zero.
    target = target < 16.0 ? 16.0 : std::min (target, double (delayLines[1].mask - 64));
    EchoSettings e;
    e.target = target;
    // The share of the remaining distance covered per sample in a one-pole glide with a 50 ms time
    // constant; about 63 % of a tempo jump is done after 50 ms.
    e.glide = 1.0f - std::exp (-1.0f / (0.05f * sr));

    const bool dub = type == fxDubEcho;
    // The dub echo reaches 0.95 * 1.12 = 1.064, a loop gain above one, so its repeats can grow;
    // the clipping in runTapeEcho is what bounds them. The other types stay at 0.95 or below.
    e.feedback = 0.95f * p[1] * (dub ? 1.12f : 1.0f);
    // The repeats' tone filter runs from 400 Hz at p[2] = 0 to about 18.1 kHz at 1.
    e.tone = onePoleCoefficient (400.0f * std::exp2 (5.5f * p[2]), sr);
    // For the dub echo the low cut climbs from 60 to 480 Hz with the same control as the tone, so
    // the whole band moves up; elsewhere it stays at 90 Hz.
    e.lowCut = onePoleCoefficient (dub ? 60.0f * std::exp2 (3.0f * p[2]) : 90.0f, sr);
    // Runs from 1 to 6 for the dub echo. It must not reach zero, as runTapeEcho divides by it.
    e.drive = dub ? 1.0f + 5.0f * p[3] : 1.5f;
    e.wow = type == fxTapeEcho ? p[3] : 0.0f;

    return e;
}

void SendFx::delayChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p, double bpm) noexcept
{
    // The exponentials of echoSettings are paid for only when the type, a control or the tempo
    // changes; other chunks reuse echoCache.
    const ChunkInputs inputs (type, p, bpm);
    if (! (inputs == echoInputs))
    {
        echoCache = echoSettings (p, bpm);
        echoInputs = inputs;
    }
    const EchoSettings& e = echoCache;
    // A negative delay means that none has been set yet: the first chunk starts right at its
    // target instead of gliding there from a meaningless value.
    if (smoothedDelay < 0.0)
        smoothedDelay = e.target;

    // The flags must cover every group of lines the chosen method writes; only the pitch delay
    // uses the shifter's lines as well.
    dirtyLines |= echoLines | (type == fxPitchDelay ? pitchShiftLines : 0u);

    switch (type)
    {
        case fxStereoDelay: runStereoDelay (e, inL, inR, outL, outR, n, p); break;
        case fxPingPong: runPingPong (e, inL, inR, outL, outR, n, p); break;
        case fxTapeEcho:
        case fxDubEcho: runTapeEcho (e, inL, inR, outL, outR, n, p); break;
        case fxMultiTap: runMultiTap (e, inL, inR, outL, outR, n, p); break;
        case fxReverseDelay: runReverseDelay (e, inL, inR, outL, outR, n, p); break;
        default: runPitchDelay (e, inL, inR, outL, outR, n, p); break;
    }
}

// Runs that read only what was written before them: the glide keeps the delay between its
// current value and the target, so a run shorter than the smaller of the two (times the
// shortest tap's share) reads nothing of its own writes.
int SendFx::echoRun (double target, float share) const noexcept
{
    // At the shortest target of 16 samples and a share of 0.7 this gives int(11.2) - 1 = 10. The
    // upper limit is also the size of the callers' stack buffers, and the lower limit of 1 makes
    // sure their loops advance.
    return std::clamp (int (std::min (smoothedDelay, target) * share) - 1, 1, kEchoRun);
}

// The stereo delay: the right line a shorter share of the left.
void SendFx::runStereoDelay (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                             const float* p) noexcept
{
    const double q = e.target, glide = e.glide;
    const float f = e.feedback, k = e.tone;
    DelayLine& left = delayLines[0];
    DelayLine& right = delayLines[1];
    // At p[3] = 1 the right delay is 0.7 of the left, 16800 samples against 24000. The same factor
    // goes to echoRun, since the right line then has the shortest tap.
    const float rightScale = 1.0f - 0.3f * p[3];
    for (int start = 0; start < n;)
    {
        // Asked anew for each run, because the glide has moved smoothedDelay since the last one.
        const int m = std::min (n - start, echoRun (q, rightScale));
        float delayL[kEchoRun], delayR[kEchoRun], rL[kEchoRun], rR[kEchoRun], wL[kEchoRun], wR[kEchoRun];
        for (int s = 0; s < m; ++s)
        {
            // The glide advances once per sample, not once per channel; both delays derive from
            // the same value and so keep their ratio while gliding.
            glideDelay (q, glide);
            delayL[s] = float (smoothedDelay);
            delayR[s] = rightScale * float (smoothedDelay);
        }
        // Both lines are read for the whole run before either is written. With the run length from
        // echoRun this matches working sample by sample.
        readDelayRun (left, delayL, m, rL);
        readDelayRun (right, delayR, m, rR);
        float toneL = feedbackTone[0], toneR = feedbackTone[1];
        for (int s = 0; s < m; ++s)
        {
            // The tone filter sits in the feedback path only. The output takes the unfiltered
            // read, so the first repeat has the input's full band and each later one has passed
            // the filter once more.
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
}

// Ping-pong: the mid input bounces between the two lines.
void SendFx::runPingPong (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                          const float* p) noexcept
{
    const double q = e.target, glide = e.glide;
    const float f = e.feedback, k = e.tone;
    DelayLine& left = delayLines[0];
    DelayLine& right = delayLines[1];
    // At p[3] = 0 both sides carry the same half-and-half mix of the lines; at 1 each line has a
    // side to itself.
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
            // The input enters the left line only, and the right line is fed by the left. With a
            // delay of 1000 samples an impulse sounds from the left line at 1000, the right at
            // 2000 and the left again at 3000, now scaled by f.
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
}

// Tape and dub echoes: feedback through a tone filter, a low cut and a soft drive; the tape
// echo's delay wavers.
void SendFx::runTapeEcho (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                          const float* p) noexcept
{
    const double q = e.target, glide = e.glide;
    const float f = e.feedback, k = e.tone, lowCut = e.lowCut, drive = e.drive, wow = e.wow;
    const float sr = sampleRate;
    DelayLine& left = delayLines[0];
    DelayLine& right = delayLines[1];
    // The wow shortens the delay by at most 0.52 %: runs within 99 % of the delay read
    // nothing of their own writes.
    const double wowIncrement = 0.7 / double (sr);
    // The wow turns at 0.7 Hz and the flutter at 7.3 times that, 5.11 Hz, both held as cycles per
    // sample.
    const double flutterIncrement = 7.3 * wowIncrement;
    for (int start = 0; start < n;)
    {
        const int m = std::min (n - start, echoRun (q, 0.99f));
        float delay[2][kEchoRun], r[2][kEchoRun];
        for (int s = 0; s < m; ++s)
        {
            glideDelay (q, glide);
            // Both phases keep running while wow is 0, so raising the control joins a movement
            // already under way.
            wowPhase += wowIncrement;
            wrapPhase (wowPhase);
            // The fast term keeps its own phase: 7.3 x a wrapping phase would jump at each wrap.
            flutterPhase += flutterIncrement;
            wrapPhase (flutterPhase);
            float d = float (smoothedDelay);
            if (wow > 0.0f)
            {
                const float ph = float (wowPhase), flutter = float (flutterPhase);
                // At full wow a delay of 24000 samples swings by at most 0.0052 * 24000, about 125
                // samples either way.
                d *= 1.0f + wow * (0.004f * std::sin (dspTwoPi * ph) + 0.0012f * std::sin (dspTwoPi * flutter));
            }
            delay[0][s] = d;
            // The right side lags by 0.3 %, 72 samples on 24000, so the sides drift further apart
            // with each repeat. The left delay stays the shorter one, which the run length relies
            // on.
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
                // z follows the slow part of y, and subtracting it leaves a high-pass. For a
                // constant y, z settles at y and cut goes to zero, so an offset cannot circulate
                // in the loop.
                z = lowCut * z + (1.0f - lowCut) * y;
                cut[s] = y - z;
            }
            feedbackTone[ch] = tone;
            feedbackLowCut[ch] = z;
            const float* x = ch == 0 ? inL + start : inR + start;
            writeRun (delayLines[ch], m, [x, &cut, drive, f] (int s) {
                // Dividing by the drive takes back the gain of the multiplication, so more drive
                // bends the repeats at a lower level instead of making them louder.
                const float shaped = softClipRationalVector (drive * cut[s]) / drive;
                // The second clip acts on input and feedback together, so what enters the line
                // stays bounded even with a feedback above one.
                return softClipRationalVector (x[s] + f * shaped);
            });
        }
        std::copy (r[0], r[0] + m, outL + start);
        std::copy (r[1], r[1] + m, outR + start);
        start += m;
    }
}

// Multi-tap: four taps at quarters of the delay, tilted early or late.
void SendFx::runMultiTap (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                          const float* p) noexcept
{
    const double q = e.target, glide = e.glide;
    const float f = e.feedback, k = e.tone;
    DelayLine& left = delayLines[0];
    static const float earlyCut[4] = { 0.9f, 0.6f, 0.3f, 0.0f };
    static const float lateCut[4] = { 0.0f, 0.3f, 0.6f, 0.9f };
    // Maps p[3] to a tilt from -1 to 1. At 0.5 all taps weigh 1; at 1 the weights are 0.1, 0.4,
    // 0.7 and 1, favouring the late taps; at 0 that order is reversed.
    const float a = 2.0f * p[3] - 1.0f;
    const float amount = std::fabs (a);
    float weight[4];
    for (int j = 0; j < 4; ++j)
        weight[j] = 1.0f - (a > 0.0f ? earlyCut[j] : lateCut[j]) * amount;
    // This method goes sample by sample, each read before its write, so it needs no run limit even
    // though its first tap is only a quarter of the delay.
    for (int s = 0; s < n; ++s)
    {
        glideDelay (q, glide);
        const float m = float (smoothedDelay);
        float tap[4];
        for (int j = 0; j < 4; ++j)
            tap[j] = readDelayInterpolated (left, m * float (j + 1) * 0.25f);
        // Only the last tap feeds back, so the pattern of four repeats as a whole once per full
        // delay. Both inputs share the left line as a mono sum.
        writeDelay (left, 0.5f * (inL[s] + inR[s]) + f * onePole (feedbackTone[0], tap[3], k));
        outL[s] = weight[0] * tap[0] + weight[2] * tap[2];
        outR[s] = weight[1] * tap[1] + weight[3] * tap[3];
    }
}

// Reverse delay: two crossfaded windows read backwards through the line.
void SendFx::runReverseDelay (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                              const float* p) noexcept
{
    const double q = e.target, glide = e.glide;
    const float f = e.feedback, k = e.tone;
    DelayLine& left = delayLines[0];
    const float w = 0.5f + 0.5f * p[3];
    for (int s = 0; s < n; ++s)
    {
        glideDelay (q, glide);
        const float m = float (smoothedDelay);
        // One cycle lasts m samples, during which the read distance grows from 2 to 2 + 2m. It
        // grows by 2 per sample while the write point advances by 1, so the read point steps back
        // by 1: reversed audio at its normal speed.
        reversePhase += 1.0f / m;
        wrapPhase (reversePhase);
        float q2 = reversePhase + 0.5f;
        wrapPhase (q2);
        // The read point moves away faster than the line is written, so the audio runs backwards.
        // The second window is half a cycle on, so its raised-cosine weight is one minus the first's.
        const float weight = raisedCosine (reversePhase);
        const float tap1 = readDelayInterpolated (left, 2.0f + 2.0f * reversePhase * m) * weight;
        const float tap2 = readDelayInterpolated (left, 2.0f + 2.0f * q2 * m) * (1.0f - weight);
        // What is fed back has already been reversed, so the next pass turns it forwards again.
        // The extra 0.7 limits the feedback to 0.665.
        writeDelay (left, 0.5f * (inL[s] + inR[s]) + 0.7f * f * onePole (feedbackTone[0], tap1 + tap2, k));
        outL[s] = w * tap1 + (1.0f - w) * tap2;
        outR[s] = w * tap2 + (1.0f - w) * tap1;
    }
}

// Pitch delay: each repeat climbs further.
void SendFx::runPitchDelay (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                            const float* p) noexcept
{
    const double q = e.target, glide = e.glide;
    const float f = e.feedback, k = e.tone;
    const float sr = sampleRate;
    DelayLine& left = delayLines[0];
    DelayLine& right = delayLines[1];
    // Rounded to whole semitones, up to two octaves: p[3] = 0.5 gives 12 and a ratio of 2.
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
            // The shifter sits in the loop, after the tone filter, while the output takes the
            // plain read. At 7 semitones the first repeat keeps the input's pitch, the second is 7
            // higher and the third 14.
            pitchLines[ch].process (toned[ch], shifted[ch], m, ratio, sr);
            const float* x = ch == 0 ? inL + start : inR + start;
            const float* pitched = shifted[ch];
            writeRun (delayLines[ch], m, [x, pitched, f] (int s) { return x[s] + f * pitched[s]; });
        }
        std::copy (r[0], r[0] + m, outL + start);
        std::copy (r[1], r[1] + m, outR + start);
        start += m;
    }
}
} // namespace bx
