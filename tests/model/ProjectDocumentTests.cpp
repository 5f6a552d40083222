/*
 * Exercises reading and writing of the project document, largely with documents built byte by byte
 * so that lengths, counts and values can be wrong on purpose. A builder appends fields in stream
 * order: header, 64 patterns, 64 kits, 48 songs, then the chain. Three outcomes are checked: a bad
 * header or a cut inside the patterns leaves the target project unchanged, missing data after the
 * patterns still counts as success, and values out of range are clamped or dropped. Written
 * documents also serve to compare projects, so the reader tests depend on the writer.
 */
#include "model/ProjectDocument.h"

#include "model/FactoryKits.h"
#include "model/Params.h"
#include "model/PatternText.h"
#include "model/Project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace TP = bx::TrackParam;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Hand-built documents, field by field, in the document's own byte order.
struct Bytes
{
    // Held by pointer because juce::MemoryOutputStream can't be copied or moved, while Bytes
    // itself is returned by value from patternSection. A Bytes that has been moved from has no
    // stream and must not be written to.
    std::unique_ptr<juce::MemoryOutputStream> out = std::make_unique<juce::MemoryOutputStream>();

    Bytes& i32 (int v)
    {
        out->writeInt (v);
        return *this;
    }
    // Takes an int so that tests can pass raw bit patterns: 0xD0 is written as one byte and read
    // back by a signed field as -48.
    Bytes& u8 (int v)
    {
        out->writeByte ((char) v);
        return *this;
    }
    Bytes& f32 (float v)
    {
        out->writeFloat (v);
        return *this;
    }
    Bytes& raw (const std::string& s)
    {
        out->write (s.data(), s.size());
        return *this;
    }

    // Eight bytes: the magic, then the number of values that each kit record holds per track. The
    // reader takes its kit layout from that count, so the kits written later must use the same
    // one.
    Bytes& header (int count = 36) { return i32 (bx::kProjectMagic).i32 (count); }
    // Length 16, speed 4, play mode 0 and a step count of 0: four bytes. A pattern adds one length
    // byte to eight of these, which makes the 33 bytes used in the cut test.
    Bytes& emptyTrack() { return u8 (16).u8 (4).u8 (0).u8 (0); }
    Bytes& emptyTracks (int n)
    {
        for (int i = 0; i < n; ++i) emptyTrack();
        return *this;
    }
    Bytes& emptyPatterns (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            u8 (16);
            emptyTracks (8);
        }
        return *this;
    }

    // Writes nine bytes and stops before the lock count, so callers must follow it with u8 (count)
    // and that many locks. Leaving the count out would shift the fields that come after.
    Bytes& step (int index, int trig = 1, int velocity = 100)
    {
        return u8 (index).u8 (trig).u8 (velocity).u8 (100).u8 (0).u8 (1).u8 (0).u8 (0).u8 (0);
    }

    // One kit record: a 24-byte name field, then 8 x count values.
    Bytes& kit (const std::string& name, int count, const std::function<float (int track, int j)>& value)
    {
        std::string field = name;
        // Fits the name to 24 bytes: shorter ones are filled with zeros, longer ones cut. A name
        // of exactly 24 characters ends up without a terminator, which the name tests use.
        field.resize (24, '\0');
        raw (field);
        for (int t = 0; t < 8; ++t)
            for (int j = 0; j < count; ++j)
                f32 (value (t, j));
        return *this;
    }

    // Kits that read back exactly: factory values for the first 36 positions.
    Bytes& plainKits (int n, int count = 36)
    {
        auto factory = std::make_unique<bx::Kit>();
        bx::makeFactoryKit (*factory, 0);
        for (int k = 0; k < n; ++k)
            kit ("Doc " + std::to_string (k), count,
                 [&] (int t, int j) { return j < 36 ? factory->values[t][j] : 0.0f; });
        return *this;
    }

    Bytes& emptySongsAndChain()
    {
        // 48 song lengths and one chain length, each 0, so no slots or entries follow: 49 bytes in
        // total.
        for (int i = 0; i < 48; ++i) u8 (0);
        return u8 (0);
    }

    size_t size() const { return out->getDataSize(); }
    juce::MemoryBlock block() const { return out->getMemoryBlock(); }
};

// The written form doubles as the way to compare projects before and after a failed read. It shows
// stored fields alone; a slot past its song's length, for example, doesn't appear in it.
juce::MemoryBlock documentOf (const bx::Project& project)
{
    juce::MemoryOutputStream out;
    bx::writeProject (project, out);
    return out.getMemoryBlock();
}

