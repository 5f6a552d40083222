// Cost of one sounding voice of each model, and of building wavetables.

#include "bench/BenchClock.h"
#include "engine/Voice.h"
#include "engine/wavetables/Bank.h"
#include "model/Instruments.h"
#include "model/Project.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

// Each model is played alone through its own Voice for about 2 s of audio, then table building is
// timed, first directly and then through a Bank.
void runVoiceBench()
{
    constexpr double rate = 48000.0;
    constexpr double seconds = 2.0;
    qm::BankUser bank;
    bx::SampleData sample;
    sample.samples.assign (96000, 0.0f);
    // A repeatable test signal within -1..1: i = 1 gives 7919 % 2001 = 1916, hence 0.916.
    for (size_t i = 0; i < sample.samples.size(); ++i)
        sample.samples[i] = (float) ((i * 7919) % 2001) / 1000.0f - 1.0f;

    std::printf ("One sounding voice per model, 48 kHz (audio seconds per CPU second)\n");
    double slowest = 1.0e30;
    const char* slowestName = "";
    for (int m = 0; m < bx::kNumInstrumentModels; ++m)
    {
        const auto& model = bx::instrumentModel (m);
        if (model.family == bx::ModelFamily::Input)
            continue;
        bx::VoiceParams values {};
        float factor = 1.0f;
        // The voice plays the model at its three default macro values; factor later scales the
        // model's base frequency.
        model.buildVoiceParams (0, model.macros[0].defaultValue, model.macros[1].defaultValue,
                                model.macros[2].defaultValue, values, factor);
        bx::Voice voice;
        voice.prepare (rate);
        float block[bx::kVoiceMaxBlock];
        // The division is cut to whole blocks, so the samples actually rendered are counted and
        // the figure is based on them, not on the nominal 2 s.
        const long blocks = (long) (seconds * rate / bx::kVoiceMaxBlock);
        double rendered = 0.0;
        const double start = cpuSeconds();
        for (long b = 0; b < blocks; ++b)
        {
            // Restart as soon as a hit ends so the voice always sounds.
            if (! voice.isActive())
                voice.start (model, 1.0f, 0, &sample, (uint32_t) (b + 1));
            // Parameters are set again before every block, so the figure includes that cost as
            // well as the rendering.
            voice.setParams (values, factor * model.baseFreq, 8.0f, 0.0f, 2.0f, 120.0);
            voice.render (block, bx::kVoiceMaxBlock);
            rendered += bx::kVoiceMaxBlock;
        }
        const double used = cpuSeconds() - start;
        const double factorRt = used > 0.0 ? rendered / rate / used : 0.0;
        std::printf ("  %-16s %9.0fx\n", model.name, factorRt);
        // The start value of 1.0e30 lets the first measured model take the place.
        if (factorRt < slowest)
        {
            slowest = factorRt;
            slowestName = model.name;
        }
    }
    std::printf ("  slowest: %s at %.0fx\n", slowestName, slowest);

    std::printf ("Wavetables\n");
    const auto wallStart = std::chrono::steady_clock::now();
    std::unique_ptr<qm::Wavetable> table;
    constexpr int builds = 8;
    // The arguments vary with table and frame: i = 3, frame = 6 gives 3 and 1. The last table is
    // kept, as its size is needed for the memory figures below.
    for (int i = 0; i < builds; ++i)
        table = qm::buildTable ([i] (int frame, float* out) { qm::generateFrame (i % 16, (i + frame) % 8, frame, out); });
    const double perTable = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count() / builds;
    std::printf ("  one table built in %.1f ms\n", perTable * 1000.0);
    std::printf ("  one table holds %.1f MB\n", (double) table->samples.size() * sizeof (float) / 1.0e6);

    // A processor's start-up: the bank's own thread builds tables 0, 8, .., 120.
    const auto bankStart = std::chrono::steady_clock::now();
    {
        // The clock is already running, so constructing the bank counts. Wall time is used because
        // the calling thread's CPU clock would miss work done on the bank's thread.
        qm::Bank startup;
        for (int t = 0; t < qm::kWavetableCount; t += 8)
            startup.request (t);
        int built = 0;
        // The 16 must match the number of requests above (128 / 8), or the wait would end early or
        // not at all.
        while (built < 16)
        {
            // Each pass counts afresh; a running sum would count a finished table again on every
            // poll.
            built = 0;
            for (int t = 0; t < qm::kWavetableCount; t += 8)
                built += startup.find (t) != nullptr;
            // Sleeping leaves the processor to the builder, at the price of a millisecond or so of
            // resolution.
            juce::Thread::sleep (1);
        }
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - bankStart).count();
        std::printf ("  16 start-up tables built in %.0f ms, holding %.1f MB\n", took * 1000.0,
                     16.0 * (double) table->samples.size() * sizeof (float) / 1.0e6);
    }
}
