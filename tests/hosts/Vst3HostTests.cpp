// The built VST3 bundle, loaded and driven through JUCE's own VST3 hosting code.

#include "HostPaths.h"
#include "tests/support/AllocationCounter.h"
#include "support/Display.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include <dlfcn.h>

namespace
{
juce::File bundle()
{
    // .../Kelvane Drums.vst3/Contents/x86_64-linux/Kelvane Drums.so
    return juce::File (KELVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// Scans the bundle and returns null unless it holds exactly one plug-in type. The description is
// copied because the array deletes its own when it goes.
std::unique_ptr<juce::PluginDescription> describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());
    if (types.size() != 1)
        return {};
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

// Each call scans the bundle again and makes a separate instance. It returns null when there is no
// single description or the creation fails, so the tests assert on the result before using it.
std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
{
    const auto description = describe();
    if (description == nullptr)
        return {};
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// Returns the first parameter whose name matches exactly, or null when none does.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// A play head whose position is moved by play(), not by itself. The rate must equal the one the
// instance is prepared with, since play() also derives block counts and note distances from it.
struct HostTransport : juce::AudioPlayHead
{
    double bpm = 120.0, ppq = 0.0, rate = 48000.0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        // Beats to seconds to samples: ppq 4 at 120 bpm is 2 s, which is 96000 samples at 48 kHz.
        info.setTimeInSamples ((juce::int64) (ppq * 60.0 / bpm * rate));
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        return info;
    }
};

struct PlayResult
{
    float peak = 0.0f;      // of the main output
    bool finite = true;     // every output channel
    bool subnormal = false; // any output channel
    int midiOut = 0;

    bool clean() const { return finite && ! subnormal; }
};

// Every channel of the block checked; the peak is taken from the main output only.
void inspect (const juce::AudioBuffer<float>& buffer, int numSamples, PlayResult& result)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const float* data = buffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float v = data[i];
            // Both flags are sticky: one bad sample in any block marks the whole result. A
            // subnormal value still counts as finite, so it needs its own flag.
            result.finite = result.finite && std::isfinite (v);
            result.subnormal = result.subnormal || std::fpclassify (v) == FP_SUBNORMAL;
            // Relies on the main stereo output being the first bus, and so channels 0 and 1 of the
            // buffer.
            if (c < 2)
                result.peak = std::max (result.peak, std::abs (v));
        }
    }
}

// Plays `seconds` in blocks, with the host transport advancing while it plays and, when asked,
// a note on every beat.
PlayResult play (juce::AudioPluginInstance& instance, HostTransport& transport, double seconds, int block, bool notes = true)
{
    PlayResult result;
    // processBlock takes its input from and puts its output into the same buffer, so it needs the
    // larger of the two channel counts.
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    // Rounded down but at least one block: 2 s at 48 kHz in blocks of 512 gives 187, and 0 seconds
    // gives exactly one.
    const auto blocks = std::max (1, (int) (seconds * transport.rate / block));
    const int samplesPerBeat = (int) (transport.rate * 60.0 / transport.bpm);
    juce::int64 position = 0;
    for (int b = 0; b < blocks; ++b)
    {
        // The buffer still holds the last block's output, which would otherwise come back as
        // input. The MIDI buffer likewise still holds old events.
        buffer.clear();
        midi.clear();
        // The position counts from zero in every call, so with notes on the first one falls on the
        // first sample. At 120 bpm and 48 kHz the next is at sample 24000, which is offset 448 of
        // block 46 when blocks are 512 long. The notes run from 36 to 43 and start over; no
        // note-off is sent.
        for (int i = 0; i < block; ++i)
            if (notes && (position + i) % samplesPerBeat == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) ((position + i) / samplesPerBeat) % 8, (juce::uint8) 110), i);
        instance.processBlock (buffer, midi);
        inspect (buffer, block, result);
        result.midiOut += midi.getNumEvents();
        position += block;
        // Unlike the note position, ppq lives in the transport and carries on from one call to the
        // next. A block of 512 at 120 bpm and 48 kHz adds about 0.0213 beats.
        if (transport.playing)
            transport.ppq += block * transport.bpm / 60.0 / transport.rate;
    }
    return result;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

