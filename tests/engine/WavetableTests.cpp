/*
 * Checks a wavetable engine at three layers: the functions that compute one raw cycle, the build
 * that turns 32 cycles into a band-limited table, and the bank that builds tables on request in a
 * background thread. Spectrum tests call the generators directly, while build tests, and bank
 * tests up to the last, pass in small sources whose result can be worked out by hand. Where build
 * order or overlap matters, events hold the builder thread inside a source instead of relying on
 * timing. The last test uses the process-wide bank and its user count, so it needs a process with
 * no other user alive.
 */
#include "engine/wavetables/Bank.h"
#include "engine/wavetables/Harmonics.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
// These tests need 2048 here: the FFT order 11 and sample positions such as 128, 256 and 2048 are
// written as literals and do not follow N.
constexpr int N = qm::kCycleLength;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

using Cycle = std::vector<float>;

// The buffer starts at zero, so arguments that generateFrame rejects come back as silence. The
// out-of-range test therefore calls generateFrame itself with a non-zero fill.
Cycle frameOf (int family, int variant, int frame)
{
    Cycle out ((size_t) N, 0.0f);
    qm::generateFrame (family, variant, frame, out.data());
    return out;
}

// Amplitudes of harmonics 0..1024 of one 2048-sample cycle.
std::vector<double> harmonics (const float* cycle)
{
    juce::dsp::FFT fft (11);
    // The JUCE transform works in place and needs room for twice the FFT size, although just the
    // first N values are input.
    std::vector<float> work ((size_t) (2 * N), 0.0f);
    std::copy (cycle, cycle + N, work.begin());
    fft.performFrequencyOnlyForwardTransform (work.data());
    // A sine of amplitude 1 has bin magnitude N / 2 = 1024, so scaling by 2 / N reads it back as
    // 1. Bin 0 has no mirrored partner and reads twice the mean: an offset of 0.25 shows as 0.5.
    std::vector<double> amp ((size_t) (N / 2 + 1));
    for (size_t h = 0; h < amp.size(); ++h)
        amp[h] = 2.0 * work[h] / N;
    return amp;
}

// A NaN sample is passed over, because std::max keeps p when the comparison with NaN is false. A
// zero peak therefore does not prove that the data is finite; tests that care check that
// separately.
float peakOf (const float* x, int n = N)
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// Adds to the buffer instead of overwriting it, so two calls layer two harmonics. The caller has
// to supply the starting content, zeros for a pure sine.
void writeSine (float* out, int harmonic, double amplitude = 1.0)
{
    for (int n = 0; n < N; ++n)
        out[n] += (float) (amplitude * std::sin (2.0 * pi * harmonic * n / N));
}

// Linux only, through procfs. If the directory cannot be opened, the error overload yields an
// empty range and the answer is false. The kernel keeps at most 15 characters of a thread name, so
// a longer name would not match; "QM Wavetables" has 13.
bool threadNamedExists (const std::string& name)
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        std::ifstream comm (task.path() / "comm");
        std::string line;
        // A thread may end between the listing and the read. Its file then gives no line and the
        // entry is skipped.
        if (std::getline (comm, line) && line == name)
            return true;
    }
    return false;
}

// Polls without asserting on time; the limit only keeps a broken build from hanging the run.
template <typename Condition>
bool eventually (Condition&& condition, int limitMs = 30000)
{
    for (int waited = 0; waited < limitMs; waited += 2)
    {
        if (condition())
            return true;
        juce::Thread::sleep (2);
    }
    // One more try after the last sleep, so a condition that became true during that sleep still
    // counts.
    return condition();
}

// A cheap table source: frame f of table t is harmonic (t mod 16) + 1 with a frame-dependent level.
void cheapSource (int table, int frame, float* out)
{
    // Table 5 gives harmonic 6 and table 127 gives harmonic 16. The level 1 + frame vanishes when
    // the build normalises each frame, which is why the bank tests expect amplitude 1.
    writeSine (out, table % 16 + 1, 1.0 + frame);
}

