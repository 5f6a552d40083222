/*
 * Checks offline rendering of one drum hit into a caller's buffer. Most tests go through a helper
 * that renders into a zeroed buffer, so any nonzero sample came from the hit, and two scans then
 * find where the sound starts and ends. Tests that need existing content in the buffer call the
 * renderer directly. Exact float comparison is used where two renders must agree sample for
 * sample.
 */
#include "engine/OfflineRender.h"
#include "model/Instruments.h"

#include <gtest/gtest.h>

#include <cmath>

using bx::renderOffline;

namespace
{
constexpr double kRate = 44100.0;

std::vector<float> render (size_t length, int start, const char* name, int mutation = 0, float pitch = 0.0f,
                           float decay = 0.5f, float gain = 1.0f, double rate = kRate)
{
    std::vector<float> out (length, 0.0f);
    renderOffline (out, start, name, mutation, pitch, decay, gain, rate);
    return out;
}

// Index one past the last sample that is not silent, 0 when all are.
size_t soundEnd (const std::vector<float>& x)
{
    // Scanning from the back keeps zero samples inside the hit from counting as its end. The index
    // stays one ahead because size_t cannot go below 0.
    for (size_t i = x.size(); i > 0; --i)
        if (x[i - 1] != 0.0f)
            return i;
    return 0;
}

// Silence gives the buffer's size, not 0, so it can't be mistaken for a hit on the first sample.
size_t soundStart (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size();
}
} // namespace

TEST (OfflineRender, AKickIsAddedFromItsStartAndEndsWithTheVoice)
{
    const auto kick = render (22050, 0, "Kick Punch", 0, 0.0f, 0.45f, 0.9f);
    EXPECT_EQ (soundStart (kick), 0u) << "the hit begins on the first sample";
    const size_t end = soundEnd (kick);
    EXPECT_GT (end, 1000u);

    // Longer decay, longer hit; a long hit in a short buffer is cut at the buffer's end.
    const auto longKick = render (88200, 0, "Kick Punch", 0, 0.0f, 1.0f, 0.9f);
    EXPECT_GT (soundEnd (longKick), soundEnd (render (88200, 0, "Kick Punch", 0, 0.0f, 0.0f, 0.9f)));
    const auto cut = render (1000, 0, "Kick Punch", 0, 0.0f, 1.0f, 0.9f);
    EXPECT_NE (cut.back(), 0.0f);
    // The cut hit must equal the first 1000 samples of the long one, so buffer length may not
    // influence the sound.
    for (size_t i = 0; i < cut.size(); ++i)
        ASSERT_EQ (cut[i], longKick[i]) << i;

    // Into a buffer that already holds sound, the hit is added.
    std::vector<float> mixed (22050, 0.125f);
    renderOffline (mixed, 0, "Kick Punch", 0, 0.0f, 0.45f, 0.9f, kRate);
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_FLOAT_EQ (mixed[i], 0.125f + kick[i]) << i;
}

TEST (OfflineRender, NothingIsWrittenForAnUnknownModelOrAStartOutsideTheBuffer)
{
    struct Case
    {
        const char* name;
        int start;
    };
    const Case cases[] = {
        { "Kick Nonexistent", 0 },
        { "kick punch", 0 }, // names match exactly
        { "", 0 },
        { "Kick Punch", -1 },
        { "Kick Punch", 4000 },
        { "Kick Punch", 1 << 30 },
    };
    for (const auto& c : cases)
    {
        // With 4000 samples the last valid start is 3999, so 4000 is the nearest one past the end.
        // The 0.5 fill exposes clearing as well as adding.
        std::vector<float> out (4000, 0.5f);
        renderOffline (out, c.start, c.name, 0, 0.0f, 0.5f, 1.0f, kRate);
        EXPECT_EQ (out, std::vector<float> (4000, 0.5f)) << c.name << " at " << c.start;
    }
}

TEST (OfflineRender, TheSeedFollowsTheStartSoTheSameCallGivesTheSameHit)
{
    // A snare has noise: its shape depends on the voice seed, which is start + 4242.
    const auto a = render (20000, 0, "Snare Crisp", 0, 0.0f, 0.5f, 0.8f);
    EXPECT_EQ (a, render (20000, 0, "Snare Crisp", 0, 0.0f, 0.5f, 0.8f));

    const int offset = 300;
    // The extra 300 samples keep b[i + offset] in range: the last i, 19999, reads index 20299.
    const auto b = render (20000 + offset, offset, "Snare Crisp", 0, 0.0f, 0.5f, 0.8f);
    EXPECT_EQ (soundStart (b), (size_t) offset);
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i + offset])
            ++differing;
    EXPECT_GT (differing, 1000) << "a later start draws different noise";

    // The same start in a longer buffer gives the same hit.
    const auto c = render (30000, 0, "Snare Crisp", 0, 0.0f, 0.5f, 0.8f);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], c[i]) << i;
}

TEST (OfflineRender, MutationIsClampedAndPitchAndGainShapeTheHit)
{
    EXPECT_EQ (render (8000, 0, "Snare Crisp", 99), render (8000, 0, "Snare Crisp", 11));
    EXPECT_EQ (render (8000, 0, "Snare Crisp", -4), render (8000, 0, "Snare Crisp", 0));
    // The equalities above would also hold if mutation were ignored; this inequality rules that
    // out.
    EXPECT_NE (render (8000, 0, "Snare Crisp", 2), render (8000, 0, "Snare Crisp", 0));
    EXPECT_NE (render (8000, 0, "Tom Analog", 0, 5.0f), render (8000, 0, "Tom Analog", 0, 0.0f));

    const auto loud = render (8000, 0, "Tom Analog", 0, 0.0f, 0.5f, 0.8f);
    const auto silent = render (8000, 0, "Tom Analog", 0, 0.0f, 0.5f, 0.0f);
    // Shows that the model sounds at this length, so the silence below comes from the zero gain.
    EXPECT_GT (soundEnd (loud), 0u);
    EXPECT_EQ (soundEnd (silent), 0u);
}