bool readDocument (bx::Project& project, const void* data, size_t size)
{
    // false makes the stream refer to the caller's memory without copying it, so the data has to
    // outlive the call. The explicit size lets the cut tests offer just the first bytes of a
    // longer block.
    juce::MemoryInputStream in (data, size, false);
    return bx::readProject (project, in);
}

bool readDocument (bx::Project& project, const juce::MemoryBlock& block)
{
    return readDocument (project, block.getData(), block.getSize());
}

// A target whose contents a failed read must leave alone.
std::unique_ptr<bx::Project> sentinelProject()
{
    auto p = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*p);
    // Each marker lies inside the stored part: chain[2] is below chainLength 3, and step 9 has a
    // trig and so isn't empty. A change to one therefore shows up in documentOf.
    p->patterns[0].length = 7;
    p->patterns[5].tracks[2].steps[9].trig = 1;
    std::strcpy (p->kits[3].name, "Sentinel");
    p->songs[1].length = 2;
    p->chainLength = 3;
    p->chain[2] = 17;
    return p;
}

// A document that ends after the pattern section, whose pattern 0 begins with the given
// track-0 record. Returns the header + pattern section bytes.
Bytes patternSection (const std::function<void (Bytes&)>& track0, int count = 36)
{
    Bytes b;
    // track0 must append one complete track record, since the seven tracks and 63 patterns that
    // follow rely on its end. The 16 is the length of pattern 0.
    b.header (count).u8 (16);
    track0 (b);
    b.emptyTracks (7).emptyPatterns (63);
    return b;
}

// A whole document with a custom track 0 of pattern 0.
juce::MemoryBlock documentWithTrack0 (const std::function<void (Bytes&)>& track0)
{
    auto b = patternSection (track0);
    b.plainKits (64).emptySongsAndChain();
    return b.block();
}

std::unique_ptr<bx::Project> readOrFail (const juce::MemoryBlock& block)
{
    auto p = std::make_unique<bx::Project>();
    // EXPECT and not ASSERT, because this function returns a value and ASSERT needs a void one.
    // After a failed read the caller still gets a project, so its checks run on and don't meet a
    // null pointer.
    EXPECT_TRUE (readDocument (*p, block));
    return p;
}

// The normalisation a round trip applies: empty steps come back as default steps, lock
// entries past the count as (0, 0), and the last name byte is 0.
void normalise (bx::Project& p)
{
    for (auto& pattern : p.patterns)
        for (auto& track : pattern.tracks)
            for (auto& step : track.steps)
            {
                if (step.isEmpty())
                    step = bx::Step {};
                for (int l = step.lockCount; l < bx::kMaxLocks; ++l)
                    step.locks[l] = {};
            }
    for (auto& kit : p.kits)
        kit.name[23] = 0;
}

void expectSameProject (const bx::Project& a, const bx::Project& b)
{
    for (int i = 0; i < bx::kNumPatterns; ++i)
        ASSERT_EQ (bxtest::patternText (a.patterns[i]), bxtest::patternText (b.patterns[i])) << "pattern " << i;
    // Compares raw bytes, so the values must match bit for bit and bytes after a name's terminator
    // count as well.
    for (int k = 0; k < bx::kNumKits; ++k)
        ASSERT_EQ (std::memcmp (&a.kits[k], &b.kits[k], sizeof (bx::Kit)), 0) << "kit " << k;
    for (int s = 0; s < bx::kNumSongs; ++s)
    {
        ASSERT_EQ (a.songs[s].length, b.songs[s].length) << "song " << s;
        // Runs over the whole slot array, past the song's length too. That holds in the round trip
        // because both projects start from the same defaults and the reader leaves those slots
        // alone.
        for (int i = 0; i < bx::kMaxSongSlots; ++i)
        {
            ASSERT_EQ (a.songs[s].slots[i].pattern, b.songs[s].slots[i].pattern);
            ASSERT_EQ (a.songs[s].slots[i].repeats, b.songs[s].slots[i].repeats);
        }
    }
    EXPECT_EQ (a.chainLength, b.chainLength);
    EXPECT_EQ (std::memcmp (a.chain, b.chain, sizeof (a.chain)), 0);
}

bx::Step stepOf (int trig, int velocity, int chance, int condition, int repeats, int curve, int note, int micro)
{
    bx::Step s;
    s.trig = (uint8_t) trig;
    s.velocity = (uint8_t) velocity;
    s.chance = (uint8_t) chance;
    s.condition = (uint8_t) condition;
    s.repeats = (uint8_t) repeats;
    s.repeatCurve = (uint8_t) curve;
    s.note = (int8_t) note;
    s.microTiming = (int8_t) micro;
    return s;
}

