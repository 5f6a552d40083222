#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
constexpr float kInputStartLevel = 0.01f;
}

// Last step of render: the chunk's output is final. Runs under modelLock and allocates nothing.
void Engine::updateRecorder (int numSamples)
{
    const int n = std::clamp (numSamples, 0, (int) std::min (mixLeft.size(), inputBuffer.size()));
    const bool resample = recorderMode.load (std::memory_order_relaxed) == RecorderMode::resample;
    int state = recorderState.load();

    if (state == RecorderState::armed)
    {
        if (stopRecordingRequest.exchange (false))
        {
            resampleWaiting = false;
            recorderState.store (RecorderState::idle);
            return;
        }

        int start = -1;
        if (resample)
        {
            if (! wasRunning)
                start = 0;
            else if (recordStartOffset >= 0)
                start = recordStartOffset;
            else
                resampleWaiting = true; // the next pattern boundary marks the start
        }
        else
        {
            for (int i = 0; i < n; ++i)
                if (std::abs (inputBuffer[(size_t) i]) > kInputStartLevel)
                {
                    start = i;
                    break;
                }
        }
        if (start < 0)
            return;

        resampleWaiting = false;
        recordStartOffset = start;
        recordSampleRate = sampleRate;
        recordedSamples.store (0);
        recorderState.store (RecorderState::recording);
        state = RecorderState::recording;
    }

    if (state != RecorderState::recording)
        return;

    // prepare may have resized the buffer under a running recording: never count past its end.
    const int capacity = (int) std::min<size_t> (recordBuffer.size(), (size_t) INT32_MAX);
    int written = std::clamp (recordedSamples.load(), 0, capacity);

    // A rate change mixes two rates in one sample: keep what was recorded at the first one.
    if (sampleRate != recordSampleRate)
    {
        recordedSamples.store (written);
        recorderState.store (RecorderState::finished);
        return;
    }

    const int from = std::clamp (recordStartOffset, 0, n);
    const int to = recordEndOffset >= 0 ? std::clamp (recordEndOffset, from, n) : n;
    const int count = std::min (to - from, capacity - written);
    float* dest = recordBuffer.data() + written;
    if (resample)
    {
        const float* l = mixLeft.data() + from;
        const float* r = mixRight.data() + from;
        for (int i = 0; i < count; ++i)
            dest[i] = (l[i] + r[i]) * 0.5f;
    }
    else
    {
        std::copy (inputBuffer.begin() + from, inputBuffer.begin() + from + count, dest);
    }
    written += std::max (count, 0);
    recordedSamples.store (written);

    if (recordEndOffset >= 0 || written >= capacity || stopRecordingRequest.exchange (false))
        recorderState.store (RecorderState::finished);
}
} // namespace bx
