// The modulation effects: chorus, flanger, phaser and ring modulator.

#include "engine/fx/SendFx.h"

#include "engine/Simd.h"

#include <algorithm>
#include <cmath>

namespace bx
{
void SendFx::processModulation (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    simd::dispatchMember<&SendFx::modulationChunk> (*this, inL, inR, outL, outR, n, p);
}

void SendFx::modulationChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept
{
    const float sr = sampleRate;
    // The sweep rate in cycles per sample, from 0.05 Hz at p[0] = 0 to about 4.85 Hz at 1.
    const double lfoIncrement = double (0.05f * std::exp2 (6.6f * p[0])) / double (sr);

    if (type == fxChorus || type == fxFlanger)
    {
        const bool chorus = type == fxChorus;
        // Times are given in milliseconds; the lines are read in samples.
        const float base = (chorus ? 12.0f : 0.4f) * 0.001f * sr;
        const float sweep = (chorus ? 8.0f : 6.0f) * 0.001f * sr * p[1];
        const float fb = (chorus ? 0.6f : 0.92f) * p[2];
        // In cycles: at p[3] = 1 the right side is half a cycle on, so the two sides sweep in
        // opposite directions.
        const float offset = 0.5f * p[3];
        dirtyLines |= echoLines;

        // Runs short enough that no read reaches the run's own writes (the shortest delay is
        // base + 1): all reads first, then the writes, whose feedback comes from the reads.
        constexpr int kModRun = 128;
        // For the flanger at 48 kHz base is 19.2 samples, so a run is int(20.2) - 2 = 18; the
        // chorus, at 576, gets the full 128. The lower limit of 1 keeps the loop moving at very
        // low sample rates.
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
                // Copied before modFeedback is overwritten below. The feedback for sample s is the
                // read of s - 1, so the first sample of a run needs the last read of the run
                // before; without it each run edge would break the loop.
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
                    // The line's write position has moved on by now, so this read has to count
                    // from pos, taken before the writes. Its delay of at least 1.6 base + 1 still
                    // lies behind everything the run wrote.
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
        // Holds half at 0.225 cycles or less, short of the quarter cycle where the cosine reaches
        // zero, so the divisor sn + cs stays well above zero.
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
                    // At p[1] = 1 the frequency moves between about 174 and 3676 Hz around a
                    // centre of 800; at p[1] = 0 it rests there.
                    const float freq = std::min (maxFreq, 200.0f * exp2Fast (2.0f + 2.2f * p[1] * sweep));
                    const float half = freq / sr * 0.5f;
                    const float sn = sinCycles (half);
                    const float cs = sinCycles (half + 0.25f);
                    coefficient[ch][s] = (sn - cs) / (sn + cs);
                }

            float st[24];
            // Works on a local copy that is stored back after the run. Each channel has 12 values:
            // the last input and last output of its six stages.
            std::copy (std::begin (phaserStates), std::end (phaserStates), st);
            float fedL = modFeedback[0], fedR = modFeedback[1];
            for (int s = 0; s < m; ++s)
            {
                // The feedback is the chain's output for the previous sample, carried from run to
                // run in modFeedback.
                float v[2] = { inL[start + s] + fb * fedL, inR[start + s] + fb * fedR };
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float a = coefficient[ch][s];
                    float* stage = st + ch * 12;
                    for (int k = 0; k < 6; ++k, stage += 2)
                    {
                        // A first-order allpass: it turns the phase and leaves the level alone.
                        // Both states must be updated after y is formed, as y needs their old
                        // values. Each stage's output is the next one's input through v[ch].
                        const float y = a * v[ch] + stage[0] - a * stage[1];
                        stage[0] = v[ch];
                        stage[1] = y;
                        v[ch] = y;
                    }
                }
                fedL = v[0];
                fedR = v[1];
                // The phase-shifted signal alone goes out; no dry signal is added here.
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
    // The carrier's own sweep runs at a fixed 2 Hz; p[1] sets only its depth.
    const double sweepIncrement = 2.0 / double (sr);
    const float k = onePoleCoefficient (300.0f * std::exp2 (6.0f * p[2]), sr);
    // Up to a quarter cycle between the two sides' carriers; at p[3] = 0 they are equal.
    const float stereo = p[3] * dspPi * 0.5f;
    for (int s = 0; s < n; ++s)
    {
        modPhase += sweepIncrement;
        wrapPhase (modPhase);
        // At p[1] = 1 the carrier swings two octaves each way: a base of 440 Hz moves between 110
        // and 1760 Hz.
        const float carrier = carrierBase * std::exp2 (2.0f * p[1] * std::sin (dspTwoPi * float (modPhase)));
        // The changing frequency is summed into a phase instead of being multiplied by time, so
        // the carrier bends without jumps.
        ringPhase += double (carrier) / double (sr);
        wrapPhase (ringPhase);
        const float rp = dspTwoPi * float (ringPhase);
        outL[s] = onePole (toneState[0], inL[s] * std::sin (rp), k);
        outR[s] = onePole (toneState[1], inR[s] * std::sin (rp + stereo), k);
    }
}

} // namespace bx
