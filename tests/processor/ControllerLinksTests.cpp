/*
 * Tests the links from MIDI controllers and notes to parameters and transport actions: their ids
 * and names, the text file that stores them, and the learning that creates them. An event travels
 * from processBlock into the engine's queue, timerCallback drains it, and handleControllerEvent
 * uses it for learning or applies its link. Some tests drive that whole path, others enter at
 * handleControllerEvent or applyControllerLink to pin one step. The fixtures share one
 * Controller.txt, which is removed before and after each test, and the learning fixture adds a
 * processor whose status messages are collected.
 */
#include "ProcessorRig.h"

#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/ControllerLinks.h"
#include "processor/DataFolder.h"

#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>

using namespace bxtest;

namespace
{
// The non-zero links of a map, e.g. "cc74=1023 note36=4000".
std::string linkedEntries (const ControllerMap& map)
{
    // Controllers come before notes, both in rising order, so two maps with the same links give
    // the same string. A target of 0 means no link and is left out.
    juce::StringArray parts;
    for (int n = 0; n < 128; ++n)
        if (const int t = map.ccTargets[n].load())
            parts.add ("cc" + juce::String (n) + "=" + juce::String (t));
    for (int n = 0; n < 128; ++n)
        if (const int t = map.noteTargets[n].load())
            parts.add ("note" + juce::String (n) + "=" + juce::String (t));
    return parts.joinIntoString (" ").toStdString();
}

// The links of a map that no file has changed: notes 36 to 43 play tracks 1 to 8. Tests put their
// cc entries in front of this string, which matches the order linkedEntries uses.
const std::string kDefaultLinks = "note36=4000 note37=4001 note38=4002 note39=4003 note40=4004 note41=4005 note42=4006 note43=4007";

// The map starts with the default note links, so the result also shows whether parsing removed
// them.
std::string parsed (const std::string& bytes)
{
    ControllerMap map;
    parseControllerText (map, bytes.data(), bytes.size());
    return linkedEntries (map);
}

juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    // Each message gets its own sample position, 0, 1, 2 and so on, which keeps the order of the
    // list in the buffer.
    int offset = 0;
    for (const auto& m : messages)
        midi.addEvent (m, offset++);
    return midi;
}

// One block through the processor: the render queues what the timer must handle.
void runBlock (TorvinDrumsProcessor& p, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    p.processBlock (buffer, midi);
}

// Reads the bytes as they are on disk, so CR LF line ends and a byte-order mark would show up in a
// comparison.
std::string fileText (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return bytes.toString().toStdString();
}

// Gives each test a Music folder in the temporary home and leaves no links file behind, so the
// other processor tests keep the default links.
class ControllerLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        // Remembers whether the folder was missing, so that TearDown removes just what this
        // fixture made and leaves an existing Music folder in place.
        madeMusic = ! music.isDirectory();
        ASSERT_TRUE (music.createDirectory().wasOk());
        // Asked after Music has been created, because the place of the data folder depends on
        // whether a Music folder exists.
        madeFolder = ! bx::userDataFolder().isDirectory();
        linksFile().deleteFile();
    }

    void TearDown() override
    {
        linksFile().deleteFile();
        if (madeFolder)
            bx::userDataFolder().deleteRecursively();
        if (madeMusic)
            music.deleteRecursively();
    }

    static juce::File linksFile() { return bx::userDataFolder().getChildFile ("Controller.txt"); }

    // Writes the bytes unchanged, which leaves encoding and line ends to the test. The data folder
    // has to be made first, since reading the links does not create it.
    void writeLinks (const std::string& bytes)
    {
        ASSERT_TRUE (bx::createDataFolder (bx::userDataFolder()));
        ASSERT_TRUE (linksFile().replaceWithData (bytes.data(), bytes.size()));
    }

    juce::File music;
    bool madeMusic = false, madeFolder = false;
};

// The learning fixture collects what the processor shows.
class ControllerLearning : public ControllerLinks
{
protected:
    void SetUp() override
    {
        // The base set-up must come first: it deletes an old links file, and the processor reads
        // that file in its constructor.
        ControllerLinks::SetUp();
        p = std::make_unique<ProcessorProbe>();
        p->onStatusMessage = [this] (const juce::String& text) { messages.add (text); };
    }
    void TearDown() override
    {
        // The processor goes before the folders are cleaned up. It also has to go before the
        // fixture's members do: messages is declared after p and so is destroyed first, and the
        // status callback writes to it.
        p.reset();
        ControllerLinks::TearDown();
    }

    std::unique_ptr<ProcessorProbe> p;
    juce::StringArray messages;
};
} // namespace

// Ids are built from blocks: 1000 plus the parameter for the selected track, 2000 plus 100 per
// track plus the parameter, 3000 plus the global parameter, and 4000, 4100 and 4200 plus the track
// for play, select and mute. Track 7 with parameter 35 gives 2000 + 700 + 35 = 2735. Knobs are the
// ids from 1000 to 3999. These numbers are stored in the links file, so moving a block would
// change the meaning of saved links.
TEST (ControllerTargets, IdsAndKinds)
{
    using namespace ControllerTarget;
    EXPECT_EQ (selectedTrackParam (23), 1023);
    EXPECT_EQ (trackParam (7, 35), 2735);
    EXPECT_EQ (globalParam (52), 3052);
    EXPECT_EQ (playTrack (7), 4007);
    EXPECT_EQ (selectTrack (3), 4103);
    EXPECT_EQ (muteTrack (0), 4200);
    EXPECT_EQ (play, 4300);
    EXPECT_EQ (nextPattern, 4306);
    EXPECT_TRUE (isKnob (1000));
    EXPECT_TRUE (isKnob (3999));
    EXPECT_FALSE (isKnob (999));
    EXPECT_FALSE (isKnob (4000));
    EXPECT_FALSE (isKnob (0));
}