//==============================================================================
TEST (WavetableSpectra, ShapedMorphPassesThroughTheFourWaves)
{
    // The pure waves sit at m = 0, 1/3, 2/3 and 1, with linear blends between them. The triangle
    // is 4x, then 2 - 4x, then 4x - 4; the saw is 2x - 1. At x = 0.3 and m = 0.5 that gives 0.8
    // and -0.4, whose mean is 0.2.
    struct Case
    {
        double x, m, expected;
    };
    const Case cases[] = {
        { 0.25, 0.0, 1.0 }, // sine
        { 0.1, 0.0, std::sin (0.2 * pi) },
        { 0.125, 1.0 / 3.0, 0.5 }, // triangle, all three segments
        { 0.6, 1.0 / 3.0, -0.4 },
        { 0.9, 1.0 / 3.0, -0.4 },
        { 0.3, 2.0 / 3.0, -0.4 }, // saw
        { 0.3, 1.0, 1.0 },        // square
        { 0.7, 1.0, -1.0 },
        { 0.125, 1.0 / 6.0, 0.5 * (std::sin (0.25 * pi) + 0.5) }, // halfway sine to triangle
        { 0.3, 0.5, 0.2 },                                        // halfway triangle (0.8) to saw (-0.4)
        { 0.3, 5.0 / 6.0, 0.3 },                                  // halfway saw (-0.4) to square (1)
    };
    for (const auto& c : cases)
        EXPECT_NEAR (qm::shapedMorph (c.x, c.m), c.expected, 1e-12) << "x " << c.x << " m " << c.m;
}

TEST (WavetableSpectra, AddHarmonicsSumsPhasedSinesInCallOrder)
{
    // The callbacks log each call, so the test pins down the order as well as the sum: amplitude
    // then phase for each harmonic, even where the amplitude is 0. This matters to callbacks that
    // carry state from call to call.
    std::vector<std::pair<char, int>> calls;
    const auto amp = [&] (int h) { calls.push_back ({ 'a', h }); return h == 3 ? 0.5 : (h == 7 ? 0.25 : 0.0); };
    const auto phase = [&] (int h) { calls.push_back ({ 'p', h }); return h == 7 ? 1.0 : 0.0; };

    Cycle out ((size_t) N, 0.25f); // adds into what is there
    qm::addHarmonics (out.data(), 5000, amp, phase);

    ASSERT_EQ (calls.size(), 2u * 1023u); // stops below the Nyquist harmonic
    // Harmonic h owns entries 2h - 2 and 2h - 1: harmonic 1 has 0 and 1, harmonic 1023 has 2044
    // and 2045.
    for (int h = 1; h <= 1023; ++h)
    {
        EXPECT_EQ (calls[(size_t) (2 * h - 2)], std::make_pair ('a', h));
        EXPECT_EQ (calls[(size_t) (2 * h - 1)], std::make_pair ('p', h));
    }

    // out - 0.25 = c x expected for one positive c.
    std::vector<double> expected ((size_t) N);
    // The overall scale of addHarmonics is left open here. dot / norm is the least-squares factor
    // between output and expectation; dividing by it leaves the shape, and requiring c > 0 rules
    // out an inverted wave.
    double dot = 0.0, norm = 0.0;
    for (int n = 0; n < N; ++n)
    {
        const double t = 2.0 * pi * n / N;
        expected[(size_t) n] = 0.5 * std::sin (3.0 * t) + 0.25 * std::sin (7.0 * t + 1.0);
        dot += (out[(size_t) n] - 0.25) * expected[(size_t) n];
        norm += expected[(size_t) n] * expected[(size_t) n];
    }
    const double c = dot / norm;
    EXPECT_GT (c, 0.0);
    for (int n = 0; n < N; ++n)
        ASSERT_NEAR ((out[(size_t) n] - 0.25) / c, expected[(size_t) n], 1e-4) << "n " << n;

    // Without phases every harmonic is a sine starting at 0.
    Cycle plain ((size_t) N, 0.0f);
    qm::addHarmonics (plain.data(), 2, [] (int h) { return h == 2 ? 1.0 : 0.0; });
    EXPECT_NEAR (plain[0], 0.0f, 1e-7f);
    EXPECT_GT (plain[256], 0.0f); // sin (2 x 2 pi x 1/8) = 1
    EXPECT_NEAR (plain[128] / plain[256], std::sin (pi / 4.0), 1e-4);

    // A count of 0 has to leave the buffer alone even though the callback offers amplitude 1.
    Cycle untouched ((size_t) N, 0.0f);
    qm::addHarmonics (untouched.data(), 0, [] (int) { return 1.0; });
    EXPECT_EQ (peakOf (untouched.data()), 0.0f);
}

