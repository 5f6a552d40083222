// The settings page: its layout, the sync and MIDI toggles, new project, save and load through
// their completion functions, the kit name field, the kit buttons and the knob hand-over.

#include "EditorRig.h"
#include "support/Display.h"

#include "editor/LookAndFeel.h"
#include "editor/pages/SettingsPage.h"
#include "model/FactoryKits.h"
#include "model/Params.h"

#include <string>
#include <vector>

namespace
{
// The faceplate with the settings page open.
struct SettingsRig : bxtest::FaceplateRig
{
    // The index 6 has to match the one in page(), which dereferences its cast without a check. If
    // the overlay's pages are reordered, both must change together.
    SettingsRig() { root->showPage (6); }

    bxui::SettingsPage& page() { return *dynamic_cast<bxui::SettingsPage*> (root->overlay.pages[6]); }
    // Stands in for the editor's periodic refresh. Tests call it by hand, so they can look at the
    // state between a change and the refresh that displays it.
    void tick() { root->refreshAll(); }

    // Searches the page's owned controls by their visible label, so renaming a button breaks the
    // tests that click it. GoogleTest's fatal assertions only work in functions returning void, so
    // an unknown label records a non-fatal failure and the caller still gets a valid reference to
    // a placeholder.
    bxui::Btn& button (const juce::String& label)
    {
        for (auto* child : page().children)
            if (auto* b = dynamic_cast<bxui::Btn*> (child); b != nullptr && b->label == label)
                return *b;
        ADD_FAILURE() << "no button " << label;
        static bxui::Btn none ("", nullptr);
        return none;
    }

    // Goes through the button's own mouse handlers rather than calling its action, with press and
    // release both at the centre of its bounds.
    void click (const juce::String& label)
    {
        auto& b = button (label);
        const auto centre = b.getLocalBounds().getCentre().toFloat();
        b.mouseDown (bxtest::mouseAt (b, centre, bxtest::leftButton, centre));
        b.mouseUp (bxtest::mouseAt (b, centre, bxtest::leftButton, centre));
    }

    juce::String kitName (int kit) { return processor.getKitName (kit); }
    float tempo() { return liveGlobal (bx::GlobalParam::tempo); }
};

// JUCE returns an empty string for a file it can't open, so a vanished file also compares as
// different from its old text.
juce::String contentOf (const juce::File& file) { return file.loadFileAsString(); }
} // namespace

