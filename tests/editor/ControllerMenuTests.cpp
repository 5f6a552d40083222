// The controller set-up menu: its items and link labels, what each item learns, forgetting every
// link, and a result that arrives after the page is gone.

#include "EditorRig.h"
#include "processor/PoolTestSupport.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/ControllerMenu.h"
#include "editor/pages/SettingsPage.h"

#include <vector>

namespace
{
using Entries = std::vector<bxtest::MenuEntry>;

// Turns each separator into "---" so that its place is compared as well. ids() in the rig drops
// separators, so for the default menu this gives 19 texts against 18 ids.
juce::StringArray textsOf (const Entries& entries)
{
    juce::StringArray texts;
    for (const auto& e : entries)
        texts.add (e.separator ? juce::String ("---") : e.text);
    return texts;
}

// Counts every slot with a non-zero target, whatever that target is; 0 marks a slot as unlinked.
int linkCount (const ControllerMap& map)
{
    int n = 0;
    for (const auto& target : map.targets)
        n += target.load() != 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (ControllerMenu, ItemsAndLinkLabelsWithTheDefaultLinks)
{
    bxtest::FaceplateRig rig;
    const auto menu = bxui::buildControllerMenu (rig.processor.controllerMap);
    const auto top = bxtest::entries (menu);

    const juce::StringArray expectedTexts {
        "Set up a whole row",
        "8 pads: play tracks 1-8 (hit them in order)",
        "8 knobs: MODEL A, B, C, PITCH, DECAY, FX 1, FX 2, VOLUME of the selected track",
        "8 faders or knobs: the volume of tracks 1-8",
        "8 buttons: select tracks 1-8",
        "8 buttons: mute tracks 1-8",
        "Link one pad or button to",
        "PLAY / stop",
        "REC",
        "FILL",
        "Play a track",
        "Select a track",
        "Mute a track",
        "Previous track",
        "Next track",
        "Previous pattern",
        "Next pattern",
        "---",
        "Forget every link (back to C1-G1 for the tracks)",
    };
    EXPECT_EQ (textsOf (top), expectedTexts);
    // Headings and submenu entries both report id 0, so the run of three zeros is the Play, Select
    // and Mute submenus. The other ids are what the result handler receives: 1 to 5 for the rows,
    // 43xx for single targets, 9 for forgetting.
    EXPECT_EQ (bxtest::ids (menu), (std::vector<int> { 0, 1, 2, 3, 4, 5, 0, 4300, 4301, 4302, 0, 0, 0, 4303, 4304, 4305, 4306, 9 }));
    for (const auto& e : top)
    {
        EXPECT_TRUE (e.enabled) << e.text;
        EXPECT_FALSE (e.ticked) << e.text;
    }

    struct Sub
    {
        const char* title;
        int firstId;
    };
    // An item's id is the submenu's first id plus the track index, so "Track 3" under "Select a
    // track" is 4100 + 2 = 4102.
    for (const auto& sub : { Sub { "Play a track", 4000 }, Sub { "Select a track", 4100 }, Sub { "Mute a track", 4200 } })
    {
        const auto* submenu = bxtest::subMenuOf (menu, sub.title);
        ASSERT_NE (submenu, nullptr) << sub.title;
        const auto items = bxtest::entries (*submenu);
        // This has to stop the test on a mismatch, because the loop below indexes eight items
        // without checking.
        ASSERT_EQ (items.size(), 8u) << sub.title;
        for (int t = 0; t < 8; ++t)
        {
            const auto& item = items[(size_t) t];
            EXPECT_EQ (item.id, sub.firstId + t);
            juce::String text = "Track " + juce::String (t + 1);
            // Only the play submenu shows links here, since the default links are the eight pad
            // notes from 36 up: t = 0 is note 36, "C1", and t = 7 is note 43, "G1".
            if (sub.firstId == 4000)
                text << "   (note " << juce::StringArray { "C", "C#", "D", "D#", "E", "F", "F#", "G" }[t] << "1)";
            EXPECT_EQ (item.text, text);
            EXPECT_TRUE (item.enabled);
            EXPECT_FALSE (item.ticked);
        }
    }
}

TEST (ControllerMenu, ALinkLabelNamesTheLowestControllerBeforeAnyNote)
{
    bxtest::FaceplateRig rig;
    auto& map = rig.processor.controllerMap;
    // REC gets three links at once, with the higher controller stored before the lower one. The
    // label must name CC 20, so neither the order of storing nor the note may decide.
    map.noteTargets[50].store (ControllerTarget::rec);
    map.ccTargets[90].store (ControllerTarget::rec);
    map.ccTargets[20].store (ControllerTarget::rec);
    // Note 60 is written C3, the same octave numbering that makes the first pad, note 36, C1.
    map.noteTargets[60].store (ControllerTarget::previousTrack);

    EXPECT_EQ (bxui::linkLabel (map, ControllerTarget::rec, "REC"), "REC   (CC 20)");
    EXPECT_EQ (bxui::linkLabel (map, ControllerTarget::previousTrack, "Previous track"), "Previous track   (note C3)");
    EXPECT_EQ (bxui::linkLabel (map, ControllerTarget::play, "PLAY / stop"), "PLAY / stop");
    // Unlinked slots hold 0, which is also the value of none, so a plain search for the target
    // would find one of them and name it.
    EXPECT_EQ (bxui::linkLabel (map, ControllerTarget::none, "Nothing"), "Nothing") << "0 never names the unlinked slots";

    const auto texts = textsOf (bxtest::entries (bxui::buildControllerMenu (map)));
    EXPECT_TRUE (texts.contains ("REC   (CC 20)"));
    EXPECT_TRUE (texts.contains ("Previous track   (note C3)"));
    EXPECT_TRUE (texts.contains ("8 pads: play tracks 1-8 (hit them in order)")) << "rows carry no label";
}

TEST (ControllerMenu, EachItemLearnsItsTargetsInOrder)
{
    bxtest::FaceplateRig rig;
    auto& processor = rig.processor;
    auto& ctx = rig.ctx();

    struct Case
    {
        int item;
        std::vector<int> learns;
    };
    // The lists are in the order the controls are to be touched. Row 3 steps by 100 per track with
    // the parameter number last: track 3's volume is 2000 + 2 * 100 + 11 = 2211, and 1011 is the
    // same parameter on the selected track.
    const std::vector<Case> cases {
        { 1, { 4000, 4001, 4002, 4003, 4004, 4005, 4006, 4007 } },
        { 2, { 1002, 1003, 1004, 1005, 1006, 1008, 1009, 1011 } },
        { 3, { 2011, 2111, 2211, 2311, 2411, 2511, 2611, 2711 } },
        { 4, { 4100, 4101, 4102, 4103, 4104, 4105, 4106, 4107 } },
        { 5, { 4200, 4201, 4202, 4203, 4204, 4205, 4206, 4207 } },
        { 4301, { 4301 } },
        { 4105, { 4105 } },
    };
    for (const auto& c : cases)
    {
        // Clears the text left by the previous case, which would otherwise satisfy the message
        // check below.
        ctx.message = {};
        bxui::handleControllerMenuResult (ctx, c.item);
        // The previous case's queue is still pending when the next item is chosen, so an exact
        // match also shows that a new choice replaces the queue and does not add to it.
        EXPECT_EQ (std::vector<int> (processor.learnQueue.begin(), processor.learnQueue.end()), c.learns) << c.item;
        EXPECT_TRUE (processor.engine.learnPending.load());
        EXPECT_EQ (ctx.message, "Touch it on your controller now");
    }

    // Item 2's row skips the LFO amount.
    EXPECT_FALSE (bxui::controllerLearnList (2).contains (ControllerTarget::selectedTrackParam (bx::TrackParam::lfoamt)));

    // Dismissed: nothing, not a word.
    processor.cancelLearning();
    // Cleared after the cancelling, so that any text found below can only come from result 0,
    // which a popup menu reports when it is dismissed.
    ctx.message = {};
    bxui::handleControllerMenuResult (ctx, 0);
    EXPECT_TRUE (processor.learnQueue.isEmpty());
    EXPECT_TRUE (ctx.message.isEmpty());
}

TEST (ControllerMenu, ForgettingEveryLinkCancelsLearningAndLeavesTheEightPadNotes)
{
    // Declared ahead of the rig, so the temporary home is in place when the processor is built and
    // outlives it.
    bxtest::TempHome home;
    home.music().createDirectory();
    bxtest::FaceplateRig rig;
    auto& processor = rig.processor;
    auto& map = processor.controllerMap;

    // Three kinds of link to undo: a controller, which must be cleared; pad note 36, which must
    // return from PLAY to track 1; and note 70, outside the pads, which must be cleared.
    map.ccTargets[74].store (ControllerTarget::selectedTrackParam (bx::TrackParam::pitch));
    map.noteTargets[36].store (ControllerTarget::play);
    map.noteTargets[70].store (ControllerTarget::playTrack (2));
    bxui::handleControllerMenuResult (rig.ctx(), 1); // a queue pending
    ASSERT_TRUE (processor.engine.learnPending.load());

    bxui::handleControllerMenuResult (rig.ctx(), bxui::ControllerMenuItem::forgetEveryLink);
    EXPECT_TRUE (processor.learnQueue.isEmpty());
    EXPECT_FALSE (processor.engine.learnPending.load());
    EXPECT_EQ (rig.ctx().message, "Every controller link forgotten");
    // The count alone would accept any eight links. Together with the loop over notes 36 to 43 it
    // proves that nothing else is linked.
    EXPECT_EQ (linkCount (map), 8);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (map.noteTargets[36 + t].load(), ControllerTarget::playTrack (t));

    // The links file says the same: no controller lines, every note, eight of them linked.
    const auto file = home.dataFolder().getChildFile ("Controller.txt");
    ASSERT_TRUE (file.existsAsFile());
    // trimEnd keeps a final line break from counting as one more, empty line. With one line per
    // note from 0, the index is the note number, so lines[74] is note 74 and not the controller 74
    // linked above.
    const auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
    EXPECT_EQ (lines.size(), 128);
    EXPECT_EQ (lines[36], "note 36 4000");
    EXPECT_EQ (lines[43], "note 43 4007");
    EXPECT_EQ (lines[74], "note 74 0");
}

// Where the links file cannot be written, the display says so and never that the links went.
TEST (ControllerMenu, ForgettingEveryLinkThatCannotBeSavedSaysSo)
{
    bxtest::TempHome home;
    home.music().createDirectory();
    // A plain file takes the data folder's path, so Controller.txt cannot be created beneath it.
    ASSERT_TRUE (home.dataFolder().replaceWithText ("a file where the data folder should be"));
    bxtest::FaceplateRig rig;
    auto& map = rig.processor.controllerMap;
    map.ccTargets[74].store (ControllerTarget::play);

    bxui::handleControllerMenuResult (rig.ctx(), bxui::ControllerMenuItem::forgetEveryLink);
    EXPECT_NE (rig.ctx().message, "Every controller link forgotten");
    // The save error reaches the display through the timer callback, called by hand here because
    // no message loop runs. Before it, the test only requires that success is not claimed.
    rig.processor.timerCallback();
    EXPECT_EQ (rig.ctx().message, "The controller links could not be saved to "
                                      + home.dataFolder().getChildFile ("Controller.txt").getFullPathName() + ".");
    EXPECT_EQ (linkCount (map), 8) << "forgotten all the same, for this session";
}

TEST (ControllerMenu, AResultAfterThePageIsGoneDoesNothing)
{
    bxtest::FaceplateRig rig;
    auto& processor = rig.processor;
    auto* page = dynamic_cast<bxui::SettingsPage*> (rig.root->overlay.pages[6]);
    ASSERT_NE (page, nullptr);
    processor.controllerMap.ccTargets[7].store (ControllerTarget::play);

    // The completion is taken while the page lives and called after the faceplate is destroyed.
    // The processor belongs to the rig and survives, so its links and queue can still be
    // inspected.
    auto late = page->controllerMenuCompletion();
    rig.root.reset();
    late (bxui::ControllerMenuItem::forgetEveryLink);
    // The two results would leave different traces: forgetting would clear CC 7, and the pads row
    // would fill the learn queue.
    late (bxui::ControllerMenuItem::padsRow);
    EXPECT_EQ (processor.controllerMap.ccTargets[7].load(), ControllerTarget::play);
    EXPECT_TRUE (processor.learnQueue.isEmpty());
}
