/*
 * Draws one column per track from a cached snapshot and turns clicks into selection, audition or
 * muting. refresh() does the polling: it reads the engine's atomic levels and hit counters and the
 * live parameters, stores what is to be shown and asks for a repaint when something changed.
 * paint() works from those stored fields, so a change appears on screen only after a refresh() has
 * picked it up. mouseDown() therefore ends with a refresh of its own.
 */
#include "editor/TrackStrip.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cmath>

namespace bxui
{
TrackStrip::TrackStrip (UiContext* context) : ctx (context)
{
    // Hits played before the strip existed are not news: only later ones flash.
    for (int t = 0; t < bx::kNumTracks; ++t)
        seenTriggers[t] = ctx->engine->triggerCounts[t].load();
}

TrackStrip::~TrackStrip() = default;

// Integer scaling, then a clamp: with eight tracks and a width of 800, x = 250 gives 2000 / 800 =
// 2, the third track. A press at or past the right edge stays on the last track, and a negative x
// on the first.
int TrackStrip::trackAt (int x) const
{
    // Keeps the divisor at 1 or more before the component has a size.
    const int width = getWidth() < 2 ? 1 : getWidth();
    return juce::jlimit (0, bx::kNumTracks - 1, x * bx::kNumTracks / width);
}

int TrackStrip::segmentsFor (float level)
{
    // log10 of zero is minus infinity, so silence takes the -60 dB floor directly. A level of 0.5
    // is about -6 dB: (48 - 6) / 48 * 10 = 8.7, which rounds to 9 segments.
    const float dB = level > 0.0f ? juce::jmax (-60.0f, 20.0f * std::log10 (level)) : -60.0f;
    return juce::roundToInt (juce::jlimit (0.0f, 1.0f, (dB + 48.0f) / 48.0f) * (float) kSegments);
}

bool TrackStrip::isMuted (int track) const { return ctx->liveGlobalValue (bx::GlobalParam::mute1 + track) > 0.5f; }

void TrackStrip::mouseDown (const juce::MouseEvent& e)
{
    const int t = trackAt (e.x);
    if (e.mods.isRightButtonDown() || ctx->muteMode)
    {
        // Reads the live value rather than shownMuted, which may be one refresh old, so the click
        // toggles what holds now.
        const bool mute = ctx->liveGlobalValue (bx::GlobalParam::mute1 + t) < 0.5f;
        ctx->processor->setGlobalParameter (bx::GlobalParam::mute1 + t, mute ? 1.0f : 0.0f);
        ctx->showMessage ("Track " + juce::String (t + 1) + (mute ? " muted" : " unmuted"));
    }
    else
    {
        ctx->selectTrack (t);
        // fetch_or adds this track's bit and keeps those still pending for others: index 2 sets
        // the bit worth 4. It runs even when selectTrack() returns early, so clicking the selected
        // track plays it again.
        ctx->engine->padTriggerBits.fetch_or (1 << t);
        if (onChange)
            onChange();
    }
    refresh();
}

void TrackStrip::refresh()
{
    bool changed = false;
    for (int t = 0; t < bx::kNumTracks; ++t)
    {
        const int segments = segmentsFor (ctx->engine->trackLevels[t].load());

        // Each refresh keeps 70% of the flash: 1, 0.7, 0.49 and so on, until the tenth falls under
        // 0.03 and is set to 0. The fade therefore runs at the pace of the refresh calls.
        float newFlash = flash[t] * 0.7f;
        const int triggers = ctx->engine->triggerCounts[t].load();
        // Tests for a difference, not an increase, so a counter that wraps or restarts still
        // flashes. Several hits between two refreshes make one flash.
        if (triggers != seenTriggers[t])
        {
            seenTriggers[t] = triggers;
            newFlash = 1.0f;
        }
        if (newFlash < 0.03f)
            newFlash = 0.0f;

        const bool muted = isMuted (t);
        if (segments != shownSegments[t] || muted != shownMuted[t] || std::abs (newFlash - flash[t]) > 0.001f)
            changed = true;
        shownSegments[t] = segments;
        shownMuted[t] = muted;
        flash[t] = newFlash;
    }

    const int selected = ctx->selectedTrack();
    if (selected != shownSelected || ctx->muteMode != shownMuteMode)
    {
        shownSelected = selected;
        shownMuteMode = ctx->muteMode;
        changed = true;
    }
    if (changed)
        repaint();
}

void TrackStrip::paint (juce::Graphics& g)
{
    const float cw = (float) getWidth() / (float) bx::kNumTracks;
    const float bw = juce::jmax (cw - 8.0f, 0.0f);
    const float bh = juce::jmin ((float) getHeight(), 30.0f);
    const float mh = (float) getHeight() - bh;
    const float gap = juce::jmin (mh, 8.0f);
    // The recess reaches 3 px past the segments on every side: keep its bottom inside the strip.
    const float m = juce::jmax (mh - gap - 3.0f, 0.0f);
    // At a height of 120 the button takes 30 and the gap 8, leaving m = 79 and a pitch of 7.9; the
    // recess then ends at 35 + 85 = 120.
    const float pitch = m / (float) kSegments;

    for (int t = 0; t < bx::kNumTracks; ++t)
    {
        const float x = (float) t * cw + 4.0f;
        const bool selected = t == shownSelected;

        g.setColour (juce::Colour (0x50000000));
        g.fillRoundedRectangle (x, 2.0f, bw, bh, 4.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff303236), 0.0f, juce::Colour (0xff121314), bh));
        g.fillRoundedRectangle (x, 0.0f, bw, bh, 4.0f);