//==============================================================================
TEST (ProjectDocument, EmptyProjectHasTheFixedSize)
{
    auto p = std::make_unique<bx::Project>();
    const auto doc = documentOf (*p);
    // 8 header bytes, 64 * 33 = 2112 for the patterns, 64 * (24 + 8 * 36 * 4) = 75264 for the
    // kits, and 49 for songs and chain give 77433. A change to the size of any record has to be
    // reflected here.
    EXPECT_EQ (doc.getSize(), 77433u);

    const auto* bytes = static_cast<const char*> (doc.getData());
    EXPECT_EQ (std::string (bytes, 4), "BXP1");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 36u);
}

TEST (ProjectDocument, RoundTripKeepsEverythingStored)
{
    auto source = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*source);

    auto& track = source->patterns[9].tracks[4];
    track.length = 12;
    track.speed = 7;
    track.playMode = bx::StepOrder::shuffle;
    // Condition 17, 8 repeats, curve 6 and micro-timing -23 are the limits the reader clamps to,
    // so a limit set one too tight would alter this step.
    track.steps[0] = stepOf (1, 127, 37, 17, 8, 6, -24, -23);
    track.steps[3].lockCount = 2; // trigless lock
    track.steps[3].locks[0] = { TP::cutoff, 880.0f };
    track.steps[3].locks[1] = { TP::instype, 3.0f };
    track.steps[3].locks[5] = { TP::pan, 0.5f };         // past the count: not stored
    track.steps[5].velocity = 80;                        // off: comes back as a default step
    track.steps[40] = stepOf (1, 1, 0, 2, 3, 1, 24, 23); // past the track length
    source->patterns[63].length = 64;

    std::strcpy (source->kits[2].name, "ABCDEFGHIJKLMNOPQRSTUVW"); // 23 characters
    std::strcpy (source->kits[4].name, "Z\xc3\xbcrich \xe2\x82\xac");
    source->kits[4].values[7][TP::pitch] = -24.0f;
    source->kits[4].values[7][TP::lforate] = 0.05f;
    source->songs[47].length = 32;
    for (int i = 0; i < 32; ++i)
        source->songs[47].slots[i] = { (uint8_t) (63 - i), (uint8_t) (1 + i % 16) };
    source->chainLength = 32;
    for (int i = 0; i < 32; ++i)
        source->chain[i] = (uint8_t) (i * 2);

    const auto doc = documentOf (*source);
    // Reading into a project with other contents proves that the old markers are overwritten; a
    // fresh target could hide a field the reader never sets.
    auto target = sentinelProject();
    ASSERT_TRUE (readDocument (*target, doc));

    normalise (*source);
    expectSameProject (*target, *source);
    EXPECT_EQ (target->patterns[9].tracks[4].steps[5].velocity, 100);

    // Writing what was read gives the same document.
    EXPECT_EQ (documentOf (*target), doc);
}