TEST (ControllerNames, SourcesAndTargets)
{
    // One number covers both kinds of source: 0 to 127 is a controller, 128 and up is a note plus
    // 128. Source 164 is note 36, and 36 / 12 - 2 puts it in octave 1. Numbers past 255 get the
    // prefix without a note name, and -1 gets an empty string.
    const struct
    {
        int source;
        const char* name;
    } sources[] = {
        { -1, "" },
        { 0, "CC 0" },
        { 7, "CC 7" },
        { 127, "CC 127" },
        { 128, "note C-2" },
        { 164, "note C1" },
        { 165, "note C#1" },
        { 188, "note C3" },
        { 189, "note C#3" },
        { 139, "note B-2" },
        { 255, "note G8" },
        { 256, "note " },
        { 100000, "note " },
    };
    for (const auto& c : sources)
        EXPECT_EQ (controllerSourceName (c.source), c.name) << c.source;

    // The name is pinned here because several rows below write Filter Cutoff out as text. If the
    // parameter is renamed, this line fails first and shows why.
    const juce::String cutoff = bx::trackParamDescriptor (bx::TrackParam::cutoff).name;
    EXPECT_EQ (cutoff, "Filter Cutoff");
    // An empty name marks an id that stands for nothing, such as the gap between the last track
    // parameter, 2035, and the next track's block at 2100, or 2800 for a ninth track. Ids count
    // from 0 and names from 1, so 4102 reads as track 3.
    const struct
    {
        int target;
        juce::String name;
    } targets[] = {
        { 1000, "the selected track's " + juce::String (bx::trackParamDescriptor (0).name) },
        { 1023, "the selected track's Filter Cutoff" },
        { 1035, "the selected track's " + juce::String (bx::trackParamDescriptor (35).name) },
        { 1036, "" },
        { 2023, "track 1 Filter Cutoff" },
        { 2723, "track 8 Filter Cutoff" },
        { 2036, "" },
        { 2099, "" },
        { 2800, "" },
        { 3002, "Tempo" },
        { 3052, "Mute 8" },
        { 3053, "" },
        { 4000, "play track 1" },
        { 4007, "play track 8" },
        { 4008, "" },
        { 4102, "select track 3" },
        { 4207, "mute track 8" },
        { 4300, "PLAY" },
        { 4301, "REC" },
        { 4302, "FILL" },
        { 4303, "previous track" },
        { 4304, "next track" },
        { 4305, "previous pattern" },
        { 4306, "next pattern" },
        { 4307, "" },
        { 0, "" },
        { 999, "" },
        { -5, "" },
    };
    for (const auto& c : targets)
        EXPECT_EQ (controllerTargetName (c.target), c.name) << c.target;
}

TEST (ControllerFile, DefaultLinksAndTheirText)
{
    ControllerMap map;
    EXPECT_EQ (linkedEntries (map), kDefaultLinks);

    // The two kinds are written differently: a controller without a link is left out, while all
    // 128 notes appear, with 0 for those that have none.
    const auto lines = juce::StringArray::fromLines (controllerMapText (map));
    ASSERT_EQ (lines.size(), 129); // 128 lines and the empty rest after the last "\n"
    EXPECT_EQ (lines[128], "");
    for (int n = 0; n < 128; ++n)
    {
        const int target = n >= 36 && n <= 43 ? 4000 + n - 36 : 0;
        EXPECT_EQ (lines[n], "note " + juce::String (n) + " " + juce::String (target));
    }

    map.ccTargets[74].store (1023);
    map.ccTargets[1].store (4300);
    const auto linked = juce::StringArray::fromLines (controllerMapText (map));
    // Controllers are written before the notes and in number order, whatever the order in which
    // they were set.
    EXPECT_EQ (linked[0], "cc 1 4300");
    EXPECT_EQ (linked[1], "cc 74 1023");
    EXPECT_EQ (linked[2], "note 0 0");
}

TEST (ControllerFile, ParserSkipsWhatIsNotALink)
{
    // A line counts when it has exactly three parts separated by single blanks: cc or note in
    // lower case, a number from 0 to 127 and a target from 0 to 4306. Any other line is skipped by
    // itself and the rest still apply. LF, CR and CR LF all end a line, and a later line for the
    // same controller replaces an earlier one.
    const struct
    {
        const char* text;
        std::string links;
    } cases[] = {
        { "cc 74 1023", "cc74=1023" }, // any file replaces the default note links
        { "", "" },
        { "cc 128 1000", "" },
        { "cc -1 1000", "" },
        { "note 5 4307", "" },
        { "note 5 -1", "" },
        { "pad 3 4000", "" },
        { "CC 3 4000", "" },
        { "cc x 1000", "cc0=1000" }, // no digits read as 0
        { "cc 12abc 1000", "cc12=1000" },
        { "cc 007 +5", "cc7=5" }, // a sign may lead either number
        { "cc +74 1000", "cc74=1000" },
        { "cc +-74 1000", "cc0=1000" }, // one sign, then no digits
        { "cc -0 1000", "cc0=1000" },
        { "cc 7 \t1000", "cc7=1000" }, // leading white space inside a token
        { "cc  74 1000", "" },         // two blanks make an empty token
        { " cc 74 1000", "" },
        { "cc 74 1000 ", "" },
        { "cc 74", "" },
        { "cc 74 1000 5", "" },
        { "cc\t74 1000", "" },
        { "cc 4294967370 1000", "" }, // would wrap to 74
        { "cc 74 4294968296", "" },   // would wrap to 1000
        { "cc 74 99999999999999999999999", "" },
        { "note 127 4306\ncc 0 0", "note127=4306" },
        { "cc 5 1000\ncc 5 2000", "cc5=2000" },
        { "cc 1 1001\r\ncc 2 1002\rcc 3 1003\ncc 4 1004\n\r\n", "cc1=1001 cc2=1002 cc3=1003 cc4=1004" },
        { "junk\ncc 1 1001\nnote 999 4000\r\nnote 36 4003 extra\nnote 40 4000", "cc1=1001 note40=4000" },
        { "\xEF\xBB\xBF"
          "cc 9 1009",
          "cc9=1009" },
    };
    // The two long numbers are 2^32 + 74 and 2^32 + 1000. Cut to 32 bits they would look legal, so
    // the range has to be checked before any narrowing.
    for (const auto& c : cases)
        EXPECT_EQ (parsed (c.text), c.links) << "text: " << c.text;
}

namespace
{
// text (plain ASCII) as UTF-16 with a byte-order mark, little- or big-endian.
std::string utf16 (const std::string& text, bool littleEndian)
{
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text)
    {
        // Each ASCII character becomes its own byte and a zero byte: c is 63 00 in little-endian
        // order and 00 63 in big-endian. The result is full of zero bytes, so its length must
        // travel with it, which std::string does.
        bytes += littleEndian ? c : '\0';
        bytes += littleEndian ? '\0' : c;
    }
    return bytes;
}
} // namespace

