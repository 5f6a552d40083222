#include "engine/wavetables/Bank.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace qm
{
namespace
{
constexpr int fftOrder = 11;
static_assert ((1 << fftOrder) == kCycleLength);

int clampIndex (int index) noexcept { return std::clamp (index, 0, kWavetableCount - 1); }

// Table i is family i / 8, variant i mod 8.
void spectrumFrame (int table, int frame, float* out)
{
    generateFrame (table / kSpectrumVariants, table % kSpectrumVariants, frame, out);
}

// Stands in for the bank when none is alive, so a reader plays silence instead of crashing.
// Built when the program or plug-in loads, never on a reader's (possibly the audio) thread.
const Wavetable silentTable { std::vector<float> ((size_t) kWavetableLength, 0.0f) };
} // namespace

std::unique_ptr<Wavetable> buildTable (const FrameGenerator& generator, const std::function<bool()>& shouldStop)
{
    auto table = std::make_unique<Wavetable>();
    table->samples.assign ((size_t) kWavetableLength, 0.0f);

    // Work buffers once per table, not per frame.
    juce::dsp::FFT fft (fftOrder);
    std::vector<float> spectrum ((size_t) (2 * kCycleLength));
    std::vector<float> work ((size_t) (2 * kCycleLength));
    const int nyquist = kCycleLength / 2;

    for (int f = 0; f < kWavetableFrames; ++f)
    {
        if (shouldStop && shouldStop())
            return nullptr;

        std::fill (spectrum.begin(), spectrum.end(), 0.0f);
        generator (f, spectrum.data());
        for (int n = 0; n < kCycleLength; ++n)
            if (! std::isfinite (spectrum[(size_t) n]))
                spectrum[(size_t) n] = 0.0f;

        fft.performRealOnlyForwardTransform (spectrum.data());
        spectrum[0] = spectrum[1] = 0.0f; // DC

        float gain = 0.0f;
        for (int L = 0; L < kWavetableLevels; ++L)
        {
            std::copy (spectrum.begin(), spectrum.end(), work.begin());
            for (int bin = (nyquist >> L) + 1; bin <= nyquist; ++bin)
                work[(size_t) (2 * bin)] = work[(size_t) (2 * bin + 1)] = 0.0f;
            fft.performRealOnlyInverseTransform (work.data());

            // The full-band level sets one gain for the whole frame, so levels stay in proportion.
            if (L == 0)
            {
                float peak = 0.0f;
                for (int n = 0; n < kCycleLength; ++n)
                    peak = std::max (peak, std::abs (work[(size_t) n]));
                gain = peak > 1e-9f ? 1.0f / peak : 0.0f;
            }

            float* dest = table->samples.data() + f * kFrameStride + L * kLevelLength;
            for (int n = 0; n < kCycleLength; ++n)
                dest[n] = work[(size_t) n] * gain;
            dest[kCycleLength] = dest[0];
        }
    }
    return table;
}

Bank::Bank() : Bank (spectrumFrame) {}

Bank::Bank (TableSource sourceToUse) : juce::Thread ("QM Wavetables"), source (std::move (sourceToUse))
{
    for (int i = 0; i < kWavetableCount; ++i)
    {
        tables[(size_t) i].store (nullptr);
        requested[(size_t) i].store (false);
    }

    // Readers fall back to table 0, so it exists before any of them can ask.
    buildTable (0, false);
    startThread (juce::Thread::Priority::low);
}

Bank::~Bank()
{
    stopThread (2000);
}

const Wavetable* Bank::find (int index) const noexcept
{
    return tables[(size_t) clampIndex (index)].load (std::memory_order_acquire);
}

bool Bank::request (int index) noexcept
{
    const auto i = (size_t) clampIndex (index);
    if (tables[i].load (std::memory_order_acquire) != nullptr || requested[i].load (std::memory_order_relaxed))
        return false;
    if (requested[i].exchange (true, std::memory_order_acq_rel))
        return false;
    notify();
    return true;
}

const Wavetable* Bank::get (int index) noexcept
{
    if (const auto* table = find (index))
        return table;
    request (index);
    return tables[0].load (std::memory_order_acquire);
}

void Bank::run()
{
    while (! threadShouldExit())
    {
        bool builtAny = false;
        for (int i = 0; i < kWavetableCount && ! threadShouldExit(); ++i)
        {
            if (! requested[(size_t) i].load (std::memory_order_acquire) || find (i) != nullptr)
                continue;
            try
            {
                builtAny = buildTable (i, true) || builtAny;
            }
            catch (const std::bad_alloc&)
            {
                // Out of memory: the table stays missing and is tried again on a later scan.
            }
        }
        if (! builtAny)
            wait (30);
    }
}

bool Bank::buildTable (int index, bool stoppable)
{
    const std::lock_guard<std::mutex> building (buildMutex);
    if (find (index) != nullptr)
        return false; // built meanwhile by the other builder

    // Stopping mid-table keeps the destructor's stop well inside its time-out even when a build is
    // slow (a loaded machine, a debug build): past it the thread would be killed by force.
    std::function<bool()> shouldStop;
    if (stoppable)
        shouldStop = [this] { return threadShouldExit(); };
    auto table = qm::buildTable ([this, index] (int frame, float* out) { source (index, frame, out); }, shouldStop);
    if (table == nullptr)
        return false;

    const std::lock_guard<std::mutex> lock (tableMutex);
    owners[(size_t) index] = std::move (table);
    tables[(size_t) index].exchange (owners[(size_t) index].get(), std::memory_order_acq_rel);
    return true;
}

const Wavetable* Bank::getBuilt (int index)
{
    if (const auto* table = find (index))
        return table;
    try
    {
        buildTable (clampIndex (index), false);
    }
    catch (const std::bad_alloc&)
    {
    }
    if (const auto* table = find (index))
        return table;
    return tables[0].load (std::memory_order_acquire); // out of memory: the real-time fallback
}

std::mutex bankMutex;
int bankUsers = 0;
std::atomic<Bank*> sharedBank { nullptr };

BankUser::BankUser()
{
    const std::lock_guard<std::mutex> lock (bankMutex);
    if (bankUsers == 0)
        sharedBank.store (new Bank(), std::memory_order_release);
    ++bankUsers;
}

BankUser::~BankUser()
{
    const std::lock_guard<std::mutex> lock (bankMutex);
    if (--bankUsers == 0)
        delete sharedBank.exchange (nullptr, std::memory_order_acq_rel);
}

const Wavetable* getWavetable (int index) noexcept
{
    if (auto* bank = sharedBank.load (std::memory_order_acquire))
        return bank->get (index);
    return &silentTable;
}

const Wavetable* getWavetableBuilt (int index)
{
    if (auto* bank = sharedBank.load (std::memory_order_acquire))
        return bank->getBuilt (index);
    return &silentTable;
}

void requestWavetable (int index) noexcept
{
    if (auto* bank = sharedBank.load (std::memory_order_acquire))
        bank->request (index);
}
} // namespace qm
