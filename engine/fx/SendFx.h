#pragma once

// One send-effect unit: 22 fully wet effect types in five families (reverbs, delays,
// modulation, distortion and crushing, a resonator). The engine owns two of them.
// Every line is sized in prepare; process allocates nothing and locks nothing.

#include "engine/Dsp.h"

#include <cstdint>
#include <cstring>

namespace bx
{
constexpr int kNumSendFxTypes = 22;

enum SendFxType
{
    fxRoom = 0,
    fxHall,
    fxPlate,
    fxSpring,
    fxShimmer,
    fxGatedVerb,
    fxCloud,
    fxStereoDelay,
    fxPingPong,
    fxTapeEcho,
    fxDubEcho,
    fxMultiTap,
    fxReverseDelay,
    fxPitchDelay,
    fxChorus,
    fxFlanger,
    fxPhaser,
    fxRingMod,
    fxOverdrive,
    fxWavefolder,
    fxBitcrusher,
    fxResonator
};

// Label of knob `param` (0..3) for effect `type`; both are clamped, so any input gives a label.
const char* sendFxParamLabel (int type, int param) noexcept;

// The engine's own (its two units are private to it): the editor reaches the effects only through
// the global parameters and sendFxParamLabel. Everything below is the render's state.
struct SendFx
{
    float sampleRate = 48000.0f;
    int type = -1;
    uint32_t seed = 0x12345678u;
    DelayLine combs[8];
    DelayLine allpasses[8]; // 0..3 left, 4..7 right
    DelayLine preDelays[2];
    float damping[8] {};
    float shimmerFeedback[2] {};
    float gateLevel = 0.0f;
    float gateTimer = 0.0f;
    float springStates[64] {}; // channel x 32 + stage x 2 + (0 input, 1 output)
    double reverbModPhase = 0.0;
    PitchShiftLine pitchLines[2];
    DelayLine delayLines[2];     // the left one twice as long: the reverse delay reads it 2 x m back
    double smoothedDelay = -1.0; // in double: a float glide stalls short of long targets
    float feedbackTone[2] {};
    float feedbackLowCut[2] {};
    float reversePhase = 0.0f;
    double wowPhase = 0.0;
    double flutterPhase = 0.0; // the wow's 7.3 times faster term, wrapped on its own
    float phaserStates[24] {}; // channel x 12 + stage x 2 + (0 input, 1 output)
    float modFeedback[2] {};
    double modPhase = 0.0;
    double ringPhase = 0.0;
    float toneState[2] {};
    float lowCutState[2] {};
    float crushHold[2] {};
    float crushPhase = 1.0f;
    DelayLine resonators[4];
    float resonatorDamping[4] {};
    float shimmerHighPass[4] {}; // shimmer feedback high-pass: channel x 2 + (0 input, 1 output)

    // Sizes every line for the rate, forgets the type and resets. With unchanged sizes it keeps
    // every allocation, so the engine may call it from the audio thread.
    void prepare (double newSampleRate);

    // The LFO phases back to their start, for a render that must not depend on how long the unit
    // ran before it.
    void restartModulation() noexcept { reverbModPhase = wowPhase = flutterPhase = modPhase = ringPhase = 0.0; }

    // Silences every line and state; the LFO phases keep running. Lines untouched since the last
    // reset are already silent and are skipped, so repeated resets within one chunk cost nothing.
    void reset() noexcept;

    // Runs `count` samples of effect `newType` (clamped 0..21) with the four 0..1 values in
    // `params`; a type change resets first. Outputs are written, not added.
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  int count, int newType, const float* params, double bpm) noexcept;

private:
    enum LineGroup : unsigned
    {
        reverbLines = 1u,
        pitchShiftLines = 2u,
        echoLines = 4u,
        resonatorLines = 8u
    };

    // Groups of lines written since the last reset.
    unsigned dirtyLines = 0;

    // One 50 ms glide step of smoothedDelay towards target. In double the steps stall only
    // within a millionth of a sample of the target, so landing there exactly is no jump.
    void glideDelay (double target, double coefficient) noexcept
    {
        const double next = smoothedDelay + (target - smoothedDelay) * coefficient;
        smoothedDelay = next == smoothedDelay ? target : next;
    }

