/*
 * Checks how parameter descriptors become JUCE parameters and how these are laid out for a host.
 * The ParamCreate tests build single parameters with createParameter and look at type, default,
 * range, skew and text. The ParamLayout tests put the whole layout into a bare processor and
 * compare it with the descriptor tables: tracks first, each in its own group, then the ungrouped
 * globals. Track defaults are compared with factory kit 0, global defaults with fixed expected
 * values. Parameters hold normalised values, so plain ones are converted back before float
 * comparisons.
 */
#include "model/FactoryKits.h"
#include "model/Instruments.h"
#include "model/ParamLayout.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using bx::ParamType;

const bx::ParamDescriptor& trackDescriptor (int p) { return bx::trackParamDescriptor (p); }
const bx::ParamDescriptor& globalDescriptor (int g) { return bx::globalParamDescriptor (g); }

// JUCE reports a default on the normalised 0 to 1 scale, so it is mapped back through the
// parameter's own range. With a skewed range the round trip goes through powers in float, which is
// why callers compare with a tolerance.
float plainDefault (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (static_cast<const juce::AudioProcessorParameter&> (p).getDefaultValue());
}

// The fraction is dropped, not rounded: 6.9 selects 6 and 0.99 selects 0. With 29 choices the last
// index is 28, so 99 ends there, and -7 ends at 0.
TEST (ParamCreate, ChoiceDefaultIsTruncatedTowardZero)
{
    const auto& lfoWave = trackDescriptor (bx::TrackParam::lfowave); // 29 choices
    // clang-format off
    struct Case { float value; int index; };
    const Case cases[] = {
        { 6.9f, 6 }, { 6.0f, 6 }, { 0.99f, 0 }, { -0.5f, 0 }, { 28.0f, 28 },
        { 99.0f, 28 }, { -7.0f, 0 }, // out of range: the nearest choice
    };
    // clang-format on
    for (const auto& c : cases)
    {
        auto made = bx::createParameter (lfoWave, "w", "Wave", c.value);
        // The pointer is borrowed from made, which has to outlive it. The cast also tests the
        // concrete type: anything but a choice parameter gives null and stops the test.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (made.get());
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->getIndex(), c.index) << c.value;
        EXPECT_EQ (choice->choices, bx::kLfoShapeNames);
    }
}

// The threshold is strict: 0.5 itself is off and 0.51 is on. Values below zero count as off.
TEST (ParamCreate, BoolDefaultIsOnAboveHalf)
{
    const auto& sync = globalDescriptor (bx::GlobalParam::sync);
    struct Case
    {
        float value;
        bool on;
    };
    const Case cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.51f, true }, { 1.0f, true }, { -1.0f, false } };
    for (const auto& c : cases)
    {
        auto made = bx::createParameter (sync, "sync", "Host Sync", c.value);
        auto* flag = dynamic_cast<juce::AudioParameterBool*> (made.get());
        ASSERT_NE (flag, nullptr);
        EXPECT_EQ (flag->get(), c.on) << c.value;
    }
}

TEST (ParamCreate, FloatRangeLabelIdAndVersion)
{
    auto made = bx::createParameter (trackDescriptor (bx::TrackParam::cutoff), "t3_cutoff", "T3 Filter Cutoff", 500.0f);
    auto* p = dynamic_cast<juce::AudioParameterFloat*> (made.get());
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getParameterID(), "t3_cutoff");
    // JUCE combines the version hint with the ID when it orders Audio Unit parameters, so a
    // changed hint can alter what hosts have saved or automated.
    EXPECT_EQ (p->getVersionHint(), 1);
    EXPECT_EQ (p->getName (100), "T3 Filter Cutoff");
    EXPECT_EQ (p->getLabel(), " Hz");
    EXPECT_EQ (p->range.start, 20.0f);
    EXPECT_EQ (p->range.end, 20000.0f);
    // An interval of 0 means no snapping, so the cutoff moves continuously.
    EXPECT_EQ (p->range.interval, 0.0f);
    EXPECT_FALSE (p->range.symmetricSkew);
    EXPECT_NEAR (plainDefault (*p), 500.0f, 0.01f);
}

