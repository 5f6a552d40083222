/*
 * Checks that a processor's saved state, as raw bytes or as a project file, restores exactly or
 * not at all. The helpers build distinctive settings and sample files. A typical test saves one
 * processor, edits or damages the tree or its bytes, loads the result into another processor and
 * compares a fresh save with the expected bytes. A generation counter tells an accepted load from
 * a refused one, since the host call returns nothing. Later tests follow the sample pool through
 * missing files, a project reset, and restores on a host thread beside timers, parameter moves and
 * pool copies.
 */
#include "PoolTestSupport.h"
#include "ProcessorRig.h"

#include "model/FactoryKits.h"
#include "model/Params.h"
#include "model/ProjectDocument.h"
#include "processor/BoundedValueTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

using namespace bxtest;

namespace
{
// Owns one uniquely named directory for the length of a test. The tests declare it ahead of the
// processors that load files from it, so by reverse order of destruction those processors are gone
// before the directory is deleted.
struct TempFolder
{
    TempFolder() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelvane-state", "", false))
    {
        folder.createDirectory();
    }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

// A 24-bit WAV file of `frames` frames whose channel c holds value (c + 1) x 0.1 x (i % 7).
juce::File writeWav (const juce::File& file, int channels, int frames, double rate = 44100.0)
{
    juce::WavAudioFormat wav;
    // The pattern repeats every 7 frames and scales with the channel number, so a mix-down can be
    // told from a copied channel: frame 3 holds 0.3 in channel 0 and 0.6 in channel 1, and their
    // mean is 0.45.
    writeAudio (wav, file, channels, frames, rate, 24, [] (int c, int i) { return (float) (c + 1) * 0.1f * (float) (i % 7); });
    return file;
}

// Makes a sample without touching the disk. The path is the part that matters to a saved state,
// because it is what a load uses to find the sample again. Callers keep the returned pointer to
// check later that a slot still holds the very same object, not an equal one.
std::shared_ptr<bx::SampleData> dummySample (const juce::String& path)
{
    auto s = std::make_shared<bx::SampleData>();
    s->samples.assign (100, 0.25f);
    s->path = path;
    s->name = "dummy";
    return s;
}

// Serialises with JUCE's own tree format, the one setStateInformation reads, so a tree edited by a
// test can be fed back as if a host had stored it.
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Settings that differ from a new processor's in every part of the state.
void makeDistinct (TorvinDrumsProcessor& p)
{
    // These values must stay inside their valid ranges and away from the reset ones (tempo 124,
    // kit 0, kitY 1, pattern 0, song 0, song mode off). A value equal to its default would let a
    // restore that skips it pass unnoticed.
    p.setGlobalParameter (bx::GlobalParam::tempo, 97.0f);
    p.setTrackParameter (2, bx::TrackParam::decay, 0.3f);
    p.selectKit (3);
    p.setTrackParameter (1, bx::TrackParam::pan, -0.4f);
    p.setKitName (3, "Distinct");
    p.engine.kitY.store (5);
    p.engine.currentPattern.store (6);
    p.engine.currentSong.store (4);
    p.engine.songMode.store (true);
    p.engine.selectedTrack.store (2);
    // The step is written straight into the document, in pattern 6, the pattern made current
    // above. Its velocity of 77 is looked up again in the saved binary document.
    auto& step = p.project->patterns[6].tracks[4].steps[9];
    step.trig = 1;
    step.velocity = 77;
    p.project->chainLength = 2;
    p.project->chain[0] = 6;
    p.project->chain[1] = 2;
}

// Loads the bytes and reports whether they were accepted. setStateInformation returns void, so the
// answer comes from stateGeneration, which an accepted state raises by one and a refused state
// leaves alone.
bool applyBytes (TorvinDrumsProcessor& p, const juce::MemoryBlock& bytes)
{
    const int before = p.stateGeneration.load();
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    return p.stateGeneration.load() != before;
}

// Looks a parameter up by its "id" property. The result points at the caller's own variable, and a
// ValueTree is a handle to shared data, so setting a property through it edits the parameter tree
// it was found in. Null means that no child has that id.
juce::ValueTree* findParam (juce::ValueTree& parameterState, const juce::String& id, juce::ValueTree& out)
{
    out = parameterState.getChildWithProperty ("id", id);
    return out.isValid() ? &out : nullptr;
}
} // namespace

// Pins the layout of the saved tree. Order matters as much as content, because properties and
// children are serialised in the order they were added, and other tests compare whole states byte
// for byte.
TEST (ProcessorState, TreeHoldsItsPropertiesAndChildrenInOrder)
{
    TorvinDrumsProcessor p;
    makeDistinct (p);
    // Slot 4 lies beyond the three built-in samples in slots 0 to 2 and leaves slot 3 empty, which
    // shows that the pool lists occupied slots and records the slot number, not the position in
    // the list.
    p.setPoolSlot (4, dummySample ("factory:4"));
    const auto tree = p.writeState();

    ASSERT_TRUE (tree.hasType ("TorvinDrums"));
    const char* names[] = { "version", "project", "curKit", "kitY", "curPattern", "curSong", "songMode", "selTrack" };
    // Asserted, not merely expected, because the loop below asks for eight property names by
    // index.
    ASSERT_EQ (tree.getNumProperties(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), names[i]);
    EXPECT_EQ ((int) tree["version"], 1);
    EXPECT_TRUE (tree["project"].isBinaryData());
    EXPECT_EQ ((int) tree["curKit"], 3);
    EXPECT_EQ ((int) tree["kitY"], 5);
    EXPECT_EQ ((int) tree["curPattern"], 6);
    EXPECT_EQ ((int) tree["curSong"], 4);
    // The type is checked as well as the value: an integer 1 would also convert to true but would
    // be stored as different bytes.
    EXPECT_TRUE (tree["songMode"].isBool() && (bool) tree["songMode"]);
    EXPECT_EQ ((int) tree["selTrack"], 2);

    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (0).hasType ("TORVINDRUMS"));
    const auto pool = tree.getChild (1);
    ASSERT_TRUE (pool.hasType ("Pool"));
    // The three built-in samples come first, by their "factory:" paths, then the slot set here.
    ASSERT_EQ (pool.getNumChildren(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (pool.getChild (i)["path"].toString(), "factory:" + juce::String (i));
    const auto sample = pool.getChild (3);
    EXPECT_TRUE (sample.hasType ("Sample"));
    EXPECT_EQ (sample.getPropertyName (0).toString(), "slot");
    EXPECT_EQ (sample.getPropertyName (1).toString(), "path");
    EXPECT_EQ (sample.getPropertyName (2).toString(), "name");
    EXPECT_EQ ((int) sample["slot"], 4);
    EXPECT_EQ (sample["path"].toString(), "factory:4");

    // The document holds the live knobs in the current kit.
    bx::Project read;
    // The false argument makes the stream read the tree's memory block in place without copying
    // it, so the tree has to outlive the stream.
    juce::MemoryInputStream in (*tree["project"].getBinaryData(), false);
    ASSERT_TRUE (bx::readProject (read, in));
    EXPECT_FLOAT_EQ (read.kits[3].values[2][bx::TrackParam::decay], plainValue (p, trackIndex (2, bx::TrackParam::decay)));
    EXPECT_EQ (read.patterns[6].tracks[4].steps[9].velocity, 77);

    // A queued pattern is saved as the current one.
    p.engine.currentPattern.store (5);
    // With pattern 5 playing and 9 queued, the save must give 9. A reload therefore lands on the
    // pattern that was about to play.
    p.engine.queuedPattern.store (9);
    EXPECT_EQ ((int) p.writeState()["curPattern"], 9);
}

// Saving, loading and saving again must give the same bytes, through memory and through a file.
// Comparing whole blocks catches a lost or reordered field even when no line here names it.
TEST (ProcessorState, RoundTripIsByteIdentical)
{
    TempFolder temp;
    TorvinDrumsProcessor a;
    makeDistinct (a);
    int used = -1;
    ASSERT_EQ (a.importSample (writeWav (temp.folder.getChildFile ("loop.wav"), 2, 4410), used, 7), "");
    ASSERT_EQ (used, 7);

    const auto first = stateOf (a);
    // A second save of an untouched processor must match the first, so saving itself may not alter
    // what it saves. The comparisons with other processors below depend on this.
    EXPECT_EQ (stateOf (a), first);

    TorvinDrumsProcessor b;
    const int generation = b.stateGeneration.load();
    EXPECT_TRUE (applyBytes (b, first));
    // One load counts as exactly one change. A rise of two would mean that the state was announced
    // twice.
    EXPECT_EQ (b.stateGeneration.load(), generation + 1);
    EXPECT_EQ (stateOf (b), first);

    EXPECT_EQ (b.currentKit.load(), 3);
    EXPECT_EQ (b.engine.kitY.load(), 5);
    EXPECT_EQ (b.engine.currentPattern.load(), 6);
    EXPECT_EQ (b.engine.currentSong.load(), 4);
    EXPECT_TRUE (b.engine.songMode.load());
    EXPECT_EQ (b.engine.selectedTrack.load(), 2);
    EXPECT_EQ (b.engine.lockRecordHoldoff.load(), 16);
    EXPECT_FLOAT_EQ (plainValue (b, globalIndex (bx::GlobalParam::tempo)), 97.0f);
    EXPECT_EQ (b.getKitName (3), "Distinct");
    ASSERT_NE (b.samplePool[7], nullptr);
    EXPECT_EQ (b.samplePool[7]->name, "loop");
    // The engine holds a raw pointer while the pool holds the shared one, so both have to be
    // updated together on a restore. If they differed, the engine would play a sample that is not
    // the pool's.
    EXPECT_EQ (b.engine.samples[7], b.samplePool[7].get());

    // Through a project file: the same bytes.
    const auto file = temp.folder.getChildFile ("song.kelvanedrums");
    ASSERT_TRUE (a.saveProjectFile (file));
    juce::MemoryBlock onDisk;
    // The file is the plain state with no header or wrapper of its own, which is why it can be
    // compared directly with the block a host would receive.
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_EQ (onDisk, first);
    TorvinDrumsProcessor c;
    EXPECT_TRUE (c.loadProjectFile (file));
    EXPECT_EQ (stateOf (c), first);

    // The older extension is only a name.
    const auto old = temp.folder.getChildFile ("song.torvindrums");
    ASSERT_TRUE (file.copyFileTo (old));
    TorvinDrumsProcessor d;
    EXPECT_TRUE (d.loadProjectFile (old));
    EXPECT_EQ (stateOf (d), first);
}

// Damaged or absent root properties do not refuse a state. Numbers outside a range are moved to
// its nearest end, and a missing property takes a fixed default instead of the value the receiving
// processor had.
TEST (ProcessorState, RootPropertiesAreClampedOrDefaulted)
{
    // One row of the table: edit damages a private copy of a good tree, and check inspects the
    // processor that loaded it. The name appears in the trace when a row fails.
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> edit;
        std::function<void (TorvinDrumsProcessor&)> check;
    };
    const double nan = std::nan ("");
    // The limits are visible in the rows: 99 becomes kit 63, 12 becomes track 7 and -5 becomes
    // song 0. The value 1.0e300 does not fit an int, and converting such a double is undefined in
    // C++, so it has to be limited before the conversion. NaN compares false with any bound and
    // needs its own handling; here it gives 0. Text is accepted for kitY, where "12" reads as 12.
    const Case cases[] = {
        { "curKit 99", [] (auto& t) { t.setProperty ("curKit", 99, nullptr); }, [] (auto& p) { EXPECT_EQ (p.currentKit.load(), 63); } },
        { "curKit huge", [] (auto& t) { t.setProperty ("curKit", 1.0e300, nullptr); }, [] (auto& p) { EXPECT_EQ (p.currentKit.load(), 63); } },
        { "curSong -5", [] (auto& t) { t.setProperty ("curSong", -5, nullptr); }, [] (auto& p) { EXPECT_EQ (p.engine.currentSong.load(), 0); } },
        { "selTrack 12", [] (auto& t) { t.setProperty ("selTrack", 12, nullptr); }, [] (auto& p) { EXPECT_EQ (p.engine.selectedTrack.load(), 7); } },
        { "curPattern 70", [] (auto& t) { t.setProperty ("curPattern", 70, nullptr); },
          [] (auto& p) {
              EXPECT_EQ (p.engine.currentPattern.load(), 63);
              // A load replaces the current pattern outright. The pattern 4 queued beforehand must
              // be dropped, or it would take over from the restored one.
              EXPECT_EQ (p.engine.queuedPattern.load(), -1);
          } },
        { "curPattern NaN", [nan] (auto& t) { t.setProperty ("curPattern", nan, nullptr); }, [] (auto& p) { EXPECT_EQ (p.engine.currentPattern.load(), 0); } },
        { "no kitY", [] (auto& t) { t.removeProperty ("kitY", nullptr); }, [] (auto& p) { EXPECT_EQ (p.engine.kitY.load(), 1); } },
        { "no curSong", [] (auto& t) { t.removeProperty ("curSong", nullptr); }, [] (auto& p) { EXPECT_EQ (p.engine.currentSong.load(), 0); } },
        { "no songMode", [] (auto& t) { t.removeProperty ("songMode", nullptr); }, [] (auto& p) { EXPECT_FALSE (p.engine.songMode.load()); } },
        { "kitY as text", [] (auto& t) { t.setProperty ("kitY", "12", nullptr); }, [] (auto& p) { EXPECT_EQ (p.engine.kitY.load(), 12); } },
    };

    TorvinDrumsProcessor source;
    makeDistinct (source);
    const auto base = source.writeState();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TorvinDrumsProcessor p;
        // Values left over from an earlier session. For "no kitY" the source had 5 and this
        // processor has 9, so the expected 1 can come from neither of them.
        p.engine.kitY.store (9);
        p.engine.queuedPattern.store (4);
        // A deep copy is needed here. Assigning a ValueTree shares its data, and the damage done
        // by one row would then carry over into the next.
        auto tree = base.createCopy();
        c.edit (tree);
        ASSERT_TRUE (applyBytes (p, bytesOf (tree)));
        c.check (p);
    }
}

