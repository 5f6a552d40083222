// What the common plug-in validators check, run against the built "Kelvane Drums.clap" through
// the test host: plug-in info, state reproducibility, automation while playing, every common
// sample rate and block size, the ports, notes for every track, and reactivation. Every block
// rendered is checked for samples that are not finite or are subnormal.

#include "tests/clap/ClapTestHost.h"
#include "tests/support/Display.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>

using namespace clapt;

namespace
{
// Adds nothing to PluginTest but the suite's name. As every TEST_F gets its own fixture, a test
// may leave the plug-in active or its values changed without affecting the next.
class ClapConformance : public PluginTest
{
};

// Empty when the two states are the same bytes; otherwise where they part, which says more than
// a dump of 90 kB.
std::string difference (const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a == b)
        return {};
    // The form with four iterators stops at the end of the shorter state. If one is a prefix of
    // the other, the byte reported is the shorter one's length, and the sizes explain the rest.
    const auto parted = std::mismatch (a.begin(), a.end(), b.begin(), b.end());
    return "sizes " + std::to_string (a.size()) + " and " + std::to_string (b.size()) + ", first difference at byte "
           + std::to_string (parted.first - a.begin());
}

// Decides both how a random value is drawn and whether it must come back exactly.
bool isStepped (const clap_param_info_t& info) { return (info.flags & clapabi::kParamIsStepped) != 0; }

// A plain value anywhere in the parameter's range; whole for stepped parameters.
double randomValue (const clap_param_info_t& info, std::mt19937& random)
{
    // The integer distribution includes both ends, so the first and last steps can be drawn too.
    // The real one below treats the maximum as an open end.
    if (isStepped (info))
        return (double) std::uniform_int_distribution<int> ((int) info.min_value, (int) info.max_value) (random);
    return std::uniform_real_distribution<double> (info.min_value, info.max_value) (random);
}

// Tolerance of a value that went through the processor's float parameters.
double tolerance (const clap_param_info_t& info) { return isStepped (info) ? 0.0 : 2e-6 * (info.max_value - info.min_value); }

// Sets every parameter to a random value through flush and returns the values set.
std::vector<double> setRandomValues (Instance& plugin, const std::vector<clap_param_info_t>& infos, std::mt19937& random)
{
    // Values are stored in the order of infos, which lets expectValues pair them by index. With
    // the same seed and parameter list the same values are drawn again.
    std::vector<double> values;
    InputEvents in;
    for (const auto& info : infos)
    {
        values.push_back (randomValue (info, random));
        in.add (paramEvent (info.id, values.back()));
    }
    OutputEvents out;
    // One flush carries the whole set. CLAP does not allow a flush while process runs, so callers
    // must not have an audio thread going on this instance.
    plugin.flush (in, out);
    return values;
}

void expectValues (const Instance& plugin, const std::vector<clap_param_info_t>& infos, const std::vector<double>& values)
{
    // The tolerance is zero for stepped parameters, so these must match exactly. For a continuous
    // one with a range of 100 it is 0.0002, enough for the rounding of a float.
    for (size_t i = 0; i < infos.size(); ++i)
        EXPECT_NEAR (plugin.value (infos[i].id), values[i], tolerance (infos[i])) << infos[i].name;
}

// A hit on every track (keys 36..43) at `time`, as CLAP notes or as MIDI.
void addHitsOnEveryTrack (InputEvents& in, uint32_t time, bool midi)
{
    // Key 36 plays track 1 and key 43 track 8. Both forms hit about equally hard: MIDI velocity
    // 110 of 127 is roughly 0.87, next to 0.85 for the CLAP note.
    for (int key = 36; key < 44; ++key)
    {
        if (midi)
            in.add (midiEvent (time, 0x90, (uint8_t) key, 110));
        else
            in.add (noteEvent (clapabi::kEventNoteOn, time, key, 0.85));
    }
}

// Input carrying what a broken host or driver might pass, between ordinary samples.
void fillInputWithHostileSamples (AudioPorts& ports)
{
    // Besides NaN, the infinities and a huge finite value, 1.0e-41 and -1.0e-39 are subnormal,
    // being below the smallest normal float of about 1.2e-38. The pattern repeats every eight
    // samples, so even a short block holds each kind.
    const float samples[] = { std::nanf (""), 0.5f, INFINITY, -0.25f, -INFINITY, 1.0e-41f, 1.0e30f, -1.0e-39f };
    for (auto& port : ports.inputData)
        for (auto& channel : port)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = samples[i % std::size (samples)];
}

// What render found over the whole stretch. The peaks are maxima over the blocks rendered, and an
// empty fault means that none of them was bad.
struct Rendered
{
    float peak = 0.0f;         // of "Main"
    float trackOutPeak = 0.0f; // of the eight track outputs
    std::string fault;         // the first bad block, if any
};

// Renders `seconds` in host blocks of `frames`, with `first` as the first block's events and the
// transport (if any) moving on, checking the status and every output sample of every block.
Rendered render (Instance& plugin, AudioPorts& ports, double rate, uint32_t frames, double seconds, const InputEvents& first,
                 clap_event_transport_t* transport)
{
    Rendered result;
    OutputEvents out;
    InputEvents none;
    // Rounded up, and at least one block. 0.1 s at 48000 Hz in blocks of 480 gives 10 blocks,
    // while 0 seconds gives exactly one, which the threaded state test uses to render block by
    // block.
    const auto blocks = std::max<int64_t> (1, (int64_t) std::ceil (seconds * rate / frames));
    // Stops after the first bad block, so the fault names where the trouble began and later blocks
    // cannot overwrite it.
    for (int64_t b = 0; b < blocks && result.fault.empty(); ++b)
    {
        // Done before every block, so that a sample the plug-in fails to write is not mistaken for
        // output left from the block before.
        ports.poisonOutputs();
        const auto status = plugin.process (ports, frames, b == 0 ? first : none, out, transport);
        // After a failed call the output means nothing, so the status is reported in place of a
        // sample fault.
        if (status != clapabi::kProcessContinue)
            result.fault = "status " + std::to_string (status);
        else
            result.fault = ports.faultIn (frames);
        if (! result.fault.empty())
            result.fault += " in block " + std::to_string (b);
        // The two numbers after the port are a range of frames, here the whole block. Port 0 is
        // "Main" and the ports from 1 on belong to the tracks.
        result.peak = std::max (result.peak, ports.peak (0, 0, frames));
        for (size_t port = 1; port < ports.outputs.size(); ++port)
            result.trackOutPeak = std::max (result.trackOutPeak, ports.peak (port, 0, frames));
        // Moved on after the block, so that the next one starts where this one ended. The caller's
        // transport is changed in place and can go on into another render.
        if (transport != nullptr)
            advance (*transport, frames, rate);
        out.clear();
    }
    return result;
}
} // namespace

