/*
 * Checks how an instrument model turns a mutation number and three macro values into a set of
 * voice parameters and a frequency factor. The build helpers run buildVoiceParams into a fresh
 * result, either with given macros or with the model's own defaults, and the tests compare that
 * result with written-out arithmetic or with the model's base parameters. The arithmetic starts
 * from the base, applies the mutation and then adds the macros. Many expected numbers repeat
 * values of the built-in models, so retuning a model means changing them here as well.
 */
#include "model/Instruments.h"
#include "model/VoiceParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using bx::ModelFamily;
namespace AP = bx::AnalogParam;
namespace WP = bx::WavetableParam;
namespace FP = bx::FmParam;
namespace PP = bx::PhysicalParam;
namespace SP = bx::SampleParam;
namespace IP = bx::InputParam;

// The factor starts at 0, while the smallest one expected in these tests is 0.5, so a build that
// left freq unwritten would fail the comparison instead of passing by luck.
struct Built
{
    bx::VoiceParams p {};
    float freq = 0.0f;
};

// Looking models up by name keeps the tests independent of the order of the model table. A name
// that is not found is reported as a failure that carries the name.
const bx::InstrumentModel& model (const char* name)
{
    const int index = bx::findInstrumentModel (name);
    EXPECT_GE (index, 0) << name;
    return bx::instrumentModel (index);
}

// The mutation goes through as given, with no range check here, which is what lets a test pass 40
// or -3 and see the model's own clamping. a, b and c are the values of macro slots 0, 1 and 2.
Built build (const bx::InstrumentModel& m, int mutation, float a, float b, float c)
{
    Built out;
    m.buildVoiceParams (mutation, a, b, c, out.p, out.freq);
    return out;
}

// As the layer voice and the offline renderer play: the model's own macro defaults.
Built buildAtDefaults (const bx::InstrumentModel& m, int mutation)
{
    return build (m, mutation, m.macros[0].defaultValue, m.macros[1].defaultValue, m.macros[2].defaultValue);
}

Built buildAtDefaults (const char* name, int mutation) { return buildAtDefaults (model (name), mutation); }

TEST (VoiceParamsTest, MutationIsClampedToTheTwelve)
{
    // Pairs an out-of-range mutation with the one it must act as: anything above 11 behaves as 11,
    // anything negative as 0.
    const struct
    {
        int given;
        int used;
    } cases[] = { { 12, 11 }, { 40, 11 }, { -3, 0 }, { -1000, 0 } };
    for (int i = 0; i < bx::kNumInstrumentModels; ++i)
    {
        const auto& m = bx::instrumentModel (i);
        for (const auto& c : cases)
        {
            // Three different macro values, none of them at the middle, keep all three slots at
            // work, so the clamped build is compared with macros in play as well.
            const Built given = build (m, c.given, 0.3f, 0.6f, 0.9f);
            const Built used = build (m, c.used, 0.3f, 0.6f, 0.9f);
            // Exact equality is right here: once the mutation is clamped, both builds run the same
            // float operations on the same inputs.
            EXPECT_EQ (given.p, used.p) << m.name << " mutation " << c.given;
            EXPECT_EQ (given.freq, used.freq) << m.name << " mutation " << c.given;
        }
    }
}

