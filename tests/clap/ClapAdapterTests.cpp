// The CLAP adapter compiled in, with the processor behind it reachable: edits made inside the
// plug-in must reach the host as gestures and values, and host-made changes must not come back.

#include "model/FactoryKits.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"
#include "tests/clap/ClapTestHost.h"
#include "wrappers/clap/ClapAdapter.h"

#include <gtest/gtest.h>

// C linkage makes this declaration name the same symbol that the linked adapter defines, so
// loadedModule() can take its address without looking anything up at run time.
extern "C" const clap_plugin_entry_t clap_entry;

using namespace clapt;

// The adapter is linked in: the module is this program, its entry the linked clap_entry.
clapt::LoadedModule& clapt::loadedModule()
{
    // Built on the first call and kept until the program ends, so later callers share this one
    // factory pointer.
    static LoadedModule m { nullptr, &clap_entry,
                            static_cast<const clap_plugin_factory_t*> (clap_entry.get_factory (clapabi::kPluginFactoryId)) };
    return m;
}

namespace
{
// An empty subclass only gives the suite its name. The members host, plugin and start() come from
// PluginTest, and GoogleTest builds a new fixture per test, so values left by one test do not
// reach the next.
class ClapAdapter : public PluginTest
{
};

// Searches by the processor's string ID, not by the numeric clap_id. The cast is needed because
// getParameters() yields base-class pointers, which offer neither the ID nor the value range. The
// processor keeps ownership of the result, which is null when no ID matches.
juce::RangedAudioParameter* parameterWithId (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

// Stands in for a control in the editor: one gesture around one or more values.
// setValueNotifyingHost takes a normalised value, hence the conversion. The call with { 150, 160 }
// should therefore reach the host as four events: begin, 150, 160, end.
void edit (juce::RangedAudioParameter& parameter, std::initializer_list<float> plainValues)
{
    parameter.beginChangeGesture();
    for (const float v : plainValues)
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (v));
    parameter.endChangeGesture();
}

// One row per event the host should receive, in order. The value is compared only for value
// events; gesture rows carry 0.0 as filler.
struct Expected
{
    uint16_t type;
    double value;
};

void expectEvents (const OutputEvents& out, clap_id id, const std::vector<Expected>& expected, uint32_t time)
{
    // Fatal, because the loop indexes out by the expected count. An ASSERT leaves only this
    // helper, so the calling test still goes on.
    ASSERT_EQ (out.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& header = out.header (i);
        EXPECT_EQ (header.type, expected[i].type);
        EXPECT_EQ (header.space_id, clapabi::kCoreEventSpace);
        EXPECT_EQ (header.time, time);
        if (header.type == clapabi::kEventParamValue)
        {
            // The size is checked before the event is read as the larger struct, so a short event
            // cannot be read past its end.
            ASSERT_EQ (header.size, sizeof (clap_event_param_value_t));
            const auto e = out.as<clap_event_param_value_t> (i);
            EXPECT_EQ (e.param_id, id);
            EXPECT_NEAR (e.value, expected[i].value, 1e-3);
            // In CLAP, -1 is the wildcard: the value belongs to the parameter as a whole and not
            // to one note, port, channel or key.
            EXPECT_EQ (e.note_id, -1);
            EXPECT_EQ (e.port_index, -1);
            EXPECT_EQ (e.channel, -1);
            EXPECT_EQ (e.key, -1);
        }
        else
        {
            ASSERT_EQ (header.size, sizeof (clap_event_param_gesture_t));
            EXPECT_EQ (out.as<clap_event_param_gesture_t> (i).param_id, id);
        }
    }
}
} // namespace

TEST_F (ClapAdapter, OpensEveryBusOfTheProcessor)
{
    ASSERT_TRUE (start());
    auto* processor = bxclap::Adapter::from (plugin.plugin)->getProcessor();
    ASSERT_NE (processor, nullptr);
    // 18 channels are nine stereo outputs: "Main" and one for each of the eight tracks.
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 18);
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    // Compares the processor's own list with the count the host is told, so a parameter missing
    // from either side shows up.
    EXPECT_EQ (processor->getParameters().size(), (int) plugin.params->count (plugin.plugin));
}