// Plug-in info ----------------------------------------------------------------------------------

TEST_F (ClapConformance, InfoIsConsistentAndStaysFixedWhileActive)
{
    // Read from the factory before an instance exists, then compared by address with the one the
    // instance points to.
    const auto* descriptor = factory()->get_plugin_descriptor (factory(), 0);
    ASSERT_NE (descriptor, nullptr);
    ASSERT_NE (descriptor->features, nullptr);
    std::set<std::string> features;
    // Hosts sort plug-ins by these main categories, so exactly one of them may be present. Other
    // features may be listed freely, as long as none appears twice.
    int mainCategories = 0;
    for (auto* f = descriptor->features; *f != nullptr; ++f)
    {
        EXPECT_TRUE (features.insert (*f).second) << "duplicate feature " << *f;
        for (const char* category : { "instrument", "audio-effect", "note-effect", "note-detector", "analyzer" })
            mainCategories += std::strcmp (*f, category) == 0 ? 1 : 0;
    }
    EXPECT_EQ (mainCategories, 1);

    ASSERT_TRUE (start());
    const auto* p = plugin.plugin;
    EXPECT_EQ (p->desc, descriptor);
    // Asked twice on purpose: a host may keep the pointer, so a second query has to give the same
    // one.
    for (const char* id : { "clap.params", "clap.state", "clap.audio-ports", "clap.note-ports" })
        EXPECT_EQ (p->get_extension (p, id), p->get_extension (p, id)) << id;
    // One audio-port configuration: the one the audio-ports extension reports.
    EXPECT_EQ (p->get_extension (p, "clap.audio-ports-config"), nullptr);

    // Turns all that a host may cache into lines of text, so that one vector comparison covers it
    // and a failure prints the line that changed. std::to_string keeps six decimals, so smaller
    // differences in ranges or defaults would not show.
    auto describe = [this] {
        std::vector<std::string> lines;
        for (const auto& info : plugin.paramInfos())
            lines.push_back (std::to_string (info.id) + " " + info.name + " " + info.module + " "
                             + std::to_string (info.flags) + " " + std::to_string (info.min_value) + " "
                             + std::to_string (info.max_value) + " " + std::to_string (info.default_value));
        for (const bool isInput : { true, false })
            for (uint32_t i = 0; i < plugin.audioPorts->count (plugin.plugin, isInput); ++i)
            {
                clap_audio_port_info_t info {};
                plugin.audioPorts->get (plugin.plugin, i, isInput, &info);
                lines.push_back (std::to_string (info.id) + " " + info.name + " " + std::to_string (info.flags) + " "
                                 + std::to_string (info.channel_count) + " " + (info.port_type != nullptr ? info.port_type : "-"));
            }
        lines.push_back (std::to_string (plugin.latency->get (plugin.plugin)));
        return lines;
    };

    // The baseline, taken before activation. It is compared with the same description while active
    // and again after deactivation.
    const auto inactive = describe();
    std::set<std::string> names;
    for (const auto& info : plugin.paramInfos())
    {
        EXPECT_TRUE (names.insert (info.name).second) << "two parameters named " << info.name;
        EXPECT_EQ (info.cookie, nullptr);
    }

    // Per direction: unique port ids, and only port 0 is main.
    for (const bool isInput : { true, false })
    {
        // Declared inside the loop because ids need to be unique only within one direction; an
        // input and an output may share one.
        std::set<clap_id> ids;
        const uint32_t count = plugin.audioPorts->count (p, isInput);
        for (uint32_t i = 0; i < count; ++i)
        {
            clap_audio_port_info_t info {};
            ASSERT_TRUE (plugin.audioPorts->get (p, i, isInput, &info));
            EXPECT_TRUE (ids.insert (info.id).second);
            // Written as an equality, this checks both ways: port 0 has the main flag, and later
            // ports must not.
            EXPECT_EQ ((info.flags & clapabi::kAudioPortIsMain) != 0, i == 0);
            EXPECT_GT (info.channel_count, 0u);
        }
        clap_note_port_info_t notes {};
        for (uint32_t i = 0; i < plugin.notePorts->count (p, isInput); ++i)
        {
            ASSERT_TRUE (plugin.notePorts->get (p, i, isInput, &notes));
            // Dialects are bit flags. The preferred one must be among those supported, or a host
            // would pick a dialect the port does not accept.
            EXPECT_NE (notes.supported_dialects & notes.preferred_dialect, 0u);
        }
    }

    ASSERT_TRUE (plugin.activate (48000.0, 1, 512));
    EXPECT_EQ (describe(), inactive);
    plugin.deactivate();
    EXPECT_EQ (describe(), inactive);
}

// State -----------------------------------------------------------------------------------------

