/*
 * Drives the drum processor as a host would: it picks a bus layout, hands over a play head,
 * prepares, calls processBlock, then looks at the buffer, the MIDI and the processor's own fields.
 * Where the split of a host block matters, the tests use RecordingProcessor, whose chunks list
 * holds one entry per engine call with its length, transport values and channel pointers. The
 * first tests cover fixed answers such as buses, parameters and names, the middle ones a block's
 * path into the engine, and the last ones reset, allocation and repeatable offline renders. Each
 * test makes its own processors, while one wavetable bank user lasts for the whole run.
 */
#include "ProcessorRig.h"
#include "tests/support/AllocationCounter.h"

#include "model/FactoryKits.h"
#include "model/Params.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bxtest;

namespace
{
// Building the shared wavetable bank takes a while in a debug build: one bank user held for the
// whole run keeps every processor of these tests from building it afresh.
struct SharedBankEnvironment : ::testing::Environment
{
    void SetUp() override { user = std::make_unique<qm::BankUser>(); }
    // Lets go of the bank user once the last test has run, instead of leaving it to the
    // destruction of the environment object, which gtest owns.
    void TearDown() override { user.reset(); }
    std::unique_ptr<qm::BankUser> user;
};
// Registered while statics are initialised, so gtest knows of it before the first test starts.
// gtest takes ownership of the object, so nothing here deletes it. The variable exists to make the
// call happen and is not read again.
[[maybe_unused]] auto* const sharedBank = ::testing::AddGlobalTestEnvironment (new SharedBankEnvironment());

using Set = juce::AudioChannelSet;

// trackBus counts tracks from 0, and -1 gives the track set to all of them. Main is output bus 0,
// so track t sits on output bus t + 1: with trackBus 2 the third track, bus 3, gets the set. The
// other track buses are still added, but disabled, so the number of buses stays the same.
juce::AudioProcessor::BusesLayout makeLayout (Set input, Set main, Set track, int trackBus = -1)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (main);
    for (int t = 0; t < bx::kNumTracks; ++t)
        layout.outputBuses.add (trackBus < 0 || trackBus == t ? track : Set::disabled());
    return layout;
}

// The widest layout the tests use: 2 main channels plus 8 tracks of 2 make 18 output channels.
juce::AudioProcessor::BusesLayout allTracksStereo()
{
    return makeLayout (Set::stereo(), Set::stereo(), Set::stereo());
}
} // namespace

TEST (ProcessorCore, BusesAreNamedAndTrackBusesStartOff)
{
    TorvinDrumsProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 9);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Main");
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    for (int t = 1; t <= 8; ++t)
    {
        EXPECT_EQ (p.getBus (false, t)->getName(), "Track " + juce::String (t));
        EXPECT_FALSE (p.getBus (false, t)->isEnabled());
        // The default layout is asked for because a bus that is off reports the disabled set as
        // its current one. The default is what the bus gets when it is switched on.
        EXPECT_EQ (p.getBus (false, t)->getDefaultLayout(), Set::stereo());
    }
    // Buses that are off add no channels, so the eight track buses leave the output total at
    // main's 2.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorCore, BusLayoutsAcceptedAndRefused)
{
    struct Case
    {
        const char* name;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Built by hand because makeLayout adds an input bus even when it is disabled. This layout has
    // no input bus entry at all and no track buses either, and must still be accepted.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());

    // The refused rows change one thing at a time from a layout that is accepted. "discrete 2
    // input" has two channels just as stereo does, so its refusal shows that the channel set
    // counts and not only the number of channels. Index 3 is Track 4, and 7 is the last track.
    const Case cases[] = {
        { "default", makeLayout (Set::stereo(), Set::stereo(), Set::disabled()), true },
        { "input off, all tracks stereo", makeLayout (Set::disabled(), Set::stereo(), Set::stereo()), true },
        { "mono input", makeLayout (Set::mono(), Set::stereo(), Set::disabled()), true },
        { "no input bus", noInputBus, true },
        { "one track stereo", makeLayout (Set::stereo(), Set::stereo(), Set::stereo(), 3), true },
        { "main mono", makeLayout (Set::stereo(), Set::mono(), Set::disabled()), false },
        { "main off", makeLayout (Set::stereo(), Set::disabled(), Set::disabled()), false },
        { "main 5.1", makeLayout (Set::stereo(), Set::create5point1(), Set::disabled()), false },
        { "quad input", makeLayout (Set::quadraphonic(), Set::stereo(), Set::disabled()), false },
        { "discrete 2 input", makeLayout (Set::discreteChannels (2), Set::stereo(), Set::disabled()), false },
        { "one track mono", makeLayout (Set::stereo(), Set::stereo(), Set::mono(), 7), false },
        { "all tracks mono", makeLayout (Set::stereo(), Set::stereo(), Set::mono()), false },
    };

    TorvinDrumsProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted) << c.name;

    // The host can switch every track bus on.
    EXPECT_TRUE (p.setBusesLayout (allTracksStereo()));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 18);
    // A refused layout must leave the one in force untouched, so the count stays at 18 and does
    // not fall back to main alone.
    EXPECT_FALSE (p.setBusesLayout (makeLayout (Set::stereo(), Set::mono(), Set::disabled())));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 18);
}

