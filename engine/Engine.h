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

namespace bxtest
{
struct EngineInside;
}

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

    // Sizes every buffer for the rate and the largest chunk. Message thread, under modelLock.
    void prepare (double newSampleRate, int newMaxBlockSize);

    // One chunk. Audio thread; holds modelLock for the whole call.
    void render (RenderContext& context, const float* trackParamValues, const float* globalParamValues);

    // Silences everything at once, as a fresh prepare leaves the sound: every voice, effect tail,
    // filter, envelope and LFO. The transport, the sequencer, the project and the parameters stay.
    // Any thread outside render (a host's reset runs on the audio thread); takes modelLock and
    // allocates nothing. Does nothing before the first prepare.
    void clearSoundState();

    // -----------------------------------------------------------------------------------------
    // What the processor and the editor read and write. Each note says who writes the field and
    // on which thread: "message" is the message thread (processor, timer, editor), "render" the
    // audio thread. The project and the sample pointers change only under modelLock.

    Project* model = nullptr;                   // set once by the processor's constructor
    juce::SpinLock modelLock;                   // render holds it for a chunk; the others for each copy or edit
    const SampleData* samples[kPoolSlots] = {}; // the sample pool (message, under modelLock); null is empty

    // Switches and requests, written on the message thread; render reads them or takes them.
    std::atomic<bool> playRequested { false }; // the play switch: controller links, transport button, Space key
    std::atomic<bool> recordEnabled { false }; // live recording: controller links, transport button
    std::atomic<bool> songMode { false };      // play the current song instead of the chain: state load, editor
    std::atomic<int> currentSong { 0 };        // the song song mode plays: state load, editor
    std::atomic<int> kitY { 1 };               // the X/Y morph's second kit: state load, editor
    std::atomic<int> selectedTrack { 0 };      // state load, controller links, editor
    // The pattern after the next boundary, -1 none: state load, editing, and render on a program
    // change; taken by render.
    std::atomic<int> queuedPattern { -1 };
    std::atomic<int> fillRequest { 0 };    // 1 asks for a fill: controller links, editor; taken by render
    std::atomic<int> padTriggerBits { 0 }; // bit t plays track t once: controller links, editor (OR); taken by render
    // Fade every voice: a stop (controller links, editor) and the pool when it replaces a sample;
    // taken by render.
    std::atomic<bool> stopAllVoicesRequest { false };
    // Bit n of notes 0..127 fades the voices of the track that note n plays, as its choke group
    // would: a host's note choke (processor, audio thread, OR); taken by render.
    std::atomic<uint64_t> chokeNoteRequests[2] {};
    // Chunks in which knob moves are not recorded as locks: state load (16), editing (8 after a
    // kit, 4 after a model); render counts down.
    std::atomic<int> lockRecordHoldoff { 8 };
    std::atomic<bool> learnPending { false }; // MIDI learning waits for a note: controller links
    // The processor's 256 controller targets (ControllerMap), set once by its constructor.
    const std::atomic<int>* controllerMap = nullptr;

    // Written by render (at boundaries and program changes) and by the message thread (state
    // load, editing).
    std::atomic<int> currentPattern { 0 };

    // Published by render for the meters, pads and display.
    std::atomic<float> trackLevels[kNumTracks] {};
    std::atomic<float> outputPeaks[2] {};          // the master output after the clip
    std::atomic<int> currentSteps[kNumTracks] {};  // the step each track plays, -1 while stopped
    std::atomic<int> triggerCounts[kNumTracks] {}; // raised by every trigger of the track
    std::atomic<int> chainPosition { 0 };          // the playing song slot or chain entry
    std::atomic<bool> isPlaying { false };         // the transport runs this chunk
    std::atomic<bool> fillActive { false };        // fills play this chunk
    std::atomic<double> currentBpm { 120.0 };      // the tempo in use this chunk
    BusCompressor compressor;                      // render's; its gainReductionDb is the editor's meter

    // MIDI that needs the message thread: render writes, the processor's timer reads.
    juce::AbstractFifo controlFifo { kControlQueueSize };
    ControlEvent controlEvents[kControlQueueSize] {};

    // The recorder. The pool arms it and takes what it finished; render records.
    // Armed, and idle once taken: the pool. Recording and finished (idle on a stop while armed):
    // render.
    std::atomic<int> recorderState { RecorderState::idle };
    std::atomic<int> recorderMode { RecorderMode::recordInput }; // set by the pool before it arms
    std::atomic<int> recordedSamples { 0 };                      // zeroed by the pool when it arms; render counts
    std::atomic<bool> stopRecordingRequest { false };            // the pool, the transport button; taken by render
    std::vector<float> recordBuffer;                             // sized by prepare, written by render, read by the pool once finished
    double recordSampleRate = 48000.0;                           // set by render when a recording starts; labels the finished sample

    // Set by prepare; read by the pool and the display.
    double sampleRate = 48000.0;
    int maxBlockSize = 512; // the largest chunk one render takes

    // The eight track paths: render's; the pool reads their voices under modelLock to see which
    // samples still play.
    Track tracks[kNumTracks];

