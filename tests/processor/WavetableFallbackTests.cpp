#include "tests/support/AllocationCounter.h"

#include "engine/wavetables/Bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

// Without a live bank (a test, a tool) a wavetable reader gets a silent table. It exists before
// any render: the first read, which may come from the audio thread, allocates nothing.
TEST (WavetableFallback, WithoutABankTheFirstReadAllocatesNothing)
{
    if (! bxtest::allocationCountingAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";

    // These tests hold one bank for the whole run: set it aside, as if no processor were alive.
    const std::lock_guard<std::mutex> lock (qm::bankMutex);
    qm::Bank* const bank = qm::sharedBank.exchange (nullptr);

    const qm::Wavetable* table = nullptr;
    size_t allocations = 0;
    {
        const bxtest::AllocationCount count;
        table = qm::getWavetable (17);
        allocations = count.allocations();
    }
    const qm::Wavetable* const clamped = qm::getWavetable (-3);
    qm::sharedBank.store (bank);

    EXPECT_EQ (allocations, 0u);
    ASSERT_NE (table, nullptr);
    ASSERT_EQ (table->samples.size(), (size_t) qm::kWavetableLength);
    EXPECT_TRUE (std::all_of (table->samples.begin(), table->samples.end(), [] (float s) { return s == 0.0f; }));
    EXPECT_EQ (clamped, table);
}
