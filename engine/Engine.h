#pragma once

// The real-time renderer: transport, sequencer, the eight track paths, send effects and the
// master chain. The processor owns one engine by value and calls render once per chunk.

#include "engine/Track.h"
#include "engine/fx/MasterChain.h"
#include "engine/fx/SendFx.h"
#include "model/Project.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace bx
{
constexpr int kMaxTriggerEvents = 512;
constexpr int kMaxLocalRequests = 64;
constexpr int kControlQueueSize = 256;
constexpr int kSliceSize = 32;
constexpr int kPoolSlots = 64;
constexpr int kControllerMapSize = 256; // controllers 0..127, then notes 0..127
constexpr int kFirstNoteLink = 128;     // where the notes begin
// MIDI notes: track t plays and sends note kTrackNote + t; unlinked notes from the lowest
// chromatic one up play the selected track, transposed from the root.
constexpr int kTrackNote = 36;
constexpr int kLowestChromaticNote = 48;
constexpr int kChromaticRootNote = 60;

// Filled by the processor for every chunk.
struct RenderContext
{
    float* mainOut[2] = { nullptr, nullptr };
    float* trackOut[kNumTracks][2] = {};
    const float* input[2] = { nullptr, nullptr };
    int numSamples = 0;
    juce::MidiBuffer* midi = nullptr;
    bool hostInfoValid = false;
    bool hostPlaying = false;
    double hostPpq = 0.0;
    double hostBpm = 120.0;
    bool offline = false; // the host renders offline (a bounce): the render must be repeatable
};

// A MIDI record handed from the audio thread to the processor's timer.
struct ControlEvent
{
    uint8_t isNote = 0;
    uint8_t number = 0;
    uint8_t value = 0;
};

struct TriggerEvent
{
    int32_t sampleOffset = 0;
    uint8_t isLockOnly = 0;
    uint8_t track = 0;
    uint8_t velocity = 100;
    int8_t pitch = 0;
    int32_t step = -1;
    int16_t pattern = -1; // whose step the locks come from; -1 = the playing pattern
};

// What plays from one pattern boundary to the next.
namespace Arrangement
{
enum Value : int
{
    singlePattern = 0, // the current pattern loops (or a queued one takes over)
    chain,             // the project's pattern chain
    song               // the current song
};
} // namespace Arrangement

// The recorder's states: armed and finished by the processor, started and ended by the render.
namespace RecorderState
{
enum Value : int
{
    idle = 0,
    armed,
    recording,
    finished
};
} // namespace RecorderState

namespace RecorderMode
{
enum Value : int
{
    recordInput = 0, // any value but resample records the audio input
    resample = 1     // the master output, for one pattern
};
} // namespace RecorderMode

// Velocity factor of repeat k of n under one of the repeat curves.
float ratchetVelocity (int curve, int k, int repeats, uint32_t& randomState) noexcept;

class Engine
{
public:
    Engine();
    ~Engine();

    void prepare (double newSampleRate, int newMaxBlockSize);
    void render (RenderContext& context, const float* trackParamValues, const float* globalParamValues);

    // Sequencer
    void scheduleSteps (double spanStart, double spanEnd, double anchor, double beatsPerSample,
                        int segmentStart, int segmentLength);
    StepCacheEntry& resolveStep (int track, int counter);
    int stepOrderIndex (int track, int counter, int order, int length);
    void advancePattern (int sampleOffset);
    void locatePosition (double beat);
    int arrangementMode() const;
    void resetStepCaches();
    // The pattern that plays after the next boundary, and whether a new entry begins there.
    int patternAfterBoundary (int queued, bool& newEntry) const;
    int patternAfterBoundary (int queued, bool& newEntry, int& entry, int& repeat) const;

    // Live recording
    void recordLiveTrigger (int track, int velocity, int pitch, double position);
    void recordLockChanges();

    // Track path
    void resolveTrackParams (int track);
    void triggerTrack (int track, float velocity, int pitch, int sampleOffset, juce::MidiBuffer* midiOut);
    void renderTracks (int startSample, int count);

    // Shared with the processor and the editor
    Project* model = nullptr;
    juce::SpinLock modelLock;
    const SampleData* samples[kPoolSlots] = {};
    std::atomic<bool> playRequested { false };
    std::atomic<bool> recordEnabled { false };
    std::atomic<bool> songMode { false };
    std::atomic<int> currentPattern { 0 };
    std::atomic<int> queuedPattern { -1 };
    std::atomic<int> currentSong { 0 };
    std::atomic<int> kitY { 1 };
    std::atomic<int> selectedTrack { 0 };
    std::atomic<int> fillRequest { 0 };
    std::atomic<int> padTriggerBits { 0 };
    std::atomic<int> lockRecordHoldoff { 8 };
    const std::atomic<int>* controllerMap = nullptr;
    std::atomic<bool> learnPending { false };
    juce::AbstractFifo controlFifo { kControlQueueSize };
    ControlEvent controlEvents[kControlQueueSize] {};
    std::atomic<float> trackLevels[kNumTracks] {};
    std::atomic<float> outputPeaks[2] {};
    std::atomic<int> currentSteps[kNumTracks] {};
    std::atomic<int> triggerCounts[kNumTracks] {};
    std::atomic<int> chainPosition { 0 };
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> fillActive { false };
    std::atomic<double> currentBpm { 120.0 };
    BusCompressor compressor;
    std::atomic<int> recorderState { 0 };
    std::atomic<int> recorderMode { 0 };
    std::atomic<int> recordedSamples { 0 };
    std::atomic<bool> stopRecordingRequest { false };
    std::vector<float> recordBuffer;
    double recordSampleRate = 48000.0; // rate when the recording started; labels the finished sample
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    Track tracks[kNumTracks];
    bool discreteParams[kNumTrackParams] {};
    float trackParams[kNumTracks][kNumTrackParams] {};
    float previousTrackParams[kNumTracks][kNumTrackParams] {};
    float globalParams[kNumGlobalParams] {};
    bool previousValid = false;
    uint32_t randomState = 0xF0E6E5u;
    uint32_t triggerSerial = 1;
    double songPosition = 0.0;
    double tempo = 120.0;
    double sequencerPosition = 0.0;
    double patternStart = 0.0;
    double nextBoundary = 4.0;
    double fillUntil = -1.0;
    double loopStart = 0.0;
    double loopLength = 0.0;
    bool wasRunning = false;
    bool loopActive = false;
    bool fillOn = false;
    int chainEntry = 0;
    int chainRepeat = 0;
    int lastArrangement = 0;
    int lastSong = -1;
    std::atomic<bool> stopAllVoicesRequest { false };
    TriggerEvent events[kMaxTriggerEvents] {};
    int eventCount = 0;
    std::vector<float> mixLeft, mixRight;
    std::vector<float> sendBuses[2][2];
    std::vector<float> returnBuses[2][2];
    std::vector<float> sidechainBuffer;
    std::vector<float> inputBuffer;
    float sliceBuffer[kSliceSize] {};
    SendFx sendFx[2];
    MasterEq masterEq;
    SvfState djFilter[4];
    float outputFollowers[2] {};
    RenderContext* context = nullptr;
    int sidechainTrack = -1;
    bool resampleWaiting = false;
    int recordStartOffset = -1;
    int recordEndOffset = -1;

private:
    // The chunk's trigger requests from MIDI notes and pad auditions.
    struct LocalRequest
    {
        int offset, track, velocity, pitch;
    };
    struct LocalRequests
    {
        LocalRequest items[kMaxLocalRequests];
        int count = 0;
    };

    // The steps of render, in their order.
    void copyParameters (const float* trackParamValues, const float* globalParamValues) noexcept;
    void takeStopAllRequest() noexcept;
    void clearBuses (int n) noexcept;
    void feedInput (const RenderContext& ctx, int n) noexcept;
    // Whether the transport runs this chunk, and whether on its own count (not the host's position).
    struct ChunkTransport
    {
        bool running = false;
        bool freeRunning = false;
    };
    ChunkTransport updateTransport (const RenderContext& ctx);
    void updateStepLoop (bool running);
    void updateFills (bool running);
    void readMidiInput (RenderContext& ctx, int n, bool running, LocalRequests& requests);
    void addPadAuditions (LocalRequests& requests);
    void sendPendingNoteOffs (RenderContext& ctx);
    void renderSegments (int n, const ChunkTransport& transport, double bps, const LocalRequests& requests);
    void sendDueNoteOffs (RenderContext& ctx, int n);
    void runSendEffects (int n);
    void addReturns (int n) noexcept;
    void runMasterChain (int n, int compsc);
    void updateMeters (int n) noexcept;
    void writeOutput (const RenderContext& ctx, int n) const noexcept;
    void updateRecorder (int numSamples);

    // The steps of one segment.
    void scheduleSegment (int s, int& L, double bps, double& spanEnd, double& anchor);
    void addLocalRequests (const LocalRequests& requests, int s, int L, bool running, double bps, double anchor);
    void sortEvents() noexcept;
    void playEvents (int& position);
    void renderTracksUpTo (int& position, int end);

    // The steps of one track's slice.
    struct TrackGains
    {
        float volume = 0.0f; // the fader's gain, 0 while muted
        float left = 0.0f;   // pan targets times the volume
        float right = 0.0f;
    };
    void renderTrack (int t, int start, int count, bool haveInput);
    double advanceLfo (Track& tr, const float* w, int count) noexcept;
    void modulate (Track& tr, float* w, double inc) noexcept;
    TrackGains trackGains (int t, const float* w) noexcept;
    void renderVoices (Track& tr, const float* w, float decayScale, float* x, int count) noexcept;
    void addInput (Track& tr, const InstrumentModel& trackModel, const float* w, float decayScale, float* x,
                   int start, int count) noexcept;
    static void applyDrive (float drive, float* x, int count) noexcept;
    bool applyFilter (Track& tr, const float* w, float* x, int count) noexcept;
    float mixTrackSlice (int t, const float* w, const TrackGains& gains, const float* x, int start, int count) noexcept;

    void pushControlEvent (uint8_t isNote, uint8_t number, uint8_t value) noexcept;
    // What step counters count in: a pattern, the beat its counting began, its end (for the
    // fill progress), the fill state and the draw epoch of its random outcomes.
    struct StepFrame
    {
        int pattern = 0;
        double start = 0.0;
        double boundary = 4.0;
        bool fill = false;
        uint32_t epoch = 0;
    };
    StepCacheEntry resolveOccurrence (int track, int counter, const StepFrame& frame);
    // Resolves the first counters of the frame that follows the next boundary, with that frame's
    // fresh memory, exactly as the sequencer will once it gets there; the track's own memory is
    // left as it was.
    StepCacheEntry resolveAhead (int track, int firstCounter, int counter, const StepFrame& frame);
    void addEvent (int offset, const StepCacheEntry& entry, int track, int velocity, int pattern) noexcept;
    // Keeps the hits of the playing frame that sound past its end at frameEnd (late repeats,
    // swing, micro-timing) to play after the change; jump moves the span time at the change.
    void keepLateHits (double frameEnd, double jump);
    void restartForOfflineRender();
    void resetSoundState();
    bool fillAt (double beat) const noexcept;

    // Hits of a finished frame still to sound, at span-time beats.
    struct LateHit
    {
        double at = 0.0;
        StepCacheEntry entry;
        int track = 0;
        int velocity = 0;
        int pattern = 0;
    };
    static constexpr int kMaxLateHits = 256;
    LateHit lateHits[kMaxLateHits] {};
    int lateHitCount = 0;
    // Raised by every reset of the step caches: each frame draws its own random outcomes.
    uint32_t stepEpoch = 0;
    double stepDuration (int track) const noexcept;
    double recordingPosition() const noexcept;
    int trackStepCounter (int track, double position) const noexcept;

    // The own transport: whole samples counted at one tempo since a beat.
    double freeRunBeat = 0.0;
    double freeRunBps = 0.0;
    int64_t freeRunSamples = 0;

    // MIDI out note-offs that fell due in a chunk without a MIDI buffer.
    bool pendingNoteOff[kNumTracks] {};

    // Descriptor defaults, which stand in for non-finite parameter values.
    float trackDefaults[kNumTrackParams] {};
    float globalDefaults[kNumGlobalParams] {};

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

// Global values are plain floats; a choice is its index, truncated.
inline bool switchOn (float v) noexcept { return v > 0.5f; }

// A sample position that beat arithmetic left a hair off a whole sample (511.9999999) is that
// sample, so a hit or a boundary never lands one sample early depending on the block size.
inline double snapToWholeSample (double samples) noexcept
{
    const double whole = std::nearbyint (samples);
    return std::abs (samples - whole) < 1e-6 ? whole : samples;
}
} // namespace bx