TEST (ProcessorCore, HostFacingAnswers)
{
    TorvinDrumsProcessor p;
    EXPECT_EQ (p.getName(), "Kelvane Drums");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 6.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Project");
    EXPECT_EQ (p.getProgramName (5), "Project");

    // The whole saved state is compared, so a program change or a rename that slipped into it
    // would show up even if the getters still gave the old answers.
    const auto before = stateOf (p);
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Other");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Project");
    EXPECT_EQ (stateOf (p), before);
}

// The order is part of what is checked: 8 tracks of 36 parameters fill 0 to 287, then 53 global
// ones fill 288 to 340. Index i belongs to track i / 36 and parameter i % 36, so 36 * 7 + 23 = 275
// is t8_cutoff, and 290 is global parameter 2, tempo.
TEST (ProcessorCore, ThreeHundredFortyOneParametersInOrderWithIdsAndDefaults)
{
    ProcessorProbe p;
    const auto& list = p.getParameters();
    ASSERT_EQ (list.size(), 341);

    bx::Kit kit0;
    bx::makeFactoryKit (kit0, 0);

    // JUCE keeps defaults normalised to 0..1, so they are turned back into plain values first.
    // Floats get a tolerance that grows with the value, 1e-4 up to 1 and 0.1 at 1000, because the
    // round trip through the range loses precision. Switches and stepped values must match
    // exactly.
    auto expectDefault = [] (juce::RangedAudioParameter& param, const bx::ParamDescriptor& d, float value) {
        const float plain = param.convertFrom0to1 (param.getDefaultValue());
        if (d.type == bx::ParamType::Float)
            EXPECT_NEAR (plain, value, 1e-4f * std::max (1.0f, std::abs (value))) << param.paramID;
        else if (d.type == bx::ParamType::Bool)
            EXPECT_EQ (plain, value > 0.5f ? 1.0f : 0.0f) << param.paramID;
        else
            EXPECT_EQ (plain, (float) (int) value) << param.paramID;
    };

    for (int i = 0; i < 341; ++i)
    {
        // getParameters returns the base parameter type, which has neither an ID nor a range. The
        // assertion ends the test before a failed cast could be dereferenced below.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (p.params[(size_t) i], param) << i;

        const bool track = i < 288;
        const auto& d = track ? bx::trackParamDescriptor (i % 36) : bx::globalParamDescriptor (i - 288);
        const juce::String id = track ? bx::trackParamId (i / 36, i % 36) : juce::String (d.id);
        EXPECT_EQ (param->paramID, id) << i;
        // This compares addresses, not values: the cached pointer must be the very atomic that the
        // value tree state updates, or later parameter changes would not reach the reader of
        // paramValues.
        EXPECT_EQ (p.paramValues[(size_t) i], p.valueTreeState.getRawParameterValue (id)) << i;

        // Track parameters take their defaults from factory kit 0 and not from the descriptor, so
        // a change to that kit moves these defaults too. Global parameters use the descriptor's
        // own default.
        const float value = track ? kit0.values[i / 36][i % 36] : d.defaultValue;
        expectDefault (*param, d, value);
        EXPECT_FLOAT_EQ (p.paramValues[(size_t) i]->load(), param->convertFrom0to1 (param->getValue())) << id;
    }

    EXPECT_EQ (p.params[0]->paramID, "t1_inst");
    EXPECT_EQ (p.params[35]->paramID, "t1_out");
    EXPECT_EQ (p.params[36 * 7 + 23]->paramID, "t8_cutoff");
    EXPECT_EQ (p.params[288]->paramID, "xy");
    EXPECT_EQ (p.params[290]->paramID, "tempo");
    EXPECT_FLOAT_EQ (plainValue (p, 290), 124.0f);
    EXPECT_EQ (p.params[340]->paramID, "mute8");

    // The project starts on the kit that the parameters show.
    for (int i = 0; i < 288; ++i)
        EXPECT_NEAR (p.project->kits[0].values[i / 36][i % 36], plainValue (p, i), 1e-3f) << p.params[(size_t) i]->paramID;
    // The engine works on the project object itself, not on a copy.
    EXPECT_EQ (p.engine.model, p.project.get());
}

