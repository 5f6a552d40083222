#include "engine/fx/SendFx.h"
#include "model/Params.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Params = std::array<float, 4>;

struct Stereo
{
    // Both channels must keep the same length: size() looks at the left one only, and run() uses
    // it for reading and writing both.
    std::vector<float> left, right;
    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

// Runs the unit over the whole input in chunks, as the engine does.
Stereo run (bx::SendFx& fx, const Stereo& in, int type, Params p, double bpm = 120.0, int chunk = 256)
{
    Stereo out (in.size());
    for (size_t s = 0; s < in.size(); s += (size_t) chunk)
    {
        // The last chunk is whatever is left, so inputs need not be a multiple of the chunk size;
        // a one-sample input is a single call with n = 1.
        const int n = (int) std::min ((size_t) chunk, in.size() - s);
        fx.process (in.left.data() + s, in.right.data() + s, out.left.data() + s, out.right.data() + s, n, type, p.data(), bpm);
    }
    return out;
}

Stereo impulse (size_t n, float left = 1.0f, float right = 1.0f)
{
    // n must be at least 1, since the first sample is written without a check.
    Stereo x (n);
    x.left[0] = left;
    x.right[0] = right;
    return x;
}

// `length` samples, the first `burst` of them white noise (xorshift from `seed`), the same on
// both sides.
Stereo noiseBurst (size_t length, size_t burst, uint32_t seed)
{
    Stereo noise (length);
    uint32_t state = seed;
    for (size_t i = 0; i < burst; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        noise.left[i] = noise.right[i] = float (state) * 2.3283064e-10f - 0.5f;
    }
    return noise;
}

std::unique_ptr<bx::SendFx> makeFx (double sampleRate = 48000.0)
{
    auto fx = std::make_unique<bx::SendFx>();
    fx->prepare (sampleRate);
    return fx;
}

// Centre of mass of |x| over [from, to), and the sum of |x| there.
struct Blob
{
    // The centre gives fractional delays: an impulse split evenly over samples 9922 and 9923 has
    // its centre at 9922.5. The mass stays 1 as long as the split weights add up to 1.
    double centre = 0.0, mass = 0.0;
};

Blob blob (const std::vector<float>& x, size_t from, size_t to)
{
    Blob b;
    double weighted = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
    {
        b.mass += std::fabs (x[i]);
        weighted += std::fabs (x[i]) * double (i);
    }
    // With no signal in the range the centre is -1, which no expected delay can match, instead of
    // the result of dividing zero by zero.
    b.centre = b.mass > 0.0 ? weighted / b.mass : -1.0;
    return b;
}

// Zero only if every sample in the range is zero, so comparing it with 0.0 tests for exact
// silence; a NaN would make the comparison fail as well.
double sumAbs (const std::vector<float>& x, size_t from, size_t to) { return blob (x, from, to).mass; }

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    // Unlike blob(), the range is not cut to the vector: from must be below to, and to must not
    // pass the end.
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += double (x[i]) * x[i];
    return std::sqrt (e / double (to - from));
}

// Amplitude of the component at `freq` in x[from, from + n).
double toneAmplitude (const std::vector<float>& x, size_t from, size_t n, double freq, double sampleRate)
{
    // Correlates with a sine and a cosine, so the phase of the component does not matter. The
    // result is clean when the window holds whole periods of each tone present: 2400 samples at 48
    // kHz hold exactly 25 periods of 500 Hz, and its octaves cancel out.
    double s = 0.0, c = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double ph = 2.0 * M_PI * freq * double (i) / sampleRate;
        s += x[from + i] * std::sin (ph);
        c += x[from + i] * std::cos (ph);
    }
    return 2.0 * std::sqrt (s * s + c * c) / double (n);
}

std::vector<float> sine (size_t n, double freq, double sampleRate, float amplitude)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * (float) std::sin (2.0 * M_PI * freq * double (i) / sampleRate);
    return x;
}

// Largest change from one sample to the next in x[from, to): a click shows as a step far above
// what the signal's own slope gives.
double largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    double step = 0.0;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        step = std::max (step, std::fabs (double (x[i]) - double (x[i - 1])));
    return step;
}

Stereo steadySine (size_t n, double freq, float amplitude)
{
    Stereo in (n);
    in.left = sine (n, freq, 48000.0, amplitude);
    in.right = in.left;
    return in;
}

const double kDivisionBeats[12] = { 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 3.0 / 8, 1.0 / 2, 2.0 / 3, 3.0 / 4, 1.0, 1.5, 2.0, 4.0 };

// Knob value that selects division k.
float divisionKnob (int k) { return float (k) / 11.0f; }
} // namespace

