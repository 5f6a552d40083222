// The built "Kelvane Drums.clap" loaded the way a host loads it: dlopen, clap_entry, the factory,
// and nothing but the C interface from there on.

#include "tests/clap/ClapTestHost.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <poll.h>
#include <random>
#include <set>
#include <thread>

#ifndef KELVANE_CLAP_PATH
#error "KELVANE_CLAP_PATH names the built plug-in"
#endif

using namespace clapt;

// The function-local static is built on first use, so it does not depend on the order in which
// other globals start. Callers get a reference, so what the environment stores here during SetUp
// is what the tests read later.
clapt::LoadedModule& clapt::loadedModule()
{
    static LoadedModule m;
    return m;
}

namespace
{
// Loads the plug-in once per test process, with HOME in a temporary folder so that the processor
// writes nothing into a real user's folders.
struct PluginEnvironment : ::testing::Environment
{
    // HOME is redirected before dlopen, so code that runs while the library loads already sees the
    // temporary folder. Each ASSERT returns from SetUp at once; GoogleTest then skips the tests,
    // and TearDown still runs and finds the module half filled.
    void SetUp() override
    {
        bxtest::useTemporaryHome ("kelvane-clap-home");

        auto& m = loadedModule();
        // RTLD_NOW resolves the module's symbols while loading, so a missing one fails here with a
        // dlerror text rather than in the middle of a test. RTLD_LOCAL keeps its symbols out of
        // the lookup for libraries loaded later.
        m.handle = ::dlopen (KELVANE_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (m.handle, nullptr) << ::dlerror();
        m.entry = static_cast<const clap_plugin_entry_t*> (::dlsym (m.handle, "clap_entry"));
        ASSERT_NE (m.entry, nullptr);
        ASSERT_TRUE (m.entry->init (KELVANE_CLAP_PATH));
        m.factory = static_cast<const clap_plugin_factory_t*> (m.entry->get_factory (clapabi::kPluginFactoryId));
    }

    // The entry lives inside the library, so deinit has to come before dlclose. The null checks
    // cover a SetUp that stopped early: after a failed dlopen both steps are skipped, after a
    // failed dlsym only the handle is closed.
    void TearDown() override
    {
        auto& m = loadedModule();
        if (m.entry != nullptr)
            m.entry->deinit();
        if (m.handle != nullptr)
            ::dlclose (m.handle);
        // The module is unmapped by now; clearing the struct leaves no pointers into it behind.
        m = {};
    }
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here frees it. The
// variable exists only to make the registration run during static initialisation, before the tests
// start.
const auto* const pluginEnvironment = ::testing::AddGlobalTestEnvironment (new PluginEnvironment);

// Adds nothing to its base; it gives these tests their suite name, while the instance, the host
// and the start helpers are inherited.
class ClapHost : public PluginTest
{
};

// Peak of the main output over `seconds` of audio, rendered in blocks of `block` frames.
float renderPeak (Instance& plugin, double rate, uint32_t block, double seconds, const clap_event_transport_t* transport,
                  size_t port = 0)
{
    auto ports = plugin.makePorts (block);
    InputEvents in;
    OutputEvents out;
    float peak = 0.0f;
    // Rounded up, so at least the requested time is rendered: 0.5 s at 48000 Hz in blocks of 512
    // is 46.875, hence 47 blocks.
    const auto blocks = (int) std::ceil (seconds * rate / block);
    // A copy, so that advancing the song position leaves the caller's transport as it was. With a
    // null transport the copy still advances, but the plug-in is handed null.
    clap_event_transport_t moving = transport != nullptr ? *transport : clap_event_transport_t {};
    for (int i = 0; i < blocks; ++i)
    {
        // The input list stays empty throughout, so new sound can only come from the transport or
        // from what the instance was already playing.
        plugin.process (ports, block, in, out, transport != nullptr ? &moving : nullptr);
        peak = std::max (peak, ports.peak (port, 0, block));
        advance (moving, block, rate);
    }
    return peak;
}
} // namespace

// Entry, factory, descriptor ---------------------------------------------------------------------

TEST_F (ClapHost, EntryOffersOneDescribedPluginAndNothingElse)
{
    const auto* entry = loadedModule().entry;
    EXPECT_EQ (entry->clap_version.major, 1u);
    EXPECT_GE (entry->clap_version.minor, 2u);
    // Hosts and wrappers may both initialise the module.
    EXPECT_TRUE (entry->init (KELVANE_CLAP_PATH));
    // Balances the extra init above and nothing more. The environment's own init must still count,
    // because the factory is used right below and by the other tests in this process.
    entry->deinit();

    // An id with no factory behind it has to give null, and so does a null id, which must not be
    // compared as a string.
    EXPECT_EQ (entry->get_factory ("clap.plugin-invalidation-factory"), nullptr);
    EXPECT_EQ (entry->get_factory (nullptr), nullptr);
    // Only the entry is exported: the module's own code, JUCE and libstdc++'s templates stay
    // private to it and cannot clash with a host's copies.
    for (const char* symbol : { "_Z18createPluginFilterv", "_ZN4juce6String6appendERKS0_m",
                                "_ZNSt6vectorIfSaIfEE17_M_default_appendEm" })
        EXPECT_EQ (::dlsym (loadedModule().handle, symbol), nullptr) << symbol;

    ASSERT_EQ (factory()->get_plugin_count (factory()), 1u);
    // With a count of 1 the only valid index is 0, so 1 is the first index past the end.
    EXPECT_EQ (factory()->get_plugin_descriptor (factory(), 1), nullptr);
    const auto* d = factory()->get_plugin_descriptor (factory(), 0);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->clap_version.major, 1u);
    EXPECT_STREQ (d->id, "com.quenbrel.kelvane-drums");
    EXPECT_STREQ (d->name, "Kelvane Drums");
    EXPECT_STREQ (d->vendor, "Quenbrel");
    EXPECT_STREQ (d->version, "1.0.0");
    EXPECT_STREQ (d->description, "Kelvane Drums");
    EXPECT_STREQ (d->url, "");
    EXPECT_STREQ (d->manual_url, "");
    EXPECT_STREQ (d->support_url, "");
    std::vector<std::string> features;
    // The feature list carries no length and ends with a null pointer. The comparison below is
    // between vectors, so the order of the features counts as well as their presence.
    for (auto* f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "instrument", "drum-machine", "sampler", "stereo" }));
}

TEST_F (ClapHost, FactoryRefusesOtherIdsAndUnusableHosts)
{
    // Near misses of the real id: last letter missing, upper case, a trailing space, and empty.
    // The match has to be exact.
    for (const char* id : { "com.quenbrel.kelvane-drum", "COM.QUENBREL.KELVANE-DRUMS", "com.quenbrel.kelvane-drums ", "" })
        EXPECT_EQ (factory()->create_plugin (factory(), &host.host, id), nullptr) << id;
    EXPECT_EQ (factory()->create_plugin (factory(), &host.host, nullptr), nullptr);
    EXPECT_EQ (factory()->create_plugin (factory(), nullptr, "com.quenbrel.kelvane-drums"), nullptr);

    TestHost old;
    // CLAP treats a major number below 1 as incompatible, so a host reporting 0.9.0 is refused
    // even though the id is right.
    old.host.clap_version = { 0, 9, 0 };
    EXPECT_EQ (factory()->create_plugin (factory(), &old.host, "com.quenbrel.kelvane-drums"), nullptr);

    // Creating an instance must not call into the host yet; init may.
    const auto* created = factory()->create_plugin (factory(), &host.host, "com.quenbrel.kelvane-drums");
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (host.getExtensionCalls, 0);
    // Compares addresses, not contents: an instance points at the same descriptor object that the
    // factory hands out.
    EXPECT_EQ (created->desc, factory()->get_plugin_descriptor (factory(), 0));
    created->destroy (created); // never initialised: still freed cleanly
}

