#include "engine/Engine.h"
#include "engine/Simd.h"
#include "model/ControllerTargets.h"
#include "model/Params.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
// Assigning rather than resizing also wipes old content, so no audio from before a prepare
// remains.
void sizeBuffer (std::vector<float>& buffer, int size)
{
    buffer.assign ((size_t) size, 0.0f);
}

// Loop lengths in beats, indexed by the loop parameter. Index 0 means no loop and is never used as
// a length.
constexpr double kLoopBeats[7] = { 0.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125 };
} // namespace

Engine::Engine()
{
    // Descriptor values are copied once here, so render can replace a bad parameter without
    // looking up its descriptor.
    for (int p = 0; p < kNumTrackParams; ++p)
    {
        discreteParams[p] = trackParamDescriptor (p).discrete;
        trackDefaults[p] = trackParamDescriptor (p).defaultValue;
    }
    for (int g = 0; g < kNumGlobalParams; ++g)
        globalDefaults[g] = globalParamDescriptor (g).defaultValue;
    for (int t = 0; t < kNumTracks; ++t)
    {
        trackLevels[t].store (0.0f);
        currentSteps[t].store (-1);
        triggerCounts[t].store (0);
    }
    outputPeaks[0].store (0.0f);
    outputPeaks[1].store (0.0f);
}

Engine::~Engine() = default;

void Engine::prepare (double newSampleRate, int newMaxBlockSize)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 48000.0;
    maxBlockSize = std::max (64, newMaxBlockSize);
    resetSoundState();

    for (auto* b : { &mixLeft, &mixRight, &sidechainBuffer, &inputBuffer })
        sizeBuffer (*b, maxBlockSize);
    for (auto& unit : sendBuses)
        for (auto& b : unit)
            sizeBuffer (b, maxBlockSize);
    for (auto& unit : returnBuses)
        for (auto& b : unit)
            sizeBuffer (b, maxBlockSize);

    recordBuffer.resize ((size_t) (30.0 * sampleRate), 0.0f); // keeps what a running recording holds
    resetStepCaches();
    previousValid = false;
    // The transport keeps its place: a new buffer size mid-song must not jump back to the start.
}

void Engine::clearSoundState()
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    if (mixLeft.empty())
        return; // never prepared: nothing sounds, and sizing the voices would allocate
    resetSoundState();
}

// Voices, track states, effects and the master chain as prepare leaves them; allocates nothing
// once prepared at this rate.
void Engine::resetSoundState()
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& tr = tracks[t];
        for (auto& v : tr.voices)
            v.prepare (sampleRate);
        tr.insert.prepare (sampleRate);
        tr.filter = SvfState {};
        tr.filterEnvelope = tr.inputEnvelope = 0.0f;
        tr.lfoAdvance = {}; // it holds for the old rate
        tr.panLeft = tr.panRight = 0.0f;
        tr.tailSamples = 0;
        const uint32_t seed = 5369088u + 7919u * (uint32_t) t;
        tr.lfo.seed = seed == 0 ? 0x9E3779B9u : seed;
        tr.lfo.reset();
    }

    for (auto& fx : sendFx)
        fx.prepare (sampleRate);

    prepareMasterChain (masterEq, compressor, djFilter, sampleRate);
}

// An offline render starts from what a fresh engine has, whatever ran before it: how long the
// instance idled (free LFOs and effect modulation run on), earlier hits (voice seeds, the
// sequencer's draws) and tails left sounding.
void Engine::restartForOfflineRender()
{
    resetSoundState();
    for (auto& tr : tracks)
    {
        tr.mainVoice = 0;
        tr.layerVoice = 2;
    }
    for (auto& fx : sendFx)
        fx.restartModulation();
    triggerSerial = 1;
    randomState = 0xF0E6E5u;
    stepEpoch = 0;
}

// Queues one note (isNote 1) or controller event for a reader outside the audio path. When the
// queue is full the event is dropped, since waiting would stall the audio thread.
void Engine::pushControlEvent (uint8_t isNote, uint8_t number, uint8_t value) noexcept
{
    if (controlFifo.getFreeSpace() < 1)
        return;
    int start1, size1, start2, size2;
    controlFifo.prepareToWrite (1, start1, size1, start2, size2);
    // The free space of a ring buffer can come as two regions. For a single item just one of them
    // has size 1, and that one gives the slot.
    const int index = size1 > 0 ? start1 : start2;
    controlEvents[index] = { isNote, number, value };
    controlFifo.finishedWrite (1);
}