// The chunk is the larger of 2048 and the announced size: 1 and 512 both give 2048, while 3000
// stays 3000. The same processor is prepared again for each row, so the scratch buffers must also
// follow a changed size.
TEST (ProcessorCore, PrepareSizesChunksAndScratch)
{
    const struct
    {
        int announced, chunk;
    } cases[] = { { 1, 2048 }, { 512, 2048 }, { 2048, 2048 }, { 3000, 3000 }, { 8192, 8192 } };

    ProcessorProbe p;
    for (const auto& c : cases)
    {
        prepare (p, 48000.0, c.announced);
        EXPECT_EQ (p.chunkSize, c.chunk);
        EXPECT_EQ (p.inputScratch[0].size(), (size_t) c.chunk);
        EXPECT_EQ (p.inputScratch[1].size(), (size_t) c.chunk);
        EXPECT_EQ (p.engine.maxBlockSize, c.chunk);
        EXPECT_EQ (p.engine.sampleRate, 48000.0);
    }
}

// The chunk size comes from the announced size and the block is cut by it, with the rest in a last
// short chunk: 5000 frames after announcing 512 give 2048, 2048 and 904.
TEST (ProcessorCore, BlocksSplitIntoChunksWithMidiOnTheFirstAndAdvancingPosition)
{
    const struct
    {
        int announced, block;
        std::vector<int> chunks;
    } cases[] = {
        { 512, 1, { 1 } },
        { 512, 64, { 64 } },
        { 512, 512, { 512 } },
        { 512, 2047, { 2047 } },
        { 512, 2048, { 2048 } },
        { 512, 2049, { 2048, 1 } },
        { 512, 5000, { 2048, 2048, 904 } },
        { 512, 8192, { 2048, 2048, 2048, 2048 } },
        { 4096, 8192, { 4096, 4096 } },
        { 8192, 8192, { 8192 } },
        { 64, 3000, { 2048, 952 } },
    };

    const double rate = 48000.0, bpm = 120.0, start = 16.25;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.announced) + " / " + juce::String (c.block));
        RecordingProcessor p;
        FakePlayHead head;
        head.position = juce::AudioPlayHead::PositionInfo();
        head.position->setBpm (bpm);
        head.position->setPpqPosition (start);
        head.position->setIsPlaying (true);
        p.setPlayHead (&head);
        prepare (p, rate, c.announced);

        juce::AudioBuffer<float> buffer (2, c.block);
        buffer.clear();
        juce::MidiBuffer midi;
        // Placed on the block's last sample, which in the longer blocks lies beyond the first
        // chunk. The first chunk must get the event all the same.
        midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), c.block - 1);
        p.processBlock (buffer, midi);

        ASSERT_EQ (p.chunks.size(), c.chunks.size());
        int offset = 0;
        for (size_t k = 0; k < c.chunks.size(); ++k)
        {
            const auto& chunk = p.chunks[k];
            EXPECT_EQ (chunk.numSamples, c.chunks[k]);
            EXPECT_EQ (chunk.hasMidi, k == 0);
            // Each chunk's position moves on by the frames before it. At 120 bpm and 48 kHz a
            // chunk of 2048 is 2048 * 120 / 60 / 48000 = 0.0853 beats, so the second chunk starts
            // near 16.3353.
            EXPECT_NEAR (chunk.hostPpq, start + offset * bpm / 60.0 / rate, 1e-9);
            // The main output points straight into the host's buffer and advances with the offset.
            // The input pointers do not advance, since every chunk's input is copied to the start
            // of the same scratch buffers.
            EXPECT_EQ (chunk.mainOut[0], buffer.getWritePointer (0) + offset);
            EXPECT_EQ (chunk.mainOut[1], buffer.getWritePointer (1) + offset);
            EXPECT_EQ (chunk.input[0], p.inputScratch[0].data());
            EXPECT_EQ (chunk.input[1], p.inputScratch[1].data());
            for (int t = 0; t < bx::kNumTracks; ++t)
                EXPECT_TRUE (chunk.trackOut[t][0] == nullptr && chunk.trackOut[t][1] == nullptr);
            offset += chunk.numSamples;
        }
        EXPECT_EQ (offset, c.block);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.block; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        // The engine consumed the input note: the channel-10 event is not echoed back.
        for (const auto meta : midi)
            EXPECT_NE (meta.getMessage().getChannel(), 10);
    }
}