// NaN and both infinities are tried on three parameters. Such a value falls back to that
// parameter's default while the rest of the state still loads, so one bad number does not cost the
// user the project.
TEST (ProcessorState, NonFiniteParameterValuesBecomeDefaults)
{
    TorvinDrumsProcessor source;
    makeDistinct (source);
    auto tree = source.writeState();
    auto parameters = tree.getChildWithName ("TORVINDRUMS");
    juce::ValueTree child;
    ASSERT_NE (findParam (parameters, "tempo", child), nullptr);
    child.setProperty ("value", std::nan (""), nullptr);
    // Parameter ids count tracks from 1 and trackIndex counts from 0, so "t3_decay" is track 2 and
    // "t2_pan" is track 1 in the checks below.
    ASSERT_NE (findParam (parameters, "t3_decay", child), nullptr);
    child.setProperty ("value", HUGE_VAL, nullptr);
    ASSERT_NE (findParam (parameters, "t2_pan", child), nullptr);
    child.setProperty ("value", -HUGE_VAL, nullptr);

    TorvinDrumsProcessor p;
    ASSERT_TRUE (applyBytes (p, bytesOf (tree)));
    for (int i : { globalIndex (bx::GlobalParam::tempo), trackIndex (2, bx::TrackParam::decay), trackIndex (1, bx::TrackParam::pan) })
    {
        auto& param = *p.params[(size_t) i];
        // getDefaultValue is on JUCE's normalised 0 to 1 scale and is converted to the parameter's
        // own range before it is compared with the plain value.
        EXPECT_FLOAT_EQ (plainValue (p, i), param.convertFrom0to1 (param.getDefaultValue())) << param.paramID;
        EXPECT_TRUE (std::isfinite (param.getValue()));
    }
    EXPECT_FLOAT_EQ (plainValue (p, globalIndex (bx::GlobalParam::tempo)), 124.0f);
    // The finite values of the same state still apply.
    EXPECT_EQ (p.currentKit.load(), 3);
}

