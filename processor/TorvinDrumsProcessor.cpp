// The processor's core: buses, construction and destruction, the small host queries, preparing
// and processing blocks, and the 20 ms housekeeping timer. The other parts of the class are in
// ProcessorState.cpp, ProcessorEditing.cpp, ProcessorControllerLinks.cpp,
// ProcessorSamplePool.cpp, ProcessorFactorySamples.cpp and ProcessorRecording.cpp.

#include "processor/TorvinDrumsProcessor.h"

#include "KelvaneIdentity.h"
#include "model/FactoryKits.h"
#include "model/ParamLayout.h"
#include "model/Params.h"

#include <algorithm>
#include <cmath>

namespace
{
// Up to two channel pointers of one bus inside the host's buffer. A bus whose channels the
// buffer does not hold (a host that passes fewer channels than its layout) counts as absent.
struct BusChannels
{
    float* channel[2] = { nullptr, nullptr };
    int count = 0;
};

// The result is all or nothing: either a count with valid pointers or a count of zero with null
// pointers. The count is the bus's real width and may exceed two, so callers must bound their
// index by two as well.
BusChannels busChannels (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, bool isInput, int bus)
{
    BusChannels result;
    if (bus >= processor.getBusCount (isInput))
        return result;

    const int count = processor.getChannelCountOfBus (isInput, bus);
    const int first = processor.getChannelIndexInProcessBlockBuffer (isInput, bus, 0);
    // A stereo bus starting at channel 16 needs 18 channels; in a buffer of 17 the sum 16 + 2 is
    // too large and the whole bus counts as absent, not just its second channel.
    if (count <= 0 || first < 0 || first + count > buffer.getNumChannels())
        return result;

    result.count = count;
    for (int c = 0; c < std::min (count, 2); ++c)
        result.channel[c] = buffer.getWritePointer (first + c);
    return result;
}
} // namespace

TorvinDrumsProcessor::BusesProperties TorvinDrumsProcessor::makeBusesProperties()
{
    auto buses = BusesProperties()
                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withOutput ("Main", juce::AudioChannelSet::stereo(), true);
    // Output bus 0 is "Main", so the zero-based track t lives on bus t + 1, which is how
    // processBlock looks it up. The track buses start disabled until a host enables them.
    for (int t = 1; t <= bx::kNumTracks; ++t)
        buses = buses.withOutput ("Track " + juce::String (t), juce::AudioChannelSet::stereo(), false);
    return buses;
}

TorvinDrumsProcessor::TorvinDrumsProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      valueTreeState (*this, nullptr, "TORVINDRUMS", bx::createParameterLayout())
{
    formatManager.registerBasicFormats();

    for (int t = 0; t < bx::kNumTracks; ++t)
    {
        for (int p = 0; p < bx::kNumTrackParams; ++p)
        {
            const auto id = bx::trackParamId (t, p);
            const int index = trackParamIndex (t, p);
            params[(size_t) index] = valueTreeState.getParameter (id);
            paramValues[(size_t) index] = valueTreeState.getRawParameterValue (id);
        }
    }
    for (int g = 0; g < bx::kNumGlobalParams; ++g)
    {
        const juce::String id (bx::globalParamDescriptor (g).id);
        params[(size_t) globalParamIndex (g)] = valueTreeState.getParameter (id);
        paramValues[(size_t) globalParamIndex (g)] = valueTreeState.getRawParameterValue (id);
    }
    jassert (std::find (params.begin(), params.end(), nullptr) == params.end());
    jassert (std::find (paramValues.begin(), paramValues.end(), nullptr) == paramValues.end());

    project = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*project);
    engine.model = project.get();

    for (int table = 0; table < qm::kWavetableCount; table += 8)
        qm::requestWavetable (table);

    createFactorySamples();

    openControllerLinks();

    startTimer (20);
}

TorvinDrumsProcessor::~TorvinDrumsProcessor()
{
    stopTimer();
    // A host may delete the processor on its own thread: a tick still running finishes first.
    const juce::ScopedLock waitForTick (stateLock);
}

const juce::String TorvinDrumsProcessor::getName() const { return bx::kProductName; }
double TorvinDrumsProcessor::getTailLengthSeconds() const { return 6.0; }
bool TorvinDrumsProcessor::acceptsMidi() const { return true; }
bool TorvinDrumsProcessor::producesMidi() const { return true; }

juce::AudioProcessorEditor* TorvinDrumsProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}

bool TorvinDrumsProcessor::hasEditor() const { return editorFactory != nullptr; }

int TorvinDrumsProcessor::getNumPrograms() { return 1; }
int TorvinDrumsProcessor::getCurrentProgram() { return 0; }
void TorvinDrumsProcessor::setCurrentProgram (int) {}
const juce::String TorvinDrumsProcessor::getProgramName (int) { return "Project"; }
void TorvinDrumsProcessor::changeProgramName (int, const juce::String&) {}
void TorvinDrumsProcessor::releaseResources() {}

// The CLAP adapter calls this for the host's reset (a transport jump, say), on the audio thread;
// JUCE's VST3 client when the host stops processing, the call VST3 names for clearing delay and
// reverb buffers. Both mean that nothing that sounded before goes on.
void TorvinDrumsProcessor::reset() { engine.clearSoundState(); }

void TorvinDrumsProcessor::chokeKey (int key) noexcept
{
    if (key < 0)
        engine.stopAllVoicesRequest.store (true);
    else if (key < 128)
        engine.chokeNoteRequests[key / 64].fetch_or (uint64_t (1) << (key % 64));
}