void Engine::render (RenderContext& ctx, const float* trackParamValues, const float* globalParamValues)
{
    simd::dispatchMember<&Engine::renderSteps> (*this, ctx, trackParamValues, globalParamValues);
}

void Engine::renderSteps (RenderContext& ctx, const float* trackParamValues, const float* globalParamValues)
{
    context = &ctx;
    const int n = std::min (maxBlockSize, ctx.numSamples);
    if (n < 1 || model == nullptr || mixLeft.size() < (size_t) n)
        return;

    const juce::SpinLock::ScopedLockType lock (modelLock);

    copyParameters (trackParamValues, globalParamValues);
    takeStopRequests();
    clearBuses (n);
    feedInput (ctx, n);
    const int compsc = (int) globalParams[GlobalParam::compsc];
    const bool trackSidechain = compsc >= SidechainSource::track1 && compsc <= SidechainSource::track8;
    sidechainTrack = trackSidechain ? compsc - SidechainSource::track1 : -1;
    recordStartOffset = recordEndOffset = -1;

    const ChunkTransport transport = updateTransport (ctx);
    const bool running = transport.running;
    const double bps = tempo / 60.0 / sampleRate;
    updateStepLoop (running);
    updateFills (running);
    recordLockChanges();

    LocalRequests requests;
    readMidiInput (ctx, n, running, requests);
    addPadAuditions (requests);
    sendPendingNoteOffs (ctx);
    renderSegments (n, transport, bps, requests);
    sendDueNoteOffs (ctx, n);

    runSendEffects (n);
    addReturns (n);
    runMasterChain (n, compsc);
    updateMeters (n);
    writeOutput (ctx, n);
    updateRecorder (n);
}

// A non-finite value from a host would poison gains and filters: its default stands in.
void Engine::copyParameters (const float* trackParamValues, const float* globalParamValues) noexcept
{
    for (int t = 0; t < kNumTracks; ++t)
        for (int p = 0; p < kNumTrackParams; ++p)
        {
            const float v = trackParamValues[t * kNumTrackParams + p];
            trackParams[t][p] = std::isfinite (v) ? v : trackDefaults[p];
        }
    for (int i = 0; i < kNumGlobalParams; ++i)
        globalParams[i] = std::isfinite (globalParamValues[i]) ? globalParamValues[i] : globalDefaults[i];
    for (auto& tr : tracks)
        tr.resolvedCurrent = false;
}

void Engine::takeStopRequests() noexcept
{
    if (stopAllVoicesRequest.exchange (false))
        for (auto& tr : tracks)
            for (auto& v : tr.voices)
                v.requestFade();

    for (int word = 0; word < 2; ++word)
    {
        auto notes = chokeNoteRequests[word].exchange (0);
        for (int bit = 0; notes != 0; ++bit, notes >>= 1)
        {
            if ((notes & 1) == 0)
                continue;
            const int track = notePlay (word * 64 + bit).track;
            if (track >= 0)
                for (auto& v : tracks[track].voices)
                    v.requestFade();
        }
    }
}

void Engine::clearBuses (int n) noexcept
{
    for (auto* b : { &mixLeft, &mixRight, &sidechainBuffer })
        std::fill (b->begin(), b->begin() + n, 0.0f);
    for (auto& unit : sendBuses)
        for (auto& b : unit)
            std::fill (b.begin(), b.begin() + n, 0.0f);
}

// Audio-input feed; a non-finite input sample is silence.
void Engine::feedInput (const RenderContext& ctx, int n) noexcept
{
    if (ctx.input[0] != nullptr)
    {
        const float* left = ctx.input[0];
        const float* right = ctx.input[1] != nullptr ? ctx.input[1] : ctx.input[0];
        const float inGain = globalParams[GlobalParam::ingain];
        for (int i = 0; i < n; ++i)
        {
            const float v = (left[i] + right[i]) * 0.5f * inGain;
            inputBuffer[(size_t) i] = std::isfinite (v) ? v : 0.0f;
        }
    }
    else
    {
        std::fill (inputBuffer.begin(), inputBuffer.begin() + n, 0.0f);
    }
}