// Extensions and ports --------------------------------------------------------------------------

TEST_F (ClapHost, ExtensionsAndPortsDescribeTheDrumMachine)
{
    ASSERT_TRUE (start());
    const auto* p = plugin.plugin;

    for (const char* id : { "clap.audio-ports", "clap.note-ports", "clap.params", "clap.state", "clap.latency", "clap.tail",
                            "clap.timer-support", "clap.posix-fd-support", "clap.gui", "clap.render" })
        EXPECT_NE (p->get_extension (p, id), nullptr) << id;
    // Unknown ids give null.
    for (const char* id : { "clap.note-name", "clap.params ", "" })
        EXPECT_EQ (p->get_extension (p, id), nullptr) << id;
    EXPECT_EQ (p->get_extension (p, nullptr), nullptr);

    const std::vector<std::string> outputNames { "Main", "Track 1", "Track 2", "Track 3", "Track 4",
                                                 "Track 5", "Track 6", "Track 7", "Track 8" };
    // Nine outputs: "Main" and one for each of the eight tracks. The counts are asserted because
    // the loop below indexes by them.
    ASSERT_EQ (plugin.audioPorts->count (p, false), outputNames.size());
    ASSERT_EQ (plugin.audioPorts->count (p, true), 1u);
    // A set drops duplicates, so its size equals the number of ports only if no two ports share an
    // id.
    std::set<clap_id> ids;
    for (uint32_t i = 0; i < outputNames.size(); ++i)
    {
        clap_audio_port_info_t info {};
        ASSERT_TRUE (plugin.audioPorts->get (p, i, false, &info));
        EXPECT_EQ (info.name, outputNames[i]);
        // Only port 0 carries the main flag; the track outputs have no flags at all.
        EXPECT_EQ (info.flags, i == 0 ? clapabi::kAudioPortIsMain : 0u) << i;
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, "stereo");
        // An invalid pair id says that the port has no input to share a buffer with, so hosts must
        // not process it in place.
        EXPECT_EQ (info.in_place_pair, clapabi::kInvalidId);
        ids.insert (info.id);
    }
    EXPECT_EQ (ids.size(), outputNames.size());
    clap_audio_port_info_t input {};
    ASSERT_TRUE (plugin.audioPorts->get (p, 0, true, &input));
    EXPECT_STREQ (input.name, "Input");
    EXPECT_EQ (input.channel_count, 2u);
    EXPECT_STREQ (input.port_type, "stereo");
    clap_audio_port_info_t none {};
    // Both indices are one past the end: outputs run from 0 to 8, and the single input is 0.
    EXPECT_FALSE (plugin.audioPorts->get (p, 9, false, &none));
    EXPECT_FALSE (plugin.audioPorts->get (p, 1, true, &none));

    ASSERT_EQ (plugin.notePorts->count (p, true), 1u);
    clap_note_port_info_t notes {};
    ASSERT_TRUE (plugin.notePorts->get (p, 0, true, &notes));
    // Notes come in as CLAP events or as MIDI, with CLAP preferred, but the output port below
    // speaks MIDI only.
    EXPECT_EQ (notes.supported_dialects, clapabi::kNoteDialectClap | clapabi::kNoteDialectMidi);
    EXPECT_EQ (notes.preferred_dialect, clapabi::kNoteDialectClap);
    ASSERT_EQ (plugin.notePorts->count (p, false), 1u);
    clap_note_port_info_t midiOut {};
    ASSERT_TRUE (plugin.notePorts->get (p, 0, false, &midiOut));
    EXPECT_EQ (midiOut.supported_dialects, clapabi::kNoteDialectMidi);
    EXPECT_FALSE (plugin.notePorts->get (p, 1, true, &notes));

    EXPECT_EQ (plugin.latency->get (p), 0u);
}

// Parameters ------------------------------------------------------------------------------------

TEST_F (ClapHost, ParametersHaveStableIdsPlainRangesAndDefaults)
{
    ASSERT_TRUE (start());
    const auto infos = plugin.paramInfos();
    // 288 of these belong to the tracks, 36 for each of the 8, and the remaining 53 belong to no
    // track.
    ASSERT_EQ (infos.size(), 341u);

    std::set<clap_id> ids;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        SCOPED_TRACE (info.name);
        EXPECT_NE (info.id, clapabi::kInvalidId);
        ids.insert (info.id);
        EXPECT_GT (std::strlen (info.name), 0u);
        // Strictly shorter than the array, so the terminator fits inside it.
        EXPECT_LT (std::strlen (info.name), sizeof (info.name));
        EXPECT_TRUE (std::isfinite (info.min_value) && std::isfinite (info.max_value));
        EXPECT_LT (info.min_value, info.max_value);
        EXPECT_GE (info.default_value, info.min_value);
        EXPECT_LE (info.default_value, info.max_value);
        EXPECT_NE (info.flags & clapabi::kParamIsAutomatable, 0u);
        // CLAP allows the enum flag only on stepped parameters, so one without the other would be
        // a contradiction.
        if ((info.flags & clapabi::kParamIsEnum) != 0)
            EXPECT_NE (info.flags & clapabi::kParamIsStepped, 0u);
        // Stepped values are whole numbers, so the lower bound has to be one too.
        if ((info.flags & clapabi::kParamIsStepped) != 0)
            EXPECT_EQ (info.min_value, std::floor (info.min_value));
        // The allowance scales with the range, because a fixed one would be too strict for wide
        // parameters and too loose for narrow ones. For "T1 Output", which spans 0 to 2, it is
        // 0.000002.
        EXPECT_NEAR (plugin.value (info.id), info.default_value, 1e-6 * (info.max_value - info.min_value));
        const std::string module = info.module;
        // The index alone decides the module, so this also pins the order. Indices 0 to 35 give
        // "Track 1", 36 starts "Track 2", 287 is the last of "Track 8", and from 288 on the module
        // is empty.
        EXPECT_EQ (module, i < 288 ? "Track " + std::to_string (i / 36 + 1) : "");
    }
    EXPECT_EQ (ids.size(), infos.size());

    // Defaults as the parameters were made, not their normalised form converted back.
    EXPECT_EQ (plugin.paramNamed ("Comp Ratio").default_value, 3.0);
    EXPECT_EQ (plugin.paramNamed ("T1 Filter Cutoff").default_value, 20000.0);
    EXPECT_EQ (plugin.paramNamed ("Comp Attack").default_value, 10.0);

    // Ids follow the parameter's text id: sessions and automation stored by hosts rely on them.
    EXPECT_EQ (plugin.paramNamed ("Tempo").id, 330216824u);
    // These numbers are a contract with saved projects. If an expectation here fails, the id has
    // changed, and adjusting the number would hide that stored automation no longer finds its
    // parameter.
    EXPECT_EQ (plugin.paramNamed ("Master Volume").id, 1250803507u);
    EXPECT_EQ (plugin.paramNamed ("T1 Output").id, 1642750749u);
    const auto output = plugin.paramNamed ("T1 Output");
    EXPECT_EQ (output.flags & (clapabi::kParamIsStepped | clapabi::kParamIsEnum), clapabi::kParamIsStepped | clapabi::kParamIsEnum);
    // Whole steps from 0 to 2 make three choices; other tests here use 1 for "Individual" and also
    // set 2.
    EXPECT_EQ (output.min_value, 0.0);
    EXPECT_EQ (output.max_value, 2.0);

    // A second instance reports the same ids in the same order.
    TestHost otherHost;
    Instance other (factory(), otherHost);
    ASSERT_TRUE (other.ready());
    const auto otherInfos = other.paramInfos();
    // Asserted rather than expected, since the loop indexes both lists by the first one's size.
    ASSERT_EQ (otherInfos.size(), infos.size());
    for (size_t i = 0; i < infos.size(); ++i)
        EXPECT_EQ (otherInfos[i].id, infos[i].id);

    // Valid indices end at 340, so 341 is the first that must be refused.
    clap_param_info_t none {};
    EXPECT_FALSE (plugin.params->get_info (plugin.plugin, 341, &none));
    double v = 0.0;
    EXPECT_FALSE (plugin.params->get_value (plugin.plugin, clapabi::kInvalidId, &v));
}