TEST (SettingsPage, BuildsTheThreeSectionsWithTheirControlsInOrder)
{
    SettingsRig rig;
    auto& page = rig.page();

    ASSERT_EQ (page.sections.size(), 3);
    // The sections are 8 pixels apart: the first ends at 330 and the second starts at 338, the
    // second ends at 668 and the third starts at 676. The third then reaches 676 + 664 = 1340.
    const std::vector<std::pair<juce::String, juce::Rectangle<int>>> sections {
        { "SYNC  /  MIDI", { 0, 0, 330, 346 } },
        { "PROJECT  /  KIT", { 338, 0, 330, 346 } },
        { "HOW IT WORKS", { 676, 0, 664, 346 } },
    };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (page.sections[i].title, sections[(size_t) i].first);
        EXPECT_EQ (page.sections[i].bounds, sections[(size_t) i].second);
    }

    // Every child of the page, in stacking order: the field sits between KIT NAME's buttons.
    struct Child
    {
        juce::String label;
        juce::Rectangle<int> bounds;
    };
    // Both the order and the bounds are compared, so a control added in the middle shifts the rows
    // after it. The knobs step by 72 (64 wide plus 8), and the three button rows on the right end
    // at 560 + 98 = 658, the same edge as the name field at 348 + 310.
    const std::vector<Child> expected {
        { "HOST SYNC", { 10, 28, 150, 24 } },
        { "MIDI OUT", { 170, 28, 150, 24 } },
        { "tempo", { 26, 66, 64, 74 } },
        { "swing", { 98, 66, 64, 74 } },
        { "prob", { 170, 66, 64, 74 } },
        { "ingain", { 242, 66, 64, 74 } },
        { "MIDI CONTROLLER...", { 10, 150, 310, 24 } },
        { "NEW PROJECT", { 348, 28, 100, 24 } },
        { "SAVE...", { 454, 28, 100, 24 } },
        { "LOAD...", { 560, 28, 98, 24 } },
        { "kit name field", { 348, 82, 310, 26 } },
        { "COPY KIT", { 348, 116, 98, 24 } },
        { "PASTE KIT", { 454, 116, 100, 24 } },
        { "INIT KIT", { 560, 116, 98, 24 } },
        { "SET UP ABLETON PUSH / LIVE KNOBS", { 348, 250, 310, 24 } },
    };
    // Fatal on purpose: the loop indexes the expected rows by child number and would run past
    // their end if the page had more children.
    ASSERT_EQ (page.getNumChildComponents(), (int) expected.size());
    for (int i = 0; i < page.getNumChildComponents(); ++i)
    {
        auto* child = page.getChildComponent (i);
        juce::String label;
        // Knobs carry no label here, so their name is looked up from the MIDI id: subtracting the
        // global base gives the index into the global parameter table. A child of another kind
        // keeps an empty label, which matches no expected row.
        if (auto* b = dynamic_cast<bxui::Btn*> (child))
            label = b->label;
        else if (auto* k = dynamic_cast<bxui::Knob*> (child))
            label = bx::globalParamDescriptor (k->binding.midiId - ControllerTarget::globalParamBase).id;
        else if (child == &page.kitNameEditor)
            label = "kit name field";
        EXPECT_EQ (label, expected[(size_t) i].label) << "child " << i;
        EXPECT_EQ (child->getBounds(), expected[(size_t) i].bounds) << label;
        EXPECT_TRUE (child->isVisible()) << label;
    }
    // 15 children but 14 owned controls. The field is reached as a member of the page, so the
    // owning list must not hold it as well.
    EXPECT_EQ (page.children.size(), (int) expected.size() - 1) << "the field is not one of the owned controls";
    EXPECT_FALSE (page.children.contains (&page.kitNameEditor));

    EXPECT_EQ (rig.button ("NEW PROJECT").getProperties()["help"].toString(),
               "Start over with the factory kits and starter patterns.");

    // Text items: size, brightness and where the paragraphs break.
    ASSERT_EQ (page.texts.size(), 5);
    EXPECT_EQ (page.texts[0].bounds, juce::Rectangle<int> (12, 182, 306, 156));
    EXPECT_FALSE (page.texts[0].bright);
    // Splitting at each line break also yields the blank lines between paragraphs, so three
    // paragraphs give 3 + 2 = 5 pieces.
    EXPECT_EQ (juce::StringArray::fromTokens (page.texts[0].text, "\n", "").size(), 5) << "three paragraphs";
    EXPECT_TRUE (page.texts[0].text.startsWith ("MIDI IN  C1-G1 (36-43) play tracks 1-8."));
    EXPECT_EQ (page.texts[1].text, "KIT NAME");
    EXPECT_FLOAT_EQ (page.texts[1].fontHeight, 10.5f);
    EXPECT_TRUE (page.texts[1].bright);
    EXPECT_TRUE (page.texts[2].text.endsWith ("\n\nKIT X is the one you edit; the fader morphs every knob towards KIT Y."));
    EXPECT_EQ (page.texts[4].bounds, juce::Rectangle<int> (688, 26, 640, 312));
    EXPECT_FLOAT_EQ (page.texts[4].fontHeight, 12.0f);
    const auto guide = juce::StringArray::fromLines (page.texts[4].text);
    ASSERT_EQ (guide.size(), 8);
    EXPECT_TRUE (guide[0].startsWith ("PADS  Click = step on/off"));
    EXPECT_EQ (guide[7], "Space = play/stop.  Esc = let go of the step / close the page.  Drop audio files on the window to "
                         "load them.");
}

TEST (SettingsPage, SyncAndMidiOutToggleTheirParameterAndLightAtTheNextRefresh)
{
    SettingsRig rig;
    for (const auto& [label, index] : { std::pair<const char*, int> { "HOST SYNC", bx::GlobalParam::sync },
                                        std::pair<const char*, int> { "MIDI OUT", bx::GlobalParam::midiout } })
    {
        // Starts from on, so the two clicks below take the value from 1 to 0 and back to 1. The
        // parameter is read straight after each click, while the lamp is read after a tick because
        // the refresh is what brings it up to date.
        rig.processor.setGlobalParameter (index, 1.0f);
        rig.tick();
        EXPECT_TRUE (rig.button (label).shownOn) << label;

        rig.click (label);
        EXPECT_EQ (rig.liveGlobal (index), 0.0f) << label;
        rig.tick();
        EXPECT_FALSE (rig.button (label).shownOn) << label;

        rig.click (label);
        EXPECT_EQ (rig.liveGlobal (index), 1.0f) << label;
    }
}