// The plug-in's own bytes inside the host's state wrapper.
juce::MemoryBlock componentOf (const juce::MemoryBlock& hostState)
{
    // Stays empty when the bytes hold no XML or the XML has no IComponent element.
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            result.fromBase64Encoding (component->getAllSubText());
    return result;
}

// The host's state wrapper around plug-in bytes of our choosing.
juce::MemoryBlock hostStateWithComponent (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentBytes)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr)
        return {};
    // The rest of the wrapper is kept, so the host still accepts it and passes the new bytes on.
    // The old text has to go first, as addTextElement adds to what is there. The encoding is
    // JUCE's own base64 form, the same that componentOf decodes.
    if (auto* component = xml->getChildByName ("IComponent"))
    {
        component->deleteAllTextElements();
        component->addTextElement (componentBytes.toBase64Encoding());
    }
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// The system's 341 parameters come first; then the client's bypass and the parameters through
// which hosts send MIDI controllers.
constexpr int kOwnParameters = 341;
constexpr int kControllerParameters = 16 * 130; // per channel: 128 controllers, aftertouch, pitch bend

// The plug-in's own parameters, without those the VST3 client adds.
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    const auto& all = instance.getParameters();
    for (int i = 0; i < std::min (kOwnParameters, all.size()); ++i)
        result.add (all[i]);
    return result;
}

void randomiseParameters (juce::AudioPluginInstance& instance, juce::Random& random)
{
    // Values are normalised, from 0 up to but not including 1. The callers pass a Random with a
    // fixed seed, so a failing run can be repeated.
    for (auto* p : ownParameters (instance))
        p->setValueNotifyingHost (random.nextFloat());
}

// Where the dynamic linker put the bundle, found through one of its entry points.
const void* bundleBase()
{
    void* handle = dlopen (KELVANE_VST3_BINARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    Dl_info info {};
    const bool found = dladdr (dlsym (handle, "GetPluginFactory"), &info) != 0;
    dlclose (handle);
    return found ? info.dli_fbase : nullptr;
}

// Where the dynamic linker put this test program.
const void* testProgramBase()
{
    Dl_info info {};
    return dladdr (reinterpret_cast<const void*> (&testProgramBase), &info) != 0 ? info.dli_fbase : nullptr;
}

// Allocation filters: the allocator was called from code loaded at base, or from anywhere else.
bool calledFrom (const void* base)
{
    Dl_info info {};
    return dladdr (bxtest::allocationCaller(), &info) != 0 && info.dli_fbase == base;
}

bool notCalledFrom (const void* base)
{
    return ! calledFrom (base);
}

// Pumps the message loop until done() holds, so that other threads may take JUCE's message
// manager lock, as the hosting code does for every state call.
template <typename Done>
bool pumpMessagesUntil (Done done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Most tests drive one instance playing to the host transport: start() loads it and attaches the
// transport, startPrepared() also prepares it; the transport is detached at the end.
class Vst3Host : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (instance != nullptr)
            instance->setPlayHead (nullptr);
    }

    bool start (double rate = 48000.0, int block = 512)
    {
        instance = load (rate, block);
        if (instance == nullptr)
            return false;
        instance->setPlayHead (&transport);
        return true;
    }

    bool startPrepared (double rate = 48000.0, int block = 512)
    {
        if (! start (rate, block))
            return false;
        instance->prepareToPlay (rate, block);
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    HostTransport transport;
};
} // namespace

TEST_F (Vst3Host, BundleDescribesTheInstrument)
{
    ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();
    const auto description = describe();
    ASSERT_NE (description, nullptr);
    EXPECT_EQ (description->name, "Kelvane Drums");
    EXPECT_EQ (description->manufacturerName, "Quenbrel");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_TRUE (description->isInstrument);
    EXPECT_TRUE (description->category.contains ("Instrument")) << description->category;
    EXPECT_TRUE (description->category.contains ("Drum")) << description->category;
}