TEST_F (ClapHost, ParameterTextConvertsBothWays)
{
    ASSERT_TRUE (start());
    const auto* p = plugin.plugin;

    for (const auto& info : plugin.paramInfos())
    {
        SCOPED_TRACE (info.name);
        const double range = info.max_value - info.min_value;
        // Both ends, the default and a point 37% along the range. That last one usually falls
        // between steps: for "T1 Output" it is 0.74, which has to be shown as choice 0.
        for (const double value : { info.min_value, info.default_value, info.min_value + 0.37 * range, info.max_value })
        {
            const bool stepped = (info.flags & clapabi::kParamIsStepped) != 0;
            // Stepped values are cut towards zero, not rounded, the same rule the plug-in applies
            // to values sent as events.
            const double expected = stepped ? std::trunc (value) : value;
            char text[256];
            ASSERT_TRUE (plugin.params->value_to_text (p, info.id, value, text, sizeof (text)));
            ASSERT_GT (std::strlen (text), 0u);
            // Starts as NaN, so a conversion that reports success without writing a result fails
            // the comparison that follows.
            double back = std::nan ("");
            ASSERT_TRUE (plugin.params->text_to_value (p, info.id, text, &back)) << text;
            // A step must come back exactly. A continuous value has been rounded to the digits in
            // its text, so it gets an allowance: for a range of 1 that is 0.000501, just enough
            // for three decimals.
            if (stepped)
                EXPECT_EQ (back, expected) << text;
            else
                EXPECT_NEAR (back, expected, 5e-4 * range + 1e-6) << text; // to the digits shown
            char again[256];
            // Formatting the parsed value again must give the same text, otherwise a value would
            // drift each time a user confirms it unchanged.
            ASSERT_TRUE (plugin.params->value_to_text (p, info.id, back, again, sizeof (again)));
            EXPECT_STREQ (again, text);
            EXPECT_EQ (std::string (text).find ("  "), std::string::npos) << text;
        }

        double unused = 0.0;
        // Text with no value in it, and null, must be refused rather than read as zero.
        EXPECT_FALSE (plugin.params->text_to_value (p, info.id, "", &unused));
        EXPECT_FALSE (plugin.params->text_to_value (p, info.id, "no such value", &unused));
        EXPECT_FALSE (plugin.params->text_to_value (p, info.id, nullptr, &unused));
        char text[8];
        // NaN has no text, so the call has to fail instead of printing something like "nan".
        EXPECT_FALSE (plugin.params->value_to_text (p, info.id, std::nan (""), text, sizeof (text)));
    }

    // The unit follows the number as the parameter writes it: one space before a word.
    struct Case
    {
        const char* name;
        double value;
        const char* text;
    };
    // The rows differ in unit and decimals. The ratio takes ":1" with no space, the decay has no
    // unit, and the choice shows its name. A pitch of -0.001 rounds to zero at two decimals and
    // must read "0.00 st", without a minus sign.
    for (const auto& c : { Case { "T1 Filter Cutoff", 20000.0, "20000.0 Hz" }, Case { "Comp Ratio", 3.0, "3.00:1" },
                           Case { "Tempo", 124.0, "124.0 BPM" }, Case { "T1 Pitch", -3.0, "-3.00 st" },
                           Case { "T1 Pitch", -0.001, "0.00 st" }, Case { "T1 Decay", 0.5, "0.500" },
                           Case { "T1 Output", 1.0, "Individual" } })
    {
        const auto info = plugin.paramNamed (c.name);
        char text[64];
        ASSERT_TRUE (plugin.params->value_to_text (p, info.id, c.value, text, sizeof (text))) << c.name;
        EXPECT_STREQ (text, c.text) << c.name;
    }
    const auto cutoff = plugin.paramNamed ("T1 Filter Cutoff");
    // The unit is optional when typing, its case does not matter, and extra spaces are ignored, so
    // all four spellings mean 440.
    for (const char* typed : { "440 Hz", "440hz", "440", " 440.0  Hz " })
    {
        double value = 0.0;
        EXPECT_TRUE (plugin.params->text_to_value (p, cutoff.id, typed, &value)) << typed;
        EXPECT_NEAR (value, 440.0, 1e-3) << typed;
    }

    // Short buffers get a terminated prefix; whole UTF-8 characters only.
    const auto tempo = plugin.paramNamed ("Tempo");
    // Filled with 'x' beforehand, so the terminator can only come from the plug-in. Of the four
    // bytes one is the terminator, which leaves room for the three characters "123".
    char tiny[4] = { 'x', 'x', 'x', 'x' };
    ASSERT_TRUE (plugin.params->value_to_text (p, tempo.id, 123.25, tiny, sizeof (tiny)));
    EXPECT_EQ (std::strlen (tiny), 3u);
    // A single byte has room for the terminator alone; the call still succeeds and gives an empty
    // text.
    char none[1] = { 'x' };
    ASSERT_TRUE (plugin.params->value_to_text (p, tempo.id, 123.25, none, sizeof (none)));
    EXPECT_EQ (none[0], '\0');

    double value = 0.0;
    EXPECT_FALSE (plugin.params->text_to_value (p, clapabi::kInvalidId, "1", &value));
    EXPECT_TRUE (plugin.params->text_to_value (p, tempo.id, " 140 ", &value));
    EXPECT_NEAR (value, 140.0, 1e-4);
    const auto output = plugin.paramNamed ("T1 Output");
    // Choice names are matched without regard to case, and the result is the index of the choice,
    // here 1.
    EXPECT_TRUE (plugin.params->text_to_value (p, output.id, "individual", &value));
    EXPECT_EQ (value, 1.0);
}