TEST (SendFxLabels, TableAndClamping)
{
    // clang-format off
    struct Case { int type, param; const char* label; };
    const Case cases[] = {
        { bx::fxRoom, 3, "PRE-DLY" },      { bx::fxHall, 0, "SIZE" },         { bx::fxSpring, 0, "TENSION" },
        { bx::fxSpring, 3, "BOING" },      { bx::fxShimmer, 3, "SHIMMER" },   { bx::fxGatedVerb, 1, "GATE" },
        { bx::fxGatedVerb, 3, "THRESH" },  { bx::fxStereoDelay, 3, "OFFSET" }, { bx::fxTapeEcho, 3, "WOW" },
        { bx::fxDubEcho, 2, "FILTER" },    { bx::fxDubEcho, 3, "DIRT" },      { bx::fxMultiTap, 3, "TILT" },
        { bx::fxPitchDelay, 3, "PITCH" },  { bx::fxPhaser, 2, "FEEDBACK" },   { bx::fxRingMod, 0, "FREQ" },
        { bx::fxRingMod, 3, "STEREO" },    { bx::fxOverdrive, 3, "LOW CUT" }, { bx::fxWavefolder, 2, "SYMMETRY" },
        { bx::fxBitcrusher, 1, "BITS" },   { bx::fxResonator, 2, "CHORD" },   { bx::fxResonator, 3, "DAMP" },
        // out of range: clamped
        { -4, 0, "SIZE" },                 { 99, 3, "DAMP" },                 { bx::fxStereoDelay, 7, "OFFSET" },
        { bx::fxChorus, -1, "RATE" },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_STREQ (bx::sendFxParamLabel (c.type, c.param), c.label) << c.type << "/" << c.param;

    // One label set per entry of the type choice list.
    EXPECT_EQ (bx::kFxTypeNames.size(), bx::kNumSendFxTypes);
    // The list is indexed by the type constant, so its order has to follow the constants; a name
    // inserted in only one of the two shifts all later ones.
    EXPECT_EQ (bx::kFxTypeNames[bx::fxResonator], "Resonator");
    EXPECT_EQ (bx::kFxTypeNames[bx::fxGatedVerb], "Gated Verb");
}

TEST (SendFxPrepare, LineLengthsPerRate)
{
    struct Case
    {
        double rate;
        size_t comb, allpass, preDelay, pitch, delay, resonator;
    };
    const Case cases[] = {
        { 44100.0, 16384, 2048, 16384, 16384, 262144, 4096 },
        { 48000.0, 16384, 2048, 16384, 16384, 262144, 4096 },
        { 96000.0, 32768, 4096, 32768, 32768, 524288, 8192 },
    };
    for (const auto& c : cases)
    {
        auto fx = makeFx (c.rate);
        EXPECT_EQ (fx->sampleRate, (float) c.rate);
        EXPECT_EQ (fx->type, -1);
        for (const auto& l : fx->combs)
            EXPECT_EQ (l.buffer.size(), c.comb);
        for (const auto& l : fx->allpasses)
            EXPECT_EQ (l.buffer.size(), c.allpass);
        for (const auto& l : fx->preDelays)
            EXPECT_EQ (l.buffer.size(), c.preDelay);
        for (const auto& l : fx->pitchLines)
            EXPECT_EQ (l.line.buffer.size(), c.pitch);
        // The left line holds the reverse delay's reads of up to twice the longest delay.
        EXPECT_EQ (fx->delayLines[1].buffer.size(), c.delay);
        EXPECT_EQ ((size_t) fx->delayLines[1].mask, c.delay - 1);
        EXPECT_EQ (fx->delayLines[0].buffer.size(), 2 * c.delay);
        EXPECT_EQ ((size_t) fx->delayLines[0].mask, 2 * c.delay - 1);
        for (const auto& l : fx->resonators)
            EXPECT_EQ (l.buffer.size(), c.resonator);
    }
}

TEST (SendFxPrepare, SameRateKeepsAllocationsAndSilencesLines)
{
    auto fx = makeFx (48000.0);
    const Params p { 0.5f, 0.9f, 0.5f, 0.5f };
    run (*fx, impulse (2000), bx::fxHall, p);
    run (*fx, impulse (2000), bx::fxStereoDelay, p);

    // The addresses are taken once the lines exist and compared after prepare. An unchanged
    // address shows the storage was reused, which the size alone would not.
    const float* combData = fx->combs[3].buffer.data();
    const float* delayData = fx->delayLines[1].buffer.data();
    const float* pitchData = fx->pitchLines[0].line.buffer.data();

    fx->prepare (48000.0);
    EXPECT_EQ (fx->combs[3].buffer.data(), combData);
    EXPECT_EQ (fx->delayLines[1].buffer.data(), delayData);
    EXPECT_EQ (fx->pitchLines[0].line.buffer.data(), pitchData);
    EXPECT_EQ (fx->type, -1);
    EXPECT_EQ (fx->delayLines[0].writePos, 0);
    for (const auto& l : fx->combs)
        for (float v : l.buffer)
            ASSERT_EQ (v, 0.0f);
    for (const auto& l : fx->delayLines)
        for (float v : l.buffer)
            ASSERT_EQ (v, 0.0f);

    // A new rate does need longer lines: the delay grows from 262144 to 524288 samples.
    fx->prepare (96000.0);
    EXPECT_EQ (fx->delayLines[1].buffer.size(), 524288u);
}

// The engine re-prepares the units when a return goes bad, possibly for every bad sample of a
// chunk: only the first call may do the clearing work; the rest find nothing to clear.
TEST (SendFxPrepare, RepeatedResetsWithinAChunkDoNoWork)
{
    auto fx = makeFx();
    run (*fx, impulse (512), bx::fxStereoDelay, { 0.3f, 0.5f, 0.5f, 0.5f });
    fx->prepare (48000.0);
    // Sample 100000 is far beyond the 512 samples run so far, so the write position has not
    // reached it. Only a clear can change what is stored there, which is what makes the marker
    // below a reliable sign.
    EXPECT_EQ (fx->delayLines[0].buffer[100000], 0.0f);

    // A marker the clearing would wipe: untouched by further resets before the next process.
    fx->delayLines[0].buffer[100000] = 0.25f;
    fx->prepare (48000.0);
    fx->reset();
    fx->prepare (48000.0);
    EXPECT_EQ (fx->delayLines[0].buffer[100000], 0.25f);

    // Once the lines have run again, a reset clears them.
    run (*fx, Stereo (64), bx::fxStereoDelay, { 0.3f, 0.5f, 0.5f, 0.5f });
    // The 64 samples run just before end far from the marker, so it is this reset that wipes it.
    fx->reset();
    EXPECT_EQ (fx->delayLines[0].buffer[100000], 0.0f);
}

TEST (SendFxReset, StatesSeedAndRunningPhases)
{
    auto fx = makeFx();
    run (*fx, impulse (4096), bx::fxBitcrusher, { 0.5f, 0.5f, 0.5f, 1.0f });
    run (*fx, impulse (4096), bx::fxChorus, { 0.5f, 0.5f, 0.5f, 0.5f });
    run (*fx, impulse (4096), bx::fxTapeEcho, { 0.5f, 0.5f, 0.5f, 0.5f });
    // Taken right before the reset. The two phases are meant to run on through it, while the
    // fields checked first go back to their starting values.
    const double modPhase = fx->modPhase, wowPhase = fx->wowPhase;
    // Without this, the check that the phase survives could pass with zero on both sides.
    ASSERT_GT (modPhase, 0.0);

    fx->reset();
    EXPECT_EQ (fx->seed, 0x12345678u); // never zero: xorshift would stay at zero
    // Marks that there is no delay to glide from. The glide test below shows the effect: the first
    // run of a fresh unit is at its target at once.
    EXPECT_EQ (fx->smoothedDelay, -1.0f);
    EXPECT_EQ (fx->crushPhase, 1.0f);
    EXPECT_EQ (fx->modFeedback[0], 0.0f);
    EXPECT_EQ (fx->feedbackTone[1], 0.0f);
    EXPECT_EQ (fx->modPhase, modPhase);
    EXPECT_EQ (fx->wowPhase, wowPhase);
}

// An offline bounce restarts the modulation and silences the unit: whatever the unit ran before,
// every type must then sound as it does from a fresh unit.
TEST (SendFxReset, RestartedModulationSoundsLikeAFreshUnit)
{
    const auto noise = noiseBurst (36000, 2400, 7); // then the echoes' and tails' time
    const Params p { 0.3f, 0.7f, 0.8f, 0.9f };      // short times, modulation depths up
    for (int type = 0; type < bx::kNumSendFxTypes; ++type)
    {
        SCOPED_TRACE ("type " + std::to_string (type));
        auto fresh = makeFx();
        const auto expected = run (*fresh, noise, type, p);

        auto used = makeFx();
        run (*used, noise, type, p);
        run (*used, Stereo (77777), type, p); // an odd length, so no phase lands back at its start
        used->restartModulation();
        used->reset();
        const auto got = run (*used, noise, type, p);
        EXPECT_TRUE (got.left == expected.left && got.right == expected.right);
    }
}

TEST (SendFxReset, TypeChangeCutsTheTailParameterChangeDoesNot)
{
    const auto noise = noiseBurst (24000, 12000, 1);
    const Stereo silence (9600);

    {
        auto fx = makeFx();
        run (*fx, noise, bx::fxHall, { 0.5f, 0.5f, 0.5f, 0.3f });
        const auto out = run (*fx, silence, bx::fxPlate, { 0.5f, 0.5f, 0.5f, 0.3f });
        EXPECT_EQ (sumAbs (out.left, 0, out.size()) + sumAbs (out.right, 0, out.size()), 0.0);
        EXPECT_EQ (fx->type, bx::fxPlate);
    }
    {
        auto fx = makeFx();
        run (*fx, noise, bx::fxHall, { 0.5f, 0.5f, 0.5f, 0.3f });
        const auto out = run (*fx, silence, bx::fxHall, { 0.9f, 0.2f, 0.1f, 0.8f });
        EXPECT_GT (rms (out.left, 0, 2400), 1e-3);
    }
    {
        // A delay's echo survives a time change and vanishes with a type change.
        auto fx = makeFx();
        run (*fx, impulse (1000), bx::fxStereoDelay, { divisionKnob (5), 0.0f, 1.0f, 0.0f });
        const auto kept = run (*fx, Stereo (30000), bx::fxStereoDelay, { divisionKnob (4), 0.0f, 1.0f, 0.0f });
        EXPECT_GT (sumAbs (kept.left, 0, kept.size()), 0.5);

        run (*fx, impulse (1000), bx::fxStereoDelay, { divisionKnob (5), 0.0f, 1.0f, 0.0f });
        const auto cut = run (*fx, Stereo (30000), bx::fxPingPong, { divisionKnob (5), 0.0f, 1.0f, 0.0f });
        EXPECT_EQ (sumAbs (cut.left, 0, cut.size()) + sumAbs (cut.right, 0, cut.size()), 0.0);
    }
}

TEST (SendFxDelay, StereoDelayTapPositions)
{
    // Division k of the note-division table, tempo, rate; p4 = 1 shortens the right side to 0.7.
    struct Case
    {
        int division;
        double bpm;
        double rate;
        double expected;
    };
    const Case cases[] = {
        { 5, 120.0, 48000.0, 12000.0 }, // half a beat at 120: 0.25 s
        { 0, 120.0, 48000.0, 3000.0 },
        { 1, 120.0, 48000.0, 4000.0 },
        { 3, 90.0, 48000.0, 48000.0 / 4.5 },
        { 8, 140.0, 48000.0, 48000.0 * 60.0 / 140.0 },
        { 4, 100.0, 44100.0, 9922.5 },
        { 7, 174.0, 96000.0, 0.75 * 60.0 / 174.0 * 96000.0 },
        { 11, 60.0, 48000.0, 192000.0 },
        { 11, 20.0, 48000.0, 262143.0 - 64.0 }, // 12 s, cut to the line
        { 11, 5.0, 48000.0, 262143.0 - 64.0 },  // tempo floor 20 BPM
        { 0, 1.0e6, 48000.0, 16.0 },            // shortest delay
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.division) + " @ " + std::to_string (c.bpm) + " BPM, " + std::to_string (c.rate));
        auto fx = makeFx (c.rate);
        const size_t n = (size_t) c.expected + 64;
        const auto out = run (*fx, impulse (n), bx::fxStereoDelay, { divisionKnob (c.division), 0.0f, 1.0f, 1.0f }, c.bpm, 4096);
        EXPECT_NEAR (fx->smoothedDelay, c.expected, 1e-3 * c.expected);

        const Blob left = blob (out.left, 0, n);
        EXPECT_NEAR (left.centre, c.expected, 0.01);
        EXPECT_NEAR (left.mass, 1.0, 1e-4);
        EXPECT_EQ (sumAbs (out.left, 0, (size_t) std::floor (c.expected)), 0.0);
        if (c.expected == std::floor (c.expected))
            EXPECT_EQ (out.left[(size_t) c.expected], 1.0f);

        const double rightDelay = 0.7 * c.expected;
        EXPECT_NEAR (blob (out.right, 0, n).centre, rightDelay, 0.02);
    }

    auto fx = makeFx();
    const auto out = run (*fx, impulse (13000), bx::fxStereoDelay, { 0.45f, 0.0f, 1.0f, 1.0f }, 120.0);
    EXPECT_NEAR (blob (out.left, 0, 13000).centre, 12000.0, 1e-3);
    EXPECT_NEAR (blob (out.right, 0, 13000).centre, 8400.0, 0.01); // 0.175 s
}

