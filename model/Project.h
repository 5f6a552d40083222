#pragma once

// All musical content of one project: plain fixed-size data, copied by assignment.
// A Project is megabytes large: allocate it on the heap, never on the stack.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace bx
{
constexpr int kNumTracks = 8;
constexpr int kNumSteps = 64;
constexpr int kNumPatterns = 64;
constexpr int kNumKits = 64;
constexpr int kNumSongs = 48;
constexpr int kMaxSongSlots = 32; // also the capacity of the pattern chain
constexpr int kMaxLocks = 8;
constexpr int kNumTrackParams = 36;
constexpr int kNumGlobalParams = 53;
constexpr int kKitNameSize = 24; // bytes of Kit::name, terminator included

struct StepLock
{
    uint8_t param = 0;  // track parameter index 0..35 (TrackParam)
    float value = 0.0f; // plain value in the parameter's own units, as a kit stores it
};

struct Step
{
    uint8_t trig = 0;        // plays a hit when not 0
    uint8_t velocity = 100;  // 1..127; kept while the step is off
    uint8_t chance = 100;    // 0..100 percent
    uint8_t condition = 0;   // kTrigConditionNames index
    uint8_t repeats = 1;     // 1..8 ratchets
    uint8_t repeatCurve = 0; // kRollShapeNames index
    uint8_t lockCount = 0;   // used entries at the front of locks
    int8_t note = 0;         // semitones
    int8_t microTiming = 0;  // 48ths of a step, -23..23
    StepLock locks[kMaxLocks] {};

    // Only non-empty steps are stored in the project document; a step with locks and
    // no trig is a trigless lock.
    bool isEmpty() const noexcept { return trig == 0 && lockCount == 0; }
};

struct TrackSeq
{
    uint8_t length = 16;  // 1..64: the track loops on its first length steps
    uint8_t speed = 4;    // kSpeedNames index, 4 = "1x"
    uint8_t playMode = 0; // kStepOrderNames index
    Step steps[kNumSteps] {};

    // Step tools (model/StepTools.cpp). Each acts on the first length steps only.
    void rotate (int n) noexcept;
    void fillEuclidean (int pulses, int rotation) noexcept;
    void fillRandom (float density, uint32_t seed) noexcept;
};

struct Pattern
{
    uint8_t length = 16; // sixteenths before a chain, song or queued pattern moves on
    TrackSeq tracks[kNumTracks] {};

    // One pattern record of the project document (model/ProjectDocument.cpp).
    void write (juce::OutputStream& out) const;
};

struct Kit
{
    float values[kNumTracks][kNumTrackParams] {}; // [track][TrackParam], plain values
    char name[kKitNameSize] {};                   // UTF-8, NUL-terminated
};

struct SongSlot
{
    uint8_t pattern = 0; // 0..63
    uint8_t repeats = 1; // 1..16
};

struct Song
{
    uint8_t length = 0; // used slots, from the front
    SongSlot slots[kMaxSongSlots] {};
};

struct Project
{
    Pattern patterns[kNumPatterns] {};
    Kit kits[kNumKits] {};
    Song songs[kNumSongs] {};
    uint8_t chain[kMaxSongSlots] {}; // pattern indices
    uint8_t chainLength = 0;         // empty: the current pattern loops
};

// One pool sample, shared between the pool, the editor and (as a plain pointer) the engine.
struct SampleData
{
    std::vector<float> samples; // mono
    double sampleRate = 48000.0;
    juce::String name;
    juce::String path;       // source file, or "factory:" + number for built-in samples
    std::vector<int> slices; // slice start positions

    // Recomputes slices from the onsets in samples: the first is 0, at most 128 (SampleSlices.cpp).
    void detectSlices();
};
} // namespace bx
