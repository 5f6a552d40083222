#include "model/Project.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bx
{
namespace
{
constexpr size_t kMaxSlices = 128;
}

void SampleData::detectSlices()
{
    slices.assign (1, 0);

    // Rates come from files: a rate that is not a positive number gives the smallest window and
    // no minimum gap; huge rates are cut to the sample's length before any integer conversion.
    const double rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
    const int64_t total = (int64_t) samples.size();
    const double limit = (double) total + 1.0;
    int64_t window = (int64_t) std::min (0.004 * rate, limit);
    if (window <= 32)
        window = 32;
    const int64_t minGap = (int64_t) std::min (0.07 * rate, limit);

    if (total < 8 * window)
        return;

    slices.reserve (kMaxSlices);
    const float* x = samples.data();
    float mean = 0.0f;
    float previous = 0.0f;
    int64_t lastStart = 0;

    for (int64_t b = 0; b + window <= total; b += window)
    {
        float sum = 0.0f;
        for (int64_t i = b; i < b + window; ++i)
            if (std::isfinite (x[i]))
                sum += x[i] * x[i];
        const float rms = std::sqrt (sum / (float) window);

        if (b > 0 && rms > 1.7f * mean + 0.02f && rms > 1.3f * previous && b - lastStart >= minGap
            && slices.size() < kMaxSlices && b <= INT32_MAX)
        {
            slices.push_back ((int) b);
            lastStart = b;
        }
        // Both followers track every window, so a steady sound never counts as a new onset.
        previous = rms;
        mean += (rms - mean) * 0.12f;
    }
}
} // namespace bx