TEST (ProjectDocument, RefusedBeforeAnythingChanges)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    auto headerOf = [] (int magic, int count) {
        Bytes b;
        b.i32 (magic).i32 (count);
        return std::string (static_cast<const char*> (b.block().getData()), b.size());
    };
    // A complete, valid remainder for the bad headers, so that the header alone is the cause of
    // the refusal and not missing data.
    const auto body = [] { Bytes b; b.emptyPatterns (64).plainKits (64).emptySongsAndChain(); return b.block(); }();
    const std::string tail (static_cast<const char*> (body.getData()), body.getSize());

    const Case cases[] = {
        { "empty stream", "" },
        { "cut inside magic", "BXP" },
        { "cut after magic", "BXP1" },
        { "magic BXP2", "BXP2" + headerOf (0, 36).substr (4) + tail },
        { "magic in the wrong byte order", "1PXB" + headerOf (0, 36).substr (4) + tail },
        { "count 0", headerOf (bx::kProjectMagic, 0) + tail },
        { "count 257", headerOf (bx::kProjectMagic, 257) + tail },
        { "count -1", headerOf (bx::kProjectMagic, -1) + tail },
    };

    for (const auto& c : cases)
    {
        auto target = sentinelProject();
        const auto before = documentOf (*target);
        EXPECT_FALSE (readDocument (*target, c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ (documentOf (*target), before) << c.what;
    }

    // The other side of the limits: 1 and 256 are accepted where 0 and 257 were refused, so the
    // valid counts run from 1 to 256.
    for (int count : { 1, 256 })
    {
        Bytes b;
        b.header (count).emptyPatterns (64).plainKits (64, count).emptySongsAndChain();
        auto target = std::make_unique<bx::Project>();
        EXPECT_TRUE (readDocument (*target, b.block())) << "count " << count;
    }
}

// A cut anywhere inside the pattern section fails and leaves the target alone; a cut right
// after it reads as true.
TEST (ProjectDocument, CutsInsideThePatternSectionFail)
{
    auto section = patternSection ([] (Bytes& b) {
        b.u8 (16).u8 (4).u8 (0).u8 (2);
        b.step (0).u8 (0); // no locks
        b.step (4).u8 (2).u8 (TP::pan).f32 (0.25f).u8 (TP::vol).f32 (0.5f);
    });
    const auto block = section.block();
    const auto sectionEnd = block.getSize();
    // 8 header bytes, 1 for the pattern length, 34 for track 0 and 28 for seven empty tracks give
    // 71. Track 0 has a 4-byte head, a 10-byte step without locks, and a 10-byte step followed by
    // two locks of 5 bytes each.
    const size_t pattern0End = 8 + 1 + (4 + 10 + 10 + 10) + 7 * 4;

    std::vector<size_t> cuts;
    for (size_t cut = 0; cut <= pattern0End + 33; ++cut) // every byte of the header, pattern 0 and 1
        cuts.push_back (cut);
    // k stops at 62, because 71 + 33 * 63 = 2150 is the end of the section, where a cut must
    // succeed.
    for (size_t k = 2; k < 63; ++k)
        cuts.push_back (pattern0End + 33 * k); // between the patterns
    cuts.push_back (sectionEnd - 1);

    auto target = sentinelProject();
    const auto before = documentOf (*target);
    for (auto cut : cuts)
    {
        ASSERT_FALSE (readDocument (*target, block.getData(), cut)) << "cut at " << cut;
        ASSERT_EQ (documentOf (*target), before) << "cut at " << cut;
    }

    ASSERT_TRUE (readDocument (*target, block.getData(), sectionEnd));
    EXPECT_EQ (target->patterns[0].tracks[0].steps[4].lockCount, 2);
}

TEST (ProjectDocument, CutRightAfterThePatternSectionReadsAsDefaultsOfZeros)
{
    auto section = patternSection ([] (Bytes& b) { b.u8 (8).u8 (4).u8 (0).u8 (1).step (2).u8 (0); });
    auto p = sentinelProject();
    ASSERT_TRUE (readDocument (*p, section.block()));

    EXPECT_EQ (bxtest::trigLayout (p->patterns[0].tracks[0], 8), "..x.....");
    EXPECT_EQ (p->patterns[0].length, 16);
    for (int k = 0; k < bx::kNumKits; ++k)
    {
        ASSERT_STREQ (p->kits[k].name, ("Kit " + std::to_string (k + 1001)).c_str());
        for (int t = 0; t < bx::kNumTracks; ++t)
            for (int j = 0; j < bx::kNumTrackParams; ++j)
            {
                // A stream that has run out reads as zeros, which then go through the usual clamp:
                // cutoff becomes 20 and lforate 0.05, not their defaults. Names differ, since no
                // bytes arrive to replace the "Kit 1001" text made beforehand.
                const auto& d = bx::trackParamDescriptor (j);
                const float expected = d.type == bx::ParamType::Choice ? 0.0f : juce::jlimit (d.minValue, d.maxValue, 0.0f);
                ASSERT_EQ (p->kits[k].values[t][j], expected) << k << " " << t << " " << j;
            }
    }
    EXPECT_EQ (p->kits[0].values[0][TP::cutoff], 20.0f);
    EXPECT_EQ (p->kits[0].values[0][TP::lforate], 0.05f);
    for (const auto& song : p->songs)
        EXPECT_EQ (song.length, 0);
    EXPECT_EQ (p->chainLength, 0);
}

TEST (ProjectDocument, CutInsideLaterSectionsKeepsWhatCame)
{
    auto b = patternSection ([] (Bytes& t) { t.emptyTrack(); });
    b.kit ("Arrived", 36, [] (int, int j) { return j == TP::vol ? 0.25f : 0.0f; });
    b.raw ("Half"); // kit 1 cut inside its name
    auto p = std::make_unique<bx::Project>();
    ASSERT_TRUE (readDocument (*p, b.block()));
    EXPECT_STREQ (p->kits[0].name, "Arrived");
    EXPECT_EQ (p->kits[0].values[5][TP::vol], 0.25f);
    EXPECT_STREQ (p->kits[1].name, "Half1002"); // the rest of "Kit 1002" stays
    EXPECT_STREQ (p->kits[2].name, "Kit 1003");
}

TEST (ProjectDocument, BadStepListsFail)
{
    // The first case supplies all 65 records, so its failure comes from the count and not from
    // running out of data. A track has 64 steps, and the full list of 64 below is accepted.
    const std::function<void (Bytes&)> bad[] = {
        [] (Bytes& b) { b.u8 (16).u8 (4).u8 (0).u8 (65); for (int i = 0; i < 65; ++i) b.step (i % 64).u8 (0); },
        [] (Bytes& b) { b.u8 (16).u8 (4).u8 (0).u8 (255); },
    };
    for (const auto& track0 : bad)
    {
        auto target = sentinelProject();
        const auto before = documentOf (*target);
        EXPECT_FALSE (readDocument (*target, documentWithTrack0 (track0)));
        EXPECT_EQ (documentOf (*target), before);
    }

    auto full = readOrFail (documentWithTrack0 ([] (Bytes& b) {
        b.u8 (64).u8 (4).u8 (0).u8 (64);
        for (int i = 0; i < 64; ++i)
            b.step (i).u8 (0);
    }));
    EXPECT_EQ (bxtest::trigLayout (full->patterns[0].tracks[0], 64), std::string (64, 'x'));
}

TEST (ProjectDocument, StepAndTrackFieldsAreClamped)
{
    struct Case
    {
        int raw[8];
        bx::Step expected;
    };
    // Trig, velocity, chance and note keep what was read, even 5, 200, 250 and -48; the other four
    // are limited. Row 1 turns condition 18 into 17, repeats 9 into 8, curve 7 into 6, and the
    // byte 0x80, which is -128, into micro-timing -23.
    const Case cases[] = {
        //  trig vel  chance cond rep curve note  micro
        { { 1, 0, 0, 0, 0, 0, 0, 0 }, stepOf (1, 0, 0, 0, 1, 0, 0, 0) },
        { { 5, 200, 250, 18, 9, 7, 0xD0, 0x80 }, stepOf (5, 200, 250, 17, 8, 6, -48, -23) },
        { { 1, 100, 100, 17, 8, 6, 24, 0x7F }, stepOf (1, 100, 100, 17, 8, 6, 24, 23) },
        { { 1, 100, 100, 255, 255, 255, 0xE8, 0xE9 }, stepOf (1, 100, 100, 17, 8, 6, -24, -23) },
        { { 1, 100, 100, 0, 1, 0, 0, 24 }, stepOf (1, 100, 100, 0, 1, 0, 0, 23) },
        { { 0, 80, 100, 0, 1, 0, 0, 0 }, stepOf (0, 80, 100, 0, 1, 0, 0, 0) }, // stored as read
    };
    const int n = (int) std::size (cases);

    auto p = readOrFail (documentWithTrack0 ([&] (Bytes& b) {
        // Length 0, speed 9 and play mode 12 are each one past a limit and come back as 1, 8 and
        // 11. The step count is n + 1 to include the dropped record.
        b.u8 (0).u8 (9).u8 (12).u8 (n + 1);
        for (int i = 0; i < n; ++i)
        {
            if (i == 2)
                b.step (70, 1, 7).u8 (0); // index 70: consumed and dropped
            b.u8 (i);
            for (int f = 0; f < 8; ++f)
                b.u8 (cases[i].raw[f]);
            b.u8 (0);
        }
    }));

    const auto& track = p->patterns[0].tracks[0];
    EXPECT_EQ (track.length, 1);
    EXPECT_EQ (track.speed, 8);
    EXPECT_EQ (track.playMode, 11);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (bxtest::stepText (track.steps[i]), bxtest::stepText (cases[i].expected)) << "row " << i;
    // Index 70 must not wrap or be clamped into the track: 70 mod 64 is 6, the first step checked
    // here, and 63 is the last.
    for (int i = n; i < 64; ++i)
        EXPECT_EQ (bxtest::stepText (track.steps[i]), bxtest::stepText (bx::Step {}));

    // Track and pattern length clamps, via whole pattern records.
    Bytes b;
    b.header().u8 (0).u8 (65).u8 (4).u8 (0).u8 (0).u8 (255).u8 (4).u8 (0).u8 (0).emptyTracks (6);
    b.u8 (200).emptyTracks (8).emptyPatterns (62).plainKits (64).emptySongsAndChain();
    auto q = readOrFail (b.block());
    EXPECT_EQ (q->patterns[0].length, 1);
    EXPECT_EQ (q->patterns[0].tracks[0].length, 64);
    EXPECT_EQ (q->patterns[0].tracks[1].length, 64);
    EXPECT_EQ (q->patterns[1].length, 64);
}

TEST (ProjectDocument, LocksAreSkippedMergedAndClamped)
{
    // clang-format off
    struct Lock { int param; float value; };
    // Locks are sent on steps with trig 0. A lock takes a place only when it is kept and its
    // parameter is new: two cutoff locks share one place, and the five bad entries in the third
    // record take none.
    const std::vector<std::vector<Lock>> records = {
        // nine distinct parameters: the first eight stay
        { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.5f }, { 8, 0.6f } },
        // a repeated parameter keeps one lock with the last value
        { { TP::cutoff, 300 }, { TP::cutoff, 900 } },
        // bad parameters and values are dropped and take no place
        { { 36, 1 }, { 255, 1 }, { TP::vol, kNaN }, { TP::vol, kInf }, { TP::pan, -kInf }, { TP::res, 0.3f } },
        // values out of range are clamped; choices are clamped without rounding
        { { TP::cutoff, 5 }, { TP::pitch, 99 }, { TP::pan, -3 }, { TP::instype, 9 }, { TP::inst, 70 },
          { TP::out, -1 }, { TP::choke, 2.5f }, { TP::lfosync, 14 } },
        // a clamped replacement
        { { TP::fltdec, 1 }, { TP::fltdec, 0 } },
    };
    const std::vector<std::vector<Lock>> expected = {
        { { 0, 1 }, { 1, 2 }, { 2, 0.1f }, { 3, 0.2f }, { 4, 0.3f }, { 5, 4 }, { 6, 0.4f }, { 7, 0.5f } },
        { { TP::cutoff, 900 } },
        { { TP::res, 0.3f } },
        { { TP::cutoff, 20 }, { TP::pitch, 24 }, { TP::pan, -1 }, { TP::instype, 6 }, { TP::inst, 49 },
          { TP::out, 0 }, { TP::choke, 2.5f }, { TP::lfosync, 14 } },
        { { TP::fltdec, 0.005f } },
    };
    // clang-format on

    auto p = readOrFail (documentWithTrack0 ([&] (Bytes& b) {
        b.u8 (16).u8 (4).u8 (0).u8 ((int) records.size());
        for (size_t i = 0; i < records.size(); ++i)
        {
            b.step ((int) i, 0).u8 ((int) records[i].size());
            for (const auto& lock : records[i])
                b.u8 (lock.param).f32 (lock.value);
        }
    }));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& step = p->patterns[0].tracks[0].steps[i];
        ASSERT_EQ (step.lockCount, expected[i].size()) << "record " << i;
        for (size_t l = 0; l < expected[i].size(); ++l)
        {
            EXPECT_EQ (step.locks[l].param, expected[i][l].param) << "record " << i << " lock " << l;
            EXPECT_EQ (step.locks[l].value, expected[i][l].value) << "record " << i << " lock " << l;
        }
    }
}