TEST (SendFxDelay, FeedbackRepeatsAtMultiplesOfTheTime)
{
    auto fx = makeFx();
    const int m = 6000; // 1/4 beat at 120 BPM
    const auto out = run (*fx, impulse (5 * m + 100), bx::fxStereoDelay, { divisionKnob (2), 0.5f, 1.0f, 0.0f });
    // The feedback knob is scaled by 0.95, so half way gives 0.475. The first repeat comes back
    // whole and the following ones at 0.475, 0.226 and 0.107.
    const double f = 0.95 * 0.5;
    for (int k = 1; k <= 4; ++k)
    {
        // The window opens just before the repeat and stays open 400 samples after it, because
        // filtering in the feedback path smears each repeat later. That is also why the centre has
        // a tolerance of 20 samples.
        const Blob b = blob (out.left, (size_t) (k * m - 2), (size_t) (k * m + 400));
        EXPECT_NEAR (b.mass, std::pow (f, k - 1), 1e-3) << "repeat " << k;
        EXPECT_NEAR (b.centre, k * m, 20.0) << "repeat " << k;
    }
}

TEST (SendFxDelay, PingPongSingleEchoEachSide)
{
    struct Case
    {
        float width;
        float left, right;
    };
    const Case cases[] = { { 1.0f, 1.0f, 0.0f }, { 0.5f, 0.75f, 0.25f }, { 0.0f, 0.5f, 0.5f } };
    const int m = 12000;
    for (const auto& c : cases)
    {
        auto fx = makeFx();
        const auto out = run (*fx, impulse (4 * m), bx::fxPingPong, { 0.45f, 0.0f, 1.0f, c.width });
        // First echo: the left line, straight.
        EXPECT_FLOAT_EQ (out.left[m], c.left);
        EXPECT_FLOAT_EQ (out.right[m], c.right);
        EXPECT_EQ (sumAbs (out.left, 0, m) + sumAbs (out.right, 0, m), 0.0);
        // Second echo one delay later on the right, through the tone filter; then silence.
        EXPECT_NEAR (sumAbs (out.right, 2 * m - 1, 2 * m + 300), c.left, 1e-3);
        EXPECT_NEAR (sumAbs (out.left, 2 * m - 1, 2 * m + 300), c.right, 1e-3);
        EXPECT_LT (sumAbs (out.left, 2 * m + 300, 4 * m) + sumAbs (out.right, 2 * m + 300, 4 * m), 1e-6);
    }
}