TEST_F (ClapHost, FlushWhileInactiveAppliesHostValuesWithoutEcho)
{
    ASSERT_TRUE (start());
    const auto tempo = plugin.paramNamed ("Tempo");
    const auto output = plugin.paramNamed ("T1 Output");
    const auto master = plugin.paramNamed ("Master Volume");
    // Read before the flush, because the two bad events for this parameter must leave it exactly
    // here.
    const double masterBefore = plugin.value (master.id);

    InputEvents in;
    in.add (paramEvent (tempo.id, 133.5));
    in.add (paramEvent (output.id, 2.9));           // stepped: truncated
    in.add (paramEvent (master.id, std::nan (""))); // refused
    in.add (paramEvent (clapabi::kInvalidId, 1.0)); // unknown id
    // Well formed except for its event space, and queued after the good tempo event. If it were
    // taken by mistake, the tempo would end at 60 instead of 133.5.
    auto foreign = paramEvent (tempo.id, 60.0);
    foreign.header.space_id = 7; // another event space: not ours
    in.add (foreign);
    // The CLAP event header alone is 16 bytes, so a size of 20 leaves only four for the body. The
    // plug-in has to check the size before it reads the value.
    auto truncated = paramEvent (master.id, 0.0);
    truncated.header.size = 20; // too short to be a value event
    in.add (truncated);
    OutputEvents out;
    plugin.flush (in, out);

    EXPECT_NEAR (plugin.value (tempo.id), 133.5, 1e-4);
    EXPECT_EQ (plugin.value (output.id), 2.0);
    EXPECT_EQ (plugin.value (master.id), masterBefore);
    EXPECT_TRUE (out.events.empty()); // host values are not sent back

    in.clear();
    in.add (paramEvent (tempo.id, 1.0e9)); // clamped into the range
    plugin.flush (in, out);
    // Exact equality: an out-of-range value lands on the upper bound itself, and the event is not
    // dropped.
    EXPECT_EQ (plugin.value (tempo.id), tempo.max_value);
}

// Processing ------------------------------------------------------------------------------------

TEST_F (ClapHost, ActivatesAndProcessesAtSeveralRatesAndBlockSizes)
{
    ASSERT_TRUE (start());
    const auto* p = plugin.plugin;

    // Process before activation is an error, not a crash.
    {
        auto ports = plugin.makePorts (64);
        InputEvents in;
        OutputEvents out;
        EXPECT_EQ (plugin.process (ports, 64, in, out, nullptr), clapabi::kProcessError);
    }
    // Zero, negative, not a number and absurdly high. NaN needs its own check, because ordinary
    // comparisons with it are false.
    for (const double bad : { 0.0, -48000.0, std::nan (""), 1.0e12 })
        EXPECT_FALSE (p->activate (p, bad, 1, 512)) << bad;
    EXPECT_FALSE (p->activate (p, 48000.0, 1, 0));

    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const uint32_t maxBlock : { 1u, 17u, 256u, 4096u })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (maxBlock));
            ASSERT_TRUE (plugin.activate (rate, 1, maxBlock));
            // The second activation is refused without disturbing the first: the blocks below are
            // still processed.
            EXPECT_FALSE (p->activate (p, rate, 1, maxBlock)); // already active
            // The tail is counted in frames, so a value of at least the sample rate means one
            // second or more.
            EXPECT_GE (plugin.tail->get (p), (uint32_t) rate); // the processor keeps a tail of seconds

            auto ports = plugin.makePorts (maxBlock);
            InputEvents in;
            OutputEvents out;
            auto transport = transportAt (0.0, 128.0, true);
            // The block length changes from call to call, up to the declared maximum. For 17 the
            // lengths are 17, 1, 9 and 17; for 1 they are all 1.
            for (const uint32_t frames : { maxBlock, 1u, (maxBlock + 1) / 2, maxBlock })
            {
                // Overwrites the buffers first, so samples the plug-in fails to write cannot pass
                // as good because an earlier block left audio there.
                ports.poisonOutputs();
                in.clear();
                // Half the block is always a valid offset: 8 of 17 frames, and 0 when the block
                // has a single frame.
                in.add (noteEvent (clapabi::kEventNoteOn, frames / 2, 36, 0.8));
                ASSERT_EQ (plugin.process (ports, frames, in, out, &transport), clapabi::kProcessContinue);
                ASSERT_TRUE (ports.allFinite (frames)) << frames;
            }
            // Reset is called while still active, then the instance is deactivated so the next
            // round can activate at another rate or size.
            p->reset (p);
            plugin.deactivate();
        }
    }

    // A host that passes fewer ports and channels than declared, or no buffer at all.
    ASSERT_TRUE (plugin.activate (48000.0, 1, 256));
    // The lists give channels per port, inputs first. This host has no input and one stereo
    // output; the next has a mono input, a mono main output and one stereo track output.
    AudioPorts mainOnly ({}, { 2 }, 256);
    AudioPorts monoMain ({ 1 }, { 1, 2 }, 256);
    InputEvents in;
    OutputEvents out;
    in.add (noteEvent (clapabi::kEventNoteOn, 0, 36, 1.0));
    EXPECT_EQ (plugin.process (mainOnly, 256, in, out, nullptr), clapabi::kProcessContinue);
    EXPECT_TRUE (mainOnly.allFinite (256));
    EXPECT_GT (mainOnly.peak (0, 0, 256), 0.0f);
    EXPECT_EQ (plugin.process (monoMain, 256, in, out, nullptr), clapabi::kProcessContinue);
    EXPECT_TRUE (monoMain.allFinite (256));
    // A port may be present without any channel buffers. The plug-in must skip it and still report
    // success.
    monoMain.outputs[1].data32 = nullptr;
    EXPECT_EQ (plugin.process (monoMain, 256, in, out, nullptr), clapabi::kProcessContinue);
    plugin.deactivate();
}

// Output events counted and dropped: pushing allocates nothing, so what is counted during a
// process call is the plug-in's own.
struct DiscardedOutput
{
    // Grows with each event offered, so a test can tell that the plug-in sent something without
    // storing it.
    size_t pushed = 0;
    clap_output_events_t list {};

    DiscardedOutput()
    {
        // The list points back at this very object. A copy would still count into the original, so
        // hand out the address of the object that was constructed.
        list.ctx = this;
        // A lambda without captures converts to the plain C function pointer that CLAP expects, so
        // the counter has to be reached through ctx. Returning true tells the plug-in that the
        // event was accepted.
        list.try_push = [] (const clap_output_events_t* l, const clap_event_header_t*) -> bool {
            ++static_cast<DiscardedOutput*> (l->ctx)->pushed;
            return true;
        };
    }
};