// Transport source, then start, stop and relocation.
Engine::ChunkTransport Engine::updateTransport (const RenderContext& ctx)
{
    const float* g = globalParams;
    const bool sync = switchOn (g[GlobalParam::sync]) && ctx.hostInfoValid;
    // A position that is not a number (or absurdly far out) is not used: the transport then keeps
    // its own count instead of stopping or jumping.
    const bool hostPositionValid = std::isfinite (ctx.hostPpq) && std::abs (ctx.hostPpq) < 1.0e7;
    const bool followHost = sync && ctx.hostPlaying;
    const bool running = followHost || playRequested.load();
    const double chosenTempo = sync ? ctx.hostBpm : (double) g[GlobalParam::tempo];
    tempo = std::isnan (chosenTempo) ? 20.0 : std::clamp (chosenTempo, 20.0, 400.0);
    currentBpm.store (tempo);
    const double bps = tempo / 60.0 / sampleRate;
    const bool starting = running && ! wasRunning;
    for (auto& tr : tracks)
        for (auto& v : tr.voices)
            v.waitForTables = ctx.offline;

    if (! running)
    {
        if (wasRunning)
        {
            for (auto& s : currentSteps)
                s.store (-1);
            loopActive = false;
            fillUntil = -1.0;
            lateHitCount = 0;
        }
        const int q = queuedPattern.exchange (-1);
        if (q >= 0)
            currentPattern.store (std::min (q, kNumPatterns - 1));
    }
    else if (followHost && ! hostPositionValid)
    {
        if (! wasRunning)
        {
            songPosition = 0.0;
            locatePosition (0.0);
            loopActive = false;
        }
    }
    else if (followHost)
    {
        const double host = ctx.hostPpq;
        if (! wasRunning || std::abs (host - songPosition) > bps * 16.0 + 1e-6)
        {
            songPosition = host;
            locatePosition (host);
            loopActive = false;
        }
        else
        {
            songPosition = host;
        }
    }
    else if (! wasRunning)
    {
        songPosition = 0.0;
        locatePosition (0.0);
        loopActive = false;
    }
    if (starting && ctx.offline)
        restartForOfflineRender();
    wasRunning = running;
    isPlaying.store (running);

    // The own transport counts whole samples at one tempo, so its position does not drift with
    // the rounding of many small additions (which moved hits by a sample with the block size).
    const bool freeRunning = running && ! (followHost && hostPositionValid);
    if (freeRunning && (bps != freeRunBps || freeRunBeat + (double) freeRunSamples * freeRunBps != songPosition))
    {
        freeRunBeat = songPosition;
        freeRunSamples = 0;
        freeRunBps = bps;
    }
    return { running, freeRunning };
}

void Engine::updateStepLoop (bool running)
{
    const int loopChoice = std::clamp ((int) globalParams[GlobalParam::loop], (int) LoopLength::off,
                                       (int) LoopLength::thirtySecond);
    if (running && loopChoice != LoopLength::off)
    {
        const double length = kLoopBeats[loopChoice];
        if (! loopActive)
        {
            loopActive = true;
            // On the pattern's own grid: a loop that began before the pattern would play the
            // counters before its start, mostly silence.
            loopStart = patternStart + std::floor ((songPosition - patternStart) / length + 1e-9) * length;
            sequencerPosition = songPosition;
        }
        loopLength = length;
        if (sequencerPosition >= loopStart + loopLength)
        {
            keepLateHits (sequencerPosition, loopStart - sequencerPosition);
            sequencerPosition = loopStart;
            resetStepCaches();
        }
    }
    else if (loopActive)
    {
        loopActive = false;
        keepLateHits (sequencerPosition, songPosition - sequencerPosition);
        sequencerPosition = songPosition;
        resetStepCaches();
    }
}

void Engine::updateFills (bool running)
{
    const int requested = fillRequest.exchange (0);
    if (running && requested != 0)
    {
        // Near the end it lasts to the end of the next pattern, which sets its length.
        if (nextBoundary - songPosition < 0.5)
        {
            bool newEntry = false;
            const int next = patternAfterBoundary (queuedPattern.load(), newEntry);
            fillUntil = nextBoundary + std::max (1, (int) model->patterns[next].length) * 0.25;
        }
        else
            fillUntil = nextBoundary;
    }
    fillOn = running && (switchOn (globalParams[GlobalParam::fill]) || fillUntil > songPosition);
    fillActive.store (fillOn);
}

