// The display: its two texts, their priorities and time windows, and the lock colour.

#include "EditorRig.h"

#include "editor/Lcd.h"
#include "model/FactoryKits.h"
#include "model/Instruments.h"

namespace
{
// Holds the result of the latest build, so a test must build again after changing any state before
// it reads a text. The time is passed in by hand, which lets the tests step through the time
// windows without waiting.
struct LcdRig : bxtest::FaceplateRig
{
    juce::String left, right;
    bool lock = false;

    void build (juce::uint32 now) { root->lcd.buildTexts (now, left, right, lock); }
};
} // namespace

TEST (Lcd, RightTextPriorityAndTimeWindows)
{
    LcdRig rig;
    auto& ctx = rig.ctx();
    // An arbitrary start well above zero; the checks below depend on distances from it.
    const juce::uint32 t0 = 1000000;
    ctx.message = "Saved";
    ctx.messageTime = t0;
    ctx.touchedName = "T1 Pitch";
    ctx.touchedValue = "+1.0 st";
    ctx.touchedTime = t0 + 1000;

    // The touch is 500 ms old and the message 1500 ms, so both windows are open and priority alone
    // decides.
    rig.build (t0 + 1500);
    EXPECT_EQ (rig.right, "T1 PITCH  +1.0 st") << "a turned control shows over a message";
    // The window of the touched text is pinned to the millisecond: at an age of 2199 it shows, at
    // 2200 it is gone.
    rig.build (t0 + 1000 + 2199);
    EXPECT_EQ (rig.right, "T1 PITCH  +1.0 st");
    rig.build (t0 + 1000 + 2200);
    EXPECT_EQ (rig.right, "Saved") << "the message again while its time lasts";
    rig.build (t0 + 4400);
    EXPECT_EQ (rig.right, "Saved");
    // Both windows are closed now. Later builds reuse this time, so further changes of the text
    // come from state and not from age.
    rig.build (t0 + 4500);
    const auto& model = ctx.modelOf (0);
    const int mutation = juce::roundToInt (rig.liveTrack (0, bx::TrackParam::mut));
    EXPECT_EQ (rig.right, "T1 " + juce::String (model.name).toUpperCase() + " / "
                              + juce::String (bx::mutationName (model.familyIndex(), mutation)).toUpperCase());

    // Learning, then the sampler, come before the track description.
    rig.processor.startLearning ({ 4003 });
    rig.build (t0 + 4500);
    EXPECT_EQ (rig.right, "CONTROLLER: touch the pad or button for " + controllerTargetName (4003) + "  (Esc cancels)");
    // These targets get the knob wording, unlike 4003 above, which asks for a pad or button.
    for (int target : { 1000, 2105, 3002 })
    {
        rig.processor.startLearning ({ target });
        rig.build (t0 + 4500);
        EXPECT_TRUE (rig.right.startsWith ("CONTROLLER: touch the knob for ")) << target;
    }
    rig.processor.startLearning ({ 0 });
    rig.engine().recorderState.store (bx::RecorderState::armed);
    rig.engine().recorderMode.store (bx::RecorderMode::resample);
    rig.build (t0 + 4500);
    EXPECT_EQ (rig.right, "RESAMPLE ARMED - starts on the next pattern start") << "a learn list led by 0 is no learning";
    rig.engine().recorderMode.store (bx::RecorderMode::recordInput);
    rig.build (t0 + 4500);
    EXPECT_EQ (rig.right, "SAMPLING ARMED - waiting for audio input");
    rig.engine().recorderState.store (bx::RecorderState::recording);
    rig.engine().sampleRate = 48000.0;
    // 60000 samples at 48000 Hz are 1.25 s, shown with one decimal as 1.3.
    rig.engine().recordedSamples.store (60000);
    rig.build (t0 + 4500);
    EXPECT_EQ (rig.right, "SAMPLING  1.3 s");
    rig.engine().recorderState.store (bx::RecorderState::idle);

    // Steps count from 0 inside and from 1 on the display, so 4 reads STEP 5.
    ctx.pickedStep = 4;
    rig.build (t0 + 4500);
    EXPECT_EQ (rig.right, "T1 STEP 5 - knobs now write locks on this step");
}

TEST (Lcd, LockColourOnlyWhileNoTouchedControlShows)
{
    LcdRig rig;
    auto& ctx = rig.ctx();
    const auto now = juce::Time::getMillisecondCounter();
    // Step 0 is a real pick; -1 stands for none. A message on show does not take the lock colour
    // away.
    ctx.pickedStep = 0;
    ctx.showMessage ("A message");
    rig.build (now);
    EXPECT_TRUE (rig.lock);
    ctx.showTouched ("Decay", "1.00 s");
    rig.build (now);
    EXPECT_FALSE (rig.lock);
    ctx.pickedStep = -1;
    // Without this the touched text could still be the reason for the false below, and the missing
    // step would go untested.
    ctx.touchedName = {};
    rig.build (now);
    EXPECT_FALSE (rig.lock);

    // Drawn: amber without the lock, the lock colour with it.
    auto& lcd = rig.root->lcd;
    ctx.message = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    ctx.messageTime = now;
    // Refreshes first so that the changed state is drawn, then counts exact colour matches in the
    // right part of the display. Blended glyph edges do not match, so the wide row of letters
    // supplies enough solid pixels.
    const auto countOf = [&] (juce::Colour colour) {
        lcd.refresh();
        const auto image = bxtest::snapshot (lcd);
        int n = 0;
        for (int x = 442; x < lcd.getWidth() - 12; ++x)
            for (int y = 0; y < lcd.getHeight(); ++y)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    };
    EXPECT_GT (countOf (bxui::colours::amber), 50);
    ctx.pickedStep = 3;
    EXPECT_GT (countOf (bxui::colours::lock), 50);
    EXPECT_EQ (countOf (bxui::colours::amber), 0);
    bxtest::keepShot (bxtest::snapshot (lcd), "lcd-lock");
}

TEST (Lcd, LeftTextNamesPatternKitTempoAndSong)
{
    LcdRig rig;
    // Kit, pattern, song and chain position are all stored from 0 and shown from 1: kit 4 reads
    // 05, pattern 9 reads 10.
    rig.processor.setKitName (4, "House Wax");
    rig.processor.currentKit.store (4);
    rig.engine().currentPattern.store (9);
    rig.engine().queuedPattern.store (10);
    rig.engine().currentBpm.store (124.0);
    rig.build (0);
    EXPECT_EQ (rig.left, "PTN 10 > 11   KIT 05 HOUSE WAX   124.0 BPM");

    // A queued pattern equal to the current one drops the arrow part.
    rig.engine().queuedPattern.store (9);
    rig.engine().songMode.store (true);
    rig.engine().currentSong.store (2);
    rig.engine().chainPosition.store (0);
    // The tempo is rounded to one decimal: 97.25 reads 97.3.
    rig.engine().currentBpm.store (97.25);
    rig.build (0);
    EXPECT_EQ (rig.left, "PTN 10   KIT 05 HOUSE WAX   97.3 BPM   SONG 3/1");
}
