// What a host pays per plug-in scan: constructing and destroying the processor.

#include "processor/TorvinDrumsProcessor.h"
#include "tests/support/TemporaryHome.h"

#include <chrono>
#include <cstdio>

void runProcessorBench()
{
    // Wall-clock milliseconds rather than the thread's CPU time, so time spent waiting also
    // counts.
    auto time = [] (auto&& action) {
        const auto start = std::chrono::steady_clock::now();
        action();
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    };

    std::printf ("Processor construction\n");
    std::unique_ptr<TorvinDrumsProcessor> first;
    // Only construction is timed here. The instance is held until after the loop, so that the
    // further ones are built while it still exists.
    const double firstMs = time ([&] { first = std::make_unique<TorvinDrumsProcessor>(); });
    std::printf ("  first instance (creates the wavetable bank): %.1f ms\n", firstMs);
    double total = 0.0;
    constexpr int runs = 5;
    // The local object dies at the end of the lambda, so each time covers its destructor too.
    for (int i = 0; i < runs; ++i)
        total += time ([] { TorvinDrumsProcessor another; });
    std::printf ("  further instance, construct and destroy: %.1f ms\n", total / runs);
    first.reset();
}