TEST (ProjectDocument, KitValuesFollowCountAndRanges)
{
    auto factory = std::make_unique<bx::Kit>();

    // count 30: positions 30..35 keep the plain kit's values.
    {
        auto b = patternSection ([] (Bytes& t) { t.emptyTrack(); }, 30);
        for (int k = 0; k < 64; ++k)
            b.kit ("K", 30, [] (int, int j) { return j == TP::vol ? 0.125f : 0.5f; });
        b.emptySongsAndChain();
        auto p = readOrFail (b.block());
        for (int k : { 0, 63 })
        {
            // Kit k is expected to start from factory kit k + 1000, so positions the document
            // doesn't give show those values.
            bx::makeFactoryKit (*factory, k + 1000);
            for (int t = 0; t < 8; ++t)
            {
                EXPECT_EQ (p->kits[k].values[t][TP::vol], 0.125f);
                EXPECT_EQ (p->kits[k].values[t][TP::inst], 0.5f); // a choice, not rounded
                for (int j = 30; j < 36; ++j)
                    EXPECT_EQ (p->kits[k].values[t][j], factory->values[t][j]) << k << " " << t << " " << j;
            }
        }
    }

    // count 40: the four extra values per track are read and dropped; the next kit stays aligned.
    {
        auto b = patternSection ([] (Bytes& t) { t.emptyTrack(); }, 40);
        b.plainKits (64, 40);
        // Song 0 with one slot goes in front of the 48 empty lengths and the chain length, so one
        // zero byte is left at the end. The read still succeeds, as bytes after the chain aren't
        // an error.
        b.u8 (1).u8 (5).u8 (2).emptySongsAndChain();
        auto p = readOrFail (b.block());
        EXPECT_STREQ (p->kits[1].name, "Doc 1");
        EXPECT_STREQ (p->kits[63].name, "Doc 63");
        EXPECT_EQ (p->songs[0].length, 1);
        EXPECT_EQ (p->songs[0].slots[0].pattern, 5);
    }

    // Clamps, and bad values that keep the plain kit's value.
    {
        // clang-format off
        struct Case { int param; float raw; float expected; };
        const Case cases[] = {
            { TP::instype, 2.5f, 2.5f }, { TP::instype, -1.0f, 0.0f }, { TP::instype, 9.0f, 6.0f },
            { TP::cutoff, 5.0f, 20.0f }, { TP::cutoff, 1.0e9f, 20000.0f }, { TP::lforate, -1.0f, 0.05f },
            { TP::layinst, 51.0f, 50.0f }, { TP::sample, 63.5f, 63.0f },
        };
        // clang-format on
        // Kit i holds case i: the raw value on track 0, NaN on track 1, infinity on track 2.
        auto b = patternSection ([] (Bytes& t) { t.emptyTrack(); });
        // The document ends after eight kits, which is allowed once the patterns are complete;
        // kits past those are read as zeros and not checked.
        for (const auto& c : cases)
            b.kit ("Clamp", 36, [&] (int t, int j) {
                if (j != c.param)
                    return 0.5f;
                return t == 0 ? c.raw : (t == 1 ? kNaN : kInf);
            });
        auto p = readOrFail (b.block());
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto& c = cases[i];
            bx::makeFactoryKit (*factory, (int) i + 1000);
            EXPECT_EQ (p->kits[i].values[0][c.param], c.expected) << c.param << " " << c.raw;
            EXPECT_EQ (p->kits[i].values[1][c.param], factory->values[1][c.param]) << c.param << " NaN";
            EXPECT_EQ (p->kits[i].values[2][c.param], factory->values[2][c.param]) << c.param << " inf";
        }
    }
}