TEST_F (Vst3Host, ParametersAndBuses)
{
    instance = load();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_EQ (parameters.size(), kOwnParameters + 1 + kControllerParameters);
    EXPECT_EQ (parameters[kOwnParameters], instance->getBypassParameter());
    EXPECT_FALSE (parameters[kOwnParameters + 1]->isAutomatable());
    EXPECT_TRUE (parameters[kOwnParameters + 1]->getName (100).startsWith ("MIDI CC")) << parameters[kOwnParameters + 1]->getName (100);
    EXPECT_TRUE (parameters[0]->getName (100).startsWith ("T1 "));
    EXPECT_TRUE (parameters[287]->getName (100).startsWith ("T8 "));
    EXPECT_EQ (parameters[290]->getName (100), "Tempo");
    EXPECT_NE (findParameter (*instance, "Master Volume"), nullptr);

    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 9);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_TRUE (instance->producesMidi());
    EXPECT_NEAR (instance->getTailLengthSeconds(), 6.0, 1e-9);
}

TEST_F (Vst3Host, PlaysAtEveryRateWithHostTransportAndNotes)
{
    ASSERT_TRUE (start());
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        transport = HostTransport(); // a fresh transport at every rate
        transport.rate = rate;
        instance->prepareToPlay (rate, 512);

        // The default project plays along with the host.
        const auto sequenced = play (*instance, transport, 2.0, 512, false);
        EXPECT_TRUE (sequenced.clean());
        EXPECT_GT (sequenced.peak, 0.001f);
        EXPECT_LT (sequenced.peak, 4.0f);

        // Stopped, the notes play the tracks; then both at once.
        transport.playing = false;
        play (*instance, transport, 3.0, 512, false); // tails die away
        const float quiet = play (*instance, transport, 0.5, 512, false).peak;
        const auto played = play (*instance, transport, 1.0, 512, true);
        EXPECT_TRUE (played.clean());
        EXPECT_GT (played.peak, std::max (0.001f, 4.0f * quiet));
        transport.playing = true;
        EXPECT_TRUE (play (*instance, transport, 1.0, 512, true).clean());
        instance->releaseResources();
    }
}

TEST_F (Vst3Host, BlocksOfManySizes)
{
    ASSERT_TRUE (startPrepared (48000.0, 256));
    // Up to the announced size and past it.
    for (int block : { 1, 7, 64, 256, 1000, 4096 })
    {
        SCOPED_TRACE (block);
        const auto result = play (*instance, transport, 0.25, block);
        EXPECT_TRUE (result.clean());
    }
    EXPECT_GT (play (*instance, transport, 1.0, 256).peak, 0.001f);
}

TEST_F (Vst3Host, ParametersReachTheSound)
{
    ASSERT_TRUE (startPrepared());

    auto* master = findParameter (*instance, "Master Volume");
    ASSERT_NE (master, nullptr);
    const float before = master->getValue();
    EXPECT_GT (play (*instance, transport, 1.0, 512).peak, 0.001f);

    master->setValueNotifyingHost (0.0f);
    play (*instance, transport, 0.5, 512); // let the level settle
    EXPECT_LT (play (*instance, transport, 1.0, 512).peak, 1.0e-4f);

    master->setValueNotifyingHost (before);
    EXPECT_GT (play (*instance, transport, 1.0, 512).peak, 0.001f);
}

