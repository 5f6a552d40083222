// Cost of each send-effect type and of the master chain: audio seconds per CPU second.

#include "bench/BenchClock.h"
#include "engine/fx/MasterChain.h"
#include "engine/fx/SendFx.h"
#include "model/Params.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kSeconds = 10.0;

// Xorshift generator with a fixed seed, so every run and every effect is fed the same samples. The
// state must start non-zero, since shifts and xors of zero stay zero.
std::vector<float> noise()
{
    std::vector<float> v (kBlock);
    uint32_t x = 12345;
    for (auto& s : v)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The factor is about 1 / 2^32: x maps to 0..1, then to -0.25..0.25. For example, x = 2^31
        // gives 0.
        s = ((float) x * 2.3283064e-10f - 0.5f) * 0.5f;
    }
    return v;
}
} // namespace

void runFxBench()
{
    std::printf ("Send effects and master chain, 48 kHz, blocks of %d (audio seconds per CPU second)\n", kBlock);
    const auto in = noise();
    std::vector<float> outL (kBlock), outR (kBlock);
    // 10 s at 48 kHz is 937.5 blocks of 512, cut to 937 whole ones.
    const long blocks = (long) (kSeconds * kRate / kBlock);
    const float params[4] = { 0.5f, 0.5f, 0.5f, 0.5f };

    for (int type = 0; type < 22; ++type)
    {
        // A new effect per type, prepared before the clock starts, so that no state carries over
        // from the previous type and set-up is not counted.
        bx::SendFx fx;
        fx.prepare (kRate);
        const double start = cpuSeconds();
        for (long b = 0; b < blocks; ++b)
            fx.process (in.data(), in.data(), outL.data(), outR.data(), kBlock, type, params, 124.0);
        const double used = cpuSeconds() - start;
        std::printf ("  %-14s %9.1fx\n", bx::kFxTypeNames[type].toRawUTF8(), used > 0.0 ? kSeconds / used : 0.0);
    }

    // Non-flat equaliser with the DJ filter and drive on, then the default project's settings
    // (flat equaliser, Glue compressor, no filter, no drive).
    bx::MasterSettings busy;
    // The gains cycle through -2, 0 and +2 dB from band to band.
    for (int i = 0; i < bx::numEqBands; ++i)
        busy.eqGainsDb[i] = (float) (i % 3) * 2.0f - 2.0f;
    busy.filter = 0.3f;
    busy.drive = 0.2f;
    const bx::MasterSettings defaults;
    const std::pair<const char*, const bx::MasterSettings*> chains[] = { { "master chain", &busy },
                                                                         { "master chain, defaults", &defaults } };
    std::vector<float> l (kBlock), r (kBlock);
    for (const auto& [name, settings] : chains)
    {
        // Each settings entry starts from newly prepared state, outside the timed span.
        bx::MasterEq eq;
        bx::BusCompressor comp;
        bx::SvfState dj[4];
        bx::prepareMasterChain (eq, comp, dj, kRate);
        const double start = cpuSeconds();
        for (long b = 0; b < blocks; ++b)
        {
            // l and r are the buffers the chain is given to work on, so the noise is copied in
            // again for each block; otherwise a block would start from the previous one's result.
            // The copies count towards the time.
            std::copy (in.begin(), in.end(), l.begin());
            std::copy (in.begin(), in.end(), r.begin());
            bx::processMasterChain (eq, comp, dj, *settings, l.data(), r.data(), kBlock, nullptr, nullptr);
        }
        const double used = cpuSeconds() - start;
        std::printf ("  %-22s %9.1fx\n", name, used > 0.0 ? kSeconds / used : 0.0);
    }
}