// The test program's allocator is the one the loaded module binds to, so every allocation made
// anywhere inside the host's process call is counted: the adapter's, JUCE's and the processor's.
TEST_F (ClapHost, ProcessAllocatesNothingOnceRunning)
{
    if (! bxtest::allocationCountingAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";
    constexpr double rate = 48000.0;
    constexpr uint32_t frames = 512;
    ASSERT_TRUE (startActive (rate, frames));
    const auto tempo = plugin.paramNamed ("Tempo");
    const auto cutoff = plugin.paramNamed ("T1 Filter Cutoff");
    const auto midiOut = plugin.paramNamed ("MIDI Out");
    // Checked before anything runs, because the plug-in ignores events for unknown ids and the
    // test would then pass while covering less.
    ASSERT_NE (tempo.id, clapabi::kInvalidId);
    ASSERT_NE (cutoff.id, clapabi::kInvalidId);
    ASSERT_NE (midiOut.id, clapabi::kInvalidId);

    // The count sees inside the module: a value text is built there, on the heap.
    size_t textAllocations = 0;
    {
        char text[64];
        const bxtest::AllocationCount count;
        // Guards against an empty success. If the module used an allocator of its own, this would
        // count nothing, and so would the real measurement below.
        plugin.params->value_to_text (plugin.plugin, tempo.id, 131.0, text, sizeof (text));
        textAllocations = count.allocations();
    }
    ASSERT_GT (textAllocations, 0u) << "the module does not allocate through the test program's allocator";

    // What a playing host sends: notes in both dialects, automation at sample offsets, a choke,
    // its transport; the sequencer plays and sends MIDI notes back. Built before counting.
    std::vector<std::unique_ptr<InputEvents>> blocks;
    // The CLAP notes climb from key 36 to 43 while the MIDI notes fall from 43 to 36, so each
    // dialect hits all eight keys. The cutoff moves from 200 to 14200 Hz and the tempo from 120 to
    // 127. Events are added in order of their offsets, as CLAP requires of the list.
    for (int b = 0; b < 8; ++b)
    {
        // Held by pointer, so an event list stays at its address while the vector grows; the
        // process call is given that address.
        auto in = std::make_unique<InputEvents>();
        if (b == 0)
            in->add (paramEvent (midiOut.id, 1.0));
        in->add (noteEvent (clapabi::kEventNoteOn, 10, 36 + b, 0.9));
        in->add (midiEvent (100, 0x90, (uint8_t) (43 - b), 100));
        in->add (paramEvent (cutoff.id, 200.0 + 2000.0 * b, 128));
        in->add (paramEvent (tempo.id, 120.0 + b, 256));
        // Key 40 was struck by the CLAP note of the block before, 36 + 4, so the choke arrives for
        // a note that has recently started.
        if (b == 5)
            in->add (noteEvent (clapabi::kEventNoteChoke, 300, 40, 0.0));
        in->add (midiEvent (400, 0x80, (uint8_t) (43 - b), 0));
        blocks.push_back (std::move (in));
    }
    auto ports = plugin.makePorts (frames);
    DiscardedOutput out;
    auto transport = transportAt (0.0, 124.0, true);
    auto run = [&] (int count) {
        for (int i = 0; i < count; ++i)
        {
            // The process structure is filled by hand on the stack from buffers that already
            // exist, so the test adds no allocations of its own to the count.
            clap_process_t p {};
            // In CLAP, -1 means that the host offers no steady sample counter.
            p.steady_time = -1;
            p.frames_count = frames;
            p.transport = &transport;
            p.audio_inputs = ports.inputs.data();
            p.audio_inputs_count = (uint32_t) ports.inputs.size();
            p.audio_outputs = ports.outputs.data();
            p.audio_outputs_count = (uint32_t) ports.outputs.size();
            // Walks through the eight prepared blocks in a circle and starts at the first one on
            // every run; the transport, in contrast, carries on from run to run.
            p.in_events = &blocks[(size_t) i % blocks.size()]->list;
            p.out_events = &out.list;
            plugin.plugin->process (plugin.plugin, &p);
            advance (transport, frames, rate);
        }
    };
    run (100); // warm up: the first hits of every track, wavetable requests

    // Counted, then checked once counting stopped (a failure message allocates).
    size_t allocations = 0, frees = 0;
    {
        const bxtest::AllocationCount count;
        // 400 blocks of 512 frames are about 4.3 s of audio, and each prepared block comes round
        // 50 times.
        run (400);
        // Reset is counted too, followed by more audio, so rebuilding state lazily after a reset
        // would show up as well.
        plugin.plugin->reset (plugin.plugin);
        run (100);
        allocations = count.allocations();
        frees = count.deallocations();
    }
    EXPECT_EQ (allocations, 0u);
    // Frees are checked separately: giving back memory taken during the warm-up would not raise
    // the allocation count, yet it does not belong in the audio call either.
    EXPECT_EQ (frees, 0u);
    EXPECT_GT (out.pushed, 0u) << "the sequencer's notes came back";
    // Together with the events above, this shows that the zero counts come from an instance that
    // was really playing.
    EXPECT_GT (ports.peak (0, 0, frames), 0.0f);
}

TEST_F (ClapHost, NotesInBothDialectsSoundFromTheirSampleOffset)
{
    struct Case
    {
        const char* name;
        bool midi;
        double velocity;
    };
    // A CLAP note-on with velocity 0 is still a note, unlike in MIDI, where it means note-off. The
    // third case therefore expects sound.
    for (const auto& c : { Case { "clap note", false, 1.0 }, Case { "midi note", true, 1.0 }, Case { "clap velocity 0", false, 0.0 } })
    {
        SCOPED_TRACE (c.name);
        // A fresh host and instance for every case.
        TestHost caseHost;
        Instance fresh (factory(), caseHost);
        ASSERT_TRUE (fresh.ready());
        ASSERT_TRUE (fresh.activate (48000.0, 1, 512));

        auto ports = fresh.makePorts (512);
        InputEvents in;
        OutputEvents out;
        // Settle with silence; no transport: the host runs free.
        for (int i = 0; i < 8; ++i)
            fresh.process (ports, 512, in, out, nullptr);
        // Silence has to be exact before the note is sent, otherwise the sound measured afterwards
        // could come from something else.
        EXPECT_EQ (ports.peak (0, 0, 512), 0.0f);

        if (c.midi)
            in.add (midiEvent (300, 0x90, 36, 127));
        else
            in.add (noteEvent (clapabi::kEventNoteOn, 300, 36, c.velocity));
        ASSERT_EQ (fresh.process (ports, 512, in, out, nullptr), clapabi::kProcessContinue);
        // The 300 frames ahead of the event must stay at zero; a note started at the block's
        // beginning would fail here.
        EXPECT_EQ (ports.peak (0, 0, 300), 0.0f);
        float after = ports.peak (0, 300, 512);
        in.clear();
        // Four more blocks, about 43 ms, give a quiet or slowly starting sound time to appear. The
        // list was cleared, so the note is not struck again.
        for (int i = 0; i < 4; ++i)
        {
            fresh.process (ports, 512, in, out, nullptr);
            after = std::max (after, ports.peak (0, 0, 512));
        }
        EXPECT_GT (after, 0.0f);
    }
}

TEST_F (ClapHost, NotesThatAddressNoSingleKeyOrAreMalformedStaySilent)
{
    ASSERT_TRUE (startActive (48000.0, 512));
    auto ports = plugin.makePorts (512);
    InputEvents in;
    OutputEvents out;
    // Each bad event has its own offset, 0 to 5, and most of them would play key 36 if their fault
    // were overlooked.
    in.add (noteEvent (clapabi::kEventNoteOn, 0, -1, 1.0));     // wildcard key
    in.add (noteEvent (clapabi::kEventNoteOn, 1, 36, 1.0, -1)); // wildcard channel
    in.add (noteEvent (clapabi::kEventNoteOn, 2, 200, 1.0));    // no such key
    in.add (midiEvent (3, 0x24, 0x90, 127));                    // data without a status byte
    // 0xa4 without its top bit is 0x24, which is 36. A parser that simply masked the byte would
    // play the kick instead of dropping the message.
    in.add (midiEvent (4, 0x90, 0xa4, 127));                    // data byte with the top bit set
    auto shortNote = noteEvent (clapabi::kEventNoteOn, 5, 36, 1.0);
    // 16 bytes is exactly the CLAP event header, so the key and velocity lie outside the declared
    // size and must not be used.
    shortNote.header.size = 16; // a header with no note behind it
    in.add (shortNote);
    float peak = 0.0f;
    // The events go in with the first block only; the five after it catch a voice that starts
    // late.
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_EQ (plugin.process (ports, 512, in, out, nullptr), clapabi::kProcessContinue);
        peak = std::max (peak, ports.peak (0, 0, 512));
        in.clear();
    }
    EXPECT_EQ (peak, 0.0f);
}