Engine::NotePlay Engine::notePlay (int note) const noexcept
{
    NotePlay play;
    if (controllerMap != nullptr)
        play.target = controllerMap[kFirstNoteLink + note].load (std::memory_order_relaxed);
    else if (note >= kTrackNote && note < kTrackNote + kNumTracks)
        play.target = ControllerTarget::playTrack (note - kTrackNote);

    if (play.target <= 0)
    {
        if (note >= kLowestChromaticNote)
        {
            play.track = std::clamp (selectedTrack.load(), 0, kNumTracks - 1);
            play.pitch = note - kChromaticRootNote;
        }
    }
    else if (play.target >= ControllerTarget::playTrack (0) && play.target < ControllerTarget::playTrack (kNumTracks))
    {
        play.track = play.target - ControllerTarget::playTrackBase;
    }
    return play;
}

void Engine::readMidiInput (RenderContext& ctx, int n, bool running, LocalRequests& requests)
{
    if (ctx.midi == nullptr)
        return;
    for (const auto meta : *ctx.midi)
    {
        // Read the bytes directly: building a MidiMessage may allocate for long messages.
        if (meta.numBytes < 2 || meta.data == nullptr)
            continue;
        const int status = meta.data[0] & 0xF0;
        const int data1 = meta.data[1] & 0x7F;
        const int data2 = meta.numBytes > 2 ? (meta.data[2] & 0x7F) : 0;
        const int offset = std::clamp (meta.samplePosition, 0, n - 1);
        if (status == 0x90 && meta.numBytes > 2 && data2 > 0)
        {
            if (requests.count >= kMaxLocalRequests)
                continue;
            const int note = data1;
            const int velocity = data2;
            const NotePlay play = notePlay (note);
            if (learnPending.load())
                pushControlEvent (1, (uint8_t) note, (uint8_t) velocity);
            else if (play.track >= 0)
                requests.items[requests.count++] = { offset, play.track, velocity, play.pitch };
            else if (play.target > 0)
                pushControlEvent (1, (uint8_t) note, (uint8_t) velocity);
        }
        else if (status == 0xB0 && meta.numBytes > 2)
        {
            pushControlEvent (0, (uint8_t) data1, (uint8_t) data2);
        }
        else if (status == 0xC0)
        {
            const int program = data1 & 63;
            if (running)
                queuedPattern.store (program);
            else
                currentPattern.store (program);
        }
    }
    ctx.midi->clear();
}

void Engine::addPadAuditions (LocalRequests& requests)
{
    const int pads = padTriggerBits.exchange (0);
    for (int t = 0; t < kNumTracks; ++t)
        if ((pads & (1 << t)) != 0 && requests.count < kMaxLocalRequests)
            requests.items[requests.count++] = { 0, t, 100, 0 };
}

// Delayed MIDI note-offs. Countdowns run from the start of the current chunk and are checked
// after its triggers (a retrigger sends the old note's off itself, no later than it was due),
// so the off lands 60 ms after its note whatever the block size. One that falls due without a
// MIDI buffer goes out with the next buffer, and a due one is sent even when "midiout" went off
// meanwhile: no note hangs on external gear.
void Engine::sendPendingNoteOffs (RenderContext& ctx)
{
    if (ctx.midi != nullptr)
        for (int t = 0; t < kNumTracks; ++t)
            if (pendingNoteOff[t])
            {
                ctx.midi->addEvent (juce::MidiMessage::noteOff (1, kTrackNote + t, (juce::uint8) 0), 0);
                pendingNoteOff[t] = false;
            }
}

// Note-offs that fall due in this chunk; the rest count down to the next one.
void Engine::sendDueNoteOffs (RenderContext& ctx, int n)
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        auto& tr = tracks[t];
        if (tr.noteOffCountdown <= 0)
            continue;
        if (n < tr.noteOffCountdown)
        {
            tr.noteOffCountdown -= n;
            continue;
        }
        if (ctx.midi != nullptr)
            ctx.midi->addEvent (juce::MidiMessage::noteOff (1, kTrackNote + t, (juce::uint8) 0),
                                std::max (0, tr.noteOffCountdown - 1));
        else
            pendingNoteOff[t] = true;
        tr.noteOffCountdown = 0;
    }
}

