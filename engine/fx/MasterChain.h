#pragma once

// The master chain that runs over the summed stereo mix: 8-band equaliser, bus compressor,
// DJ filter, drive, master gain and the output knee clipper, in that order.
// The equaliser, the compressor and the four DJ filter states are owned by the engine;
// the free functions below run the stages over them. Nothing here allocates or locks.

#include "engine/Dsp.h"

#include <atomic>

namespace bx
{
constexpr int numEqBands = 8;

// Low shelf (high = false) or high shelf with shelf slope 1, cookbook design.
void shelfCoefficients (EqBand& band, float frequency, float gainDb, float sampleRate, bool high);
void peakingCoefficients (EqBand& band, float frequency, float q, float gainDb, float sampleRate);

// Centre of band 0..7 (50 Hz .. 13 kHz), limited to 0.45 x sample rate.
float eqBandFrequency (int index, float sampleRate);

// Band 0 low shelf, 1..6 peaking at Q 1.1, 7 high shelf. Leaves the filter state alone.
void eqBandCoefficients (EqBand& band, int index, float gainDb, float sampleRate);

struct MasterEq
{
    EqBand bands[numEqBands];
    float lastGains[numEqBands] = {};
    float sampleRate = 48000.0f;

    // Sets the rate, clears every band and forces all coefficients to be recomputed.
    void prepare (double newSampleRate);

    void process (float* left, float* right, int count, const float* gainsDb);

    // Magnitude of the whole equaliser at one frequency, in dB (the editor draws its curve with it).
    static float responseDb (const float* gainsDb, float frequency, float sampleRate);
};

enum CompressorMode
{
    compClean = 0,
    compPunch = 1,
    compGlue = 2,
    compPump = 3,
    compCrush = 4
};

// The values a mode actually uses, after its adjustments.
struct CompressorCurve
{
    float thresholdDb;
    float ratio;
    float kneeDb;
    float attackMs;
    float releaseMs;
    bool programRelease; // release lengthens with the reduction
    bool saturate;
};

CompressorCurve compressorCurve (int mode, float thresholdDb, float ratio, float attackMs, float releaseMs);

// Target gain change in dB (0 or below) for a detector level given in dB.
float compressorTargetDb (const CompressorCurve& curve, float levelDb);

struct BusCompressor
{
    float sampleRate = 48000.0f;
    float gainDb = 0.0f;                         // smoothed gain change, 0 or below
    std::atomic<float> gainReductionDb { 0.0f }; // meter, read by the editor

    void prepare (double newSampleRate);

    // sidechain: mono detector input, or null to detect from the stereo signal itself.
    void process (float* left, float* right, const float* sidechain, int count, int mode, float thresholdDb,
                  float ratio, float attackMs, float releaseMs, float makeupDb, float mix);
};

// Cutoff of the DJ filter for "mfilter" in -1..1: low-pass below 0, high-pass above; 0 when it is off.
float djFilterCutoff (float amount, float sampleRate);

// djFilter: low-pass left, low-pass right, high-pass left, high-pass right.
void processDjFilter (SvfState (&djFilter)[4], float* left, float* right, int count, float amount, float sampleRate);
void processMasterDrive (float* left, float* right, int count, float drive);
void processMasterGainClip (float* left, float* right, int count, float master);

// Plain values of the global parameters the chain reads; switches and choices already decoded.
struct MasterSettings
{
    bool eqOn = true;
    float eqGainsDb[numEqBands] = {};
    bool compOn = true;
    int compMode = compGlue;
    float compThresholdDb = -10.0f;
    float compRatio = 3.0f;
    float compAttackMs = 10.0f;
    float compReleaseMs = 120.0f;
    float compMakeupDb = 0.0f;
    float compMix = 1.0f;
    int compSidechain = 0; // SidechainSource: the mix itself, a track or the audio input
    float filter = 0.0f;
    float drive = 0.0f;
    float master = 0.75f;
};

// Decodes this chunk's global parameter values (index bx::GlobalParam): switches on above 0.5,
// choices truncated.
MasterSettings masterSettingsFromGlobals (const float* globalParams);

void prepareMasterChain (MasterEq& eq, BusCompressor& compressor, SvfState (&djFilter)[4], double sampleRate);

// Runs every stage over one chunk in place. trackSidechain is the chosen track's mono copy,
// inputSidechain the mono audio input; either may be null (then the mix itself is detected).
// With the compressor off its meter reads 0. The DJ filter runs at the equaliser's sample rate.
void processMasterChain (MasterEq& eq, BusCompressor& compressor, SvfState (&djFilter)[4], const MasterSettings& settings,
                         float* left, float* right, int count, const float* trackSidechain,
                         const float* inputSidechain);
} // namespace bx