TEST (ProcessorCore, PlayHeadCases)
{
    using Position = juce::AudioPlayHead::PositionInfo;
    // An empty Optional means the play head does not give that value, while a NaN is given but
    // unusable; both fall back to 120 bpm or position 0. By the rows below, valid needs a usable
    // tempo outside the standalone wrapper, and hostPlaying needs the playing flag and a usable
    // position. The engine runs only when both hold.
    struct Case
    {
        const char* name;
        bool playHead, position;
        juce::Optional<double> bpm, ppq;
        bool playing, standalone;
        bool valid, hostPlaying;
        double ppqOut, bpmOut;
        bool engineRuns;
    };
    const double nan = std::nan ("");
    const Case cases[] = {
        { "no play head", false, false, {}, {}, false, false, false, false, 0.0, 120.0, false },
        { "no position", true, false, {}, {}, false, false, false, false, 0.0, 120.0, false },
        { "tempo only, playing", true, true, 90.0, {}, true, false, true, false, 0.0, 90.0, false },
        { "tempo and position, playing", true, true, 100.0, 8.5, true, false, true, true, 8.5, 100.0, true },
        { "tempo and position, stopped", true, true, 100.0, 8.5, false, false, true, false, 8.5, 100.0, false },
        { "position without tempo", true, true, {}, 3.0, true, false, false, true, 3.0, 120.0, false },
        { "tempo not a number", true, true, nan, 2.0, true, false, false, true, 2.0, 120.0, false },
        { "position not a number", true, true, 100.0, nan, true, false, true, false, 0.0, 100.0, false },
        { "standalone", true, true, 100.0, 8.5, true, true, false, true, 8.5, 100.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // JUCE hands this type to the next processor constructed, so it has to be set before p
        // exists. It is put back straight after, so that processors made later do not count as
        // standalone.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                   : juce::AudioProcessor::wrapperType_Undefined);
        RecordingProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        FakePlayHead head;
        if (c.position)
        {
            Position info;
            info.setBpm (c.bpm);
            info.setPpqPosition (c.ppq);
            info.setIsPlaying (c.playing);
            head.position = info;
        }
        if (c.playHead)
            p.setPlayHead (&head);
        prepare (p, 44100.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        ASSERT_EQ (p.chunks.size(), 1u);
        const auto& chunk = p.chunks[0];
        EXPECT_EQ (chunk.hostInfoValid, c.valid);
        EXPECT_EQ (chunk.hostPlaying, c.hostPlaying);
        EXPECT_DOUBLE_EQ (chunk.hostPpq, c.ppqOut);
        EXPECT_DOUBLE_EQ (chunk.hostBpm, c.bpmOut);
        // "sync" is on by default: the engine runs exactly when it follows a playing host.
        EXPECT_EQ (p.engine.isPlaying.load(), c.engineRuns);
        if (c.engineRuns)
            EXPECT_DOUBLE_EQ (p.engine.currentBpm.load(), c.bpmOut);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
}

TEST (ProcessorCore, InputIsCopiedPerChunkAndAbsentChannelsAreNull)
{
    RecordingProcessor p;
    p.renderEngine = false;
    prepare (p, 48000.0, 512);

    // The host's output shares memory with its input: the engine gets copies.
    juce::AudioBuffer<float> buffer (2, 3000);
    // Each sample names its own place: channel * 10000 + frame. The value 12999 is channel 1,
    // frame 2999, which is 951 frames into the second chunk at 2048. Whole numbers this small are
    // exact in a float, so plain equality works.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            buffer.setSample (ch, i, (float) (ch * 10000 + i));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    ASSERT_EQ (p.chunks.size(), 2u);
    EXPECT_EQ (p.inputScratch[0][0], 2048.0f); // the last chunk's copy
    EXPECT_EQ (p.inputScratch[1][951], 12999.0f);
    EXPECT_NE (p.chunks[1].input[0], buffer.getReadPointer (0));

    // Mono input: the second pointer is null. Input off: both are null.
    ASSERT_TRUE (p.setBusesLayout (makeLayout (Set::mono(), Set::stereo(), Set::disabled())));
    // The layout has changed without another prepare, so the null pointers must follow the layout
    // in force now. The list keeps growing from call to call, hence the clear before each block.
    p.chunks.clear();
    p.processBlock (buffer, midi);
    ASSERT_FALSE (p.chunks.empty());
    EXPECT_NE (p.chunks[0].input[0], nullptr);
    EXPECT_EQ (p.chunks[0].input[1], nullptr);

    ASSERT_TRUE (p.setBusesLayout (makeLayout (Set::disabled(), Set::stereo(), Set::disabled())));
    p.chunks.clear();
    p.processBlock (buffer, midi);
    for (const auto& chunk : p.chunks)
        EXPECT_TRUE (chunk.input[0] == nullptr && chunk.input[1] == nullptr);
}

TEST (ProcessorCore, TrackBusesAreClearedAndHandedOver)
{
    RecordingProcessor p;
    p.renderEngine = false;
    // Track 3 on only.
    ASSERT_TRUE (p.setBusesLayout (makeLayout (Set::stereo(), Set::stereo(), Set::stereo(), 2)));
    prepare (p, 48000.0, 512);
    // Disabled buses take no channels, so Track 3 directly follows main and uses buffer channels 2
    // and 3, not 6 and 7.
    ASSERT_EQ (p.getTotalNumOutputChannels(), 4);

    juce::AudioBuffer<float> buffer (4, 2500);
    // Every channel starts at 0.5, so a zero on the track channels must come from the processor's
    // clearing, and a 0.5 left on main shows that it was not cleared.
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 2500);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    ASSERT_EQ (p.chunks.size(), 2u);
    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ (buffer.getMagnitude (ch, 0, 2500), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 10), 0.5f); // the main output is left to the render
    for (size_t k = 0; k < 2; ++k)
    {
        const int offset = (int) k * 2048;
        for (int t = 0; t < bx::kNumTracks; ++t)
        {
            if (t == 2)
            {
                EXPECT_EQ (p.chunks[k].trackOut[t][0], buffer.getWritePointer (2) + offset);
                EXPECT_EQ (p.chunks[k].trackOut[t][1], buffer.getWritePointer (3) + offset);
            }
            else
            {
                EXPECT_EQ (p.chunks[k].trackOut[t][0], nullptr);
                EXPECT_EQ (p.chunks[k].trackOut[t][1], nullptr);
            }
        }
    }

    // A host that passes fewer channels than its layout: the missing buses are absent.
    juce::AudioBuffer<float> narrow (2, 256);
    // The layout still promises 4 channels while this buffer has 2. Channels 2 and 3 must become
    // null pointers, since there is no memory behind them.
    narrow.clear();
    p.chunks.clear();
    p.processBlock (narrow, midi);
    ASSERT_EQ (p.chunks.size(), 1u);
    EXPECT_EQ (p.chunks[0].trackOut[2][0], nullptr);
    EXPECT_NE (p.chunks[0].mainOut[1], nullptr);
}

// Before prepare, the block is silenced, its MIDI is dropped and the engine is not called. After
// prepare, a block of zero frames drops its MIDI as well and yields no chunk.
TEST (ProcessorCore, UnpreparedOrEmptyBlocksPassNothingThrough)
{
    RecordingProcessor p;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.7f, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.chunks.empty());
    EXPECT_EQ (buffer.getMagnitude (0, 0, 256), 0.0f);
    EXPECT_TRUE (midi.isEmpty());

    prepare (p, 48000.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    p.processBlock (empty, midi);
    EXPECT_TRUE (p.chunks.empty());
    EXPECT_TRUE (midi.isEmpty());
}

// A block of 5000 makes three chunks, so a note handed to each of them would come out three times.
// The single note must leave on channel 1 below sample 2048, although it came in on channel 10 at
// 4000. The sound is measured from sample 2047, the last one of the first chunk.
TEST (ProcessorCore, MidiOutputComesFromTheFirstChunk)
{
    TorvinDrumsProcessor p;
    p.params[(size_t) globalIndex (bx::GlobalParam::midiout)]->setValueNotifyingHost (1.0f);
    prepare (p, 44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 5000);
    buffer.clear();
    juce::MidiBuffer midi;
    // Played by the first chunk at its last sample, whatever the event's position.
    midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 4000);
    p.processBlock (buffer, midi);

    int noteOns = 0;
    for (const auto meta : midi)
    {
        const auto msg = meta.getMessage();
        if (msg.isNoteOn())
        {
            ++noteOns;
            EXPECT_EQ (msg.getChannel(), 1);
            EXPECT_EQ (msg.getNoteNumber(), 36);
            EXPECT_LT (meta.samplePosition, 2048);
        }
    }
    EXPECT_EQ (noteOns, 1);
    EXPECT_GT (buffer.getMagnitude (0, 2047, 5000 - 2047), 0.0f);
}