TEST (WavetableSpectra, DrawbarTableSoundsOnlyItsRegistration)
{
    // Table 33 is family 4, variant 1: drawbars 8 0 8 0 8 0 0 0 8 for harmonics 1, 3, 6, 16.
    struct Case
    {
        int frame;
        double upper;
    };
    // Only harmonics 6 and 16 follow the frame, from 0.1 to 1.3 times the fundamental, while
    // harmonic 3 stays level with it. Dividing by h1 removes whatever gain the generator applies.
    const Case cases[] = { { 0, 0.1 }, { 31, 1.3 } };
    for (const auto& c : cases)
    {
        const auto amp = harmonics (frameOf (33 / 8, 33 % 8, c.frame).data());
        const double h1 = amp[1];
        ASSERT_GT (h1, 0.0);
        for (int h = 2; h <= 1024; ++h)
        {
            const double want = h == 3 ? 1.0 : ((h == 6 || h == 16) ? c.upper : 0.0);
            EXPECT_NEAR (amp[(size_t) h] / h1, want, 1e-4) << "frame " << c.frame << " harmonic " << h;
        }
    }
}

TEST (WavetableSpectra, FamilyZeroMorphsFromSineToShapedSquare)
{
    for (int v : { 0, 3, 7 })
    {
        // The drive grows with the variant: v = 3 gives g = 3.4. Dividing by tanh (g) holds the
        // peak at 1 for each drive, and since a square is just +1 or -1, the last frame comes out
        // the same for all of them.
        const double g = 0.8 * v + 1.0;
        const auto first = frameOf (0, v, 0);
        const auto last = frameOf (0, v, 31);
        for (int n = 0; n < N; n += 97)
        {
            EXPECT_NEAR (first[(size_t) n], std::tanh (g * std::sin (2.0 * pi * n / N)) / std::tanh (g), 1e-6) << v << " " << n;
            EXPECT_NEAR (last[(size_t) n], n < N / 2 ? 1.0f : -1.0f, 1e-6) << v << " " << n;
        }
    }
}

TEST (WavetableSpectra, FamilyNineHoldsAndQuantisesSteps)
{
    struct Case
    {
        int frame;
        double q;
    };
    // Levels are multiples of 1 / q, so a sample times q lands on an integer: coarse thirds at
    // frame 31, fine 129ths at frame 0.
    const Case cases[] = { { 31, 3.0 }, { 0, 129.0 } };
    for (const auto& c : cases)
    {
        const auto out = frameOf (9, 0, c.frame);
        for (int n = 0; n < N; ++n)
        {
            const double steps = out[(size_t) n] * c.q;
            ASSERT_NEAR (steps, std::nearbyint (steps), 1e-4) << "frame " << c.frame << " n " << n;
            // n - n % 32 is the first sample of the step: n = 70 is compared with sample 64. Exact
            // equality is right because a held value is copied, not recomputed with a drifting
            // phase.
            ASSERT_EQ (out[(size_t) n], out[(size_t) (n - n % 32)]) << "64 steps of 32 samples, n " << n;
        }
    }

    // Frame 31 of variant 0 steps through a sine rounded to thirds, halves away from zero.
    const auto out = frameOf (9, 0, 31);
    // Step 8 as an example: 3 sin (pi / 4) = 2.12 rounds to 2, so the held value is 0.6667.
    for (int s = 0; s < 64; ++s)
        EXPECT_NEAR (out[(size_t) (32 * s)], std::round (3.0 * std::sin (2.0 * pi * s / 64.0)) / 3.0, 1e-6) << "step " << s;
}