TEST_F (ClapAdapter, EditsInsideThePluginReachTheHostAsGesturesAndValues)
{
    ASSERT_TRUE (start());
    auto* processor = bxclap::Adapter::from (plugin.plugin)->getProcessor();
    auto* tempo = parameterWithId (*processor, "tempo");
    ASSERT_NE (tempo, nullptr);
    const clap_id id = bxclap::paramIdFor ("tempo");

    // Inactive: the host is asked for a flush, which carries the whole gesture.
    edit (*tempo, { 150.0f, 160.0f });
    // At least one request, not exactly one: the edit sends several notifications, and how many
    // requests they lead to is left open.
    EXPECT_GE (host.requestFlushCalls, 1);
    InputEvents in;
    OutputEvents out;
    plugin.flush (in, out);
    expectEvents (out, id,
                  { { clapabi::kEventParamGestureBegin, 0.0 }, { clapabi::kEventParamValue, 150.0 }, { clapabi::kEventParamValue, 160.0 }, { clapabi::kEventParamGestureEnd, 0.0 } },
                  0);
    // The host's view of the value must agree with the last edit of the gesture, not the first.
    EXPECT_NEAR (plugin.value (id), 160.0, 1e-3);
    // Output events add up across calls, so the list is emptied before the second flush can show
    // that nothing is left to send.
    out.clear();
    plugin.flush (in, out);
    EXPECT_TRUE (out.events.empty()); // sent once

    // Processing: the next block carries it from its start.
    ASSERT_TRUE (plugin.activate (48000.0, 1, 256));
    // The edit falls between activation and the first block. The input list is empty, so whatever
    // appears in out stems from this edit.
    edit (*tempo, { 90.0f });
    auto ports = plugin.makePorts (256);
    plugin.process (ports, 256, in, out, nullptr);
    expectEvents (out, id,
                  { { clapabi::kEventParamGestureBegin, 0.0 }, { clapabi::kEventParamValue, 90.0 }, { clapabi::kEventParamGestureEnd, 0.0 } },
                  0);
}

TEST_F (ClapAdapter, HostValuesAndStateLoadsAreNotSentBack)
{
    // Two hosts of the test's own, so that requests and rescans caused by loading into b are not
    // mixed with those of a. The fixture's plugin is not started here.
    TestHost hostA;
    Instance a (factory(), hostA);
    ASSERT_TRUE (a.ready());
    auto* processorA = bxclap::Adapter::from (a.plugin)->getProcessor();
    auto* tempoA = parameterWithId (*processorA, "tempo");
    ASSERT_NE (tempoA, nullptr);
    const clap_id id = bxclap::paramIdFor ("tempo");

    // A host value reaches the processor's parameter, and nothing comes back.
    InputEvents in;
    OutputEvents out;
    in.add (paramEvent (id, 111.0));
    a.flush (in, out);
    // getValue() is normalised, so it is converted back before it is compared with the plain 111
    // the host sent.
    EXPECT_NEAR (tempoA->convertFrom0to1 (tempoA->getValue()), 111.0f, 1e-3f);
    EXPECT_TRUE (out.events.empty());
    const auto state = a.save();

    // A state load moves parameters without sending them as the plug-in's edits.
    TestHost hostB;
    Instance b (factory(), hostB);
    ASSERT_TRUE (b.ready());
    ASSERT_TRUE (b.load (state));
    auto* tempoB = parameterWithId (*bxclap::Adapter::from (b.plugin)->getProcessor(), "tempo");
    EXPECT_NEAR (tempoB->convertFrom0to1 (tempoB->getValue()), 111.0f, 1e-3f);
    // A flush request would mean the load had queued something for the host. The flush below
    // checks the same from the other side, by looking for events.
    EXPECT_EQ (hostB.requestFlushCalls, 0);
    InputEvents none;
    b.flush (none, out);
    EXPECT_TRUE (out.events.empty());
    EXPECT_NE (hostB.rescanFlags & clapabi::kParamRescanValues, 0u);
}

namespace
{
// Needs an instance that offers the GUI extension, since the pointer is dereferenced at once.
const clap_plugin_gui_t& guiOf (const Instance& instance)
{
    return *static_cast<const clap_plugin_gui_t*> (instance.plugin->get_extension (instance.plugin, clapabi::kExtGui));
}
} // namespace