TEST (SendFxDelay, MultiTapPositionsAndTilt)
{
    struct Case
    {
        float tilt;
        float w[4];
    };
    const Case cases[] = {
        { 0.5f, { 1.0f, 1.0f, 1.0f, 1.0f } },
        { 1.0f, { 0.1f, 0.4f, 0.7f, 1.0f } },
        { 0.0f, { 1.0f, 0.7f, 0.4f, 0.1f } },
    };
    const int m = 24000; // one beat at 120 BPM
    for (const auto& c : cases)
    {
        auto fx = makeFx();
        const auto out = run (*fx, impulse (m + 100), bx::fxMultiTap, { divisionKnob (8), 0.0f, 1.0f, c.tilt });
        EXPECT_NEAR (out.left[m / 4], c.w[0], 1e-5);
        EXPECT_NEAR (out.right[m / 2], c.w[1], 1e-5);
        EXPECT_NEAR (out.left[3 * m / 4], c.w[2], 1e-5);
        EXPECT_NEAR (out.right[m], c.w[3], 1e-5);
        EXPECT_NEAR (sumAbs (out.left, 0, m + 100), c.w[0] + c.w[2], 1e-4);
        EXPECT_NEAR (sumAbs (out.right, 0, m + 100), c.w[1] + c.w[3], 1e-4);
    }
}

TEST (SendFxDelay, TimeChangeGlidesOverFiftyMilliseconds)
{
    auto fx = makeFx();
    run (*fx, Stereo (1000), bx::fxStereoDelay, { divisionKnob (5), 0.0f, 1.0f, 0.0f });
    // A fresh unit has no earlier delay, so it takes the target at once instead of gliding towards
    // it.
    EXPECT_EQ (fx->smoothedDelay, 12000.0f);
    run (*fx, Stereo (2400), bx::fxStereoDelay, { divisionKnob (0), 0.0f, 1.0f, 0.0f });
    // 2400 samples are 50 ms. The distance of 9000 samples shrinks to 1/e of itself, so the delay
    // should be near 3000 + 3311 = 6311. It moves even though the input is silent.
    EXPECT_NEAR (fx->smoothedDelay, 3000.0 + 9000.0 * std::exp (-1.0), 5.0); // one time constant
    // A further second is 20 time constants, after which the rest of the distance is negligible.
    run (*fx, Stereo (48000), bx::fxStereoDelay, { divisionKnob (0), 0.0f, 1.0f, 0.0f });
    EXPECT_NEAR (fx->smoothedDelay, 3000.0, 0.01);
}