TEST (SettingsPage, NewProjectDropsThePickedStepAndSaysSo)
{
    SettingsRig rig;
    // The second round starts with no step picked, which shows that the message and the reset
    // don't depend on there being one to drop.
    for (const int picked : { 5, -1 })
    {
        rig.processor.selectKit (3);
        rig.processor.setGlobalParameter (bx::GlobalParam::tempo, 97.0f);
        rig.ctx().pickedStep = picked;
        rig.ctx().message = {};
        // Read after the kit and tempo have been set up, so the + 1 below counts only what the
        // click did. Taking it afresh each round also keeps the second round independent of the
        // first.
        const int generation = rig.processor.stateGeneration.load();

        rig.click ("NEW PROJECT");
        EXPECT_EQ (rig.ctx().pickedStep, -1);
        EXPECT_EQ (rig.ctx().message, "New project");
        EXPECT_EQ (rig.processor.currentKit.load(), 0);
        EXPECT_EQ (rig.processor.stateGeneration.load(), generation + 1);
        EXPECT_FLOAT_EQ (rig.tempo(), bx::globalParamDescriptor (bx::GlobalParam::tempo).defaultValue);
    }
}

TEST (SettingsPage, SaveWritesTheProjectUnderItsOwnExtensionAndNamesTheFileWritten)
{
    SettingsRig rig;
    bxtest::TempFolder folder;
    auto& page = rig.page();

    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // The three cases cover an extension that is replaced, one that is added, and one that is
    // already right. The last is left out of the check for the typed name because typed and
    // written names are the same there.
    for (const auto& c : { Case { "beat.mid", "beat.kelvanedrums" }, Case { "My Song", "My Song.kelvanedrums" },
                           Case { "take.kelvanedrums", "take.kelvanedrums" } })
    {
        rig.ctx().message = {};
        page.saveChosen (folder / c.chosen);
        EXPECT_EQ (rig.ctx().message, juce::String ("Saved ") + c.written) << c.chosen;
        EXPECT_TRUE ((folder / c.written).existsAsFile()) << c.chosen;
        if (juce::String (c.chosen) != c.written)
            EXPECT_FALSE ((folder / c.chosen).exists()) << "nothing under the name typed";
    }

    // The file holds the state: it loads back.
    rig.processor.setGlobalParameter (bx::GlobalParam::tempo, 133.0f);
    page.saveChosen (folder / "take.kelvanedrums"); // the dialog confirmed this one: no question
    EXPECT_EQ (page.overwriteQuestion, nullptr);
    EXPECT_EQ (rig.ctx().message, "Saved take.kelvanedrums");
    // Puts the tempo back to its default first, so the 133 read after loading can only have come
    // from the file.
    rig.processor.newProject();
    EXPECT_TRUE (rig.processor.loadProjectFile (folder / "take.kelvanedrums"));
    EXPECT_FLOAT_EQ (rig.tempo(), 133.0f);

    // Cancelled: nothing.
    rig.ctx().message = {};
    // A default File is what a JUCE file chooser returns when it is cancelled.
    page.saveChosen (juce::File());
    EXPECT_TRUE (rig.ctx().message.isEmpty());
}

TEST (SettingsPage, SaveThatCannotWriteSaysSo)
{
    SettingsRig rig;
    bxtest::TempFolder folder;
    (folder / "plain").replaceWithText ("a file, not a folder");
    (folder / "beat.kelvanedrums").createDirectory();

    // Three ways to fail: the parent is a plain file, the corrected name beat.kelvanedrums is a
    // folder, and that folder is chosen directly. The second goes through the same renaming that
    // leads to the overwrite question when the target is a file, so the folder check has to come
    // before the question.
    for (const auto& chosen : { (folder / "plain").getChildFile ("beat.kelvanedrums"), folder / "beat.mid", folder / "beat.kelvanedrums" })
    {
        rig.ctx().message = {};
        rig.page().saveChosen (chosen);
        EXPECT_EQ (rig.ctx().message, "Couldn't write that file") << chosen.getFullPathName();
        EXPECT_EQ (rig.page().overwriteQuestion, nullptr) << "a folder is never offered for replacing";
    }
}