// A host sends controllers through the plug-in's controller parameters; a linked one must move
// its knob as it does in the standalone program.
TEST_F (Vst3Host, ALinkedControllerMovesItsKnob)
{
    // Controller 74 linked to the tempo in the links file that every instance reads at start.
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music/Kelvane Drums");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    struct RemovedAtTheEnd
    {
        juce::File file;
        ~RemovedAtTheEnd() { file.deleteFile(); } // later instances keep the default links
    } links { folder.getChildFile ("Controller.txt") };
    ASSERT_TRUE (links.file.replaceWithText ("cc 74 3002\r\n"));

    transport.playing = false;
    ASSERT_TRUE (startPrepared());
    auto* tempo = findParameter (*instance, "Tempo");
    ASSERT_NE (tempo, nullptr);
    EXPECT_NEAR (tempo->getValue(), (124.0f - 30.0f) / 270.0f, 1.0e-4f); // 124 BPM of 30 to 300

    juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    for (const int value : { 127, 0 })
    {
        SCOPED_TRACE (value);
        buffer.clear();
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, value), 10);
        instance->processBlock (buffer, midi);
        // The plug-in applies the link on its own message thread.
        const float expected = value / 127.0f;
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (tempo->getValue() - expected) < 1.0e-4f; }, 3000))
            << tempo->getCurrentValueAsText();
    }
}

// Nothing may allocate anywhere inside the host's process call: neither the processor nor JUCE's
// VST3 client around it, nor what either calls. Only this host's own code is not counted (its
// output event list grows while the plug-in sends its notes).
TEST_F (Vst3Host, ProcessCallsAllocateNothing)
{
    if (! bxtest::allocationCountingAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";
    ASSERT_TRUE (startPrepared (48000.0, 512));
    const void* bundle = bundleBase();
    const void* host = testProgramBase();
    ASSERT_NE (bundle, nullptr);
    ASSERT_NE (host, nullptr);

    {
        // The bundle has no allocator of its own: what its code allocates is counted here.
        const bxtest::AllocationCount fromBundle (calledFrom, bundle);
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        ASSERT_GT (fromBundle.allocations(), 0u);
        ASSERT_GT (fromBundle.deallocations(), 0u);
    }

    auto* midiOut = findParameter (*instance, "MIDI Out");
    ASSERT_NE (midiOut, nullptr);
    midiOut->setValueNotifyingHost (1.0f);
    const auto parameters = ownParameters (*instance);

    juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    midi.ensureSize (8192); // the host's own buffer receives the plug-in's notes
    juce::Random random (31);
    size_t allocations = 0, deallocations = 0;
    // Notes, a controller and a few parameter changes in every block, blocks of several sizes.
    const auto playBlocks = [&] (int count, bool counted) {
        for (int b = 0; b < count; ++b)
        {
            const int size = b % 4 == 3 ? 1 + random.nextInt (512) : 512;
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), size);
            view.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + b % 8, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + b % 8, b % 128), size - 1);
            for (int n = 0; n < 3; ++n)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            const bxtest::AllocationCount count (notCalledFrom, host);
            instance->processBlock (view, midi);
            if (counted)
            {
                allocations += count.allocations();
                deallocations += count.deallocations();
            }
            transport.ppq += size * transport.bpm / 60.0 / transport.rate;
        }
    };
    playBlocks (100, false); // the first calls may set things up
    playBlocks (400, true);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (deallocations, 0u);
}