// Text editors save the file in any of these; every form keeps its links.
TEST (ControllerFile, ByteOrderMarksOfUtf8AndUtf16)
{
    const std::string text = "cc 74 1023\r\nnote 36 4000\r\nnote 60 4300\r\n";
    const std::string links = "cc74=1023 note36=4000 note60=4300";
    EXPECT_EQ (parsed ("\xEF\xBB\xBF" + text), links);
    EXPECT_EQ (parsed (utf16 (text, true)), links);
    EXPECT_EQ (parsed (utf16 (text, false)), links);
    // A last byte without its pair is dropped.
    EXPECT_EQ (parsed (utf16 (text, true) + "x"), links);
    // The odd byte comes after a line that has no line end, so dropping it must not cost the last
    // link, note 61.
    EXPECT_EQ (parsed (utf16 (text + "note 61 4301", false) + "\x01"), links + " note61=4301");

    // A character outside ASCII is neither a digit nor a blank, whatever its low byte.
    auto le = utf16 ("cc 1 1001\r\ncc 2 1002\r\ncc 3 1003", true);
    // The index is 2 bytes of mark, then 2 bytes for each of the 4 characters before the blank,
    // then 1 to reach the high byte. The low byte is still 0x20, so a parser that looked at low
    // bytes alone would see a blank and accept the line.
    le[2 + 2 * 4 + 1] = '\x30';  // the blank after "cc 1" becomes U+3020: two tokens
    // The first line takes 11 characters with its CR LF, which puts the 2 of the second line at
    // character 14. Its low byte is still the digit 2, yet the whole character is no digit, so the
    // number reads as 0 and the link lands on controller 0.
    le[2 + 2 * 14 + 1] = '\x01'; // "2" of "cc 2" becomes U+0132: no digits, controller 0
    EXPECT_EQ (parsed (le), "cc0=1002 cc3=1003");

    // Without a mark the bytes are read as they are: UTF-16 then holds no link.
    EXPECT_EQ (parsed (utf16 (text, true).substr (2)), "");
    // A mark and nothing else, or half a mark.
    EXPECT_EQ (parsed ("\xFF\xFE"), "");
    EXPECT_EQ (parsed ("\xFE"), "");
}

TEST (ControllerFile, BinaryBytesNeverCrashAndGoodLinesStillApply)
{
    // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
    std::mt19937 random (7);
    for (int round = 0; round < 200; ++round)
    {
        std::string bytes ((size_t) (random() % 600), '\0');
        for (auto& b : bytes)
            b = (char) (random() % 256);
        // The leading newline closes whatever line the random bytes left open.
        bytes += "\ncc 74 1023\n";
        // In every second round a zero byte goes in at a random place, to show that parsing does
        // not stop there. The text is at least 12 bytes long by now, so the modulus is not zero.
        if (round % 2 == 0)
            bytes.insert (bytes.begin() + (long) (random() % bytes.size()), '\0');
        // Added after the zero byte, so nothing can break this line. The byte may land inside the
        // cc 74 line, which is why the check below relies on note 60 alone.
        bytes += "note 60 4300";

        ControllerMap map;
        parseControllerText (map, bytes.data(), bytes.size());
        EXPECT_EQ (map.noteTargets[60].load(), 4300);
        // Whatever the random bytes happen to spell, a stored target must lie in the legal range,
        // because later code reads these entries as ids.
        for (const auto& entry : map.targets)
            EXPECT_TRUE (entry.load() >= 0 && entry.load() <= ControllerTarget::largest);
    }
}

TEST (ControllerFile, TextRoundTrip)
{
    ControllerMap map;
    // Without this the eight default note links would be in the map too, and the test would not
    // show just the links it sets.
    map.clear();
    map.ccTargets[0].store (2735);
    map.ccTargets[74].store (1023);
    map.ccTargets[127].store (4306);
    map.noteTargets[0].store (4300);
    map.noteTargets[127].store (3052);

    // This map still holds the default links when parsing starts, so equality at the end also
    // proves that reading a file clears them.
    ControllerMap back;
    parseControllerText (back, controllerMapText (map));
    EXPECT_EQ (linkedEntries (back), linkedEntries (map));
    EXPECT_EQ (controllerMapText (back), controllerMapText (map));
}

TEST_F (ControllerLinks, ConstructionReadsTheFileAndLinksTheEngine)
{
    {
        ProcessorProbe p;
        // The engine holds a pointer to the processor's own map, not a second copy, so a link
        // changed by the processor is what the engine looks up next.
        EXPECT_EQ (p.engine.controllerMap, p.controllerMap.data());
        EXPECT_EQ (p.controllerFile, linksFile());
        EXPECT_EQ (linkedEntries (p.controllerMap), kDefaultLinks);
        // Reading creates nothing.
        EXPECT_FALSE (linksFile().exists());
    }

    // The file appears after the first processor is gone, so the next constructor is the one that
    // reads it.
    writeLinks ("cc 74 1023\r\n");
    TorvinDrumsProcessor p;
    EXPECT_EQ (linkedEntries (p.controllerMap), "cc74=1023");

    // Notes 36..43 no longer play tracks: a pad note now plays nothing.
    prepare (p, 48000.0, 512);
    runBlock (p, midiOf ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) }));
    // The file names no notes at all, and that removes the default pad links instead of leaving
    // them beside cc 74.
    EXPECT_EQ (p.engine.triggerCounts[0].load(), 0);
}

TEST_F (ControllerLinks, AFileSavedAsUtf16KeepsItsLinks)
{
    writeLinks (utf16 ("cc 74 1023\r\nnote 36 4000\r\n", true));
    TorvinDrumsProcessor p;
    EXPECT_EQ (linkedEntries (p.controllerMap), "cc74=1023 note36=4000");
}

TEST_F (ControllerLinks, OversizedOrUnreadableFilesKeepTheDefaults)
{
    std::string huge;
    // Each line is a legal link, so if the file were cut at the limit and read, cc 74 would be
    // linked. Finding the defaults shows that a file over the limit is refused as a whole.
    while (huge.size() <= (size_t) kMaxControllerFileBytes)
        huge += "cc 74 1023\r\n";
    writeLinks (huge);
    {
        TorvinDrumsProcessor p;
        EXPECT_EQ (linkedEntries (p.controllerMap), kDefaultLinks);
    }

    // A folder where the file should be.
    ASSERT_TRUE (linksFile().deleteFile());
    // A folder with the file's name exists but cannot be read as a file. The constructor has to
    // cope with that and keep the defaults.
    ASSERT_TRUE (linksFile().createDirectory().wasOk());
    {
        TorvinDrumsProcessor p;
        EXPECT_EQ (linkedEntries (p.controllerMap), kDefaultLinks);
    }
    ASSERT_TRUE (linksFile().deleteRecursively());
}