TEST_F (ClapConformance, StateReproducesByteForByteAfterRandomValues)
{
    // Three instances take the same values by different routes: a through flush, b through a state
    // load, c through events in a block. Byte-equal states then show that the route leaves no
    // trace.
    TestHost hostA, hostB, hostC;
    Instance a (factory(), hostA), b (factory(), hostB), c (factory(), hostC);
    ASSERT_TRUE (a.ready() && b.ready() && c.ready());
    const auto infos = a.paramInfos();
    // b has not been touched yet, so this is the state of a fresh instance. It is loaded into a at
    // the end.
    const auto defaults = b.save();
    ASSERT_FALSE (defaults.empty());

    // A fixed seed makes a failing round repeatable.
    std::mt19937 random (20240611);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto values = setRandomValues (a, infos, random);
        expectValues (a, infos, values);
        const auto state = a.save();
        ASSERT_FALSE (state.empty());
        // Two saves in a row must match, otherwise the comparisons with b and c below would say
        // nothing.
        EXPECT_EQ (difference (a.save(), state), ""); // saving changes nothing

        ASSERT_TRUE (b.load (state));
        expectValues (b, infos, values);
        EXPECT_EQ (difference (b.save(), state), "");

        // The same values arriving as events while processing give the same state as a flush.
        ASSERT_TRUE (c.activate (48000.0, 1, 256));
        // c still holds the values of the previous round. That does no harm, because the events
        // below overwrite every parameter.
        auto ports = c.makePorts (256);
        InputEvents in;
        OutputEvents out;
        // Spreads the changes over the block: parameter 5 changes at sample 5. The modulo keeps
        // each time inside the 256 frames.
        for (size_t i = 0; i < infos.size(); ++i)
            in.add (paramEvent (infos[i].id, values[i], (uint32_t) (i % 256)));
        ASSERT_EQ (c.process (ports, 256, in, out, nullptr), clapabi::kProcessContinue);
        EXPECT_EQ (ports.faultIn (256), "");
        // Also needed for the next round, which activates c again.
        c.deactivate();
        EXPECT_EQ (difference (c.save(), state), "");
    }

    // Back to the defaults: every value is the default again, and the state is a fresh one's.
    ASSERT_TRUE (a.load (defaults));
    // Both checks matter: the values show what the host sees, and the state comparison below also
    // covers whatever else is saved.
    for (const auto& info : infos)
        EXPECT_NEAR (a.value (info.id), info.default_value, tolerance (info)) << info.name;
    EXPECT_EQ (difference (a.save(), defaults), "");
}

