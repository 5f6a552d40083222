// The editor window: size, scale and limits, Space and Esc, dropped files, and closing.

#include "EditorRig.h"

#include "editor/TorvinDrumsEditor.h"
#include "model/Instruments.h"
#include "processor/PoolTestSupport.h"

namespace
{
// Builds the whole editor on a processor, where FaceplateRig builds only the faceplate. The editor
// is declared after the processor and so is destroyed before it. press() calls keyPressed
// directly, so no keyboard focus or visible window is needed.
struct EditorRig
{
    EditorRig() : editor (std::make_unique<TorvinDrumsEditor> (processor)) {}

    bxui::UiContext& ctx() { return editor->root->ctx; }
    bool press (int key, int modifiers = 0) { return editor->keyPressed (juce::KeyPress (key, juce::ModifierKeys (modifiers), 0)); }
    // Parameters lie in one flat array, a block of kNumTrackParams per track, so track 2's values
    // start after two whole blocks.
    float liveTrack (int t, int p) { return processor.paramValues[(size_t) (t * bx::kNumTrackParams + p)]->load(); }

    TorvinDrumsProcessor processor;
    std::unique_ptr<TorvinDrumsEditor> editor;
};

// A folder of files for one test, removed afterwards.
struct DropFolder
{
    // getNonexistentChildFile only picks an unused name, so the folder still has to be created in
    // the body.
    DropFolder() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelvane-drop", "", false))
    {
        folder.createDirectory();
    }
    ~DropFolder() { folder.deleteRecursively(); }

    juce::String wav (const juce::String& name)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (bxtest::writeToneWav (file));
        return file.getFullPathName();
    }
    // The caller chooses the extension, so plain text can be dropped under a project's name as
    // well as a text file's.
    juce::String text (const juce::String& name, const juce::String& content)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (content);
        return file.getFullPathName();
    }

    juce::File folder;
};

// Gives the lowest model index of the family, or -1 when no model belongs to it.
int firstModelOfFamily (bx::ModelFamily family)
{
    for (int m = 0; m < bx::kNumInstrumentModels; ++m)
        if (bx::instrumentModel (m).family == family)
            return m;
    return -1;
}
} // namespace

TEST (EditorWindow, OpensScaledAndResizesWithinTheShape)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    EXPECT_EQ (editor.getWidth(), 1280);
    // 1280 * 820 / 1400 is 749.7, cut down to whole pixels.
    EXPECT_EQ (editor.getHeight(), 749);
    // The faceplate keeps its full 1400 by 820 layout at every window size; only its transform
    // changes, so its children never need laying out again for a resize.
    EXPECT_EQ (editor.root->getBounds(), juce::Rectangle<int> (0, 0, 1400, 820));
    EXPECT_EQ (editor.root->getTransform(), juce::AffineTransform::scale (1280.0f / 1400.0f));
    EXPECT_TRUE (editor.isResizable());
    EXPECT_TRUE (editor.getWantsKeyboardFocus());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1400.0 / 820.0);
    struct Case
    {
        int w, h, expectedW, expectedH;
    };
    // The first size is over the upper limit, 1.6 times the layout, and the second under the lower
    // one, 0.7 times. The third lies between them: the height of 1000 stays and the width follows
    // the shape, 1000 * 1400 / 820 = 1707.3.
    for (const auto& c : { Case { 3000, 2000, 2240, 1312 }, Case { 500, 300, 980, 574 }, Case { 1500, 1000, 1708, 1000 } })
    {
        // The flags say which edges move, in the order top, left, bottom, right: this is a drag of
        // the bottom right corner.
        constrainer->setBoundsForComponent (&editor, { 0, 0, c.w, c.h }, false, false, true, true);
        EXPECT_NEAR (editor.getWidth(), c.expectedW, 1) << c.w << " x " << c.h;
        EXPECT_NEAR (editor.getHeight(), c.expectedH, 1) << c.w << " x " << c.h;
        // Uses the width the editor really took, because the expected one may be a pixel off
        // through rounding.
        EXPECT_EQ (editor.root->getTransform(), juce::AffineTransform::scale ((float) editor.getWidth() / 1400.0f));
    }

    // Where the faceplate's corners leave the window, its background shows.
    editor.setSize (1400, 820);
    const auto image = bxtest::snapshot (editor);
    bxtest::keepShot (image, "editor-1400");
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff17181a));
}

