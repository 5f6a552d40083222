/*
 * Builds the settings controls once in the constructor and wires them to the processor, while
 * afterRefresh keeps the kit name field in line with the current kit. The last name put into the
 * field, shownKitName, is the baseline that tells an edit from untouched text. A save runs from
 * the dialog to saveChosen, then either straight to writeProjectFile or through askBeforeReplacing
 * and answerOverwrite, with the target waiting in pendingSave. Dialogs and the question answer
 * later, so their callbacks hold a SafePointer and do nothing once the page is gone.
 */
#include "editor/pages/SettingsPage.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "editor/pages/ControllerMenu.h"
#include "model/Params.h"
#include "processor/DataFolder.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
namespace
{
const char* const midiText =
    "MIDI IN  C1-G1 (36-43) play tracks 1-8. C2 and up play the selected track chromatically. Program change selects a "
    "pattern.\n\n"
    "CONTROLLER  Right-click a knob here and pick Link, then move a knob on your controller. Knobs follow the selected "
    "track. Pads and buttons: use the menu above.\n\n"
    "With REC + PLAY on, notes and knob moves are recorded into the pattern.";

const char* const kitText = "Kits hold the sound of all 8 tracks. Edits are kept in the kit automatically. The host also "
                            "saves the whole project with your session.\n\n"
                            "KIT X is the one you edit; the fader morphs every knob towards KIT Y.";

const char* const liveText = "In Live: press Configure on the plug-in first, then this. Each track becomes a page of 8 "
                             "knobs on Push. Afterwards right-click the plug-in's title bar > Save as Default "
                             "Configuration.";

const char* const guideText =
    "PADS  Click = step on/off (drag to paint). Right-click = pick the step: knobs now write parameter locks on it.\n"
    "KNOBS  Drag up/down. Shift = fine. Double-click or right-click = reset. Yellow = this value is a lock.\n"
    "ENCODERS  X / Y choose the two kits, the fader morphs between them. FILL: click for a fill. FX1, FX2, EQ, COMP, "
    "SETTINGS and PAGE: click to open pages.\n"
    "CHANCE / REPEAT / MICRO  With a step picked they edit that step. With none: CHANCE scales every step, REPEAT is the "
    "step loop.\n"
    "ALT  Pads pick steps on a plain click; MODEL knobs choose mutations.\n"
    "PATTERN / KIT / SONG  Turn the pads into selectors. Everything switches without stopping.\n"
    "REC  Records pads, MIDI and knob moves. Right-click REC to sample the input or resample the pattern.\n"
    "Space = play/stop.  Esc = let go of the step / close the page.  Drop audio files on the window to load them.";

// Where the dialogs start: the data folder, made when missing; the home folder when there is none.
juce::File dialogFolder()
{
    // The empty path is tested first, so createDataFolder is never called with it.
    const auto folder = bx::userDataFolder();
    if (folder == juce::File() || ! bx::createDataFolder (folder))
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return folder;
}
} // namespace