        // The order is a priority: mute hides a flash, and a flash hides the selection colour.
        juce::Colour light (0xff0a0a0b);
        if (shownMuted[t])
            light = colours::red;
        else if (flash[t] > 0.0f)
            light = colours::accent.interpolatedWith (colours::white, flash[t] * 0.6f);
        else if (selected)
            light = colours::accent;
        g.setColour (light);
        g.fillRoundedRectangle (x + bw / 4.0f, 5.0f, bw / 2.0f, 4.0f, 2.0f);

        g.setColour (selected ? colours::text : colours::textDim);
        g.setFont (fontOptions (11.0f, true));
        g.drawText (juce::String (t + 1), juce::Rectangle<float> (x, 9.0f, bw, juce::jmax (bh - 9.0f, 0.0f)),
                    juce::Justification::centred, false);

        if (selected)
        {
            g.setColour (colours::accent);
            g.drawRoundedRectangle (x + 0.5f, 0.5f, juce::jmax (bw - 1.0f, 0.0f), juce::jmax (bh - 1.0f, 0.0f), 4.0f, 1.2f);
        }

        const float mw = 0.56f * bw;
        const float mx = x + 0.22f * bw;
        g.setColour (juce::Colour (0xff0b0c0d));
        g.fillRoundedRectangle (mx - 3.0f, bh + gap - 3.0f, mw + 6.0f, m + 6.0f, 3.0f);
        for (int i = 0; i < kSegments; ++i)
        {
            juce::Colour segment (0xff25262a);
            // Segments 0 to 6 take the accent colour, 7 and 8 the lock colour, and only the tenth
            // is red.
            if (i < shownSegments[t])
                segment = i <= 6 ? colours::accent : i <= 8 ? colours::lock
                                                            : colours::red;
            g.setColour (segment);
            // Segment 0 sits at the bottom and higher ones stack upwards; drawing 2 px less than
            // the pitch leaves the gap between neighbours.
            g.fillRoundedRectangle (mx, bh + gap + m - (float) (i + 1) * pitch + 1.0f, mw, juce::jmax (pitch - 2.0f, 0.0f), 1.0f);
        }
    }
}
} // namespace bxui
