// Render throughput of the engine: audio seconds rendered per CPU second, by the engine alone and
// by the processor's processBlock around it, for the same project.

#include "bench/BenchClock.h"
#include "engine/Engine.h"
#include "engine/Simd.h"
#include "engine/wavetables/Bank.h"
#include "model/FactoryKits.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr double kBpm = 124.0;
constexpr double kSeconds = 60.0;
// Played offline before the clock starts, so that every wavetable the project plays is built (an
// offline render waits for its tables) and none is built while it runs: longer than a pattern.
constexpr double kWarmUpSeconds = 8.0;

// The project both renderers play: the default project, or the worst case, in which every track
// triggers on every 1/32 step with its layer on, so all four voices sound.
struct BenchProject
{
    float trackValues[bx::kNumTracks * bx::kNumTrackParams] {};
    bool worstCase = false;

    BenchProject (const bx::Project& project, bool worst) : worstCase (worst)
    {
        for (int t = 0; t < bx::kNumTracks; ++t)
            for (int p = 0; p < bx::kNumTrackParams; ++p)
                trackValues[t * bx::kNumTrackParams + p] = project.kits[0].values[t][p];
        if (worstCase)
            for (int t = 0; t < bx::kNumTracks; ++t)
                trackValues[t * bx::kNumTrackParams + bx::TrackParam::layinst] = (float) (1 + t * 5);
    }

    void applyTo (bx::Project& project) const
    {
        if (! worstCase)
            return;
        for (auto& pattern : project.patterns)
            for (auto& seq : pattern.tracks)
            {
                seq.speed = 6; // 2x: 1/32 steps
                seq.length = 64;
                for (auto& step : seq.steps)
                    step.trig = 1;
            }
    }
};

// Warms up, then renders kSeconds in blocks and returns the real-time factor. renderBlock (offline)
// renders one block at the next host position.
template <typename RenderBlock>
double measure (int block, RenderBlock&& renderBlock)
{
    for (long done = 0; done < (long) (kWarmUpSeconds * kRate); done += block)
        renderBlock (true);
    const long total = (long) (kSeconds * kRate);
    const double start = cpuSeconds();
    for (long done = 0; done < total; done += block)
        renderBlock (false);
    const double used = cpuSeconds() - start;
    return used > 0.0 ? kSeconds / used : 0.0;
}

// The engine alone under host sync, playing the bench project block by block.
struct EngineRun
{
    std::unique_ptr<bx::Project> project = std::make_unique<bx::Project>();
    std::unique_ptr<bx::Engine> engine = std::make_unique<bx::Engine>();
    float globalValues[bx::kNumGlobalParams] {};
    float trackValues[bx::kNumTracks * bx::kNumTrackParams] {};
    int block;
    std::vector<float> left, right;
    juce::MidiBuffer midi;
    double ppq = 0.0;

    EngineRun (bool worstCase, int blockSize) : block (blockSize), left ((size_t) blockSize), right ((size_t) blockSize)
    {
        bx::setProjectDefaults (*project);
        const BenchProject bench (*project, worstCase);
        bench.applyTo (*project);
        std::copy (std::begin (bench.trackValues), std::end (bench.trackValues), trackValues);
        for (int g = 0; g < bx::kNumGlobalParams; ++g)
            globalValues[g] = bx::globalParamDescriptor (g).defaultValue;
        engine->model = project.get();
        engine->prepare (kRate, std::max (2048, block));
        midi.ensureSize (4096);
    }

    void renderBlock (bool offline)
    {
        bx::RenderContext ctx;
        ctx.mainOut[0] = left.data();
        ctx.mainOut[1] = right.data();
        ctx.numSamples = block;
        ctx.midi = &midi;
        ctx.hostInfoValid = true;
        ctx.hostPlaying = true;
        ctx.hostPpq = ppq;
        ctx.hostBpm = kBpm;
        ctx.offline = offline;
        engine->render (ctx, trackValues, globalValues);
        midi.clear();
        ppq += block * kBpm / 60.0 / kRate;
    }
};

double measureEngine (bool worstCase, int block, bool baselinePath = false)
{
    bx::simd::useBaselinePath (baselinePath);
    EngineRun run (worstCase, block);
    const double result = measure (block, [&] (bool offline) { run.renderBlock (offline); });
    bx::simd::useBaselinePath (false);
    return result;
}

// Whether the two builds of the engine's hot code render the worst case to the same bits.
bool pathsAgree()
{
    EngineRun avx2 (true, 512), baseline (true, 512);
    for (long done = 0; done < (long) (kWarmUpSeconds * kRate); done += 512)
    {
        avx2.renderBlock (true);
        bx::simd::useBaselinePath (true);
        baseline.renderBlock (true);
        bx::simd::useBaselinePath (false);
        if (avx2.left != baseline.left || avx2.right != baseline.right)
            return false;
    }
    return true;
}

// A host's transport, playing from the start.
struct HostPlayHead : juce::AudioPlayHead
{
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (kBpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
};

// The same project through processBlock, as a host calls it: stereo in and out, main bus only.
double measureProcessor (bool worstCase, int block)
{
    auto processor = std::make_unique<TorvinDrumsProcessor>();
    const BenchProject bench (*processor->project, worstCase);
    {
        const juce::SpinLock::ScopedLockType lock (processor->engine.modelLock);
        bench.applyTo (*processor->project);
    }
    processor->applyKit (bench.trackValues);
    HostPlayHead playHead;
    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (kRate, block);
    processor->prepareToPlay (kRate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const double result = measure (block, [&] (bool offline) {
        processor->setNonRealtime (offline);
        buffer.clear(); // the input: silence
        processor->processBlock (buffer, midi);
        midi.clear();
        playHead.ppq += block * kBpm / 60.0 / kRate;
    });
    processor->setPlayHead (nullptr);
    return result;
}
} // namespace

void runEngineBench()
{
    // Wavetable voices read the shared bank, as in the processor.
    qm::BankUser bank;
    const auto path = bx::simd::activePath();
    const bool avx2 = path == bx::simd::Path::avx2;
    std::printf ("Engine render, %.0f s of audio at 48 kHz (audio seconds per CPU second), SIMD path: %s\n", kSeconds,
                 bx::simd::pathName (path));
    std::printf ("                                  engine  processBlock%s\n", avx2 ? "  engine, baseline path" : "");
    auto row = [avx2] (const char* name, bool worstCase, int block) {
        const double engine = measureEngine (worstCase, block);
        const double processor = measureProcessor (worstCase, block);
        if (avx2)
            std::printf ("  %-16s block %4d: %8.1fx %9.1fx %12.1fx\n", name, block, engine, processor,
                         measureEngine (worstCase, block, true));
        else
            std::printf ("  %-16s block %4d: %8.1fx %9.1fx\n", name, block, engine, processor);
    };
    for (int block : { 64, 512, 2048 })
        row ("default project,", false, block);
    row ("worst case,", true, 512);
    if (avx2)
        std::printf ("  the AVX2 and baseline paths render the same bits: %s\n", pathsAgree() ? "yes" : "NO");
}