// A host's reset (the CLAP reset, and JUCE's VST3 client when processing stops): nothing that
// sounded goes on, not even an effect tail, while what hosts rely on stays: the state, and a
// running transport, which plays on from where it was.
TEST (ProcessorCore, ResetSilencesAtOnceAndKeepsStateAndTransport)
{
    TorvinDrumsProcessor p;
    for (int t = 0; t < bx::kNumTracks; ++t)
        p.params[(size_t) trackIndex (t, bx::TrackParam::fx1)]->setValueNotifyingHost (1.0f);
    prepare (p, 48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    // Input and output share this buffer, so clearing it also makes the input silent: whatever the
    // returned peak shows was made by the engine. One block is 480 frames, or 10 ms.
    auto block = [&] {
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        return buffer.getMagnitude (0, 480);
    };

    // Sent without the helper, which would clear the note before the call.
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);
    p.processBlock (buffer, midi);
    for (int b = 0; b < 10; ++b)
        block();
    // The note must still be ringing after more than 100 ms, or the silence after the reset would
    // prove nothing.
    ASSERT_GT (block(), 0.01f);
    const auto state = stateOf (p);
    p.reset();
    EXPECT_EQ (block(), 0.0f);
    EXPECT_EQ (stateOf (p), state);

    // Half a second of the default pattern, about four sixteenths, then a reset and a quarter more.
    p.engine.playRequested.store (true);
    for (int b = 0; b < 50; ++b)
        block();
    auto triggerCount = [&p] {
        int n = 0;
        for (const auto& count : p.engine.triggerCounts)
            n += count.load();
        return n;
    };
    // At the default 124 bpm a sixteenth lasts 60 / 124 / 4 = 0.121 s, so 50 blocks of 10 ms come
    // to about step 4. Asking for at least 2 leaves room, yet keeps a restart from step 0 visible
    // in the check after the reset.
    const int step = p.engine.currentSteps[0].load();
    const int triggers = triggerCount();
    ASSERT_GE (step, 2);
    p.reset();
    block();
    EXPECT_TRUE (p.engine.isPlaying.load());
    EXPECT_GE (p.engine.currentSteps[0].load(), step) << "the transport did not start over";
    for (int b = 0; b < 25; ++b)
        block();
    EXPECT_GT (p.engine.currentSteps[0].load(), step);
    EXPECT_GT (triggerCount(), triggers);
}