TEST (SettingsPage, SaveAsksBeforeReplacingAFileTheDialogDidNotConfirm)
{
    KELVANE_REQUIRE_DISPLAY();
    SettingsRig rig;
    bxtest::TempFolder folder;
    auto& page = rig.page();
    const auto existing = folder / "beat.kelvanedrums";
    existing.replaceWithText ("an older project");

    // Kept: nothing written, nothing said.
    rig.ctx().message = {};
    // The user picked beat.mid, which doesn't exist, so the dialog had nothing to confirm. The
    // extension change then lands on beat.kelvanedrums, which does exist, and that is why the page
    // has to ask for itself.
    page.saveChosen (folder / "beat.mid");
    ASSERT_NE (page.overwriteQuestion, nullptr);
    // This reference is valid only until the question is answered. Everything that inspects the
    // window has to stay above the answerOverwrite call.
    auto& question = *page.overwriteQuestion;
    EXPECT_TRUE (question.isOnDesktop());
    EXPECT_EQ (&question.getLookAndFeel(), &rig.root->look) << "the faceplate's look, set on the window itself";
    EXPECT_EQ (question.findColour (juce::AlertWindow::backgroundColourId), bxui::colours::panel);
    EXPECT_EQ (question.findColour (juce::AlertWindow::outlineColourId), bxui::colours::accent);
    juce::StringArray buttons;
    juce::String message;
    for (auto* child : question.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            buttons.add (b->getButtonText());
        else if (auto* l = dynamic_cast<juce::Label*> (child))
            message = l->getText();
    }
    EXPECT_EQ (buttons.joinIntoString ("|"), "Replace|Cancel");
    EXPECT_TRUE (message.contains ("\"beat.kelvanedrums\" already exists")) << message;
    EXPECT_EQ (contentOf (existing), "an older project") << "nothing written before the answer";
    bxtest::keepShot (bxtest::snapshot (question), "settings-overwrite-question");

    // 0 stands for Cancel and 1 for Replace. Calling the answer function directly leaves out the
    // button and the message loop, which the next test covers.
    page.answerOverwrite (0);
    EXPECT_EQ (page.overwriteQuestion, nullptr);
    EXPECT_EQ (contentOf (existing), "an older project");
    EXPECT_TRUE (rig.ctx().message.isEmpty());
    EXPECT_FALSE ((folder / "beat.mid").exists());

    // Replaced: the message names the file written.
    page.saveChosen (folder / "beat.mid");
    ASSERT_NE (page.overwriteQuestion, nullptr);
    page.answerOverwrite (1);
    EXPECT_EQ (page.overwriteQuestion, nullptr);
    EXPECT_EQ (rig.ctx().message, "Saved beat.kelvanedrums");
    EXPECT_TRUE (rig.processor.loadProjectFile (existing));
    page.answerOverwrite (1); // a second answer finds no question
    EXPECT_EQ (rig.ctx().message, "Saved beat.kelvanedrums");

    // The editor closes while the question is open: the window goes with it, nothing is written.
    existing.replaceWithText ("an older project");
    page.saveChosen (folder / "beat");
    ASSERT_NE (page.overwriteQuestion, nullptr);
    // A SafePointer becomes null when its component is deleted, so it can still be asked after the
    // editor is gone. The page reference can't be used past the reset below, because the page goes
    // with the root.
    const juce::Component::SafePointer<juce::Component> window (page.overwriteQuestion.get());
    rig.root.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (contentOf (existing), "an older project");
}

