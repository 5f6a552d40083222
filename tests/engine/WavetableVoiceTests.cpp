/*
 * Renders wavetable voices and checks them sample by sample against the same table read
 * independently. Pitches are chosen so the phase step is an exact binary fraction; the read point
 * then follows from the sample count alone, and the expected value is interpolated from the table
 * there. A small rig drives one voice and counts its samples, and a comparison helper reduces a
 * render to its worst error. Tables come from the shared bank, which the tests that need it bring
 * up with a qm::BankUser before the voice plays, while the silence test depends on no such user
 * being alive.
 */
#include "engine/Voice.h"
#include "engine/wavetables/Bank.h"
#include "model/Instruments.h"
#include "tests/engine/VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

namespace
{
using namespace bxtest;
using bx::Voice;
using bx::VoiceParams;
namespace WP = bx::WavetableParam;

// Only the table reader: nothing decays or moves within a test, frame by p1.
VoiceParams plainTable (float table, float frame = 1.0f)
{
    // Parameters not set below keep the zero from the empty braces, so fold, crush and click leave
    // the table's output unchanged.
    VoiceParams p {};
    p[WP::table] = table;
    p[WP::position] = frame;
    // With times this long the envelopes hold their start value for a whole test, so one fixed
    // frame can serve as the reference.
    p[WP::positionTime] = 1.0e9f;
    p[WP::sweepTime] = 1.0e9f;
    p[WP::decay] = 1.0e9f;
    p[WP::noiseDecay] = 1.0e9f;
    return p;
}

// A frequency whose phase step is exactly `cycleSteps` / 2048, so every phase the voice reads is
// an exact binary fraction and the test can read the table at the very same points.
float gridFrequency (float cycleSteps, float sampleRate)
{
    // Multiplying first keeps the product exact for the small steps used here, and dividing by a
    // power of two does not round. 48000 * 1 / 2048 gives 23.4375 Hz, a phase step of exactly
    // 1/2048.
    return sampleRate * cycleSteps / 2048.0f;
}

// Linear interpolation between two neighbouring points. The phase must lie in [0, 1); a phase in
// the last 1/2048 reads cycle[2048], so a cycle needs one point beyond its 2048. On a whole grid
// step f is 0 and the point itself comes back.
float readAt (const float* cycle, double phase)
{
    const double x = phase * 2048.0;
    const int i = int (std::floor (x));
    const float f = float (x - i);
    return cycle[i] + (cycle[i + 1] - cycle[i]) * f;
}

// Multiplies instead of adding step by step, so a late sample carries no accumulated error. With a
// step of 1/2048, 2049 samples make one whole cycle plus 1/2048, and the floor leaves 1/2048.
double phaseAfter (long samples, double step)
{
    const double p = double (samples) * step;
    return p - std::floor (p);
}

// One voice held on a single note with fixed parameters. Successive renders continue the same
// note, which is why the running sample count is kept beside it.
struct WaveRig
{
    Voice voice;
    VoiceParams params;
    float frequency;
    // Samples played since the note started, over all calls of render. A caller that wants the
    // phase at the start of a render must read it before that call.
    long rendered = 0;

    WaveRig (VoiceParams p, float freq, double rate = 48000.0) : params (p), frequency (freq)
    {
        // The sample rate has to be known before the note starts. The model only gets the note
        // going; the sound under test comes from the parameters that render hands over.
        voice.prepare (rate);
        voice.start (modelNamed ("WT Bass"), 1.0f, 0, nullptr, 5u);
    }

    // Returns just the new samples. Parameters are set again before each block, as the voice picks
    // up a newly built table between blocks.
    std::vector<float> render (int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            voice.setParams (params, frequency, 1.0f, 0.0f, 0.0f, 120.0);
            float block[bx::kVoiceMaxBlock] {};
            voice.render (block, bx::kVoiceMaxBlock);
            out.insert (out.end(), block, block + bx::kVoiceMaxBlock);
        }
        rendered += long (out.size());
        return out;
    }
};