SettingsPage::SettingsPage (UiContext* context) : Page (context)
{
    using namespace bx;
    // The button callbacks below copy this pointer, so the processor has to outlive the page.
    auto* processor = ctx->processor;

    // Makes a two-state button for a global parameter. The click and the lit state share the 0.5
    // threshold: a live value of 0.7 shows as on and a click writes 0, while exactly 0.5 counts as
    // off and a click writes 1. The index is captured by value because the callbacks run long
    // after this call has returned.
    const auto toggle = [this, processor] (const juce::String& label, const juce::String& help, int x, int index) {
        auto* button = addButton (label, help, x, 28, 150, [this, processor, index] {
            processor->setGlobalParameter (index, ctx->liveGlobalValue (index) > 0.5f ? 0.0f : 1.0f);
        });
        button->isOn = [this, index] { return ctx->liveGlobalValue (index) > 0.5f; };
    };

    addSection ("SYNC  /  MIDI", 0, 0, 330, 346);
    toggle ("HOST SYNC", "On: follow the host's tempo and transport. Off: run on the internal clock and TEMPO.", 10,
            GlobalParam::sync);
    toggle ("MIDI OUT",
            "Sends a MIDI note for every hit (C1 upwards, one per track) so Kelvane Drums can sequence other instruments.",
            170, GlobalParam::midiout);
    // The array order is the order on screen: the knobs land at x = 26, 98, 170 and 242.
    const int knobParams[] = { GlobalParam::tempo, GlobalParam::swing, GlobalParam::prob, GlobalParam::ingain };
    for (int i = 0; i < 4; ++i)
        addKnobAt ({ 26 + 72 * i, 66, knobWidth, knobHeight }, ctx, makeGlobalBinding (processor, knobParams[i]), Knob::page);
    addButton ("MIDI CONTROLLER...",
               "Link the pads, buttons and faders of a MIDI controller to Kelvane Drums. Knobs: right-click any knob on "
               "screen instead.",
               10, 150, 310, [this] { openControllerMenu(); });
    addText (midiText, { 12, 182, 306, 156 }, 11.5f, false);

    // The three sections leave 8 pixels between them: 0 to 330, 338 to 668 and 676 to 1340. A
    // wider section means moving every x to its right, as the positions are absolute.
    addSection ("PROJECT  /  KIT", 338, 0, 330, 346);
    addButton ("NEW PROJECT", "Start over with the factory kits and starter patterns.", 348, 28, 100, [this] { newProject(); });
    addButton ("SAVE...", "Save the whole project (64 patterns, 64 kits, 48 songs, settings) to a file.", 454, 28, 100,
               [this] { openSaveDialog(); });
    addButton ("LOAD...", "Load a project file.", 560, 28, 98, [this] { openLoadDialog(); });
    // From here down the section is packed a little tighter than its top, so that the hand-over
    // text at its foot keeps all four of its lines.
    addText ("KIT NAME", { 348, 64, 100, 14 }, 10.5f, true);

    kitNameEditor.setFont (font (14.0f, false));
    kitNameEditor.setInputRestrictions (kitNameCharacters);
    // Giving up the focus triggers onFocusLost and so a second commit. That one writes nothing
    // when the kit already holds the name exactly as typed.
    kitNameEditor.onReturnKey = [this] {
        commitKitName();
        kitNameEditor.giveAwayKeyboardFocus();
    };
    kitNameEditor.onFocusLost = [this] { commitKitName(); };
    addAndMakeVisible (kitNameEditor, -1);
    kitNameEditor.setBounds (348, 82, 310, 26);

    // The kit number is read at the click and not when the page is built, so copy and paste act on
    // whichever kit is current at that moment.
    addButton ("COPY KIT", "Copy the current kit.", 348, 116, 98, [this, processor] {
        processor->copyKit (currentKit());
        ctx->showMessage ("Kit copied");
    });
    addButton ("PASTE KIT", "Paste the copied kit over the current one.", 454, 116, 100,
               [this, processor] { processor->pasteKit (currentKit()); });
    addButton ("INIT KIT", "Reset the current kit to a plain starting point.", 560, 116, 98,
               [processor] { processor->initKit(); });
    addText (kitText, { 350, 152, 306, 92 }, 11.5f, false);
    addButton ("SET UP ABLETON PUSH / LIVE KNOBS",
               "Ableton Live and Push only show the knobs you pick. In Live press Configure on the plug-in, then click "
               "this: Kelvane Drums hands over 80 knobs in order (a page of 8 per track: MODEL A, B, C, PITCH, DECAY, FX "
               "1, FX 2, VOLUME; then the main knobs and the mutes).",
               348, 250, 310, [this] { sendKnobsToHost(); });
    addText (liveText, { 350, 280, 306, 64 }, 11.5f, false);

    addSection ("HOW IT WORKS", 676, 0, 664, 346);
    addText (guideText, { 688, 26, 640, 312 }, 12.0f, true);
}

