#pragma once

// One sounding hit of an instrument model. The record carries the state of every voice engine;
// each engine uses its own group of fields. Audio thread only: nothing here allocates after
// prepare, and a voice never adds a non-finite value to its caller's buffer.

#include "engine/Dsp.h"
#include "model/Random.h"
#include "model/VoiceParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace bx
{
struct InstrumentModel;
struct SampleData;

// Longest slice a voice engine handles at once; longer renders are split into such blocks.
constexpr int kVoiceMaxBlock = 32;
// Length of the physical engine's delay line.
constexpr int kVoiceBufferSize = 8192;

struct Voice
{
    // Common
    bool active = false;
    const InstrumentModel* model = nullptr; // the catalogue's entry, never owned
    float sampleRate = 48000.0f;
    VoiceParams params {};
    float frequency = 100.0f; // kept in 8 .. 0.45 x sample rate
    float decayScale = 1.0f;
    float gain = 1.0f;
    double tempo = 120.0;
    int32_t note = 0;
    int32_t family = 0;
    uint32_t noiseState = 0x12345678u;
    int32_t envStage = 0; // 0 attack, 1 hold, 2 decay
    float attackLevel = 0.0f;
    float attackStep = 0.0f;
    float holdLeft = 0.0f;
    float fadeLevel = 1.0f;
    bool fading = false;
    bool firstParams = true;
    // What the last setParams was given (all but the hold, which counts at the first call only).
    struct ParamsInputs
    {
        uint64_t serial = 0;
        uint32_t frequencyBits = 0, decayScaleBits = 0, attackBits = 0;
        uint64_t tempoBits = 0;
    } lastInputs;
    bool waitForTables = false; // an offline render: a missing wavetable is built, not replaced
    float peak = 0.0f;
    double phases[12] {};
    float ampEnv = 0.0f;
    float noiseEnv = 0.0f;
    float pitchEnv = 0.0f;
    float modEnv = 0.0f;
    float clickEnv = 0.0f;
    float drift = 0.0f;
    float randomStep = 0.0f;
    float osc2Out = 0.0f;
    float burstCountdown = 0.0f;
    int32_t burstsLeft = 0;
    SvfState noiseFilter;
    SvfState metalFilter;
    SvfState outputFilter;
    Memo osc2Ratio, driftRatio; // the analog engine's interval and drift, which seldom move

    // Wavetable engine
    float positionEnv = 0.0f;
    float crushHold = 0.0f;
    float crushPhase = 0.0f;
    double detunePhase = 0.0;
    double subPhase = 0.0;
    Memo crushCurve; // of the crush amount

    // FM engine
    double opPhases[4] {};
    float opEnv[4] {};
    float op4Feedback = 0.0f;
    float op2Feedback = 0.0f;

    // Physical engine
    float modeY1[12] {};
    float modeY2[12] {};
    float modeIn[12] {};
    float modeA1[12] {};
    float modeA2[12] {};
    float modeGain[12] {};
    float exciteEnv = 0.0f;
    float exciteLowpass = 0.0f;
    float loopLowpass = 0.0f;
    float shakerEnergy = 0.0f;
    std::vector<float> buffer; // kVoiceBufferSize samples once prepared, empty before
    int32_t writeIndex = 0;
    int32_t exciteLeft = 0;
    bool lineCleared = false; // only the string and tube use the line, so it is cleared on first use
    // What the physical engine derives from parameters that seldom move, each with the inputs it
    // came from (NaN until computed), so that a block recomputes only what a changed input
    // touches. Every hit starts from a fresh record.
    struct PhysicalCache
    {
        static constexpr float unset = std::numeric_limits<float>::quiet_NaN();
        float sampleRate = unset; // everything below holds for this rate
        float row = unset;        // ratio: mode frequency ratios of this row and inharmonicity
        float inharmonicity = unset;
        float material = unset; // radius: mode radii for these and the ratios
        float decayTime = unset;
        float brightness = unset; // weight: mode gains for these and the row
        float strike = unset;
        float angleFrequency = unset; // sine, cosine: of the first angleModes modes at this pitch
        int32_t angleModes = 0;
        float ratio[12] {};
        float radius[12] {};
        float weight[12] {};
        float sine[12] {};
        float cosine[12] {};
        Memo exciteCoefficient; // of the excitation's tone
        // The string's and the tube's loop gain and delay, for these inputs.
        float loopFrequency = unset, loopDecay = unset, loopLambda = unset, loopShare = unset;
        float loopGain = 0.0f, loopDelay = 0.0f;
    };
    PhysicalCache physicalCache;

    // Sample engine
    const SampleData* sample = nullptr; // the pool's record, never owned
    double position = 0.0;
    double regionStart = 0.0;
    double regionEnd = 0.0;
    double grainStart[2] {};
    double grainPhase = 0.0;
    double readPosition = 0.0;
    float lofiHold = 0.0f;
    float lofiPhase = 0.0f;
    Memo lofiCurve, lofiSteps; // of the lo-fi amount
    bool stopAfterSample = false;

    Voice() noexcept { forgetDecayFactors(); }

    // Stores the rate, sizes the delay line and silences the voice. Not on the audio thread.
    void prepare (double newSampleRate);

    // Begins a new hit, cutting whatever the voice played before (callers fade the old voice and
    // start another one to avoid the click). A seed of 0 is replaced by a fixed non-zero state.
    void start (const InstrumentModel& newModel, float startGain, int newNote,
                const SampleData* newSample, uint32_t seed) noexcept;

    // Parameters of the next slice: the voice vector, frequency in Hz, decay scale, attack and
    // hold in seconds, tempo in BPM. The first call after start also does the per-hit set-up.
    // A caller that numbers its vectors passes the vector's serial (not 0): a call that repeats
    // the last one's serial and values then changes nothing and returns at once.
    void setParams (const VoiceParams& values, float newFrequency, float newDecayScale,
                    float attack, float hold, double newTempo, uint64_t valuesSerial = 0) noexcept;

    // Adds count samples of the hit into out; does nothing while inactive.
    void render (float* out, int count) noexcept;

    // Asks the voice to fade out quickly (about 55 ms to -80 dB) and end.
    void requestFade() noexcept
    {
        if (active)
            fading = true;
    }

    bool isActive() const noexcept { return active && model != nullptr; }

    // One sample of the common envelope: attack, hold and the requested fade. Returns the gain
    // the engine multiplies its sample by; the engine stops at once when this ended the voice.
    float nextEnvelope() noexcept
    {
        if (envStage == 0)
        {
            attackLevel += attackStep;
            if (attackLevel >= 1.0f)
            {
                attackLevel = 1.0f;
                envStage = 1;
            }
        }
        else if (envStage == 1)
        {
            holdLeft -= 1.0f;
            if (holdLeft <= 0.0f)
                envStage = 2;
        }

        if (fading)
        {
            fadeLevel *= fadeFactor();
            if (fadeLevel < kFadeEnd)
                active = false;
        }
        return fadeLevel * attackLevel * gain;
    }

    // A requested fade's factor per sample (about 55 ms to -80 dB at 48 kHz), and where it ends.
    float fadeFactor() const noexcept { return 0.9965f - (48000.0f / sampleRate - 1.0f) * 0.0015f; }
    static constexpr float kFadeEnd = 0.0001f;

    // The common envelope over a run of samples: e[i] is each sample's gain and decayFrom the first
    // sample in the decay stage. Returns how many samples ran, fewer than count when the envelope
    // ended the voice. Here in the header, as decayFactor is, so that every engine's block builds
    // it into its own SIMD path.
    int envelopeRun (float* e, int count, int& decayFrom) noexcept
    {
        // In the decay stage the stage does not move; a hold that outlasts the run only counts down
        // (steps of 1 are exact below 2^24, so one subtraction gives the same count).
        const bool still = envStage == 2 || (envStage == 1 && holdLeft < 16777216.0f && holdLeft - float (count) > 0.0f);
        if (still)
        {
            if (envStage == 1)
                holdLeft -= float (count);
            decayFrom = envStage == 2 ? 0 : count;
            if (! fading)
            {
                const float g = fadeLevel * attackLevel * gain;
                for (int i = 0; i < count; ++i)
                    e[i] = g;
                return count;
            }
            // A fade: its chain of products alone, without a branch per sample. It falls below
            // the end once and stays there, so the samples that run are those still above it.
            const float factor = fadeFactor();
            float level = fadeLevel;
            int run = 0;
            for (int i = 0; i < count; ++i)
            {
                level *= factor;
                e[i] = level * attackLevel * gain;
                run += level < kFadeEnd ? 0 : 1;
            }
            fadeLevel = level; // once ended, the voice reads it no more
            if (run < count)
                active = false;
            return run;
        }
        decayFrom = count;
        for (int i = 0; i < count; ++i)
        {
            e[i] = nextEnvelope();
            if (! active)
                return i;
            if (envStage == 2 && decayFrom == count)
                decayFrom = i;
        }
        return count;
    }

    // The voice's own random numbers: the xorshift state advances, then is read.
    float nextRandom() noexcept { return nextUnit() * 2.0f - 1.0f; } // -1 .. 1
    float nextUnit() noexcept { return randomDraw (noiseState); }    // 0 .. 1

    // Per-sample factor of an envelope falling 60 dB in `time` seconds. The engines ask for the
    // same few times every block, so recent results are kept.
    float decayFactor (float time) const noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &time, sizeof (bits));
        const int slot = int ((bits * 2654435761u) >> 28);
        if (decayTimes[slot] == time) // never true for a NaN, which is worked out every time
            return decayFactors[slot];
        const float factor = std::exp (-6.9078f / (std::max (time, 0.0004f) * sampleRate));
        decayTimes[slot] = time;
        decayFactors[slot] = factor;
        return factor;
    }

    // The models' filter frequencies are given at base pitch; this follows the played pitch.
    float pitchRatio() const noexcept;

private:
    static constexpr int kDecayMemory = 16;
    mutable float decayTimes[kDecayMemory];
    mutable float decayFactors[kDecayMemory] {};
    void forgetDecayFactors() noexcept;

    void renderBlock (float* out, int count) noexcept;

    // One engine per family. Each adds count (at most kVoiceMaxBlock) samples into out, by running
    // its block (analogBlock for renderAnalog, and so on) in the build of the chosen SIMD path.
    void renderAnalog (float* out, int count) noexcept; // Analog, Analog FM, Virtual Analog
    void renderWavetable (float* out, int count) noexcept;
    void renderFm (float* out, int count) noexcept;
    void renderPhysical (float* out, int count) noexcept;
    void renderSample (float* out, int count) noexcept;
    void wavetableBlock (float* out, int count) noexcept;
    void fmBlock (float* out, int count) noexcept;
    void physicalBlock (float* out, int count) noexcept;
    void sampleBlock (float* out, int count) noexcept;

    // Per-hit set-up done at the first parameter update after start.
    void beginAnalogHit() noexcept;
    void beginPhysicalHit() noexcept;
    void beginSampleHit() noexcept;
};

} // namespace bx