TEST (WavetableSpectra, FamilyThirteenNotchesHalfIntegerHarmonics)
{
    // Frame 0: d = 0.02, so harmonics 25 and 75 (h d = 0.5, 1.5) are silent.
    const auto amp = harmonics (frameOf (13, 0, 0).data());
    // Relative to the fundamental, the amplitude is |cos (pi h d)| / h over the same expression at
    // h = 1. For h = 24 that is 0.0628 / 24 / 0.998, about 0.0026, just beside the notch at 25.
    const double h1 = amp[1];
    EXPECT_LT (amp[25] / h1, 1e-5);
    EXPECT_LT (amp[75] / h1, 1e-5);
    EXPECT_NEAR (amp[24] / h1, std::abs (std::cos (pi * 24 * 0.02)) / 24.0 / std::cos (pi * 0.02), 1e-4);
}

TEST (WavetableSpectra, FamilyTwoMorphsFromFirstToFifthVowel)
{
    // With f0 = 70 Hz the strongest low harmonic sits at F1: 800 Hz (h 11) at frame 0, 325 Hz (h 5)
    // at frame 31, and 490 Hz (h 7) at frame 6, three quarters of the way from the first vowel to the second.
    struct Case
    {
        int frame, strongest;
    };
    const Case cases[] = { { 0, 11 }, { 6, 7 }, { 31, 5 } };
    for (const auto& c : cases)
    {
        const auto amp = harmonics (frameOf (2, 0, c.frame).data());
        // Searches harmonics 1 to 20, that is 70 to 1400 Hz, leaving out DC. Subtracting begin()
        // makes the offset equal to the harmonic number.
        const auto best = std::max_element (amp.begin() + 1, amp.begin() + 21) - amp.begin();
        EXPECT_EQ (best, c.strongest) << "frame " << c.frame;
    }
}

TEST (WavetableSpectra, FamilySixIsRandomPerFrameAndRepeatable)
{
    // The same three arguments must give bit-identical samples. The two inequalities then change
    // one argument at a time, first the frame and then the variant.
    const auto a = frameOf (6, 2, 3);
    EXPECT_EQ (a, frameOf (6, 2, 3));
    EXPECT_NE (a, frameOf (6, 2, 4));
    EXPECT_NE (a, frameOf (6, 3, 3));
}

TEST (WavetableSpectra, EveryTableGivesFiniteShapedFrames)
{
    for (int table = 0; table < qm::kWavetableCount; ++table)
        for (int frame : { 0, 15, 31 })
        {
            // A table number splits into family and variant by eights: 127 is family 15, variant
            // 7.
            const auto out = frameOf (table / 8, table % 8, frame);
            const auto [lo, hi] = std::minmax_element (out.begin(), out.end());
            ASSERT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); })) << "table " << table << " frame " << frame;
            // A constant frame would turn into silence in the build, which removes DC.
            EXPECT_GT (*hi - *lo, 1e-6f) << "table " << table << " frame " << frame << " is constant";
        }
}

TEST (WavetableSpectra, OutOfRangeFamiliesAndVariantsWriteNothing)
{
    struct Case
    {
        int family, variant;
    };
    // Family and variant have to be checked separately. Family 0 with variant 8 would flatten to
    // table 8, and family 4 with variant -1 to table 31, both valid table numbers.
    const Case cases[] = { { 16, 0 }, { 200, 3 }, { -1, 0 }, { 0, 8 }, { 4, -1 } };
    for (const auto& c : cases)
    {
        // Filled with 0.5 rather than 0, so that a generator clearing the buffer would be noticed
        // too.
        Cycle out ((size_t) N, 0.5f);
        qm::generateFrame (c.family, c.variant, 0, out.data());
        EXPECT_EQ (out, Cycle ((size_t) N, 0.5f)) << c.family << " " << c.variant;
    }
}