TEST_F (ClapConformance, StateLoadsFromAnotherThreadWhileProcessingAndTheLoopRuns)
{
    // The fixture's plugin is the one put under load. The second instance only prepares states, so
    // making them does not disturb it.
    ASSERT_TRUE (start());
    TestHost otherHost;
    Instance source (factory(), otherHost);
    ASSERT_TRUE (source.ready());
    const auto infos = source.paramInfos();
    std::mt19937 random (77);
    // Two different states, so that each load after the first really changes values instead of
    // setting them to what they already are.
    std::vector<std::vector<unsigned char>> states;
    for (int i = 0; i < 2; ++i)
    {
        setRandomValues (source, infos, random);
        states.push_back (source.save());
        ASSERT_FALSE (states.back().empty());
    }

    ASSERT_TRUE (plugin.activate (48000.0, 1, 256));
    // Only this flag is shared while the threads run, hence atomic. audioFault and blocks belong
    // to the audio thread, and the test reads them after joining it.
    std::atomic<bool> stop { false };
    std::string audioFault;
    int64_t blocks = 0;
    std::thread audio ([&] {
        auto ports = plugin.makePorts (256);
        InputEvents none;
        auto transport = transportAt (0.0, 128.0, true);
        // With 0 seconds, render processes one block per call, so the stop flag is looked at
        // between blocks. A fault ends the loop early and stays in audioFault.
        while (! stop.load() && audioFault.empty())
        {
            const auto rendered = render (plugin, ports, 48000.0, 256, 0.0, none, &transport);
            audioFault = rendered.fault;
            ++blocks;
        }
    });

    int loaded = 0;
    std::thread loader ([&] {
        // The states alternate and the last load, i = 19, takes states[1]. That is why the final
        // state is compared with that one.
        for (int i = 0; i < 20; ++i)
            loaded += plugin.load (states[(size_t) i % 2]) ? 1 : 0;
        stop.store (true);
    });

    // The host's main thread keeps running the plug-in's message loop meanwhile.
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    // The time limit only ends this loop, in case the loader needs the message loop and never
    // finishes; the join after it still waits for the loader.
    while (! stop.load() && std::chrono::steady_clock::now() < give)
    {
        // at() throws if the plug-in has registered no timer, so this also relies on one having
        // been registered by the time start() returned.
        plugin.timer->on_timer (plugin.plugin, host.timers.at (0).id);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    // The loader is joined first, so that the audio thread is told to stop only after the last
    // load. The joins also make it valid to read loaded, audioFault and blocks without atomics.
    loader.join();
    stop.store (true);
    audio.join();

    EXPECT_EQ (loaded, 20);
    EXPECT_EQ (audioFault, "");
    EXPECT_GT (blocks, 0);
    EXPECT_EQ (difference (plugin.save(), states[1]), "");
    // One more turn of the loop after the threads are gone: work the plug-in put off to the main
    // thread must not alter the loaded state.
    plugin.timer->on_timer (plugin.plugin, host.timers.at (0).id);
    EXPECT_EQ (difference (plugin.save(), states[1]), "");
}

// Automation ------------------------------------------------------------------------------------

TEST_F (ClapConformance, RandomAutomationOfUpToTenParametersEvery32SamplesWhilePlaying)
{
    ASSERT_TRUE (start());
    const auto infos = plugin.paramInfos();
    constexpr double rate = 44100.0;
    constexpr uint32_t frames = 512;
    ASSERT_TRUE (plugin.activate (rate, 1, frames));

    // A fixed seed, so that a fault in some block can be brought back by running the test again.
    std::mt19937 random (4321);
    auto ports = plugin.makePorts (frames);
    fillInputWithHostileSamples (ports); // parameters may route the input anywhere
    InputEvents in;
    OutputEvents out;
    auto transport = transportAt (0.0, 126.0, true);
    float peak = 0.0f;
    // 20 seconds at 44100 Hz in blocks of 512 come to 1722 whole blocks.
    const int blocks = (int) (20.0 * rate / frames);
    for (int b = 0; b < blocks; ++b)
    {
        in.clear();
        // A hit every eighth block is one about every 93 ms, on a random track. It is added first,
        // at time 0, so the events stay in time order as CLAP requires.
        if (b % 8 == 0)
            in.add (noteEvent (clapabi::kEventNoteOn, 0, 36 + (int) (random() % 8), 1.0));
        // Sixteen points per block, from sample 0 to 480, so most changes fall inside a block and
        // not at its edge.
        for (uint32_t time = 0; time < frames; time += 32)
        {
            // Up to ten parameters, any of them: models, routings and effects change mid-hit.
            const auto count = 1 + random() % 10;
            // Nothing stops the same parameter from being picked twice for one sample, so repeated
            // values at the same time are exercised as well.
            for (size_t k = 0; k < count; ++k)
            {
                const auto& info = infos[random() % infos.size()];
                in.add (paramEvent (info.id, randomValue (info, random), time));
            }
        }
        ports.poisonOutputs();
        ASSERT_EQ (plugin.process (ports, frames, in, out, &transport), clapabi::kProcessContinue) << "block " << b;
        ASSERT_EQ (ports.faultIn (frames), "") << "block " << b;
        peak = std::max (peak, ports.peak (0, 0, frames));
        advance (transport, frames, rate);
    }
    // Silence would pass the sample checks, so something must have been heard for the run to
    // count.
    EXPECT_GT (peak, 0.0f);
    // The host's own automation never comes back as the plug-in's edits.
    EXPECT_EQ (out.countOfType (clapabi::kEventParamValue), 0u);
    // out is not cleared in the loop, so these counts cover the whole run and not just its last
    // block.
    EXPECT_EQ (out.countOfType (clapabi::kEventParamGestureBegin), 0u);
    plugin.deactivate();
}

// Sample rates and block sizes ------------------------------------------------------------------

TEST_F (ClapConformance, PlaysAtEveryCommonRateAndBlockSize)
{
    ASSERT_TRUE (start());

    // maxFrames goes to activate, while frames is the length of the blocks then processed. They
    // differ only in the last row.
    struct Blocks
    {
        uint32_t maxFrames, frames;
    };
    // Hosts may activate with any maximum, which the adapter caps at what it prepares and splits
    // longer blocks. The last row processes blocks longer than the activation allowed: the ABI
    // forbids hosts to, and the adapter splits them rather than overrun what it prepared.
    // clang-format off
    const Blocks table[] = { { 1, 1 },       { 7, 7 },       { 64, 64 },       { 512, 512 },
                             { 1024, 1024 }, { 4096, 4096 }, { 32768, 32768 }, { 64, 4096 } };
    // clang-format on
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        // Five rates by eight rows make 40 activations of the same instance, each rendered and
        // then deactivated.
        for (const auto& blocks : table)
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blocks.frames) + " (max "
                          + std::to_string (blocks.maxFrames) + ")");
            ASSERT_TRUE (plugin.activate (rate, 1, blocks.maxFrames));
            auto ports = plugin.makePorts (blocks.frames);
            InputEvents in;
            addHitsOnEveryTrack (in, 0, false);
            auto transport = transportAt (0.0, 120.0, true);
            // Short blocks get less time because their number grows fast: at 192000 Hz, 0.1 s in
            // blocks of one frame is already 19200 calls.
            const double seconds = blocks.frames < 64 ? 0.1 : 0.25;
            const auto rendered = render (plugin, ports, rate, blocks.frames, seconds, in, &transport);
            EXPECT_EQ (rendered.fault, "");
            // Guards against a combination that renders without faults only because nothing plays.
            EXPECT_GT (rendered.peak, 0.01f);
            plugin.deactivate();
        }
    }
}

// Ports -----------------------------------------------------------------------------------------