// A refused state must leave the processor as it was, with no part applied. Each bad block is
// tried both as host data and as a project file, and the settings are compared with a save taken
// before the first attempt.
TEST (ProcessorState, RefusedStatesAndFilesChangeNothing)
{
    ProcessorProbe source;
    makeDistinct (source);
    const auto baseTree = source.writeState();
    const auto base = bytesOf (baseTree);

    auto edited = [&] (std::function<void (juce::ValueTree&)> edit) {
        auto tree = baseTree.createCopy();
        edit (tree);
        return bytesOf (tree);
    };
    auto raw = [] (std::function<void (juce::MemoryOutputStream&)> write) {
        juce::MemoryOutputStream out;
        write (out);
        return out.getMemoryBlock();
    };
    // Hand-written cases follow JUCE's stream layout: the type name, a property count, each
    // property as a name and a sized value, a child count, then the children in the same form.
    // After this header a case can put a false count or size at a chosen place.
    auto header = [] (juce::MemoryOutputStream& out) { out.writeString ("TorvinDrums"); };

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
    cases.push_back ({ "foreign type", edited ([] (auto& t) {
                           juce::ValueTree other ("OtherSynth");
                           other.copyPropertiesAndChildrenFrom (t, nullptr);
                           t = other;
                       }) });
    cases.push_back ({ "no version", edited ([] (auto& t) { t.removeProperty ("version", nullptr); }) });
    cases.push_back ({ "version 2", edited ([] (auto& t) { t.setProperty ("version", 2, nullptr); }) });
    // The version has to be an integer. Text is refused here even though it reads as 1, while kitY
    // accepts text.
    cases.push_back ({ "version as text", edited ([] (auto& t) { t.setProperty ("version", "1", nullptr); }) });
    cases.push_back ({ "no project", edited ([] (auto& t) { t.removeProperty ("project", nullptr); }) });
    cases.push_back ({ "project as text", edited ([] (auto& t) { t.setProperty ("project", "BXP1", nullptr); }) });
    cases.push_back ({ "project with a wrong magic", edited ([] (auto& t) {
                           juce::MemoryBlock doc (*t["project"].getBinaryData());
                           static_cast<char*> (doc.getData())[0] = 'Q';
                           t.setProperty ("project", doc, nullptr);
                       }) });
    // The outer tree is intact and only the document inside it is cut to 12 bytes. The document
    // therefore has to be read successfully before the other root properties are applied, or kit
    // and pattern would change ahead of the refusal.
    cases.push_back ({ "project with a broken step list", edited ([] (auto& t) {
                           juce::MemoryBlock doc (*t["project"].getBinaryData());
                           doc.setSize (12);
                           t.setProperty ("project", doc, nullptr);
                       }) });
    {
        // The parameter tree alone, as an XML blob: what an earlier build saved.
        juce::MemoryBlock xml;
        juce::AudioProcessor::copyXmlToBinary (*source.valueTreeState.copyState().createXml(), xml);
        cases.push_back ({ "parameters as XML", xml });
    }
    cases.push_back ({ "one byte", raw ([] (auto& out) { out.writeByte (1); }) });
    cases.push_back ({ "type only", raw ([&] (auto& out) { header (out); }) });
    cases.push_back ({ "child count beyond the data", raw ([&] (auto& out) {
                           header (out);
                           out.writeCompressedInt (0);
                           out.writeCompressedInt (0x7fffffff);
                       }) });
    // A reader that reserved memory for the announced count before looking at the remaining data
    // would ask for room for over two billion entries. The count has to be held against the bytes
    // that are left.
    cases.push_back ({ "property count beyond the data", raw ([&] (auto& out) {
                           header (out);
                           out.writeCompressedInt (0x7fffffff);
                           out.writeString ("version");
                       }) });
    cases.push_back ({ "binary size beyond the data", raw ([&] (auto& out) {
                           header (out);
                           out.writeCompressedInt (1);
                           out.writeString ("project");
                           out.writeCompressedInt (0x7fffffff);
                           out.writeByte (8);
                           out.writeInt (bx::kProjectMagic);
                       }) });
    // The size of 6 is truthful: one type byte, plus five for the compressed count (a length byte
    // and four value bytes). Checking the size against the data is therefore not enough, and the
    // item count inside the value needs its own check.
    cases.push_back ({ "array of a billion items", raw ([&] (auto& out) {
                           header (out);
                           out.writeCompressedInt (1);
                           out.writeString ("version");
                           out.writeCompressedInt (6);
                           out.writeByte (7);
                           out.writeCompressedInt (1 << 30);
                           out.writeCompressedInt (0);
                       }) });
    // A compressed integer starts with a byte that gives the number of value bytes, at most four.
    // Here it announces 127, so the count has to be rejected and not taken as zero, which would
    // look like a tree without properties.
    cases.push_back ({ "size byte of a corrupt count", raw ([&] (auto& out) {
                           header (out);
                           out.writeByte (0x7f);
                           out.writeInt (5);
                       }) });
    cases.push_back ({ "negative child count", raw ([&] (auto& out) {
                           header (out);
                           out.writeCompressedInt (0);
                           out.writeCompressedInt (-3);
                       }) });
    // Each level has no properties and one child, and the last is closed properly, so the counts
    // agree with the data. A reader that calls itself for each level could exhaust the stack,
    // which is why nesting has a limit of its own.
    cases.push_back ({ "children nested 100000 deep", raw ([&] (auto& out) {
                           header (out);
                           for (int i = 0; i < 100000; ++i)
                           {
                               out.writeCompressedInt (0);
                               out.writeCompressedInt (1);
                               out.writeString ("a");
                           }
                           out.writeCompressedInt (0);
                           out.writeCompressedInt (0);
                       }) });
    // Cut anywhere: a tree that JUCE would read partly and hand over as if whole.
    for (size_t length = 0; length < base.getSize(); length += 1 + base.getSize() / 97)
        cases.push_back ({ "cut at " + juce::String ((int) length), juce::MemoryBlock (base.getData(), length) });
    // The loop above moves in steps of about a hundredth of the state (101 bytes for a state of
    // 9700) and can pass over the tail. These cuts try each of the last twelve lengths, where
    // almost everything has been read and the missing end is easiest to overlook.
    for (size_t back = 1; back <= 12; ++back)
        cases.push_back ({ "cut " + juce::String ((int) back) + " from the end", juce::MemoryBlock (base.getData(), base.getSize() - back) });

    TempFolder temp;
    TorvinDrumsProcessor p;
    makeDistinct (p);
    // The source has no sample in slot 12, so its pool, if it were applied from a refused state,
    // would clear this slot and show up in the comparison. The other settings equal the source's
    // and would not reveal it.
    p.setPoolSlot (12, dummySample ("/nowhere/kick.wav"));
    const auto before = stateOf (p);
    const int generation = p.stateGeneration.load();

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (p.stateGeneration.load(), generation);
        EXPECT_EQ (stateOf (p), before);

        const auto file = temp.folder.getChildFile ("refused.kelvanedrums");
        // JUCE's replaceWithData deletes the file when given zero bytes, so the "cut at 0" case
        // meets a missing file. An existing file of zero length is tried separately after the
        // loop.
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (p.loadProjectFile (file));
        EXPECT_EQ (p.stateGeneration.load(), generation);
    }
    EXPECT_EQ (stateOf (p), before);

    // Files that hold no state at all, and one too large to read.
    EXPECT_FALSE (p.loadProjectFile (juce::File()));
    EXPECT_FALSE (p.loadProjectFile (temp.folder));
    EXPECT_FALSE (p.loadProjectFile (temp.folder.getChildFile ("missing.kelvanedrums")));
    const auto empty = temp.folder.getChildFile ("empty.kelvanedrums");
    ASSERT_TRUE (empty.create());
    EXPECT_FALSE (p.loadProjectFile (empty));
    const auto huge = temp.folder.getChildFile ("huge.kelvanedrums");
    {
        // A real state padded past 64 MB (sparse on disk).
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.write (base.getData(), base.getSize());
        // Writing one byte at this position makes the file one byte longer than the limit. Its
        // beginning is a good state, and extra bytes after a tree are otherwise allowed, so the
        // size alone is the ground for refusal.
        out.setPosition ((juce::int64) TorvinDrumsProcessor::kMaxStateBytes);
        out.writeByte (0);
    }
    EXPECT_FALSE (p.loadProjectFile (huge));
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (base.getData(), 0);
    // The host interface passes the size as a signed int. A negative one has to be caught before
    // it is converted to an unsigned size, where -5 would become an enormous length.
    p.setStateInformation (base.getData(), -5);
    EXPECT_EQ (p.stateGeneration.load(), generation);
    EXPECT_EQ (stateOf (p), before);

    // The same bytes, whole, are a good state.
    EXPECT_TRUE (applyBytes (p, base));
}