//==============================================================================
TEST (WavetableBuild, LayoutAndBandLimitAtEachLevel)
{
    // Frame f holds harmonic f + 1 only.
    const auto table = qm::buildTable ([] (int f, float* out) { writeSine (out, f + 1); });
    // 32 frames x 8 levels x 2049 samples. One frame spans 8 x 2049 = 16392, so frame 3, level 5
    // begins at 49176 + 10245 = 59421.
    ASSERT_EQ (table->samples.size(), (size_t) 524544);
    EXPECT_EQ (table->level (3, 5), table->samples.data() + 3 * 16392 + 5 * 2049);

    for (int f = 0; f < qm::kWavetableFrames; ++f)
        for (int L = 0; L < qm::kWavetableLevels; ++L)
        {
            const float* x = table->level (f, L);
            // Each level halves the highest harmonic kept, and the limit itself is included. Level
            // 7 keeps up to 8: frame 7 (harmonic 8) survives and frame 8 (harmonic 9) is silent.
            const bool kept = f + 1 <= (1024 >> L);
            EXPECT_NEAR (peakOf (x), kept ? 1.0f : 0.0f, 1e-5f) << "frame " << f << " level " << L;
            if (kept)
                EXPECT_NEAR (harmonics (x)[(size_t) (f + 1)], 1.0, 1e-4) << "frame " << f << " level " << L;
            // The extra last sample repeats the first, so interpolation between 2047 and 2048
            // needs no wrap.
            EXPECT_EQ (x[2048], x[0]);
        }
}

TEST (WavetableBuild, NoEnergyAboveEachLevelsLimit)
{
    // A saw carries every harmonic up to 1024.
    const auto table = qm::buildTable ([] (int, float* out) {
        // The mean of this ramp is -1 / 2048, not 0, so the DC check below depends on the build
        // removing it.
        for (int n = 0; n < N; ++n)
            out[n] = 2.0f * float (n) / float (N) - 1.0f;
    });
    for (int L = 0; L < qm::kWavetableLevels; ++L)
    {
        const int limit = 1024 >> L;
        const auto amp = harmonics (table->level (7, L));
        double above = 0.0;
        // At level 0 the limit is 1024 and this loop does not run; the levels above it are the
        // ones tested.
        for (int h = limit + 1; h <= 1024; ++h)
            above = std::max (above, amp[(size_t) h]);
        EXPECT_LT (above, 1e-5) << "level " << L;
        // Saw harmonics fall roughly as 1 / h, so the top one should be near 1 / limit of the
        // fundamental. Half of that leaves room for rounding but fails if the limit harmonic
        // itself is cut. At level 7 the ratio is about 0.125 against a threshold of 0.0625.
        EXPECT_GT (amp[(size_t) limit] / amp[1], 0.5 / limit) << "level " << L << " keeps its top harmonic";
        EXPECT_LT (std::abs (amp[0]), 1e-6) << "level " << L << " DC";
    }
}

TEST (WavetableBuild, HarmonicSixHundredSoundsOnlyAtLevelZeroAndEveryLevelWraps)
{
    const auto table = qm::buildTable ([] (int, float* out) { writeSine (out, 600, 0.3); });
    for (int f = 0; f < qm::kWavetableFrames; ++f)
    {
        EXPECT_NEAR (peakOf (table->level (f, 0)), 1.0f, 1e-6f);
        // Level 1 stops at harmonic 512. With a gain worked out per level, the rounding residue
        // left here would be amplified towards 1 instead of staying near 0.
        for (int L = 1; L < qm::kWavetableLevels; ++L)
            EXPECT_LT (peakOf (table->level (f, L)), 1e-6f) << "frame " << f << " level " << L;
        for (int L = 0; L < qm::kWavetableLevels; ++L)
            EXPECT_EQ (table->level (f, L)[2048], table->level (f, L)[0]) << "frame " << f << " level " << L;
    }
}