// A steady sine through the tape echo with full wow: the read point wobbles smoothly, so the echo
// never steps by more than the sine's own slope allows (0.5 x 2 pi x 1000 / 48000 = 0.065, plus a
// little Doppler), also where the slow wow phase wraps (every 1 / 0.7 s).
TEST (SendFxDelay, TapeWowRunsWithoutClicks)
{
    const auto in = steadySine (150000, 1000.0, 0.5f);
    for (int chunk : { 256, 1 })
    {
        SCOPED_TRACE (chunk);
        auto fx = makeFx();
        const auto out = run (*fx, in, bx::fxTapeEcho, { divisionKnob (6), 0.0f, 1.0f, 1.0f }, 120.0, chunk); // 16000 samples
        EXPECT_LT (largestStep (out.left, 17000, out.size()), 0.075);
        EXPECT_LT (largestStep (out.right, 17000, out.size()), 0.075);
    }
}

// A tempo change glides the delay to its new length and lands there without a jump: a 2 kHz sine
// (slope at most 0.13 per sample) moves by no more than the glide's own pitch bend adds.
TEST (SendFxDelay, TimeGlideLandsWithoutAJump)
{
    struct Case
    {
        int division;
        double from, to;
    };
    const Case cases[] = {
        { 8, 60.0, 61.0 },   // 1 s to 0.98 s
        { 10, 60.0, 59.0 },  // 2 s to 2.03 s
        { 11, 50.0, 51.0 },  // 4.8 s to 4.7 s
        { 5, 120.0, 130.0 }, // 0.25 s to 0.23 s
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.division) + ": " + std::to_string (c.from) + " to " + std::to_string (c.to) + " BPM");
        const double before = kDivisionBeats[c.division] * 60.0 / c.from * 48000.0;
        const double after = kDivisionBeats[c.division] * 60.0 / c.to * 48000.0;
        const auto in = steadySine ((size_t) before + 48000, 2000.0, 0.5f);
        auto fx = makeFx();
        const Params p { divisionKnob (c.division), 0.0f, 1.0f, 0.0f };
        run (*fx, in, bx::fxStereoDelay, p, c.from);
        const auto out = run (*fx, in, bx::fxStereoDelay, p, c.to); // the glide and long after it
        // The fastest glide step is the first: (before - after) / 2400 samples per sample.
        const double bend = 1.0 + std::fabs (before - after) / 2400.0;
        EXPECT_LT (largestStep (out.left, 0, out.size()), 0.5 * 2.0 * M_PI * 2000.0 / 48000.0 * bend + 0.01);
        EXPECT_LT (largestStep (out.right, 0, out.size()), 0.5 * 2.0 * M_PI * 2000.0 / 48000.0 * bend + 0.01);
        EXPECT_NEAR (fx->smoothedDelay, after, 1e-6);
    }
}

// Each window of the reverse delay plays the audio before it backwards: an impulse comes back
// once per tap, the two weights adding to 1 (within the drift of the window phase), and an impulse
// 100 samples later comes back 100 samples earlier. At slow tempos the windows are long and the
// taps read up to twice the delay back.
TEST (SendFxDelay, ReverseDelayPlaysEveryWindowBackwards)
{
    struct Case
    {
        double bpm;
        double m;
    };
    const Case cases[] = {
        { 120.0, 96000.0 },        // 4 beats: 2 s
        { 60.0, 192000.0 },        // 4 s: reads reach 8 s back
        { 20.0, 262143.0 - 64.0 }, // 12 s, cut to the longest delay
    };
    for (const auto& c : cases)
    {
        for (double at : { 0.05, 0.25, 0.45, 0.6, 0.8 })
        {
            SCOPED_TRACE (std::to_string (c.bpm) + " BPM, impulse at " + std::to_string (at) + " of the window");
            const size_t r = (size_t) (at * c.m);
            const size_t n = r + (size_t) (2.0 * c.m) + 1000;
            Blob left[2], right[2];
            for (int later = 0; later < 2; ++later)
            {
                Stereo in (n);
                in.left[r + 100 * (size_t) later] = in.right[r + 100 * (size_t) later] = 1.0f;
                auto fx = makeFx();
                const auto out = run (*fx, in, bx::fxReverseDelay, { divisionKnob (11), 0.0f, 1.0f, 1.0f }, c.bpm, 4096);
                ASSERT_NEAR (fx->smoothedDelay, c.m, 1e-3);
                left[later] = blob (out.left, 0, n);
                right[later] = blob (out.right, 0, n);
            }
            EXPECT_NEAR (left[0].mass + right[0].mass, 1.0, 0.05);
            for (const Blob* tap : { left, right })
                if (tap[0].mass > 0.05 && tap[1].mass > 0.05)
                    EXPECT_NEAR (tap[1].centre - tap[0].centre, -100.0, 2.0);
        }
    }
}

TEST (SendFxDelay, PitchDelayClimbsAnOctavePerRepeat)
{
    const double rate = 48000.0, freq = 500.0;
    const int m = 24000; // one beat at 120 BPM
    Stereo in (3 * m + 12000);
    const auto burst = sine (9600, freq, rate, 0.5f); // 200 ms
    std::copy (burst.begin(), burst.end(), in.left.begin());
    std::copy (burst.begin(), burst.end(), in.right.begin());

    auto fx = makeFx (rate);
    const auto out = run (*fx, in, bx::fxPitchDelay, { divisionKnob (8), 0.8f, 1.0f, 0.5f });

    // First repeat: the input itself.
    const size_t w = 2400;
    EXPECT_NEAR (toneAmplitude (out.left, m + 2400, w, freq, rate), 0.5, 0.02);
    // Second and third repeats: one and two octaves up, inside the 60 ms shifter window.
    const size_t second = 2 * m + 3600, third = 3 * m + 6000;
    // The unshifted tone has to be at least 20 dB below the shifted one, so a repeat that only
    // mixed in the octave would fail.
    EXPECT_GT (toneAmplitude (out.left, second, w, 2 * freq, rate), 10.0 * toneAmplitude (out.left, second, w, freq, rate));
    EXPECT_GT (toneAmplitude (out.right, third, w, 4 * freq, rate), 10.0 * toneAmplitude (out.right, third, w, 2 * freq, rate));
}