// The text hosts show for a value (both plug-ins read it from the parameter, the unit apart):
// about four significant digits of the range rather than seven decimals, read back by the same
// parameter, and never a negative zero.
TEST (ParamCreate, FloatTextKeepsTheDecimalsItsRangeNeeds)
{
    struct Case
    {
        // Held by reference, so a row may only name a descriptor that outlives the table, as those
        // returned by reference from the two lookup functions do.
        const bx::ParamDescriptor& descriptor;
        float value;
        const char* text;
    };
    // The number of decimals follows the descriptor, not the value: cutoff shows one decimal for
    // both 20000 and 284.54, while atk shows four. The pitch row with -0.001 rounds to zero and
    // must lose its sign.
    const Case cases[] = {
        { trackDescriptor (bx::TrackParam::cutoff), 20000.0f, "20000.0" },
        { trackDescriptor (bx::TrackParam::cutoff), 284.54f, "284.5" },
        { globalDescriptor (bx::GlobalParam::compratio), 3.0f, "3.00" },
        { globalDescriptor (bx::GlobalParam::tempo), 124.0f, "124.0" },
        { trackDescriptor (bx::TrackParam::pitch), -3.0f, "-3.00" },
        { trackDescriptor (bx::TrackParam::pitch), -0.001f, "0.00" },
        { trackDescriptor (bx::TrackParam::decay), 0.5f, "0.500" },
        { trackDescriptor (bx::TrackParam::hold), 0.2f, "0.200" },
        { trackDescriptor (bx::TrackParam::atk), 0.05f, "0.0500" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.descriptor.id) + " " + juce::String (c.value));
        auto made = bx::createParameter (c.descriptor, "x", "X", c.descriptor.defaultValue);
        const float normalised = made->convertTo0to1 (c.value);
        EXPECT_EQ (made->getText (normalised, 0), c.text);
        // Parsing the shown text and formatting it again must give the same text, so a value typed
        // back into a host does not drift.
        EXPECT_EQ (made->getText (made->getValueForText (c.text), 0), c.text);
        // A length of 0 above asks for the full text, while a positive one cuts it to that many
        // characters: with 3, "20000.0" becomes "200".
        EXPECT_EQ (made->getText (normalised, 3), juce::String (c.text).substring (0, 3)) << "a host's short field";
    }
}

struct SkewCase
{
    const char* id;
    // Chooses the table that index refers to, since track and global parameters are numbered
    // separately and the same number can occur in both.
    bool track;
    int index;
    float skew;
};

// The eight skewed ranges (golden factors, rounded) and a few linear ones.
const SkewCase kSkews[] = {
    { "lforate", true, bx::TrackParam::lforate, 0.2295f },
    { "cutoff", true, bx::TrackParam::cutoff, 0.2299f },
    { "fltdec", true, bx::TrackParam::fltdec, 0.266f },
    { "atk", true, bx::TrackParam::atk, 0.301f },
    { "hold", true, bx::TrackParam::hold, 0.301f },
    { "compratio", false, bx::GlobalParam::compratio, 0.3755f },
    { "compatk", false, bx::GlobalParam::compatk, 0.2999f },
    { "comprel", false, bx::GlobalParam::comprel, 0.3155f },
    { "pitch", true, bx::TrackParam::pitch, 1.0f },
    { "tempo", false, bx::GlobalParam::tempo, 1.0f },
    { "compthr", false, bx::GlobalParam::compthr, 1.0f },
    { "laypitch", true, bx::TrackParam::laypitch, 1.0f },
    { "eq1", false, bx::GlobalParam::eq1, 1.0f },
    { "lfoamt", true, bx::TrackParam::lfoamt, 1.0f },
};

// -1 marks a linear range even where -1 lies inside it (pitch, eq, threshold).
TEST (ParamCreate, SkewForCentre)
{
    struct Case
    {
        float lo, hi, centre, skew;
    };
    // The skew is ln 0.5 / ln r, where r is the centre's position in the range. For 20 to 20000
    // with centre 1000, r = 980 / 19980 = 0.049 and the skew is 0.2299. A centre on a bound makes
    // r 0 or 1, where the formula has no usable result, and centre 3 in 0 to 0.5 gives r = 6 and a
    // negative skew; these cases fall back to linear, 1.
    const Case cases[] = {
        { 20.0f, 20000.0f, 1000.0f, 0.2299f },
        { 0.0f, 0.5f, 0.05f, 0.301f },
        { -24.0f, 24.0f, -1.0f, 1.0f },
        { -48.0f, 0.0f, -1.0f, 1.0f },
        { 0.0f, 1.0f, -1.0f, 1.0f },
        { 0.0f, 0.5f, 0.0f, 1.0f }, // centre on a bound
        { 0.0f, 0.5f, 0.5f, 1.0f },
        { 0.0f, 0.5f, 3.0f, 1.0f },     // centre outside
        { -10.0f, 10.0f, -5.0f, 0.5f }, // a real negative centre: ln 0.5 / ln 0.25
    };
    for (const auto& c : cases)
        EXPECT_NEAR (bx::skewForCentre (c.lo, c.hi, c.centre), c.skew, 5.0e-4f) << c.lo << ".." << c.hi << " @ " << c.centre;
}

