/*
 * Lays out the pool grid beside the controls of the selected slot and wires the buttons to the
 * context and the processor. The layout is done once, in the constructor; what changes later is
 * read through callbacks, which look up the selected slot, the selected track and the recorder
 * state when they run. The page holds no state of its own, so the context, processor and engine
 * those callbacks capture must outlive its widgets.
 */
#include "editor/pages/SamplesPage.h"

#include "editor/UiContext.h"
#include "editor/pages/PageViews.h"
#include "editor/pages/PoolView.h"
#include "engine/Engine.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "processor/DataFolder.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
namespace
{
// The recorder is busy with a recording of this mode (armed, running or being stored).
bool isRecording (const bx::Engine& engine, int mode)
{
    // The mode counts only while the recorder is not idle, so a mode left from an earlier take
    // lights no button.
    return engine.recorderState.load() != bx::RecorderState::idle && engine.recorderMode.load() == mode;
}
} // namespace

SamplesPage::SamplesPage (UiContext* context) : Page (context)
{
    auto* c = ctx;
    auto* processor = ctx->processor;
    // Callbacks below capture this reference, which binds them to the engine itself and not to the
    // local name, so they stay valid after the constructor returns.
    auto& engine = *ctx->engine;

    addSection ("SAMPLE POOL  -  64 SLOTS", 0, 0, 900, 346);
    makePoolView (*this, { 8, 22, 884, 318 }, ctx);

    addSection ("SLOT", 908, 0, 432, 346, [c] { return "SLOT " + juce::String (c->selectedPoolSlot + 1); });
    // Both callbacks read the selected slot at each call, so the view follows the selection.
    addWidget (std::make_unique<WaveView> ([c] { return c->processor->poolSample (c->selectedPoolSlot); },
                                           [c] { return emptyText (c->processor->missingPoolSample (c->selectedPoolSlot).path); }),
               { 918, 24, 412, 112 });

    // The slot is taken at the click: the dialog may stay open while another slot is selected.
    addButton ("LOAD...", "Load an audio file (WAV, AIFF, FLAC, OGG, MP3) into this slot.", 918, 144, 90,
               [c] { c->chooseSampleFile (c->selectedPoolSlot, false); });
    addButton ("CLEAR", "Empty this slot.", 1014, 144, 70, [c, processor] { processor->setPoolSlot (c->selectedPoolSlot, nullptr); });

    addText ("PLAY THIS SLOT ON THE SELECTED TRACK AS", { 918, 180, 400, 14 }, 10.5f, true);
    const char* const models[] = { "Sampler", "Slicer", "Stretch" };
    const char* const modelHelp[] = {
        "One-shot / pitched playback with START, LENGTH and LO-FI macros.",
        "Chops the sample at its transients; SLICE picks the chop, so you can lock a different slice on every step.",
        "Time-stretches the loop to the tempo, independent of pitch.",
    };
    for (int i = 0; i < 3; ++i)
    {
        const juce::String name (models[i]);
        // The name is copied into the callback because the loop's string is gone by the time of a
        // click.
        addButton (name.toUpperCase(), modelHelp[i], 918 + 96 * i, 198, 90, [c, processor, name] {
            const int track = c->selectedTrack();
            const int slot = c->selectedPoolSlot;
            processor->setTrackModel (track, bx::findInstrumentModel (name));
            // The parameter carries the zero-based slot index as a float, which
            // PoolView::playedSlot rounds back; the message counts from one, so index 4 reads as
            // slot 5.
            processor->setTrackParameter (track, bx::TrackParam::sample, (float) slot);
            c->showMessage ("Track " + juce::String (track + 1) + " plays slot " + juce::String (slot + 1) + " as " + name);
        });
    }

    addText ("SAMPLING", { 918, 236, 400, 14 }, 10.5f, true);
    const auto addRecordButton = [&] (const juce::String& label, const juce::String& help, int x, int width, int mode) {
        auto* b = addButton (label, help, x, 254, width, [&engine, processor, mode] {
            // Either button stops a recording of either kind; a finished one being stored is left alone.
            const int state = engine.recorderState.load();
            // The state was loaded once, so both tests judge the same value even if the recorder
            // moves on meanwhile.
            if (state == bx::RecorderState::idle)
                processor->startRecording (mode);
            else if (state == bx::RecorderState::armed || state == bx::RecorderState::recording)
                processor->stopRecording();
        });
        // While a take runs, only the button of its mode lights up and reads STOP, though a press
        // on either one would stop it.
        b->isOn = [&engine, mode] { return isRecording (engine, mode); };
        b->labelFn = [&engine, mode, label] { return isRecording (engine, mode) ? juce::String ("STOP") : label; };
    };
    addRecordButton ("SAMPLE INPUT",
                     "Records the audio input. It starts when sound arrives; press again to stop. The take lands in the first "
                     "free slot and on the selected track.",
                     918, 120, bx::RecorderMode::recordInput);
    addRecordButton ("RESAMPLE PATTERN",
                     "Records one pattern of the master output (with effects), starting on the next pattern start, and loads it "
                     "as a stretched loop.",
                     1046, 150, bx::RecorderMode::resample);

    addText ("Recordings are also saved as WAV files in the Samples folder of " + dataFolderName()
                 + " so projects can find them again.",
             { 918, 290, 412, 50 }, 11.5f, false);
}

juce::String SamplesPage::emptyText (const juce::String& missingPath)
{
    if (missingPath.isEmpty())
        return emptySlotText;
    return "Missing file: " + missingPath + "\nThe slot plays nothing until the file is back and the project is loaded again, or "
           + "another file is loaded here.";
}

juce::String SamplesPage::dataFolderName()
{
    const auto folder = bx::userDataFolder();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // With the home folder /home/u, a folder /home/u/Music/X reads ~/Music/X. One outside the home
    // folder, or the home folder itself, is shown in full.
    if (folder.isAChildOf (home))
        return "~/" + folder.getRelativePathFrom (home);
    // A default File has no path to show, so plain words take its place.
    return folder == juce::File() ? juce::String ("the data folder") : folder.getFullPathName();
}
} // namespace bxui
