// Render throughput of the engine: audio seconds rendered per CPU second.

#include "bench/BenchClock.h"
#include "engine/Engine.h"
#include "model/FactoryKits.h"
#include "model/Params.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
struct Rig
{
    std::unique_ptr<bx::Project> project = std::make_unique<bx::Project>();
    bx::Engine engine;
    float trackValues[bx::kNumTracks * bx::kNumTrackParams] {};
    float globalValues[bx::kNumGlobalParams] {};

    Rig()
    {
        bx::setProjectDefaults (*project);
        for (int t = 0; t < bx::kNumTracks; ++t)
            for (int p = 0; p < bx::kNumTrackParams; ++p)
                trackValues[t * bx::kNumTrackParams + p] = project->kits[0].values[t][p];
        for (int g = 0; g < bx::kNumGlobalParams; ++g)
            globalValues[g] = bx::globalParamDescriptor (g).defaultValue;
        engine.model = project.get();
    }
};

// Renders `seconds` of audio under host sync in blocks of `block` and returns the real-time factor.
double measure (Rig& rig, double sampleRate, int block, double seconds)
{
    rig.engine.prepare (sampleRate, std::max (2048, block));
    std::vector<float> left ((size_t) block), right ((size_t) block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const long total = (long) (seconds * sampleRate);
    const double bpm = 124.0;
    double ppq = 0.0;

    const double start = cpuSeconds();
    for (long done = 0; done < total; done += block)
    {
        bx::RenderContext ctx;
        ctx.mainOut[0] = left.data();
        ctx.mainOut[1] = right.data();
        ctx.numSamples = block;
        ctx.midi = &midi;
        ctx.hostInfoValid = true;
        ctx.hostPlaying = true;
        ctx.hostPpq = ppq;
        ctx.hostBpm = bpm;
        rig.engine.render (ctx, rig.trackValues, rig.globalValues);
        midi.clear();
        ppq += block * bpm / 60.0 / sampleRate;
    }
    const double used = cpuSeconds() - start;
    return used > 0.0 ? seconds / used : 0.0;
}

// Every track triggers on every 1/32 step with its layer on, so all four voices sound.
void makeWorstCase (Rig& rig)
{
    for (auto& pattern : rig.project->patterns)
        for (auto& seq : pattern.tracks)
        {
            seq.speed = 6; // 2x: 1/32 steps
            seq.length = 64;
            for (auto& step : seq.steps)
                step.trig = 1;
        }
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.trackValues[t * bx::kNumTrackParams + bx::TrackParam::layinst] = (float) (1 + t * 5);
}
} // namespace

void runFxBench();
void runVoiceBench();
void runProcessorBench();

void runEngineBench()
{
    const double sr = 48000.0;
    std::printf ("Engine render, 60 s of audio at 48 kHz (audio seconds per CPU second)\n");
    for (int block : { 64, 512, 2048 })
    {
        Rig rig;
        std::printf ("  default project, block %4d: %8.1fx\n", block, measure (rig, sr, block, 60.0));
    }
    {
        Rig rig;
        makeWorstCase (rig);
        std::printf ("  worst case,      block  512: %8.1fx\n", measure (rig, sr, 512, 60.0));
    }
}

// With no argument every section runs; otherwise only the named ones (engine, fx, voices, processor).
int main (int argc, char** argv)
{
    // The processor renders with denormals flushed; so does every figure here.
    const juce::ScopedNoDenormals noDenormals;
    const auto wanted = [&] (const char* name) {
        if (argc < 2)
            return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], name) == 0)
                return true;
        return false;
    };
    if (wanted ("engine"))
        runEngineBench();
    if (wanted ("fx"))
        runFxBench();
    if (wanted ("voices"))
        runVoiceBench();
    if (wanted ("processor"))
        runProcessorBench();
    return 0;
}