TEST (ProcessorCore, ProcessBlockAllocatesNothing)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "no allocation counting in this build";
    TorvinDrumsProcessor p;
    ASSERT_TRUE (p.setBusesLayout (allTracksStereo()));
    p.params[(size_t) globalIndex (bx::GlobalParam::midiout)]->setValueNotifyingHost (1.0f);
    {
        // Every track of the playing pattern has hits, so every voice path runs.
        const juce::SpinLock::ScopedLockType lock (p.engine.modelLock);
        // The model is shared with the engine, so it is edited under the engine's lock. The lock
        // ends with this scope, before any block is processed, because a JUCE SpinLock cannot be
        // taken twice by the same thread.
        auto& pattern = p.project->patterns[p.engine.currentPattern.load()];
        // Even tracks hit on even steps and odd tracks on odd ones, so every step has hits.
        for (int t = 0; t < bx::kNumTracks; ++t)
            for (int s = t % 2; s < bx::kNumSteps; s += 2)
                pattern.tracks[t].steps[s].trig = 1;
    }
    FakePlayHead head;
    head.position = juce::AudioPlayHead::PositionInfo();
    head.position->setBpm (128.0);
    head.position->setPpqPosition (0.0);
    head.position->setIsPlaying (true);
    p.setPlayHead (&head);
    constexpr double rate = 48000.0;
    prepare (p, rate, 512);

    constexpr int kLargest = 5000; // above the prepared size and the chunk
    juce::AudioBuffer<float> buffer (18, kLargest);
    juce::MidiBuffer midi;
    // Room is reserved up front, and clearing a MidiBuffer keeps its storage, so the events added
    // while counting do not allocate on the test's own account.
    midi.ensureSize (16384);

    // Plays about `seconds` in blocks of `size`, with a note for every track in turn and a
    // controller change in each block.
    int blockCount = 0;
    // At least one block is played, even for 0 seconds. A note comes about every 2400 frames:
    // every 4th block at size 512, every 2400th at size 1, and every block at 5000, where 2400 /
    // size is 0 and is raised to 1. The notes cycle through 36 to 43, one per track.
    auto play = [&] (int size, double seconds) {
        const int blocks = std::max (1, (int) (seconds * rate / size));
        for (int b = 0; b < blocks; ++b, ++blockCount)
        {
            buffer.clear();
            midi.clear();
            if (blockCount % std::max (1, 2400 / size) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (blockCount / std::max (1, 2400 / size)) % 8, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, blockCount % 128), size - 1);
            // A view onto the first frames of the large buffer. It owns no samples, and its 18
            // channel pointers fit in the space JUCE keeps inside the object, so making it does
            // not allocate.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 18, size);
            p.processBlock (view, midi);
            // Moves the host position on by the block just played, 0.0228 beats for 512 frames at
            // 128 bpm, so the engine sees a steady transport and no jumps.
            head.position->setPpqPosition (*head.position->getPpqPosition() + size * 128.0 / 60.0 / rate);
        }
    };

    {
        // The counter sees JUCE's own containers, both ways.
        const AllocationCount probe;
        {
            juce::MidiBuffer fresh;
            fresh.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        }
        // Without this check, a counter that misses JUCE's allocations would let the zeros below
        // pass.
        ASSERT_GT (probe.allocations(), 0u);
        ASSERT_GT (probe.deallocations(), 0u);
    }

    play (512, 0.0); // the first call may set things up
    int triggersBefore[bx::kNumTracks];
    for (int t = 0; t < bx::kNumTracks; ++t)
        triggersBefore[t] = p.engine.triggerCounts[t].load();

    // Counted per block size and checked after counting stops (a failure message allocates).
    constexpr int sizes[] = { 512, 1, 7, 64, 2048, kLargest, 1024 };
    size_t allocations[std::size (sizes)] {}, deallocations[std::size (sizes)] {};
    {
        const AllocationCount count;
        for (size_t i = 0; i < std::size (sizes); ++i)
        {
            play (sizes[i], 0.5);
            // The counter runs on across the sizes, so an allocation at size 7 also shows in every
            // later entry. The first entry above zero names the size that caused it. The results
            // go into plain arrays because a growing container would be counted too.
            allocations[i] = count.allocations();
            deallocations[i] = count.deallocations();
        }
    }
    for (size_t i = 0; i < std::size (sizes); ++i)
    {
        EXPECT_EQ (allocations[i], 0u) << "up to blocks of " << sizes[i];
        EXPECT_EQ (deallocations[i], 0u) << "up to blocks of " << sizes[i];
    }
    // Shows that the counted blocks really played every track; an engine that stood still would
    // pass the zero checks as well.
    for (int t = 0; t < bx::kNumTracks; ++t)
        EXPECT_GT (p.engine.triggerCounts[t].load(), triggersBefore[t]) << "track " << t + 1;
}