TEST_F (Vst3Host, StateRoundTripIsByteIdentical)
{
    ASSERT_TRUE (startPrepared());
    auto& first = instance;

    auto* swing = findParameter (*first, "Swing");
    auto* tempo = findParameter (*first, "Tempo");
    ASSERT_NE (swing, nullptr);
    ASSERT_NE (tempo, nullptr);
    swing->setValueNotifyingHost (0.3f);
    tempo->setValueNotifyingHost (0.25f);
    play (*first, transport, 0.1, 512);

    const auto saved = stateOf (*first);
    ASSERT_GT (saved.getSize(), 0u);
    EXPECT_EQ (stateOf (*first), saved);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_NEAR (findParameter (*second, "Swing")->getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR (findParameter (*second, "Tempo")->getValue(), 0.25f, 1e-6f);
    EXPECT_EQ (stateOf (*second), saved);
}

TEST_F (Vst3Host, DamagedStatesChangeNothing)
{
    instance = load();
    ASSERT_NE (instance, nullptr);
    findParameter (*instance, "Swing")->setValueNotifyingHost (0.6f);
    const auto saved = stateOf (*instance);
    const auto component = componentOf (saved);
    ASSERT_GT (component.getSize(), 100u);

    juce::Random random (7);
    for (int trial = 0; trial < 20; ++trial)
    {
        juce::MemoryBlock junk ((size_t) (1 + random.nextInt (2000)));
        for (size_t i = 0; i < junk.getSize(); ++i)
            junk[i] = (char) random.nextInt (256);
        if (trial % 2 == 0)
        {
            // A state of ours, cut short.
            junk = component;
            junk.setSize (1 + (size_t) random.nextInt ((int) component.getSize() - 1));
        }
        const auto bytes = hostStateWithComponent (saved, junk);
        ASSERT_GT (bytes.getSize(), 0u);
        instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (stateOf (*instance), saved) << trial;
    }
    EXPECT_NEAR (findParameter (*instance, "Swing")->getValue(), 0.6f, 1e-6f);
}

TEST_F (Vst3Host, StateRoundTripAfterRandomParameterValues)
{
    ASSERT_TRUE (start());
    auto& first = instance;
    auto second = load();
    ASSERT_NE (second, nullptr);
    first->prepareToPlay (48000.0, 512);

    juce::Random random (19);
    for (int trial = 0; trial < 4; ++trial)
    {
        SCOPED_TRACE (trial);
        randomiseParameters (*first, random);
        play (*first, transport, 0.05, 512);
        const auto saved = stateOf (*first);
        EXPECT_EQ (stateOf (*first), saved);

        // Into another instance, and back into the first after other random values.
        second->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (*second), saved);
        randomiseParameters (*first, random);
        play (*first, transport, 0.05, 512);
        first->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (stateOf (*first), saved);

        // Both restored through the plug-in: the same values. A switch or choice that the restore
        // left where it was keeps the raw value the host last sent, so those compare by their text.
        const auto mine = ownParameters (*first);
        const auto theirs = ownParameters (*second);
        ASSERT_EQ (mine.size(), theirs.size());
        for (int i = 0; i < mine.size(); ++i)
        {
            if (mine[i]->isDiscrete() || mine[i]->isBoolean())
                ASSERT_EQ (theirs[i]->getCurrentValueAsText(), mine[i]->getCurrentValueAsText()) << mine[i]->getName (100);
            else
                ASSERT_FLOAT_EQ (theirs[i]->getValue(), mine[i]->getValue()) << mine[i]->getName (100);
        }
        EXPECT_TRUE (play (*first, transport, 0.1, 512).clean());
    }
}

// A host thread restores states while the audio thread plays, as hosts do.
TEST_F (Vst3Host, StateSetFromABackgroundThreadWhilePlaying)
{
    ASSERT_TRUE (start());
    instance->prepareToPlay (48000.0, 256);

    juce::Random random (23);
    randomiseParameters (*instance, random);
    const auto a = stateOf (*instance);
    randomiseParameters (*instance, random);
    const auto b = stateOf (*instance);
    ASSERT_NE (a, b);

    std::atomic<bool> restoring { true };
    PlayResult played;
    std::thread audio ([&] {
        while (restoring.load())
        {
            const auto r = play (*instance, transport, 0.02, 256);
            played.finite = played.finite && r.finite;
            played.subnormal = played.subnormal || r.subnormal;
        }
    });
    juce::MemoryBlock afterLast;
    std::thread host ([&] {
        for (int i = 0; i < 12; ++i)
        {
            const auto& state = i % 2 == 0 ? b : a;
            instance->setStateInformation (state.getData(), (int) state.getSize());
        }
        instance->getStateInformation (afterLast);
        restoring.store (false);
    });
    // A host thread that never finishes ends the test process here (joinable threads terminate).
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! restoring.load(); })) << "state calls on a host thread did not finish";
    host.join();
    audio.join();

    EXPECT_EQ (afterLast, a);
    EXPECT_EQ (stateOf (*instance), a);
    EXPECT_TRUE (played.clean());
}