// Corrupted input may be accepted or refused, but in both cases the processor must stay usable: a
// refusal changes nothing, and after either outcome the parameters are finite. The fixed seed
// repeats the same 300 inputs in each run, so a failing trial number can be reproduced.
TEST (ProcessorState, RandomAndCorruptedBytesNeverCrash)
{
    TorvinDrumsProcessor source;
    makeDistinct (source);
    const auto base = stateOf (source);

    TorvinDrumsProcessor p;
    juce::Random random (20240611);
    for (int trial = 0; trial < 300; ++trial)
    {
        juce::MemoryBlock bytes;
        if (trial % 3 == 0)
        {
            // Junk after a plausible type name.
            juce::MemoryOutputStream out (bytes, false);
            // One trial in three takes this branch, and those alternate: trials 0, 6 and 12 start
            // with the expected type name and get past the first check, while 3, 9 and 15 start
            // with an empty one.
            out.writeString (trial % 2 == 0 ? "TorvinDrums" : "");
            for (int i = random.nextInt (600); --i >= 0;)
                out.writeByte ((char) random.nextInt (256));
        }
        else
        {
            // A real state with a few bytes flipped.
            bytes = base;
            // The mask is between 1 and 255 and never 0, so each XOR really changes its byte. One
            // to six are applied, and two may fall on the same byte.
            for (int i = 1 + random.nextInt (6); --i >= 0;)
                static_cast<uint8_t*> (bytes.getData())[random.nextInt ((int) bytes.getSize())] ^= (uint8_t) (1 + random.nextInt (255));
        }

        // Taken anew in each trial, because a flip that is accepted stays in force and becomes the
        // starting point of the next one.
        const auto before = stateOf (p);
        if (! applyBytes (p, bytes))
            EXPECT_EQ (stateOf (p), before) << trial;
        for (int i = 0; i < TorvinDrumsProcessor::kNumHostParams; ++i)
            ASSERT_TRUE (std::isfinite (plainValue (p, i))) << trial;
    }
}