TEST_F (ControllerLinks, SavedFileIsCrLfTextThatTheNextProcessorReads)
{
    {
        TorvinDrumsProcessor p;
        p.saveControllerMap();
        // rfind with a start of 0 can only match at the beginning, so the checks that expect 0
        // mean that the file starts with this text.
        const auto text = fileText (linksFile());
        EXPECT_EQ (text.rfind ("note 0 0\r\nnote 1 0\r\n", 0), 0u) << "no byte-order mark, CR LF";
        EXPECT_NE (text.find ("\r\nnote 36 4000\r\nnote 37 4001\r\n"), std::string::npos);
        EXPECT_EQ (text.find ("cc "), std::string::npos);
        // The last line is 12 bytes long including its CR LF, so the file ends with a complete
        // line.
        EXPECT_EQ (text.substr (text.size() - 12), "note 127 0\r\n");
        EXPECT_EQ (juce::StringArray::fromLines (juce::String (text)).size(), 129);

        p.controllerMap.ccTargets[74].store (1023);
        p.controllerMap.noteTargets[36].store (4305);
        p.saveControllerMap();
        // The second save replaces the file's text: the cc line now stands at the top, where a
        // save that appended would have left the note lines.
        EXPECT_EQ (fileText (linksFile()).rfind ("cc 74 1023\r\nnote 0 0\r\n", 0), 0u);
    }

    // Built after the first processor has been destroyed, so what it knows can come from the file
    // alone.
    TorvinDrumsProcessor p;
    EXPECT_EQ (linkedEntries (p.controllerMap),
               "cc74=1023 note36=4305 note37=4001 note38=4002 note39=4003 note40=4004 note41=4005 note42=4006 note43=4007");
}

// Without a Music folder the links live in the application-data folder, and no Music folder is
// made. Where they cannot be written at all, the timer says so and the links work from memory.
TEST_F (ControllerLinks, WithoutAMusicFolderTheLinksGoToTheApplicationDataFolder)
{
    if (! madeMusic)
        GTEST_SKIP() << "the Music folder existed before this test";
    // The folder must be gone before the processor is built, since the constructor decides where
    // the links file lives.
    ASSERT_TRUE (music.deleteRecursively());
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Kelvane Drums");
    folder.deleteRecursively();
    juce::StringArray messages;
    {
        ProcessorProbe p;
        EXPECT_EQ (p.controllerFile, folder.getChildFile ("Controller.txt"));
        p.onStatusMessage = [&messages] (const juce::String& text) { messages.add (text); };
        p.startLearning ({ ControllerTarget::play });
        p.handleControllerEvent (false, 20, 127);
        p.timerCallback();
    }
    // Comparing the whole list also proves that no message about a failed save followed.
    EXPECT_EQ (messages, juce::StringArray ("Linked CC 20 to PLAY."));
    // The file holds the default note links beside the new one. Without them the next start would
    // lose the pads, because reading a file clears the defaults.
    EXPECT_EQ (parsed (fileText (folder.getChildFile ("Controller.txt"))), "cc20=4300 " + kDefaultLinks);
    EXPECT_FALSE (music.exists());

    // A file where the folder should be.
    ASSERT_TRUE (folder.deleteRecursively());
    // A plain file with the folder's name stops the folder from being created, so the save fails
    // for a user with any rights.
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    messages.clear();
    {
        TorvinDrumsProcessor p;
        p.onStatusMessage = [&messages] (const juce::String& text) { messages.add (text); };
        p.startLearning ({ ControllerTarget::rec });
        p.handleControllerEvent (false, 21, 127);
        // The failure is reported from the timer, so the messages cannot be checked before this
        // call.
        p.timerCallback();
        // The link is kept in memory although it could not be written, so the controller works
        // until the processor goes away.
        EXPECT_EQ (p.controllerMap.ccTargets[21].load(), ControllerTarget::rec);
    }
    ASSERT_EQ (messages.size(), 2);
    EXPECT_EQ (messages[0], "Linked CC 21 to REC.");
    EXPECT_EQ (messages[1], "The controller links could not be saved to " + folder.getChildFile ("Controller.txt").getFullPathName() + ".");
    EXPECT_TRUE (folder.deleteFile());
}

// Every open instance shares the one file: each write applies that instance's change to the
// file as it is, so links learned in another instance stay.
TEST_F (ControllerLinks, InstancesMergeTheirLinksIntoTheOneFile)
{
    // Both processors are built while there is no file, so each starts with the defaults and knows
    // nothing of the other's later changes.
    ProcessorProbe a, b;
    // Feeds the event straight to the handler, which leaves MIDI, the queue and the timer out of
    // this test.
    const auto learn = [] (TorvinDrumsProcessor& p, int target, int controller) {
        p.startLearning ({ target });
        p.handleControllerEvent (false, controller, 127);
    };

    learn (a, ControllerTarget::play, 20);
    learn (b, ControllerTarget::rec, 21);
    EXPECT_EQ (parsed (fileText (linksFile())), "cc20=4300 cc21=4301 " + kDefaultLinks);
    EXPECT_EQ (linkedEntries (b.controllerMap), "cc20=4300 cc21=4301 " + kDefaultLinks); // b now has a's link

    // A target keeps one source across instances: b moves PLAY to controller 22 while a, which
    // has not read the file since, links FILL; a's own PLAY link is gone from the file.
    learn (b, ControllerTarget::play, 22);
    // At this point a still has PLAY on controller 20 in memory and has seen neither 21 nor 22.
    // Writing its whole map would bring 20 back and drop the other two, so a save has to read the
    // file again and add just the change made since a last matched it.
    learn (a, ControllerTarget::fill, 23);
    EXPECT_EQ (parsed (fileText (linksFile())), "cc21=4301 cc22=4300 cc23=4302 " + kDefaultLinks);
    EXPECT_EQ (linkedEntries (a.controllerMap), "cc21=4301 cc22=4300 cc23=4302 " + kDefaultLinks);

    // An unlink removes only what it unlinks; a note link edited by hand is merged the same way.
    b.unlinkControllerTarget (ControllerTarget::rec);
    // Changes the map directly, without learning, so the save has to find the difference by
    // itself. The result also lacks cc 21, which b unlinked without a knowing.
    a.controllerMap.noteTargets[36].store (ControllerTarget::nextPattern);
    a.saveControllerMap();
    EXPECT_EQ (parsed (fileText (linksFile())), "cc22=4300 cc23=4302 note36=4306 note37=4001 note38=4002 note39=4003 "
                                                "note40=4004 note41=4005 note42=4006 note43=4007");

    // The file is replaced whole, never written in place: a reader sees the old file or the new.
    struct stat before = {}, after = {};
    ASSERT_EQ (::stat (linksFile().getFullPathName().toRawUTF8(), &before), 0);
    learn (b, ControllerTarget::previousTrack, 24);
    ASSERT_EQ (::stat (linksFile().getFullPathName().toRawUTF8(), &after), 0);
    // A new inode means that a new file took the place of the old one. Writing in place would keep
    // the number and could show a reader a half-written file.
    EXPECT_NE (before.st_ino, after.st_ino);
    // The links file is the one entry left in the folder, so no temporary file stays behind after
    // the replacement.
    EXPECT_EQ (linksFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1);

    // Forgetting every link forgets those of every instance.
    a.resetControllerLinks();
    EXPECT_EQ (parsed (fileText (linksFile())), kDefaultLinks);
}