TEST_F (ClapConformance, EveryTrackReachesItsOwnOutputAndHostileInputStaysOut)
{
    ASSERT_TRUE (start());
    constexpr uint32_t frames = 480;
    // Sends feed the effects on "Main" whatever the routing: none here, so that only the routing
    // decides where a track is heard.
    {
        // Sent while inactive. The routing checks below rely on these values lasting through the
        // activations that follow.
        InputEvents dry;
        OutputEvents out;
        for (int t = 1; t <= 8; ++t)
            for (const char* send : { " FX1 Send", " FX2 Send" })
                dry.add (paramEvent (plugin.paramNamed (("T" + std::to_string (t) + send).c_str()).id, 0.0));
        plugin.flush (dry, out);
    }

    for (int track = 0; track < 8; ++track)
    {
        SCOPED_TRACE ("track " + std::to_string (track + 1));
        const auto output = plugin.paramNamed (("T" + std::to_string (track + 1) + " Output").c_str());
        // Catches a parameter name that is no longer found. Without it the routing events would go
        // to no parameter, and the failures further down would be hard to read.
        ASSERT_NE (output.id, clapabi::kInvalidId);
        // "Main", "Individual", "Main + Individual"
        for (const int routing : { 0, 1, 2 })
        {
            SCOPED_TRACE ("routing " + std::to_string (routing));
            // A fresh activation each time, so that nothing sounds from before.
            ASSERT_TRUE (plugin.activate (48000.0, 1, frames));
            auto ports = plugin.makePorts (frames);
            fillInputWithHostileSamples (ports);
            InputEvents in;
            // The routing comes before the note at the same sample, so the hit already starts on
            // the chosen outputs.
            in.add (paramEvent (output.id, routing));
            in.add (noteEvent (clapabi::kEventNoteOn, 0, 36 + track, 1.0));
            std::vector<float> peaks (ports.outputs.size(), 0.0f);
            InputEvents none;
            OutputEvents out;
            // Ten blocks of 480 frames are 100 ms, with the hit at the very start.
            for (int b = 0; b < 10; ++b)
            {
                ports.poisonOutputs();
                ASSERT_EQ (plugin.process (ports, frames, b == 0 ? in : none, out, nullptr), clapabi::kProcessContinue);
                ASSERT_EQ (ports.faultIn (frames), "") << "block " << b;
                for (size_t port = 0; port < peaks.size(); ++port)
                    peaks[port] = std::max (peaks[port], ports.peak (port, 0, frames));
            }
            // "Main" must be heard for routings 0 and 2 and be exactly silent for 1.
            EXPECT_EQ (peaks[0] > 0.0f, routing != 1);
            // For track 3 with routing 2, port 3 is the only track output that may carry sound.
            // The others must be exactly zero, so the slightest leak fails.
            for (size_t port = 1; port < peaks.size(); ++port)
                EXPECT_EQ (peaks[port] > 0.0f, routing != 0 && port == (size_t) track + 1) << "port " << port;
            plugin.deactivate();
        }
        // Puts the track back on "Main", so that the next track is tested with the others in the
        // same state as before.
        OutputEvents out;
        InputEvents back;
        back.add (paramEvent (output.id, 0.0));
        plugin.flush (back, out);
    }
}

// Notes -----------------------------------------------------------------------------------------

TEST_F (ClapConformance, NoteOnAndOffForEveryTrackInBothDialects)
{
    ASSERT_TRUE (start());
    constexpr uint32_t frames = 512;
    // Neither the start of the block nor a multiple of a likely inner block size, so a note
    // rounded to such a boundary would be noticed.
    constexpr uint32_t at = 200;

    for (const bool midi : { false, true })
    {
        for (int track = 0; track < 8; ++track)
        {
            SCOPED_TRACE (std::string (midi ? "midi" : "clap") + " note for track " + std::to_string (track + 1));
            ASSERT_TRUE (plugin.activate (48000.0, 1, frames));
            auto ports = plugin.makePorts (frames);
            InputEvents in;
            OutputEvents out;
            const int key = 36 + track;
            // The low four bits of a MIDI status byte are the channel, so index 3 sends 0x93. The
            // CLAP note takes the same index as its channel.
            if (midi)
                in.add (midiEvent (at, (uint8_t) (0x90 | track), (uint8_t) key, 100)); // any channel plays
            else
                in.add (noteEvent (clapabi::kEventNoteOn, at, key, 0.8, track));
            ports.poisonOutputs();
            ASSERT_EQ (plugin.process (ports, frames, in, out, nullptr), clapabi::kProcessContinue);
            EXPECT_EQ (ports.faultIn (frames), "");
            // Exact silence up to the note's own sample shows that the hit does not start early.
            // The peak from there on is kept for the check below.
            EXPECT_EQ (ports.peak (0, 0, at), 0.0f);
            float peak = ports.peak (0, at, frames);

            in.clear();
            if (midi)
                in.add (midiEvent (100, (uint8_t) (0x80 | track), (uint8_t) key, 64));
            else
                in.add (noteEvent (clapabi::kEventNoteOff, 100, key, 0.5, track));
            // The note-off falls in the block after the note-on. Five blocks follow, and they are
            // checked for faults, not for silence, because a drum hit may ring on after its key is
            // released.
            const auto rendered = render (plugin, ports, 48000.0, frames, 0.05, in, nullptr);
            EXPECT_EQ (rendered.fault, "");
            // Both stretches count, as a slow attack may leave little in the 312 frames left of
            // the first block.
            peak = std::max (peak, rendered.peak);
            EXPECT_GT (peak, 0.0f);
            plugin.deactivate();
        }
    }

    // A MIDI note-on with velocity 0 is a note-off: nothing plays.
    ASSERT_TRUE (plugin.activate (48000.0, 1, frames));
    // The same plug-in has just played every track, so the exact silence required below also shows
    // that nothing carried over into this activation.
    auto ports = plugin.makePorts (frames);
    InputEvents in;
    for (int key = 36; key < 44; ++key)
        in.add (midiEvent (0, 0x90, (uint8_t) key, 0));
    const auto rendered = render (plugin, ports, 48000.0, frames, 0.1, in, nullptr);
    EXPECT_EQ (rendered.fault, "");
    EXPECT_EQ (rendered.peak, 0.0f);
}

// Long hits on every track, none choking another: decay and hold at their longest, sent into the
// Hall on "Main" by fxSend, with `output` as the routing.
void lengthenEveryTrack (Instance& plugin, int output, double fxSend)
{
    // All the settings go into a single flush. Both callers do this before activating, and the
    // values stay for the activations that follow.
    InputEvents longer;
    for (int t = 1; t <= 8; ++t)
    {
        const auto track = "T" + std::to_string (t);
        longer.add (paramEvent (plugin.paramNamed ((track + " Decay").c_str()).id, 1.0));
        // This value is read back after the reset, so the check there depends on the 2.0 given
        // here.
        longer.add (paramEvent (plugin.paramNamed ((track + " Hold").c_str()).id, 2.0));
        // 0 is "Main", 1 the track's own output and 2 both.
        longer.add (paramEvent (plugin.paramNamed ((track + " Output").c_str()).id, output));
        longer.add (paramEvent (plugin.paramNamed ((track + " FX1 Send").c_str()).id, fxSend));
        longer.add (paramEvent (plugin.paramNamed ((track + " Choke Group").c_str()).id, 0.0));
    }
    OutputEvents out;
    plugin.flush (longer, out);
}