// What adjust_size gives, set_size applies exactly: a host sizes its window by it.
TEST_F (ClapAdapter, EditorSizesAdjustedOnceStayAndApplyExactly)
{
    ASSERT_TRUE (start());
    const auto& gui = guiOf (plugin);
    const auto* p = plugin.plugin;
    for (const double scale : { 1.0, 1.5, 2.0 })
    {
        ASSERT_TRUE (gui.create (p, "x11", false));
        ASSERT_TRUE (gui.set_scale (p, scale));
        int refused = 0;
        // The grid runs past both limits, 980 and 2240 wide, and most of its sizes have the wrong
        // aspect ratio. It makes 215 widths by 70 heights, or 15050 sizes per scale.
        for (uint32_t w = 900; w < 2400; w += 7)
            for (uint32_t h = 500; h < 1400; h += 13)
            {
                // The grid is in unscaled units and the calls take scaled pixels: 900 at scale 1.5
                // is asked for as 1350.
                uint32_t aw = (uint32_t) std::lround (w * scale), ah = (uint32_t) std::lround (h * scale);
                ASSERT_TRUE (gui.adjust_size (p, &aw, &ah));
                uint32_t again = aw, againH = ah;
                // An adjusted size must be a fixed point. If a second pass moved it by even one
                // pixel, a host that adjusts repeatedly would see its window creep.
                ASSERT_TRUE (gui.adjust_size (p, &again, &againH));
                EXPECT_EQ (again, aw) << scale << ": " << w << " x " << h;
                EXPECT_EQ (againH, ah) << scale << ": " << w << " x " << h;
                // Whole pixels cannot hold the ratio exactly. At 980 wide, half a pixel of height
                // already shifts it by about 0.0015, so the tolerance leaves room for rounding.
                EXPECT_NEAR ((double) aw / ah, 1400.0 / 820.0, 0.003);
                EXPECT_TRUE (aw >= std::lround (980 * scale) && aw <= std::lround (2240 * scale)) << aw;
                // Refusals are counted and reported once per scale, which keeps a general failure
                // from printing thousands of lines.
                refused += gui.set_size (p, aw, ah) ? 0 : 1;
                uint32_t shownW = 0, shownH = 0;
                ASSERT_TRUE (gui.get_size (p, &shownW, &shownH));
                EXPECT_TRUE (shownW == aw && shownH == ah) << scale << ": " << aw << " x " << ah << " shown as " << shownW << " x " << shownH;
            }
        EXPECT_EQ (refused, 0) << "at scale " << scale;
        // The editor has to go before the next scale can create its own.
        gui.destroy (p);
    }
}

// The editor's own resize corner: the host is asked to follow, and a refusal puts the editor back.
TEST_F (ClapAdapter, TheEditorsOwnResizesAskTheHost)
{
    // Set before start(), because a plug-in may query the host's extensions as early as its init
    // call.
    host.offerGui = true;
    ASSERT_TRUE (start());
    const auto& gui = guiOf (plugin);
    const auto* p = plugin.plugin;
    ASSERT_TRUE (gui.create (p, "x11", false));
    ASSERT_TRUE (gui.set_scale (p, 2.0));
    // At scale 2 this is an editor of 1400 x 820 in its own units, which has exactly the fixed
    // aspect ratio.
    ASSERT_TRUE (gui.set_size (p, 2800, 1640));
    EXPECT_TRUE (host.resizeRequests.empty()) << "a size the host set is not asked back";

    auto* editor = bxclap::Adapter::from (p)->getProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    // The four flags are top, left, bottom and right, so this moves the bottom right corner while
    // the top left stays put. Going through the constrainer applies the size limits and the ratio,
    // as a real drag would.
    const auto drag = [editor] (int w, int h) {
        editor->getConstrainer()->setBoundsForComponent (editor, { 0, 0, w, h }, false, false, true, true);
    };
    drag (1600, 940);
    ASSERT_EQ (host.resizeRequests.size(), 1u);
    // The constrainer may alter the dragged size, so the expected request is taken from the editor
    // itself and doubled for the scale.
    EXPECT_EQ (host.resizeRequests[0], (std::pair<uint32_t, uint32_t> ((uint32_t) editor->getWidth() * 2, (uint32_t) editor->getHeight() * 2)));
    uint32_t w = 0, h = 0;
    // Beyond checking the first request, w and h keep the last size the host accepted, which the
    // refused drag below must return to.
    ASSERT_TRUE (gui.get_size (p, &w, &h));
    EXPECT_EQ (host.resizeRequests[0], (std::pair<uint32_t, uint32_t> (w, h)));

    // The request is still recorded, so the count rises to two although the size does not change.
    host.acceptResizes = false;
    drag (1100, 700);
    EXPECT_EQ (host.resizeRequests.size(), 2u);
    EXPECT_EQ (editor->getWidth(), (int) w / 2) << "refused: back to the size the host has";
    EXPECT_EQ (editor->getHeight(), (int) h / 2);
    gui.destroy (p);
}