TEST_F (ControllerLearning, PadsLinkInTurnWithTheirMessages)
{
    // Targets are linked in list order: the first suitable event takes 4000, the next one 4001.
    p->startLearning ({ 4000, 4001 });
    // This flag tells the engine to pass events on to learning, so it must be set as soon as
    // learning starts.
    EXPECT_TRUE (p->engine.learnPending.load());

    p->handleControllerEvent (true, 36, 100);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "Linked note C1 to play track 1.  Next: play track 2.");
    EXPECT_EQ (p->learnQueue, juce::Array<int> ({ 4001 }));
    // Used controls are stored as source numbers, where notes start at 128, so note 36 and
    // controller 36 stay apart.
    EXPECT_EQ (p->learnUsedControls, juce::Array<int> ({ 128 + 36 }));

    // The same pad again, in the same pass, links nothing.
    p->handleControllerEvent (true, 36, 90);
    EXPECT_EQ (messages.size(), 1);
    EXPECT_EQ (p->learnQueue.size(), 1);

    p->handleControllerEvent (true, 37, 100);
    ASSERT_EQ (messages.size(), 2);
    EXPECT_EQ (messages[1], "Linked note C#1 to play track 2.");
    EXPECT_TRUE (p->learnQueue.isEmpty());
    // The used controls are forgotten with the last target, so the same pad can be chosen again in
    // the next pass.
    EXPECT_TRUE (p->learnUsedControls.isEmpty());
    EXPECT_FALSE (p->engine.learnPending.load());
    EXPECT_EQ (p->controllerMap.noteTargets[36].load(), 4000);
    EXPECT_EQ (p->controllerMap.noteTargets[37].load(), 4001);

    // Every link is written at once.
    EXPECT_NE (fileText (linksFile()).find ("note 37 4001\r\n"), std::string::npos);
}

TEST_F (ControllerLearning, KnobTargetsRefusePadsAndButtonsIgnoreReleases)
{
    // The list puts a knob target before a button target, because the two accept different events.
    const int knob = ControllerTarget::selectedTrackParam (bx::TrackParam::cutoff);
    p->startLearning ({ knob, ControllerTarget::play });

    p->handleControllerEvent (true, 60, 100);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "That was a pad or key. Move a knob or fader for the selected track's Filter Cutoff.");
    // A refused event leaves the target at the head of the list, so learning waits for the same
    // target.
    EXPECT_EQ (p->learnQueue.getFirst(), knob);
    EXPECT_EQ (p->controllerMap.noteTargets[60].load(), 0);

    // A knob links at any value, 0 included.
    p->handleControllerEvent (false, 74, 0);
    ASSERT_EQ (messages.size(), 2);
    EXPECT_EQ (messages[1], "Linked CC 74 to the selected track's Filter Cutoff.  Next: PLAY.");
    EXPECT_EQ (p->controllerMap.ccTargets[74].load(), knob);

    // A button's release is ignored; its press links.
    p->handleControllerEvent (false, 20, 0);
    // Many controllers send 0 when a button is let go. Linking on that would let the release of
    // one button take the next target in the list.
    EXPECT_EQ (messages.size(), 2);
    EXPECT_EQ (p->controllerMap.ccTargets[20].load(), 0);
    p->handleControllerEvent (false, 20, 127);
    ASSERT_EQ (messages.size(), 3);
    EXPECT_EQ (messages[2], "Linked CC 20 to PLAY.");
    EXPECT_EQ (p->controllerMap.ccTargets[20].load(), ControllerTarget::play);
    EXPECT_FALSE (p->engine.learnPending.load());
}

TEST_F (ControllerLearning, RelinkingMovesATargetAndUnlinkResetCancelWork)
{
    // Gives one target two sources, a controller and a note. Learning has to clear both when it
    // moves the target to controller 21.
    p->controllerMap.ccTargets[20].store (3001);
    p->controllerMap.noteTargets[50].store (3001);
    p->startLearning ({ 3001 });
    p->handleControllerEvent (false, 21, 64);
    EXPECT_EQ (p->controllerMap.ccTargets[20].load(), 0);
    EXPECT_EQ (p->controllerMap.noteTargets[50].load(), 0);
    EXPECT_EQ (p->controllerMap.ccTargets[21].load(), 3001);
    EXPECT_EQ (messages[0], "Linked CC 21 to Master Volume.");

    p->controllerMap.noteTargets[60].store (3001);
    // Clears the target from each source that has it, here controller 21 and note 60, and leaves
    // the default pad links.
    p->unlinkControllerTarget (3001);
    EXPECT_EQ (linkedEntries (p->controllerMap), kDefaultLinks);
    // Unlinking writes the file too, so the removed link does not come back at the next start.
    EXPECT_EQ (fileText (linksFile()).find ("3001"), std::string::npos);

    p->startLearning ({ 4000, 4001 });
    p->cancelLearning();
    EXPECT_FALSE (p->engine.learnPending.load());
    EXPECT_TRUE (p->learnQueue.isEmpty());
    // Not learning: a controller event only applies links.
    p->handleControllerEvent (false, 30, 127);
    EXPECT_EQ (p->controllerMap.ccTargets[30].load(), 0);

    // Sets up both kinds of change that a reset has to undo: an added link and a missing default.
    // Learning is also running, and the reset must end it.
    p->controllerMap.ccTargets[5].store (4300);
    p->controllerMap.noteTargets[36].store (0);
    p->startLearning ({ 4302 });
    p->resetControllerLinks();
    EXPECT_FALSE (p->engine.learnPending.load());
    EXPECT_EQ (linkedEntries (p->controllerMap), kDefaultLinks);
    EXPECT_EQ (fileText (linksFile()), controllerMapText (p->controllerMap).replace ("\n", "\r\n").toStdString());
    // The one message is still the first link. Unlinking, cancelling and resetting report nothing.
    EXPECT_EQ (messages.size(), 1);
}