private:
    // The engine's tests look inside through this one door.
    friend struct bxtest::EngineInside;

    // -----------------------------------------------------------------------------------------
    // The render's steps and its state: audio thread, under modelLock (and prepare, which runs
    // under it too). Nothing outside the engine touches them.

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
    // Where an engaged loop goes when the next boundary changes the pattern: the same place of
    // the new pattern, counted from its start. Gives the loop's new start and the span time at
    // which playback goes on from `position`, the loop's place at the boundary.
    double loopAfterBoundary (double position, double& newLoopStart) const;

    // Live recording
    void recordLiveTrigger (int track, int velocity, int pitch, double position);
    void recordLockChanges();

    // Track path
    void resolveTrackParams (int track);
    void ensureResolved (int track);
    void triggerTrack (int track, float velocity, int pitch, int sampleOffset, juce::MidiBuffer* midiOut);
    void renderTracks (int startSample, int count);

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

    // render's work, in the build of the chosen SIMD path: the steps below, in their order.
    void renderSteps (RenderContext& context, const float* trackParamValues, const float* globalParamValues);
    void copyParameters (const float* trackParamValues, const float* globalParamValues) noexcept;
    void takeStopRequests() noexcept;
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
    static const Track::VoiceControl& voiceControl (Track& tr, Track::VoiceControl& control, const InstrumentModel& mdl,
                                                    int mutation, float a, float b, float c) noexcept;
    void addInput (Track& tr, const InstrumentModel& trackModel, const float* w, float decayScale, float* x,
                   int start, int count) noexcept;
    static void applyDrive (float drive, float* x, int count) noexcept;
    bool applyFilter (Track& tr, const float* w, float* x, int count) noexcept;
    float mixTrackSlice (int t, const float* w, const TrackGains& gains, const float* x, int start, int count) noexcept;

    void pushControlEvent (uint8_t isNote, uint8_t number, uint8_t value) noexcept;
    // What a note-on of `note` plays: its link (0 none), and the track it sounds on (-1 none) at a
    // pitch: a pad link plays its track, an unlinked note from kLowestChromaticNote up the
    // selected track, transposed.
    struct NotePlay
    {
        int target = 0;
        int track = -1;
        int pitch = 0;
    };
    NotePlay notePlay (int note) const noexcept;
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

    // The chunk's values and the transport.
    bool discreteParams[kNumTrackParams] {}; // from the descriptors: the kit morph switches these at halfway
    float trackParams[kNumTracks][kNumTrackParams] {};
    float previousTrackParams[kNumTracks][kNumTrackParams] {}; // the last chunk's, for lock recording
    float globalParams[kNumGlobalParams] {};
    bool previousValid = false;
    uint32_t randomState = 0xF0E6E5u; // the sequencer's draws
    uint32_t triggerSerial = 1;       // gives every voice start its own noise seed
    double songPosition = 0.0;        // beats
    double tempo = 120.0;
    double sequencerPosition = 0.0; // where the sequencer has scheduled to; songPosition but inside the step loop
    double patternStart = 0.0;      // the beat the current pattern's step counting began
    double nextBoundary = 4.0;
    double fillUntil = -1.0;
    double loopStart = 0.0;
    double loopLength = 0.0;
    bool wasRunning = false;
    bool loopActive = false;
    bool fillOn = false;
    int chainEntry = 0;
    int chainRepeat = 0;
    int lastArrangement = Arrangement::singlePattern;
    int lastSong = -1;

    // The segment's trigger events.
    TriggerEvent events[kMaxTriggerEvents] {};
    int eventCount = 0;

    // Buses and effects.
    std::vector<float> mixLeft, mixRight;
    std::vector<float> sendBuses[2][2]; // FX1 left, right; FX2 left, right
    std::vector<float> returnBuses[2][2];
    std::vector<float> sidechainBuffer; // the compressor's sidechain track, times its volume
    std::vector<float> inputBuffer;     // the mono audio input times "ingain"
    float sliceBuffer[kSliceSize] {};   // one track's signal for the current slice
    SendFx sendFx[2];
    MasterEq masterEq;
    SvfState djFilter[4]; // low-pass left, right; high-pass left, right
    float outputFollowers[2] {};
    RenderContext* context = nullptr; // the running render's
    int sidechainTrack = -1;
    bool resampleWaiting = false; // an armed resampling waits for the next pattern start
    int recordStartOffset = -1;   // where in the chunk a resampling starts or ends, -1 none
    int recordEndOffset = -1;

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