// A host resets at a transport jump: what sounded before must not ring on into the new place,
// neither the voices nor the effect tails, from the very first sample after the reset.
TEST_F (ClapConformance, ResetSilencesVoicesAndEffectTailsAtOnce)
{
    ASSERT_TRUE (start());
    constexpr double rate = 48000.0;
    constexpr uint32_t frames = 480;     // 10 ms
    lengthenEveryTrack (plugin, 2, 1.0); // "Main + Individual"
    ASSERT_TRUE (plugin.activate (rate, 1, frames));
    auto ports = plugin.makePorts (frames);
    InputEvents hits, none;
    addHitsOnEveryTrack (hits, 0, false);
    auto rendered = render (plugin, ports, rate, frames, 0.1, hits, nullptr);
    ASSERT_EQ (rendered.fault, "");
    // Fatal, because silence after the reset proves nothing unless "Main" and the track outputs
    // were sounding before it.
    ASSERT_GT (rendered.peak, 0.05f);
    ASSERT_GT (rendered.trackOutPeak, 0.001f);

    // Called between blocks with the plug-in still active, as at a transport jump: no deactivation
    // helps to clear the sound.
    plugin.plugin->reset (plugin.plugin);
    // 0.01 s is exactly one block of 480 frames, so this isolates the first block after the reset.
    // The next render covers 200 ms more, in case something held back comes out late.
    rendered = render (plugin, ports, rate, frames, 0.01, none, nullptr);
    EXPECT_EQ (rendered.fault, "");
    EXPECT_EQ (rendered.peak, 0.0f) << "on \"Main\" in the block after the reset";
    EXPECT_EQ (rendered.trackOutPeak, 0.0f) << "on the track outputs in the block after the reset";
    rendered = render (plugin, ports, rate, frames, 0.2, none, nullptr);
    EXPECT_EQ (rendered.peak, 0.0f) << "in the 200 ms after";

    // Parameters keep their values, and the next hit plays as before.
    EXPECT_EQ (plugin.value (plugin.paramNamed ("T1 Hold").id), 2.0);
    // The reset must drop the sound but leave the plug-in able to play, with no new activation in
    // between.
    rendered = render (plugin, ports, rate, frames, 0.05, hits, nullptr);
    EXPECT_GT (rendered.peak, 0.05f);
    plugin.deactivate();
}

TEST_F (ClapConformance, AChokeSilencesTheVoicesOfTheTrackItsKeyPlays)
{
    ASSERT_TRUE (start());
    constexpr double rate = 48000.0;
    constexpr uint32_t frames = 480; // 10 ms
    // Each track on its own output: "Main" also carries the effects, whose tails are not voices.
    lengthenEveryTrack (plugin, 1, 0.0);

    // One choke event and the tracks it should silence. Key -1 is already CLAP's wildcard for
    // every key, so -2 is used for sending no choke at all.
    struct Case
    {
        const char* name;
        int key, channel;  // key -2: no choke
        int silencedTrack; // -1 every track, 8 none
    };
    // The expected track is the key less 36, so 41 gives index 5 and 43 gives 7. The case left
    // alone is the control: it shows that unchoked hits are still sounding when the others are
    // measured.
    for (const auto& c : { Case { "left alone", -2, 0, 8 }, Case { "choke of every key", -1, -1, -1 },
                           Case { "choke of key 36", 36, 0, 0 }, Case { "choke of key 43 on any channel", 43, -1, 7 },
                           Case { "choke of key 41 on channel 10", 41, 9, 5 } })
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (plugin.activate (rate, 1, frames));
        auto ports = plugin.makePorts (frames);
        InputEvents in;
        addHitsOnEveryTrack (in, 0, false);
        auto rendered = render (plugin, ports, rate, frames, 0.1, in, nullptr);
        ASSERT_EQ (rendered.fault, "");

        in.clear();
        // Lets the wildcard -1 through and holds back only -2.
        if (c.key > -2)
            in.add (noteEvent (clapabi::kEventNoteChoke, 100, c.key, 0.0, c.channel));
        // The voices fade as a choke group fades them, within about 55 ms, from the choke's sample.
        rendered = render (plugin, ports, rate, frames, 0.1, in, nullptr);
        // The ten blocks just rendered leave about 98 ms after the choke at sample 100, which is
        // longer than the fade. The peaks collected below therefore contain none of it.
        ASSERT_EQ (rendered.fault, "");
        auto peaks = std::vector<float> (ports.outputs.size(), 0.0f);
        InputEvents none;
        OutputEvents out;
        // Five blocks are 50 ms, measured from 200 ms after the hits.
        for (int b = 0; b < 5; ++b)
        {
            ports.poisonOutputs();
            ASSERT_EQ (plugin.process (ports, frames, none, out, nullptr), clapabi::kProcessContinue);
            ASSERT_EQ (ports.faultIn (frames), "");
            for (size_t port = 0; port < peaks.size(); ++port)
                peaks[port] = std::max (peaks[port], ports.peak (port, 0, frames));
        }
        for (int track = 0; track < 8; ++track)
        {
            // The equality below checks both ways: a choked track must have faded, and the rest
            // must still sound. The limit is a small level instead of zero, to allow for the last
            // of a fade.
            const bool silenced = c.silencedTrack == -1 || c.silencedTrack == track;
            EXPECT_EQ (peaks[(size_t) track + 1] < 1.0e-4f, silenced) << "track " << track + 1 << ": " << peaks[(size_t) track + 1];
        }
        plugin.deactivate();
    }
}

// Lifecycle -------------------------------------------------------------------------------------