// The bounds check must not be stricter than the format itself. The tree holds an integer, a
// 64-bit integer, a double, a bool, text, binary data and an empty value, together with nested
// children, and it must both pass the check and read back as an equal tree.
TEST (ProcessorState, BoundedCheckAcceptsWhatJuceWrites)
{
    juce::ValueTree tree ("A");
    tree.setProperty ("i", 7, nullptr);
    tree.setProperty ("l", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("d", 0.25, nullptr);
    tree.setProperty ("b", true, nullptr);
    tree.setProperty ("s", "text", nullptr);
    tree.setProperty ("m", juce::MemoryBlock (100, true), nullptr);
    tree.setProperty ("v", juce::var(), nullptr);
    juce::ValueTree child ("B");
    child.appendChild (juce::ValueTree ("C"), nullptr);
    tree.appendChild (child, nullptr);
    auto bytes = bytesOf (tree);
    EXPECT_TRUE (bx::isBoundedValueTree (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (bx::readBoundedValueTree (bytes.getData(), bytes.getSize()).isEquivalentTo (tree));

    // Trailing bytes (a host's own data after the tree) are allowed.
    bytes.append ("\0\0\0junk", 7);
    EXPECT_TRUE (bx::isBoundedValueTree (bytes.getData(), bytes.getSize()));

    juce::ValueTree deep ("D");
    // This is a second handle to the same root. Appending through it grows the tree held by deep,
    // and moving it to the new child lengthens the chain by one level per pass.
    auto node = deep;
    for (int i = 0; i < bx::kMaxValueTreeDepth; ++i)
    {
        juce::ValueTree next ("D");
        node.appendChild (next, nullptr);
        node = next;
    }
    auto deepBytes = bytesOf (deep);
    EXPECT_TRUE (bx::isBoundedValueTree (deepBytes.getData(), deepBytes.getSize()));
    // The limit counts levels below the root. The chain so far has exactly kMaxValueTreeDepth of
    // them and passes; this one more must be refused.
    node.appendChild (juce::ValueTree ("D"), nullptr);
    deepBytes = bytesOf (deep);
    EXPECT_FALSE (bx::isBoundedValueTree (deepBytes.getData(), deepBytes.getSize()));
}

// Covers how the "Pool" child of a state changes the slots: which samples stay, which are cleared,
// which are imported from disk, and what happens to entries that cannot be used.
TEST (ProcessorState, PoolEntriesOfAState)
{
    TempFolder temp;
    const auto kick = writeWav (temp.folder.getChildFile ("kick.wav"), 2, 2000);
    // Written as WAV under a name without an extension. It must still import below, so the format
    // has to be recognised from the content.
    const auto snare = writeWav (temp.folder.getChildFile ("snare"), 1, 1000);

    TorvinDrumsProcessor source;
    const auto base = source.writeState();
    // Replaces the pool of a good state with the given entries. A void slot leaves the "slot"
    // property out entirely. The name "ignored" differs from the file names, so the later checks
    // show that an imported sample is named after its file.
    auto withPool = [&] (std::vector<std::pair<juce::var, juce::String>> entries) {
        auto tree = base.createCopy();
        auto pool = tree.getChildWithName ("Pool");
        pool.removeAllChildren (nullptr);
        for (const auto& [slot, path] : entries)
        {
            juce::ValueTree entry ("Sample");
            if (! slot.isVoid())
                entry.setProperty ("slot", slot, nullptr);
            entry.setProperty ("path", path, nullptr);
            entry.setProperty ("name", "ignored", nullptr);
            pool.appendChild (entry, nullptr);
        }
        return tree;
    };

    TorvinDrumsProcessor p;
    // Keeps the original pointers, so the checks can ask whether a slot holds the same object and
    // not merely one with the same path.
    std::shared_ptr<bx::SampleData> held[bx::kPoolSlots];
    auto fill = [&] {
        for (int s : { 0, 1, 2, 3, 5, 10, 63 })
        {
            held[s] = dummySample ("factory:" + juce::String (s));
            p.setPoolSlot (s, held[s]);
        }
    };
    fill();

    // No "Pool" child: the pool stays.
    {
        auto tree = base.createCopy();
        tree.removeChild (tree.getChildWithName ("Pool"), nullptr);
        ASSERT_TRUE (p.readState (tree));
        for (int s : { 0, 1, 2, 3, 5, 10, 63 })
            EXPECT_EQ (p.samplePool[(size_t) s], held[s]) << s;
    }

    // Only slots 1, 2 and 4 named: slots 3 and 5 to 63 are cleared, 0 is kept; entries without a
    // slot or beyond the pool are skipped. "factory:" paths are never read from disk: slot 1
    // keeps the built-in sample it holds; one that names another slot's plays nothing.
    ASSERT_TRUE (p.readState (withPool ({ { 4, "factory:4" }, { 70, kick.getFullPathName() }, { {}, kick.getFullPathName() }, { 1, "factory:1" }, { 2, "factory:9" } })));
    EXPECT_EQ (p.samplePool[0], held[0]);
    EXPECT_EQ (p.samplePool[1], held[1]);
    // Slot 2 is named but points at "factory:9", another slot's sample. Slot 4 names its own
    // built-in path, yet held no sample before the load. Both end up silent, like the slots that
    // were not named.
    for (int s = 2; s < bx::kPoolSlots; ++s)
    {
        EXPECT_EQ (p.samplePool[(size_t) s], nullptr) << s;
        EXPECT_EQ (p.engine.samples[s], nullptr) << s;
    }
    // The slots are silent but their paths are remembered, so the state's references are not lost.
    EXPECT_EQ (p.missingPoolSample (2).path, "factory:9");
    EXPECT_EQ (p.missingPoolSample (4).path, "factory:4");
    // Voices may still be playing samples the load has just taken out of the pool, so a stop is
    // requested along with the change.
    EXPECT_TRUE (p.engine.stopAllVoicesRequest.load());

    // A file on a named slot is imported, once; a slot whose file is missing plays nothing.
    fill();
    // Slots 7 and 8 name real files. Slot 5 held a sample before and names a missing file, so it
    // must be emptied, not left as it was. Slot 6 has a relative path, which is not resolved
    // against any folder.
    const auto files = withPool ({ { 7, kick.getFullPathName() }, { 8, snare.getFullPathName() }, { 5, "/no/such/file.wav" }, { 6, "relative/kick.wav" } });
    ASSERT_TRUE (p.readState (files));
    ASSERT_NE (p.samplePool[7], nullptr);
    ASSERT_NE (p.samplePool[8], nullptr);
    EXPECT_EQ (p.samplePool[5], nullptr);
    EXPECT_EQ (p.samplePool[6], nullptr);
    EXPECT_EQ (p.samplePool[3], nullptr);
    EXPECT_EQ (p.samplePool[7]->name, "kick");
    EXPECT_EQ (p.samplePool[8]->name, "snare");
    EXPECT_EQ (p.samplePool[7]->path, kick.getFullPathName());
    ASSERT_EQ (p.samplePool[7]->samples.size(), 2000u);
    EXPECT_NEAR (p.samplePool[7]->samples[3], (0.1f * 3 + 0.2f * 3) * 0.5f, 1e-5f); // the mean of both channels
    EXPECT_DOUBLE_EQ (p.samplePool[7]->sampleRate, 44100.0);

    const auto kickSample = p.samplePool[7];
    // Loading the same state again must find the slot's sample by its path and keep it. The equal
    // pointer proves that the file was not imported a second time.
    ASSERT_TRUE (p.readState (files));
    EXPECT_EQ (p.samplePool[7], kickSample);
}

// A slot whose file is gone must never play the previous project's sample, nor lose the
// project's reference to the file: it plays nothing, the next save writes the reference back as
// it was loaded, and the display names the file.
TEST (ProcessorState, ASlotWhoseFileIsMissingPlaysNothingAndKeepsItsReference)
{
    TempFolder temp;
    const auto kick = writeWav (temp.folder.getChildFile ("kick.wav"), 1, 2000);
    const auto snare = writeWav (temp.folder.getChildFile ("snare.wav"), 1, 1000);
    juce::MemoryBlock state;
    {
        TorvinDrumsProcessor source;
        int used = -1;
        ASSERT_EQ (source.importSample (kick, used, 4), "");
        ASSERT_EQ (source.importSample (snare, used, 6), "");
        state = stateOf (source);
    }
    ASSERT_TRUE (kick.deleteFile());
    // A second kind of failure: this file still exists but cannot be decoded. It has to be treated
    // like the deleted one, so testing for existence is not enough.
    ASSERT_TRUE (snare.replaceWithText ("no longer audio"));

    // The previous project had samples of its own in those slots, and slot 1's built-in is gone.
    TorvinDrumsProcessor p;
    juce::StringArray messages;
    p.onStatusMessage = [&messages] (const juce::String& text) { messages.add (text); };
    for (int slot : { 1, 4, 6 })
        p.setPoolSlot (slot, dummySample ("/other/project/" + juce::String (slot) + ".wav"));
    ASSERT_TRUE (applyBytes (p, state));

    for (int slot : { 4, 6 })
    {
        EXPECT_EQ (p.poolSample (slot), nullptr) << slot;
        EXPECT_EQ (p.engine.samples[slot], nullptr) << slot;
    }
    EXPECT_EQ (p.missingPoolSample (4).path, kick.getFullPathName());
    EXPECT_EQ (p.missingPoolSample (4).name, "kick");
    EXPECT_EQ (p.missingPoolSample (6).name, "snare");
    EXPECT_TRUE (p.missingPoolSample (5).isEmpty());
    // The built-in sample the state names is rendered again in its own slot.
    ASSERT_NE (p.poolSample (1), nullptr);
    EXPECT_EQ (p.poolSample (1)->name, "Factory Hit");
    EXPECT_EQ (p.poolSample (1)->path, "factory:1");

    // Saved again, the state is the one loaded.
    EXPECT_EQ (stateOf (p), state);

    // Shown on the timer's next tick, once an editor listens, after what the editor itself shows.
    EXPECT_TRUE (messages.isEmpty());
    // Loading may happen on a host thread, so the message waits for the timer. The text counts
    // slots from 1, so slot 4 appears as "slot 5".
    p.timerCallback();
    EXPECT_EQ (messages, juce::StringArray ("Couldn't load 2 samples, the first kick.wav into slot 5: the files are missing or "
                                            "unreadable."));

    // Such a slot is not free; a sample put there or a clear forgets the reference.
    int used = -1;
    const auto other = writeWav (temp.folder.getChildFile ("other.wav"), 1, 500);
    // After this loop slots 3 and 5 are the only empty ones, since 4 and 6 are reserved by their
    // missing files. Imports that ask for any slot with -1 must take 3, then 5, and then find none
    // free.
    for (int slot = 7; slot < bx::kPoolSlots; ++slot)
        p.setPoolSlot (slot, dummySample ("factory:" + juce::String (slot)));
    ASSERT_EQ (p.importSample (other, used, -1), "");
    EXPECT_EQ (used, 3);
    ASSERT_EQ (p.importSample (other, used, -1), "");
    EXPECT_EQ (used, 5);
    EXPECT_EQ (p.firstFreePoolSlot(), -1);
    p.clearPoolSlot (6);
    EXPECT_TRUE (p.missingPoolSample (6).isEmpty());
    EXPECT_EQ (p.firstFreePoolSlot(), 6);

    // With its file back, the next load plays it; one missing file is named alone.
    ASSERT_TRUE (writeWav (kick, 1, 2000).existsAsFile());
    messages.clear();
    auto tree = bx::readBoundedValueTree (state.getData(), state.getSize());
    auto pool = tree.getChildWithName ("Pool");
    // A path saved on Windows has to be kept exactly as written on any platform, and the message
    // must still find the file name after the last backslash, where "/" is the native separator as
    // well.
    pool.getChildWithProperty ("slot", 6).setProperty ("path", "C:\\Samples\\snare.wav", nullptr);
    ASSERT_TRUE (p.readState (tree));
    ASSERT_NE (p.poolSample (4), nullptr);
    EXPECT_EQ (p.poolSample (4)->path, kick.getFullPathName());
    EXPECT_TRUE (p.missingPoolSample (4).isEmpty());
    EXPECT_EQ (p.missingPoolSample (6).path, "C:\\Samples\\snare.wav");
    p.timerCallback();
    EXPECT_EQ (messages, juce::StringArray ("Couldn't load snare.wav into slot 7: the file is missing or unreadable."));

    // A state that does not name the slot forgets its reference.
    pool.removeChild (pool.getChildWithProperty ("slot", 6), nullptr);
    ASSERT_TRUE (p.readState (tree));
    EXPECT_TRUE (p.missingPoolSample (6).isEmpty());
    EXPECT_EQ (p.firstFreePoolSlot(), 3);
}

// A sample with no file (a recording made without a Samples folder) cannot come back from a
// state: one that names its slot with an empty path finds the slot empty, whatever the previous
// project held there, and says so.
TEST (ProcessorState, ASampleWithoutAFileIsNeverKeptByALoadedState)
{
    // An empty path stands for a sample that was never written to a file.
    const auto inMemory = [] (const juce::String& name) {
        auto s = dummySample ({});
        s->name = name;
        return s;
    };
    juce::MemoryBlock state;
    {
        TorvinDrumsProcessor source;
        source.setPoolSlot (5, inMemory ("Recording 1"));
        state = stateOf (source);
    }

    TorvinDrumsProcessor p;
    juce::StringArray messages;
    p.onStatusMessage = [&messages] (const juce::String& text) { messages.add (text); };
    // The first name equals the one in the state and the second does not. Neither sample may
    // survive: two empty paths are equal, but that must not count as a match, not even when the
    // names agree as well.
    for (const auto* name : { "Recording 1", "Resample 2" })
    {
        SCOPED_TRACE (name);
        p.setPoolSlot (5, inMemory (name)); // the previous project's own recording
        ASSERT_TRUE (applyBytes (p, state));
        EXPECT_EQ (p.poolSample (5), nullptr);
        EXPECT_EQ (p.engine.samples[5], nullptr);
        // Slot 3 comes first because 0 to 2 hold the built-in samples. Slot 5 is silent but still
        // reserved for the sample the state names.
        EXPECT_EQ (p.firstFreePoolSlot(), 3);
        messages.clear();
        p.timerCallback();
        // There is no file name to show, so the message uses the stored sample name. Slot 5 is
        // shown as 6.
        EXPECT_EQ (messages, juce::StringArray ("Couldn't load Recording 1 into slot 6: the file is missing or unreadable."));
    }
}

// A new project resets the document, the knobs and the playing position. The selected track, the
// sample pool and both clipboards belong to the session and stay.
TEST (ProcessorState, NewProjectResetsEverythingButTheSelectionPoolAndClipboards)
{
    TorvinDrumsProcessor fresh;

    TorvinDrumsProcessor p;
    makeDistinct (p);
    p.engine.queuedPattern.store (11);
    const auto sample = dummySample ("factory:20");
    p.setPoolSlot (20, sample);
    p.copyKit (0);
    p.copyPattern (6);
    const int generation = p.stateGeneration.load();
    // Attached after the setup, so it records what newProject reports and none of the changes made
    // above.
    HostListener host (p);

    p.newProject();
    EXPECT_EQ (p.stateGeneration.load(), generation + 1);
    EXPECT_EQ (p.currentKit.load(), 0);
    EXPECT_EQ (p.engine.kitY.load(), 1);
    EXPECT_EQ (p.engine.currentPattern.load(), 0);
    EXPECT_EQ (p.engine.queuedPattern.load(), -1);
    EXPECT_EQ (p.engine.currentSong.load(), 0);
    EXPECT_FALSE (p.engine.songMode.load());
    EXPECT_EQ (p.engine.selectedTrack.load(), 2);
    EXPECT_EQ (p.samplePool[20], sample);
    EXPECT_NE (p.kitClipboard, nullptr);
    EXPECT_NE (p.patternClipboard, nullptr);

    // Hosts hear of every reset value, without gestures.
    EXPECT_TRUE (host.begins.isEmpty());
    EXPECT_TRUE (host.changes.contains (globalIndex (bx::GlobalParam::tempo)));
    EXPECT_TRUE (host.changes.contains (trackIndex (2, bx::TrackParam::decay)));

    // The same contents and knobs as a new processor (skewed ranges may differ in the last bit).
    juce::MemoryOutputStream a, b;
    bx::writeProject (*p.project, a);
    bx::writeProject (*fresh.project, b);
    EXPECT_EQ (a.getMemoryBlock(), b.getMemoryBlock());
    // The tolerance is relative for large values and absolute for small ones: about 0.00124 at a
    // tempo of 124, and 0.00001 for values up to 1.
    for (int i = 0; i < TorvinDrumsProcessor::kNumHostParams; ++i)
        EXPECT_NEAR (plainValue (p, i), plainValue (fresh, i), 1e-5f * std::max (1.0f, std::abs (plainValue (fresh, i))))
            << p.params[(size_t) i]->paramID;
}

// Each restore replaces slot 5 while the editor copies the slot's reference: every copy is a
// whole sample, never one being replaced or freed (the sanitizer builds report an unguarded copy).
TEST (ProcessorState, RestoreOnAHostThreadRunsBesideTheTimerPoolChangesAndPoolCopies)
{
    TempFolder temp;
    const auto a = writeWav (temp.folder.getChildFile ("a.wav"), 1, 3000);
    const auto b = writeWav (temp.folder.getChildFile ("b.wav"), 2, 5000);

    TorvinDrumsProcessor p;
    juce::MemoryBlock states[2];
    // Both states fill slot 5 but differ in length, name and tempo. A sample caught halfway
    // through a replacement would mix the two and fail the editor's checks.
    for (int k = 0; k < 2; ++k)
    {
        TorvinDrumsProcessor source;
        int used = -1;
        source.importSample (k == 0 ? a : b, used, 5);
        source.setGlobalParameter (bx::GlobalParam::tempo, k == 0 ? 100.0f : 140.0f);
        states[k] = stateOf (source);
    }

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 60; ++i)
        {
            p.setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
        }
        done = true;
    });

    // The editor's copies, unsynchronised with anything else the test does.
    std::atomic<int> copies { 0 };
    std::thread editor ([&] {
        while (! done)
        {
            // poolSample returns a shared pointer, so this copy keeps the sample alive while it is
            // inspected, even if the host thread replaces the slot meanwhile. Null is accepted
            // here, because the slot is empty until the first restore has filled it.
            if (const auto sample = p.poolSample (5))
            {
                const auto size = sample->samples.size();
                EXPECT_TRUE (size == 3000u || size == 5000u) << size;
                EXPECT_TRUE (sample->name == "a" || sample->name == "b");
                ++copies;
            }
            std::this_thread::yield();
        }
    });

    int round = 0;
    while (! done)
    {
        // The message thread meanwhile changes the pool, runs its timers and frees what was
        // retired at once.
        p.setPoolSlot (9, round % 2 == 0 ? dummySample ("factory:9") : nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        p.timerCallback();
        // The clock value passed is 10 seconds ahead, which makes samples retired a moment ago
        // look old enough to free. Without that, a sample freed too early would hardly show within
        // this short run.
        p.freeRetiredSamples (juce::Time::getMillisecondCounter() + 10000);
        ++round;
    }
    // Both threads use this function's locals by reference, so they have to end before the results
    // are read and the locals are destroyed.
    host.join();
    editor.join();
    EXPECT_GT (copies, 0);
    // Indexes just outside the pool, on either side, give null instead of reading past the array.
    EXPECT_EQ (p.poolSample (-1), nullptr);
    EXPECT_EQ (p.poolSample (bx::kPoolSlots), nullptr);

    // With the other threads gone, one more restore must give exactly the second state, so the
    // concurrent traffic left nothing behind that blocks or alters a later load.
    EXPECT_TRUE (applyBytes (p, states[1]));
    ASSERT_NE (p.samplePool[5], nullptr);
    EXPECT_EQ (p.samplePool[5]->path, b.getFullPathName());
    EXPECT_FLOAT_EQ (plainValue (p, globalIndex (bx::GlobalParam::tempo)), 140.0f);
}

// Restored values are exact even where JUCE's own restore moves them by a rounding step, also
// while a host thread restores, another moves parameters and the message thread runs JUCE's
// timers: the parameter tree is written only under its own lock (the thread sanitizer build
// reports any other write).
TEST (ProcessorState, RestoredValuesStayExactBesideParameterMovesOnOtherThreads)
{
    juce::MemoryBlock states[2];
    juce::Random random (41);
    // Each parameter gets a random position, so the states hold many values that do not survive a
    // conversion to the 0 to 1 scale and back unchanged. Round numbers could hide such a rounding
    // step.
    for (auto& state : states)
    {
        TorvinDrumsProcessor source;
        for (auto* parameter : source.params)
            parameter->setValueNotifyingHost (random.nextFloat());
        state = stateOf (source);
    }

    TorvinDrumsProcessor p;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 30; ++i)
            p.setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
        done = true;
    });
    std::thread automation ([&] {
        juce::Random moves (43);
        // Moves random parameters while the restores run, so what they hold at the end is
        // unpredictable. Exact values are therefore checked only after both threads have been
        // joined.
        while (! done)
        {
            p.params[(size_t) moves.nextInt (TorvinDrumsProcessor::kNumHostParams)]->setValueNotifyingHost (moves.nextFloat());
            std::this_thread::yield();
        }
    });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    host.join();
    automation.join();

    // Once nothing else moves them, a restored state plays and saves the values it holds.
    for (const auto& state : states)
    {
        ASSERT_TRUE (applyBytes (p, state));
        // JUCE's parameter state copies changed values into its tree on a timer. Running the
        // message loop first lets that happen, so a late copy that shifts a value by a rounding
        // step would show in the save below.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (stateOf (p), state);

        auto saved = bx::readBoundedValueTree (state.getData(), state.getSize()).getChildWithName ("TORVINDRUMS");
        // Counts the matches, because an id that fits no parameter would otherwise pass silently
        // and leave its value unchecked.
        int checked = 0;
        for (const auto& child : saved)
        {
            const auto id = child["id"].toString();
            for (int i = 0; i < TorvinDrumsProcessor::kNumHostParams; ++i)
                if (p.params[(size_t) i]->paramID == id)
                {
                    // Deliberately an exact comparison, not one with a tolerance. The stored value
                    // is read as a double and narrowed to float, the precision the parameter works
                    // in.
                    EXPECT_EQ (plainValue (p, i), (float) (double) child["value"]) << id;
                    ++checked;
                }
        }
        EXPECT_EQ (checked, TorvinDrumsProcessor::kNumHostParams);
    }
}