TEST_F (ControllerLearning, LearningRunsThroughTheEnginesQueue)
{
    prepare (*p, 48000.0, 512);
    p->startLearning ({ 4002, ControllerTarget::trackParam (1, bx::TrackParam::vol) });

    // While learning, a linked pad does not sound: it goes to the queue.
    runBlock (*p, midiOf ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100),
                            juce::MidiMessage::controllerEvent (1, 7, 99) }));
    EXPECT_EQ (p->engine.triggerCounts[0].load(), 0);
    // The pad and the controller both wait in the queue. Nothing is linked until the timer runs,
    // because learning is not done on the audio thread.
    EXPECT_EQ (p->engine.controlFifo.getNumReady(), 2);

    p->timerCallback();
    EXPECT_EQ (p->engine.controlFifo.getNumReady(), 0);
    EXPECT_EQ (p->controllerMap.noteTargets[36].load(), 4002);
    // 2111 is 2000 + 100 for the second track + 11 for the volume parameter. Both events are
    // handled in a single tick and in order, so each meets its own target.
    EXPECT_EQ (p->controllerMap.ccTargets[7].load(), 2111);
    ASSERT_EQ (messages.size(), 2);
    EXPECT_EQ (messages[0], "Linked note C1 to play track 3.  Next: track 2 " + juce::String (bx::trackParamDescriptor (bx::TrackParam::vol).name) + ".");
    EXPECT_FALSE (p->engine.learnPending.load());
}

TEST_F (ControllerLearning, KnobLinksSetParametersInOneGesture)
{
    using namespace ControllerTarget;
    // Records what a host would see: the start and end of each gesture and the changes between
    // them.
    HostListener host (*p);
    const int cutoff3 = trackIndex (2, bx::TrackParam::cutoff);
    // The host knows a parameter by the index JUCE gave it, which need not equal its place in the
    // processor's own list.
    const int hostIndex = p->params[(size_t) cutoff3]->getParameterIndex();

    p->controllerMap.ccTargets[74].store (trackParam (2, bx::TrackParam::cutoff));
    p->handleControllerEvent (false, 74, 0);
    // The controller covers the full travel: 0 gives the lowest cutoff, 20, and 127 the highest,
    // 20000.
    EXPECT_FLOAT_EQ (plainValue (*p, cutoff3), 20.0f);
    EXPECT_EQ (host.begins, juce::Array<int> ({ hostIndex }));
    EXPECT_EQ (host.ends, juce::Array<int> ({ hostIndex }));
    p->handleControllerEvent (false, 74, 127);
    EXPECT_FLOAT_EQ (plainValue (*p, cutoff3), 20000.0f);
    host.reset();
    p->handleControllerEvent (false, 74, 127); // no change, nothing sent
    EXPECT_TRUE (host.begins.isEmpty());

    // The selected-track form follows the selection.
    p->controllerMap.ccTargets[10].store (selectedTrackParam (bx::TrackParam::pan));
    p->engine.selectedTrack.store (5);
    p->handleControllerEvent (false, 10, 127);
    EXPECT_FLOAT_EQ (plainValue (*p, trackIndex (5, bx::TrackParam::pan)),
                     p->params[(size_t) trackIndex (5, bx::TrackParam::pan)]->convertFrom0to1 (1.0f));
    // No such track exists. The lookup has to limit the number to 7 before using it as an index.
    p->engine.selectedTrack.store (42); // clamped to the last track
    p->handleControllerEvent (false, 10, 0);
    EXPECT_FLOAT_EQ (plainValue (*p, trackIndex (7, bx::TrackParam::pan)),
                     p->params[(size_t) trackIndex (7, bx::TrackParam::pan)]->convertFrom0to1 (0.0f));

    // The instrument goes through setTrackModel: the macros take the model's defaults.
    p->controllerMap.ccTargets[11].store (trackParam (0, bx::TrackParam::inst));
    // Moves macro A to 0 first, so that the jump to the new model's default can be seen.
    p->setTrackParameter (0, bx::TrackParam::a, 0.0f);
    p->handleControllerEvent (false, 11, 127);
    // Full travel selects the last instrument, number 49.
    EXPECT_EQ (plainValue (*p, trackIndex (0, bx::TrackParam::inst)), 49.0f);
    EXPECT_FLOAT_EQ (plainValue (*p, trackIndex (0, bx::TrackParam::a)), bx::instrumentModel (49).macros[0].defaultValue);
    // Changing the instrument moves several parameters at once, and the hold-off is set along with
    // them.
    EXPECT_EQ (p->engine.lockRecordHoldoff.load(), 4);

    // Globals are snapped to a legal value.
    p->controllerMap.ccTargets[12].store (globalParam (bx::GlobalParam::tempo));
    p->handleControllerEvent (false, 12, 64);
    const auto* tempo = p->params[(size_t) globalIndex (bx::GlobalParam::tempo)];
    // 64 / 127 is about 0.504 of the travel, and convertFrom0to1 applies the same snapping to the
    // expected value, so both sides are the legal tempo.
    EXPECT_FLOAT_EQ (plainValue (*p, globalIndex (bx::GlobalParam::tempo)), tempo->convertFrom0to1 (64.0f / 127.0f));

    // Ids outside the table do nothing.
    host.reset();
    const auto before = stateOf (*p);
    // These ids fall just past the end of a block or far outside them. Some of them, like 2036,
    // lie in the knob range, so that test alone does not make an id usable.
    for (const int target : { 1036, 2036, 2800, 3053, 4008, 4307, 9999 })
    {
        p->controllerMap.ccTargets[13].store (target);
        p->handleControllerEvent (false, 13, 127);
        // Goes around the handler as a pressed note, so the link function itself must also refuse
        // such an id.
        p->applyControllerLink (target, true, 127);
    }
    EXPECT_TRUE (host.changes.isEmpty());
    EXPECT_EQ (stateOf (*p), before);
}