    // Each family's process runs its chunk (reverbChunk for processReverb, and so on) in the build of
    // the chosen SIMD path.
    void processReverb (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void reverbChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    // The reverbs' steps over one run of at most kReverbRun samples.
    static constexpr int kReverbRun = 256;
    // What one chunk of a reverb takes from its type and knobs.
    struct ReverbSettings
    {
        bool hasPreDelay;
        bool spring, shimmer, gated;
        float dispersion, shimmerAmount;
        float lineDelay[8], lineGain[8];
        float c, oneMinusC; // the lines' damping
        FixedTap diffuserTap[8], lineTap[8];
        float diffusion;
        double modIncrement;
        float modDepth;
        // Without depth lines 0 and 5 sit at their delays (the sweep times 0 adds nothing): fixed
        // taps, with the phase still running.
        bool modulatedLines;
        FixedTap preDelayTap[2];
        float shimmerHighPassPole;
        float attack, release, gateThreshold, gateHold;
        int run; // samples per run: every network read of a run lies behind all of its writes
    };
    ReverbSettings reverbSettings (const float* p) const noexcept;
    void reverbGate (const ReverbSettings& r, const float* inL, const float* inR, float* gate, int m) noexcept;
    void reverbInput (const ReverbSettings& r, const float* inLeft, const float* inRight, float (*x)[kReverbRun],
                      int m) noexcept;
    void reverbModulation (const ReverbSettings& r, float (*modulated)[kReverbRun], int m) noexcept;
    void reverbReads (const ReverbSettings& r, const float (*modulated)[kReverbRun], float (*y)[kReverbRun],
                      int m) noexcept;
    void shimmerInput (const ReverbSettings& r, const float (*y)[kReverbRun], const float* inL, const float* inR,
                       float (*x)[kReverbRun], int m) noexcept;
    void reverbMix (const ReverbSettings& r, const float (*y)[kReverbRun], const float (*x)[kReverbRun], float* left,
                    float* right, int m) noexcept;

    void processDelay (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p, double bpm) noexcept;
    void delayChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p, double bpm) noexcept;
    // The delays, one per type (Tape and Dub share one), over runs of at most kEchoRun samples.
    static constexpr int kEchoRun = 64;
    // What one chunk of a delay takes from its type, knobs and the tempo.
    struct EchoSettings
    {
        double target; // the delay the glide moves towards, in samples
        double glide;  // the glide's coefficient per sample (50 ms)
        float feedback;
        float tone;   // the feedback's one-pole low-pass
        float lowCut; // the tape and dub echoes' feedback low cut
        float drive;  // the tape and dub echoes' feedback drive
        float wow;    // the tape echo's wavering
    };
    EchoSettings echoSettings (const float* p, double bpm) const noexcept;
    int echoRun (double target, float share) const noexcept;
    void runStereoDelay (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                         const float* p) noexcept;
    void runPingPong (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                      const float* p) noexcept;
    void runTapeEcho (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                      const float* p) noexcept;
    void runMultiTap (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                      const float* p) noexcept;
    void runReverseDelay (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                          const float* p) noexcept;
    void runPitchDelay (const EchoSettings& e, const float* inL, const float* inR, float* outL, float* outR, int n,
                        const float* p) noexcept;

    void processModulation (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void modulationChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void processDistortion (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void distortionChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void processResonator (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;
    void resonatorChunk (const float* inL, const float* inR, float* outL, float* outR, int n, const float* p) noexcept;

    // What a chunk's settings were made from, to the bit: knobs seldom move, and the settings are
    // costly (a reverb's eight line gains alone take eight powers). The rate and the line lengths
    // count as well; prepare forgets every kept setting.
    struct ChunkInputs
    {
        int type = -1;
        uint32_t paramBits[4] {};
        uint64_t bpmBits = 0;

        ChunkInputs() = default;
        ChunkInputs (int t, const float* p, double bpm) noexcept : type (t)
        {
            std::memcpy (paramBits, p, sizeof (paramBits));
            std::memcpy (&bpmBits, &bpm, sizeof (bpmBits));
        }
        bool operator== (const ChunkInputs& o) const noexcept
        {
            return type == o.type && bpmBits == o.bpmBits && paramBits[0] == o.paramBits[0]
                   && paramBits[1] == o.paramBits[1] && paramBits[2] == o.paramBits[2] && paramBits[3] == o.paramBits[3];
        }
    };
    ReverbSettings reverbCache {};
    ChunkInputs reverbInputs;
    EchoSettings echoCache {};
    ChunkInputs echoInputs;
};
} // namespace bx