TEST (WavetableBuild, FramesAreDcFreeAndNormalisedByTheirFullBandPeak)
{
    struct Case
    {
        const char* name;
        void (*fill) (float*);
        float peak; // of level 0 in every frame
    };
    // The offset sine reaches 1 only if DC is removed before the peak is measured. The 1e-6 sine
    // shows that quiet input still counts as signal, whereas the last three have nothing left to
    // scale and must give exact zeros.
    const Case cases[] = {
        { "sine on an offset", [] (float* o) { writeSine (o, 2, 0.5); for (int n = 0; n < N; ++n) o[n] += 3.0f; }, 1.0f },
        { "tiny sine", [] (float* o) { writeSine (o, 1, 1e-6); }, 1.0f },
        { "pure DC", [] (float* o) { std::fill (o, o + N, 0.7f); }, 0.0f },
        { "silence", [] (float*) {}, 0.0f },
        { "non-finite only", [] (float* o) { std::fill (o, o + N, nan); o[1] = inf; }, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto table = qm::buildTable ([&] (int, float* out) { c.fill (out); });
        for (int f = 0; f < qm::kWavetableFrames; ++f)
        {
            EXPECT_NEAR (peakOf (table->level (f, 0)), c.peak, 1e-6f) << c.name << " frame " << f;
            for (int L = 0; L < qm::kWavetableLevels; ++L)
            {
                const float* x = table->level (f, L);
                // The sum also guards against NaN, which peakOf passes over: a NaN sum fails the
                // comparison below.
                double sum = 0.0;
                for (int n = 0; n < N; ++n)
                    sum += x[n];
                ASSERT_LT (std::abs (sum / N), 1e-6) << c.name << " frame " << f << " level " << L;
                if (c.peak == 0.0f)
                    ASSERT_EQ (peakOf (x, qm::kLevelLength), 0.0f) << c.name << " frame " << f << " level " << L;
            }
        }
    }

    // Bad samples count as 0: the frame equals the same frame with zeros there.
    const auto withBad = qm::buildTable ([&] (int, float* o) { writeSine (o, 3); o[5] = nan; o[100] = inf; o[700] = -inf; });
    const auto withZeros = qm::buildTable ([&] (int, float* o) { writeSine (o, 3); o[5] = o[100] = o[700] = 0.0f; });
    // A stride of 7 shares no factor with the level length 2049, so successive levels are sampled
    // at shifting positions.
    for (size_t i = 0; i < withBad->samples.size(); i += 7)
        ASSERT_FLOAT_EQ (withBad->samples[i], withZeros->samples[i]) << "index " << i;

    // One gain per frame: level 1 of (harmonic 1 + harmonic 600) is harmonic 1 over the full-band peak.
    std::vector<double> raw ((size_t) N);
    double rawPeak = 0.0;
    for (int n = 0; n < N; ++n)
    {
        raw[(size_t) n] = std::sin (2.0 * pi * n / N) + std::sin (2.0 * pi * 600.0 * n / N);
        rawPeak = std::max (rawPeak, std::abs (raw[(size_t) n]));
    }
    // The two sines together peak close to 2, so harmonic 1 alone at level 1 stays near 0.5 rather
    // than being raised to 1.
    const auto mixed = qm::buildTable ([] (int, float* o) { writeSine (o, 1); writeSine (o, 600); });
    for (int n = 0; n < N; n += 31)
        ASSERT_NEAR (mixed->level (0, 1)[n], std::sin (2.0 * pi * n / N) / rawPeak, 1e-4) << "n " << n;
}

//==============================================================================
TEST (WavetableBank, RequestsAreBuiltInIndexOrderAndSignalOnce)
{
    juce::WaitableEvent buildingOne, releaseOne;
    std::mutex orderMutex;
    std::vector<int> order;

    // The source runs on whichever thread builds, so order needs its mutex. Frame 0 marks the
    // start of a table and logs it once. The wait inside table 1 has a limit, so a failing test
    // cannot hold the thread forever.
    qm::Bank bank ([&] (int table, int frame, float* out) {
        if (frame == 0)
        {
            const std::lock_guard<std::mutex> lock (orderMutex);
            order.push_back (table);
        }
        if (table == 1 && frame == 0)
        {
            buildingOne.signal();
            releaseOne.wait (20000);
        }
        cheapSource (table, frame, out);
    });
    // Let the thread go before the bank is destroyed, whatever the outcome.
    struct Release
    {
        juce::WaitableEvent& e;
        ~Release() { e.signal(); }
    } release { releaseOne };

    const auto* zero = bank.find (0);
    ASSERT_NE (zero, nullptr); // built before the constructor returned

    EXPECT_TRUE (bank.request (1));
    ASSERT_TRUE (buildingOne.wait (20000));

    // The thread is held inside table 1: these wait for the rest of its scan.
    EXPECT_EQ (bank.get (100), zero);  // a miss returns table 0 and raises the flag
    EXPECT_FALSE (bank.request (100)); // already raised: no second wake-up
    EXPECT_TRUE (bank.request (3));
    EXPECT_FALSE (bank.request (3));
    EXPECT_FALSE (bank.request (0)); // built tables need no request
    EXPECT_EQ (bank.get (100), zero);
    releaseOne.signal();

    // The scan runs upwards through the indices, so a published table 100 means 1 and 3 are
    // finished. Table 3 comes before 100 although it was requested later.
    ASSERT_TRUE (eventually ([&] { return bank.find (100) != nullptr; }));
    {
        const std::lock_guard<std::mutex> lock (orderMutex);
        EXPECT_EQ (order, (std::vector<int> { 0, 1, 3, 100 }));
    }
    EXPECT_NE (bank.get (100), zero);
    EXPECT_EQ (bank.get (100), bank.find (100));
    EXPECT_EQ (bank.find (2), nullptr); // never requested, never built
}

TEST (WavetableBank, GetBuiltBuildsOnTheCallerOrWaitsForTheThreadsBuild)
{
    juce::WaitableEvent buildingOne, releaseOne;
    std::atomic<int> firstFramesOfOne { 0 };
    qm::Bank bank ([&] (int table, int frame, float* out) {
        if (table == 1 && frame == 0)
        {
            // Counts builds of table 1, not frames, as it runs at frame 0 only. A second build by
            // the caller would make it 2.
            ++firstFramesOfOne;
            buildingOne.signal();
            releaseOne.wait (20000);
        }
        cheapSource (table, frame, out);
    });
    struct Release
    {
        juce::WaitableEvent& e;
        ~Release() { e.signal(); }
    } release { releaseOne };

    // Never requested: built here, at once.
    const auto* five = bank.getBuilt (5);
    ASSERT_NE (five, nullptr);
    EXPECT_EQ (five, bank.find (5));
    EXPECT_NEAR (harmonics (five->level (0, 0))[5 % 16 + 1], 1.0, 1e-4);

    // Being built by the thread: the caller waits for that build instead of making another.
    EXPECT_TRUE (bank.request (1));
    ASSERT_TRUE (buildingOne.wait (20000));
    const qm::Wavetable* one = nullptr;
    std::thread caller ([&] { one = bank.getBuilt (1); });
    // Gives the caller time to reach getBuilt while the build is held. A late start would simply
    // find the finished table, so the checks do not hang on this delay.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    releaseOne.signal();
    // join orders the caller's write to one before the reads below.
    caller.join();
    ASSERT_NE (one, nullptr);
    EXPECT_EQ (one, bank.find (1));
    EXPECT_EQ (firstFramesOfOne.load(), 1);
}

TEST (WavetableBank, IndicesAreClampedAndMissingTablesFallBackToTableZero)
{
    qm::Bank bank (cheapSource);
    const auto* zero = bank.find (0);
    ASSERT_NE (zero, nullptr);
    EXPECT_EQ (bank.find (-5), zero);
    EXPECT_EQ (bank.get (-5), zero);

    // The index is clamped to 127 before lookup. That table is not built yet, so this call returns
    // table 0 and raises the request that the next line waits for.
    EXPECT_EQ (bank.get (200), zero); // requests 127
    ASSERT_TRUE (eventually ([&] { return bank.find (127) != nullptr; }));
    EXPECT_EQ (bank.get (200), bank.find (127));
    EXPECT_EQ (bank.get (127), bank.find (127));
    EXPECT_NE (bank.find (127), zero);
    EXPECT_NEAR (harmonics (bank.find (127)->level (0, 0))[127 % 16 + 1], 1.0, 1e-4);
}

TEST (WavetableBank, StoppingAbandonsATableBetweenFrames)
{
    // A slow build (loaded machine, debug build) must not outlast the destructor's 2 s stop, past
    // which the thread is killed by force: the build gives up at the next frame.
    juce::WaitableEvent started;
    std::atomic<int> framesOfFive { 0 };
    auto bank = std::make_unique<qm::Bank> ([&] (int table, int frame, float* out) {
        // The counter goes up for each frame of table 5, and only its first frame blocks. When the
        // stop request ends the loop, that frame is still written, and a count of 1 shows that
        // frame 1 was never started.
        if (table == 5 && framesOfFive++ == 0)
        {
            started.signal();
            for (int i = 0; i < 20000 && ! juce::Thread::currentThreadShouldExit(); ++i)
                juce::Thread::sleep (1);
        }
        cheapSource (table, frame, out);
    });
    bank->request (5);
    ASSERT_TRUE (started.wait (20000));
    bank.reset();
    EXPECT_EQ (framesOfFive.load(), 1);
}

TEST (WavetableBank, SharedByUsersAndStoppedByTheLast)
{
    {
        // bankUsers is read under bankMutex; the block releases the lock before any BankUser is
        // created.
        const std::lock_guard<std::mutex> lock (qm::bankMutex);
        ASSERT_EQ (qm::bankUsers, 0) << "another bank user is alive";
    }
    ASSERT_EQ (qm::sharedBank.load(), nullptr);

    // No bank: silence, not a crash.
    const auto* silent = qm::getWavetable (9);
    ASSERT_NE (silent, nullptr);
    ASSERT_EQ (silent->samples.size(), (size_t) qm::kWavetableLength);
    EXPECT_EQ (peakOf (silent->samples.data(), qm::kWavetableLength), 0.0f);
    qm::requestWavetable (9);

    auto first = std::make_unique<qm::BankUser>();
    auto* bank = qm::sharedBank.load();
    ASSERT_NE (bank, nullptr);
    const auto* zero = bank->find (0);
    ASSERT_NE (zero, nullptr);
    for (int f = 0; f < qm::kWavetableFrames; ++f)
        EXPECT_NEAR (peakOf (zero->level (f, 0)), 1.0f, 1e-6f) << "frame " << f;
    EXPECT_TRUE (eventually ([] { return threadNamedExists ("QM Wavetables"); })); // names itself once started

    auto second = std::make_unique<qm::BankUser>();
    EXPECT_EQ (qm::sharedBank.load(), bank);
    EXPECT_EQ (bank->find (0), zero); // not built again
    {
        const std::lock_guard<std::mutex> lock (qm::bankMutex);
        EXPECT_EQ (qm::bankUsers, 2);
    }

    first.reset();
    EXPECT_EQ (qm::sharedBank.load(), bank);
    EXPECT_TRUE (bank->isThreadRunning());

    // Through the shared bank: table 0 until the requested table is published, then that table.
    EXPECT_EQ (qm::getWavetable (77), zero);
    ASSERT_TRUE (eventually ([&] { return qm::getWavetable (77) != zero; }));
    EXPECT_EQ (qm::getWavetable (77), bank->find (77));

    // Leave the thread busy, then let the last user go.
    for (int i = 1; i < qm::kWavetableCount; i += 8)
        qm::requestWavetable (i);
    second.reset();
    EXPECT_EQ (qm::sharedBank.load(), nullptr);
    {
        const std::lock_guard<std::mutex> lock (qm::bankMutex);
        EXPECT_EQ (qm::bankUsers, 0);
    }
    // Polled because a finished thread can stay listed in procfs for a moment.
    EXPECT_TRUE (eventually ([] { return ! threadNamedExists ("QM Wavetables"); }));
    // With the bank gone, lookups return the same silent table as at the start. bank must not be
    // dereferenced from here on, hence the comparison with silent.
    EXPECT_EQ (qm::getWavetable (77), silent);
}
} // namespace