TEST_F (Vst3Host, RandomAutomationEvery32SamplesWhilePlaying)
{
    ASSERT_TRUE (startPrepared (48000.0, 32));
    const auto defaults = stateOf (*instance);
    const auto parameters = ownParameters (*instance);

    // 20 s in blocks of 32, up to ten parameters moved before each block.
    juce::Random random (29);
    PlayResult total;
    for (int b = 0; b < 20 * 48000 / 32; ++b)
    {
        for (int n = random.nextInt (11); --n >= 0;)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
        const auto r = play (*instance, transport, 0.0, 32, b % 750 == 0);
        total.finite = total.finite && r.finite;
        total.subnormal = total.subnormal || r.subnormal;
    }
    EXPECT_TRUE (total.finite);
    EXPECT_FALSE (total.subnormal);

    // Whatever the automation left behind, the default project plays again once restored.
    instance->setStateInformation (defaults.getData(), (int) defaults.getSize());
    play (*instance, transport, 0.5, 512);
    const auto after = play (*instance, transport, 2.0, 512);
    EXPECT_TRUE (after.clean());
    EXPECT_GT (after.peak, 0.001f);
}

TEST_F (Vst3Host, EveryRateAndBlockSizeReprepared)
{
    ASSERT_TRUE (start (44100.0, 512));
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        transport.rate = rate;
        // Prepared again for every size without a release in between; the last block is
        // larger than prepared.
        for (int block : { 1, 7, 64, 512, 1024, 4096, 8192 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block));
            instance->prepareToPlay (rate, block == 8192 ? 512 : block);
            transport.ppq = 0.0;
            const auto result = play (*instance, transport, std::max (0.15, 3.0 * block / rate), block);
            EXPECT_TRUE (result.finite);
            EXPECT_FALSE (result.subnormal);
            EXPECT_GT (result.peak, 0.001f);
            EXPECT_LT (result.peak, 4.0f);
        }
    }
    instance->releaseResources();
}

TEST_F (Vst3Host, EverySupportedBusLayout)
{
    ASSERT_TRUE (start());
    using Set = juce::AudioChannelSet;

    const auto layoutOf = [] (Set input, Set main, int trackMask, Set track = Set::stereo()) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (main);
        for (int t = 0; t < 8; ++t)
            layout.outputBuses.add ((trackMask >> t) & 1 ? track : Set::disabled());
        return layout;
    };

    // Refused: a main output other than stereo, a track bus other than stereo, a wide input.
    for (const auto& refused : { layoutOf (Set::stereo(), Set::mono(), 0), layoutOf (Set::stereo(), Set::stereo(), 1, Set::mono()),
                                 layoutOf (Set::create5point1(), Set::stereo(), 0) })
    {
        instance->releaseResources();
        EXPECT_FALSE (instance->setBusesLayout (refused)) << refused.getMainInputChannelSet().getDescription() << " in, "
                                                          << refused.getMainOutputChannelSet().getDescription() << " out, "
                                                          << refused.getChannelSet (false, 1).getDescription() << " on track 1";
    }

    // Accepted: the input off, mono or stereo with every combination of the eight track buses.
    for (const auto input : { Set::disabled(), Set::mono(), Set::stereo() })
    {
        for (int mask = 0; mask < 256; ++mask)
        {
            SCOPED_TRACE (input.getDescription() + ", track buses " + juce::String::toHexString (mask));
            const auto layout = layoutOf (input, Set::stereo(), mask);
            instance->releaseResources();
            ASSERT_TRUE (instance->setBusesLayout (layout));
            EXPECT_EQ (instance->getBusesLayout(), layout);
            EXPECT_EQ (instance->getTotalNumOutputChannels(), 2 + 2 * juce::countNumberOfBits ((juce::uint32) mask));
            instance->prepareToPlay (48000.0, 512);
            transport.ppq = 0.0;
            const auto result = play (*instance, transport, 0.03, 512);
            EXPECT_TRUE (result.clean());
            EXPECT_GT (result.peak, 0.001f);
        }
    }

    // A VST3 host may switch off any bus, the main output too: the client then renders into a
    // bus of its own, and nothing breaks.
    instance->releaseResources();
    EXPECT_TRUE (instance->setBusesLayout (layoutOf (Set::stereo(), Set::disabled(), 0x81)));
    instance->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (play (*instance, transport, 0.2, 512).clean());

    instance->releaseResources();
}