namespace
{
// Renders the processor's project offline, host-synced from beat 0 after `idleBlocks` blocks of
// a stopped host: the main output, left then right per block.
std::vector<float> renderOffline (TorvinDrumsProcessor& p, int idleBlocks, int playBlocks)
{
    constexpr int block = 512;
    constexpr double rate = 48000.0, bpm = 120.0;
    FakePlayHead head;
    head.position = juce::AudioPlayHead::PositionInfo();
    head.position->setBpm (bpm);
    p.setPlayHead (&head);
    // Set before prepare, so that offline mode is already known there.
    p.setNonRealtime (true);
    prepare (p, rate, block);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    for (int b = 0; b < idleBlocks + playBlocks; ++b)
    {
        const bool playing = b >= idleBlocks;
        head.position->setIsPlaying (playing);
        // The position stays at 0 while idle and is worked out afresh from the block number while
        // playing, so rounding does not add up. Playing block 0 is at beat 0 and block 1 at 512 *
        // 120 / 60 / 48000 = 0.0213.
        head.position->setPpqPosition (playing ? (b - idleBlocks) * block * bpm / 60.0 / rate : 0.0);
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        // Idle blocks are left out, so renders with different idle times have the same length and
        // can be compared sample by sample.
        if (playing)
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + block);
    }
    // The processor keeps only a pointer to the play head and outlives this function, while head
    // does not.
    p.setPlayHead (nullptr);
    return out;
}
} // namespace