TEST (ParamCreate, SkewPutsTheCentreAtHalfTravel)
{
    for (const auto& c : kSkews)
    {
        SCOPED_TRACE (c.id);
        const auto& d = c.track ? trackDescriptor (c.index) : globalDescriptor (c.index);
        auto made = bx::createParameter (d, c.id, c.id, d.defaultValue);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (made.get());
        ASSERT_NE (p, nullptr);
        EXPECT_NEAR (p->range.skew, c.skew, 5.0e-4f);
        const float mid = p->convertFrom0to1 (0.5f);
        // Here -1 is a marker, so the exact float comparison is intended. The tolerance in the
        // first branch scales with the centre and therefore needs a positive one; a row with a
        // real negative centre would fail whatever its midpoint.
        if (d.centre != -1.0f)
            EXPECT_NEAR (mid, d.centre, d.centre * 1.0e-4f);
        else
            EXPECT_NEAR (mid, 0.5f * (d.minValue + d.maxValue), 1.0e-4f);
    }

    auto cutoff = bx::createParameter (trackDescriptor (bx::TrackParam::cutoff), "c", "c", 20000.0f);
    EXPECT_NEAR (cutoff->convertFrom0to1 (0.5f), 1000.0f, 0.1f);
    // Tempo is linear, so half travel is the mean of its bounds, and 165 means that the bounds add
    // up to 330.
    auto tempo = bx::createParameter (globalDescriptor (bx::GlobalParam::tempo), "t", "t", 124.0f);
    EXPECT_NEAR (tempo->convertFrom0to1 (0.5f), 165.0f, 1.0e-3f);
}

// A bare processor that hosts the layout the way the real one does.
struct LayoutHost : juce::AudioProcessor
{
    // Constructing the state registers the layout's parameters with this processor, which is
    // complete as a base class by the time the member is built. The null argument means no undo
    // manager.
    LayoutHost() : state (*this, nullptr, "TEST", bx::createParameterLayout()) {}

    const juce::String getName() const override { return "LayoutHost"; }
    // The overrides from here on do nothing or return fixed answers. They exist because
    // AudioProcessor is abstract; the tests read parameters and never play audio.
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Pointers from getParameter belong to the processor, so they are valid only while the host
    // object lives.
    juce::AudioProcessorValueTreeState state;
};

// Maps a position in the host's flat list to its descriptor. With 8 tracks of 36 parameters, index
// 84 is 2 * 36 + 12, parameter 12 of the third track, and index 288 is global 0. The index must
// stay below 341.
const bx::ParamDescriptor& descriptorAt (int hostIndex)
{
    const int numTrack = bx::kNumTracks * bx::kNumTrackParams;
    return hostIndex < numTrack ? trackDescriptor (hostIndex % bx::kNumTrackParams)
                                : globalDescriptor (hostIndex - numTrack);
}

TEST (ParamLayout, OrderIdsNamesAndTypes)
{
    LayoutHost host;
    const auto& params = host.getParameters();
    // 341 is 8 * 36 track parameters plus 53 globals. It is written out as a number so that adding
    // or removing a parameter fails here instead of passing along with the constants.
    ASSERT_EQ (params.size(), 341);

    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr) << i;
        const auto& d = descriptorAt (i);
        juce::String id (d.id), name (d.name);
        // Below 288 the descriptor alone is not enough: the ID gets a track prefix, as in
        // t3_cutoff, and the name gets "T3 " in front. Tracks count from 0 in code and from 1 in
        // both texts. Globals keep the descriptor's own ID and name.
        if (i < 288)
        {
            const int track = i / bx::kNumTrackParams;
            id = bx::trackParamId (track, i % bx::kNumTrackParams);
            name = "T" + juce::String (track + 1) + " " + d.name;
        }
        SCOPED_TRACE (id.toStdString());
        EXPECT_EQ (p->getParameterID(), id);
        EXPECT_EQ (p->getName (256), name);
        EXPECT_EQ (p->getVersionHint(), 1);
        switch (d.type)
        {
            case ParamType::Float: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case ParamType::Choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case ParamType::Bool: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
        }
        // Exact equality is fine, as both sides should come from the same calculation. This also
        // runs for choices and switches, so their descriptors must yield the skew that their JUCE
        // range has.
        EXPECT_EQ (p->getNormalisableRange().skew,
                   bx::skewForCentre (d.minValue, d.maxValue, d.centre));
    }

    // Literal expectations that do not pass through the helpers above, so a mistake shared by the
    // helpers and the layout would still be noticed.
    EXPECT_EQ (params[bx::TrackParam::inst]->getName (256), "T1 Instrument");
    EXPECT_EQ (params[2 * 36 + bx::TrackParam::cutoff]->getName (256), "T3 Filter Cutoff");
    EXPECT_NE (host.state.getParameter ("t8_out"), nullptr);
    EXPECT_NE (host.state.getParameter ("mute3"), nullptr);
}

