// The engine's two builds of its hot code, AVX2 and baseline, give the same output to the bit.

#include "EngineRig.h"

#include "engine/Simd.h"
#include "engine/wavetables/Bank.h"
#include "model/FactoryKits.h"

#include <gtest/gtest.h>

namespace
{
using bxtest::EngineRig;
using GP = bx::GlobalParam::Index;
using TP = bx::TrackParam::Index;

// Renders with the baseline build forced or not; puts the best path back afterwards.
template <typename Render>
std::vector<float> renderOnPath (bool baseline, Render&& render)
{
    // The path is chosen before render() runs, so a rig built inside the callback is constructed,
    // set up and played entirely on that path.
    bx::simd::useBaselinePath (baseline);
    std::vector<float> out = render();
    bx::simd::useBaselinePath (false);
    return out;
}

struct SimdPaths : ::testing::Test
{
    void SetUp() override
    {
        // Both sides would otherwise run the same code and the comparison would prove nothing. The
        // second test catches a run where AVX2 exists but is not the active path.
        if (! bx::simd::avx2Available() || bx::simd::activePath() != bx::simd::Path::avx2)
            GTEST_SKIP() << "this processor has one path only, or the run forces the baseline";
    }

    // As a fixture member it outlives the test body, so it is held across both renders of each
    // pair.
    qm::BankUser bank; // wavetable voices read the shared bank
};

// Plays the project with a factory kit, both sends, the compressor and the equaliser for a while.
std::vector<float> renderKit (int kit, int fxType)
{
    // A new rig for each call keeps voice, effect and filter state of one render out of the next.
    EngineRig rig;
    bx::setProjectDefaults (*rig.project);
    bx::makeFactoryKit (rig.project->kits[0], kit);
    for (int t = 0; t < bx::kNumTracks; ++t)
    {
        // The kit's values go in first; the assignments below then override some of them, so this
        // order matters.
        for (int p = 0; p < bx::kNumTrackParams; ++p)
            rig.track (t, p) = rig.project->kits[0].values[t][p];
        rig.track (t, TP::fx1) = 0.4f;
        rig.track (t, TP::fx2) = 0.3f;
        rig.track (t, TP::instype) = (float) ((t + kit) % 7);
        rig.track (t, TP::insamt) = 0.4f;
        rig.track (t, TP::flttype) = (float) (t % 3);
        rig.track (t, TP::cutoff) = 800.0f + 1500.0f * (float) t;
        rig.track (t, TP::lfodest) = (float) (t + 1);
        rig.track (t, TP::lfoamt) = 0.3f;
        rig.track (t, TP::lfowave) = (float) (kit * 3 + t);
        // Even tracks get a layer from 1 to kNumInstrumentModels, the leading 1 keeping them off
        // 0, which odd tracks get.
        rig.track (t, TP::layinst) = t % 2 == 0 ? (float) (1 + (kit * 7 + t * 5) % bx::kNumInstrumentModels) : 0.0f;
    }
    rig.global (GP::fx1type) = (float) fxType;
    // Stays 11 away from the first type, wrapping at 22, so the two sends never share a type: 15
    // gives 26 % 22 = 4.
    rig.global (GP::fx2type) = (float) ((fxType + 11) % 22);
    rig.global (GP::fx1to2) = 0.2f;
    rig.global (GP::compon) = 1.0f;
    rig.global (GP::compmode) = (float) (kit % 5);
    rig.global (GP::eqon) = 1.0f;
    // Cycles through -3, 0 and 3, and relies on eight consecutive indices starting at eq1.
    for (int band = 0; band < 8; ++band)
        rig.global (GP::eq1 + band) = (float) (band % 3) * 3.0f - 3.0f;
    rig.global (GP::mfilter) = kit % 2 == 0 ? -0.3f : 0.3f;
    rig.global (GP::mdrive) = 0.3f;
    rig.keepAudio = true;
    rig.offline = true; // tables are built before they play, on either path
    rig.play();
    rig.run (48000, 512);
    // Left then right in one vector, so a single comparison covers both channels.
    std::vector<float> out = rig.outLeft;
    out.insert (out.end(), rig.outRight.begin(), rig.outRight.end());
    return out;
}
} // namespace

TEST_F (SimdPaths, EveryKitWithEffectsRendersTheSameBits)
{
    for (int kit = 0; kit < 8; ++kit)
    {
        // Kits 0 to 7 give 0, 3, 6 up to 21.
        const int fxType = (kit * 3) % 22;
        const auto avx2 = renderOnPath (false, [&] { return renderKit (kit, fxType); });
        const auto baseline = renderOnPath (true, [&] { return renderKit (kit, fxType); });
        ASSERT_EQ (avx2.size(), baseline.size());
        EXPECT_TRUE (avx2 == baseline) << "kit " << kit;
        // Two silent renders would also match, so the peak proves that something sounded.
        float peak = 0.0f;
        for (float v : avx2)
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.01f) << "kit " << kit;
    }
}

TEST_F (SimdPaths, EveryModelAndEffectTypeRendersTheSameBits)
{
    for (int m = 0; m < bx::kNumInstrumentModels; ++m)
    {
        auto render = [m] {
            EngineRig rig;
            rig.track (0, TP::inst) = (float) m;
            rig.track (0, TP::mut) = (float) (m % bx::kNumMutations);
            rig.track (0, TP::fx1) = 0.5f;
            rig.global (GP::fx1type) = (float) (m % 22);
            // Eight trigs on even steps, the last argument climbing from 60 to 116.
            for (int i = 0; i < 16; i += 2)
                rig.trig (0, 0, i, 60 + i * 4);
            rig.keepAudio = true;
            rig.offline = true;
            rig.play();
            rig.run (12000, 256);
            return rig.outLeft;
        };
        const auto avx2 = renderOnPath (false, render);
        const auto baseline = renderOnPath (true, render);
        EXPECT_TRUE (avx2 == baseline) << bx::instrumentModel (m).name;
    }
}
