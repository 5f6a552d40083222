#pragma once

// One track's sound path: four voices, LFO, drive, filter with its envelope, insert effect,
// pan, volume, sends and meter, plus the sequencer's per-track memory. The engine runs it
// (EngineTrackPath.cpp); the insert effect is the track's own (Track.cpp).

#include "engine/Dsp.h"
#include "engine/Lfo.h"
#include "engine/Voice.h"
#include "model/Project.h"

#include <climits>
#include <cstdint>

namespace bx
{
struct InstrumentModel;

constexpr int32_t kNoCounter = INT32_MIN;

// The resolved form of one step occurrence.
struct StepCacheEntry
{
    int32_t key = kNoCounter;
    int32_t stepIndex = 0;
    uint8_t play = 0;
    uint8_t lockOnly = 0;
    uint8_t velocity = 100;
    uint8_t repeats = 1;
    uint8_t repeatCurve = 0;
    int8_t note = 0;
    int8_t microTiming = 0;
    uint8_t spare = 0;
    uint32_t randomSeed = 0; // this occurrence's own random draws (ratchet velocities)
};

struct InsertState
{
    float sampleRate = 48000.0f;
    float tone = 0.0f;
    float crushHold = 0.0f;
    float crushPhase = 1.0f;
    float punchFast = 0.0f;
    float punchSlow = 0.0f;
    double ringPhase = 0.0;
    DelayLine comb;
    int lastType = 0;

    void prepare (double newSampleRate);
    void reset() noexcept;
};

// Written by the engine's track path on the audio thread; the sample pool reads the voices under
// modelLock to see which samples still play.
struct Track
{
    Voice voices[4];
    int mainVoice = 0;
    int layerVoice = 2;
    const InstrumentModel* mainModel = nullptr;
    const InstrumentModel* layerModel = nullptr;
    int mutation = 0;
    int layerMutation = 0;
    int triggerPitch = 0;
    LfoState lfo;
    SvfState filter;
    InsertState insert;
    float filterEnvelope = 0.0f;
    float inputEnvelope = 0.0f;
    float panLeft = 0.0f;
    float panRight = 0.0f;
    float level = 0.0f;
    float resolved[kNumTrackParams] {};
    // resolved holds this chunk's values with the morph and the locks in force: set by the
    // resolution, cleared with every chunk and every event of the track. resolvedModel is the
    // model its "inst" names.
    bool resolvedCurrent = false;
    const InstrumentModel* resolvedModel = nullptr;
    float lockValues[kNumTrackParams] {};
    bool lockFlags[kNumTrackParams] {};
    bool anyLock = false;
    int tailSamples = 0;
    int noteOffCountdown = 0;
    Memo panCos, panSin, decayScale, mainPitch, layerPitch, filterEnvelopeFactor;
    // A voice's parameter vector as the model built it from the mutation and the macros, kept
    // while those stay the same (they change with knobs, locks and the LFO, not every slice);
    // each new vector gets a new serial, which tells a voice whether it has it already.
    struct VoiceControl
    {
        const InstrumentModel* model = nullptr;
        int mutation = -1;
        uint32_t macroBits[3] {};
        VoiceParams values {};
        float factor = 1.0f;
        uint64_t serial = 0;
    };
    VoiceControl mainControl, layerControl;
    uint64_t controlSerial = 0;
    struct LfoAdvance
    {
        int sync = -1;
        double tempo = 0.0;
        float rate = 0.0f;
        int count = 0;
        double inc = 0.0;
    } lfoAdvance;

    // Sequencer memory
    // Holds every counter one span resolves, so none is asked for again out of order (which
    // would move the Drunk Walk and Prev memory): 8192-sample chunks at 400 BPM and 4x speed
    // cover about 22 counters at 44.1 kHz.
    static constexpr int kStepCacheSize = 64;
    static_assert ((kStepCacheSize & (kStepCacheSize - 1)) == 0, "slots are picked by a mask");
    StepCacheEntry stepCache[kStepCacheSize];
    int32_t drunkCounter = kNoCounter;
    int32_t drunkPosition = 0;
    int32_t lastRecordedStep = kNoCounter;
    int32_t fillAnchor = kNoCounter;
    bool prevResult = true;

    void processInsert (float* buffer, int count, int type, float amount, float param) noexcept;
    void clearLocks() noexcept;

private:
    // processInsert's work, in the build of the chosen SIMD path.
    void insertBlock (float* buffer, int count, int type, float amount, float param) noexcept;
};
} // namespace bx
