#include "model/Project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// At 48 kHz windows are 192 samples and slices at least 3360 samples (70 ms) apart.
constexpr int kWindow = 192;

struct Burst
{
    long at;
    long length;
    float level; // sine amplitude; rms is level / sqrt 2
};

bx::SampleData makeSample (long length, const std::vector<Burst>& bursts, double rate = 48000.0)
{
    bx::SampleData s;
    s.sampleRate = rate;
    s.samples.assign ((size_t) length, 0.0f);
    for (const auto& b : bursts)
        for (long i = 0; i < b.length && b.at + i < length; ++i)
            s.samples[(size_t) (b.at + i)] += b.level * std::sin ((float) i * 0.7f);
    return s;
}

std::vector<int> slicesOf (bx::SampleData s)
{
    s.slices = { 5, 6, 7 }; // stale slices are replaced
    s.detectSlices();
    return s.slices;
}
} // namespace

TEST (SampleSlices, BurstsStartSlicesSubjectToGapAndLevel)
{
    struct Case
    {
        const char* name;
        std::vector<Burst> bursts;
        std::vector<int> expected;
    };
    const long a = 25 * kWindow; // first burst, window-aligned
    // clang-format off
    const Case cases[] = {
        { "bursts 100 ms apart", { { a, 960, 0.5f }, { a + 4800, 960, 0.5f }, { a + 9600, 960, 0.5f } },
          { 0, (int) a, (int) a + 4800, (int) a + 9600 } },
        { "17 windows after a slice is too close", { { a, 960, 0.5f }, { a + 17 * kWindow, 960, 0.5f } }, { 0, (int) a } },
        { "18 windows after a slice counts", { { a, 960, 0.5f }, { a + 18 * kWindow, 960, 0.5f } },
          { 0, (int) a, (int) a + 18 * kWindow } },
        { "rms below 0.02 is no onset", { { a, 960, 0.025f } }, { 0 } },
        { "rms above 0.02 is an onset", { { a, 960, 0.035f } }, { 0, (int) a } },
        { "an onset inside a window starts the slice there", { { a + 100, 960, 0.5f } }, { 0, (int) a } },
        { "a sound at the very start gives no second slice", { { 0, 960, 0.5f } }, { 0 } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        EXPECT_EQ (slicesOf (makeSample (48000, c.bursts)), c.expected) << c.name;
    }
}

TEST (SampleSlices, ASteadyOrSlowlyRisingSoundIsOneSlice)
{
    // Both followers move on every window: a tone that just goes on is no new onset.
    EXPECT_EQ (slicesOf (makeSample (48000, { { 0, 48000, 0.5f } })), std::vector<int> { 0 });

    // A rise by 1.2 per window never beats 1.3 times the window before, although it keeps well
    // above the running mean.
    auto rising = makeSample (48000, { { 0, 48000, 1.0f } });
    for (size_t i = 0; i < rising.samples.size(); ++i)
        rising.samples[i] *= std::min (0.5f, 0.001f * std::pow (1.2f, (float) (i / kWindow)));
    EXPECT_EQ (slicesOf (rising), std::vector<int> { 0 });

    // A step up inside a steady tone counts only when it clears 1.7 times the running level.
    struct Step
    {
        float factor;
        size_t slices;
    };
    for (const Step st : { Step { 1.4f, 1 }, Step { 2.5f, 2 } })
    {
        auto s = makeSample (48000, { { 0, 48000, 0.2f } });
        for (size_t i = 100 * kWindow; i < s.samples.size(); ++i)
            s.samples[i] *= st.factor;
        const auto sl = slicesOf (s);
        EXPECT_EQ (sl.size(), st.slices) << st.factor;
        if (sl.size() == 2)
            EXPECT_EQ (sl[1], 100 * kWindow);
    }
}

TEST (SampleSlices, AtMost128Slices)
{
    // 200 bursts 80 ms apart.
    bx::SampleData s;
    s.sampleRate = 48000.0;
    s.samples.assign (200 * 3840 + 3840, 0.0f);
    for (int k = 0; k < 200; ++k)
        for (int i = 0; i < 480; ++i)
            s.samples[(size_t) (3840 + k * 3840 + i)] = 0.5f * std::sin ((float) i * 0.7f);
    const auto sl = slicesOf (s);
    ASSERT_EQ (sl.size(), 128u);
    EXPECT_EQ (sl[0], 0);
    for (size_t k = 1; k < sl.size(); ++k)
        EXPECT_EQ (sl[k], (int) (k * 3840)) << k;
}

TEST (SampleSlices, ShortSamplesAndOddRatesKeepOneSliceOrUseTheSmallestWindow)
{
    struct Case
    {
        const char* name;
        double rate;
        long length;
        std::vector<int> expected;
    };
    // At 1000 Hz the window is the smallest, 32 samples; the gap is 70 samples.
    const Case cases[] = {
        { "eight windows of 32", 1000.0, 256, { 0, 96 } },
        { "one sample short of eight windows", 1000.0, 255, { 0 } },
        { "under eight windows at 48 kHz", 48000.0, 8 * kWindow - 1, { 0 } },
        { "zero rate", 0.0, 256, { 0, 96 } },
        { "rate not a number", std::nan (""), 256, { 0, 96 } },
        { "huge rate", 1e300, 256, { 0 } },
        { "empty", 48000.0, 0, { 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slicesOf (makeSample (c.length, { { 96, 64, 0.5f } }, c.rate)), c.expected) << c.name;
}
