// The built VST3 bundle, loaded and driven through JUCE's own VST3 hosting code.

#include "HostPaths.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
juce::File bundle()
{
    // .../Kelvane Drums.vst3/Contents/x86_64-linux/Kelvane Drums.so
    return juce::File (KELVANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::PluginDescription> describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());
    if (types.size() != 1)
        return {};
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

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

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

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
        info.setTimeInSamples ((juce::int64) (ppq * 60.0 / bpm * rate));
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        return info;
    }
};

struct PlayResult
{
    float peak = 0.0f;
    bool finite = true;
    int midiOut = 0;
};

// Plays `seconds` in blocks, with the host transport advancing while it plays and, when asked,
// a note on every beat.
PlayResult play (juce::AudioPluginInstance& instance, HostTransport& transport, double seconds, int block, bool notes = true)
{
    PlayResult result;
    const int channels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    const auto blocks = (int) (seconds * transport.rate / block);
    const int samplesPerBeat = (int) (transport.rate * 60.0 / transport.bpm);
    juce::int64 position = 0;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        midi.clear();
        for (int i = 0; i < block; ++i)
            if (notes && (position + i) % samplesPerBeat == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) ((position + i) / samplesPerBeat) % 8, (juce::uint8) 110), i);
        instance.processBlock (buffer, midi);
        for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
        {
            for (int i = 0; i < block; ++i)
            {
                const float v = buffer.getSample (c, i);
                result.finite = result.finite && std::isfinite (v);
                result.peak = std::max (result.peak, std::abs (v));
            }
        }
        result.midiOut += midi.getNumEvents();
        position += block;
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
    if (auto* component = xml->getChildByName ("IComponent"))
    {
        component->deleteAllTextElements();
        component->addTextElement (componentBytes.toBase64Encoding());
    }
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}
} // namespace

TEST (Vst3Host, BundleDescribesTheInstrument)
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

TEST (Vst3Host, ParametersAndBuses)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();
    // The 341 of the system, then the bypass that JUCE's client adds.
    ASSERT_EQ (parameters.size(), 342);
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

TEST (Vst3Host, PlaysAtEveryRateWithHostTransportAndNotes)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        HostTransport transport;
        transport.rate = rate;
        instance->setPlayHead (&transport);
        instance->prepareToPlay (rate, 512);

        // The default project plays along with the host.
        const auto sequenced = play (*instance, transport, 2.0, 512, false);
        EXPECT_TRUE (sequenced.finite);
        EXPECT_GT (sequenced.peak, 0.001f);
        EXPECT_LT (sequenced.peak, 4.0f);

        // Stopped, the notes play the tracks; then both at once.
        transport.playing = false;
        play (*instance, transport, 3.0, 512, false); // tails die away
        const float quiet = play (*instance, transport, 0.5, 512, false).peak;
        const auto played = play (*instance, transport, 1.0, 512, true);
        EXPECT_TRUE (played.finite);
        EXPECT_GT (played.peak, std::max (0.001f, 4.0f * quiet));
        transport.playing = true;
        EXPECT_TRUE (play (*instance, transport, 1.0, 512, true).finite);
        instance->releaseResources();
    }
    instance->setPlayHead (nullptr);
}

TEST (Vst3Host, BlocksOfManySizes)
{
    auto instance = load (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    HostTransport transport;
    instance->setPlayHead (&transport);
    instance->prepareToPlay (48000.0, 256);
    // Up to the announced size and past it.
    for (int block : { 1, 7, 64, 256, 1000, 4096 })
    {
        SCOPED_TRACE (block);
        const auto result = play (*instance, transport, 0.25, block);
        EXPECT_TRUE (result.finite);
    }
    EXPECT_GT (play (*instance, transport, 1.0, 256).peak, 0.001f);
    instance->setPlayHead (nullptr);
}

TEST (Vst3Host, ParametersReachTheSound)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    HostTransport transport;
    instance->setPlayHead (&transport);
    instance->prepareToPlay (48000.0, 512);

    auto* master = findParameter (*instance, "Master Volume");
    ASSERT_NE (master, nullptr);
    const float before = master->getValue();
    EXPECT_GT (play (*instance, transport, 1.0, 512).peak, 0.001f);

    master->setValueNotifyingHost (0.0f);
    play (*instance, transport, 0.5, 512); // let the level settle
    EXPECT_LT (play (*instance, transport, 1.0, 512).peak, 1.0e-4f);

    master->setValueNotifyingHost (before);
    EXPECT_GT (play (*instance, transport, 1.0, 512).peak, 0.001f);
    instance->setPlayHead (nullptr);
}

TEST (Vst3Host, StateRoundTripIsByteIdentical)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    HostTransport transport;
    first->setPlayHead (&transport);
    first->prepareToPlay (48000.0, 512);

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
    first->setPlayHead (nullptr);
}

TEST (Vst3Host, DamagedStatesChangeNothing)
{
    auto instance = load();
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
