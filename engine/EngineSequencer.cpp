/*
 * Turns the running beat position into sample-accurate trigger events and moves playback from
 * pattern to pattern. scheduleSteps takes a span of beats, converts it to step counters for each
 * track, has every needed counter resolved once into a cached entry (order, condition, chance,
 * fill) and sends the hits that fall inside the span. A frame is the stretch over which counters
 * run from one patternStart. Hits that cross its end are played ahead through resolveAhead or
 * carried over by keepLateHits, so swing, ratchets and micro-timing survive a change.
 * advancePattern must therefore save late hits before it resets the caches and moves patternStart,
 * while locatePosition rebuilds the whole position after a jump and drops them.
 */
#include "engine/Engine.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "model/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bx
{
namespace
{
// Steps per quarter of a beat, indexed by the stored speed. Index 4 gives 0.25 beat per step,
// index 0 gives 2 beats and index 8 gives 0.0625.
constexpr double kSpeedFactors[9] = { 0.125, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0 };

int clampPattern (int p) noexcept { return std::clamp (p, 0, kNumPatterns - 1); }

// At least 1, because the result is used as a divisor, and at most kNumSteps, because it bounds
// the index into the steps and the shuffle table.
int trackLength (const TrackSeq& seq) noexcept { return std::clamp ((int) seq.length, 1, kNumSteps); }

// Length in beats at a quarter beat per step, so 16 steps make 4 beats. Track speed plays no part:
// a faster track runs through more steps before the same boundary. The minimum of one step keeps
// divisions and fmod by this value away from zero.
double patternBeats (const Pattern& p) noexcept { return std::max (1, (int) p.length) * 0.25; }

double speedFactor (int speed) noexcept { return kSpeedFactors[std::clamp (speed, 0, 8)]; }

// Floor division and a non-negative remainder for counters that may be negative.
int floorDiv (int a, int b) noexcept
{
    // Integer division truncates towards zero, so a remainder with differing signs needs one less:
    // -3 / 2 gives -1 and becomes -2.
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int positiveMod (int a, int b) noexcept
{
    // Expects b > 0. For -1 and 16 the remainder -1 becomes 15.
    const int m = a % b;
    return m < 0 ? m + b : m;
}
} // namespace

// Returns the factor for hit k of a ratchet, with k running from 0 to repeats - 1. The random
// curve is the one case that draws from randomState; the others depend on k and repeats alone.
float ratchetVelocity (int curve, int k, int repeats, uint32_t& randomState) noexcept
{
    // A single hit must leave here, since repeats - 1 would be a zero divisor below.
    if (repeats < 2 || curve < RepeatCurve::rampUp || curve > RepeatCurve::flam)
        return 1.0f;
    // Runs from 0 at the first hit to 1 at the last. With 4 repeats, rampUp yields about 0.35,
    // 0.57, 0.78 and 1.0, while peak yields 0.4, 0.8, 0.8 and 0.4, so an even count never reaches
    // the full peak.
    const float x = (float) k / (float) (repeats - 1);
    switch (curve)
    {
        case RepeatCurve::rampUp: return 0.35f + 0.65f * x;
        case RepeatCurve::rampDown: return 1.0f - 0.65f * x;
        case RepeatCurve::peak: return 0.4f + 0.6f * (1.0f - std::abs (2.0f * x - 1.0f));
        case RepeatCurve::alternate: return (k % 2 == 0) ? 1.0f : 0.5f;
        case RepeatCurve::random: return 0.4f + 0.6f * randomDraw (randomState);
        case RepeatCurve::flam: return k == repeats - 1 ? 1.0f : 0.45f;
        default: return 1.0f;
    }
}

double Engine::stepDuration (int track) const noexcept
{
    const auto& seq = model->patterns[clampPattern (currentPattern.load())].tracks[track];
    return 0.25 / speedFactor (seq.speed);
}

// Song wins over chain. A song without slots falls through to the chain, and a chain of one entry
// counts as a single pattern, which keeps queued patterns working there.
int Engine::arrangementMode() const
{
    if (model == nullptr)
        return Arrangement::singlePattern;
    const int song = std::clamp (currentSong.load (std::memory_order_relaxed), 0, kNumSongs - 1);
    if (songMode.load() && model->songs[song].length >= 1)
        return Arrangement::song;
    if (model->chainLength > 1)
        return Arrangement::chain;
    return Arrangement::singlePattern;
}

// Forgets what the tracks' counters resolved to, for use whenever counters start to mean something
// else. The values set here are the starting state that resolveAhead imitates, so the two must
// stay in step.
void Engine::resetStepCaches()
{
    for (auto& tr : tracks)
    {
        for (auto& e : tr.stepCache)
            e = StepCacheEntry {};
        tr.lastRecordedStep = kNoCounter;
        tr.fillAnchor = kNoCounter;
        tr.drunkCounter = kNoCounter;
        tr.prevResult = true;
    }
    // The epoch is part of each occurrence's seed. Without the increment, counter 0 of the next
    // frame would repeat the draws of counter 0 in this one.
    ++stepEpoch;
}

// Maps a running counter to a step in 0 to len - 1. Except for drunkWalk, the result follows from
// the arguments alone, so counters may be asked for in any sequence.
int Engine::stepOrderIndex (int t, int c, int order, int len)
{
    // Also keeps pingPong from taking a remainder by 2 * len - 2, which is 0 for one step.
    if (len <= 1)
        return 0;
    const int m = positiveMod (c, len);
    const uint32_t ut = (uint32_t) t;
    const uint32_t uc = (uint32_t) c;
    switch (order)
    {
        case StepOrder::forward: return m;
        case StepOrder::reverse: return len - 1 - m;
        case StepOrder::pingPong:
        {
            // The end steps are not repeated: 4 steps give 0 1 2 3 2 1, a period of 6.
            const int b = positiveMod (c, 2 * len - 2);
            return b < len ? b : 2 * len - 2 - b;
        }
        case StepOrder::pendulum:
        {
            // Both ends sound twice: 4 steps give 0 1 2 3 3 2 1 0.
            const int b = positiveMod (c, 2 * len);
            return b < len ? b : 2 * len - 1 - b;
        }
        case StepOrder::random: return (int) (hashMix (ut * 977u - uc * 1640531535u) % (uint32_t) len);
        case StepOrder::drunkWalk:
        {
            auto& tr = tracks[t];
            // Of the five outcomes three step forward, one steps back and one stays, so the walk
            // drifts forward.
            const uint32_t h = hashMix (ut * 131u + uc * 40503u) % 5u;
            const int step = h <= 2 ? 1 : (h == 3 ? -1 : 0);
            // The walk moves on only for the counter right after the last one. Asking for the same
            // counter again keeps the position, and any other jump starts from a hashed place, so
            // a relocation needs no replay of the whole walk.
            if (tr.drunkCounter != kNoCounter && c == tr.drunkCounter + 1)
                tr.drunkPosition = (len + (tr.drunkPosition + step) % len) % len;
            else if (c != tr.drunkCounter)
                tr.drunkPosition = (int) (hashMix (uc + 7u * ut) % (uint32_t) len);
            tr.drunkCounter = c;
            return std::clamp ((int) tr.drunkPosition, 0, len - 1);
        }
        case StepOrder::converge:
        {
            // Alternates between the two ends towards the middle: 4 steps give 0 3 1 2. The
            // diverge case below runs the same list backwards, 2 1 3 0.
            const int d = m / 2;
            return (m % 2 == 1) ? len - 1 - d : d;
        }
        case StepOrder::diverge:
        {
            const int m2 = len - 1 - m;
            const int d = m2 / 2;
            return (m2 % 2 == 1) ? len - 1 - d : d;
        }
        case StepOrder::stutter: return positiveMod (floorDiv (c, 2), len);
        case StepOrder::oddThenEven:
        {
            // The first half takes indices 0, 2, 4 and the rest 1, 3, so 5 steps give 0 2 4 1 3.
            // Rounding up gives the extra step of an odd length to the first group.
            const int h = (len + 1) / 2;
            return m < h ? 2 * m : 2 * (m - h) + 1;
        }
        // Moves two on and one back, so the sequence starts 0 1 2 1 2 3 2 3 4 before it wraps at
        // len.
        case StepOrder::zigZag: return positiveMod (c - 2 * floorDiv (c, 3), len);
        case StepOrder::shuffle:
        {
            uint8_t perm[kNumSteps];
            for (int i = 0; i < len; ++i)
                perm[i] = (uint8_t) i;
            // Seeded by track and pass number, so the permutation is the same for each counter of
            // one pass and each step sounds once in it. The next pass gets another seed.
            uint32_t d = hashMix (ut * 104729u + (uint32_t) floorDiv (c, len) * 7919u + 17u);
            for (int i = len - 1; i >= 1; --i)
            {
                d = hashMix (d + (uint32_t) i);
                std::swap (perm[i], perm[d % (uint32_t) (i + 1)]);
            }
            return perm[m];
        }
        default: return m;
    }
}

StepCacheEntry& Engine::resolveStep (int t, int c)
{
    // The mask works as a remainder only while kStepCacheSize is a power of two. Counters that far
    // apart share a slot and the key tells them apart, so a returned reference can be overwritten
    // by a later call; callers that go on using the entry copy it.
    auto& entry = tracks[t].stepCache[c & (Track::kStepCacheSize - 1)];
    // Resolving also moves prevResult and the walk state of the track, so a counter must not be
    // resolved again for each span that looks at it. The cache keeps the first result.
    if (entry.key != c)
        entry = resolveOccurrence (t, c, { clampPattern (currentPattern.load()), patternStart, nextBoundary, fillOn, stepEpoch });
    return entry;
}

// Resolves counter c of a frame that has not begun, as the track will resolve it once the caches
// are reset. It replays from firstCounter because previous conditions and drunkWalk depend on the
// counters before. The track's state is put back afterwards and the cache stays untouched, so the
// playing frame does not notice.
StepCacheEntry Engine::resolveAhead (int t, int firstCounter, int c, const StepFrame& frame)
{
    auto& tr = tracks[t];
    const bool prevResult = tr.prevResult;
    const int32_t drunkCounter = tr.drunkCounter, drunkPosition = tr.drunkPosition, fillAnchor = tr.fillAnchor;
    tr.prevResult = true;
    tr.drunkCounter = tr.fillAnchor = kNoCounter;
    StepCacheEntry entry;
    for (int k = firstCounter; k <= c; ++k)
        entry = resolveOccurrence (t, k, frame);
    tr.prevResult = prevResult;
    tr.drunkCounter = drunkCounter;
    tr.drunkPosition = drunkPosition;
    tr.fillAnchor = fillAnchor;
    return entry;
}

// Decides what counter c of a frame does: picks the step, applies condition and chance, then lets
// a running fill alter the result. It reads and updates the track's prevResult, fillAnchor and
// walk state, so counters have to be resolved in rising order.
StepCacheEntry Engine::resolveOccurrence (int t, int c, const StepFrame& frame)
{
    auto& tr = tracks[t];
    StepCacheEntry entry;
    entry.key = c;

    // Every occurrence draws from its own seed, so its outcome does not depend on the order in
    // which the spans happen to resolve the tracks' steps (the block size).
    uint32_t random = hashMix (hashMix (randomState + frame.epoch * 0x9E3779B9u) + (uint32_t) t * 0x85EBCA6Bu
                               + (uint32_t) c * 0xC2B2AE35u);
    if (random == 0)
        random = 0x6D2B79F5u;
    const bool fill = frame.fill; // the frame's, which may not be the playing one

    const int p = frame.pattern;
    const auto& pattern = model->patterns[p];
    const auto& seq = pattern.tracks[t];
    const int len = trackLength (seq);
    const int type = (int) globalParams[GlobalParam::filltype];
    const float amount = globalParams[GlobalParam::fillamt];
    const double stepDur = 0.25 / speedFactor (seq.speed);

    float progress = 0.0f;
    if (! fill)
    {
        // Dropping the anchor outside a fill makes the next fill start from its own first step.
        tr.fillAnchor = kNoCounter;
    }
    else
    {
        if (tr.fillAnchor == kNoCounter)
            tr.fillAnchor = c;
        const double P = patternBeats (pattern);
        // Beats from the start of the pass that ends at the frame's boundary; earlier steps count
        // as 0. With a 4-beat pattern, start 0, boundary 4 and normal speed, counter 12 lies at
        // beat 3 and gives a progress of 0.75.
        const double x = std::max (0.0, c * stepDur + frame.start - (frame.boundary - P));
        progress = (float) (std::fmod (x, P) / P);
    }

    int cOrder = c;
    if (fill && type == FillType::stutter)
    {
        // The repeated window shrinks from 4 steps to 2 and then 1. Over 16 steps with the anchor
        // at 0, counters 0 to 7 read 0 1 2 3 twice, 8 to 11 read 0 1 0 1 and 12 to 15 stay on 0.
        const int w = progress < 0.5f ? 4 : (progress < 0.75f ? 2 : 1);
        cOrder = tr.fillAnchor + positiveMod (c - tr.fillAnchor, w);
    }
    const int stepIndex = stepOrderIndex (t, std::max (0, cOrder), seq.playMode, len);
    const auto& step = seq.steps[stepIndex];

    entry.stepIndex = stepIndex;
    int velocity = step.velocity;
    int repeats = std::clamp ((int) step.repeats, 1, 8);
    int curve = step.repeatCurve;
    int note = step.note;
    int micro = step.microTiming;
    bool play = step.trig != 0;

    if (step.trig != 0)
    {
        // Counts passes through the track's own length, from c and not cOrder, so a stutter fill
        // does not disturb the conditions. With 16 steps, counter 35 is in pass 2: notFirst and
        // threeOfThree pass, first fails.
        const int q = floorDiv (c, len);
        const int cond = step.condition > TrigCondition::eightOfEight ? (int) TrigCondition::always : (int) step.condition;
        bool pass = true;
        switch (cond)
        {
            case TrigCondition::always: pass = true; break;
            case TrigCondition::fill: pass = fill; break;
            case TrigCondition::notFill: pass = ! fill; break;
            case TrigCondition::first: pass = q == 0; break;
            case TrigCondition::notFirst: pass = q > 0; break;
            case TrigCondition::previous: pass = tr.prevResult; break;
            case TrigCondition::notPrevious: pass = ! tr.prevResult; break;
            case TrigCondition::oneOfTwo: pass = positiveMod (q, 2) == 0; break;
            case TrigCondition::twoOfTwo: pass = positiveMod (q, 2) == 1; break;
            case TrigCondition::oneOfThree: pass = positiveMod (q, 3) == 0; break;
            case TrigCondition::twoOfThree: pass = positiveMod (q, 3) == 1; break;
            case TrigCondition::threeOfThree: pass = positiveMod (q, 3) == 2; break;
            case TrigCondition::oneOfFour: pass = positiveMod (q, 4) == 0; break;
            case TrigCondition::twoOfFour: pass = positiveMod (q, 4) == 1; break;
            case TrigCondition::threeOfFour: pass = positiveMod (q, 4) == 2; break;
            case TrigCondition::fourOfFour: pass = positiveMod (q, 4) == 3; break;
            case TrigCondition::oneOfEight: pass = positiveMod (q, 8) == 0; break;
            case TrigCondition::eightOfEight: pass = positiveMod (q, 8) == 7; break;
            default: pass = true; break;
        }
        play = pass;

        // The step's chance scaled by the global one: 80 with prob 0.5 gives 40, so the step plays
        // when the draw is below 0.4. From 99.5 up it plays without a draw.
        const float eff = (float) step.chance * globalParams[GlobalParam::prob];
        if (pass && eff < 99.5f)
        {
            const float r = randomDraw (random);
            play = r * 100.0f < eff;
            // A chance roll is remembered whatever the condition was, even for previous and
            // notPrevious.
            tr.prevResult = play;
        }
        else if (cond != TrigCondition::always && cond != TrigCondition::previous && cond != TrigCondition::notPrevious)
        {
            // Plain steps leave the memory alone, and so do previous and notPrevious without a
            // chance roll. Several steps in a row can thus follow the same earlier result.
            tr.prevResult = play;
        }
    }

    // Fills act after prevResult is settled, so hits they add or remove do not influence later
    // previous conditions.
    if (fill && type >= FillType::roll && type <= FillType::drop)
    {
        const int modelIndex = std::clamp ((int) tr.resolved[TrackParam::inst], 0, kNumInstrumentModels - 1);
        const auto role = instrumentModel (modelIndex).role;
        // A hit the fill adds where the step has none: plain, on the step.
        const auto addFillHit = [&] (int fillVelocity) {
            play = true;
            velocity = fillVelocity;
            repeats = 1;
            curve = RepeatCurve::flat;
            note = 0;
            micro = 0;
        };
        switch (type)
        {
            case FillType::roll:
                if (play)
                {
                    // The count grows over the pass: with amount 1 and progress 0.75 it is 2 + 3 =
                    // 5, capped at 8. A step that already has more repeats keeps them.
                    repeats = std::max (repeats, std::min (8, 2 + (int) (4.0f * progress * amount)));
                    curve = RepeatCurve::rampUp;
                }
                break;
            case FillType::build:
                if (! play)
                {
                    if (role == InstrumentRole::Snare || role == InstrumentRole::Tom || role == InstrumentRole::Clap
                        || role == InstrumentRole::Perc)
                    {
                        const float r = randomDraw (random);
                        // Both odds and velocity rise: halfway through with amount 1, an empty
                        // step gets a hit when the draw is below 0.65, at velocity 80.
                        if (r < (0.3f + 0.7f * progress) * amount)
                            addFillHit ((int) std::clamp (40.0f + 80.0f * progress, 1.0f, 127.0f));
                    }
                }
                else if (progress > 0.75f)
                {
                    repeats = std::max (repeats, 2);
                    curve = RepeatCurve::rampUp;
                }
                break;
            case FillType::random:
            {
                // One draw serves both directions. With amount 1, 40% of the silent steps gain a
                // hit and 30% of the sounding ones lose theirs.
                const float r = randomDraw (random);
                if (! play)
                {
                    if (r < 0.4f * amount)
                    {
                        const float r2 = randomDraw (random);
                        addFillHit ((int) std::clamp (50.0f + 60.0f * r2, 1.0f, 127.0f));
                    }
                }
                else if (r < 0.3f * amount)
                {
                    play = false;
                }
                break;
            }
            case FillType::drop:
                // Kick and bass are silent for the whole fill, while the other roles ratchet in
                // the last quarter with 2 to 4 repeats for an amount from 0 to 1.
                if (role == InstrumentRole::Kick || role == InstrumentRole::Bass)
                    play = false;
                else if (play && progress > 0.75f)
                {
                    repeats = std::max (repeats, 2 + (int) (2.0f * amount));
                    curve = RepeatCurve::rampUp;
                }
                break;
            default: break;
        }
    }

    entry.play = play ? 1 : 0;
    // Holds for a step without a trig that carries locks. A trig that failed its condition or
    // chance sends nothing, not even its locks.
    entry.lockOnly = (! play && step.trig == 0 && step.lockCount > 0) ? 1 : 0;
    entry.velocity = (uint8_t) std::clamp (velocity, 0, 255);
    entry.repeats = (uint8_t) std::clamp (repeats, 1, 8);
    entry.repeatCurve = (uint8_t) std::clamp (curve, 0, 255);
    entry.note = (int8_t) std::clamp (note, -60, 60);
    entry.microTiming = (int8_t) std::clamp (micro, -128, 127);
    // Passed on so forEachHit can derive a separate draw for each hit of the ratchet.
    entry.randomSeed = random;
    return entry;
}

namespace
{
// Calls fn (position in steps, velocity) for every hit of one resolved occurrence at counter c.
template <typename Fn>
void forEachHit (const StepCacheEntry& entry, int c, float swingAmount, Fn&& fn)
{
    // Swing follows the counter and not the step index, so play orders do not move it. With an odd
    // track length the same step swings in one pass and not in the next.
    const double swing = (c % 2 == 1) ? swingAmount * 0.5 : 0.0;
    const int hits = entry.lockOnly ? 1 : (int) entry.repeats;
    for (int k = 0; k < hits; ++k)
    {
        // Flam hits lie a fixed 0.11 step apart, whereas other curves divide the step evenly: 4
        // repeats land at 0, 0.25, 0.5 and 0.75.
        const double within = entry.repeatCurve == RepeatCurve::flam ? k * 0.11 : (double) k / hits;
        const double position = c + within + swing + entry.microTiming / 48.0;
        // Each hit's own draw: its velocity does not depend on which span plays it.
        uint32_t random = hashMix (entry.randomSeed + (uint32_t) k);
        if (random == 0)
            random = 0x6D2B79F5u;
        const float vf = (float) entry.velocity * ratchetVelocity (entry.repeatCurve, k, hits, random);
        fn (position, (int) std::clamp (vf, 1.0f, 127.0f));
    }
}

// The largest span of steps between a counter and its latest hit: swing 0.5, repeat 7 of 8 and
// micro-timing +23/48 reach 1.854 steps.
constexpr double kLookBack = 2.0;
// Micro-timing makes a hit at most 23/48 step early.
constexpr double kLookAhead = 0.5;
} // namespace

// Events beyond kMaxTriggerEvents are dropped. The pattern is stored with the event because an
// early or late hit can belong to another pattern than the playing one.
void Engine::addEvent (int offset, const StepCacheEntry& entry, int t, int velocity, int pattern) noexcept
{
    if (eventCount >= kMaxTriggerEvents)
        return;
    auto& ev = events[eventCount++];
    ev.sampleOffset = offset;
    ev.isLockOnly = entry.lockOnly;
    ev.track = (uint8_t) t;
    ev.velocity = (uint8_t) velocity;
    ev.pitch = entry.note;
    ev.step = entry.stepIndex;
    ev.pattern = (int16_t) pattern;
}

bool Engine::fillAt (double beat) const noexcept
{
    // The held switch or a fill running up to beat fillUntil. The small margin keeps a beat that
    // equals fillUntil, up to rounding, outside the fill.
    return switchOn (globalParams[GlobalParam::fill]) || beat < fillUntil - 1e-9;
}

// Sends the hits from spanStart up to but excluding spanEnd, both in beats; anchor is the beat at
// sample segmentStart. Hits come from three places: late ones kept from the frame before, early
// ones of the frame to come and the current frame's own.
void Engine::scheduleSteps (double spanStart, double spanEnd, double anchor, double beatsPerSample,
                            int segmentStart, int segmentLength)
{
    const int p = clampPattern (currentPattern.load());
    const float swingAmount = globalParams[GlobalParam::swing];
    const double beatTolerance = 1e-6 * beatsPerSample; // a millionth of a sample

    auto offsetOf = [&] (double beat) {
        // At 120 beats per minute and 48000 Hz a sample lasts 1/24000 beat, so a hit 0.25 beat
        // after the anchor gets offset 6000. The clamps keep rounding at either edge inside the
        // segment.
        const double rel = snapToWholeSample ((beat - anchor) / beatsPerSample);
        int part = std::isfinite (rel) ? (int) std::clamp (rel, -1.0, (double) segmentLength) : 0;
        return segmentStart + std::clamp (part, 0, segmentLength - 1);
    };

    // Late hits of the frame that ended before this span.
    for (int i = 0; i < lateHitCount;)
    {
        const auto& h = lateHits[i];
        // Not due yet, so it stays for a later span.
        if (h.at >= spanEnd - beatTolerance)
        {
            ++i;
            continue;
        }
        if (h.at >= spanStart - beatTolerance && ! switchOn (globalParams[GlobalParam::mute1 + h.track]))
            addEvent (offsetOf (h.at), h.entry, h.track, h.velocity, h.pattern);
        // Played, muted or overdue hits leave the list. The last entry fills the gap and i stays
        // put, so that entry is examined next.
        lateHits[i] = lateHits[--lateHitCount];
    }

    // Counters from the end of this frame on belong to the next one: the loop's start after a
    // wrap, or the next pattern when the boundary changes it. Their early hits play here.
    double frameEnd = std::numeric_limits<double>::infinity();
    bool haveNext = false;
    StepFrame next;
    double nextBase = 0.0;    // where the next frame's time begins
    double nextEndBeat = 0.0; // and where it ends
    if (loopActive)
    {
        const double loopEnd = loopStart + loopLength;
        const double toWrap = loopEnd - sequencerPosition;
        const double toBoundary = nextBoundary - songPosition;
        bool newEntry = false;
        // The wrap is measured on sequencerPosition and the boundary on songPosition, so only the
        // distances can be compared. A tie goes to the boundary, since the pattern changes there
        // together with the wrap.
        const int following = toBoundary <= toWrap + 1e-9 ? patternAfterBoundary (queuedPattern.load(), newEntry) : p;
        if (following != p || newEntry)
        {
            // The boundary comes first or with the wrap: the loop goes on in the new pattern.
            frameEnd = std::min (loopEnd, sequencerPosition + toBoundary);
            haveNext = true;
            // These values must match what advancePattern will set: patternStart at the boundary
            // and an epoch one higher after the reset. Otherwise an early hit would be drawn
            // differently from the same counter resolved after the change.
            next = { following, nextBoundary, nextBoundary + patternBeats (model->patterns[following]),
                     fillAt (nextBoundary), stepEpoch + 1 };
            double nextLoopStart = 0.0;
            nextBase = loopAfterBoundary (frameEnd, nextLoopStart);
            nextEndBeat = nextLoopStart + loopLength;
        }
        else if (toWrap <= toBoundary + 1e-9)
        {
            frameEnd = loopEnd;
            haveNext = true;
            // Same pattern and start; just the position goes back to loopStart, so counters begin
            // again at the loop's first step.
            next = { p, patternStart, nextBoundary, fillAt (songPosition + toWrap), stepEpoch + 1 };
            nextBase = loopStart;
            nextEndBeat = loopEnd;
        }
    }
    else
    {
        bool newEntry = false;
        const int following = patternAfterBoundary (queuedPattern.load(), newEntry);
        // A plain repeat of the pattern makes no new frame: its counters run on past the length,
        // and early hits at the boundary come out of the normal loop below.
        if (following != p || newEntry)
        {
            frameEnd = nextBoundary;
            haveNext = true;
            next = { following, nextBoundary, nextBoundary + patternBeats (model->patterns[following]),
                     fillAt (nextBoundary), stepEpoch + 1 };
            nextBase = nextBoundary;
            nextEndBeat = next.boundary;
        }
    }

    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto& seq = model->patterns[p].tracks[t];
        const double stepDur = 0.25 / speedFactor (seq.speed);
        // Span limits in this track's own steps. At speed 2.0 a step lasts 0.125 beat, so half a
        // beat after patternStart is step 4.
        const double e = (spanEnd - patternStart) / stepDur;
        const double s = (spanStart - patternStart) / stepDur;
        const bool muted = switchOn (globalParams[GlobalParam::mute1 + t]);
        // A hit within a millionth of a sample of the span's end is the next span's first
        // sample, so spans of any length split the hits alike.
        const double tolerance = beatTolerance / stepDur;

        if (haveNext && spanStart < spanEnd && ! muted)
        {
            const double nextStepDur = 0.25 / speedFactor (model->patterns[next.pattern].tracks[t].speed);
            // Early hits reach back at most half a step of the next frame, so the replay is
            // skipped until the span comes that close to the end.
            if (frameEnd - spanEnd < kLookAhead * nextStepDur)
            {
                // The counter at which the next frame begins: 0 after a plain pattern change, the
                // counter of the loop's start when a loop goes on.
                const double base = (nextBase - next.start) / nextStepDur;
                const double nextEnd = (nextEndBeat - next.start) / nextStepDur;
                // The same first counter the normal loop will use when that frame starts.
                // Replaying from elsewhere could give other results for previous conditions.
                const int firstResolved = (int) std::max (0.0, std::ceil (base - kLookBack));
                for (int c = (int) std::max (0.0, std::ceil (base - 1e-9)); c < base + kLookAhead && c < nextEnd - 1e-9; ++c)
                {
                    const auto entry = resolveAhead (t, firstResolved, c, next);
                    if (! (entry.play || entry.lockOnly))
                        continue;
                    forEachHit (entry, c, swingAmount, [&] (double position, int velocity) {
                        const double early = base - position; // steps before the next frame begins
                        if (early <= tolerance)
                            return;
                        // Moves the hit onto the current timeline. A first step that is 12/48
                        // early lies 0.25 step, or 0.0625 beat at normal speed, before frameEnd.
                        const double beat = frameEnd - early * nextStepDur;
                        if (beat >= spanStart - beatTolerance && beat < spanEnd - beatTolerance)
                            addEvent (offsetOf (beat), entry, t, velocity, next.pattern);
                    });
                }
            }
        }

        // The span ends before the pattern begins, so no step is shown. The negated test also
        // catches a NaN.
        if (! (e > 0.0))
        {
            currentSteps[t].exchange (-1);
            continue;
        }

        if (spanStart < spanEnd && ! muted)
        {
            // Starts early enough to find steps whose swung or ratcheted hits reach into this
            // span, and the line below looks ahead for early ones. A counter is thus visited by
            // several spans, and the range test on each hit lets one of them send it.
            const int first = (int) std::max (0.0, std::ceil (s - kLookBack));
            int last = (int) std::floor (e + kLookAhead);
            // Counters at or past the frame's end were handled above as part of the next frame. An
            // end at step 16 limits this to 15.
            if (frameEnd < std::numeric_limits<double>::infinity())
                last = std::min (last, (int) std::ceil ((frameEnd - patternStart) / stepDur - 1e-9) - 1);
            for (int c = first; c <= last; ++c)
            {
                const auto entry = resolveStep (t, c);
                if (! (entry.play || entry.lockOnly) || c == tracks[t].lastRecordedStep)
                    continue;
                forEachHit (entry, c, swingAmount, [&] (double position, int velocity) {
                    if (position < s - tolerance || position >= e - tolerance)
                        return; // another span's
                    addEvent (offsetOf (position * stepDur + patternStart), entry, t, velocity, p);
                });
            }
        }

        // A span that ends exactly on step 4 still shows step 3. This also runs for muted tracks,
        // so their display keeps moving.
        const int shown = (int) std::max (0.0, std::floor (e - 1e-9));
        currentSteps[t].exchange (resolveStep (t, shown).stepIndex);
    }
}

// Saves the hits of steps begun before frameEnd that sound at or after it. Call it while
// currentPattern, patternStart and the step caches still belong to the ending frame. The jump
// shifts times onto the timeline that follows, and hits already waiting move along with it.
void Engine::keepLateHits (double frameEnd, double jump)
{
    for (int i = 0; i < lateHitCount; ++i)
        lateHits[i].at += jump;

    const int p = clampPattern (currentPattern.load());
    const float swingAmount = globalParams[GlobalParam::swing];
    for (int t = 0; t < kNumTracks; ++t)
    {
        const double stepDur = 0.25 / speedFactor (model->patterns[p].tracks[t].speed);
        const double end = (frameEnd - patternStart) / stepDur;
        const double tolerance = 1e-6 * tempo / 60.0 / sampleRate / stepDur;
        const int first = (int) std::max (0.0, std::ceil (end - kLookBack));
        const int last = (int) std::ceil (end - 1e-9) - 1;
        for (int c = first; c <= last; ++c)
        {
            const auto entry = resolveStep (t, c);
            if (! (entry.play || entry.lockOnly) || c == tracks[t].lastRecordedStep)
                continue;
            forEachHit (entry, c, swingAmount, [&] (double position, int velocity) {
                // Earlier hits were the business of past spans; with the list full, further ones
                // are dropped. Mutes are not looked at here but when the hit falls due.
                if (position < end - tolerance || lateHitCount >= kMaxLateHits)
                    return;
                lateHits[lateHitCount++] = { patternStart + position * stepDur + jump, entry, t, velocity, p };
            });
        }
    }
}

int Engine::patternAfterBoundary (int queued, bool& newEntry) const
{
    int entry = 0, repeat = 0;
    return patternAfterBoundary (queued, newEntry, entry, repeat);
}

// Works out what follows the boundary without changing the engine unless the caller passes its own
// fields. scheduleSteps can thus look ahead through the short overload, while advancePattern hands
// in chainEntry and chainRepeat to have them moved.
int Engine::patternAfterBoundary (int queued, bool& newEntry, int& entry, int& repeat) const
{
    const int mode = arrangementMode();
    const int song = std::clamp (currentSong.load (std::memory_order_relaxed), 0, kNumSongs - 1);
    // A changed mode or song starts the arrangement from its first entry instead of going on at an
    // old position.
    const bool restart = mode != lastArrangement || (mode == Arrangement::song && song != lastSong);
    const int old = clampPattern (currentPattern.load());
    entry = chainEntry;
    repeat = chainRepeat;
    newEntry = false;
    // Queued patterns count only outside chain and song. Since newEntry stays false, a pattern
    // that follows itself keeps its counters running.
    if (mode != Arrangement::chain && mode != Arrangement::song)
        return queued >= 0 ? std::min (queued, kNumPatterns - 1) : old;

    const auto& s = model->songs[song];
    const int entries = std::clamp (mode == Arrangement::song ? (int) s.length : (int) model->chainLength, 1, kMaxSongSlots);
    if (restart)
    {
        entry = repeat = 0;
    }
    else
    {
        repeat += 1;
        // The arrangement may have become shorter since the last boundary, so the slot is limited
        // before it is read.
        const int slot = std::min (entry, entries - 1);
        const int repeatsOfSlot = mode == Arrangement::song ? std::max (1, (int) s.slots[slot].repeats) : 1;
        // A slot with 2 repeats goes from repeat 0 to 1 and stays; at the next boundary 2 is
        // reached and the following slot begins at 0.
        if (repeat >= repeatsOfSlot)
        {
            repeat = 0;
            entry = (entry + 1) % entries;
        }
    }
    if (entry >= entries || entry < 0)
        entry = 0;
    // True even when the new slot holds the same pattern, so its counters and conditions start
    // afresh there. Repeats within a slot do not.
    newEntry = repeat == 0;
    return clampPattern (mode == Arrangement::song ? s.slots[entry].pattern : model->chain[entry]);
}

double Engine::loopAfterBoundary (double position, double& newLoopStart) const
{
    const double oldLength = patternBeats (model->patterns[clampPattern (currentPattern.load())]);
    // Keeps the loop's place within the pattern. With patternStart 0, a length of 4 beats, a loop
    // from beat 6 and the boundary at 8, the offset is 2 and the new loop starts at 10.
    newLoopStart = nextBoundary + std::fmod (std::max (0.0, loopStart - patternStart), oldLength);
    const double into = position - loopStart;
    return into >= loopLength - 1e-9 ? newLoopStart : newLoopStart + into;
}

// Carries out the change at nextBoundary; sampleOffset is where it falls in the chunk, for the
// recorder. The choice must agree with what scheduleSteps predicted, hence the shared
// patternAfterBoundary.
void Engine::advancePattern (int sampleOffset)
{
    const int mode = arrangementMode();
    const int song = std::clamp (currentSong.load (std::memory_order_relaxed), 0, kNumSongs - 1);
    const int old = clampPattern (currentPattern.load());
    // Taken even in chain or song mode, where it has no effect, so an old request does not fire
    // after a return to a single pattern.
    const int queued = queuedPattern.exchange (-1);

    bool newEntry = false;
    const int next = patternAfterBoundary (queued, newEntry, chainEntry, chainRepeat);
    if (mode == Arrangement::chain || mode == Arrangement::song)
        chainPosition.store (chainEntry);

    // Stored after the call above, which compares them to detect a restart.
    lastArrangement = mode;
    lastSong = song;

    if (next != old || newEntry)
    {
        // The old pattern's hits that sound past the boundary still play. An engaged step loop
        // moves with the pattern so it keeps playing the same place of the new pattern instead
        // of falling behind its start and going silent; a wrap at the boundary is taken here, so
        // the new pattern's steps before the loop's end, never reached, keep no late hits.
        if (loopActive)
        {
            double newLoopStart = 0.0;
            const double goOnAt = loopAfterBoundary (sequencerPosition, newLoopStart);
            keepLateHits (sequencerPosition, goOnAt - sequencerPosition);
            loopStart = newLoopStart;
            sequencerPosition = goOnAt;
        }
        else
        {
            keepLateHits (nextBoundary, 0.0);
        }
        patternStart = nextBoundary;
        resetStepCaches();
        currentPattern.store (next);
    }
    // Also runs for a plain repeat, where patternStart stays behind and the pass count goes on
    // rising.
    nextBoundary += patternBeats (model->patterns[next]);

    const int recorder = recorderState.load();
    if (recorder == RecorderState::armed && resampleWaiting)
    {
        // Marks the sample at which updateRecorder starts an armed resample take.
        recordStartOffset = sampleOffset;
        resampleWaiting = false;
    }
    else if (recorderMode.load (std::memory_order_relaxed) == RecorderMode::resample && recordEndOffset < 0
             && ((recorder == RecorderState::recording && recordedSamples.load() > 0)
                 || (recorder == RecorderState::armed && recordStartOffset >= 0))) // a pattern shorter than the chunk
    {
        // The next boundary ends the take, so it spans one pattern pass. The test for a negative
        // offset lets the first boundary stand if another follows in the same chunk.
        recordEndOffset = sampleOffset;
    }
}

// Places the sequencer at beat x after a jump, finding the arrangement entry, its repeat and the
// boundaries around x. Waiting late hits are discarded because their beats belong to the position
// left behind.
void Engine::locatePosition (double x)
{
    resetStepCaches();
    lateHitCount = 0;
    x = std::max (x, 0.0);
    sequencerPosition = x;

    const int mode = arrangementMode();
    const int song = std::clamp (currentSong.load (std::memory_order_relaxed), 0, kNumSongs - 1);
    lastArrangement = mode;
    lastSong = song;
    const auto& s = model->songs[song];
    const int count = mode == Arrangement::song ? (int) std::min ((int) s.length, kMaxSongSlots)
                                                : (mode == Arrangement::chain ? (int) std::min ((int) model->chainLength, kMaxSongSlots) : 0);

    auto entryPattern = [&] (int j) {
        return clampPattern (mode == Arrangement::song ? s.slots[j].pattern : model->chain[j]);
    };
    auto entryRepeats = [&] (int j) { return mode == Arrangement::song ? std::max (1, (int) s.slots[j].repeats) : 1; };

    double total = 0.0;
    for (int j = 0; j < count; ++j)
        total += patternBeats (model->patterns[entryPattern (j)]) * (mode == Arrangement::song ? (int) s.slots[j].repeats : 1);

    if (mode == Arrangement::singlePattern || ! (total > 0.0))
    {
        const double L = patternBeats (model->patterns[clampPattern (currentPattern.load())]);
        patternStart = 0.0;
        chainEntry = chainRepeat = 0;
        // The first boundary after x: beat 9 in a 4-beat pattern gives 12. The margin treats an x
        // just short of 8 as 8, so the boundary is 12 and not one about to pass at once.
        nextBoundary = (std::floor (x / L + 1e-9) + 1.0) * L;
        return;
    }

    // The arrangement repeats endlessly, so the search needs just the place within one run.
    const double d = std::fmod (x, total);
    double e = 0.0;
    for (int j = 0; j < count; ++j)
    {
        const int pat = entryPattern (j);
        const double h = patternBeats (model->patterns[pat]);
        const int reps = entryRepeats (j);
        for (int i = 0; i < reps; ++i)
        {
            if (d < e + h - 1e-9)
            {
                chainEntry = j;
                chainRepeat = i;
                // With two 4-beat entries and x = 21, d is 5 and falls in the second entry: the
                // boundary is 24 and the pattern starts at 20.
                nextBoundary = x - d + e + h;
                // Goes back to the slot's first repeat, as in normal play, where repeats leave
                // patternStart alone. Conditions that count passes then come out the same after a
                // jump.
                patternStart = x - d + e - i * h;
                currentPattern.store (pat);
                chainPosition.store (j);
                return;
            }
            e += h;
        }
    }
    // Rounding left d at the very end: start over at the first entry.
    chainEntry = chainRepeat = 0;
    patternStart = x - d + total;
    nextBoundary = patternStart + patternBeats (model->patterns[entryPattern (0)]);
    currentPattern.store (entryPattern (0));
    chainPosition.store (0);
}
} // namespace bx