// Runs while the context and the processor are still needed: the last commit goes through both, so
// the page must be destroyed before them.
SettingsPage::~SettingsPage()
{
    // A name being typed when the editor closes is kept; after that the field's callbacks must
    // not run while the page's members go.
    if (kitNameEditor.hasKeyboardFocus (true))
        commitKitName();
    kitNameEditor.onFocusLost = nullptr;
    kitNameEditor.onReturnKey = nullptr;
    closeOverwriteQuestion();
}

// Clamped, so callers can use the result as a kit number without a check of their own: a stored -1
// gives kit 0.
int SettingsPage::currentKit() const { return juce::jlimit (0, bx::kNumKits - 1, ctx->processor->currentKit.load()); }

// Works in a fixed order: leave a focused field alone, commit an edit left behind, then show the
// kit's name. The name is read after the commit, so a name just typed is what comes back. Before
// the first fill both texts are empty and nothing is committed; shownKit is then -1, which no
// clamped kit number equals, so the field gets filled.
void SettingsPage::afterRefresh()
{
    if (kitNameEditor.hasKeyboardFocus (true))
        return; // text being typed is never overwritten
    // The field reports a loss of focus through a posted message: a refresh that comes first
    // commits the typed name before the field catches up with the kit.
    if (kitNameEditor.getText() != shownKitName)
        commitKitName();

    const int kit = currentKit();
    const auto name = ctx->processor->getKitName (kit);
    if (kit == shownKit && name == shownKitName)
        return;
    shownKit = kit;
    // The name as the processor returned it, not as it was typed. If the kit stored a different
    // form of it, the field shows that form from here on.
    shownKitName = name;
    kitNameEditor.setText (name, false);
}

// May be called repeatedly for the same text, from Return, the loss of focus, a refresh and the
// destructor; the comparisons below let through only a real change.
void SettingsPage::commitKitName()
{
    // Outer spaces never reach the kit: " Dusty " is stored as "Dusty", and a field of spaces only
    // leaves the old name in place.
    const auto name = kitNameEditor.getText().trim();
    if (name.isEmpty())
        return;
    // Only a name the user edited: while the field keeps the focus it still shows the kit it was
    // given, and a pad may have switched to another kit since.
    if (name == shownKitName.trim())
        return;
    // shownKitName is left as it is here; the next afterRefresh brings it up to date. Until then a
    // repeated commit is stopped by the comparison with the kit's own name.
    const int kit = currentKit();
    if (name == ctx->processor->getKitName (kit))
        return;
    ctx->processor->setKitName (kit, name);
}

void SettingsPage::newProject()
{
    ctx->processor->newProject();
    // -1 means no step is picked. The old pick pointed into the project that has just been
    // replaced.
    ctx->pickedStep = -1;
    ctx->showMessage ("New project");
}

void SettingsPage::sendKnobsToHost()
{
    ctx->processor->sendKnobsToHost();
    ctx->showMessage ("Sending the knobs to the host...");
}

void SettingsPage::openControllerMenu()
{
    showMenu (*this, buildControllerMenu (ctx->processor->controllerMap), controllerMenuCompletion());
}

std::function<void (int)> SettingsPage::controllerMenuCompletion()
{
    return whileAlive (*this, [this] (int result) { handleControllerMenuResult (*ctx, result); });
}

// Gives the save and the load path one shared guard: the returned function looks the page up again
// when the file arrives and drops the file if the page has been deleted meanwhile.
std::function<void (const juce::File&)> SettingsPage::whileShown (void (SettingsPage::*handler) (const juce::File&))
{
    return [safe = juce::Component::SafePointer<SettingsPage> (this), handler] (const juce::File& file) {
        if (auto* page = safe.getComponent())
            (page->*handler) (file);
    };
}

std::function<void (const juce::File&)> SettingsPage::saveCompletion() { return whileShown (&SettingsPage::saveChosen); }

std::function<void (const juce::File&)> SettingsPage::loadCompletion() { return whileShown (&SettingsPage::loadChosen); }

void SettingsPage::openSaveDialog()
{
    // A question still open from an earlier save is withdrawn, so it can't be answered while a new
    // target is being chosen.
    closeOverwriteQuestion();
    auto chooser = std::make_unique<juce::FileChooser> (
        "Save project", dialogFolder().getChildFile ("My Project").withFileExtension (projectExtension),
        juce::String ("*.") + projectExtension, true);
    ctx->openFileDialog (std::move (chooser),
                         juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting,
                         saveCompletion());
}

