// The track page and the sample dialog behind its LOAD...: every control on the selected track,
// the menus, previews and family texts, and what a chosen sample file does.

#include "EditorRig.h"

#include "model/Instruments.h"
#include "processor/PoolTestSupport.h"
#include "support/Display.h"

#include <cmath>

namespace TP = bx::TrackParam;

namespace
{
int modelNamed (const char* name)
{
    const int m = bx::findInstrumentModel (name);
    EXPECT_GE (m, 0) << name;
    return m;
}

// A faceplate and a folder of audio files for one test.
struct SampleRig : bxtest::FaceplateRig
{
    juce::File wav (const juce::String& name, int frames = 4800)
    {
        juce::WavAudioFormat format;
        const auto file = files / name;
        EXPECT_TRUE (bxtest::writeAudio (format, file, 1, frames, 48000.0, 16,
                                         [] (int, int i) { return 0.5f * std::sin ((float) i * 0.05f); }));
        return file;
    }
    int model (int t) { return juce::roundToInt (liveTrack (t, TP::inst)); }
    int sampleSlot (int t) { return juce::roundToInt (liveTrack (t, TP::sample)); }

    bxtest::TempFolder files { "kelvane-samples" };
};
} // namespace

TEST (SampleDialog, AChosenFileGoesToTheFirstFreeSlotAndOntoTheTrackSelectedAtTheClick)
{
    SampleRig rig;
    auto& ctx = rig.ctx();
    const int kick = modelNamed ("Kick Analog"), sampler = modelNamed ("Sampler");
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.processor.setTrackModel (t, kick);
    rig.processor.setTrackParameter (2, TP::a, 0.93f);
    rig.processor.setTrackParameter (5, TP::a, 0.11f);
    const int free = rig.processor.firstFreePoolSlot();
    ASSERT_EQ (free, 3) << "the three built-in samples come first";

    // Clicked with track 3 selected; track 6 is selected while the dialog is open.
    ctx.selectTrack (2);
    const auto done = ctx.sampleFileCompletion (-1, true);
    ctx.selectTrack (5);
    done (rig.wav ("kick.wav"));

    ASSERT_NE (rig.processor.poolSample (free), nullptr);
    EXPECT_EQ (rig.processor.poolSample (free)->name, "kick");
    EXPECT_EQ (ctx.selectedPoolSlot, free);
    EXPECT_EQ (rig.model (2), sampler);
    EXPECT_FLOAT_EQ (rig.liveTrack (2, TP::a), bx::instrumentModel (sampler).macros[0].defaultValue) << "the Sampler's macros";
    EXPECT_EQ (rig.sampleSlot (2), free);
    EXPECT_EQ (ctx.message, "kick.wav loaded into slot 4");
    EXPECT_EQ (rig.model (5), kick) << "the track selected meanwhile keeps its instrument";
    EXPECT_NEAR (rig.liveTrack (5, TP::a), 0.11f, 1.0e-6f);
    EXPECT_EQ (rig.sampleSlot (5), 0);

    // A track already on a Sample-family model keeps it and its macros; the next free slot.
    const int stretch = modelNamed ("Stretch");
    rig.processor.setTrackModel (5, stretch);
    rig.processor.setTrackParameter (5, TP::b, 0.8f);
    ctx.sampleFileCompletion (-1, true) (rig.wav ("loop"));
    EXPECT_EQ (rig.model (5), stretch);
    EXPECT_NEAR (rig.liveTrack (5, TP::b), 0.8f, 1.0e-6f);
    EXPECT_EQ (rig.sampleSlot (5), free + 1);
    EXPECT_EQ (ctx.message, "loop loaded into slot 5");
}

TEST (SampleDialog, AChosenSlotFillsOnlyThePool)
{
    // The samples page's use: a given slot, no track.
    SampleRig rig;
    auto& ctx = rig.ctx();
    const int kick = modelNamed ("Kick Analog");
    rig.processor.setTrackModel (0, kick);
    const auto before = rig.processor.poolSample (1);
    ctx.sampleFileCompletion (1, false) (rig.wav ("snare.aif.wav"));
    ASSERT_NE (rig.processor.poolSample (1), nullptr);
    EXPECT_NE (rig.processor.poolSample (1), before) << "the built-in sample is replaced";
    EXPECT_EQ (rig.processor.poolSample (1)->name, "snare.aif");
    EXPECT_EQ (ctx.selectedPoolSlot, 1);
    EXPECT_EQ (rig.model (0), kick);
    EXPECT_EQ (ctx.message, "snare.aif.wav loaded into slot 2");
}

