#include "tests/support/TemporaryHome.h"

#if KELVANE_TEST_SIMD_SWITCH
#include "engine/Simd.h"
#endif

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>

namespace
{
// Holds JUCE's message manager for the whole run so timers and leak checks behave.
struct JuceEnvironment : ::testing::Environment
{
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    bxtest::useTemporaryHome ("kelvane-test-home");
    ::testing::InitGoogleTest (&argc, argv);
#if KELVANE_TEST_SIMD_SWITCH
    // --simd-baseline: the engine's hot code runs its baseline build even where AVX2 is there.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--simd-baseline") == 0)
            bx::simd::useBaselinePath (true);
#endif
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