TEST (ParamLayout, EightTrackGroupsThenUngroupedGlobals)
{
    LayoutHost host;
    const auto& tree = host.getParameterTree();

    int node = 0;
    // A child of the tree is either a group or a single parameter, and the accessor for the other
    // kind returns null. The branches below use this to tell grouped tracks from loose globals.
    for (auto* child : tree)
    {
        SCOPED_TRACE (node);
        if (node < 8)
        {
            const auto* group = child->getGroup();
            ASSERT_NE (group, nullptr);
            const juce::String n (node + 1);
            EXPECT_EQ (group->getID(), "track" + n);
            EXPECT_EQ (group->getName(), "Track " + n);
            EXPECT_EQ (group->getSeparator(), "|");
            EXPECT_TRUE (group->getSubgroups (false).isEmpty());
            // False keeps the list to direct members. The size is asserted before elements 0 and
            // 35 are used, the first and last of a track.
            const auto inGroup = group->getParameters (false);
            ASSERT_EQ (inGroup.size(), 36);
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (inGroup[0])->getParameterID(), "t" + n + "_inst");
            EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (inGroup[35])->getParameterID(), "t" + n + "_out");
        }
        else
        {
            ASSERT_EQ (child->getGroup(), nullptr);
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (child->getParameter());
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->getParameterID(), juce::String (globalDescriptor (node - 8).id));
        }
        ++node;
    }
    // Eight groups and 53 globals make 61 nodes. Without this count, a tree that ended early would
    // pass, since the loop only checks the nodes it finds.
    EXPECT_EQ (node, 8 + 53);
}

TEST (ParamLayout, TrackDefaultsComeFromFactoryKitZero)
{
    bx::Kit kit;
    bx::makeFactoryKit (kit, 0);
    LayoutHost host;
    const auto& params = host.getParameters();

    for (int t = 0; t < bx::kNumTracks; ++t)
        for (int p = 0; p < bx::kNumTrackParams; ++p)
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[t * bx::kNumTrackParams + p]);
            const float value = kit.values[t][p];
            SCOPED_TRACE (param->getParameterID().toStdString());
            // Each parameter type turns a raw kit float into its default in its own way, so the
            // expected value is computed to match: truncated and clamped to the list for a choice,
            // above 0.5 for a switch, clamped to the range for a float.
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
                EXPECT_EQ (choice->getIndex(), juce::jlimit (0, choice->choices.size() - 1, (int) value));
            else if (auto* flag = dynamic_cast<juce::AudioParameterBool*> (param))
                EXPECT_EQ (flag->get(), value > 0.5f);
            else
            {
                const auto& range = param->getNormalisableRange();
                // The tolerance grows with the range, because normalising costs precision in
                // proportion to it: about 0.2 for cutoff, which spans 19980.
                EXPECT_NEAR (plainDefault (*param), juce::jlimit (range.start, range.end, value),
                             (range.end - range.start) * 1.0e-5f);
            }
        }

    // Track 1 starts on the kit's kick, not on the descriptor default (model 0).
    auto* inst = dynamic_cast<juce::AudioParameterChoice*> (host.state.getParameter ("t1_inst"));
    ASSERT_NE (inst, nullptr);
    EXPECT_EQ (inst->getIndex(), bx::findInstrumentModel ("Kick FM"));
    EXPECT_NE (inst->getIndex(), 0);
}

// Globals do not come from the kit, so these expected values are written out by hand, with samples
// of float, choice and switch parameters and one unit label.
TEST (ParamLayout, GlobalDefaultsComeFromTheDescriptors)
{
    LayoutHost host;
    EXPECT_NEAR (plainDefault (*host.state.getParameter ("tempo")), 124.0f, 1.0e-3f);
    EXPECT_NEAR (plainDefault (*host.state.getParameter ("fx2p1")), 0.64f, 1.0e-6f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (host.state.getParameter ("fx2type"))->getIndex(), 8);
    EXPECT_TRUE (dynamic_cast<juce::AudioParameterBool*> (host.state.getParameter ("sync"))->get());
    EXPECT_FALSE (dynamic_cast<juce::AudioParameterBool*> (host.state.getParameter ("mute8"))->get());
    EXPECT_EQ (host.state.getParameter ("compthr")->getLabel(), " dB");
}

} // namespace