TEST_F (Vst3Host, NoteOnAndOffPlayEveryTrack)
{
    transport.playing = false;
    ASSERT_TRUE (startPrepared());
    play (*instance, transport, 1.0, 512, false);

    juce::AudioBuffer<float> buffer (std::max (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    const auto block = [&] (int note, bool on) {
        buffer.clear();
        midi.clear();
        if (note >= 0)
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 120) : juce::MidiMessage::noteOff (1, note), 17);
        instance->processBlock (buffer, midi);
        PlayResult r;
        inspect (buffer, buffer.getNumSamples(), r);
        return r;
    };

    for (int t = 0; t < 8; ++t)
    {
        SCOPED_TRACE ("track " + juce::String (t + 1));
        for (int b = 0; b < 150; ++b) // 1.6 s for the last track's tail
            block (-1, false);
        PlayResult quiet;
        for (int b = 0; b < 4; ++b)
            quiet.peak = std::max (quiet.peak, block (-1, false).peak);

        PlayResult hit = block (36 + t, true);
        for (int b = 0; b < 12; ++b)
        {
            const auto r = block (b == 6 ? 36 + t : -1, false); // off after 70 ms
            hit.peak = std::max (hit.peak, r.peak);
            hit.finite = hit.finite && r.finite;
            hit.subnormal = hit.subnormal || r.subnormal;
        }
        EXPECT_TRUE (hit.clean());
        EXPECT_GT (hit.peak, std::max (0.001f, 4.0f * quiet.peak));
    }
}

TEST_F (Vst3Host, EditorOpensResizesAndClosesWhileAudioRuns)
{
    if (! bxtest::hasDisplay())
    {
        if (bxtest::displayRequired())
            FAIL() << "no X display: run the host tests under xvfb-run";
        GTEST_SKIP() << "no X display";
    }
    bxtest::ignoreXErrors();

    ASSERT_TRUE (startPrepared());
    ASSERT_TRUE (instance->hasEditor());

    // The audio thread plays notes the whole time the editor comes and goes.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> clean { true };
    std::thread audio ([&] {
        while (running.load())
        {
            const auto r = play (*instance, transport, 0.05, 512);
            clean.store (clean.load() && r.clean());
            blocks.fetch_add (1);
        }
    });

    const auto pump = [] (int ms) {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    };

    // Runs the loop for a while, then until every message queued by then has been handled.
    const auto settle = [&pump] {
        pump (300);
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        while (! reached)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("opening " + juce::String (round + 1));
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        juce::Component window;
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (0);
        window.setVisible (true);
        pump (400);
        // 1280 x 749 is a pixel off the exact shape: the host's size check may make it 1279.
        EXPECT_NEAR (editor->getWidth(), 1280, 1);
        EXPECT_EQ (editor->getHeight(), 749);

        // The host asks for sizes; the plug-in holds them to its shape and limits.
        struct Case
        {
            int w, h, expectedW, expectedH;
        };
        for (const auto& c : { Case { 3000, 2000, 2240, 1312 }, Case { 700, 400, 980, 574 }, Case { 1400, 820, 1400, 820 } })
        {
            editor->setSize (c.w, c.h);
            pump (150);
            EXPECT_NEAR (editor->getWidth(), c.expectedW, 2) << c.w << " x " << c.h;
            EXPECT_NEAR (editor->getHeight(), c.expectedH, 2) << c.w << " x " << c.h;
        }
        editor->setSize (1700, 900);
        pump (150);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1400.0 / 820.0, 0.01);

        // JUCE 7.0.5's host-side XEmbedComponent answers a resize of the embedded window with a
        // callAsync that holds a plain pointer to itself: deleting the window while one is queued
        // leads to a use after free in the host. A real host's loop lets them all run first.
        settle();
        window.removeChildComponent (editor.get());
        editor.reset();
        window.removeFromDesktop();
        pump (200);
    }

    const int before = blocks.load();
    pump (200);
    running.store (false);
    audio.join();
    EXPECT_GT (blocks.load(), before) << "audio kept running after the editor closed";
    EXPECT_TRUE (clean.load());
    instance->releaseResources();
}

