/*
 * Drives a complete processor through its editing calls and checks what they leave in the project,
 * in the engine's atomics and in the parameter values. Each test builds its own processor, so no
 * state passes from one test to the next. Where notification matters, a HostListener records
 * gesture begins, gesture ends and value changes, and plainValue reads a parameter back by its
 * index. The last test instead counts heap calls made while the engine's model lock is held.
 */
#include "tests/support/AllocationCounter.h"
#include "ProcessorRig.h"

#include "model/FactoryKits.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "model/ProjectDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace bxtest;

namespace
{
// Compares the bytes both patterns serialise to, so only what write() emits takes part; the length
// is compared separately.
bool samePattern (const bx::Pattern& a, const bx::Pattern& b)
{
    juce::MemoryOutputStream x, y;
    a.write (x);
    b.write (y);
    return x.getMemoryBlock() == y.getMemoryBlock() && a.length == b.length;
}

// Gives the lowest matching index, or -1 when there is none, so check the result before indexing
// with it. A first parameter of exactly 0.5 counts as not above.
int firstModelOfFamily (bx::ModelFamily family, bool firstParamAbove)
{
    for (int m = 0; m < bx::kNumInstrumentModels; ++m)
    {
        const auto& model = bx::instrumentModel (m);
        if (model.family == family && (model.params[0] > 0.5f) == firstParamAbove)
            return m;
    }
    return -1;
}
} // namespace

TEST (ProcessorEditing, ChainAndSongsAreClamped)
{
    TorvinDrumsProcessor p;
    juce::Array<int> entries;
    // One list covers three rules: -3 must become 0, 70 must become 63, and of the 40 entries only
    // the first 32 are kept. The others hold their own index, so a shifted entry would show.
    for (int i = 0; i < 40; ++i)
        entries.add (i == 0 ? -3 : i == 1 ? 70
                                          : i);
    p.setChain (entries);
    EXPECT_EQ (p.project->chainLength, 32);
    const auto chain = p.getChain();
    ASSERT_EQ (chain.size(), 32);
    EXPECT_EQ (chain[0], 0);
    EXPECT_EQ (chain[1], 63);
    for (int i = 2; i < 32; ++i)
        EXPECT_EQ (chain[i], i);

    // A shorter chain replaces the longer one completely, and an empty one clears it.
    p.setChain ({ 5, 9 });
    EXPECT_EQ (p.getChain(), juce::Array<int> ({ 5, 9 }));
    p.setChain ({});
    EXPECT_TRUE (p.getChain().isEmpty());

    // The two songs get different lengths so the result tells which one was read: 60 falls back to
    // song 47, and -4 to song 0.
    p.project->songs[47].length = 3;
    p.project->songs[47].slots[2].pattern = 12;
    p.project->songs[0].length = 1;
    EXPECT_EQ (p.getSong (60).length, 3);
    EXPECT_EQ (p.getSong (60).slots[2].pattern, 12);
    EXPECT_EQ (p.getSong (-4).length, 1);
}

TEST (ProcessorEditing, SelectPatternWaitsForTheBoundaryWhilePlaying)
{
    TorvinDrumsProcessor p;
    // Leaves a queued pattern behind while stopped. Selecting then takes effect at once and must
    // also clear the queue to -1, or the old choice would still be pending.
    p.engine.queuedPattern.store (7);
    EXPECT_FALSE (p.selectPattern (70));
    EXPECT_EQ (p.engine.currentPattern.load(), 63);
    EXPECT_EQ (p.engine.queuedPattern.load(), -1);

    // While playing, a selection returns true and changes only the queue. Pattern 70 clamps to 63
    // and is queued even though 63 is already current; a later selection replaces it.
    p.engine.isPlaying.store (true);
    EXPECT_TRUE (p.selectPattern (70));
    EXPECT_EQ (p.engine.currentPattern.load(), 63);
    EXPECT_EQ (p.engine.queuedPattern.load(), 63);
    EXPECT_TRUE (p.selectPattern (-2));
    EXPECT_EQ (p.engine.queuedPattern.load(), 0);
}

