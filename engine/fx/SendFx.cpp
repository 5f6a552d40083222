// The unit itself: its sizing, reset and the dispatch to the effect families, which live in
// SendFxReverb.cpp, SendFxDelay.cpp, SendFxModulation.cpp, SendFxDistortion.cpp and
// SendFxResonator.cpp.

#include "engine/fx/SendFx.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
// Rows are found by effect number, so they must keep the order of SendFxType: type 7,
// fxStereoDelay, reads TIME, FEEDBACK, TONE, OFFSET. The compiler rejects a surplus row, but a row
// left out at the end would leave null labels.
const char* const kParamLabels[kNumSendFxTypes][4] = {
    { "SIZE", "DECAY", "DAMP", "PRE-DLY" },    // Room
    { "SIZE", "DECAY", "DAMP", "MOD" },        // Hall
    { "SIZE", "DECAY", "DAMP", "MOD" },        // Plate
    { "TENSION", "DECAY", "TONE", "BOING" },   // Spring
    { "SIZE", "DECAY", "DAMP", "SHIMMER" },    // Shimmer
    { "SIZE", "GATE", "DAMP", "THRESH" },      // Gated Verb
    { "SIZE", "DECAY", "DAMP", "MOD" },        // Cloud
    { "TIME", "FEEDBACK", "TONE", "OFFSET" },  // Stereo Delay
    { "TIME", "FEEDBACK", "TONE", "WIDTH" },   // Ping-Pong
    { "TIME", "FEEDBACK", "TONE", "WOW" },     // Tape Echo
    { "TIME", "FEEDBACK", "FILTER", "DIRT" },  // Dub Echo
    { "TIME", "FEEDBACK", "TONE", "TILT" },    // Multi-Tap
    { "TIME", "FEEDBACK", "TONE", "WIDTH" },   // Reverse Delay
    { "TIME", "FEEDBACK", "TONE", "PITCH" },   // Pitch Delay
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH" },  // Chorus
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH" },  // Flanger
    { "RATE", "DEPTH", "FEEDBACK", "WIDTH" },  // Phaser
    { "FREQ", "LFO", "TONE", "STEREO" },       // Ring Mod
    { "DRIVE", "TONE", "BIAS", "LOW CUT" },    // Overdrive
    { "FOLD", "TONE", "SYMMETRY", "LOW CUT" }, // Wavefolder
    { "RATE", "BITS", "TONE", "JITTER" },      // Bitcrusher
    { "PITCH", "DECAY", "CHORD", "DAMP" },     // Resonator
};
} // namespace

const char* sendFxParamLabel (int type, int param) noexcept
{
    // Type 30 lands on row 21 and param -1 on column 0, so the lookup stays inside the table.
    return kParamLabels[std::clamp (type, 0, kNumSendFxTypes - 1)][std::clamp (param, 0, 3)];
}

// Has to run before process gives anything but silence. NaN or infinity falls back to 48000, while
// a finite rate is limited: 1e9 becomes 768000, where the 4.2 s echo line needs 3,225,600 samples.
void SendFx::prepare (double newSampleRate)
{
    // A host's rate is outside data: keep it where the line sizes stay sane.
    const double rate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 768000.0) : 48000.0;
    sampleRate = float (rate);
    // Widened back from the stored float, so the line lengths follow the same rounded rate that
    // the effects read.
    const double sr = double (sampleRate);

    for (auto& line : combs)
        resizeDelayLine (line, 64, 0.32, sr);
    for (auto& line : allpasses)
        resizeDelayLine (line, 16, 0.03, sr);
    for (auto& line : preDelays)
        resizeDelayLine (line, 16, 0.3, sr);
    for (auto& pitch : pitchLines)
        resizeDelayLine (pitch.line, 16, 0.2, sr);
    // The right line goes first because its mask sets the size of the left: a mask of 262143 asks
    // for 524288 samples there.
    resizeDelayLine (delayLines[1], 64, 4.2, sr);
    // The reverse delay reads its (left) line up to twice the delay back.
    resizeDelayLine (delayLines[0], 2 * (delayLines[1].mask + 1), 0.0, sr);
    for (auto& line : resonators)
        resizeDelayLine (line, 16, 0.06, sr);

    // No clamped type equals -1, so the next process call always takes its type-change branch.
    type = -1;
    // The rate is not part of ChunkInputs. Emptying both keys, whose type is then -1, keeps
    // settings computed for the old rate from matching again.
    reverbInputs = echoInputs = ChunkInputs();
    reset();
}