TEST (ProjectDocument, SongsAndChainAreClamped)
{
    auto b = patternSection ([] (Bytes& t) { t.emptyTrack(); });
    b.plainKits (64);
    // The song claims 40 slots but 32 follow. Its length is clamped before the slots are read, so
    // song 1 starts right after them; a reader that took 40 would swallow song 1's bytes as slots.
    b.u8 (40);
    for (int i = 0; i < 32; ++i)
        b.u8 (i == 0 ? 70 : i).u8 (i == 0 ? 0 : (i == 1 ? 17 : 16));
    b.u8 (1).u8 (9).u8 (3); // song 1, right after the 32 slots
    for (int s = 2; s < 48; ++s)
        b.u8 (0);
    b.u8 (40);
    for (int i = 0; i < 32; ++i)
        b.u8 (i == 31 ? 99 : i);

    auto p = readOrFail (b.block());
    EXPECT_EQ (p->songs[0].length, 32);
    EXPECT_EQ (p->songs[0].slots[0].pattern, 63);
    EXPECT_EQ (p->songs[0].slots[0].repeats, 1);
    EXPECT_EQ (p->songs[0].slots[1].repeats, 16);
    EXPECT_EQ (p->songs[0].slots[31].pattern, 31);
    EXPECT_EQ (p->songs[1].length, 1);
    EXPECT_EQ (p->songs[1].slots[0].pattern, 9);
    EXPECT_EQ (p->songs[1].slots[0].repeats, 3);
    EXPECT_EQ (p->chainLength, 32);
    EXPECT_EQ (p->chain[30], 30);
    EXPECT_EQ (p->chain[31], 63);
}