TEST (SendFxModulation, ChorusAndFlangerDelaysInMilliseconds)
{
    // No sweep, no feedback: an impulse comes back at the base delays.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        {
            auto fx = makeFx (rate);
            const auto out = run (*fx, impulse (200), bx::fxFlanger, { 0.5f, 0.0f, 0.0f, 0.0f });
            const Blob b = blob (out.left, 0, 200);
            // 0.4 ms is 19.2 samples at 48 kHz. The delay is given in time, so it scales with the
            // rate, and the centre picks up the fraction.
            EXPECT_NEAR (b.centre, 0.0004 * rate, 0.01);
            EXPECT_NEAR (b.mass, 1.0, 1e-4);
        }
        {
            auto fx = makeFx (rate);
            const auto out = run (*fx, impulse ((size_t) (0.03 * rate)), bx::fxChorus, { 0.5f, 0.0f, 0.0f, 0.0f });
            // 15 ms lies between the two chorus taps at 12 and 19.2 ms, so each half of the output
            // holds just one of them.
            const size_t split = (size_t) (0.015 * rate);
            const Blob first = blob (out.right, 0, split), second = blob (out.right, split, out.size());
            EXPECT_NEAR (first.centre, 0.012 * rate, 0.01);
            EXPECT_NEAR (second.centre, 1.6 * 0.012 * rate, 0.01);
            EXPECT_NEAR (first.mass, 0.7, 1e-4);
            EXPECT_NEAR (second.mass, 0.7, 1e-4);
        }
    }
}

TEST (SendFxModulation, RingModulatorShiftsASine)
{
    // Carrier 20 x 2^(8 x 0.5) = 320 Hz without sweep: a 1000 Hz sine becomes 680 and 1320 Hz.
    const double rate = 48000.0;
    Stereo in (48000);
    // The vector is replaced as a whole, so the new one must have the same length as the right
    // channel had.
    in.left = sine (in.size(), 1000.0, rate, 0.5f);
    in.right = in.left;
    auto fx = makeFx (rate);
    const auto out = run (*fx, in, bx::fxRingMod, { 0.5f, 0.0f, 1.0f, 0.0f });
    // Skips the first half second and then takes 100 ms, a whole number of periods for 680, 1000
    // and 1320 Hz, so the tones do not leak into each other's measurement.
    const size_t from = 24000, n = 4800;
    // Multiplying two sines gives their sum and difference frequencies at half the amplitude,
    // hence 0.25 from an input of 0.5.
    EXPECT_NEAR (toneAmplitude (out.left, from, n, 680.0, rate), 0.25, 0.02);
    EXPECT_NEAR (toneAmplitude (out.left, from, n, 1320.0, rate), 0.25, 0.02);
    // The input tone itself must be gone; a carrier with an offset would let it through.
    EXPECT_LT (toneAmplitude (out.left, from, n, 1000.0, rate), 0.01);
}

TEST (SendFxReverb, DecayFollowsT60)
{
    // Modulation off where the type allows it; damping at its lowest so the low end rings the full time.
    struct Case
    {
        int type;
        float decay;
        float mod;
        double t60;
    };
    const Case cases[] = {
        { bx::fxHall, 0.5f, 0.0f, 0.25 * 10.0 + 0.15 },
        { bx::fxRoom, 1.0f, 0.0f, 2.5 + 0.15 },
        { bx::fxPlate, 0.3f, 0.0f, 0.09 * 6.0 + 0.15 },
        { bx::fxCloud, 0.2f, 0.0f, 0.04 * 30.0 + 0.15 },
        { bx::fxHall, 0.0f, 0.0f, 0.15 },
    };
    const double rate = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.type) + " decay " + std::to_string (c.decay));
        auto fx = makeFx (rate);
        const size_t n = (size_t) ((c.t60 + 0.5) * rate);
        const auto out = run (*fx, impulse (n), c.type, { 0.5f, c.decay, 0.0f, c.mod });

        // Energy between 0.25 and 0.75 of T60 after the onset, 10 % windows: the fall over half
        // a T60 is 30 dB.
        const double onset = 0.1 * rate;
        auto windowDb = [&] (double at) {
            const size_t from = (size_t) (onset + at * c.t60 * rate);
            const size_t to = from + (size_t) (0.1 * c.t60 * rate);
            return 20.0 * std::log10 (rms (out.left, from, to) + rms (out.right, from, to));
        };
        EXPECT_NEAR (windowDb (0.25) - windowDb (0.75), 30.0, 4.0);
    }
}

// At the longest decay with full shimmer the octave-up loop must not build up (the shifter passes
// DC and sub-bass unshifted): after a burst the tail dies instead of growing.
TEST (SendFxReverb, ShimmerTailDiesAtFullDecay)
{
    const double rate = 48000.0;
    const size_t n = 16 * 48000;
    Stereo in (n);
    uint32_t state = 7;
    for (size_t i = 0; i < 48000; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        in.left[i] = float (state) * 2.3283064e-10f - 0.5f;
        // The channels are opposite, so their sum is zero at the input and all the energy is in
        // the difference.
        in.right[i] = -in.left[i];
    }
    for (float sizeAndDamp : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (sizeAndDamp);
        auto fx = makeFx (rate);
        const auto out = run (*fx, in, bx::fxShimmer, { sizeAndDamp, 1.0f, sizeAndDamp, 1.0f }, 120.0, 512);
        const double early = rms (out.left, 48000, 96000) + rms (out.right, 48000, 96000);
        // The last two of the 16 seconds, measured 13 seconds after the burst ended. A loop with a
        // gain of 1 or more would be as loud here as in the early window.
        const double late = rms (out.left, 14 * 48000, n) + rms (out.right, 14 * 48000, n);
        EXPECT_LT (late, 0.1 * early);
    }
}

