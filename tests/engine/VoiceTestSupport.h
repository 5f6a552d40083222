#pragma once

// What the voice tests share: models by name, the parameters a model plays by default, and one hit
// rendered the way the track path drives a voice.

#include "engine/Voice.h"
#include "model/Instruments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace bxtest
{
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline const bx::InstrumentModel& modelNamed (const char* name)
{
    const int index = bx::findInstrumentModel (name);
    EXPECT_GE (index, 0) << name;
    return bx::instrumentModel (index);
}

struct BuiltParams
{
    bx::VoiceParams values {};
    float frequency = 0.0f;
};

// What the layer voice and the offline renderer play: the model's macro defaults.
inline BuiltParams defaultParams (const bx::InstrumentModel& m, int mutation = 0)
{
    BuiltParams b;
    float factor = 1.0f;
    m.buildVoiceParams (mutation, m.macros[0].defaultValue, m.macros[1].defaultValue,
                        m.macros[2].defaultValue, b.values, factor);
    b.frequency = factor * m.baseFreq;
    return b;
}

inline bx::VoiceParams withOverrides (bx::VoiceParams p, std::initializer_list<std::pair<int, float>> overrides)
{
    for (const auto& [index, value] : overrides)
        p[(size_t) index] = value;
    return p;
}

struct Hit
{
    std::vector<float> samples;
    bool ended = false;
};

// Plays one hit on `v` as the track path does: fresh parameters before every 32-sample slice.
// The voice is left as the hit ended, for tests that read its state afterwards.
inline Hit renderHit (bx::Voice& v, const bx::InstrumentModel& m, const bx::VoiceParams& values, float frequency,
                      double maxSeconds, uint32_t seed = 5u, float sampleRate = 48000.0f, float hold = 0.0f)
{
    v.prepare (sampleRate);
    v.start (m, 1.0f, 0, nullptr, seed);
    Hit hit;
    const size_t cap = size_t (maxSeconds * sampleRate);
    while (v.isActive() && hit.samples.size() < cap)
    {
        v.setParams (values, frequency, 1.0f, 0.0f, hold, 120.0);
        float block[bx::kVoiceMaxBlock] {};
        v.render (block, bx::kVoiceMaxBlock);
        hit.samples.insert (hit.samples.end(), block, block + bx::kVoiceMaxBlock);
    }
    hit.ended = ! v.isActive();
    return hit;
}

inline Hit renderHit (const bx::InstrumentModel& m, const bx::VoiceParams& values, float frequency, double maxSeconds,
                      uint32_t seed = 5u, float sampleRate = 48000.0f, float hold = 0.0f)
{
    bx::Voice v;
    return renderHit (v, m, values, frequency, maxSeconds, seed, sampleRate, hold);
}

inline float peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        peak = std::max (peak, std::fabs (x[i]));
    return peak;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float s) { return std::isfinite (s); });
}

// A hit as every model must play one: finite, over by itself, loud in its first quarter and
// died away (below 5 % of that) in its last eighth.
inline void expectFiniteDecayingHit (const Hit& hit, float loudest, const ::testing::Message& label)
{
    ASSERT_TRUE (allFinite (hit.samples)) << label;
    EXPECT_TRUE (hit.ended) << label;
    const size_t n = hit.samples.size();
    const float head = peakOf (hit.samples, 0, n / 4);
    const float tail = peakOf (hit.samples, n - n / 8, n);
    EXPECT_GT (head, loudest) << label;
    EXPECT_LT (tail, head * 0.05f) << label;
}

} // namespace bxtest