TEST_F (ControllerLearning, ButtonLinksActOnAPress)
{
    using namespace ControllerTarget;
    auto& e = p->engine;
    // A controller counts as pressed from 64 upwards, so 63 does nothing, while a note acts even
    // at velocity 1. Pads are requested as one bit per track: track index 2 gives 4 and index 7
    // gives 128. Steps stop at the ends: track 0 and 7, pattern 0 and 63.
    const struct
    {
        int target;
        bool isNote;
        int value;
        int track, pattern;              // starting selection
        int selectedAfter, patternAfter; // expected selection
        bool playAfter, stopVoicesAfter, recAfter;
        int fillAfter, padBitsAfter;
    } cases[] = {
        { play, false, 63, 0, 0, 0, 0, false, false, false, 0, 0 },
        { play, false, 64, 0, 0, 0, 0, true, false, false, 0, 0 },
        { play, true, 1, 0, 0, 0, 0, true, false, false, 0, 0 }, // a note acts at any velocity
        { rec, false, 127, 0, 0, 0, 0, false, false, true, 0, 0 },
        { rec, false, 0, 0, 0, 0, 0, false, false, false, 0, 0 },
        { fill, false, 100, 0, 0, 0, 0, false, false, false, 1, 0 },
        { playTrack (2), true, 50, 0, 0, 0, 0, false, false, false, 0, 4 },
        { playTrack (7), false, 127, 0, 0, 0, 0, false, false, false, 0, 128 },
        { selectTrack (5), false, 127, 0, 0, 5, 0, false, false, false, 0, 0 },
        { previousTrack, false, 127, 0, 0, 0, 0, false, false, false, 0, 0 },
        { previousTrack, false, 127, 4, 0, 3, 0, false, false, false, 0, 0 },
        { nextTrack, false, 127, 7, 0, 7, 0, false, false, false, 0, 0 },
        { nextTrack, true, 100, 2, 0, 3, 0, false, false, false, 0, 0 },
        { previousPattern, false, 127, 0, 0, 0, 0, false, false, false, 0, 0 },
        { previousPattern, false, 127, 0, 9, 0, 8, false, false, false, 0, 0 },
        { nextPattern, false, 127, 0, 63, 0, 63, false, false, false, 0, 0 },
        { nextPattern, false, 127, 0, 5, 0, 6, false, false, false, 0, 0 },
        { nextPattern, false, 30, 0, 5, 0, 5, false, false, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // A row must not inherit the effect of the one before it, such as PLAY left on, so each
        // request is cleared and the selection set first.
        e.playRequested.store (false);
        e.stopAllVoicesRequest.store (false);
        e.recordEnabled.store (false);
        e.fillRequest.store (0);
        e.padTriggerBits.store (0);
        e.selectedTrack.store (c.track);
        e.currentPattern.store (c.pattern);

        p->applyControllerLink (c.target, c.isNote, c.value);

        const auto label = controllerTargetName (c.target) + (c.isNote ? " note " : " cc ") + juce::String (c.value);
        EXPECT_EQ (e.selectedTrack.load(), c.selectedAfter) << label;
        EXPECT_EQ (e.currentPattern.load(), c.patternAfter) << label;
        EXPECT_EQ (e.playRequested.load(), c.playAfter) << label;
        EXPECT_EQ (e.stopAllVoicesRequest.load(), c.stopVoicesAfter) << label;
        EXPECT_EQ (e.recordEnabled.load(), c.recAfter) << label;
        EXPECT_EQ (e.fillRequest.load(), c.fillAfter) << label;
        EXPECT_EQ (e.padTriggerBits.load(), c.padBitsAfter) << label;
    }

    // PLAY toggles; stopping also silences the voices.
    e.playRequested.store (true);
    e.stopAllVoicesRequest.store (false);
    p->applyControllerLink (play, false, 127);
    EXPECT_FALSE (e.playRequested.load());
    EXPECT_TRUE (e.stopAllVoicesRequest.load());

    // While playing, a pattern step is queued.
    e.isPlaying.store (true);
    e.currentPattern.store (3);
    e.queuedPattern.store (-1);
    p->applyControllerLink (nextPattern, true, 100);
    // The current pattern stays at 3 and the queue receives 3 + 1 = 4. When stopped, as in the
    // table, the pattern changes at once.
    EXPECT_EQ (e.currentPattern.load(), 3);
    EXPECT_EQ (e.queuedPattern.load(), 4);
    // Back to stopped, so the mute checks below do not run in the playing state.
    e.isPlaying.store (false);

    // Mute buttons toggle the mute parameter in a gesture.
    const int mute4 = globalIndex (bx::GlobalParam::mute4);
    HostListener host (*p);
    p->applyControllerLink (muteTrack (3), false, 127);
    // 127 is a press and mutes, 10 is below the threshold and changes nothing, and a note at
    // velocity 1 unmutes again.
    EXPECT_EQ (plainValue (*p, mute4), 1.0f);
    p->applyControllerLink (muteTrack (3), false, 10);
    EXPECT_EQ (plainValue (*p, mute4), 1.0f);
    p->applyControllerLink (muteTrack (3), true, 1);
    EXPECT_EQ (plainValue (*p, mute4), 0.0f);
    // Three calls but two gestures: the value that was no press must not open a gesture either.
    EXPECT_EQ (host.begins.size(), 2);
    EXPECT_EQ (host.ends.size(), 2);
}

TEST_F (ControllerLearning, LinksApplyFromTheQueueOnTheTimer)
{
    prepare (*p, 48000.0, 512);
    p->controllerMap.ccTargets[74].store (ControllerTarget::trackParam (0, bx::TrackParam::decay));
    p->controllerMap.noteTargets[50].store (ControllerTarget::nextTrack);
    const int decay = trackIndex (0, bx::TrackParam::decay);

    // Pads that play tracks stay on the audio thread; the rest waits for the timer.
    runBlock (*p, midiOf ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100),
                            juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100),
                            juce::MidiMessage::controllerEvent (1, 74, 0),
                            juce::MidiMessage::controllerEvent (1, 74, 127),
                            juce::MidiMessage::controllerEvent (1, 3, 127) }));
    EXPECT_EQ (p->engine.triggerCounts[0].load(), 1);
    // Four of the five events are queued, controller 3 among them although it has no link. The pad
    // on note 36 played at once and never entered the queue.
    EXPECT_EQ (p->engine.controlFifo.getNumReady(), 4);
    EXPECT_EQ (p->engine.selectedTrack.load(), 0);

    p->timerCallback();
    EXPECT_EQ (p->engine.controlFifo.getNumReady(), 0);
    EXPECT_EQ (p->engine.selectedTrack.load(), 1);
    // Both values of controller 74 are applied in the order they arrived, so the later 127 decides
    // and the decay ends at the top.
    EXPECT_FLOAT_EQ (plainValue (*p, decay), p->params[(size_t) decay]->convertFrom0to1 (1.0f));
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (ControllerLearning, DrainHandlesEveryRecordInOrderAcrossTheRingsEnd)
{
    p->controllerMap.ccTargets[1].store (ControllerTarget::trackParam (0, bx::TrackParam::vol));
    const int vol = trackIndex (0, bx::TrackParam::vol);
    auto& fifo = p->engine.controlFifo;

    // Writes records straight into the ring, the way the audio thread would. The last one carries
    // a chosen value, so the parameter shows whether the end of the queue was reached and handled
    // last.
    const auto push = [&] (int count, int lastValue) {
        for (int i = 0; i < count; ++i)
        {
            int s1, n1, s2, n2;
            fifo.prepareToWrite (1, s1, n1, s2, n2);
            // For a single record the fifo gives the slot in the first block. A full ring would
            // give 0 and stop the helper here.
            ASSERT_EQ (n1, 1);
            p->engine.controlEvents[s1] = { 0, 1, (uint8_t) (i == count - 1 ? lastValue : i % 128) };
            fifo.finishedWrite (1);
        }
    };

    // 200 records, then 200 more that wrap around the 256-record ring: batches of 64 in order.
    push (200, 5);
    p->drainControllerFifo();
    EXPECT_FLOAT_EQ (plainValue (*p, vol), p->params[(size_t) vol]->convertFrom0to1 (5.0f / 127.0f));
    push (200, 120);
    // The first 200 records filled slots 0 to 199. These use 200 to 255 and go on from 0 to 143,
    // so the drain meets a batch that is split in two.
    EXPECT_EQ (fifo.getNumReady(), 200);
    p->drainControllerFifo();
    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_FLOAT_EQ (plainValue (*p, vol), p->params[(size_t) vol]->convertFrom0to1 (120.0f / 127.0f));
}