TEST_F (ClapConformance, ReactivatesWithoutDestroyAndStartsFromSilence)
{
    // The tempo is set once, before the first activation, and read after every round to show that
    // parameters survive reactivation.
    ASSERT_TRUE (start());
    InputEvents set;
    set.add (paramEvent (plugin.paramNamed ("Tempo").id, 140.0));
    OutputEvents out;
    plugin.flush (set, out);

    // What changes from one activation to the next while the instance stays the same.
    struct Activation
    {
        double rate;
        uint32_t maxFrames;
    };
    // The rate and the maximum block size go both up and down, and the last entry returns to the
    // first. Anything sized or tuned for an earlier activation would show up as a fault or as
    // leftover sound.
    for (const auto& a : { Activation { 48000.0, 512 }, Activation { 96000.0, 64 }, Activation { 44100.0, 4096 },
                           Activation { 48000.0, 512 } })
    {
        SCOPED_TRACE (std::to_string ((int) a.rate) + " Hz, " + std::to_string (a.maxFrames));
        ASSERT_TRUE (plugin.activate (a.rate, 1, a.maxFrames));
        auto ports = plugin.makePorts (a.maxFrames);
        InputEvents none;
        // Whatever sounded when the last activation ended is gone.
        auto stopped = transportAt (0.0, 120.0, false);
        // No notes are sent and the transport stands still, so there is no reason for sound and
        // the peak must be exactly zero.
        auto rendered = render (plugin, ports, a.rate, a.maxFrames, 0.05, none, &stopped);
        EXPECT_EQ (rendered.fault, "");
        EXPECT_EQ (rendered.peak, 0.0f);

        // Start and stop processing within one activation, as hosts do to let a plug-in sleep.
        plugin.plugin->stop_processing (plugin.plugin);
        // CLAP allows process only between start_processing and stop_processing, so the render
        // below depends on this call succeeding.
        ASSERT_TRUE (plugin.plugin->start_processing (plugin.plugin));

        InputEvents hits;
        // Sent as MIDI here.
        addHitsOnEveryTrack (hits, 0, true);
        auto playing = transportAt (0.0, 120.0, true);
        rendered = render (plugin, ports, a.rate, a.maxFrames, 0.2, hits, &playing);
        EXPECT_EQ (rendered.fault, "");
        EXPECT_GT (rendered.peak, 0.01f);
        // Ends shortly after the hits on purpose: the next round's check for silence needs
        // something that could have been left sounding.
        plugin.deactivate(); // mid-sound
        EXPECT_NEAR (plugin.value (plugin.paramNamed ("Tempo").id), 140.0, 1e-3);
    }
}

// Editor ----------------------------------------------------------------------------------------

// Runs the plug-in's main-thread work for ms as a host's event loop does: its timers when due
// and its file descriptors when readable.
void runHostLoop (TestHost& host, Instance& plugin, int ms)
{
    // Works until the time is up, so callers give it as long as the plug-in needs to settle. A
    // slow callback can make it run over.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (std::chrono::steady_clock::now() < end)
    {
        // Rebuilt on each pass, because a callback may add or remove descriptors. poll waits at
        // most 5 ms, and with an empty list it simply sleeps that long, so the loop does not spin.
        std::vector<pollfd> watched;
        for (const auto& [fd, flags] : host.fds)
            watched.push_back ({ fd, POLLIN, 0 });
        ::poll (watched.data(), (nfds_t) watched.size(), 5);
        for (const auto& w : watched)
            if ((w.revents & POLLIN) != 0 && plugin.fd != nullptr)
                plugin.fd->on_fd (plugin.plugin, w.fd, clapabi::kFdRead);
        // A copy, since on_timer may register or remove timers and would otherwise change the list
        // being walked.
        const auto timers = host.timers;
        for (const auto& t : timers)
            if (plugin.timer != nullptr)
                plugin.timer->on_timer (plugin.plugin, t.id);
    }
}