// The document gives a song's slots only up to its length, and the chain's entries up to its
// length: past them the project read into keeps what it held.
TEST (ProjectDocument, SlotsPastTheLengthsKeepTheTargetsValues)
{
    auto source = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*source);
    source->songs[3].length = 2;
    source->songs[3].slots[0] = { 4, 2 };
    source->songs[3].slots[1] = { 5, 3 };
    source->chainLength = 2;
    source->chain[0] = 8;
    source->chain[1] = 9;

    auto target = sentinelProject();
    // Markers on both sides of the new length 2: slot 1 is replaced by the document, slots 2 and
    // 31 stay. Song 47 has length 0 in the source, so its slot 0 stays as well.
    target->songs[3].slots[1] = { 40, 7 };
    target->songs[3].slots[2] = { 41, 8 };
    target->songs[3].slots[31] = { 42, 16 };
    target->songs[47].slots[0] = { 43, 9 };
    target->chain[1] = 50;
    target->chain[2] = 51;
    target->chain[31] = 52;
    ASSERT_TRUE (readDocument (*target, documentOf (*source)));

    auto slot = [&] (int song, int i) {
        const auto& s = target->songs[song].slots[i];
        return std::make_pair ((int) s.pattern, (int) s.repeats);
    };
    EXPECT_EQ (target->songs[3].length, 2);
    EXPECT_EQ (slot (3, 1), std::make_pair (5, 3));  // given
    EXPECT_EQ (slot (3, 2), std::make_pair (41, 8)); // past the length: kept
    EXPECT_EQ (slot (3, 31), std::make_pair (42, 16));
    EXPECT_EQ (target->songs[47].length, 0);
    EXPECT_EQ (slot (47, 0), std::make_pair (43, 9));
    EXPECT_EQ (target->chainLength, 2);
    EXPECT_EQ (std::vector<int> (target->chain, target->chain + 3), (std::vector<int> { 8, 9, 51 }));
    EXPECT_EQ (target->chain[31], 52);

    // The patterns and kits are all given (or made afresh): nothing of the target's stays there.
    EXPECT_EQ (target->patterns[0].length, source->patterns[0].length);
    EXPECT_EQ (target->patterns[5].tracks[2].steps[9].trig, source->patterns[5].tracks[2].steps[9].trig);
    EXPECT_STREQ (target->kits[3].name, source->kits[3].name);
}

