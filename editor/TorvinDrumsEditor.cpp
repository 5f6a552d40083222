/*
 * Scales the fixed-size faceplate to the window and turns keys and dropped files into calls on the
 * processor. The outcome goes into root->ctx, the state the faceplate's widgets share. Esc ends
 * with a refresh of its own, while a drop calls none.
 */
#include "editor/TorvinDrumsEditor.h"

#include "processor/TorvinDrumsProcessor.h"

namespace
{
// A dropped path as a file; relative or odd paths still give a name and an extension.
juce::File droppedFile (const juce::String& path) { return juce::File::createFileWithoutCheckingPath (path); }
} // namespace

TorvinDrumsEditor::TorvinDrumsEditor (TorvinDrumsProcessor& owner) : juce::AudioProcessorEditor (owner), processor (owner)
{
    root = std::make_unique<bxui::Root> (owner);
    addAndMakeVisible (*root);
    setWantsKeyboardFocus (true);
    setResizable (true, true);
    // JUCE creates the constrainer with the limits, so the aspect ratio follows them.
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    // Comes last because it triggers resized(), which needs root to set the scale, and the limits
    // and ratio must already hold.
    setSize (openWidth, openHeight);
}

TorvinDrumsEditor::~TorvinDrumsEditor() { root.reset(); }

void TorvinDrumsEditor::resized()
{
    // The faceplate keeps its design size and only its transform changes. Width alone sets the
    // scale because the ratio is fixed: 1280 / 1400 gives about 0.914.
    if (root != nullptr)
        root->setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) bxui::Root::designWidth));
}

void TorvinDrumsEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff17181a)); }

bool TorvinDrumsEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false leaves the key unhandled, so modified shortcuts such as Ctrl+Space pass on.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        processor.togglePlay();
        return true;
    }
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    auto& ctx = root->ctx;
    // Esc undoes one layer per press: first linking, then the picked step, then the open page.
    if (! processor.learnQueue.isEmpty() && processor.learnQueue.getFirst() != 0)
    {
        processor.startLearning ({});
        ctx.showMessage ("Linking cancelled");
    }
    else if (ctx.pickedStep >= 0)
    {
        ctx.pickedStep = -1;
    }
    else
    {
        ctx.openPage = -1;
    }
    root->refreshAll();
    return true;
}

bool TorvinDrumsEditor::isProjectFile (const juce::File& file) { return file.hasFileExtension (".kelvanedrums;.torvindrums"); }

bool TorvinDrumsEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file accepts the whole drag; filesDropped() then deals with each file separately.
    for (const auto& path : files)
    {
        const auto file = droppedFile (path);
        if (isProjectFile (file) || processor.formatManager.findFormatForFileExtension (file.getFileExtension()) != nullptr)
            return true;
    }
    return false;
}

void TorvinDrumsEditor::filesDropped (const juce::StringArray& files, int, int)
{
    auto& ctx = root->ctx;
    // Cleared only by a successful import, so a failed file doesn't use up the turn. Dropping a
    // bad file, then A, then B puts A on the track, while B only fills a slot and ends up selected
    // in the pool.
    bool firstSample = true;
    for (const auto& path : files)
    {
        const auto file = droppedFile (path);
        if (isProjectFile (file))
        {
            ctx.showMessage (processor.loadProjectFile (file) ? "Loaded " + file.getFileName()
                                                              : juce::String ("That isn't a Kelvane Drums project"));
            continue;
        }

        int slot = -1;
        const auto error = processor.importSample (file, slot, -1);
        if (error.isNotEmpty())
        {
            ctx.showMessage (error);
            continue;
        }
        ctx.selectedPoolSlot = slot;
        if (! firstSample)
            continue;

        const int t = ctx.selectedTrack();
        ctx.playSampleOnTrack (t, slot);
        ctx.showMessage (file.getFileName() + " loaded into slot " + juce::String (slot + 1) + " and onto track "
                         + juce::String (t + 1));
        firstSample = false;
    }
}

namespace bxui
{
juce::AudioProcessorEditor* createEditor (TorvinDrumsProcessor& processor) { return new TorvinDrumsEditor (processor); }
} // namespace bxui
