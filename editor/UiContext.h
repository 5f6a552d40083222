#pragma once

// The record every part of the editor shares, and the value texts of parameters.

#include "model/Params.h"
#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class TorvinDrumsProcessor;

namespace bx
{
class Engine;
struct InstrumentModel;
} // namespace bx

namespace bxui
{
// x with exactly `decimals` digits after the point, rounded half away from zero at the last one
// (1.25 with one decimal is "1.3"). With 0 decimals: at most six significant digits and no
// trailing zeros (250 is "250", 123.4 is "123.4"). Every number the editor shows goes through here.
juce::String formatNumber (double x, int decimals);

// The text of a value by its descriptor alone.
juce::String formatParamValue (const bx::ParamDescriptor& descriptor, float value);

// Owned by the root; everything below it holds a plain pointer. Message thread only.
class UiContext
{
public:
    explicit UiContext (TorvinDrumsProcessor& owner);
    ~UiContext();

    TorvinDrumsProcessor* processor;
    bx::Engine* engine;
    int pickedStep = -1;
    int padMode = 0;
    bool alt = false;
    bool muteMode = false;
    int openPage = -1;
    int selectedPoolSlot = 0;
    float randomDensity = 0.4f;
    float euclidPulses = 5.0f;
    float euclidRotate = 0.0f;
    float beatStyle = 0.0f;
    float beatComplexity = 0.5f;
    bx::TrackSeq trackCache {};
    juce::uint32 patternLength = 16;
    juce::String touchedName;
    juce::String touchedValue;
    juce::String message;
    juce::uint32 touchedTime = 0;
    juce::uint32 messageTime = 0;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int lastSelectedTrack = -1;
    // The working directory from before the open dialog, and where its result goes.
    juce::File workingDirectoryBeforeDialog;
    std::function<void (const juce::File&)> fileDialogDone;

    // Engine indices as the editor uses them: clamped.
    int selectedTrack() const;
    int currentPattern() const;
    // The loaded project's generation (it moves on every state load and new project). A menu takes
    // it when it is built and acts on its result only while isSameProject says so: its items named
    // the project of then.
    int projectGeneration() const;
    bool isSameProject (int generation) const;
    // The project, the selected track and the picked step of now: what a knob's menu item acts on
    // when the knob follows the selected track and the pick. The menu takes it when it opens and
    // resets or removes a lock only while it still stands.
    struct EditMoment
    {
        int generation = 0, track = 0, step = -1;
        bool operator== (const EditMoment& other) const
        {
            return generation == other.generation && track == other.track && step == other.step;
        }
    };
    EditMoment editMoment() const;
    // Live plain values of track parameter p on track t, and of global parameter g.
    float liveTrackValue (int track, int param) const;
    float liveGlobalValue (int index) const;

    void recache();
    void showTouched (const juce::String& name, const juce::String& value);
    void showMessage (const juce::String& text);
    void selectTrack (int track);
    // The lock value on the picked step when it applies, else the live value.
    float paramValue (int track, int param, bool* isLocked = nullptr) const;
    void removeLock (int track, int param);
    void editStep (int step, const std::function<void (bx::Step&)>& edit);
    void editTrack (const std::function<void (bx::TrackSeq&)>& edit);
    const bx::InstrumentModel& modelOf (int track) const;
    juce::String macroName (int track, int macro) const;
    juce::String paramText (int track, int param, float value) const;

    // Opens chooser as the one file dialog, closing the one that was open. onChosen receives the
    // chosen file, or the empty file when the dialog was cancelled. JUCE's Linux dialog moves the
    // process's working directory (the host's, inside a plug-in) to the chosen folder and leaves it
    // there: the directory of before comes back when the dialog completes, is replaced or closed,
    // or the context goes.
    void openFileDialog (std::unique_ptr<juce::FileChooser> chooser, int flags,
                         std::function<void (const juce::File&)> onChosen);
    // The open dialog's completion (JUCE calls it; tests may too): puts the working directory
    // back, then hands chosen to the dialog's onChosen, once.
    void fileDialogFinished (const juce::File& chosen);
    void closeFileDialog();

    // Plays pool slot `slot` on track: a track whose instrument is not of the Sample family first
    // becomes a "Sampler" (whose macros replace the track's), then points at the slot.
    void playSampleOnTrack (int track, int slot);
    // The sample dialog (LOAD... of the track page, the samples page): the chosen audio file goes
    // into pool slot `slot` (-1: the first free one) and, when alsoOnTrack, onto the track that is
    // selected now. Opens as the one file dialog and returns at once.
    void chooseSampleFile (int slot, bool alsoOnTrack);
    // What that dialog does with the chosen file. The track is taken when this is made: the editor
    // keeps running while the dialog is open, and a track selected meanwhile must not lose its
    // instrument; after a project load meanwhile it does nothing. Only the context's own dialog
    // holds it, so it never runs after the editor closed.
    std::function<void (const juce::File&)> sampleFileCompletion (int slot, bool alsoOnTrack);

    // The first lock on param among a step's used entries, or null.
    static const bx::StepLock* findLock (const bx::Step& step, int param);
    static bx::StepLock* findLock (bx::Step& step, int param);

private:
    // The picked step of the cache when a step is picked and track is the selected one.
    const bx::Step* pickedCachedStep (int track) const;
    void restoreWorkingDirectory();

    JUCE_DECLARE_NON_COPYABLE (UiContext)
};
} // namespace bxui