TEST_F (ClapHost, TrackOutputsCarryTheirTrackWhenRoutedThere)
{
    ASSERT_TRUE (startActive (48000.0, 256));
    auto ports = plugin.makePorts (256);
    InputEvents in;
    OutputEvents out;
    // Queued at the start of the block, ahead of the note at frame 10, so the routing is in place
    // before the first sample of the hit.
    in.add (paramEvent (plugin.paramNamed ("T1 Output").id, 1.0)); // "Individual"
    in.add (noteEvent (clapabi::kEventNoteOn, 10, 36, 1.0));
    std::vector<float> peaks (ports.outputs.size(), 0.0f);
    for (int i = 0; i < 20; ++i)
    {
        ports.poisonOutputs();
        plugin.process (ports, 256, in, out, nullptr);
        in.clear();
        ASSERT_TRUE (ports.allFinite (256));
        // Keeps the highest level of each port over all 20 blocks, so a brief leak into another
        // output is not lost when the buffers are overwritten.
        for (size_t port = 0; port < peaks.size(); ++port)
            peaks[port] = std::max (peaks[port], ports.peak (port, 0, 256));
    }
    EXPECT_GT (peaks[1], 0.0f); // "Track 1"
    EXPECT_EQ (peaks[0], 0.0f); // not on "Main"
    // The other track outputs must be exactly zero, not merely quiet.
    for (size_t port = 2; port < peaks.size(); ++port)
        EXPECT_EQ (peaks[port], 0.0f) << port;
}

TEST_F (ClapHost, HostTransportDrivesTheSequencerAndMayBeAbsent)
{
    ASSERT_TRUE (startActive (48000.0, 512));

    // No transport at all: the host runs free, and the processor copes.
    EXPECT_TRUE (std::isfinite (renderPeak (plugin, 48000.0, 512, 0.5, nullptr)));

    // A playing host transport plays the default project.
    const auto playing = transportAt (0.0, 120.0, true);
    // Two seconds at 120 BPM are four beats. No notes are sent, so the sound comes from the
    // sequencer.
    EXPECT_GT (renderPeak (plugin, 48000.0, 512, 2.0, &playing), 0.0f);

    // Stopped, then a transport event starts it inside the block: nothing before it.
    TestHost otherHost;
    // A new instance, because the first may still be ringing and the stopped transport is expected
    // to give complete silence.
    Instance fresh (factory(), otherHost);
    ASSERT_TRUE (fresh.ready());
    ASSERT_TRUE (fresh.activate (48000.0, 1, 512));
    const auto stopped = transportAt (0.0, 120.0, false);
    EXPECT_EQ (renderPeak (fresh, 48000.0, 512, 0.5, &stopped), 0.0f);

    auto ports = fresh.makePorts (512);
    InputEvents in;
    OutputEvents out;
    // The block itself says "stopped" while the event at frame 200 says "playing from beat 0". The
    // event has to win from its own sample on.
    in.add (transportAt (0.0, 120.0, true, 200));
    ASSERT_EQ (fresh.process (ports, 512, in, out, &stopped), clapabi::kProcessContinue);
    EXPECT_EQ (ports.peak (0, 0, 200), 0.0f);
    EXPECT_GT (ports.peak (0, 200, 512), 0.0f); // the song's first hit lands on the event's sample
}

TEST_F (ClapHost, ParameterEventsApplyAtTheirSample)
{
    ASSERT_TRUE (startActive (48000.0, 512));
    auto ports = plugin.makePorts (512);
    InputEvents in;
    OutputEvents out;
    // A kick on "Main", moved to its own output from sample 300 on.
    in.add (noteEvent (clapabi::kEventNoteOn, 0, 36, 1.0));
    // The note is already sounding when this takes effect, so the change has to move a running
    // voice and not just later hits. The block is split at 300: "Main" carries the start, "Track
    // 1" the rest.
    in.add (paramEvent (plugin.paramNamed ("T1 Output").id, 1.0, 300));
    ASSERT_EQ (plugin.process (ports, 512, in, out, nullptr), clapabi::kProcessContinue);
    EXPECT_GT (ports.peak (0, 0, 300), 0.0f);
    EXPECT_EQ (ports.peak (1, 0, 300), 0.0f);
    EXPECT_GT (ports.peak (1, 300, 512), 0.0f);
    // A value that came from the host is not reported back to it, here as in a flush.
    EXPECT_TRUE (out.events.empty());
}

// The main output, left then right per block, of `idleBlocks` blocks with the host stopped at
// beat 0 and then `seconds` of it playing from there.
std::vector<float> bounce (Instance& plugin, int idleBlocks, double seconds)
{
    constexpr double rate = 48000.0;
    constexpr uint32_t frames = 512;
    auto ports = plugin.makePorts (frames);
    InputEvents none;
    OutputEvents out;
    auto transport = transportAt (0.0, 120.0, false);
    // The stopped transport is not advanced, so the idle blocks pass time for the plug-in while
    // the song stays at beat 0.
    for (int b = 0; b < idleBlocks; ++b)
        plugin.process (ports, frames, none, out, &transport);
    transport = transportAt (0.0, 120.0, true);
    std::vector<float> rendered;
    // Rounded down to whole blocks: 6 s give 562.5, so 562 blocks of 512 frames are rendered,
    // which makes 575488 samples for a stereo output.
    for (int b = 0; b < (int) (seconds * rate / frames); ++b)
    {
        plugin.process (ports, frames, none, out, &transport);
        advance (transport, frames, rate);
        // Only port 0, the main output, is kept, one whole channel after the other within each
        // block. That order is enough for comparing two bounces with each other.
        for (const auto& channel : ports.outputData[0])
            rendered.insert (rendered.end(), channel.begin(), channel.end());
        out.clear();
    }
    return rendered;
}

