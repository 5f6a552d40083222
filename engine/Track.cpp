/*
 * Applies one of six insert effects to a track's samples in place, and clears the track's
 * parameter locks. processInsert sends the work to insertBlock in the chosen SIMD build. There
 * each effect copies its memory from InsertState into locals, runs the loop and stores it back, so
 * the next block carries on where this one ended. InsertState::prepare sizes the comb's delay line
 * for the sample rate, which limits the longest delay the comb can read.
 */
#include "engine/Track.h"

#include "engine/Simd.h"
#include "model/Params.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
} // namespace

void InsertState::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    // Room for 30 ms: at 48 kHz 1456 samples, enough for the comb's longest delay of 1200 (40 Hz).
    const int minimum = std::max (16, 16 + (int) (0.03 * newSampleRate));
    sizeDelayLine (comb, minimum);
    tone = crushHold = punchFast = punchSlow = 0.0f;
    ringPhase = 0.0;
    // Starting at 1 makes the first step capture a sample at once instead of repeating the zero in
    // crushHold.
    crushPhase = 1.0f;
}

void InsertState::reset() noexcept
{
    tone = crushHold = punchFast = punchSlow = 0.0f;
    ringPhase = 0.0;
    crushPhase = 1.0f;
    clearDelayLine (comb);
}

void Track::clearLocks() noexcept
{
    if (! anyLock)
        return;
    std::fill (std::begin (lockFlags), std::end (lockFlags), false);
    anyLock = false;
}

void Track::processInsert (float* x, int count, int type, float amount, float param) noexcept
{
    simd::dispatchMember<&Track::insertBlock> (*this, x, count, type, amount, param);
}

void Track::insertBlock (float* x, int count, int type, float amount, float param) noexcept
{
    auto& st = insert;
    const float a = std::clamp (amount, 0.0f, 1.0f);
    const float p = std::clamp (param, 0.0f, 1.0f);
    const float sr = st.sampleRate;
    // A new type starts from cleared state, not from what an earlier use left behind. Changes of
    // amount or param keep the state.
    if (type != st.lastType)
    {
        st.reset();
        st.lastType = type;
    }

    switch (type)
    {
        case InsertType::drive:
        {
            const float k = 24.0f * a + 1.0f;
            const float bias = 0.2f * a;
            const float c = std::exp (-dspPi * 1000.0f * std::exp2 (5.3f * p) / sr);
            // Subtracting the clipped bias keeps silence at zero, and norm makes an unbiased input
            // of 0.5 come out as 0.5 at any drive.
            const float sb = softClipRational (bias);
            const float norm = 0.5f / softClipRational (0.5f * k);
            float tone = st.tone;
            for (int i = 0; i < count; ++i)
            {
                const float y = (softClipRational (k * x[i] + bias) - sb) * norm;
                tone = y * (1.0f - c) + c * tone;
                x[i] = tone;
            }
            st.tone = tone;
            break;
        }
        case InsertType::crush:
        {
            // Fraction of a capture per sample: at 48 kHz, amount 0 takes every sample and 0.5
            // gives about 0.19, a new value roughly every fifth sample.
            const float step = std::pow (1.0f - 0.97f * a, 2.5f) * 48000.0f / sr;
            const float L = std::exp2 (14.0f - 12.0f * p);
            float phase = st.crushPhase, held = st.crushHold;
            for (int i = 0; i < count; ++i)
            {
                phase += step;
                if (phase >= 1.0f)
                {
                    phase -= 1.0f;
                    held = std::round (L * x[i]) / L;
                }
                x[i] = held;
            }
            st.crushPhase = phase;
            st.crushHold = held;
            break;
        }
        case InsertType::fold:
        {
            const float b = 2.0f * (p - 0.5f);
            const float sb = std::sin (b);
            // At amount 0 a full-scale input just reaches the sine's peak; at 1 it sweeps 4.5 pi
            // and folds over several times.
            const float drive = (8.0f * a + 1.0f) * dspPi * 0.5f;
            for (int i = 0; i < count; ++i)
                x[i] = (std::sin (drive * x[i] + b) - sb) * 0.8f;
            break;
        }
        case InsertType::ring:
        {
            const double inc = 20.0 * std::exp2 (8.0 * p) / sr;
            double phase = st.ringPhase;
            for (int i = 0; i < count; ++i)
            {
                phase += inc;
                phase -= std::floor (phase);
                x[i] *= a * (float) std::sin (kTwoPi * phase) + 1.0f - a;
            }
            st.ringPhase = phase;
            break;
        }
        case InsertType::comb:
        {
            const float f = 40.0f * std::exp2 (6.5f * p);
            const double delay = std::clamp ((double) (sr / f), 2.0, (double) (st.comb.mask - 4));
            for (int i = 0; i < count; ++i)
            {
                const float y = x[i] + 0.95f * a * readDelayInterpolated (st.comb, delay);
                // The soft clip sits inside the feedback path, while the output uses the unclipped
                // y.
                writeDelay (st.comb, softClipRational (y));
                x[i] = y * (1.0f - 0.38f * a);
            }
            break;
        }
        case InsertType::punch:
        {
            // Two followers track the level: on an attack the fast one leads and gain rises above
            // 1, afterwards it drops below the slow one and gain falls.
            auto coef = [sr] (float seconds) { return std::exp (-1.0f / (seconds * sr)); };
            const float fastRise = coef (0.001f), fastFall = coef (0.020f);
            const float slowRise = coef (0.020f), slowFall = coef (0.06f + 0.4f * p);
            float fast = st.punchFast, slow = st.punchSlow;
            for (int i = 0; i < count; ++i)
            {
                const float in = std::abs (x[i]);
                const float cf = in > fast ? fastRise : fastFall;
                fast = in + cf * (fast - in);
                const float cs = in > slow ? slowRise : slowFall;
                slow = in + cs * (slow - in);
                // The 0.03 avoids dividing by zero in silence. With fast 0.5, slow 0.1 and amount
                // 0.5 the sum is about 7.2, held to 4.
                const float gain = std::clamp (1.0f + (fast - slow) * 4.0f * a / (slow + 0.03f), 0.3f, 4.0f);
                x[i] = softClipRational (gain * x[i] * (1.0f + 0.5f * a));
            }
            st.punchFast = fast;
            st.punchSlow = slow;
            break;
        }
        default: break;
    }
}
} // namespace bx
