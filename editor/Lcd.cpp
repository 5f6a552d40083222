/*
 * Builds the two status texts of the display and draws them. refresh() asks buildTexts for the
 * texts at the current millisecond count and repaints only when a text or the lock flag has
 * changed; paint() draws what refresh() stored and reads no engine state. The right text goes to
 * the first case that applies: a value just touched, a message, controller learning, an armed or
 * running recording, then the selected track or the picked step.
 */
#include "editor/Lcd.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "model/Instruments.h"
#include "model/ProjectDocument.h"
#include "processor/ControllerLinks.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
namespace
{
juce::String pad2 (int n) { return juce::String (n).paddedLeft ('0', 2); }
} // namespace

Lcd::Lcd (UiContext* context) : ctx (context) {}

Lcd::~Lcd() = default;

void Lcd::buildTexts (juce::uint32 now, juce::String& left, juce::String& right, bool& lock) const
{
    const auto& engine = *ctx->engine;
    auto& processor = *ctx->processor;
    const int t = ctx->selectedTrack();
    const int pattern = ctx->currentPattern();

    left = "PTN " + pad2 (pattern + 1);
    // A queued pattern is added only while it differs from the current one: pattern 0 with 4
    // queued reads "PTN 01 > 05".
    const int queued = engine.queuedPattern.load();
    if (queued >= 0 && queued != pattern)
        left << " > " << pad2 (queued + 1);
    const int kit = juce::jlimit (0, bx::kNumKits - 1, processor.currentKit.load());
    left << "   KIT " << pad2 (kit + 1) << " " << bx::kitNameText (processor.project->kits[kit]).toUpperCase();
    left << "   " << formatNumber (engine.currentBpm.load(), 1) << " BPM";
    if (engine.songMode.load())
        left << "   SONG " << (engine.currentSong.load() + 1) << "/" << (engine.chainPosition.load() + 1);

    // Unsigned subtraction keeps the age right when the 32-bit millisecond counter wraps: touched
    // at 4294967000 and read at 704, the age is 1000.
    const bool touched = now - ctx->touchedTime < touchedMs && ctx->touchedName.isNotEmpty();
    // Stays true while a message or a recording state is shown, so with a step picked those appear
    // in the lock colour too.
    lock = ctx->pickedStep >= 0 && ! touched;
    if (touched)
    {
        right = ctx->touchedName.toUpperCase() + "  " + ctx->touchedValue;
        return;
    }
    if (now - ctx->messageTime < messageMs && ctx->message.isNotEmpty())
    {
        right = ctx->message;
        return;
    }
    if (! processor.learnQueue.isEmpty() && processor.learnQueue.getFirst() != 0)
    {
        const int target = processor.learnQueue.getFirst();
        right = "CONTROLLER: touch the " + juce::String (ControllerTarget::isKnob (target) ? "knob" : "pad or button") + " for "
                + controllerTargetName (target) + "  (Esc cancels)";
        return;
    }
    const int recorder = engine.recorderState.load();
    if (recorder == bx::RecorderState::armed)
    {
        right = engine.recorderMode.load() == bx::RecorderMode::resample ? "RESAMPLE ARMED - starts on the next pattern start"
                                                                         : "SAMPLING ARMED - waiting for audio input";
        return;
    }
    if (recorder == bx::RecorderState::recording)
    {
        // 66150 samples at 44100 per second read 1.5 s. The floor of 1.0 prevents a division by
        // zero.
        right = "SAMPLING  " + formatNumber (engine.recordedSamples.load() / juce::jmax (engine.sampleRate, 1.0), 1) + " s";
        return;
    }
    if (ctx->pickedStep < 0)
    {
        const auto& model = ctx->modelOf (t);
        const int mutation = juce::jlimit (0, bx::kNumMutations - 1, juce::roundToInt (ctx->liveTrackValue (t, bx::TrackParam::mut)));
        right = "T" + juce::String (t + 1) + " " + juce::String (model.name).toUpperCase() + " / "
                + juce::String (bx::mutationName (model.familyIndex(), mutation)).toUpperCase();
        return;
    }
    right = "T" + juce::String (t + 1) + " STEP " + juce::String (ctx->pickedStep + 1) + " - knobs now write locks on this step";
}

void Lcd::refresh()
{
    juce::String left, right;
    bool lock = false;
    buildTexts (juce::Time::getMillisecondCounter(), left, right, lock);
    if (left == leftText && right == rightText && lock == lockMode)
        return;
    leftText = left;
    rightText = right;
    lockMode = lock;
    repaint();
}

void Lcd::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (colours::field);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    g.setColour (colours::fineLine);
    // The half-pixel inset centres the one-pixel line on the edge pixels, so it is drawn sharp and
    // not cut off.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 5.0f, 1.0f);

    g.setFont (fontOptions (13.0f, true));
    g.setColour (colours::accent);
    g.drawText (leftText, juce::Rectangle<float> (12.0f, 0.0f, juce::jmax (0.0f, w - 24.0f), h), juce::Justification::centredLeft, false);
    g.setColour (lockMode ? colours::lock : colours::amber);
    // The box runs from x = 442 to 12 pixels before the right edge; a text too long for it ends in
    // an ellipsis.
    g.drawText (rightText, juce::Rectangle<float> (442.0f, 0.0f, juce::jmax (0.0f, w - 454.0f), h), juce::Justification::centredRight,
                true);
}
} // namespace bxui