// The segment loop: no segment crosses a pattern boundary or the loop end.
void Engine::renderSegments (int n, const ChunkTransport& transport, double bps, const LocalRequests& requests)
{
    const bool running = transport.running;
    int position = 0;
    for (int s = 0; s < n;)
    {
        int L = n - s;
        eventCount = 0;
        double spanEnd = 0.0;
        double anchor = songPosition;
        if (running)
            scheduleSegment (s, L, bps, spanEnd, anchor);
        addLocalRequests (requests, s, L, running, bps, anchor);
        sortEvents();
        playEvents (position);
        renderTracksUpTo (position, s + L);

        if (running)
        {
            if (transport.freeRunning)
            {
                freeRunSamples += L;
                songPosition = freeRunBeat + (double) freeRunSamples * bps;
            }
            else
            {
                songPosition += L * bps;
            }
            sequencerPosition = spanEnd;
            // The segment ends on the boundary: its first sample is s + L, which is n when the
            // boundary falls on the chunk's end (a resampling then starts with the next chunk).
            if (songPosition >= nextBoundary - 1e-9)
                advancePattern (s + L);
            if (loopActive && sequencerPosition >= loopStart + loopLength - 1e-9)
            {
                keepLateHits (loopStart + loopLength, -loopLength);
                sequencerPosition = loopStart;
                resetStepCaches();
            }
        }
        s += L;
    }
}

// Cuts the segment at the next boundary or the loop end and schedules the sequencer's events of
// its span.
void Engine::scheduleSegment (int s, int& L, double bps, double& spanEnd, double& anchor)
{
    const double toBoundary = snapToWholeSample ((nextBoundary - songPosition) / bps);
    if (toBoundary < L)
        L = std::max (1, (int) std::ceil (toBoundary));
    if (loopActive)
    {
        const double loopEnd = loopStart + loopLength;
        const double toLoopEnd = snapToWholeSample ((loopEnd - sequencerPosition) / bps);
        if (toLoopEnd < L)
            L = std::max (1, (int) std::ceil (toLoopEnd));
        spanEnd = std::min (sequencerPosition + L * bps, loopEnd);
        anchor = sequencerPosition;
        fillOn = fillAt (songPosition);
        scheduleSteps (sequencerPosition, spanEnd, anchor, bps, s, L);
    }
    else
    {
        spanEnd = std::min (songPosition + L * bps, nextBoundary);
        const double spanStart = std::min (spanEnd, sequencerPosition);
        anchor = songPosition;
        fillOn = fillAt (songPosition);
        scheduleSteps (spanStart, spanEnd, anchor, bps, s, L);
    }
}

// The chunk's MIDI and pad requests that fall in this segment become events.
void Engine::addLocalRequests (const LocalRequests& requests, int s, int L, bool running, double bps, double anchor)
{
    for (int i = 0; i < requests.count; ++i)
    {
        const auto& rq = requests.items[i];
        if (rq.offset < s || rq.offset >= s + L || eventCount >= kMaxTriggerEvents)
            continue;
        auto& ev = events[eventCount++];
        ev.sampleOffset = rq.offset;
        ev.isLockOnly = 0;
        ev.track = (uint8_t) rq.track;
        ev.velocity = (uint8_t) std::clamp (rq.velocity, 1, 127);
        ev.pitch = (int8_t) std::clamp (rq.pitch, -60, 60);
        ev.step = -1;
        if (running && recordEnabled.load())
            recordLiveTrigger (rq.track, rq.velocity, rq.pitch, anchor + (rq.offset - s) * bps);
    }
}

// Stable insertion sort: the sequencer's events stay ahead of requests at the same offset.
void Engine::sortEvents() noexcept
{
    for (int i = 1; i < eventCount; ++i)
    {
        const TriggerEvent ev = events[i];
        int j = i - 1;
        while (j >= 0 && events[j].sampleOffset > ev.sampleOffset)
        {
            events[j + 1] = events[j];
            --j;
        }
        events[j + 1] = ev;
    }
}

// Renders up to each event, then applies its step's locks and triggers its track.
void Engine::playEvents (int& position)
{
    const int pat = std::clamp (currentPattern.load(), 0, kNumPatterns - 1);
    for (int i = 0; i < eventCount; ++i)
    {
        const auto& ev = events[i];
        renderTracksUpTo (position, ev.sampleOffset);
        auto& tr = tracks[ev.track];
        tr.clearLocks();
        tr.resolvedCurrent = false; // its locks change
        if (ev.step >= 0 && ev.step < kNumSteps)
        {
            const int owner = ev.pattern >= 0 ? std::min ((int) ev.pattern, kNumPatterns - 1) : pat;
            const auto& step = model->patterns[owner].tracks[ev.track].steps[ev.step];
            const int count = std::min ((int) step.lockCount, kMaxLocks);
            for (int k = 0; k < count; ++k)
            {
                const int param = step.locks[k].param;
                if (param >= kNumTrackParams)
                    continue;
                tr.lockValues[param] = step.locks[k].value;
                tr.lockFlags[param] = true;
                tr.anyLock = true;
            }
        }
        if (! ev.isLockOnly)
            triggerTrack (ev.track, (float) ev.velocity, ev.pitch, ev.sampleOffset, context->midi);
    }
}