TEST (ProjectDocument, KitNamesComeBackAsValidUtf8)
{
    // clang-format off
    struct Case { const char* what; std::string field; std::string expected; };
    // The field is 24 bytes and the last one is forced to 0. With 21 letters and a three-byte
    // character, that cuts the character's third byte, and the two left over are dropped. Literals
    // such as "a\x80" "b" are split because b is a hex digit and would otherwise join the escape.
    const Case cases[] = {
        { "plain", "Plain", "Plain" },
        { "two-byte character", "Z\xc3\xbcri", "Z\xc3\xbcri" },
        { "24 bytes without terminator", std::string (24, 'A'), std::string (23, 'A') },
        { "Latin-1 byte", "Caf\xe9 Beat", "Caf Beat" },
        { "character cut by the terminator", std::string (21, 'A') + "\xe2\x82\xac", std::string (21, 'A') },
        { "lone continuation", "a\x80" "b", "ab" },
        { "overlong slash", "a\xc0\xaf" "b", "ab" },
        { "surrogate", "a\xed\xa0\x80" "b", "ab" },
        { "above U+10FFFF", "a\xf4\x90\x80\x80" "b", "ab" },
        { "four-byte character", "a\xf0\x9f\x8e\xb5" "b", "a\xf0\x9f\x8e\xb5" "b" },
        { "lead bytes only", "\xff\xfe\xf8", "" },
    };
    // clang-format on

    auto b = patternSection ([] (Bytes& t) { t.emptyTrack(); });
    for (const auto& c : cases)
        b.kit (c.field, 36, [] (int, int) { return 0.5f; });
    auto p = readOrFail (b.block());

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& name = p->kits[i].name;
        EXPECT_EQ (std::string (name), cases[i].expected) << cases[i].what;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name, 24)) << cases[i].what;
        EXPECT_EQ (name[23], 0);
        EXPECT_EQ (bx::kitNameText (p->kits[i]), juce::String::fromUTF8 (cases[i].expected.data(), (int) cases[i].expected.size()))
            << cases[i].what;
    }

    // A valid name keeps the bytes after its terminator, so the document round-trips exactly.
    Bytes tail = patternSection ([] (Bytes& t) { t.emptyTrack(); });
    // The length 5 is needed because the literal has a zero after "Ok" and would otherwise end
    // there. Bytes 1 and 2 land at positions 3 and 4 of the name.
    tail.kit (std::string ("Ok\0\x01\x02", 5), 36, [] (int, int) { return 0.5f; });
    auto q = readOrFail (tail.block());
    EXPECT_EQ (q->kits[0].name[3], 1);
    EXPECT_EQ (q->kits[0].name[4], 2);

    // Text of a name set in memory is bounded and drops bad bytes.
    bx::Kit kit;
    // No terminator anywhere. The text takes 23 of the 24 bytes and loses the stray 0xC3 at
    // position 2, whose following byte isn't a continuation, which leaves 22 letters.
    std::memset (kit.name, 'x', sizeof (kit.name));
    kit.name[2] = '\xc3';
    EXPECT_EQ (bx::kitNameText (kit), juce::String (std::string (22, 'x')));
}
} // namespace