// Largest difference between what was played and frame `frame`, level `level` of `table` read on
// the grid, samples `first` onward. `shape` stands for what the voice does after the read.
template <typename Shape>
float differenceFrom (const qm::Wavetable& table, int frame, int level, const std::vector<float>& out, long first,
                      double step, Shape shape)
{
    // An empty render would leave this at 0 and pass an upper limit, so callers always ask for at
    // least one block.
    float worst = 0.0f;
    for (size_t s = 0; s < out.size(); ++s)
    {
        // The voice advances its phase before it reads, hence the + 1: the first sample of a note
        // lies one step into the cycle, not at phase 0.
        const float expected = shape (readAt (table.level (frame, level), phaseAfter (first + long (s) + 1, step)));
        worst = std::max (worst, std::fabs (out[s] - expected));
    }
    return worst;
}

// For voices that add nothing after the table read: the identity stands in for the shape.
float differenceFrom (const qm::Wavetable& table, int frame, int level, const std::vector<float>& out, long first,
                      double step)
{
    return differenceFrom (table, frame, level, out, first, step, [] (float v) { return v; });
}

// ---------------------------------------------------------------------------------------------

TEST (WavetableVoice, LevelFollowsTheHighestHarmonicThatCanSound)
{
    // Must exist before getWavetable is called and outlive the pointer's use, since it keeps the
    // shared bank alive.
    qm::BankUser user;
    const qm::Wavetable& table0 = *qm::getWavetable (0);

    struct Case
    {
        const char* what;
        double rate;
        float steps; // phase step in 1/2048 of a cycle at the played pitch
        float fold, sweep;
        int level;
    };
    // The B values equal 0.45 * rate / pitch: 21600 / 23.4375 is 921.6. Each halving of B moves
    // the level up by one, from 922 at level 1 to 461 at 2 and 230 at 3. Fold counts as 1 + 2 *
    // fold times the pitch, so fold 2 brings 461 down to 92 and level 4.
    const Case cases[] = {
        { "11.7 Hz: B 1843", 48000.0, 0.5f, 0.0f, 0.0f, 0 },
        { "23.4 Hz: B 922", 48000.0, 1.0f, 0.0f, 0.0f, 1 },
        { "46.9 Hz: B 461", 48000.0, 2.0f, 0.0f, 0.0f, 2 },
        { "93.8 Hz: B 230", 48000.0, 4.0f, 0.0f, 0.0f, 3 },
        { "fold 2 counts five times the pitch", 48000.0, 2.0f, 2.0f, 0.0f, 4 },
        { "fold 0.5 counts twice", 48000.0, 2.0f, 0.5f, 0.0f, 3 },
        { "469 Hz: B 46", 48000.0, 20.0f, 0.0f, 0.0f, 5 },
        { "1055 Hz: B 20.5", 48000.0, 45.0f, 0.0f, 0.0f, 6 },
        { "2344 Hz: B 9.2", 48000.0, 100.0f, 0.0f, 0.0f, 7 },
        { "an octave of upward sweep counts", 48000.0, 1.0f, 0.0f, 12.0f, 2 },
        { "a downward sweep does not", 48000.0, 2.0f, 0.0f, -12.0f, 2 },
        { "the same phase step at 96 kHz", 96000.0, 2.0f, 0.0f, 0.0f, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The sweep time is endless, so the sweep holds its start value for the whole test.
        const float played = c.steps * std::exp2 (c.sweep / 12.0f);
        // The voice gets the unswept pitch and applies the sweep itself, while the comparison uses
        // the played step. Twelve semitones up turn 1 step into 2; twelve down turn 2 into 1, yet
        // the level stays that of 2.
        const float base = gridFrequency (c.steps, float (c.rate));
        VoiceParams p = plainTable (0.0f);
        p[WP::fold] = c.fold;
        p[WP::sweepDepth] = c.sweep;
        WaveRig rig (p, base, c.rate);
        const std::vector<float> out = rig.render (8);

        const float foldGain = (3.0f * c.fold + 1.0f) * bx::dspPi * 0.5f;
        // Fold 0 has to bypass the sine, as the formula would still give a gain of pi/2 and bend
        // the wave. Fold 2 gives 7 * pi/2.
        auto shape = [&] (float v) { return c.fold > 0.0f ? std::sin (foldGain * v) : v; };
        std::vector<float> differences;
        for (int level = 0; level < qm::kWavetableLevels; ++level)
            differences.push_back (differenceFrom (table0, 31, level, out, 0, double (played) / 2048.0, shape));

        // Checking the other levels too shows that they differ audibly from the expected one;
        // otherwise a match could come from a wrong level with nearly the same content.
        for (int level = 0; level < qm::kWavetableLevels; ++level)
        {
            if (level == c.level)
                EXPECT_LT (differences[(size_t) level], 1e-5f) << level;
            else
                EXPECT_GT (differences[(size_t) level], 1e-3f) << level;
        }
    }
}

// Renders one sample at a time, because the expected frame depends on an envelope that can move
// with every sample.
TEST (WavetableVoice, FrameAndWeightFromPositionAndItsEnvelope)
{
    qm::BankUser user;
    const qm::Wavetable& table0 = *qm::getWavetable (0);
    const double step = 1.0 / 2048.0; // 23.4 Hz: level 1

    struct Case
    {
        float position, amount, envTime;
    };
    // The envelope starts at 1, so the spot starts at (position + amount) * 31, with the sum kept
    // within 0 to 1. For 0.75 and -0.5 that is 0.25 * 31 = 7.75: frame 7 with a weight of 0.75
    // towards frame 8.
    const Case cases[] = {
        { 0.0f, 0.0f, 1e9f },   // frame 0
        { 1.0f, 0.0f, 1e9f },   // frame 31, no next frame
        { 2.0f, 0.0f, 1e9f },   // kept at 31
        { -1.0f, 0.0f, 1e9f },  // kept at 0
        { 0.5f, 0.0f, 1e9f },   // 15.5: frames 15 and 16 half and half
        { 0.25f, 0.0f, 1e9f },  // 7.75
        { 0.5f, 0.5f, 1e9f },   // sum 1: frame 31
        { 0.75f, -0.5f, 1e9f }, // 7.75 again
        { 0.0f, 1.0f, 0.02f },  // the envelope sweeps from frame 31 down to 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.position);
        SCOPED_TRACE (c.amount);
        VoiceParams p = plainTable (0.0f, c.position);
        p[WP::positionAmount] = c.amount;
        p[WP::positionTime] = c.envTime;
        Voice v;
        v.prepare (48000.0);
        v.start (modelNamed ("WT Bass"), 1.0f, 0, nullptr, 5u);
        float worst = 0.0f;
        float lastSpot = 0.0f;
        for (long s = 0; s < 4800; ++s)
        {
            // Read before the render call, which moves the envelope on; afterwards the value would
            // belong to the next sample.
            const float spot = std::clamp (v.positionEnv * c.amount + c.position, 0.0f, 1.0f) * 31.0f;
            const int frame = int (spot);
            const float w = spot - float (frame);
            const double phase = phaseAfter (s + 1, step);
            const float a = readAt (table0.level (frame, 1), phase);
            // Frame 31 has no successor. The weight is 0 there, so the repeated frame does not
            // alter the result and only keeps the read inside the table.
            const float b = readAt (table0.level (std::min (frame + 1, 31), 1), phase);
            const float expected = a + (b - a) * w;

            v.setParams (p, gridFrequency (1.0f, 48000.0f), 1.0f, 0.0f, 0.0f, 120.0);
            float out = 0.0f;
            v.render (&out, 1);
            worst = std::max (worst, std::fabs (out - expected));
            lastSpot = spot;
        }
        EXPECT_LT (worst, 1e-5f);
        // Shows that the short envelope really ran down within the 4800 samples, 0.1 s, so the
        // frames in between were crossed and compared.
        if (c.envTime < 1.0f)
            EXPECT_LT (lastSpot, 0.01f);
    }
}

// Follows one voice across the moment its table arrives: table 0 before, the requested one after,
// without a restart of the phase.
TEST (WavetableVoice, PlaysTableZeroUntilTheRequestedTableIsBuilt)
{
    qm::BankUser user;
    qm::Bank* bank = qm::sharedBank.load();
    ASSERT_NE (bank, nullptr);
    ASSERT_EQ (bank->find (127), nullptr) << "a fresh bank builds only table 0";

    const double step = 1.0 / 2048.0; // level 1
    const float frequency = gridFrequency (1.0f, 48000.0f);

    // p0 = -2 is table 0, which is always there.
    {
        WaveRig low (plainTable (-2.0f), frequency);
        EXPECT_LT (differenceFrom (*bank->find (0), 31, 1, low.render (4), 0, step), 1e-6f);
    }

    // p0 = 130 asks for table 127 and plays table 0 meanwhile.
    WaveRig rig (plainTable (130.0f), frequency);
    const std::vector<float> before = rig.render (2);
    EXPECT_LT (differenceFrom (*bank->find (0), 31, 1, before, 0, step), 1e-6f);

    // Keep playing while the bank thread builds it; no assumption about how long that takes.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    while (bank->find (127) == nullptr && std::chrono::steady_clock::now() < giveUp)
    {
        // The samples are dropped but still counted in rendered, which keeps the expected phase
        // right however many blocks the wait takes.
        rig.render (1);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Looked up again because the loop also ends on the time limit, and then the pointer is still
    // null.
    const qm::Wavetable* built = bank->find (127);
    ASSERT_NE (built, nullptr);

    // The next block reads the new table, with the reader's phase running on across the switch.
    const long first = rig.rendered;
    const std::vector<float> after = rig.render (4);
    EXPECT_LT (differenceFrom (*built, 31, 1, after, first, step), 1e-6f);
    // The second comparison proves that the two tables differ, so the match with the new one
    // cannot be table 0 still playing.
    EXPECT_GT (differenceFrom (*bank->find (0), 31, 1, after, first, step), 1e-3f);
}

TEST (WavetableVoice, AnOfflineRenderPlaysItsOwnTableFromTheFirstBlock)
{
    qm::BankUser user;
    qm::Bank* bank = qm::sharedBank.load();
    ASSERT_NE (bank, nullptr);
    ASSERT_EQ (bank->find (127), nullptr) << "a fresh bank builds only table 0";

    WaveRig rig (plainTable (130.0f), gridFrequency (1.0f, 48000.0f));
    // Has to be set before the first render, or that block would play table 0 like a live voice.
    rig.voice.waitForTables = true;
    const std::vector<float> first = rig.render (4);
    const qm::Wavetable* built = bank->find (127);
    ASSERT_NE (built, nullptr) << "built on the rendering thread";
    // The comparison starts at sample 0, so even a single opening block on table 0 would fail it.
    EXPECT_LT (differenceFrom (*built, 31, 1, first, 0, 1.0 / 2048.0), 1e-6f);
}

// Creates no BankUser on purpose; the check on the next line catches one that outlived its test.
TEST (WavetableVoice, WithoutABankTheTablePlaysSilence)
{
    ASSERT_EQ (qm::sharedBank.load(), nullptr) << "another test left a bank user alive";

    WaveRig plain (plainTable (40.0f, 0.5f), 110.0f);
    for (float s : plain.render (64))
        ASSERT_EQ (s, 0.0f);
    // Silence must not end the note: the decay is still running, so the voice stays active.
    EXPECT_TRUE (plain.voice.isActive());

    // Sub, noise and click are the voice's own: they still sound, finite.
    for (const char* name : { "WT Kick", "WT Perc", "HH Glitch", "WT Bass", "WT Stab", "WT Drone" })
    {
        SCOPED_TRACE (name);
        const bx::InstrumentModel& m = modelNamed (name);
        VoiceParams values {};
        float factor = 1.0f;
        m.buildVoiceParams (0, m.macros[0].defaultValue, m.macros[1].defaultValue, m.macros[2].defaultValue,
                            values, factor);
        WaveRig rig (values, m.baseFreq * factor);
        // WaveRig has already started the voice as WT Bass; this second start replaces it with the
        // model under test before anything is rendered.
        rig.voice.start (m, 1.0f, 0, nullptr, 9u);
        for (float s : rig.render (200))
            ASSERT_TRUE (std::isfinite (s));
    }
}

TEST (WavetableVoice, CrushHoldsForWholeRuns)
{
    qm::BankUser user;
    struct Case
    {
        float crush;
        double rate;
        int shortestRun, longestRun;
    };
    // The expected run is one over the hold rate. For 0.98 the cube, 0.000008, gives way to the
    // floor of 0.003, and 1 / 0.003 = 333.3 makes runs of 333 or 334 samples.
    const Case cases[] = {
        { 0.5f, 48000.0, 8, 8 },      // (1 - 0.5)^3 = 1/8 per sample
        { 0.5f, 96000.0, 16, 16 },    // the hold rate is per second, not per sample
        { 0.98f, 48000.0, 333, 334 }, // below the 0.003 floor
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.crush);
        SCOPED_TRACE (c.rate);
        VoiceParams p = plainTable (0.0f, 0.0f); // frame 0 is a sine: no two takes read alike
        p[WP::crush] = c.crush;
        WaveRig rig (p, gridFrequency (1.0f, float (c.rate)), c.rate);
        const std::vector<float> out = rig.render (100);

        // Splits the output into runs of equal samples: a a a b becomes 3, 1. It starts at 1 for
        // the first sample, which has no predecessor.
        std::vector<int> runs { 1 };
        for (size_t s = 1; s < out.size(); ++s)
        {
            if (out[s] == out[s - 1])
                ++runs.back();
            else
                runs.push_back (1);
        }
        // With the first and last run left out below, four runs leave at least two to check.
        ASSERT_GE (runs.size(), 4u);
        // The first hold starts mid-cycle and the last is cut off by the end of the render.
        for (size_t r = 1; r + 1 < runs.size(); ++r)
        {
            EXPECT_GE (runs[r], c.shortestRun) << r;
            EXPECT_LE (runs[r], c.longestRun) << r;
        }
    }
}

TEST (WavetableVoice, ExtremeParametersStayFinite)
{
    qm::BankUser user;
    for (float extreme : { 1.0e30f, -1.0e30f, 1.0e-30f })
    {
        // Changes one parameter at a time from position to click; the table number is not among
        // them. The tiny value covers times and rates that are almost zero without being zero.
        for (int index = WP::position; index <= WP::click; ++index)
        {
            SCOPED_TRACE (extreme);
            SCOPED_TRACE (index);
            VoiceParams p = modelNamed ("WT Drone").params;
            p[(size_t) index] = extreme;
            WaveRig rig (p, 110.0f);
            for (float s : rig.render (100))
                ASSERT_TRUE (std::isfinite (s));
        }
    }
}

TEST (WavetableVoice, EveryModelAndMutationRendersFiniteSoundOnTableZeroAndItsOwn)
{
    qm::BankUser user;
    qm::Bank* bank = qm::sharedBank.load();
    ASSERT_NE (bank, nullptr);

    struct Run
    {
        // Kept after the loop that sets it, so modelNamed has to return a reference to a model
        // that lasts.
        const bx::InstrumentModel* model;
        VoiceParams values;
        float frequency;
    };
    std::vector<Run> runs;
    std::set<int> tables;
    for (const char* name : { "WT Kick", "WT Perc", "HH Glitch", "WT Bass", "WT Stab", "WT Drone" })
    {
        const bx::InstrumentModel& m = modelNamed (name);
        for (int mutation = 0; mutation < 12; ++mutation)
        {
            Run r { &m, {}, 0.0f };
            float factor = 1.0f;
            m.buildVoiceParams (mutation, m.macros[0].defaultValue, m.macros[1].defaultValue,
                                m.macros[2].defaultValue, r.values, factor);
            r.frequency = m.baseFreq * factor;
            runs.push_back (r);
            // Rounds and limits the number to 0 to 127, so 130 counts as 127. The set drops
            // duplicates, leaving each table to be waited for once.
            tables.insert (std::clamp (int (std::nearbyint (r.values[WP::table])), 0, 127));
        }
    }

    // A failed ASSERT leaves just this lambda; the test itself goes on after the call.
    auto playAll = [&] (const char* pass) {
        for (const Run& r : runs)
        {
            SCOPED_TRACE (pass);
            SCOPED_TRACE (r.model->name);
            SCOPED_TRACE (r.values[WP::table]);
            Voice v;
            v.prepare (48000.0);
            v.start (*r.model, 1.0f, 0, nullptr, 31u);
            float energy = 0.0f;
            // The block limit ends the loop for a voice that never stops, which the check after it
            // then reports.
            for (int block = 0; block < 30000 && v.isActive(); ++block)
            {
                v.setParams (r.values, r.frequency, 1.0f, 0.0f, 0.0f, 120.0);
                float out[bx::kVoiceMaxBlock] {};
                v.render (out, bx::kVoiceMaxBlock);
                for (float s : out)
                {
                    ASSERT_TRUE (std::isfinite (s));
                    energy += std::fabs (s);
                }
            }
            EXPECT_GT (energy, 1.0f);
            EXPECT_FALSE (v.isActive()) << "decays and ends within 20 s";
        }
    };

    // This pass has to come first: playing the runs is what asks the bank for their tables, and
    // the wait below depends on it.
    playAll ("before the tables exist");

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (300);
    auto allBuilt = [&] {
        return std::all_of (tables.begin(), tables.end(), [&] (int t) { return bank->find (t) != nullptr; });
    };
    while (! allBuilt() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    ASSERT_TRUE (allBuilt());

    playAll ("on their own tables");
}
} // namespace