TEST (ProcessorCore, OfflineRendersRepeatWhateverRanBefore)
{
    // All three live at once and share one wavetable bank: the first finds its tables missing.
    RecordingProcessor fresh, idled, reloaded;
    juce::MemoryBlock state;
    // Saved before anything has played, so loading it later brings a used processor back to the
    // starting project.
    fresh.getStateInformation (state);

    // 12 seconds, or 1125 blocks: 24 beats at 120 bpm.
    const int blocks = 12 * 48000 / 512;
    const auto reference = renderOffline (fresh, 0, blocks);
    float peak = 0.0f;
    for (float v : reference)
        peak = std::max (peak, std::abs (v));
    // Equal but silent renders would say nothing, so the reference must be audible.
    ASSERT_GT (peak, 0.01f);

    // Idle for 1.5 s before the transport starts; then one that played, was reloaded and idled.
    EXPECT_EQ (renderOffline (idled, 141, blocks), reference);
    // This run's output is thrown away. It leaves about 2.1 s of playing behind in the processor,
    // and none of that may be heard after the state is loaded and 70 idle blocks, about 0.75 s,
    // have passed. The comparison is exact, with no tolerance.
    renderOffline (reloaded, 0, 200);
    reloaded.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (renderOffline (reloaded, 70, blocks), reference);
}