namespace
{
// Plays the default project host-synced from beat 0 at 120 BPM, the host giving the position of
// each block from its whole sample count, as hosts do. Returns the note-ons of the MIDI output
// (absolute sample positions) and the main output.
struct SyncedRender
{
    std::vector<juce::int64> noteOns;
    std::vector<float> left;
};

SyncedRender playSynced (juce::AudioPluginInstance& instance, int block, double seconds, int idleBlocks = 0)
{
    HostTransport transport;
    instance.setPlayHead (&transport);
    auto* midiOut = findParameter (instance, "MIDI Out");
    if (midiOut != nullptr)
        midiOut->setValueNotifyingHost (1.0f);
    instance.prepareToPlay (transport.rate, block);

    SyncedRender result;
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    transport.playing = false;
    for (int b = 0; b < idleBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        instance.processBlock (buffer, midi);
    }
    transport.playing = true;
    const auto total = (juce::int64) (seconds * transport.rate);
    for (juce::int64 position = 0; position < total; position += block)
    {
        transport.ppq = (double) position * transport.bpm / 60.0 / transport.rate;
        buffer.clear();
        midi.clear();
        instance.processBlock (buffer, midi);
        for (const auto meta : midi)
            if (meta.getMessage().isNoteOn() && position + meta.samplePosition < total)
                result.noteOns.push_back (position + meta.samplePosition);
        result.left.insert (result.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    instance.setPlayHead (nullptr);
    return result;
}
} // namespace

TEST_F (Vst3Host, HostSyncedHitsLandOnTheirExactSampleAtEveryBlockSize)
{
    // At 120 BPM and 48 kHz a step is 6000 samples and a micro-timing tick 125: every hit of the
    // default pattern lies on a multiple of 125 samples.
    std::vector<juce::int64> reference;
    for (int block : { 1, 7, 64, 256, 512, 2048, 4096 })
    {
        SCOPED_TRACE (block);
        instance = load (48000.0, block);
        ASSERT_NE (instance, nullptr);
        const auto played = playSynced (*instance, block, 4.0).noteOns;
        ASSERT_GT (played.size(), 30u);
        for (auto at : played)
            EXPECT_EQ (at % 125, 0) << "note-on at " << at;
        if (reference.empty())
            reference = played;
        EXPECT_EQ (played, reference);
    }
}

TEST_F (Vst3Host, OfflineRendersAreRepeatable)
{
    // Two fresh instances bouncing offline, one of them idle for 1.5 s before the transport
    // starts, and a third that played before its state was restored.
    auto first = load();
    auto second = load();
    auto third = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    ASSERT_NE (third, nullptr);
    const auto saved = stateOf (*first);
    for (auto* each : { first.get(), second.get(), third.get() })
        each->setNonRealtime (true);

    const auto reference = playSynced (*first, 512, 12.0).left;
    EXPECT_EQ (playSynced (*second, 512, 12.0, 141).left, reference);
    playSynced (*third, 512, 2.0);
    third->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (playSynced (*third, 512, 12.0, 47).left, reference);
}