// A centred macro adds (value - 0.5) times its range, which is exactly zero at 0.5. With mutation
// 0 on top, the result must equal the base bit for bit, hence EXPECT_EQ on floats.
TEST (VoiceParamsTest, CentredMacrosAtTheMiddleLeaveTheBaseParameters)
{
    for (int i = 0; i < bx::kNumInstrumentModels; ++i)
    {
        const auto& m = bx::instrumentModel (i);
        // In these models a macro value is used as it stands, so 0.5 is a real setting and would
        // not give the base back.
        if (m.family == ModelFamily::Sample)
            continue; // unipolar macros
        const Built b = build (m, 0, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ (b.p, m.params) << m.name;
        EXPECT_EQ (b.freq, 1.0f) << m.name;
    }
}

TEST (VoiceParamsTest, MacroGoldenValues)
{
    // Centred: Kick Analog, A = 1, B = 0.5, C = 0.
    const auto& kick = model ("Kick Analog");
    // PUNCH at the top adds half its range to the sweep depth: 30 + (1 - 0.5) x 36 = 48. B sits at
    // the middle, so click and drive keep their base values of 0.45 and 0.2.
    const Built k = build (kick, 0, 1.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ (k.p[AP::sweepDepth], 48.0f);
    EXPECT_FLOAT_EQ (k.p[AP::click], 0.45f);
    EXPECT_FLOAT_EQ (k.p[AP::drive], 0.2f);
    // The sweep time comes down here from its base of 0.045 to 0.005. Subtracting floats of
    // similar size leaves a rounding error that is large relative to the small result, so the
    // check uses an absolute tolerance.
    EXPECT_NEAR (k.p[AP::sweepTime], 0.005f, 1e-7f);
    EXPECT_EQ (k.freq, 1.0f);

    // Two targets in one slot: Kick Analog's TONE moves the click and the drive.
    const Built tone = build (kick, 0, 0.5f, 1.0f, 0.5f);
    // Each target has its own range, 0.9 for the click and 0.4 for the drive. Half the travel
    // above the middle therefore adds 0.45 and 0.2, which gives 0.9 and 0.4.
    EXPECT_FLOAT_EQ (tone.p[AP::click], 0.45f + 0.5f * 0.9f);
    EXPECT_FLOAT_EQ (tone.p[AP::drive], 0.2f + 0.5f * 0.4f);

    // Unipolar: the value is used as is.
    const auto& sampler = model ("Sampler");
    const Built s = build (sampler, 0, 0.3f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (s.p[SP::start], 0.3f);
    EXPECT_FLOAT_EQ (s.p[SP::length], 1.0f);
    EXPECT_EQ (s.p[SP::lofi], 0.0f);

    // Chords at its defaults lands on the unison row.
    const Built chords = buildAtDefaults ("Chords", 0);
    EXPECT_NEAR (chords.p[AP::chord], 0.0848f, 1e-5f);
    // The parameter stays a fraction after the build. Rounding to the nearest whole number gives
    // the row, so 0.0848 means row 0.
    EXPECT_EQ (std::nearbyint (chords.p[AP::chord]), 0.0f);

    // Slicer's SLICES default picks the 16-slice choice.
    const Built slicer = buildAtDefaults ("Slicer", 0);
    EXPECT_FLOAT_EQ (slicer.p[SP::sliceCount], 0.67f * 6.0f);
    // 0.67 x 6 = 4.02, which rounds to choice 4. A changed default or range passes as long as the
    // product stays between 3.5 and 4.5, but the exact check above it would still fail.
    EXPECT_EQ (std::nearbyint (slicer.p[SP::sliceCount]), 4.0f);

    // The empty macro C of the input model moves nothing.
    const auto& input = model ("Audio Input");
    // Compares the two ends of macro C with each other, so the test needs no knowledge of the base
    // values.
    EXPECT_EQ (build (input, 0, 0.5f, 0.5f, 0.0f).p, build (input, 0, 0.5f, 0.5f, 1.0f).p);
}

// The order shows in the number. Mutation first gives 30 x 1.3 + 3 = 42, then 18 more makes 60;
// macro first would give 48 x 1.3 + 3 = 65.4.
TEST (VoiceParamsTest, MacrosAddAfterTheMutation)
{
    // Kick Analog, Hard: the sweep depth = 30 x 1.3 + 3, then PUNCH adds (1 - 0.5) x 36.
    const Built b = build (model ("Kick Analog"), 3, 1.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ (b.p[AP::sweepDepth], 30.0f * 1.3f + 3.0f + 18.0f);
}

// Mutation 1 gives 0.75 in each family listed except the input model, which stays at 1. Other rows
// show that the factor can depend on the model within a family: mutation 6 gives 0.6 for Shaker
// but 1 for Bell Modal, and mutations 7 and 8 leave Stretch at 1 although they halve Sampler and
// double Slicer.
TEST (VoiceParamsTest, FrequencyFactorPerFamilyAndMutation)
{
    // clang-format off
    const struct { const char* model; int mutation; float freq; } cases[] = {
        { "Kick Analog", 1, 0.75f }, { "VA Hat", 1, 0.75f },     { "WT Bass", 1, 0.75f },
        { "FM Bell", 1, 0.75f },     { "Marimba", 1, 0.75f },    { "Sampler", 1, 0.75f },
        { "Audio Input", 1, 1.0f },  { "Kick Analog", 11, 1.0f }, { "Shaker", 6, 0.6f },
        { "Bell Modal", 6, 1.0f },   { "Sampler", 4, 1.5f },      { "Sampler", 7, 0.5f },
        { "Slicer", 8, 2.0f },       { "Stretch", 7, 1.0f },      { "Stretch", 8, 1.0f },
        { "Stretch", 11, 0.84f },    { "Sampler", 11, 1.0f },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (buildAtDefaults (c.model, c.mutation).freq, c.freq) << c.model << " mutation " << c.mutation;
}

// The expected values contain just the base and the mutation term, because the default macros of
// these models add nothing to the parameters checked. A default moved away from the middle would
// shift them.
TEST (VoiceParamsTest, AnalogMutations)
{
    // Hard touches the filter only for the noise-based models (base oscillator 1 level 0).
    const auto& snareBase = model ("Snare Analog").params;
    // Snare Analog counts as a tonal model here, so Hard leaves its noise resonance and highpass
    // alone and raises drive, click and sweep depth. Clap and Hat below show the noise-based
    // branch.
    const Built snare = buildAtDefaults ("Snare Analog", 3);
    EXPECT_FLOAT_EQ (snare.p[AP::noiseResonance], snareBase[AP::noiseResonance]);
    EXPECT_FLOAT_EQ (snare.p[AP::outputHighpass], snareBase[AP::outputHighpass]);
    EXPECT_FLOAT_EQ (snare.p[AP::drive], snareBase[AP::drive] + 0.45f);
    EXPECT_FLOAT_EQ (snare.p[AP::click], snareBase[AP::click] + 0.5f);
    // 8 x 1.3 + 3 = 13.4, the same scale and offset that Hard applies to the kick's sweep.
    EXPECT_FLOAT_EQ (snare.p[AP::sweepDepth], 8.0f * 1.3f + 3.0f);

    const Built clap = buildAtDefaults ("Clap Analog", 3);
    EXPECT_FLOAT_EQ (clap.p[AP::noiseResonance], 0.35f + 0.2f);
    const Built hat = buildAtDefaults ("Hat Analog", 3);
    EXPECT_FLOAT_EQ (hat.p[AP::outputHighpass], 5000.0f * 1.2f);

    // Soft folds saw and pulse back to triangle, keeps sine.
    EXPECT_EQ (buildAtDefaults ("Bass Analog", 4).p[AP::osc1Wave], 1.0f);
    // Wave numbers run from sine at 0 through triangle at 1 and saw at 2 to pulse at 3. Soft
    // brings anything above triangle down to 1 and leaves 0 as it is.
    EXPECT_EQ (buildAtDefaults ("Rim Analog", 4).p[AP::osc1Wave], 1.0f);
    EXPECT_EQ (buildAtDefaults ("Kick Analog", 4).p[AP::osc1Wave], 0.0f);
    const Built soft = buildAtDefaults ("Kick Punch", 4);
    EXPECT_EQ (soft.p[AP::click], 0.0f);
    EXPECT_EQ (soft.p[AP::drive], 0.0f);
    EXPECT_FLOAT_EQ (soft.p[AP::sweepDepth], 16.0f);

    // Dirty: one wave up, at most pulse.
    EXPECT_EQ (buildAtDefaults ("Kick Analog", 5).p[AP::osc1Wave], 1.0f);
    // Rim Analog ends on 3, the last wave, so the step up must stop there and not run past the end
    // or wrap to sine.
    EXPECT_EQ (buildAtDefaults ("Rim Analog", 5).p[AP::osc1Wave], 3.0f);

    // Cross FM: oscillator 3 joins only for the noise models.
    const Built crossHat = buildAtDefaults ("Hat Analog", 6);
    EXPECT_FLOAT_EQ (crossHat.p[AP::osc3Ratio], 1.41f);
    EXPECT_FLOAT_EQ (crossHat.p[AP::osc3Level], 0.4f);
    EXPECT_FLOAT_EQ (crossHat.p[AP::fm3], 2.0f);
    EXPECT_FLOAT_EQ (crossHat.p[AP::osc2Level], 0.001f);
    // The kick is the counterpart to the hat: its oscillator 3 ratio stays at 1, and the
    // modulation comes from oscillator 2 through fm2To1.
    const Built crossKick = buildAtDefaults ("Kick Analog", 6);
    EXPECT_EQ (crossKick.p[AP::osc3Ratio], 1.0f);
    EXPECT_FLOAT_EQ (crossKick.p[AP::osc2Interval], 7.02f);
    EXPECT_FLOAT_EQ (crossKick.p[AP::fm2To1], 2.0f);

    // Metal raises oscillator 2 only where oscillator 1 sounds.
    EXPECT_FLOAT_EQ (buildAtDefaults ("Kick Analog", 7).p[AP::osc2Level], 0.3f);
    EXPECT_EQ (buildAtDefaults ("Hat Analog", 7).p[AP::osc2Level], 0.0f);

    // Noisy has a floor on the noise decay.
    EXPECT_FLOAT_EQ (buildAtDefaults ("Rim Analog", 8).p[AP::noiseDecay], 0.09f);
    // The cymbal's 1.2 x 1.4 = 1.68 is well above the floor of 0.09, so here the scaled decay
    // wins.
    EXPECT_FLOAT_EQ (buildAtDefaults ("Cymbal Analog", 8).p[AP::noiseDecay], 1.2f * 1.4f);

    // Hybrid: next oscillator-3 wave, ratio 1 becomes 2, others stay.
    const Built hybrid = buildAtDefaults ("Kick Analog", 9);
    EXPECT_EQ (hybrid.p[AP::osc3Wave], 1.0f);
    EXPECT_EQ (hybrid.p[AP::osc3Ratio], 2.0f);
    // Perc Hybrid has a ratio of 2.76, not 1, so the ratio survives while the wave and the
    // modulation amount still change.
    const Built hybridPerc = buildAtDefaults ("Perc Hybrid", 9);
    EXPECT_EQ (hybridPerc.p[AP::osc3Wave], 2.0f);
    EXPECT_FLOAT_EQ (hybridPerc.p[AP::osc3Ratio], 2.76f);
    EXPECT_FLOAT_EQ (hybridPerc.p[AP::fm3], 1.5f + 0.6f);

    // Sync: extra bursts and a brighter noise only for the noise models.
    const Built syncClap = buildAtDefaults ("Clap Analog", 10);
    EXPECT_EQ (syncClap.p[AP::clapBursts], 6.0f);
    EXPECT_EQ (syncClap.p[AP::sync], 1.0f);
    EXPECT_EQ (syncClap.p[AP::osc2Wave], 2.0f);
    EXPECT_FLOAT_EQ (syncClap.p[AP::osc2Level], 0.6f);
    // One burst is the kick's plain single hit. Sync must not add bursts to a tonal model.
    EXPECT_EQ (buildAtDefaults ("Kick Analog", 10).p[AP::clapBursts], 1.0f);

    // Tight and Long scale times by a plain factor: the burst spacing becomes 0.0077, the kick's
    // tone decay 1.1 and its sweep time 0.063.
    const Built tight = buildAtDefaults ("Clap Analog", 2);
    EXPECT_FLOAT_EQ (tight.p[AP::burstSpacing], 0.011f * 0.7f);
    const Built longKick = buildAtDefaults ("Kick Analog", 11);
    EXPECT_FLOAT_EQ (longKick.p[AP::toneDecay], 0.5f * 2.2f);
    EXPECT_FLOAT_EQ (longKick.p[AP::sweepTime], 0.045f * 1.4f);
}

// Mutations 7 and 10 move to another group of eight tables and keep the place within the group.
// Table 13 has remainder 5, so it goes to 24 + 5 = 29 and 56 + 5 = 61; table 64 has remainder 0
// and goes to 24 and 56. For -5 the C++ remainder is -5, hence 24 - 5 = 19.
TEST (VoiceParamsTest, WavetableTableSwitchesKeepTheVariant)
{
    // A model made by hand, with just a family and a table number, lets the test choose table
    // numbers freely, including a negative one.
    bx::InstrumentModel m;
    m.family = ModelFamily::Wavetable;

    // clang-format off
    const struct { float table; int mutation; float expected; } cases[] = {
        { 13.0f, 7, 29.0f }, { 13.0f, 9, 72.0f }, { 13.0f, 10, 61.0f },
        { 64.0f, 7, 24.0f }, { 64.0f, 9, 75.0f }, { 64.0f, 10, 56.0f },
        { -5.0f, 7, 19.0f }, // the remainder keeps the dividend's sign; the voice clamps
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Clearing the parameters leaves the table number as the one value that differs between
        // rows before the mutation acts.
        m.params = {};
        m.params[WP::table] = c.table;
        const Built b = build (m, c.mutation, 0.5f, 0.5f, 0.5f);
        EXPECT_FLOAT_EQ (b.p[WP::table], c.expected) << c.table << " mutation " << c.mutation;
    }

    const Built soft = buildAtDefaults ("HH Glitch", 4);
    EXPECT_FLOAT_EQ (soft.p[WP::position], 0.25f);
    EXPECT_FLOAT_EQ (soft.p[WP::crush], 0.25f);
    EXPECT_FLOAT_EQ (soft.p[WP::noiseLevel], 0.3f);
    const Built glitch = buildAtDefaults ("WT Perc", 9);
    EXPECT_FLOAT_EQ (glitch.p[WP::crush], 0.3f);
    EXPECT_FLOAT_EQ (glitch.p[WP::positionAmount], 0.9f);
}

// Mutations 6 and 10 choose the algorithm by model: the same mutation sends FM Kick to 4 but FM
// Hat to 1.
TEST (VoiceParamsTest, FmMutations)
{
    // clang-format off
    const struct { const char* model; int mutation; float algorithm; } algos[] = {
        { "FM Kick", 6, 4.0f }, { "FM Kick", 10, 0.0f }, { "FM Hat", 6, 1.0f }, { "FM Hat", 10, 3.0f },
    };
    // clang-format on
    for (const auto& c : algos)
        EXPECT_EQ (buildAtDefaults (c.model, c.mutation).p[FP::algorithm], c.algorithm) << c.model << " mutation " << c.mutation;

    const Built algo1 = buildAtDefaults ("FM Kick", 6);
    EXPECT_FLOAT_EQ (algo1.p[FP::amount3], 0.6f);
    EXPECT_FLOAT_EQ (algo1.p[FP::amount4], 0.9f);
    EXPECT_FLOAT_EQ (algo1.p[FP::ratio4], 2.0f);

    const Built hard = buildAtDefaults ("FM Snare", 3);
    // Hard scales the modulation amounts by 1.6 and adds 0.3, so 3 becomes 5.1 and 4 becomes 6.7.
    // The added term means that an amount of 0 would also rise.
    EXPECT_FLOAT_EQ (hard.p[FP::amount2], 3.0f * 1.6f + 0.3f);
    EXPECT_FLOAT_EQ (hard.p[FP::amount4], 4.0f * 1.6f + 0.3f);
    EXPECT_FLOAT_EQ (hard.p[FP::click], 0.4f);

    const Built deep = buildAtDefaults ("FM Bell", 1);
    EXPECT_FLOAT_EQ (deep.p[FP::decay1], 1.2f * 1.3f);
    EXPECT_FLOAT_EQ (deep.p[FP::decay4], 0.3f * 1.3f);

    const Built glass = buildAtDefaults ("FM Bell", 9);
    // Operator 2 goes to three times its ratio, 10.5, while its decay shrinks to 0.36.
    EXPECT_FLOAT_EQ (glass.p[FP::ratio2], 3.5f * 3.0f);
    EXPECT_FLOAT_EQ (glass.p[FP::decay2], 0.6f * 0.6f);

    const Built feedback = buildAtDefaults ("FM Tom", 5);
    EXPECT_FLOAT_EQ (feedback.p[FP::feedback], 0.8f);
    EXPECT_FLOAT_EQ (feedback.p[FP::amount4], 1.2f);
}

TEST (VoiceParamsTest, PhysicalMutations)
{
    // clang-format off
    const struct { const char* model; float body; float freq; } nextModel[] = {
        { "Drum Modal", 1.0f, 1.0f }, { "Marimba", 2.0f, 1.0f }, { "Plate", 3.0f, 1.0f },
        { "Bell Modal", 0.0f, 1.0f }, { "Pluck", 5.0f, 1.0f },   { "Tube", 4.0f, 1.0f },
        { "Shaker", 6.0f, 0.6f },
    };
    // clang-format on
    for (const auto& c : nextModel)
    {
        // Mutation 6 changes the body and keeps the pitch for all rows but Shaker, which ends on
        // body 6 and drops to 0.6 of its frequency.
        const Built b = buildAtDefaults (c.model, 6);
        EXPECT_EQ (b.p[PP::body], c.body) << c.model;
        EXPECT_FLOAT_EQ (b.freq, c.freq) << c.model;
    }
    // The shaker's density is halved; its DENSITY macro sits at the middle.
    EXPECT_FLOAT_EQ (buildAtDefaults ("Shaker", 6).p[PP::shakerDensity], 0.3f);

    // Stick and Mallet also reshape the shaker only.
    const Built stickShaker = buildAtDefaults ("Shaker", 3);
    EXPECT_FLOAT_EQ (stickShaker.p[PP::modeBrightness], 0.9f);
    // 0.6 x 1.8 = 1.08, so the mutation may push the density above 1 at this stage.
    EXPECT_FLOAT_EQ (stickShaker.p[PP::shakerDensity], 0.6f * 1.8f);
    // The drum takes the ordinary Stick path, which sets noise share and brightness and leaves the
    // shaker's density change out of it.
    const Built stickDrum = buildAtDefaults ("Drum Modal", 3);
    EXPECT_FLOAT_EQ (stickDrum.p[PP::noiseShare], 0.05f);
    EXPECT_FLOAT_EQ (stickDrum.p[PP::brightness], 0.95f);
    EXPECT_FLOAT_EQ (stickDrum.p[PP::modeBrightness], 0.6f);
    const Built malletShaker = buildAtDefaults ("Shaker", 4);
    EXPECT_FLOAT_EQ (malletShaker.p[PP::decay], 0.09f * 1.6f);
    EXPECT_FLOAT_EQ (malletShaker.p[PP::modeBrightness], 0.6f - 0.3f);

    const Built sparse = buildAtDefaults ("Marimba", 9);
    EXPECT_EQ (sparse.p[PP::modes], 3.0f);
    EXPECT_FLOAT_EQ (sparse.p[PP::material], 0.65f);
    EXPECT_FLOAT_EQ (buildAtDefaults ("Drum Modal", 9).p[PP::material], 0.65f); // 0.4 + 0.25, then MATERIAL at the middle
    EXPECT_FLOAT_EQ (buildAtDefaults ("Snare Modal", 10).p[PP::strike], 0.08f);
}

TEST (VoiceParamsTest, SampleMutationsDependOnTheStretchModel)
{
    // Loop turns looping on, except for Stretch, which loops by default.
    EXPECT_EQ (buildAtDefaults ("Sampler", 10).p[SP::loop], 1.0f);
    EXPECT_EQ (buildAtDefaults ("Slicer", 10).p[SP::loop], 1.0f);
    EXPECT_EQ (buildAtDefaults ("Stretch", 10).p[SP::loop], 0.0f);

    // Stretch changes speed through its speed choice (SPEED default adds 2).
    EXPECT_EQ (buildAtDefaults ("Stretch", 7).p[SP::speed], 1.0f);
    EXPECT_EQ (buildAtDefaults ("Stretch", 8).p[SP::speed], 3.0f);
    // Sampler keeps its speed choice at 2 under the same mutation, because its speed change is
    // carried by the frequency factor of 0.5 instead. Stretch does the reverse: the choice moves
    // one step to 1 or 3 and the factor stays 1.
    EXPECT_EQ (buildAtDefaults ("Sampler", 7).p[SP::speed], 2.0f);

    EXPECT_FLOAT_EQ (buildAtDefaults ("Stretch", 11).p[SP::grain], 0.6f + 0.5f);
    EXPECT_EQ (buildAtDefaults ("Sampler", 11).p[SP::decay], 16.0f);
    EXPECT_EQ (buildAtDefaults ("Sampler", 2).p[SP::decay], 0.25f);
    EXPECT_EQ (buildAtDefaults ("Sampler", 6).p[SP::reverse], 1.0f);

    const Built crushed = buildAtDefaults ("Sampler", 9);
    EXPECT_FLOAT_EQ (crushed.p[SP::lofi], 0.8f);
    EXPECT_FLOAT_EQ (crushed.p[SP::drive], 0.4f);
}

// Mutation 0 leaves the gate off. The others turn it on and differ in gate time, and none of them
// touches the frequency.
TEST (VoiceParamsTest, InputMutationsSetTheGate)
{
    const auto& input = model ("Audio Input");
    const Built thru = build (input, 0, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ (thru.p[IP::gate], 0.0f);
    EXPECT_FLOAT_EQ (thru.p[IP::gateTime], 0.2f);

    // Entry mutation - 1 belongs to that mutation, so 1 reads 0.03 and 11 reads 2.5. The table
    // must grow together with kNumMutations, since the loop below indexes it up to that count.
    const float gates[] = { 0.03f, 0.06f, 0.1f, 0.15f, 0.22f, 0.3f, 0.45f, 0.6f, 0.9f, 1.4f, 2.5f };
    for (int mutation = 1; mutation < bx::kNumMutations; ++mutation)
    {
        const Built b = build (input, mutation, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ (b.p[IP::gate], 1.0f) << mutation;
        EXPECT_FLOAT_EQ (b.p[IP::gateTime], gates[mutation - 1]) << mutation;
        EXPECT_EQ (b.freq, 1.0f) << mutation;
    }

    // RELEASE (macro B) shifts the gate time after the mutation; GAIN scales from the middle.
    const Built released = build (input, 4, 1.0f, 0.8f, 0.5f);
    // Mutation 4 sets 0.15, then macro B adds (0.8 - 0.5) x 0.3 = 0.09, which makes 0.24. The gain
    // is 1 + (1 - 0.5) x 2 = 2.
    EXPECT_FLOAT_EQ (released.p[IP::gateTime], 0.15f + 0.3f * 0.3f);
    EXPECT_FLOAT_EQ (released.p[IP::gain], 1.0f + 0.5f * 2.0f);
}

// applyMutation on its own does not clamp: 12 changes nothing here, while buildVoiceParams turns
// 12 into 11 before applying it. A caller that goes straight to applyMutation must bring the
// number into range itself.
TEST (VoiceParamsTest, ApplyMutationIgnoresUnknownMutationsAndFamilies)
{
    for (int i = 0; i < bx::kNumInstrumentModels; ++i)
    {
        const auto& m = bx::instrumentModel (i);
        for (int mutation : { 0, -1, 12, 1000 })
        {
            // Works on a copy, so the model's own parameters stay available as the expected value.
            bx::VoiceParams values = m.params;
            float freq = 1.0f;
            m.applyMutation (mutation, values, freq);
            EXPECT_EQ (values, m.params) << m.name << " mutation " << mutation;
            EXPECT_EQ (freq, 1.0f);
        }
    }

    bx::InstrumentModel unknown = bx::instrumentModel (0);
    // A family number outside the known ones must fall through without touching anything. The
    // build then returns the copied base parameters and a factor of 1 for each mutation.
    unknown.family = static_cast<ModelFamily> (8);
    for (int mutation = 0; mutation < bx::kNumMutations; ++mutation)
    {
        const Built b = build (unknown, mutation, 0.5f, 0.5f, 0.5f);
        EXPECT_EQ (b.p, unknown.params) << mutation;
        EXPECT_EQ (b.freq, 1.0f);
    }
}

} // namespace