TEST (SettingsPage, TheQuestionsOwnButtonsAnswerIt)
{
    // A click on the window's button ends its modal state, and JUCE hands the answer over later
    // from the message loop; the page then deletes the window inside that callback.
    KELVANE_REQUIRE_DISPLAY();
    SettingsRig rig;
    bxtest::TempFolder folder;
    auto& page = rig.page();
    const auto existing = folder / "beat.kelvanedrums";

    struct Case
    {
        const char* button;
        bool replaced;
    };
    // Cancel runs first and Replace last, so the file left at the end is a written project. The
    // load after the loop relies on this: inside the loop, the content is only compared with the
    // old text, and an empty or damaged file would pass that too.
    for (const auto& c : { Case { "Cancel", false }, Case { "Replace", true } })
    {
        SCOPED_TRACE (c.button);
        existing.replaceWithText ("an older project");
        rig.ctx().message = {};
        page.saveChosen (folder / "beat.mid");
        ASSERT_NE (page.overwriteQuestion, nullptr);
        juce::TextButton* button = nullptr;
        for (auto* child : page.overwriteQuestion->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == c.button)
                button = b;
        ASSERT_NE (button, nullptr);
        // triggerClick only posts a message, so nothing happens until the dispatch loop below
        // runs.
        button->triggerClick();
        // Waits in slices of 20 ms and stops as soon as the page has dropped the question. 100
        // slices bound the wait to about two seconds, after which the check below fails instead of
        // the test hanging.
        for (int i = 0; i < 100 && page.overwriteQuestion != nullptr; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        EXPECT_EQ (page.overwriteQuestion, nullptr);
        EXPECT_EQ (contentOf (existing) != "an older project", c.replaced);
        EXPECT_EQ (rig.ctx().message, c.replaced ? "Saved beat.kelvanedrums" : "");
    }
    EXPECT_TRUE (rig.processor.loadProjectFile (existing));
}

TEST (SettingsPage, LoadAppliesProjectsOfBothExtensionsAndRefusesOtherFiles)
{
    SettingsRig rig;
    bxtest::TempFolder folder;
    auto& page = rig.page();
    auto& ctx = rig.ctx();

    rig.processor.setGlobalParameter (bx::GlobalParam::tempo, 101.0f);
    rig.processor.setKitName (0, "Saved Kit");
    page.saveChosen (folder / "song.kelvanedrums");
    // A byte-for-byte copy, so the two files differ in nothing but their extension.
    ASSERT_TRUE ((folder / "song.kelvanedrums").copyFileTo (folder / "older.torvindrums"));

    for (const char* name : { "song.kelvanedrums", "older.torvindrums" })
    {
        // Wipes the tempo and the kit name before each load. Otherwise the second file could pass
        // on values left behind by the first.
        rig.processor.newProject();
        ctx.pickedStep = 4;
        page.loadChosen (folder / name);
        EXPECT_EQ (ctx.message, juce::String ("Loaded ") + name);
        EXPECT_EQ (ctx.pickedStep, -1);
        EXPECT_FLOAT_EQ (rig.tempo(), 101.0f) << name;
        EXPECT_EQ (rig.kitName (0), "Saved Kit") << name;
    }

    // Not a project: refused, the project untouched, the picked step dropped all the same.
    (folder / "notes.kelvanedrums").replaceWithText ("not a project at all");
    // 88 differs from the 101 in the saved project, so a refused load that still changed the tempo
    // would show.
    rig.processor.setGlobalParameter (bx::GlobalParam::tempo, 88.0f);
    ctx.pickedStep = 4;
    page.loadChosen (folder / "notes.kelvanedrums");
    EXPECT_EQ (ctx.message, "That isn't a Kelvane Drums project");
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_FLOAT_EQ (rig.tempo(), 88.0f);

    // Cancelled, a folder, a missing file: nothing at all.
    for (const auto& file : { juce::File(), folder.folder, folder / "missing.kelvanedrums" })
    {
        ctx.message = {};
        // Unlike the refused file above, these choices leave the picked step alone: the step is
        // dropped once there is an existing file to try, not once loading succeeds.
        ctx.pickedStep = 4;
        page.loadChosen (file);
        EXPECT_TRUE (ctx.message.isEmpty()) << file.getFullPathName();
        EXPECT_EQ (ctx.pickedStep, 4);
    }
}

TEST (SettingsPage, ADialogResultAfterTheEditorClosedDoesNothing)
{
    SettingsRig rig;
    bxtest::TempFolder folder;
    rig.processor.setKitName (0, "Saved Kit");
    rig.page().saveChosen (folder / "song.kelvanedrums");
    // The live name now differs from the one in the file, so a late load that did run would bring
    // back "Saved Kit".
    rig.processor.setKitName (0, "Current Kit");

    // The completions are taken while the page exists and run after it is gone, as happens when a
    // file dialog outlives the editor. They have to notice this before touching the page, and the
    // processor, which is still alive, must stay unchanged too.
    auto lateSave = rig.page().saveCompletion();
    auto lateLoad = rig.page().loadCompletion();
    rig.root.reset();
    lateSave (folder / "late.kelvanedrums");
    lateLoad (folder / "song.kelvanedrums");
    EXPECT_FALSE ((folder / "late.kelvanedrums").exists());
    EXPECT_EQ (rig.processor.getKitName (0), "Current Kit");
}

TEST (SettingsPage, KitNameFieldFollowsTheCurrentKit)
{
    SettingsRig rig;
    auto& field = rig.page().kitNameEditor;
    EXPECT_EQ (field.getText(), rig.kitName (0)) << "the first refresh fills it";

    rig.processor.selectKit (2);
    rig.tick();
    EXPECT_EQ (field.getText(), rig.kitName (2));
    EXPECT_EQ (rig.page().shownKit, 2);

    // The kit index stays at 2 here, so a refresh that only compared indices would miss the new
    // name.
    rig.processor.setKitName (2, "Renamed Elsewhere");
    rig.tick();
    EXPECT_EQ (field.getText(), "Renamed Elsewhere");
    EXPECT_EQ (field.getFont().getHeight(), 14.0f);
}

TEST (SettingsPage, KitNamesAreTrimmedAndKeptWithinTheirBytes)
{
    SettingsRig rig;
    auto& page = rig.page();
    auto& field = page.kitNameEditor;
    const juce::String twoByte = juce::String::fromUTF8 ("\xc3\xa9"); // e acute: two bytes of UTF-8

    struct Case
    {
        juce::String typed;
        juce::String stored;
    };
    // The cases run in order on the same kit, and the second and third rely on the first having
    // stored "Boom Room". The limit is 22 bytes, not characters: twelve two-byte letters make 24
    // bytes, so eleven are kept, and no letter is cut in half.
    const std::vector<Case> cases {
        { "  Boom Room  ", "Boom Room" },
        { "   ", "Boom Room" },                                     // blanks only: unchanged
        { "Boom Room", "Boom Room" },                               // the same name: unchanged
        { "ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUV" },     // 22 bytes: whole
        { "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuv" }, // longer, set from outside the field
        { juce::String::repeatedString (twoByte, 12), juce::String::repeatedString (twoByte, 11) },
    };
    for (const auto& c : cases)
    {
        const auto before = rig.kitName (0);
        field.setText (c.typed, false);
        page.commitKitName();
        EXPECT_EQ (rig.kitName (0), c.stored) << c.typed;
        rig.tick();
        // The field catches up only when the kit's name changed: blanks stay shown.
        EXPECT_EQ (field.getText(), c.stored != before ? c.stored : c.typed) << c.typed;
    }

    // What the field takes from typing: 22 characters.
    field.setText ({}, false);
    // Unlike setText, inserting at the caret obeys the field's own limit, so 26 letters stop at
    // the 22nd, E. That limit counts characters, so the byte limit at commit is still needed: 22
    // two-byte letters would fit the field but take 44 bytes.
    field.insertTextAtCaret ("ZYXWVUTSRQPONMLKJIHGFEDCBA");
    EXPECT_EQ (field.getText(), "ZYXWVUTSRQPONMLKJIHGFE");
}

TEST (SettingsPage, AKitNameNobodyTypedIsNeverWrittenIntoAnotherKit)
{
    // The field was given kit 0's name; a pad then switches to kit 1 while the field keeps the
    // focus (so no refresh touches it), and Return or leaving the window commits.
    SettingsRig rig;
    auto& page = rig.page();
    const auto first = rig.kitName (0), second = rig.kitName (1);
    // With equal names, a name written into the wrong kit would go unnoticed.
    ASSERT_NE (first, second);
    // No tick follows, so the field still shows kit 0's name when the commit runs. The commit has
    // to compare the text with what the field was given, not with the name of the kit current now,
    // or it would rename kit 1.
    rig.processor.selectKit (1);
    page.commitKitName();
    EXPECT_EQ (rig.kitName (1), second);
    EXPECT_EQ (rig.kitName (0), first);

    // A name typed meanwhile goes into the kit current now.
    page.kitNameEditor.setText ("Typed While Switching", false);
    page.commitKitName();
    EXPECT_EQ (rig.kitName (1), "Typed While Switching");
    EXPECT_EQ (rig.kitName (0), first);
}

TEST (SettingsPage, TextBeingTypedSurvivesAKitChangeAndGoesIntoTheKitCurrentWhenFocusLeaves)
{
    // The field takes the keyboard focus for real (that needs a window), but the test runs no
    // message loop: other processes on the same display would move the focus meanwhile. The field
    // reports Return and a loss of focus through posted messages; the test delivers them itself by
    // calling the callbacks those messages run.
    KELVANE_REQUIRE_DISPLAY();
    SettingsRig rig;
    // JUCE gives keyboard focus only to components that are showing in a window, so the faceplate
    // has to be on the desktop.
    rig.root->addToDesktop (0);
    rig.root->setVisible (true);
    auto& field = rig.page().kitNameEditor;
    const auto kit2 = rig.kitName (2), kit3 = rig.kitName (3);

    // Focus without typing, a kit change, then Return: nothing written, the field catches up.
    field.grabKeyboardFocus();
    ASSERT_TRUE (field.hasKeyboardFocus (true));
    rig.processor.selectKit (2);
    rig.tick();
    EXPECT_EQ (field.getText(), rig.kitName (0)) << "held while focused";
    // Return only gives the focus away; the loss of focus is delivered by hand two lines down. The
    // text is still the name the field was given, so kit 2 keeps its own.
    field.onReturnKey();
    EXPECT_FALSE (field.hasKeyboardFocus (true)) << "Return gives the focus away";
    field.onFocusLost();
    EXPECT_EQ (rig.kitName (2), kit2);
    rig.tick();
    EXPECT_EQ (field.getText(), kit2);

    // Typed, the kit changes, then the focus leaves: the typed name lands in the kit current then,
    // whether the field's posted loss of focus arrives before the next refresh or after it.
    struct Case
    {
        const char* typed;
        int kit;
        bool refreshFirst;
    };
    for (const auto& c : { Case { "Tom Room", 3, false }, Case { "Hat Room", 4, true } })
    {
        // The kit before this one is the one that was current while the field took the focus. In
        // the second case that is kit 3, which by then holds "Tom Room" from the first.
        const auto previous = rig.kitName (c.kit - 1);
        field.grabKeyboardFocus();
        ASSERT_TRUE (field.hasKeyboardFocus (true));
        // Selects the old name so that the insertion replaces it instead of adding to it.
        field.selectAll();
        field.insertTextAtCaret (c.typed);
        rig.processor.selectKit (c.kit);
        rig.tick();
        EXPECT_EQ (field.getText(), c.typed) << "held while focused";
        field.giveAwayKeyboardFocus();
        // In this order a refresh sees the field without focus but with its text not yet
        // committed. It has to leave the typed text in place, or the commit that follows would
        // find only the kit's own name.
        if (c.refreshFirst)
            rig.tick();
        field.onFocusLost();
        EXPECT_EQ (rig.kitName (c.kit), c.typed);
        EXPECT_EQ (rig.kitName (c.kit - 1), previous) << c.typed;
        rig.tick();
        EXPECT_EQ (field.getText(), c.typed);
        EXPECT_EQ (rig.page().shownKit, c.kit);
    }
    // If kit 3 had been called "Tom Room" from the start, the first case above would prove
    // nothing.
    EXPECT_NE (kit3, "Tom Room");

    rig.root->removeFromDesktop();
}

TEST (SettingsPage, KitButtonsActOnTheCurrentKitAndOnlyCopySaysSo)
{
    SettingsRig rig;
    auto& ctx = rig.ctx();
    // Has to come before any copy, while the clipboard is still empty.
    rig.click ("PASTE KIT");
    EXPECT_TRUE (ctx.message.isEmpty()) << "an empty clipboard: nothing";

    rig.processor.selectKit (2);
    // Changes only the live parameter, so finding 0.9 in the clipboard shows that the copy takes
    // the current sound, not a kit as last stored.
    rig.processor.setTrackParameter (0, bx::TrackParam::decay, 0.9f);
    rig.click ("COPY KIT");
    EXPECT_EQ (ctx.message, "Kit copied");
    ASSERT_NE (rig.processor.kitClipboard, nullptr);
    EXPECT_FLOAT_EQ (rig.processor.kitClipboard->values[0][bx::TrackParam::decay], 0.9f) << "the live values";

    ctx.message = {};
    rig.processor.selectKit (5);
    rig.click ("PASTE KIT");
    EXPECT_FLOAT_EQ (rig.liveTrack (0, bx::TrackParam::decay), 0.9f);
    EXPECT_EQ (rig.kitName (5), rig.kitName (2));

    rig.click ("INIT KIT");
    bx::Kit plain;
    // The reference kit has to be built with the same number the button uses for kit 5, here 5 +
    // 1000 = 1005, or the decay values could differ.
    bx::makeFactoryKit (plain, 5 + 1000);
    EXPECT_FLOAT_EQ (rig.liveTrack (0, bx::TrackParam::decay), plain.values[0][bx::TrackParam::decay]);
    EXPECT_TRUE (ctx.message.isEmpty());
}

TEST (SettingsPage, KnobHandOverQueuesTheEightyKnobsInOrder)
{
    SettingsRig rig;
    auto& queue = rig.processor.knobsToSend;
    // The second round starts with 75 knobs still queued. The click has to replace them: adding to
    // the queue would give 75 + 80 = 155.
    for (int round = 0; round < 2; ++round)
    {
        rig.click ("SET UP ABLETON PUSH / LIVE KNOBS");
        EXPECT_EQ (rig.ctx().message, "Sending the knobs to the host...");
        ASSERT_EQ (queue.size(), 80) << "a second click starts again";
        // Spot checks on the layout: eight knobs for each of eight tracks fill 0 to 63, the global
        // ones follow from 64, and the eight mutes take 72 to 79. Hosts that map knobs in banks of
        // eight depend on this order.
        const std::vector<std::pair<int, juce::String>> order {
            { 0, "t1_a" },
            { 7, "t1_vol" },
            { 8, "t2_a" },
            { 64, "xy" },
            { 66, "tempo" },
            { 68, "fillamt" },
            { 69, "prob" },
            { 72, "mute1" },
            { 79, "mute8" },
        };
        for (const auto& [index, id] : order)
            EXPECT_EQ (queue[index]->getParameterID(), id) << index + 1 << "th";
        // Each timer call hands over one knob, so five calls leave 80 - 5 = 75.
        for (int i = 0; i < 5; ++i)
            rig.processor.timerCallback();
        EXPECT_EQ (queue.size(), 75);
    }
}

TEST (SettingsPage, RendersOverTheFaceplate)
{
    SettingsRig rig;
    // Sets the two toggles to opposite states, so one image shows both a lit and a dark button.
    // The tick is needed before the snapshot, since the lamps follow the parameters only at a
    // refresh.
    rig.processor.setGlobalParameter (bx::GlobalParam::sync, 1.0f);
    rig.processor.setGlobalParameter (bx::GlobalParam::midiout, 0.0f);
    rig.tick();
    const auto image = bxtest::snapshot (*rig.root);
    bxtest::keepShot (image, "settings-page");

    // Page coordinates sit at (30, 86) in the faceplate (page host at (20, 46), page at (10, 40)).
    const auto at = [] (juce::Rectangle<int> r) { return r.translated (30, 86); };
    // The area is the button at (10, 28, 150, 24) drawn in by 4 and 2 pixels to leave out its
    // edge, which makes 142 x 20 = 2840 pixels. The threshold of 1500 is a little over half,
    // leaving room for the label's own pixels.
    EXPECT_GT (bxtest::countNear (image, at ({ 14, 30, 142, 20 }), bxui::colours::accent, 12), 1500) << "HOST SYNC lit";
    EXPECT_LT (bxtest::countNear (image, at ({ 174, 30, 142, 20 }), bxui::colours::accent, 12), 100) << "MIDI OUT dark";
    // The field's bounds drawn in by 4 pixels give 300 x 18 = 5400 pixels to count in. The
    // thresholds here are loose, so small differences in font rendering don't fail the test.
    EXPECT_GT (bxtest::countNear (image, at ({ 352, 86, 300, 18 }), bxui::colours::field, 6), 2000) << "the name field";
    EXPECT_GT (bxtest::countNear (image, at ({ 352, 86, 300, 18 }), bxui::colours::text, 60), 20) << "the kit's name in it";
    EXPECT_GT (bxtest::countNear (image, at ({ 688, 26, 640, 200 }), bxui::colours::text, 40), 1500) << "the guide";
}