// A state the processor applies is a success for the host, and the host re-reads the values,
// even when the state holds pool entries the processor cannot use.
TEST_F (ClapAdapter, AStateThatWasAppliedLoadsAsASuccess)
{
    ASSERT_TRUE (start());
    // The concrete type is needed to read stateGeneration, which shows whether a load was applied.
    auto* processor = dynamic_cast<TorvinDrumsProcessor*> (bxclap::Adapter::from (plugin.plugin)->getProcessor());
    ASSERT_NE (processor, nullptr);
    // A real saved state is the base for both cases, so the added pool entry is the only unusual
    // thing in it.
    const auto own = plugin.save();
    ASSERT_FALSE (own.empty());

    struct Case
    {
        const char* name;
        juce::String path;
        int slot;
    };
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelvane-no-such-file.wav");
    ASSERT_FALSE (missing.exists());
    for (const auto& c : { Case { "a sample whose file is missing", missing.getFullPathName(), 9 },
                           Case { "a slot out of range", missing.getFullPathName(), 70 } })
    {
        SCOPED_TRACE (c.name);
        // Parsed anew for each case, so the entry added for the first does not carry over into the
        // second.
        auto tree = juce::ValueTree::readFromData (own.data(), own.size());
        ASSERT_TRUE (tree.isValid());
        // A ValueTree is a shared handle, so appending to pool changes tree as well.
        auto pool = tree.getChildWithName ("Pool");
        ASSERT_TRUE (pool.isValid());
        juce::ValueTree entry ("Sample");
        entry.setProperty ("slot", c.slot, nullptr).setProperty ("path", c.path, nullptr).setProperty ("name", "Gone", nullptr);
        pool.appendChild (entry, nullptr);
        juce::MemoryOutputStream bytes;
        tree.writeToStream (bytes);

        // Cleared so that the counts below belong to this load alone.
        host.rescanCalls = 0;
        host.rescanFlags = 0;
        const int generation = processor->stateGeneration.load();
        const auto* data = static_cast<const unsigned char*> (bytes.getData());
        EXPECT_TRUE (plugin.load (std::vector<unsigned char> (data, data + bytes.getDataSize())));
        // Exactly one step: the state was applied, and applied once.
        EXPECT_EQ (processor->stateGeneration.load(), generation + 1);
        EXPECT_EQ (host.rescanCalls, 1);
        EXPECT_NE (host.rescanFlags & clapabi::kParamRescanValues, 0u);
    }
}

// Every default the host sees is the one the parameter was made with: factory kit 0's for the
// track parameters, the descriptor's for the globals.
TEST_F (ClapAdapter, DefaultsAreTheParametersOwnExactly)
{
    ASSERT_TRUE (start());
    bx::Kit kit;
    bx::makeFactoryKit (kit, 0);
    const auto infos = plugin.paramInfos();
    ASSERT_EQ (infos.size(), (size_t) TorvinDrumsProcessor::kNumHostParams);
    for (size_t i = 0; i < infos.size(); ++i)
    {
        // Track parameters come first, in runs of kNumTrackParams per track, and the globals
        // follow. For i = kNumTrackParams + 2 the quotient is 1 and the remainder 2, so the value
        // is kit.values[1][2].
        const bool track = i < (size_t) TorvinDrumsProcessor::kNumTrackValues;
        const int index = (int) (track ? i % bx::kNumTrackParams : i - TorvinDrumsProcessor::kNumTrackValues);
        const auto& descriptor = track ? bx::trackParamDescriptor (index) : bx::globalParamDescriptor (index);
        const float made = track ? kit.values[i / bx::kNumTrackParams][index] : descriptor.defaultValue;
        // Stepped types are reported as whole numbers: a Choice made with 2.7 becomes 2, one below
        // zero becomes 0, and a Bool made with exactly 0.5 is off.
        double expected = made;
        if (descriptor.type == bx::ParamType::Choice)
            expected = std::trunc (std::max (0.0f, made));
        else if (descriptor.type == bx::ParamType::Bool)
            expected = made > 0.5f ? 1.0 : 0.0;
        // Exact equality is fair here, because widening a float to double loses nothing.
        EXPECT_EQ (infos[i].default_value, expected) << infos[i].name;
    }
}