TEST_F (ControllerLearning, KnobsAreAnnouncedOnePerTickInOrder)
{
    using namespace bx;
    p->sendKnobsToHost();
    // 8 parameters for each of 8 tracks make 64, and 8 globals and 8 mutes bring it to 80.
    ASSERT_EQ (p->knobsToSend.size(), 80);

    juce::Array<juce::RangedAudioParameter*> expected;
    for (int t = 0; t < kNumTracks; ++t)
        for (const int param : { 2, 3, 4, 5, 6, 8, 9, 11 })
            expected.add (p->params[(size_t) trackIndex (t, param)]);
    for (const int g : { 0, 1, 2, 3, 7, 5, 15, 22 })
        expected.add (p->params[(size_t) globalIndex (g)]);
    for (int g = 45; g <= 52; ++g)
        expected.add (p->params[(size_t) globalIndex (g)]);
    // The order is part of the promise, since the knobs are announced to the host in this
    // sequence. Tracks come first, so entry 64 is the first global.
    EXPECT_EQ (p->knobsToSend, expected);
    EXPECT_EQ (p->knobsToSend.getFirst()->getParameterID(), "t1_a");
    EXPECT_EQ (p->knobsToSend[64]->getParameterID(), "xy");
    EXPECT_EQ (p->knobsToSend.getLast()->getParameterID(), "mute8");

    // Starting again restarts the list instead of appending.
    p->sendKnobsToHost();
    EXPECT_EQ (p->knobsToSend.size(), 80);

    // Values above half travel are nudged down, the others up, and restored.
    p->setTrackParameter (0, TrackParam::a, 0.9f);
    const auto before = stateOf (*p);
    HostListener host (*p);
    // Keeps the values themselves, which the host listener's list of indices does not show.
    struct Values : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float v) override { seen.add (v); }
        void parameterGestureChanged (int, bool) override {}
        juce::Array<float> seen;
    } a, b;
    const float bValue = expected[1]->getValue();
    expected[0]->addListener (&a);
    expected[1]->addListener (&b);
    for (int tick = 0; tick < 80; ++tick)
    {
        // Cleared before the tick, so that the 8 found afterwards was set by this announcement and
        // not by an earlier one.
        p->engine.lockRecordHoldoff.store (0);
        const float value = expected[tick]->getValue();
        host.reset();
        p->timerCallback();

        const int index = expected[tick]->getParameterIndex();
        ASSERT_EQ (host.begins, juce::Array<int> ({ index })) << tick;
        ASSERT_EQ (host.ends, juce::Array<int> ({ index })) << tick;
        // Two changes, the nudge and the way back, inside one gesture. Setting the same value
        // again would not reach the host as a change.
        ASSERT_EQ (host.changes, juce::Array<int> ({ index, index })) << tick;
        EXPECT_EQ (p->engine.lockRecordHoldoff.load(), 8);
        EXPECT_EQ (expected[tick]->getValue(), value);
        // The closing message comes with the 80th knob, at tick 79, and not before.
        EXPECT_EQ (messages.size(), tick == 79 ? 1 : 0) << tick;
    }
    // The listeners are locals of this test while the parameters live until TearDown, so they must
    // be taken off before they go out of scope.
    expected[0]->removeListener (&a);
    expected[1]->removeListener (&b);
    ASSERT_EQ (a.seen.size(), 2);
    // The nudge is 0.002 of the travel: 0.9 goes to 0.898 and then back to 0.9.
    EXPECT_NEAR (a.seen[0], 0.898f, 1e-6f);
    EXPECT_NEAR (a.seen[1], 0.9f, 1e-6f);
    ASSERT_EQ (b.seen.size(), 2);
    EXPECT_NEAR (b.seen[0], bValue < 0.5f ? bValue + 0.002f : bValue - 0.002f, 1e-6f);
    EXPECT_NEAR (b.seen[1], bValue, 1e-6f);
    EXPECT_EQ (messages[0], "Sent 80 knobs to the host. In Live: right-click the plug-in's title bar > Save as Default Configuration.");
    // After all 80 nudges the saved state is the same as before, so announcing the knobs does not
    // alter the project.
    EXPECT_EQ (stateOf (*p), before);

    // Nothing left: later ticks announce nothing.
    host.reset();
    p->timerCallback();
    EXPECT_TRUE (host.changes.isEmpty());
    EXPECT_EQ (messages.size(), 1);
}
