/*
 * Turns a style, a complexity and a seed into a one-bar pattern. Each track's role picks a lane,
 * the lane's sixteen digits set how likely each step is to play, and random draws decide the hits
 * and their details. All tracks draw from one state in track order, so adding or removing a draw
 * changes everything generated after it for the same seed.
 */
#include "model/BeatGenerator.h"

#include "model/Instruments.h"
#include "model/Params.h"
#include "model/Project.h"
#include "model/Random.h"

#include <algorithm>
#include <cmath>

namespace bx
{

// The second index is the lane from laneForRole: kick, snare, clap, first hat, second hat or
// cymbal, percussion, bass, chord. generateBeat reads 16 digits without looking for an end, so
// each string must be at least that long.
const char* const kBeatRhythms[8][8] = {
    // Techno
    { "9000900090009000", "0000000100000012", "0000900000009000", "6363636363636363", "0090009000900090", "0010020100100210", "0030030000300302", "2000000100002000" },
    // House
    { "9000900090009000", "0000000000000012", "0000900000009000", "5252525252525253", "0090009000900090", "0020001002000100", "9002009000200900", "0090000900000900" },
    // Electro
    { "9000003000900300", "0000900000009000", "0000300000009002", "9090909090909292", "0000000000100009", "0020020000200200", "9000009000900090", "0000200000020000" },
    // Breakbeat
    { "9001000000910000", "0000900100009001", "0000000000009000", "9292929292929292", "0000000100000010", "0010000100100100", "9000000300900000", "0000000200000000" },
    // Drum & Bass
    { "9000000000900000", "0000900000009000", "0000000000000001", "9292929292929292", "0000000090000000", "0000001001000010", "9000000900000900", "0000000000200000" },
    // Hip-Hop
    { "9000000190100000", "0000900000009000", "0000900000009000", "9090909090909090", "0000000000000090", "0000001000000100", "9000000090100000", "0000000000002000" },
    // Trap
    { "9000000100900000", "0000000090000000", "0000000090000000", "9090909090909090", "0000001000000000", "0000000000100001", "9000000100900000", "0000000000000200" },
    // IDM
    { "9001001000100100", "0000900100001001", "0000000000009001", "5555555555555555", "0100000100010000", "3333333333333333", "9002001000100200", "1010010010010100" },
};

// Nine entries to match the 8.99 factor in drawNote. The root appears three times, which makes it
// the most likely pick.
const int kBeatNotes[9] = { 0, 0, 0, 3, 5, 7, 10, 12, -2 };

namespace
{
constexpr int kBeatSteps = 16;
constexpr int kHatLane = 3;
constexpr int kPercLane = 5;
constexpr int kBassLane = 6;
constexpr int kChordLane = 7;
constexpr int kStyleTrap = 6;
constexpr int kStyleIdm = 7;

// Lane of a track's role; -1 for input tracks, which stay empty.
int laneForRole (int role, bool& hatSeen) noexcept
{
    switch (role)
    {
        case static_cast<int> (InstrumentRole::Kick): return 0;
        case static_cast<int> (InstrumentRole::Snare): return 1;
        case static_cast<int> (InstrumentRole::Clap): return 2;
        case static_cast<int> (InstrumentRole::Hat):
        {
            // The flag lives in the caller and spans the tracks: the first hat gets lane 3, later
            // ones share lane 4 with the cymbals.
            const int lane = hatSeen ? 4 : kHatLane;
            hatSeen = true;
            return lane;
        }
        case static_cast<int> (InstrumentRole::Cymbal): return 4;
        case static_cast<int> (InstrumentRole::Bass): return kBassLane;
        case static_cast<int> (InstrumentRole::Chord): return kChordLane;
        case static_cast<int> (InstrumentRole::Input): return -1;
        default: return kPercLane;
    }
}

int8_t drawNote (uint32_t& state) noexcept
{
    // The factor 8.99 keeps the index at 8 or below even for a draw of 1.0; a draw of 0.5 gives
    // 4.495, so entry 4, which is 5 semitones.
    return static_cast<int8_t> (kBeatNotes[static_cast<int> (randomDraw (state) * 8.99f)]);
}
} // namespace

void generateBeat (Pattern& pattern, const int* roles, int style, float complexity, uint32_t seed)
{
    style = std::clamp (style, 0, 7);

    uint32_t state = hashMix (static_cast<uint32_t> (style) + seed * 0x9E3779B1u);
    if (state == 0)
        state = 0x9E3779B9u;

    pattern.length = kBeatSteps;
    const float scale = complexity * 1.4f + 0.3f;
    const float repeatChance = complexity * 0.2f + 0.12f;
    bool hatSeen = false;

    for (int t = 0; t < kNumTracks; ++t)
    {
        TrackSeq& track = pattern.tracks[t];
        track = TrackSeq {};

        const int lane = laneForRole (roles[t], hatSeen);
        // The track was reset above, so it stays empty; it also spends no draws and leaves the
        // later tracks' beats unchanged.
        if (lane < 0)
            continue;

        const char* digits = kBeatRhythms[style][lane];
        const bool melodic = lane == kBassLane || lane == kChordLane;
        bool anyHit = false;

        // Each step spends one draw on the hit test, even for '0' and '9'; only a hit spends more.
        for (int i = 0; i < kBeatSteps; ++i)
        {
            const int d = digits[i] - '0';
            const bool certain = d == 9;
            // At complexity 0.62 the scale is 1.168, so a '3' plays with 3/9 x 1.168 = 0.39. At
            // complexity 1 an '8' would reach 1.51 and is held at 0.95, so only a '9' is certain.
            const float p = certain ? 1.0f : std::clamp (static_cast<float> (d) / 9.0f * scale, 0.0f, 0.95f);

            // A '9' plays even on the one draw of exactly 1.0.
            if (! (randomDraw (state) < p) && ! certain)
                continue;

            Step& step = track.steps[i];
            step.trig = 1;
            anyHit = true;

            int base;
            if (lane == kHatLane)
                base = (i % 4 == 2) ? 105 : ((i % 2 == 1) ? 62 : 88);
            else
                base = certain ? 108 : 78;

            const int velocity = static_cast<int> ((2.0f * randomDraw (state) - 1.0f) * 9.0f + static_cast<float> (base));
            step.velocity = static_cast<uint8_t> (std::clamp (velocity, 25, 127));

            // The tests short-circuit, so crossing complexity 0.55 also changes how many draws are
            // spent and thereby the steps that follow.
            if (! certain && complexity > 0.55f && randomDraw (state) < 0.35f)
                step.chance = static_cast<uint8_t> (55 + static_cast<int> (35.0f * randomDraw (state)));

            if (lane == kHatLane)
            {
                // Leaving early loses nothing here: micro timing belongs to IDM and notes belong
                // to the bass and chord lanes.
                if (style != kStyleTrap && style != kStyleIdm)
                    continue;

                if (randomDraw (state) < repeatChance)
                {
                    step.repeats = static_cast<uint8_t> (2 + static_cast<int> (3.0f * randomDraw (state)));
                    step.repeatCurve = randomDraw (state) < 0.5f ? RepeatCurve::rampUp : RepeatCurve::rampDown;
                }
            }

            if (style == kStyleIdm && ! certain && randomDraw (state) < 0.4f)
                step.microTiming = static_cast<int8_t> (std::nearbyint ((2.0f * randomDraw (state) - 1.0f) * 10.0f));

            if (melodic)
            {
                // Drawn even for the first bass step, where the root then replaces it, so the
                // later draws stay in place.
                step.note = drawNote (state);
                if (lane == kBassLane && i == 0)
                    step.note = 0;
            }
        }

        // A track whose draws all missed still gets one or two hits on its strongest digits.
        const int strongest = *std::max_element (digits, digits + kBeatSteps) - '0';
        if (! anyHit && strongest > 0)
        {
            // The search starts at a random step and wraps, so the louder hit need not come first
            // in the bar. The Breakbeat chord lane has a single '2' at step 7, so it gets one hit
            // there whatever the start.
            const int start = static_cast<int> (randomDraw (state) * 15.99f);
            int hits = 0;
            for (int k = 0; k < kBeatSteps && hits < 2; ++k)
            {
                const int pos = (start + k) % kBeatSteps;
                if (digits[pos] - '0' != strongest)
                    continue;

                Step& step = track.steps[pos];
                step.trig = 1;
                step.velocity = hits == 0 ? 92 : 74;
                if (melodic)
                    step.note = drawNote (state);
                ++hits;
            }
        }

        // Lengths of 14 and 12 against the pattern's 16 make these lanes shift against the others.
        // Steps beyond the length stay written.
        if (style == kStyleIdm)
        {
            if (lane == kHatLane)
                track.length = 14;
            else if (lane == kPercLane)
                track.length = 12;
        }
    }
}

} // namespace bx