TEST (SendFxReverb, GatedVerbHoldsThenCloses)
{
    const double rate = 48000.0;
    struct Case
    {
        float gate, thresh, hit;
        bool opens;
    };
    const Case cases[] = {
        { 0.5f, 0.5f, 0.5f, true },
        { 0.0f, 0.0f, 0.01f, true },  // threshold 0.005 on |L| + |R| = 0.02
        { 1.0f, 1.0f, 0.2f, false },  // threshold 0.405
        { 0.5f, 0.5f, 0.05f, false }, // 0.1 against 0.105
        { 0.5f, 0.5f, 0.06f, true },  // 0.12 against 0.105
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.gate) + " / " + std::to_string (c.hit));
        auto fx = makeFx (rate);
        const Params p { 0.5f, c.gate, 0.3f, c.thresh };
        const float hold = (0.04f + 0.6f * c.gate) * (float) rate;
        run (*fx, impulse (1, c.hit, c.hit), bx::fxGatedVerb, p);
        if (! c.opens)
        {
            EXPECT_EQ (fx->gateTimer, 0.0f);
            EXPECT_EQ (fx->gateLevel, 0.0f);
            continue;
        }
        EXPECT_EQ (fx->gateTimer, hold - 1.0f);
        run (*fx, Stereo (96), bx::fxGatedVerb, p); // 2 ms attack: 1 - e^-1 after 96 samples
        EXPECT_NEAR (fx->gateLevel, 1.0 - std::exp (-97.0 / 96.0), 0.01);

        run (*fx, Stereo ((size_t) std::ceil (hold) - 97), bx::fxGatedVerb, p);
        EXPECT_LE (fx->gateTimer, 0.0f);
        const float open = fx->gateLevel;
        EXPECT_GT (open, 0.99f);
        run (*fx, Stereo (576), bx::fxGatedVerb, p); // 12 ms release
        EXPECT_NEAR (fx->gateLevel / open, std::exp (-1.0), 0.01);
    }
}

TEST (SendFxCrusher, HeldValuesAreQuantised)
{
    // Every sample is held at 48 kHz with RATE 0; BITS sets 2^(16 - 13 p2) levels, halves away from zero.
    struct Case
    {
        float bits, x;
        double held;
    };
    const double levelsMid = std::exp2 (16.0 - 6.5);
    // clang-format off
    const Case cases[] = {
        { 1.0f, 0.3f, 0.25 },   { 1.0f, 0.3125f, 0.375 }, { 1.0f, -0.3125f, -0.375 },
        { 1.0f, 0.99f, 1.0 },   { 1.0f, 0.05f, 0.0 },     { 1.0f, -0.9f, -0.875 },
        { 0.0f, 0.3f, std::round (65536.0 * 0.3) / 65536.0 },
        { 0.5f, 0.3f, std::round (levelsMid * 0.3) / levelsMid },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.bits) + " / " + std::to_string (c.x));
        auto fx = makeFx();
        Stereo dc (4800);
        std::fill (dc.left.begin(), dc.left.end(), c.x);
        std::fill (dc.right.begin(), dc.right.end(), -c.x);
        const auto out = run (*fx, dc, bx::fxBitcrusher, { 0.0f, c.bits, 1.0f, 0.0f });
        EXPECT_NEAR (fx->crushHold[0], c.held, 1e-6);
        EXPECT_NEAR (fx->crushHold[1], -c.held, 1e-6);
        EXPECT_NEAR (out.left.back(), c.held, 1e-5); // the tone filter settles on the held value
    }
}

TEST (SendFxCrusher, HoldRatePerRateKnobAndSampleRate)
{
    // Holds per sample: (1 - 0.97 p1)^2.5 x 48000 / rate.
    struct Case
    {
        float rateKnob;
        double sampleRate;
    };
    const Case cases[] = { { 0.0f, 48000.0 }, { 0.0f, 96000.0 }, { 0.0f, 192000.0 }, { 0.5f, 48000.0 }, { 0.62f, 44100.0 }, { 1.0f, 48000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rateKnob) + " @ " + std::to_string (c.sampleRate));
        auto fx = makeFx (c.sampleRate);
        const int n = 40000;
        int holds = 0;
        float previous = -1.0f;
        for (int i = 0; i < n; ++i)
        {
            const float x = float (i) * 2.0e-5f; // a ramp: every hold takes a new value
            float l = 0.0f, r = 0.0f;
            const Params p { c.rateKnob, 0.0f, 1.0f, 0.0f };
            fx->process (&x, &x, &l, &r, 1, bx::fxBitcrusher, p.data(), 120.0);
            holds += fx->crushHold[0] != previous ? 1 : 0;
            previous = fx->crushHold[0];
        }
        const double step = std::pow (1.0 - 0.97 * c.rateKnob, 2.5) * 48000.0 / c.sampleRate;
        EXPECT_NEAR (holds, n * step, 1.5);
    }
}

TEST (SendFxCrusher, JitterKeepsVaryingAfterReset)
{
    auto fx = makeFx();
    const Params p { 0.6f, 0.0f, 1.0f, 1.0f };
    run (*fx, impulse (1000), bx::fxBitcrusher, p);
    fx->reset();
    EXPECT_NE (fx->seed, 0u);

    // At rate knob 0.6 the mean gap is about 9 samples. Without jitter, gaps would differ by one
    // at most, so a spread above 2 shows the random source at work.
    int minGap = 1 << 30, maxGap = 0, gap = 0;
    float previous = -1.0f;
    for (int i = 0; i < 20000; ++i)
    {
        const float x = float (i) * 2.0e-5f;
        float l, r;
        fx->process (&x, &x, &l, &r, 1, bx::fxBitcrusher, p.data(), 120.0);
        ++gap;
        if (fx->crushHold[0] != previous)
        {
            // The first sample has no earlier hold to measure a gap from, so a change there is not
            // counted.
            if (i > 0)
            {
                minGap = std::min (minGap, gap);
                maxGap = std::max (maxGap, gap);
            }
            gap = 0;
            previous = fx->crushHold[0];
        }
    }
    EXPECT_GT (maxGap, minGap + 2); // a frozen random state would give one regular gap
}