TEST_F (ClapConformance, EditorOpensResizesAndClosesWhileProcessing)
{
    // Without a display the test fails if the environment says there must be one, and is skipped
    // if not. FAIL returns from the test, so the skip is reached only in the second case.
    if (! bxtest::hasDisplay())
    {
        if (bxtest::displayRequired())
            FAIL() << "no X display: run the CLAP tests under xvfb-run";
        GTEST_SKIP() << "no X display";
    }
    // Xlib's default error handler ends the process, so a single X error would otherwise take the
    // whole test program down.
    bxtest::ignoreXErrors();

    host.offerGui = true;
    ASSERT_TRUE (start());
    const auto* p = plugin.plugin;
    const auto* gui = static_cast<const clap_plugin_gui_t*> (p->get_extension (p, clapabi::kExtGui));
    ASSERT_NE (gui, nullptr);

    EXPECT_TRUE (gui->is_api_supported (p, "x11", false));
    EXPECT_FALSE (gui->is_api_supported (p, "x11", true)) << "no floating window";
    EXPECT_FALSE (gui->is_api_supported (p, "wayland", false));
    EXPECT_FALSE (gui->is_api_supported (p, nullptr, false));
    // Both start as the opposite of the expected answer, so a call that returns true without
    // writing them is caught.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (p, &api, &floating));
    EXPECT_STREQ (api, "x11");
    EXPECT_FALSE (floating);
    uint32_t w = 0, h = 0;
    EXPECT_FALSE (gui->get_size (p, &w, &h)) << "nothing to measure before create";
    // A refused create must leave nothing behind, because the create in the first round below has
    // to succeed.
    EXPECT_FALSE (gui->create (p, "wayland", false));

    // As large as the biggest size the editor takes, so every size set below fits inside.
    bxtest::HostWindow window (2240, 1312);
    ASSERT_NE (window.id, 0u);
    clap_window_t parent {};
    // The api string tells the plug-in which member of the window union to read, so it must agree
    // with x11 being set next.
    parent.api = "x11";
    parent.x11 = window.id;

    ASSERT_TRUE (plugin.activate (48000.0, 1, 512));
    // The flag and the counter are shared with the running thread and so are atomic. fault is
    // written only by the audio thread and read here after the join.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::string fault;
    std::thread audio ([&] {
        auto ports = plugin.makePorts (512);
        auto transport = transportAt (0.0, 124.0, true);
        while (running.load() && fault.empty())
        {
            InputEvents hits;
            addHitsOnEveryTrack (hits, 0, false);
            // 0.02 s at 48000 Hz is rounded up to two blocks of 512, so the counter rises once for
            // every two process calls.
            fault = render (plugin, ports, 48000.0, 512, 0.02, hits, &transport).fault;
            blocks.fetch_add (1);
        }
    });

    // The second round shows that an editor can be opened again after destroy, and that it starts
    // at its default size and not at the last one set.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("opening " + std::to_string (round + 1));
        ASSERT_TRUE (gui->create (p, "x11", false));
        // The refused call must not harm the editor that is open, which the rest of the round goes
        // on using.
        EXPECT_FALSE (gui->create (p, "x11", false)) << "one editor at a time";
        EXPECT_TRUE (gui->set_scale (p, 1.0));
        EXPECT_TRUE (gui->can_resize (p));
        clap_gui_resize_hints_t hints {};
        ASSERT_TRUE (gui->get_resize_hints (p, &hints));
        EXPECT_TRUE (hints.can_resize_horizontally && hints.can_resize_vertically && hints.preserve_aspect_ratio);
        // Multiplying crosswise accepts the ratio in any form: 1400 to 820 passes, and so does 70
        // to 41, since both products are then 57400.
        EXPECT_EQ (hints.aspect_ratio_width * 820u, hints.aspect_ratio_height * 1400u);
        ASSERT_TRUE (gui->get_size (p, &w, &h));
        // The width fixes the height: 1280 x 820 / 1400 is 749.7, reported as 749.
        EXPECT_EQ (w, 1280u);
        EXPECT_EQ (h, 749u);

        struct Case
        {
            uint32_t w, h, expectedW, expectedH;
        };
        // One size above the maximum, one below the minimum and one that already fits. 980 x 820 /
        // 1400 gives the 574 expected for the second.
        for (const auto& c : { Case { 3000, 2000, 2240, 1312 }, Case { 500, 300, 980, 574 }, Case { 1400, 820, 1400, 820 } })
        {
            w = c.w;
            h = c.h;
            ASSERT_TRUE (gui->adjust_size (p, &w, &h));
            // One pixel either way allows for rounding.
            EXPECT_NEAR (w, c.expectedW, 1) << c.w << " x " << c.h;
            EXPECT_NEAR (h, c.expectedH, 1) << c.w << " x " << c.h;
        }
        EXPECT_TRUE (gui->get_size (p, &w, &h) && w == 1280u) << "adjusting does not resize";

        ASSERT_TRUE (gui->set_parent (p, &parent));
        ASSERT_TRUE (gui->show (p));
        runHostLoop (host, plugin, 300);
        // Run after the message loop has had time to work and before the children are counted, so
        // that the count reflects what the plug-in has done to the window.
        window.flush();
        EXPECT_EQ (window.childCount(), 1) << "the editor sits inside the host's window";

        // A user drag: the host adjusts, then sets.
        w = 1700;
        // 1700 x 1000 is a little off the ratio, so adjust_size has something to correct. Its
        // result is written back to w and h and must then be taken unchanged.
        h = 1000;
        ASSERT_TRUE (gui->adjust_size (p, &w, &h));
        EXPECT_TRUE (gui->set_size (p, w, h));
        uint32_t shownW = 0, shownH = 0;
        ASSERT_TRUE (gui->get_size (p, &shownW, &shownH));
        EXPECT_EQ (shownW, w);
        EXPECT_EQ (shownH, h);
        EXPECT_NEAR ((double) shownW / shownH, 1400.0 / 820.0, 0.005);
        // Has exactly the editor's ratio and lies within its limits, so it can be set without
        // being adjusted first.
        EXPECT_TRUE (gui->set_size (p, 1400, 820));
        runHostLoop (host, plugin, 150);

        // Hiding must keep the editor alive: it is shown again without a new create or set_parent.
        EXPECT_TRUE (gui->hide (p));
        runHostLoop (host, plugin, 50);
        EXPECT_TRUE (gui->show (p));
        runHostLoop (host, plugin, 50);
        gui->destroy (p);
        // Gives the plug-in time to finish closing before the window's children are counted.
        runHostLoop (host, plugin, 150);
        window.flush();
        EXPECT_EQ (window.childCount(), 0) << "destroy takes the editor out of the window";
        EXPECT_FALSE (gui->get_size (p, &w, &h));
    }
    // Checked after both rounds, so it covers each set_size above.
    EXPECT_TRUE (host.resizeRequests.empty()) << "sizes the host set are never asked back";

    // Taken after the last editor has closed, so that growth during the next 150 ms can come only
    // from blocks rendered without one.
    const int before = blocks.load();
    runHostLoop (host, plugin, 150);
    // The order matters: the flag ends the thread's loop, the join waits for its last block, and
    // only then may fault be read and the plug-in be deactivated.
    running.store (false);
    audio.join();
    EXPECT_EQ (fault, "");
    EXPECT_GT (blocks.load(), before) << "processing went on after the editor closed";
    plugin.deactivate();

    // An editor the host leaves open goes with the plug-in.
    ASSERT_TRUE (gui->create (p, "x11", false));
    ASSERT_TRUE (gui->set_parent (p, &parent));
    ASSERT_TRUE (gui->show (p));
    runHostLoop (host, plugin, 100);
    // No gui->destroy comes before this. The host's window is still open, so the count below can
    // show that the editor's child window went away with the plug-in.
    plugin.destroy();
    window.flush();
    EXPECT_EQ (window.childCount(), 0);
}
