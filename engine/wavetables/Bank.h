#pragma once

// The process-wide bank of 128 band-limited wavetables. Tables are built on a low-priority
// thread on request and published with one atomic store; the audio thread only loads a pointer
// and, the first time a table is missing, raises its request flag and wakes the thread.

#include "engine/wavetables/Harmonics.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qm
{
constexpr int kWavetableCount = 128;
constexpr int kWavetableFrames = 32;
constexpr int kWavetableLevels = 8;
constexpr int kLevelLength = kCycleLength + 1; // one cycle plus a copy of its first sample
constexpr int kFrameStride = kWavetableLevels * kLevelLength;
constexpr int kWavetableLength = kWavetableFrames * kFrameStride;

// 32 frames x 8 levels x 2049 samples. Level L keeps harmonics 1 .. 1024 >> L.
// Sized once when built and never changed after it is published.
struct Wavetable
{
    std::vector<float> samples;

    const float* level (int frame, int levelIndex) const noexcept
    {
        return samples.data() + frame * kFrameStride + levelIndex * kLevelLength;
    }
};

// Fills one frame (0..31) of 2048 samples into a cleared buffer.
using FrameGenerator = std::function<void (int frame, float* out)>;

// Builds a whole table from a generator: non-finite samples become 0, then each frame loses its
// DC, is band-limited per level and scaled so its full-band level peaks at 1 (silence stays 0).
// Gives up and returns null when shouldStop, asked before each frame, says so.
std::unique_ptr<Wavetable> buildTable (const FrameGenerator& generator, const std::function<bool()>& shouldStop = {});

class Bank : public juce::Thread
{
public:
    // Frame `frame` of table `table` into a cleared buffer of 2048 samples.
    using TableSource = std::function<void (int table, int frame, float* out)>;

    // The 128 tables of the wavetable families. Table 0 is built before this returns.
    Bank();
    // Tables from another source (a tool or a test); table 0 is likewise built at once.
    explicit Bank (TableSource source);
    ~Bank() override;

    // The table when it is built, else null. Index clamped to 0..127. Lock-free.
    const Wavetable* find (int index) const noexcept;

    // Asks the thread for a missing table. Returns true only for the call that raised the flag:
    // only that one wakes the thread (the wake-up takes a lock), later calls cost one load.
    bool request (int index) noexcept;

    // The table when built; else requests it and returns table 0, which always exists.
    const Wavetable* get (int index) noexcept;

    // The table, built on the calling thread first when it is missing; waits while the bank's
    // thread is building one. For offline renders only: it allocates and may take a while.
    const Wavetable* getBuilt (int index);

private:
    void run() override;
    // Builds and publishes a missing table; false when it was stopped. Holds buildMutex.
    bool buildTable (int index, bool stoppable);

    TableSource source;
    std::array<std::atomic<const Wavetable*>, kWavetableCount> tables {};
    std::array<std::atomic<bool>, kWavetableCount> requested {};
    std::array<std::unique_ptr<Wavetable>, kWavetableCount> owners;
    std::mutex tableMutex; // guards owners while a table is published
    std::mutex buildMutex; // one build at a time: the thread's, or an offline render's

    JUCE_DECLARE_NON_COPYABLE (Bank)
};

// Process-wide sharing: the first user creates the bank, the last one deletes it.
// bankMutex guards bankUsers and the creation and deletion; never taken on the audio thread.
extern std::mutex bankMutex;
extern int bankUsers;
extern std::atomic<Bank*> sharedBank;

// Keeps the shared bank alive while it exists (one per processor).
class BankUser
{
public:
    BankUser();
    ~BankUser();

    JUCE_DECLARE_NON_COPYABLE (BankUser)
};

// The shared bank's table `index` (clamped to 0..127), or table 0 while that one is not built;
// the first miss requests it. With no bank alive (a test, a tool) it returns a silent table.
// Audio-thread safe: no lock, no wait, no allocation once a bank exists.
const Wavetable* getWavetable (int index) noexcept;

// The shared bank's table `index`, built on the calling thread when missing (offline renders,
// never a real-time thread). With no bank alive it returns a silent table.
const Wavetable* getWavetableBuilt (int index);

// Requests a table from the shared bank when it is missing; does nothing without a bank.
void requestWavetable (int index) noexcept;
} // namespace qm
