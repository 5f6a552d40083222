#pragma once

// The settings page: host sync and MIDI out, tempo, swing, chance and input gain, the controller
// set-up menu, project new / save / load, the current kit's name with kit copy, paste and
// initialise, the knob hand-over for hosts that show a fixed knob selection, and the guide.

#include "editor/pages/Page.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace bxui
{
class UiContext;

// Page index 6 of the page host. Message thread only.
class SettingsPage : public Page
{
public:
    static constexpr const char* projectExtension = "kelvanedrums";
    // The field takes this many characters; the kit keeps at most as many bytes of UTF-8.
    static constexpr int kitNameCharacters = 22;

    explicit SettingsPage (UiContext* context);
    ~SettingsPage() override;

    // Keeps the kit name field in step with the current kit, except while it is being typed in.
    void afterRefresh() override;
    // Writes the field's text into the current kit's name, when the user edited it.
    void commitKitName();

    // The buttons' actions.
    void newProject();
    void openSaveDialog();
    void openLoadDialog();
    void sendKnobsToHost();
    void openControllerMenu();
    // What the controller menu hands its result to; acts only while this page exists.
    std::function<void (int)> controllerMenuCompletion();

    // What the dialogs hand their result to (the empty file: cancelled). Each acts only while
    // this page exists.
    std::function<void (const juce::File&)> saveCompletion();
    std::function<void (const juce::File&)> loadCompletion();
    void saveChosen (const juce::File& chosen);
    void loadChosen (const juce::File& chosen);
    // The answer to the question whether to replace pendingSave (1 replace, 0 keep it).
    void answerOverwrite (int result);

    juce::TextEditor kitNameEditor;
    int shownKit = -1;
    juce::String shownKitName;
    // Asks before a save replaces an existing file that the dialog did not confirm.
    std::unique_ptr<juce::AlertWindow> overwriteQuestion;
    juce::File pendingSave;

private:
    int currentKit() const;
    void writeProjectFile (const juce::File& file);
    void askBeforeReplacing (const juce::File& file);
    void closeOverwriteQuestion();
    std::function<void (const juce::File&)> whileShown (void (SettingsPage::*handler) (const juce::File&));

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};
} // namespace bxui