void SettingsPage::openLoadDialog()
{
    // Two extensions are accepted for loading, while a save from this page writes only
    // projectExtension.
    auto chooser = std::make_unique<juce::FileChooser> ("Load project", dialogFolder(), "*.kelvanedrums;*.torvindrums", true);
    ctx->openFileDialog (std::move (chooser), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         loadCompletion());
}

void SettingsPage::saveChosen (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;
    // Replaces any extension the user typed or adds the missing one, so the target can differ from
    // the file the dialog confirmed. Choosing "beat" when the project file of that name exists
    // leads to the question below; choosing that project file itself makes both paths equal, and
    // it is written at once.
    const auto file = chosen.withFileExtension (projectExtension);
    // A folder is never replaced by a project (JUCE would delete an empty one to put the file there).
    if (file.isDirectory())
        ctx->showMessage ("Couldn't write that file");
    // The dialog asked about the file it returned; a different file that exists under the
    // project's name has not been asked about yet.
    else if (file != chosen && file.exists())
        askBeforeReplacing (file);
    else
        writeProjectFile (file);
}

void SettingsPage::writeProjectFile (const juce::File& file)
{
    if (ctx->processor->saveProjectFile (file))
        ctx->showMessage ("Saved " + file.getFileName());
    else
        ctx->showMessage ("Couldn't write that file");
}

// Returns while the question is still open. The target waits in pendingSave until answerOverwrite
// picks it up.
void SettingsPage::askBeforeReplacing (const juce::File& file)
{
    closeOverwriteQuestion();
    // Must follow the close above, which empties pendingSave.
    pendingSave = file;
    auto& look = getLookAndFeel();
    overwriteQuestion.reset (look.createAlertWindow ("Replace file?",
                                                     "\"" + file.getFileName()
                                                         + "\" already exists in that folder. Replace it with this project?",
                                                     "Replace", "Cancel", {}, juce::MessageBoxIconType::NoIcon, 2, this));
    // The question is a window of its own on the desktop, outside the faceplate: it draws in the
    // faceplate's look only when given it.
    overwriteQuestion->setLookAndFeel (&look);
    // The final false tells JUCE not to delete the window when it is dismissed, because
    // overwriteQuestion owns it; with true it would be deleted twice.
    overwriteQuestion->enterModalState (true, juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<SettingsPage> (this)] (int result) {
                                            if (safe != nullptr)
                                                safe->answerOverwrite (result);
                                        }),
                                        false);
}

void SettingsPage::answerOverwrite (int result)
{
    // An empty pendingSave means the question has already been withdrawn or answered, so a late
    // result is ignored.
    if (pendingSave == juce::File())
        return;
    // Copied first, because closing the question clears the member and the write below would be
    // left without a path.
    const auto file = pendingSave;
    closeOverwriteQuestion();
    if (result == 1)
        writeProjectFile (file);
}

void SettingsPage::closeOverwriteQuestion()
{
    // Cleared even when no window is open, so that a result still on its way finds nothing to
    // write.
    pendingSave = juce::File();
    if (overwriteQuestion == nullptr)
        return;
    // The window only borrows the faceplate's look, so it lets go of it before it is deleted.
    overwriteQuestion->setLookAndFeel (nullptr);
    overwriteQuestion.reset();
}

void SettingsPage::loadChosen (const juce::File& chosen)
{
    // A cancelled dialog, a folder or a file that has vanished ends here, with the project and the
    // picked step untouched.
    if (chosen.getFullPathName().isEmpty() || ! chosen.existsAsFile())
        return;
    // Dropped before the attempt, so it is gone after a failed load too.
    ctx->pickedStep = -1;
    if (ctx->processor->loadProjectFile (chosen))
        ctx->showMessage ("Loaded " + chosen.getFileName());
    else
        ctx->showMessage ("That isn't a Kelvane Drums project");
}
} // namespace bxui
