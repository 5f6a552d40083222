// Value texts: the one number formatter, the descriptor rules and the track parameter texts.

#include "EditorRig.h"

#include "editor/UiContext.h"
#include "model/Instruments.h"
#include "model/Params.h"

namespace
{
// Checks how parameter values become display text, from the plain to the state-dependent.
// formatNumber rounds a number, and formatParamValue picks unit, sign and precision from a
// descriptor; both are tested with values alone. The context's paramText and macroName also look
// at the live track, the sample pool and the picked step's locks, so those tests build a whole
// editor and set that state before asking for a text.
bx::ParamDescriptor floatParam (const char* unit, float minValue, float maxValue)
{
    return { "x", "X", "X", bx::ParamType::Float, minValue, maxValue, 0.0f, -1.0f, nullptr, unit, "", false };
}
} // namespace

TEST (ValueText, NumbersRoundHalfAwayFromZero)
{
    // 1.25, -1.25 and 0.125 are exact in binary, so they are true ties. With 0 decimals a whole
    // number gets no point, but a fraction keeps up to two digits: 1234.5678 gives 1234.57. A
    // value that rounds to zero loses its minus sign.
    struct Case
    {
        double x;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        { 1.25, 1, "1.3" },
        { -1.25, 1, "-1.3" },
        { 0.125, 2, "0.13" },
        { 2.5, 1, "2.5" },
        { 0.04, 1, "0.0" },
        { -0.04, 1, "0.0" },
        { 124.0, 1, "124.0" },
        { 0.999, 2, "1.00" },
        { 250.0, 0, "250" },
        { 123.4, 0, "123.4" },
        { 440.25, 0, "440.25" },
        { 0.0, 0, "0" },
        { -3.0, 0, "-3" },
        { 1234.5678, 0, "1234.57" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bxui::formatNumber (c.x, c.decimals), juce::String (c.text)) << c.x << " with " << c.decimals;
}

TEST (ValueText, FloatUnits)
{
    // Hertz turn into kHz from 1000 and show two decimals below 20. Seconds below 1 become whole
    // milliseconds, so 0.0004 s reads 0 ms. A plus sign appears when the range reaches both sides
    // of zero: 3 dB has one in -15..15, 6 dB has none in 0..24. An empty unit means a percentage,
    // the value times 100.
    struct Case
    {
        const char* unit;
        float minValue, maxValue, value;
        const char* text;
    };
    const Case cases[] = {
        { " Hz", 20, 20000, 20000, "20.00 kHz" },
        { " Hz", 20, 20000, 1000, "1.00 kHz" },
        { " Hz", 20, 20000, 440, "440 Hz" },
        { " Hz", 0, 40, 2, "2.00 Hz" },
        { " Hz", 0, 40, 19.99f, "19.99 Hz" },
        { " Hz", 0, 40, 20, "20 Hz" },
        { " s", 0, 4, 0.2f, "200 ms" },
        { " s", 0, 4, 0.0004f, "0 ms" },
        { " s", 0, 4, 1, "1.00 s" },
        { " s", 0, 4, 1.5f, "1.50 s" },
        { " st", -24, 24, 12, "+12.0 st" },
        { " st", -24, 24, -3, "-3.0 st" },
        { " st", -24, 24, 0, "0.0 st" },
        { " dB", -15, 15, 3, "+3.0 dB" },
        { " dB", -48, 0, -10, "-10.0 dB" },
        { " dB", 0, 24, 6, "6.0 dB" },
        { " BPM", 30, 300, 124, "124.0 BPM" },
        { " ms", 0, 100, 2.5f, "2.5 ms" },
        { " ms", 0, 1000, 120, "120 ms" },
        { ":1", 1, 20, 3, "3.0:1" },
        { "", 0, 1, 0.75f, "75%" },
        { "", -1, 1, 0.3f, "+30%" },
        { "", -1, 1, -0.3f, "-30%" },
        { " %", 0, 1, 0.5f, "50%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bxui::formatParamValue (floatParam (c.unit, c.minValue, c.maxValue), c.value), juce::String (c.text))
            << "unit '" << c.unit << "' value " << c.value;
}

TEST (ValueText, ChoicesClampAndSwitchesReadOnOff)
{
    const juce::StringArray names { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J" };
    // The range is 0..0, so the upper limit comes from the list: 99 ends at index 9. The
    // descriptor is given the address of names, which must outlive it.
    const bx::ParamDescriptor choice { "c", "C", "C", bx::ParamType::Choice, 0, 0, 0, -1, &names, "", "", true };
    EXPECT_EQ (bxui::formatParamValue (choice, -0.4f), "A");
    EXPECT_EQ (bxui::formatParamValue (choice, 2.4f), "C");
    EXPECT_EQ (bxui::formatParamValue (choice, 99.0f), "J");

    const bx::ParamDescriptor toggle { "b", "B", "B", bx::ParamType::Bool, 0, 1, 0, -1, nullptr, "", "", true };
    // Exactly half still counts as off; the value has to be above it.
    EXPECT_EQ (bxui::formatParamValue (toggle, 0.5f), "Off");
    EXPECT_EQ (bxui::formatParamValue (toggle, 0.51f), "On");
}

TEST (ValueText, TrackParameterTexts)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    using namespace bx::TrackParam;

    // Pan reads in whole percent: 0.004 is 0.4 and rounds to the centre, -0.006 is 0.6 to the left
    // and rounds to 1.
    EXPECT_EQ (ctx.paramText (0, pan, 0.004f), "Centre");
    EXPECT_EQ (ctx.paramText (0, pan, -0.006f), "L 1");
    EXPECT_EQ (ctx.paramText (0, pan, 0.5f), "R 50");
    EXPECT_EQ (ctx.paramText (0, pan, -1.0f), "L 100");

    EXPECT_EQ (ctx.paramText (0, inst, 3.0f), juce::String (bx::instrumentModel (3).name));
    EXPECT_EQ (ctx.paramText (0, layinst, 0.0f), "Off");
    // Layer values sit one above the model index because 0 means off: 1 is model 0, and the 5 set
    // below is model 4.
    EXPECT_EQ (ctx.paramText (0, layinst, 1.0f), juce::String (bx::instrumentModel (0).name));
    // The laymut text depends on the track's current layinst as well as on the value passed in, so
    // that parameter is set first.
    rig.processor.setTrackParameter (0, layinst, 0.0f);
    EXPECT_EQ (ctx.paramText (0, laymut, 2.0f), "-");
    rig.processor.setTrackParameter (0, layinst, 5.0f);
    EXPECT_EQ (ctx.paramText (0, laymut, 2.0f), juce::String (bx::mutationName (bx::instrumentModel (4).familyIndex(), 2)));

    // Slot 1 holds a factory sample; a high slot is empty.
    ASSERT_NE (rig.processor.samplePool[0], nullptr);
    EXPECT_EQ (ctx.paramText (0, sample, 0.0f), "01 " + rig.processor.samplePool[0]->name);
    rig.processor.clearPoolSlot (11);
    EXPECT_EQ (ctx.paramText (0, sample, 11.0f), "12 (empty)");

    EXPECT_EQ (ctx.paramText (0, cutoff, 1000.0f), "1.00 kHz");
}

TEST (ValueText, MutationNamesFollowALockedModel)
{
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    using namespace bx::TrackParam;
    // A model of another family than the live one, locked on the picked step.
    const int live = juce::roundToInt (rig.liveTrack (0, inst));
    int other = 0;
    // Mutation names go by family, so a model of the live family would give the same text with or
    // without the lock. The search needs a second family to stop.
    while (bx::instrumentModel (other).family == bx::instrumentModel (live).family)
        ++other;
    ctx.pickedStep = 2;
    ctx.editStep (2, [other] (bx::Step& s) {
        s.locks[0] = { (uint8_t) inst, (float) other };
        s.lockCount = 1;
    });
    EXPECT_EQ (ctx.paramText (0, mut, 1.0f), juce::String (bx::mutationName (bx::instrumentModel (other).familyIndex(), 1)));
    EXPECT_EQ (ctx.macroName (0, 0), juce::String (bx::instrumentModel (other).macros[0].label));
    // Another track never reads the selected track's locks.
    const int liveOf1 = juce::roundToInt (rig.liveTrack (1, inst));
    EXPECT_EQ (ctx.paramText (1, mut, 1.0f), juce::String (bx::mutationName (bx::instrumentModel (liveOf1).familyIndex(), 1)));
}