bool TorvinDrumsProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    if (! input.isDisabled() && input != juce::AudioChannelSet::mono() && input != juce::AudioChannelSet::stereo())
        return false;

    for (int i = 1; i < layouts.outputBuses.size(); ++i)
    {
        const auto& set = layouts.outputBuses.getReference (i);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
}

void TorvinDrumsProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that announces 512 samples gets chunks of 2048, one that announces 4096 gets 4096. A
    // longer block than announced is still handled, because processBlock splits it.
    chunkSize = std::max (2048, maximumExpectedSamplesPerBlock);

    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    engine.prepare (sampleRate, chunkSize);
    // Allocating here lets processBlock copy its input without touching the heap.
    for (auto& scratch : inputScratch)
        scratch.assign ((size_t) chunkSize, 0.0f);
}

void TorvinDrumsProcessor::renderChunk (bx::RenderContext& context, const float* trackParams, const float* globalParams)
{
    engine.render (context, trackParams, globalParams);
}

void TorvinDrumsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // Not prepared: nothing may pass through from the input.
    if (inputScratch[0].size() < (size_t) chunkSize || inputScratch[1].size() < (size_t) chunkSize)
    {
        buffer.clear();
        midiMessages.clear();
        return;
    }
    // An empty block renders nothing; its incoming events must not come back out as output.
    if (n <= 0)
    {
        midiMessages.clear();
        return;
    }

    float trackParams[kNumTrackValues];
    float globalParams[bx::kNumGlobalParams];
    for (int i = 0; i < kNumTrackValues; ++i)
        trackParams[i] = paramValues[(size_t) i]->load (std::memory_order_relaxed);
    for (int g = 0; g < bx::kNumGlobalParams; ++g)
        globalParams[g] = paramValues[(size_t) globalParamIndex (g)]->load (std::memory_order_relaxed);

    bx::RenderContext context;
    context.offline = isNonRealtime();

    // A host value that is not finite counts as not reported.
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            const auto bpm = position->getBpm();
            const auto ppq = position->getPpqPosition();
            const bool haveBpm = bpm.hasValue() && std::isfinite (*bpm);
            const bool havePpq = ppq.hasValue() && std::isfinite (*ppq);
            context.hostBpm = haveBpm ? *bpm : 120.0;
            context.hostPlaying = position->getIsPlaying() && havePpq;
            context.hostPpq = havePpq ? *ppq : 0.0;
            context.hostInfoValid = haveBpm;
        }
    }
    // The standalone program always runs on its own transport.
    if (wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        context.hostInfoValid = false;

    const auto input = busChannels (*this, buffer, true, 0);
    const auto mainOut = busChannels (*this, buffer, false, 0);
    BusChannels trackOut[bx::kNumTracks];
    for (int t = 0; t < bx::kNumTracks; ++t)
    {
        trackOut[t] = busChannels (*this, buffer, false, t + 1);
        if (trackOut[t].count >= 2 && trackOut[t].channel[0] != input.channel[0])
            for (int c = 0; c < trackOut[t].count && c < 2; ++c)
                juce::FloatVectorOperations::clear (trackOut[t].channel[c], n);
    }

    const double ppqPerSample = context.hostBpm / 60.0 / std::max (getSampleRate(), 1.0);

    for (int offset = 0; offset < n; offset += chunkSize)
    {
        const int m = std::min (n - offset, chunkSize);

        for (int c = 0; c < 2; ++c)
        {
            if (c < input.count)
            {
                std::copy (input.channel[c] + offset, input.channel[c] + offset + m, inputScratch[c].data());
                context.input[c] = inputScratch[c].data();
            }
            else
            {
                context.input[c] = nullptr;
            }
            context.mainOut[c] = c < mainOut.count ? mainOut.channel[c] + offset : nullptr;
        }
        for (int t = 0; t < bx::kNumTracks; ++t)
        {
            const bool stereo = trackOut[t].count >= 2;
            context.trackOut[t][0] = stereo ? trackOut[t].channel[0] + offset : nullptr;
            context.trackOut[t][1] = stereo ? trackOut[t].channel[1] + offset : nullptr;
        }
        context.numSamples = m;
        context.midi = offset == 0 ? &midiMessages : nullptr;

        renderChunk (context, trackParams, globalParams);

        context.hostPpq += m * ppqPerSample;
    }
}

int TorvinDrumsProcessor::trackModel (int track) const
{
    return (int) std::nearbyint (trackValue (track, bx::TrackParam::inst));
}

void TorvinDrumsProcessor::showStatus (const juce::String& text)
{
    if (onStatusMessage)
        onStatusMessage (text);
}

void TorvinDrumsProcessor::postStatus (const juce::String& text)
{
    const juce::ScopedLock state (stateLock);
    pendingStatus = text;
}

void TorvinDrumsProcessor::timerCallback()
{
    // A state restore on a host thread holds the lock; this tick's work waits for the next one.
    const juce::ScopedTryLock lock (stateLock);
    if (! lock.isLocked())
        return;

    drainControllerFifo();
    announceNextKnob();

    if (engine.recorderState.load() == bx::RecorderState::finished)
        finishRecording();

    // Kept until an editor can show it: a host restores its project before it opens one.
    if (pendingStatus.isNotEmpty() && onStatusMessage)
    {
        showStatus (pendingStatus);
        pendingStatus.clear();
    }

    // Replaced samples are freed here, on the message thread, once no render can still read them.
    freeRetiredSamples (juce::Time::getMillisecondCounter());
}