TEST (EditorWindow, SpaceTogglesPlayAndStopFadesTheVoices)
{
    EditorRig rig;
    auto& engine = rig.processor.engine;
    EXPECT_TRUE (rig.press (juce::KeyPress::spaceKey));
    EXPECT_TRUE (engine.playRequested.load());
    EXPECT_FALSE (engine.stopAllVoicesRequest.load()) << "starting leaves the voices alone";
    EXPECT_TRUE (rig.press (juce::KeyPress::spaceKey));
    EXPECT_FALSE (engine.playRequested.load());
    // No audio block runs in this test, so the engine's request flags stay as the key press left
    // them.
    EXPECT_TRUE (engine.stopAllVoicesRequest.load());

    // With a modifier held, both keys are refused and can travel on to whoever else wants them.
    for (int modifier : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (rig.press (juce::KeyPress::spaceKey, modifier));
        EXPECT_FALSE (rig.press (juce::KeyPress::escapeKey, modifier));
    }
    // Three modified Spaces were pressed, an odd number, so had they all toggled, play would now
    // be requested.
    EXPECT_FALSE (engine.playRequested.load());
    EXPECT_FALSE (rig.press ('a'));
}

TEST (EditorWindow, EscapeCancelsLinkingThenThePickThenThePage)
{
    EditorRig rig;
    auto& ctx = rig.ctx();
    ctx.pickedStep = 3;
    ctx.openPage = 2;
    // All three states are set at once, so each Escape can be seen to undo just one of them: the
    // linking first, then the picked step, then the page.
    rig.processor.startLearning ({ 2105 });

    EXPECT_TRUE (rig.press (juce::KeyPress::escapeKey));
    EXPECT_TRUE (rig.processor.learnQueue.isEmpty());
    EXPECT_EQ (ctx.message, "Linking cancelled");
    EXPECT_EQ (ctx.pickedStep, 3);
    EXPECT_EQ (ctx.openPage, 2);

    EXPECT_TRUE (rig.press (juce::KeyPress::escapeKey));
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_EQ (ctx.openPage, 2);
    EXPECT_TRUE (rig.press (juce::KeyPress::escapeKey));
    EXPECT_EQ (ctx.openPage, -1);
    EXPECT_TRUE (rig.press (juce::KeyPress::escapeKey)) << "still consumed";

    // A learn list led by 0 is not waiting.
    rig.processor.startLearning ({ 0, 2105 });
    ctx.pickedStep = 1;
    ctx.message = {};
    EXPECT_TRUE (rig.press (juce::KeyPress::escapeKey));
    EXPECT_EQ (ctx.pickedStep, -1);
    EXPECT_TRUE (ctx.message.isEmpty());
}

TEST (EditorWindow, DragsAreWantedWhenOneFileQualifies)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    // The test creates none of these files: the names alone decide, one fitting file among several
    // is enough, and the case of the extension does not matter.
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/tmp/a.txt", "/tmp/b.pdf" }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/tmp/a.txt", "/tmp/b.wav" }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/tmp/SONG.KELVANEDRUMS" }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/tmp/old.torvindrums" }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/tmp/b.FLAC" }));
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/tmp/v1.wav/notes" })) << "a dot in a folder name is no extension";
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "C:\\x\\a.txt" }));
}

TEST (EditorWindow, DroppedProjectFiles)
{
    EditorRig rig;
    DropFolder drop;
    const auto saved = drop.folder.getChildFile ("Live Set.KELVANEDRUMS");
    // The kit name serves as a marker: it is saved as "Dropped Kit" and then changed, so finding
    // it again proves that the drop loaded the file.
    rig.processor.setKitName (0, "Dropped Kit");
    ASSERT_TRUE (rig.processor.saveProjectFile (saved));
    rig.processor.setKitName (0, "Other");

    rig.editor->filesDropped ({ saved.getFullPathName() }, 10, 10);
    EXPECT_EQ (rig.ctx().message, "Loaded Live Set.KELVANEDRUMS");
    EXPECT_EQ (rig.processor.getKitName (0), "Dropped Kit");

    // The extension is right, so the file is taken for a project and has to be turned down for its
    // content. The kit name below shows that the failed load left the current project alone.
    const auto fake = drop.text ("broken.kelvanedrums", "not a project");
    rig.editor->filesDropped ({ fake }, 10, 10);
    EXPECT_EQ (rig.ctx().message, "That isn't a Kelvane Drums project");
    EXPECT_EQ (rig.processor.getKitName (0), "Dropped Kit");
}