TEST (ProcessorEditing, KitNamesKeepWholeCharactersUpTo22Bytes)
{
    struct Case
    {
        juce::String name;
        size_t bytes;
    };
    // In the last case the two-byte character would take bytes 21 and 22, one past the limit, so
    // it is dropped whole and 21 bytes remain.
    const Case cases[] = {
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", 22 },
        { "Short", 5 },
        { "", 0 },
        // Two-byte characters from byte 20: the one at bytes 22 and 23 does not fit.
        { juce::String ("ABCDEFGHIJKLMNOPQRST") + juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9"), 22 },
        { juce::String ("ABCDEFGHIJKLMNOPQRSTU") + juce::String::fromUTF8 ("\xc3\xa9"), 21 },
    };

    TorvinDrumsProcessor p;
    for (const auto& c : cases)
    {
        // Fills the field with non-zero bytes so leftovers of an older, longer name would show:
        // everything after the new name must be zero, to the end of the array.
        std::memset (p.project->kits[2].name, 'x', sizeof (p.project->kits[2].name));
        p.setKitName (2, c.name);
        const auto& field = p.project->kits[2].name;
        EXPECT_EQ (std::strlen (field), c.bytes) << c.name;
        for (size_t i = c.bytes; i < sizeof (field); ++i)
            EXPECT_EQ (field[i], 0) << c.name;
        EXPECT_EQ (std::memcmp (field, c.name.toRawUTF8(), c.bytes), 0);
        EXPECT_EQ (p.getKitName (2), juce::String::fromUTF8 (field, (int) c.bytes));
    }
    // Index 99 reads the last kit, 63.
    std::strcpy (p.project->kits[63].name, "Last");
    EXPECT_EQ (p.getKitName (99), "Last");
}

TEST (ProcessorEditing, ParameterChangesSendOneGestureAndSkipNoOps)
{
    TorvinDrumsProcessor p;
    HostListener host (p);
    const int tempo = globalIndex (bx::GlobalParam::tempo);

    p.setGlobalParameter (bx::GlobalParam::tempo, 124.0f); // its present value
    p.setGlobalParameter (bx::GlobalParam::tempo, 124.0f + 1e-6f);
    EXPECT_TRUE (host.begins.isEmpty());
    EXPECT_TRUE (host.changes.isEmpty());

    p.setGlobalParameter (bx::GlobalParam::tempo, 150.0f);
    // Comparing whole arrays demands exactly one begin and one end. For changes only the presence
    // of the tempo index is required, not a count.
    EXPECT_EQ (host.begins, juce::Array<int> ({ tempo }));
    EXPECT_EQ (host.ends, juce::Array<int> ({ tempo }));
    EXPECT_TRUE (host.changes.contains (tempo));
    EXPECT_FLOAT_EQ (plainValue (p, tempo), 150.0f);

    // Out of range is clamped; a choice snaps to its nearest entry; not a number is ignored.
    host.reset();
    p.setGlobalParameter (bx::GlobalParam::tempo, 1000.0f);
    EXPECT_FLOAT_EQ (plainValue (p, tempo), 300.0f);
    p.setTrackParameter (3, bx::TrackParam::flttype, 2.4f);
    EXPECT_FLOAT_EQ (plainValue (p, trackIndex (3, bx::TrackParam::flttype)), 2.0f);
    p.setTrackParameter (3, bx::TrackParam::decay, std::nanf (""));
    EXPECT_TRUE (std::isfinite (plainValue (p, trackIndex (3, bx::TrackParam::decay))));
    // Three calls leave two gestures: the clamped tempo and the snapped flttype open one each, the
    // not-a-number value none.
    EXPECT_EQ (host.begins.size(), 2);
    EXPECT_EQ (host.ends.size(), 2);
}

TEST (ProcessorEditing, SetTrackModelClampsAndResetsTheMacros)
{
    TorvinDrumsProcessor p;
    HostListener host (p);
    p.setTrackModel (0, 99);
    EXPECT_EQ (plainValue (p, trackIndex (0, bx::TrackParam::inst)), 49.0f);
    const auto& model = bx::instrumentModel (49);
    EXPECT_NEAR (plainValue (p, trackIndex (0, bx::TrackParam::a)), model.macros[0].defaultValue, 1e-6f);
    EXPECT_NEAR (plainValue (p, trackIndex (0, bx::TrackParam::b)), model.macros[1].defaultValue, 1e-6f);
    EXPECT_NEAR (plainValue (p, trackIndex (0, bx::TrackParam::c)), model.macros[2].defaultValue, 1e-6f);
    // A model change sets a holdoff of 4, while selecting a kit sets 8.
    EXPECT_EQ (p.engine.lockRecordHoldoff.load(), 4);
    // One call may change several parameters, so begins are matched against ends rather than
    // against a fixed number.
    EXPECT_EQ (host.begins.size(), host.ends.size());
    EXPECT_TRUE (host.begins.contains (trackIndex (0, bx::TrackParam::inst)));

    p.setTrackModel (1, -5);
    EXPECT_EQ (plainValue (p, trackIndex (1, bx::TrackParam::inst)), 0.0f);
}

TEST (ProcessorEditing, SampleModelsPointAnEmptySlotAtABuiltInSample)
{
    // The loop skips a variant that has no model. Without this check the test could pass having
    // tried nothing.
    ASSERT_GE (std::max (firstModelOfFamily (bx::ModelFamily::Sample, true), firstModelOfFamily (bx::ModelFamily::Sample, false)), 0);
    for (bool firstParamAbove : { true, false })
    {
        const int model = firstModelOfFamily (bx::ModelFamily::Sample, firstParamAbove);
        if (model < 0)
            continue;
        SCOPED_TRACE (bx::instrumentModel (model).name);
        const int sampleParam = trackIndex (4, bx::TrackParam::sample);

        // Pool slot 9 is empty here, so choosing the model moves the sample parameter from 9 to 0
        // or 1, depending on the side of 0.5 the model's first parameter lies on.
        TorvinDrumsProcessor p;
        p.setTrackParameter (4, bx::TrackParam::sample, 9.0f);
        p.setTrackModel (4, model);
        EXPECT_EQ (plainValue (p, sampleParam), firstParamAbove ? 0.0f : 1.0f);

        TorvinDrumsProcessor q;
        // A default-built SampleData is enough to make the slot count as filled, so the parameter
        // stays at 9.
        q.setPoolSlot (9, std::make_shared<bx::SampleData>());
        q.setTrackParameter (4, bx::TrackParam::sample, 9.0f);
        q.setTrackModel (4, model);
        EXPECT_EQ (plainValue (q, sampleParam), 9.0f);
    }
}

TEST (ProcessorEditing, KitsStoreSelectCopyPasteAndInit)
{
    TorvinDrumsProcessor p;
    HostListener host (p);
    const int decay = trackIndex (1, bx::TrackParam::decay);

    // Applying a kit notifies the host without gestures and holds off lock recording.
    p.project->kits[5].values[1][bx::TrackParam::decay] = 0.9f;
    p.selectKit (5);
    EXPECT_EQ (p.currentKit.load(), 5);
    EXPECT_NEAR (plainValue (p, decay), 0.9f, 1e-5f);
    EXPECT_EQ (p.engine.lockRecordHoldoff.load(), 8);
    EXPECT_TRUE (host.begins.isEmpty());
    EXPECT_TRUE (host.changes.contains (decay));

    // Selecting it again stores and applies nothing.
    p.setTrackParameter (1, bx::TrackParam::decay, 0.4f);
    host.reset();
    // The knob is at 0.4 and the stored kit at 0.9, so a store would show in the kit and an apply
    // in the host's changes.
    p.selectKit (5);
    EXPECT_TRUE (host.changes.isEmpty());
    EXPECT_FLOAT_EQ (p.project->kits[5].values[1][bx::TrackParam::decay], 0.9f);

    // Leaving a kit stores the live values into it, its name kept.
    p.setKitName (5, "Five");
    // -3 clamps to kit 0. Leaving kit 5 replaces its stored 0.9 with the live 0.4.
    p.selectKit (-3);
    EXPECT_EQ (p.currentKit.load(), 0);
    EXPECT_NEAR (p.project->kits[5].values[1][bx::TrackParam::decay], 0.4f, 1e-5f);
    EXPECT_EQ (p.getKitName (5), "Five");

    // Copying the current kit takes the live knobs, not the older stored values.
    p.setTrackParameter (1, bx::TrackParam::decay, 0.25f);
    // Kit 0 is current since the clamped selection above, so this copy must hold 0.25.
    p.copyKit (0);
    ASSERT_NE (p.kitClipboard, nullptr);
    EXPECT_NEAR (p.kitClipboard->values[1][bx::TrackParam::decay], 0.25f, 1e-5f);

    // Pasting into another kit changes the project only; into the current kit, the knobs too.
    p.setTrackParameter (1, bx::TrackParam::decay, 0.6f);
    // With 0.25 on the clipboard and 0.6 on the knob, each check below can tell a pasted value
    // from a live one.
    host.reset();
    p.pasteKit (7);
    EXPECT_NEAR (p.project->kits[7].values[1][bx::TrackParam::decay], 0.25f, 1e-5f);
    EXPECT_NEAR (plainValue (p, decay), 0.6f, 1e-5f);
    EXPECT_TRUE (host.changes.isEmpty());
    p.pasteKit (0);
    EXPECT_NEAR (plainValue (p, decay), 0.25f, 1e-5f);
    EXPECT_TRUE (host.begins.isEmpty());

    // Initialising gives the plain kit for this index and applies it.
    p.selectKit (9);
    p.setTrackParameter (1, bx::TrackParam::decay, 0.05f);
    // Takes no index: it works on the current kit, here 9, whose expected contents makeFactoryKit
    // builds from 1009. The name is compared over its full array, bytes after the terminator
    // included.
    p.initKit();
    bx::Kit expected;
    bx::makeFactoryKit (expected, 1009);
    EXPECT_EQ (std::memcmp (p.project->kits[9].name, expected.name, sizeof (expected.name)), 0);
    EXPECT_FLOAT_EQ (p.project->kits[9].values[1][bx::TrackParam::decay], expected.values[1][bx::TrackParam::decay]);
    EXPECT_NEAR (plainValue (p, decay), expected.values[1][bx::TrackParam::decay], 1e-4f);
}

TEST (ProcessorEditing, EmptyClipboardsPasteNothing)
{
    TorvinDrumsProcessor p;
    // Serialising the whole project before and after catches a write to any saved part, not just
    // to the paste targets.
    juce::MemoryOutputStream before;
    bx::writeProject (*p.project, before);
    p.pasteKit (3);
    p.pastePattern (2);
    p.pasteTrack (2, 5);
    juce::MemoryOutputStream after;
    bx::writeProject (*p.project, after);
    EXPECT_EQ (before.getMemoryBlock(), after.getMemoryBlock());
}

TEST (ProcessorEditing, PatternsAndTracksCopyPasteAndGenerate)
{
    TorvinDrumsProcessor p;
    p.project->patterns[3].tracks[2].steps[5].trig = 1;
    p.project->patterns[3].tracks[2].length = 12;
    p.copyPattern (3);
    p.project->patterns[3].tracks[2].steps[5].trig = 0; // the clipboard is a copy
    p.pastePattern (40);
    EXPECT_EQ (p.project->patterns[40].tracks[2].steps[5].trig, 1);
    EXPECT_EQ (p.project->patterns[40].tracks[2].length, 12);

    // Source and target differ in both pattern and track, so mixing up the two arguments would
    // show. Track 2 of pattern 41 must stay without the trig.
    p.copyTrack (40, 2);
    p.pasteTrack (41, 7);
    EXPECT_EQ (p.project->patterns[41].tracks[7].steps[5].trig, 1);
    EXPECT_EQ (p.project->patterns[41].tracks[7].length, 12);
    EXPECT_EQ (p.project->patterns[41].tracks[2].steps[5].trig, 0);

    p.generatePattern (10, 2, 0.6f);
    // Held by value, because the calls below overwrite pattern 10.
    const bx::Pattern first = p.project->patterns[10];
    EXPECT_EQ (first.length, 16);
    int hits = 0;
    for (const auto& track : first.tracks)
        for (const auto& step : track.steps)
            hits += step.trig != 0;
    EXPECT_GT (hits, 0);

    // A fresh seed each time: ten draws are not all the same beat.
    bool differs = false;
    // Stops at the first beat that differs, so a chance repeat does not fail the test.
    for (int i = 0; i < 10 && ! differs; ++i)
    {
        p.generatePattern (10, 2, 0.6f);
        differs = ! samePattern (first, p.project->patterns[10]);
    }
    EXPECT_TRUE (differs);
}

// The audio thread waits on the model lock, so the copies and pastes allocate and free their
// clipboard copies and scratch patterns only while it is free.
TEST (ProcessorEditing, ClipboardsAllocateAndFreeNothingUnderTheModelLock)
{
    if (! allocationCountingAvailable())
        GTEST_SKIP() << "allocations are not counted in this build";

    TorvinDrumsProcessor p;
    // Tells whether the lock is held by trying to take it, and releases it at once if that works.
    // A SpinLock is not re-entrant, so the attempt also fails when the calling thread is the
    // holder. The unary plus turns the lambda into a plain function pointer, which is why the lock
    // comes in as an argument.
    const auto held = +[] (const void* lock) {
        const auto& spin = *static_cast<const juce::SpinLock*> (lock);
        if (! spin.tryEnter())
            return true;
        spin.exit();
        return false;
    };
    const void* lock = &p.engine.modelLock;

    {
        // The probe sees what happens under the lock, and only that.
        const AllocationCount probe (held, lock);
        volatile void* outside = std::malloc (32);
        {
            const juce::SpinLock::ScopedLockType scoped (p.engine.modelLock);
            volatile void* inside = std::malloc (32);
            std::free (const_cast<void*> (inside));
        }
        std::free (const_cast<void*> (outside));
        // Two blocks are allocated and freed, one pair outside the lock, so a count of exactly one
        // proves the filter works. If it did not, the zeros expected below would mean nothing.
        ASSERT_EQ (probe.allocations(), 1u);
        ASSERT_EQ (probe.deallocations(), 1u);
    }

    const AllocationCount underLock (held, lock);
    for (int round = 0; round < 2; ++round) // the second round replaces (and frees) the first copies
    {
        p.copyTrack (3, 2);
        p.pasteTrack (4, 5);
        p.copyPattern (3);
        p.pastePattern (6);
        // Covers both sources of a kit copy: the live knobs for the current kit, then the stored
        // values for kit 9. The second call already replaces the first one's clipboard within the
        // same round.
        p.copyKit (p.currentKit.load());
        p.copyKit (9);
        p.pasteKit (10);
        p.generatePattern (7, 1, 0.5f);
    }
    EXPECT_EQ (underLock.allocations(), 0u);
    EXPECT_EQ (underLock.deallocations(), 0u);
    // Filled clipboards show that the copies really ran, so the zero counts do not come from calls
    // that did nothing.
    EXPECT_NE (p.trackClipboard, nullptr);
    EXPECT_NE (p.patternClipboard, nullptr);
    EXPECT_NE (p.kitClipboard, nullptr);
}