// Relies on dirtyLines: code that writes a line must set its group's bit, or the old sound
// survives the reset.
void SendFx::reset() noexcept
{
    if ((dirtyLines & reverbLines) != 0)
    {
        for (auto& line : combs)
            clearDelayLine (line);
        for (auto& line : allpasses)
            clearDelayLine (line);
        for (auto& line : preDelays)
            clearDelayLine (line);
    }
    if ((dirtyLines & pitchShiftLines) != 0)
        for (auto& pitch : pitchLines)
            clearDelayLine (pitch.line);
    if ((dirtyLines & echoLines) != 0)
        for (auto& line : delayLines)
            clearDelayLine (line);
    if ((dirtyLines & resonatorLines) != 0)
        for (auto& line : resonators)
            clearDelayLine (line);
    // Cleared only after all four tests have read it.
    dirtyLines = 0;

    // The phases and the small states below have no dirty bit, so they are reset on every call.
    for (auto& pitch : pitchLines)
        pitch.phase = 0.0f;

    // Back to the construction seed: a zero xorshift state would stay zero and freeze the jitter.
    seed = 0x12345678u;
    std::fill (std::begin (damping), std::end (damping), 0.0f);
    std::fill (std::begin (shimmerFeedback), std::end (shimmerFeedback), 0.0f);
    gateLevel = 0.0f;
    gateTimer = 0.0f;
    std::fill (std::begin (springStates), std::end (springStates), 0.0f);
    // Negative, so it cannot be mistaken for a real delay length as 0 could.
    smoothedDelay = -1.0;
    std::fill (std::begin (feedbackTone), std::end (feedbackTone), 0.0f);
    std::fill (std::begin (feedbackLowCut), std::end (feedbackLowCut), 0.0f);
    reversePhase = 0.0f;
    std::fill (std::begin (phaserStates), std::end (phaserStates), 0.0f);
    std::fill (std::begin (modFeedback), std::end (modFeedback), 0.0f);
    std::fill (std::begin (toneState), std::end (toneState), 0.0f);
    std::fill (std::begin (lowCutState), std::end (lowCutState), 0.0f);
    std::fill (std::begin (crushHold), std::end (crushHold), 0.0f);
    // Back to its initial 1, not to 0 like its neighbours.
    crushPhase = 1.0f;
    std::fill (std::begin (resonatorDamping), std::end (resonatorDamping), 0.0f);
    std::fill (std::begin (shimmerHighPass), std::end (shimmerHighPass), 0.0f);
}

void SendFx::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int count, int newType, const float* params, double bpm) noexcept
{
    // On this exit the outputs are left untouched. A null params is accepted and reads as four
    // zeros.
    if (count <= 0 || inLeft == nullptr || inRight == nullptr || outLeft == nullptr || outRight == nullptr)
        return;

    // Compared after clamping, so going from type 40 to 21 is no change and keeps the tail.
    const int t = std::clamp (newType, 0, kNumSendFxTypes - 1);
    if (t != type)
    {
        reset();
        type = t;
    }

    float p[4] {};
    // std::clamp would pass NaN through, hence the finite test first. 1.7 becomes 1, but infinity
    // becomes 0.
    for (int i = 0; i < 4 && params != nullptr; ++i)
        p[i] = std::isfinite (params[i]) ? std::clamp (params[i], 0.0f, 1.0f) : 0.0f;

    if (delayLines[0].buffer.empty()) // not prepared yet
    {
        // Outputs are overwritten, never added to, so silence has to be written out or the caller
        // would keep old samples.
        std::fill (outLeft, outLeft + count, 0.0f);
        std::fill (outRight, outRight + count, 0.0f);
        return;
    }

    // The family follows from the enum order: 0..6 reverbs, 7..13 delays, 14..17 modulation,
    // 18..20 distortion, 21 the resonator. A new type must sit inside its family's range, and a
    // new last member of a family moves the bound here. Only the delays receive the tempo, which
    // is passed on unchecked.
    if (t <= fxCloud)
        processReverb (inLeft, inRight, outLeft, outRight, count, p);
    else if (t <= fxPitchDelay)
        processDelay (inLeft, inRight, outLeft, outRight, count, p, bpm);
    else if (t <= fxRingMod)
        processModulation (inLeft, inRight, outLeft, outRight, count, p);
    else if (t <= fxBitcrusher)
        processDistortion (inLeft, inRight, outLeft, outRight, count, p);
    else
        processResonator (inLeft, inRight, outLeft, outRight, count, p);
}
} // namespace bx