TEST_F (ClapHost, OfflineBouncesRepeatAndRealtimeComesBack)
{
    TestHost hostA, hostB;
    Instance a (factory(), hostA), b (factory(), hostB);
    ASSERT_TRUE (a.ready() && b.ready());
    const auto* renderA = static_cast<const clap_plugin_render_t*> (a.plugin->get_extension (a.plugin, clapabi::kExtRender));
    const auto* renderB = static_cast<const clap_plugin_render_t*> (b.plugin->get_extension (b.plugin, clapabi::kExtRender));
    ASSERT_NE (renderA, nullptr);
    ASSERT_NE (renderB, nullptr);
    EXPECT_FALSE (renderA->has_hard_realtime_requirement (a.plugin));
    // CLAP defines 0 for realtime and 1 for offline; any other mode has to be refused.
    EXPECT_FALSE (renderA->set (a.plugin, 2)) << "no such mode";

    // Two instances bouncing, one of them idle for 1.5 s first: the same samples.
    ASSERT_TRUE (renderA->set (a.plugin, clapabi::kRenderOffline));
    ASSERT_TRUE (renderB->set (b.plugin, clapabi::kRenderOffline));
    ASSERT_TRUE (a.activate (48000.0, 1, 512));
    ASSERT_TRUE (b.activate (48000.0, 1, 512));
    const auto reference = bounce (a, 0, 6.0);
    // Makes sure the reference contains audible material, since two silent bounces would match as
    // well.
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);
    // 141 idle blocks of 512 frames are 1.504 s. Anything that runs on while the song stands still
    // must be put back when the offline bounce starts, or the samples would differ.
    EXPECT_TRUE (bounce (b, 141, 6.0) == reference);

    // Back in real time, an instance carries on from what ran before instead of starting afresh.
    ASSERT_TRUE (renderB->set (b.plugin, clapabi::kRenderRealtime));
    const auto live = bounce (b, 141, 6.0);
    // With the lengths equal, the inequality below can only come from the samples.
    ASSERT_EQ (live.size(), reference.size());
    EXPECT_GT (*std::max_element (live.begin(), live.end()), 0.01f);
    EXPECT_FALSE (live == reference);
    // And offline once more: the bounce repeats again.
    ASSERT_TRUE (renderB->set (b.plugin, clapabi::kRenderOffline));
    // A different idle length, 20 blocks, after a realtime run: neither may leave a trace in the
    // offline result.
    EXPECT_TRUE (bounce (b, 20, 6.0) == reference);
}

// State -----------------------------------------------------------------------------------------

TEST_F (ClapHost, StateRoundTripIsByteIdenticalThroughPartialStreams)
{
    TestHost hostA;
    Instance a (factory(), hostA);
    ASSERT_TRUE (a.ready());
    InputEvents in;
    OutputEvents out;
    // A continuous value, a choice and a lower bound are changed, so the saved state holds more
    // than defaults.
    in.add (paramEvent (a.paramNamed ("Tempo").id, 97.0));
    in.add (paramEvent (a.paramNamed ("T1 Output").id, 2.0));
    in.add (paramEvent (a.paramNamed ("T3 Pitch").id, a.paramNamed ("T3 Pitch").min_value));
    a.flush (in, out);

    const auto whole = a.save();
    ASSERT_FALSE (whole.empty());
    // A stream may take fewer bytes than it is offered, so saving has to continue from where the
    // last write ended until everything is out.
    EXPECT_EQ (a.save (7), whole); // a host taking seven bytes per call gets the same state

    TestHost hostB;
    Instance b (factory(), hostB);
    ASSERT_TRUE (b.ready());
    // Reading in pieces of five bytes: a short read is not the end of the state, only a read of
    // zero is.
    ASSERT_TRUE (b.load (whole, 5));
    // The values changed without the host's doing, so it has to be told to read them again.
    EXPECT_NE (hostB.rescanCalls, 0);
    EXPECT_NE (hostB.rescanFlags & clapabi::kParamRescanValues, 0u);
    const auto infosA = a.paramInfos();
    for (const auto& info : infosA)
        EXPECT_NEAR (b.value (info.id), a.value (info.id), 1e-6 * (info.max_value - info.min_value)) << info.name;
    // Saving what was loaded gives the same bytes, so hosts that compare states see no change
    // where there is none.
    EXPECT_EQ (b.save(), whole);

    // Loading the same state again is a success too, and still byte-identical.
    ASSERT_TRUE (b.load (whole));
    EXPECT_EQ (b.save(), whole);

    // While active and processing as well.
    ASSERT_TRUE (b.activate (48000.0, 1, 256));
    auto ports = b.makePorts (256);
    InputEvents none;
    b.process (ports, 256, none, out, nullptr);
    // Loaded between two process calls on an active instance; the next block must still come out
    // finite.
    ASSERT_TRUE (b.load (whole));
    b.process (ports, 256, none, out, nullptr);
    EXPECT_TRUE (ports.allFinite (256));
}

TEST_F (ClapHost, DamagedOrHostileStatesAreRefusedAndChangeNothing)
{
    ASSERT_TRUE (start());
    InputEvents in;
    OutputEvents out;
    // Puts a chosen tempo into the state, so the saved bytes hold something that a half-applied
    // load could overwrite.
    in.add (paramEvent (plugin.paramNamed ("Tempo").id, 101.0));
    plugin.flush (in, out);
    const auto good = plugin.save();
    ASSERT_FALSE (good.empty());

    // The fixed seed gives the same bytes on every run, so a failing case can be repeated.
    std::mt19937 random (1234);
    auto noise = [&random] (size_t n) {
        std::vector<unsigned char> bytes (n);
        for (auto& b : bytes)
            b = (unsigned char) random();
        return bytes;
    };

    struct Case
    {
        std::string name;
        std::vector<unsigned char> bytes;
    };
    // The two cut-off states begin exactly like a good one, so the damage shows only at the end.
    // They must be rejected as a whole, before any value is applied.
    std::vector<Case> cases {
        { "empty", {} },
        { "one byte", noise (1) },
        { "random 16", noise (16) },
        { "random 1000", noise (1000) },
        { "random 100000", noise (100000) },
        { "first half", std::vector<unsigned char> (good.begin(), good.begin() + (long) good.size() / 2) },
        { "all but the last byte", std::vector<unsigned char> (good.begin(), good.end() - 1) },
    };
    // XOR with a non-zero constant changes every byte it touches, so the first eight are certain
    // to be wrong while the rest stays intact.
    auto foreignHeader = good;
    for (size_t i = 0; i < 8 && i < foreignHeader.size(); ++i)
        foreignHeader[i] ^= 0x5a;
    cases.push_back ({ "damaged header", foreignHeader });

    // Counting starts afresh here, because the check further down expects that none of the refused
    // loads asked the host for a rescan.
    host.rescanCalls = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (plugin.load (c.bytes));
        // Checked after each case, so a load that changed something before it failed is pinned to
        // the state that caused it.
        EXPECT_EQ (plugin.save(), good);
    }

    // Streams that fail, lie or never end.
    {
        // Some good data arrives first, then the stream reports an error. What was read so far
        // must be thrown away, not treated as a short state.
        ReadStream failing (good);
        failing.chunk = 100;
        failing.failAfter = 300;
        EXPECT_FALSE (plugin.state->load (plugin.plugin, &failing.stream));
    }
    {
        // The stream claims more bytes than it was asked for; using that count as it stands would
        // run past the read buffer.
        ReadStream lying (good);
        lying.overreport = true;
        EXPECT_FALSE (plugin.state->load (plugin.plugin, &lying.stream));
    }
    {
        // Never reports the end, so only a size limit in the plug-in can stop the loop.
        ReadStream endless;
        endless.endless = true;
        EXPECT_FALSE (plugin.state->load (plugin.plugin, &endless.stream));
        EXPECT_LE (endless.totalRead, 65u * 1024u * 1024u); // refused at the size limit, not read forever
    }
    EXPECT_EQ (plugin.save(), good);
    EXPECT_EQ (host.rescanCalls, 0);

    // -1 is an error and 0 means that nothing was taken. Saving has to give up on both; trying
    // again after 0 could go on forever.
    for (const int64_t failure : { int64_t (-1), int64_t (0) })
    {
        WriteStream broken;
        broken.failWith = failure;
        EXPECT_FALSE (plugin.state->save (plugin.plugin, &broken.stream)) << failure;
    }
}