// The tracks from position to end, in slices of at most kSliceSize samples.
void Engine::renderTracksUpTo (int& position, int end)
{
    while (position < end)
    {
        const int count = std::min (kSliceSize, end - position);
        renderTracks (position, count);
        position += count;
    }
}

void Engine::runSendEffects (int n)
{
    const float* g = globalParams;
    auto& sb = sendBuses;
    auto& rb = returnBuses;
    sendFx[0].process (sb[0][0].data(), sb[0][1].data(), rb[0][0].data(), rb[0][1].data(), n,
                       (int) g[GlobalParam::fx1type], g + GlobalParam::fx1p1, tempo);
    const float fx1to2 = g[GlobalParam::fx1to2];
    if (fx1to2 > 0.001f)
        for (int i = 0; i < n; ++i)
        {
            sb[1][0][(size_t) i] += rb[0][0][(size_t) i] * fx1to2;
            sb[1][1][(size_t) i] += rb[0][1][(size_t) i] * fx1to2;
        }
    sendFx[1].process (sb[1][0].data(), sb[1][1].data(), rb[1][0].data(), rb[1][1].data(), n,
                       (int) g[GlobalParam::fx2type], g + GlobalParam::fx2p1, tempo);
}

// Returns; one bad sample silences that sample and restarts both units once for the chunk.
void Engine::addReturns (int n) noexcept
{
    const float* g = globalParams;
    auto& rb = returnBuses;
    const float ret1 = 2.0f * g[GlobalParam::fx1ret] * g[GlobalParam::fx1ret];
    const float ret2 = 2.0f * g[GlobalParam::fx2ret] * g[GlobalParam::fx2ret];
    bool resetUnits = false;
    for (int i = 0; i < n; ++i)
    {
        const size_t k = (size_t) i;
        const float l = mixLeft[k] + rb[0][0][k] * ret1 + rb[1][0][k] * ret2;
        const float r = mixRight[k] + rb[0][1][k] * ret1 + rb[1][1][k] * ret2;
        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            mixLeft[k] = mixRight[k] = 0.0f;
            resetUnits = true;
        }
        else
        {
            mixLeft[k] = l;
            mixRight[k] = r;
        }
    }
    if (resetUnits)
        for (auto& fx : sendFx)
            fx.reset();
}

void Engine::runMasterChain (int n, int compsc)
{
    const MasterSettings ms = masterSettingsFromGlobals (globalParams);
    const float* trackSide = sidechainTrack >= 0 ? sidechainBuffer.data() : nullptr;
    const float* inputSide = compsc == SidechainSource::audioInput ? inputBuffer.data() : nullptr;
    processMasterChain (masterEq, compressor, djFilter, ms, mixLeft.data(), mixRight.data(), n, trackSide, inputSide);
}

void Engine::updateMeters (int n) noexcept
{
    float peakL = 0.0f, peakR = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        peakL = std::max (peakL, std::abs (mixLeft[(size_t) i]));
        peakR = std::max (peakR, std::abs (mixRight[(size_t) i]));
    }
    outputFollowers[0] = std::max (outputFollowers[0] * 0.9f, peakL);
    outputFollowers[1] = std::max (outputFollowers[1] * 0.9f, peakR);
    outputPeaks[0].store (outputFollowers[0]);
    outputPeaks[1].store (outputFollowers[1]);
}

void Engine::writeOutput (const RenderContext& ctx, int n) const noexcept
{
    if (ctx.mainOut[0] != nullptr)
        std::copy (mixLeft.begin(), mixLeft.begin() + n, ctx.mainOut[0]);
    if (ctx.mainOut[1] != nullptr)
        std::copy (mixRight.begin(), mixRight.begin() + n, ctx.mainOut[1]);
}
} // namespace bx