TEST (SendFxResonator, CombsRingAtTheChordFrequencies)
{
    const double rate = 48000.0;
    // clang-format off
    const double ratios[6][4] = {
        { 1, 1.005, 2, 2.01 }, { 1, 2, 3, 4 }, { 1, 1.5, 2, 3 },
        { 1, 1.189, 1.498, 2 }, { 1, 1.26, 1.498, 2 }, { 1, 1.335, 1.498, 1.782 },
    };
    // clang-format on
    struct Case
    {
        float pitch;
        int row;
        double root;
    };
    const Case cases[] = {
        { 0.5f, 1, 164.8138 }, // note 52, the chord 1 2 3 4 (p3 0.2)
        { 0.25f, 0, 440.0 * std::exp2 ((40.0 - 69.0) / 12.0) },
        { 0.5f, 2, 164.8138 },
        { 0.75f, 3, 440.0 * std::exp2 ((64.0 - 69.0) / 12.0) },
        { 0.375f, 4, 440.0 * std::exp2 ((46.0 - 69.0) / 12.0) },
        { 1.0f, 5, 440.0 * std::exp2 ((76.0 - 69.0) / 12.0) },
    };
    for (const auto& c : cases)
        for (int k = 0; k < 4; ++k)
        {
            const double freq = c.root * ratios[c.row][k];
            SCOPED_TRACE ("row " + std::to_string (c.row) + " comb " + std::to_string (k) + " at " + std::to_string (freq));
            const bool right = (k & 1) != 0;
            auto response = [&] (double f) {
                auto fx = makeFx (rate);
                Stereo in (72000);
                (right ? in.right : in.left) = sine (in.size(), f, rate, 0.001f);
                const auto out = run (*fx, in, bx::fxResonator, { c.pitch, 1.0f, c.row * 0.2f, 0.0f });
                return rms (right ? out.right : out.left, 54000, 72000) / (0.001 / std::sqrt (2.0));
            };
            const double on = response (freq);
            EXPECT_GT (on, 10.0);
            EXPECT_GT (on, 8.0 * response (freq * 1.03));
            EXPECT_GT (on, 8.0 * response (freq * 0.97));
        }
}

// Every type with its four controls at the extremes, fed a loud burst and hits: the output stays
// finite and bounded, and the outputs are overwritten rather than added to.
TEST (SendFxStability, ExtremeParametersStayBounded)
{
    const double rate = 48000.0;
    const size_t n = 24000;
    Stereo in (n);
    uint32_t state = 99;
    for (size_t i = 0; i < n; ++i)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const float noise = float (state) * 2.3283064e-10f * 2.0f - 1.0f;
        in.left[i] = i < 4800 ? noise : (i % 4000 == 0 ? 1.0f : 0.0f);
        in.right[i] = i < 4800 ? -noise : in.left[i];
    }

    for (int type = 0; type < bx::kNumSendFxTypes; ++type)
        for (int bits = 0; bits < 16; ++bits)
        {
            // The four low bits of the counter set one control each to 0 or 1, so the 16 rounds
            // cover every combination of extremes.
            const Params p { float (bits & 1), float ((bits >> 1) & 1), float ((bits >> 2) & 1), float ((bits >> 3) & 1) };
            auto fx = makeFx (rate);
            Stereo out (n);
            // A unit that added to its output, or skipped a sample, would leave values near 1e9
            // and fail the peak limit.
            std::fill (out.left.begin(), out.left.end(), 1.0e9f);
            std::fill (out.right.begin(), out.right.end(), 1.0e9f);
            double peak = 0.0;
            for (size_t s = 0; s < n; s += 512)
            {
                fx->process (in.left.data() + s, in.right.data() + s, out.left.data() + s, out.right.data() + s,
                             (int) std::min<size_t> (512, n - s), type, p.data(), 400.0);
            }
            bool finite = true;
            for (size_t s = 0; s < n; ++s)
            {
                // Checked apart from the peak: comparisons with NaN are false, so std::max would
                // drop a NaN and the peak would look normal.
                finite = finite && std::isfinite (out.left[s]) && std::isfinite (out.right[s]);
                peak = std::max ({ peak, (double) std::fabs (out.left[s]), (double) std::fabs (out.right[s]) });
            }
            EXPECT_TRUE (finite) << "type " << type << " params " << bits;
            EXPECT_LT (peak, 8.0) << "type " << type << " params " << bits;
        }
}

TEST (SendFxProcess, HostileArgumentsAreHarmless)
{
    auto fx = makeFx();
    Stereo in = impulse (256), out (256);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[4] = { nan, -5.0f, 7.0f, std::numeric_limits<float>::infinity() };
    // 40 has to stay last, because the check after the loop reads the type kept from the final
    // call.
    for (int type : { -3, 0, 10, 21, 40 })
    {
        fx->process (in.left.data(), in.right.data(), out.left.data(), out.right.data(), 256, type, bad,
                     std::numeric_limits<double>::quiet_NaN());
        for (size_t i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << type;
    }
    EXPECT_EQ (fx->type, bx::fxResonator); // 40 is clamped to the last type

    // Before prepare: silence, no crash.
    bx::SendFx fresh;
    // Filled with 3 so that the zero sum shows process() wrote silence, rather than returning
    // without touching the output.
    std::fill (out.left.begin(), out.left.end(), 3.0f);
    fresh.process (in.left.data(), in.right.data(), out.left.data(), out.right.data(), 256, bx::fxHall, bad, 120.0);
    EXPECT_EQ (sumAbs (out.left, 0, 256), 0.0);
}