TEST (SampleDialog, CancelledOrAFolderChangesAndShowsNothing)
{
    SampleRig rig;
    auto& ctx = rig.ctx();
    rig.processor.setTrackModel (0, modelNamed ("Kick Analog"));
    ctx.selectedPoolSlot = 9;
    for (const auto& chosen : { juce::File(), rig.files.folder })
    {
        ctx.sampleFileCompletion (-1, true) (chosen);
        EXPECT_EQ (rig.processor.firstFreePoolSlot(), 3);
        EXPECT_EQ (rig.model (0), modelNamed ("Kick Analog"));
        EXPECT_EQ (ctx.selectedPoolSlot, 9);
        EXPECT_TRUE (ctx.message.isEmpty()) << ctx.message;
    }
}

TEST (SampleDialog, ImportErrorsAreShownAsTheyAreAndChangeNothing)
{
    SampleRig rig;
    auto& ctx = rig.ctx();
    const int kick = modelNamed ("Kick Analog");
    rig.processor.setTrackModel (0, kick);
    ctx.selectedPoolSlot = 9;
    (rig.files / "x.wav").replaceWithText ("not audio at all");
    rig.wav ("tiny.wav", 5);

    struct Case
    {
        juce::File file;
        const char* message;
    };
    const Case cases[] = {
        { rig.files / "x.wav", "Couldn't read x.wav (use WAV, AIFF, FLAC, OGG or MP3)" },
        { rig.files / "missing.flac", "Couldn't read missing.flac (use WAV, AIFF, FLAC, OGG or MP3)" },
        { rig.files / "tiny.wav", "tiny.wav is empty" },
    };
    for (const auto& c : cases)
    {
        ctx.sampleFileCompletion (-1, true) (c.file);
        EXPECT_EQ (ctx.message, c.message);
        EXPECT_EQ (rig.processor.firstFreePoolSlot(), 3);
    }

    // A full pool: its own text, no slot replaced, the track as it was.
    const auto loop = rig.wav ("loop.wav");
    for (int s = 3; s < bx::kPoolSlots; ++s)
    {
        int used = -1;
        ASSERT_TRUE (rig.processor.importSample (loop, used, s).isEmpty());
    }
    const auto last = rig.processor.poolSample (bx::kPoolSlots - 1);
    ctx.sampleFileCompletion (-1, true) (rig.wav ("kick.wav"));
    EXPECT_EQ (ctx.message, "The sample pool is full (64 slots). Clear a slot first.");
    EXPECT_EQ (rig.processor.poolSample (bx::kPoolSlots - 1), last);
    EXPECT_EQ (rig.model (0), kick);
    EXPECT_EQ (rig.sampleSlot (0), 0);
    EXPECT_EQ (ctx.selectedPoolSlot, 9);
}

TEST (SampleDialog, TheDialogBelongsToTheContextAndNothingArrivesAfterTheEditorCloses)
{
    KELVANE_REQUIRE_DISPLAY();

    SampleRig rig;
    auto& ctx = rig.ctx();
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // What JUCE's Linux dialog does as it opens: the process moves to the dialog's folder.
    const auto dialogMovesIt = [&rig] { ASSERT_TRUE (rig.files.folder.setAsCurrentWorkingDirectory()); };
    const int kick = modelNamed ("Kick Analog");
    for (int t = 0; t < bx::kNumTracks; ++t)
        rig.processor.setTrackModel (t, kick);

    // Opened with track 2 selected, answered after track 7 was selected.
    ctx.selectTrack (1);
    ctx.chooseSampleFile (-1, true);
    ASSERT_NE (ctx.fileChooser, nullptr);
    if (! juce::FileChooser::isPlatformDialogAvailable())
    {
        bool shown = false;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            shown = shown || juce::Desktop::getInstance().getComponent (i)->getName() == "Load a sample";
        EXPECT_TRUE (shown) << "JUCE's own dialog box, titled";
    }
    dialogMovesIt();
    ctx.selectTrack (6);
    ctx.fileDialogFinished (rig.wav ("hat.wav"));
    EXPECT_EQ (rig.model (1), modelNamed ("Sampler"));
    EXPECT_EQ (rig.sampleSlot (1), 3);
    EXPECT_EQ (rig.model (6), kick);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);

    // The editor closes with a dialog open: the dialog goes with it and nothing is imported,
    // whatever the message loop still delivers.
    ctx.chooseSampleFile (-1, true);
    dialogMovesIt();
    rig.root.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (rig.processor.firstFreePoolSlot(), 4);
    EXPECT_EQ (rig.model (6), kick);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);
    workingDirectory.setAsCurrentWorkingDirectory();
}