// Message loop and lifecycle ------------------------------------------------------------------

TEST_F (ClapHost, HostTimerAndFdCallbacksRunTheMessageLoopAndTheProcessorTimer)
{
    ASSERT_TRUE (start());
    ASSERT_NE (plugin.timer, nullptr);
    ASSERT_NE (plugin.fd, nullptr);
    ASSERT_EQ (host.timers.size(), 1u);
    EXPECT_GT (host.timers[0].periodMs, 0u);
    // At most 33 ms between calls, so the host runs the message loop about 30 times a second or
    // more.
    EXPECT_LE (host.timers[0].periodMs, 33u);
    ASSERT_FALSE (host.fds.empty());
    for (const auto& [fd, flags] : host.fds)
        EXPECT_EQ (flags, clapabi::kFdRead) << fd;

    // Polls with no waiting time and gives the first descriptor with something to read, or -1 if
    // there is none or poll fails. It reads nothing itself, so asking twice in a row finds the
    // same pending message.
    auto readableFd = [this] {
        std::vector<pollfd> polled;
        for (const auto& entry : host.fds)
            polled.push_back ({ entry.first, POLLIN, 0 });
        if (::poll (polled.data(), (nfds_t) polled.size(), 0) <= 0)
            return -1;
        for (const auto& p : polled)
            if ((p.revents & POLLIN) != 0)
                return p.fd;
        return -1;
    };

    // Posted messages wait for the host: no thread of the plug-in's own dispatches them.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_GE (readableFd(), 0);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    // Still readable after another pause, although nobody called the plug-in: the message is
    // waiting for the host.
    EXPECT_GE (readableFd(), 0);

    // Driven from the host's callbacks, timer messages keep arriving; JUCE posts the next one only
    // after the previous was dispatched. Far more than the parameter state's own slow timer
    // could post in a second: the processor's housekeeping timer is running.
    // Only an arrival after the previous one was drained counts.
    int deliveries = 0;
    // A descriptor that stays readable after a callback is the same backlog, not a new arrival, so
    // only a change from drained to readable is counted.
    bool drained = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    while (std::chrono::steady_clock::now() < end)
    {
        const int fd = readableFd();
        if (fd >= 0)
        {
            if (drained)
                ++deliveries;
            // Alternates between the two ways in: the first arrival goes through on_fd, the second
            // through on_timer, and so on. Each of them has to dispatch messages.
            if (deliveries % 2 == 0)
                plugin.timer->on_timer (plugin.plugin, host.timers[0].id);
            else
                plugin.fd->on_fd (plugin.plugin, fd, clapabi::kFdRead);
            drained = readableFd() < 0;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    EXPECT_GE (deliveries, 15);

    // A timer id that is not the plug-in's changes nothing and does not crash.
    plugin.timer->on_timer (plugin.plugin, host.timers[0].id + 100);

    // Destroyed by hand so that the host's lists can be looked at afterwards. A timer or
    // descriptor left registered would make a host call into an instance that is gone.
    plugin.destroy();
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
}

TEST_F (ClapHost, RunsWithAHostThatOffersNoExtensions)
{
    // Switched off before the instance starts, since that is when a plug-in looks up what its host
    // offers.
    host.offerParams = host.offerState = host.offerLatency = host.offerTimers = host.offerFds = false;
    ASSERT_TRUE (startActive (44100.0, 1024));
    auto ports = plugin.makePorts (1024);
    InputEvents in;
    OutputEvents out;
    in.add (noteEvent (clapabi::kEventNoteOn, 0, 36, 1.0));
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ (plugin.process (ports, 1024, in, out, nullptr), clapabi::kProcessContinue);
        in.clear();
    }
    // Without host timers the plug-in asks for main-thread callbacks to run its message loop.
    EXPECT_GT (host.callbackRequests, 0);
    // Plays the host's part: it answers the request with the callback that was asked for.
    plugin.plugin->on_main_thread (plugin.plugin);
    const auto state = plugin.save();
    EXPECT_FALSE (state.empty());
    EXPECT_TRUE (plugin.load (state));
}

TEST_F (ClapHost, InstancesComeAndGoIndependently)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        // The hosts are declared before the instances and so are destroyed after them, even when
        // an ASSERT leaves the loop body early.
        TestHost hostA, hostB;
        auto a = std::make_unique<Instance> (factory(), hostA);
        auto b = std::make_unique<Instance> (factory(), hostB);
        ASSERT_TRUE (a->ready() && b->ready());
        ASSERT_TRUE (a->activate (48000.0, 1, 128));
        // The two instances run at different rates at the same time, so neither may keep its rate
        // in shared data.
        ASSERT_TRUE (b->activate (96000.0, 1, 128));
        auto ports = a->makePorts (128);
        InputEvents in;
        OutputEvents out;
        in.add (noteEvent (clapabi::kEventNoteOn, 0, 37, 1.0));
        EXPECT_EQ (a->process (ports, 128, in, out, nullptr), clapabi::kProcessContinue);
        a.reset(); // the other instance keeps running
        // The buffers and the event list belong to the test, not to the destroyed instance, so
        // they can be used again; the note is still queued and goes to this instance too.
        EXPECT_EQ (b->process (ports, 128, in, out, nullptr), clapabi::kProcessContinue);
        EXPECT_TRUE (ports.allFinite (128));
        b->deactivate();
        b.reset();
    }

    // A host that destroys an active instance without deactivating it first.
    Instance careless (factory(), host);
    ASSERT_TRUE (careless.ready());
    // Calls the C interface directly, so the wrapper's own tidy shutdown does not step in between
    // activate and destroy.
    ASSERT_TRUE (careless.plugin->activate (careless.plugin, 48000.0, 1, 64));
    careless.plugin->destroy (careless.plugin);
    // The plug-in has been freed, so the wrapper must forget it, or its clean-up would use the
    // pointer again.
    careless.plugin = nullptr;
}
