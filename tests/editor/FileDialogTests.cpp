// The UI context's one file dialog: a new one replaces the open one, the result is handed on once,
// and the working directory a dialog moved comes back when it completes, is replaced or the
// editor closes.

#include "EditorRig.h"
#include "support/Display.h"

#include <vector>

namespace
{
// JUCE's own dialog box (the native ones would open a real dialog on a developer's desktop).
std::unique_ptr<juce::FileChooser> plainChooser (const juce::File& start)
{
    return std::make_unique<juce::FileChooser> ("Test dialog", start, "*", false);
}

constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

// Puts the test process's working directory back whatever the test did.
struct KeepWorkingDirectory
{
    ~KeepWorkingDirectory() { before.setAsCurrentWorkingDirectory(); }
    juce::File before = juce::File::getCurrentWorkingDirectory();
};
} // namespace

TEST (FileDialog, TheWorkingDirectoryComesBackWhenTheDialogCompletesIsReplacedOrTheEditorCloses)
{
    KELVANE_REQUIRE_DISPLAY();

    KeepWorkingDirectory keep;
    bxtest::TempFolder home ("kelvane-cwd"), elsewhere ("kelvane-chosen");
    ASSERT_TRUE (home.folder.setAsCurrentWorkingDirectory());
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    std::vector<juce::String> results;
    const auto note = [&results] (const juce::String& tag) {
        return [&results, tag] (const juce::File& f) { results.push_back (tag + ":" + f.getFileName()); };
    };
    // What JUCE 7.0.5's Linux dialog does as it opens: the chosen folder becomes the process's.
    const auto dialogMovesIt = [&elsewhere] { ASSERT_TRUE (elsewhere.folder.setAsCurrentWorkingDirectory()); };

    // Completes: back before the result is handed on, and handed on once.
    ctx.openFileDialog (plainChooser (elsewhere.folder), openFlags, [&] (const juce::File& f) {
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), home.folder) << "restored before the result is used";
        results.push_back ("first:" + f.getFileName());
    });
    EXPECT_NE (ctx.fileChooser, nullptr);
    dialogMovesIt();
    ctx.fileDialogFinished (elsewhere / "beat.kelvanedrums");
    ctx.fileDialogFinished (elsewhere / "again.kelvanedrums");
    EXPECT_EQ (results, (std::vector<juce::String> { "first:beat.kelvanedrums" }));
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), home.folder);

    // After the dialog ended, a change of directory is the host's own: closing leaves it alone.
    dialogMovesIt();
    ctx.closeFileDialog();
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), elsewhere.folder);
    ASSERT_TRUE (home.folder.setAsCurrentWorkingDirectory());

    // Replaced: the open dialog goes without a result and its move is undone.
    ctx.openFileDialog (plainChooser (elsewhere.folder), openFlags, note ("second"));
    dialogMovesIt();
    const juce::FileChooser* second = ctx.fileChooser.get();
    ctx.openFileDialog (plainChooser (elsewhere.folder), openFlags, note ("third"));
    EXPECT_NE (ctx.fileChooser.get(), second);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), home.folder);
    EXPECT_EQ (results.size(), 1u) << "a replaced dialog hands nothing on";

    // The editor closes with the dialog open.
    dialogMovesIt();
    rig.root.reset();
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), home.folder);
    EXPECT_EQ (results.size(), 1u);
}

TEST (FileDialog, ADialogClosedByTheUserReachesTheCompletionThroughJuce)
{
    KELVANE_REQUIRE_DISPLAY();

    KeepWorkingDirectory keep;
    bxtest::TempFolder home ("kelvane-cwd"), elsewhere ("kelvane-chosen");
    ASSERT_TRUE (home.folder.setAsCurrentWorkingDirectory());
    bxtest::FaceplateRig rig;
    auto& ctx = rig.ctx();
    std::vector<juce::File> results;
    ctx.openFileDialog (plainChooser (elsewhere.folder), openFlags, [&] (const juce::File& f) {
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), home.folder) << "restored before the result is used";
        results.push_back (f);
    });
    ASSERT_TRUE (elsewhere.folder.setAsCurrentWorkingDirectory());

    // JUCE's own dialog box, dismissed as its Cancel button does; JUCE delivers the result later.
    juce::Component* box = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "Test dialog")
            box = c;
    ASSERT_NE (box, nullptr);
    box->exitModalState (0);
    for (int i = 0; i < 20 && results.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0], juce::File()) << "cancelled: no file";
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), home.folder);
}