TEST (EditorWindow, DroppedSamplesFillThePoolAndTheFirstLandsOnTheTrack)
{
    EditorRig rig;
    DropFolder drop;
    auto& ctx = rig.ctx();
    // Starting from an FM model forces the drop to change the model, since such a track cannot
    // keep its own when a sample lands on it.
    const int fm = firstModelOfFamily (bx::ModelFamily::Fm);
    ASSERT_GE (fm, 0);
    ctx.selectTrack (2);
    rig.processor.setTrackModel (2, fm);
    // Read before the drop, because the files fill the pool upwards from here: free, free + 1,
    // free + 2.
    const int free = rig.processor.firstFreePoolSlot();
    ASSERT_GE (free, 0);

    rig.editor->filesDropped ({ drop.wav ("one.wav"), drop.wav ("two.wav"), drop.wav ("three.wav") }, 0, 0);
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (2, bx::TrackParam::inst)), bx::findInstrumentModel ("Sampler"));
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (2, bx::TrackParam::sample)), free);
    // The message counts slots and tracks from 1, so track index 2 is "track 3". The track and the
    // message follow the first file, while the selected pool slot ends on the last one.
    EXPECT_EQ (ctx.message, "one.wav loaded into slot " + juce::String (free + 1) + " and onto track 3");
    ASSERT_NE (rig.processor.samplePool[(size_t) free + 2], nullptr);
    EXPECT_EQ (rig.processor.samplePool[(size_t) free + 2]->name.containsIgnoreCase ("three"), true);
    EXPECT_EQ (ctx.selectedPoolSlot, free + 2);
}

TEST (EditorWindow, AFailingFileLeavesTheNextOneToTheTrack)
{
    EditorRig rig;
    DropFolder drop;
    auto& ctx = rig.ctx();
    const int sampleModel = firstModelOfFamily (bx::ModelFamily::Sample);
    int other = sampleModel + 1;
    // Looks for a second model of the Sample family, so that keeping the model can be told from a
    // change to the family's first. The search may end on the last model without a match, and then
    // the first one is used.
    while (bx::instrumentModel (other).family != bx::ModelFamily::Sample && other < bx::kNumInstrumentModels - 1)
        ++other;
    const int keep = bx::instrumentModel (other).family == bx::ModelFamily::Sample ? other : sampleModel;
    rig.processor.setTrackModel (0, keep);

    const auto notes = drop.text ("notes.txt", "hello");
    // The unreadable file comes first, so the track must go to the first file that loads and not
    // to the first in the list.
    rig.editor->filesDropped ({ notes, drop.wav ("kick.wav") }, 0, 0);
    const int slot = juce::roundToInt (rig.liveTrack (0, bx::TrackParam::sample));
    EXPECT_EQ (juce::roundToInt (rig.liveTrack (0, bx::TrackParam::inst)), keep) << "a Sample-family model stays";
    ASSERT_NE (rig.processor.samplePool[(size_t) slot], nullptr);
    EXPECT_TRUE (rig.processor.samplePool[(size_t) slot]->name.containsIgnoreCase ("kick"));
    EXPECT_EQ (ctx.message, "kick.wav loaded into slot " + juce::String (slot + 1) + " and onto track 1");

    // The text file's own error is what a drop of it alone leaves.
    rig.editor->filesDropped ({ notes }, 0, 0);
    EXPECT_TRUE (ctx.message.startsWith ("Couldn't read notes.txt")) << ctx.message;
}

TEST (EditorWindow, StatusMessagesReachTheDisplayOnlyWhileTheEditorIsOpen)
{
    EditorRig rig;
    ASSERT_TRUE (rig.processor.onStatusMessage != nullptr);
    // A copy of the callback outlives the editor, as one already handed on would. Calling it below
    // must not touch the deleted context; getting past that call is the whole check.
    auto kept = rig.processor.onStatusMessage;
    rig.processor.onStatusMessage ("Linked CC 7");
    EXPECT_EQ (rig.ctx().message, "Linked CC 7");

    rig.editor.reset();
    // The processor outlives its editor, so closing the editor has to take the callback off again.
    EXPECT_TRUE (rig.processor.onStatusMessage == nullptr);
    kept ("Too late"); // a copy taken while the editor was open
    SUCCEED();

    // A second editor starts from the context's defaults and gets the messages again.
    rig.editor = std::make_unique<TorvinDrumsEditor> (rig.processor);
    EXPECT_TRUE (rig.ctx().message.isEmpty());
    rig.processor.onStatusMessage ("Back");
    EXPECT_EQ (rig.ctx().message, "Back");
}

TEST (EditorWindow, TheProcessorMakesThisEditorOnceTheFactoryIsSet)
{
    // The factory is static and shared by every processor in the test program, so it is set back
    // to null at the end, or later tests would get an editor as well.
    TorvinDrumsProcessor::editorFactory = bxui::createEditor;
    TorvinDrumsProcessor processor;
    EXPECT_TRUE (processor.hasEditor());
    // createEditor hands ownership to the caller. The editor is deleted before the processor it
    // refers to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<TorvinDrumsEditor*> (editor.get()), nullptr);
    editor.reset();
    TorvinDrumsProcessor::editorFactory = nullptr;
}
