/*
 * Maps mouse presses on a four-by-two grid to editor modes, engine flags, transport calls and
 * popup menus. A press is turned into a cell index, acted on at once, and followed by a refresh
 * that packs the lit and held states into one integer. Painting reads only that integer, so a
 * state change stays invisible until refresh has run; refresh must also be called repeatedly for
 * the sampling blink to advance. Menus answer later through callbacks, so a clear carries a
 * snapshot of its target and is dropped if the project has been replaced meanwhile.
 */
#include "editor/FuncButtons.h"

#include "editor/LookAndFeel.h"
#include "editor/PatternSlot.h"
#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "model/Params.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
namespace
{
// Columns times rows must equal numButtons (4 x 2 = 8), because buttonAt results index labels and
// helpTexts directly.
constexpr int kColumns = 4;
constexpr int kRows = 2;
// Refresh calls per blink phase: six lit, then six dark.
constexpr int kBlinkTicks = 6;

// Pad modes as the pad grid reads them.
constexpr int kStepsMode = 0;
constexpr int kPatternsMode = 1;
constexpr int kKitsMode = 2;
constexpr int kSongsMode = 3;
} // namespace

// Indexed by the Button enum, so the order here and in helpTexts must follow it.
const char* const FuncButtons::labels[numButtons] = { "ALT", "CLEAR", "SONG", "PATTERN", "KIT", "MUTE", "REC", "PLAY" };

const char* const FuncButtons::helpTexts[numButtons] = {
    "ALT: while lit, clicking a pad picks the step for editing instead of toggling it, and the MODEL knobs choose mutations.",
    "CLEAR: clear the picked step's locks, the selected track, or the whole pattern.",
    "SONG: the pads pick songs (48). Selecting one turns song mode on; click SONG again to go back to steps. Shift-click turns "
    "song mode off.",
    "PATTERN: the pads pick patterns (64). Changes land on the next pattern start, so you can switch while playing.",
    "KIT: the pads pick kits (64). Right-click a pad to set the Y kit for the morph fader.",
    "MUTE: while lit, the track buttons mute and unmute. Shift-click unmutes everything.",
    "REC: record pads, MIDI notes and knob moves into the pattern while it plays. Right-click to sample the audio input or "
    "resample the pattern.",
    "PLAY: start and stop (space bar). In a host with HOST SYNC on, the host's transport drives it too.",
};

FuncButtons::FuncButtons (UiContext* context) : ctx (context) {}

FuncButtons::~FuncButtons() = default;

int FuncButtons::buttonAt (int x, int y) const
{
    // A size of zero, as before the first layout, would otherwise divide by zero below.
    const int width = getWidth() < 2 ? 1 : getWidth();
    const int height = getHeight() < 2 ? 1 : getHeight();
    // Multiplying before dividing keeps the integer result exact enough: in a width of 400, x =
    // 250 gives 1000 / 400 = column 2. The clamp matters at the edges, where x = 400 would give
    // column 4.
    const int column = juce::jlimit (0, kColumns - 1, x * kColumns / width);
    const int row = juce::jlimit (0, kRows - 1, y * kRows / height);
    return column + kColumns * row;
}

// One component covers all the buttons, so its help property has to be rewritten as the pointer
// moves from cell to cell.
void FuncButtons::mouseMove (const juce::MouseEvent& e) { getProperties().set ("help", helpTexts[buttonAt (e.x, e.y)]); }

void FuncButtons::mouseDown (const juce::MouseEvent& e)
{
    // Actions fire on the press, not the release. The index is stored first so that the refresh
    // after it shows the button held down.
    pressed = buttonAt (e.x, e.y);
    press (pressed, e.mods);
    refresh();
}

void FuncButtons::mouseUp (const juce::MouseEvent&)
{
    // Clears the held look wherever the pointer is released; there is no action left to cancel.
    pressed = -1;
    refresh();
}

// Runs after the SONG, PATTERN and KIT cases, and does nothing when no listener is set.
void FuncButtons::changed()
{
    if (onChange)
        onChange();
}

void FuncButtons::press (int button, const juce::ModifierKeys& mods)
{
    auto& engine = *ctx->engine;
    auto& processor = *ctx->processor;
    switch (button)
    {
        case altButton:
            ctx->alt = ! ctx->alt;
            break;

        case clearButton:
        {
            // Taken once and used both for the menu's wording and, copied into the callback, for
            // the clear itself, so the two can't disagree.
            const auto target = currentClearTarget();
            showMenu (*this, buildClearMenu (target), [this, target] (int result) {
                // A menu may keep the release from reaching the buttons.
                pressed = -1;
                handleClearResult (result, target);
                refresh();
            });
            break;
        }

        case songButton:
            // Shift only drops the engine's song flag. The pad mode stays, so SONG remains lit if
            // the pads are still showing songs.
            if (mods.isShiftDown())
            {
                engine.songMode.store (false);
                ctx->showMessage ("Song mode off");
            }
            else
            {
                // The three pad modes share one variable, so choosing one replaces another, and
                // clicking the active one falls back to steps.
                ctx->padMode = ctx->padMode == kSongsMode ? kStepsMode : kSongsMode;
            }
            changed();
            break;

        case patternButton:
            ctx->padMode = ctx->padMode != kPatternsMode ? kPatternsMode : kStepsMode;
            changed();
            break;

        case kitButton:
            ctx->padMode = ctx->padMode == kKitsMode ? kStepsMode : kKitsMode;
            changed();
            break;

        case muteButton:
            if (mods.isShiftDown())
            {
                // Relies on the mute parameters being numbered consecutively in track order from
                // mute1. The mute latch itself is left as it was.
                for (int t = 0; t < bx::kNumTracks; ++t)
                    processor.setGlobalParameter (bx::GlobalParam::mute1 + t, 0.0f);
                ctx->showMessage ("All tracks unmuted");
            }
            else
            {
                ctx->muteMode = ! ctx->muteMode;
            }
            break;

        case recButton:
            // Tested before the recorder state, so a right-click opens the menu even while
            // sampling is under way and its stop item can be reached.
            if (mods.isRightButtonDown())
            {
                showMenu (*this, buildSamplingMenu(), [this] (int result) {
                    pressed = -1;
                    handleSamplingResult (result);
                    refresh();
                });
            }
            else if (engine.recorderState.load() != bx::RecorderState::idle)
            {
                // Sampling armed, running or finishing: REC ends it rather than live recording.
                processor.stopRecording();
            }
            else
            {
                // Live recording is only toggled when the sampler is idle; otherwise the branch
                // above has used the click to stop sampling.
                const bool on = ! engine.recordEnabled.load();
                engine.recordEnabled.store (on);
                ctx->showMessage (on ? "Record on: pads, MIDI notes and knob moves go into the pattern while it plays"
                                     : "Record off");
            }
            break;

        case playButton:
            processor.togglePlay();
            break;

        default:
            break;
    }
}

FuncButtons::ClearTarget FuncButtons::currentClearTarget() const
{
    ClearTarget target;
    target.track = ctx->selectedTrack();
    target.pattern = ctx->currentPattern();
    // Anything outside 0 to kNumSteps - 1 becomes -1, which makes buildClearMenu leave out the
    // step item.
    target.step = ctx->pickedStep >= 0 && ctx->pickedStep < bx::kNumSteps ? ctx->pickedStep : -1;
    target.generation = ctx->projectGeneration();
    return target;
}

juce::PopupMenu FuncButtons::buildClearMenu (const ClearTarget& target) const
{
    // Indices count from 0 but the user sees numbers from 1, so track 0 reads as "track 1".
    const auto track = juce::String (target.track + 1);
    juce::PopupMenu menu;
    if (target.step >= 0)
        menu.addItem (clearStepLocksItem, "Clear the locks on step " + juce::String (target.step + 1));
    menu.addItem (clearTrackLocksItem, "Clear all locks on track " + track);
    menu.addItem (clearTrackItem, "Clear track " + track);
    menu.addItem (clearPatternItem, "Clear the whole pattern");
    return menu;
}

void FuncButtons::handleClearResult (int result, const ClearTarget& target)
{
    // A dismissed JUCE menu returns 0, which falls out here. The range test needs the ClearItem
    // values to stay contiguous.
    if (result < clearStepLocksItem || result > clearPatternItem)
        return;
    // The indices were taken from another project if the generation has changed, so they must not
    // be applied to this one.
    if (! ctx->isSameProject (target.generation))
        return;

    auto& project = *ctx->processor->project;
    const int pattern = juce::jlimit (0, bx::kNumPatterns - 1, target.pattern);
    {
        // The model is edited under the engine's lock. The inner block ends its scope, so the lock
        // is released before recache is called.
        const juce::SpinLock::ScopedLockType lock (ctx->engine->modelLock);
        auto& track = project.patterns[pattern].tracks[juce::jlimit (0, bx::kNumTracks - 1, target.track)];
        switch (result)
        {
            case clearStepLocksItem:
                // Checked again because the target is a parameter and step is -1 when none was
                // picked. Only the lock count goes to zero; the step's other fields are kept.
                if (target.step >= 0 && target.step < bx::kNumSteps)
                    track.steps[target.step].lockCount = 0;
                break;
            case clearTrackLocksItem:
                for (auto& step : track.steps)
                    step.lockCount = 0;
                break;
            case clearTrackItem:
                // Length, speed and step order stay.
                for (auto& step : track.steps)
                    step = bx::Step {};
                break;
            case clearPatternItem:
                // Takes the whole pattern index rather than the track reference, and still runs
                // inside the lock.
                clearPatternSlot (pattern, project);
                break;
            default:
                break;
        }
    }
    ctx->recache();
}

juce::PopupMenu FuncButtons::buildSamplingMenu() const
{
    // One reading decides all three items, so the menu offers either the two starts or the stop,
    // never both.
    const bool idle = ctx->engine->recorderState.load() == bx::RecorderState::idle;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Sampling (lands on track " + juce::String (ctx->selectedTrack() + 1) + ")");
    menu.addItem (sampleInputItem, "Sample the audio input", idle);
    menu.addItem (resampleItem, "Resample one pattern of the master output", idle);
    menu.addItem (stopSamplingItem, "Stop sampling", ! idle);
    return menu;
}

void FuncButtons::handleSamplingResult (int result)
{
    // The processor arms only an idle recorder and stops only an armed or running one, so a
    // menu left open while the state moved on asks for nothing it no longer offers.
    auto& processor = *ctx->processor;
    if (result == sampleInputItem)
        processor.startRecording (bx::RecorderMode::recordInput);
    else if (result == resampleItem)
        processor.startRecording (bx::RecorderMode::resample);
    else if (result == stopSamplingItem)
        processor.stopRecording();
}

// CLEAR has no lasting state and falls to the default, so it never lights.
bool FuncButtons::isLit (int button) const
{
    const auto& engine = *ctx->engine;
    switch (button)
    {
        case altButton: return ctx->alt;
        // Lit for either reason: the pads are choosing songs, or song mode is running while the
        // pads show something else.
        case songButton: return ctx->padMode == kSongsMode || engine.songMode.load();
        case patternButton: return ctx->padMode == kPatternsMode;
        case kitButton: return ctx->padMode == kKitsMode;
        case muteButton: return ctx->muteMode;
        // Live recording gives a steady light. Sampling alone blinks, and with both active the
        // steady light wins.
        case recButton: return engine.recordEnabled.load() || (engine.recorderState.load() != bx::RecorderState::idle && blinkOn);
        case playButton: return engine.isPlaying.load();
        default: return false;
    }
}

void FuncButtons::refresh()
{
    // Wraps on a whole blink period, so the phase runs on unbroken.
    tick = (tick + 1) % (1000 * 2 * kBlinkTicks);
    // Ticks 0 to 5 give an even quotient and light the button, 6 to 11 an odd one.
    blinkOn = (tick / kBlinkTicks) % 2 == 0;

    // Lit flags fill bits 0 to 7 and the held button one of bits 8 to 15. With PLAY lit (bit 7)
    // and REC held (bit 14) the state is 128 + 16384 = 16512.
    int state = 0;
    for (int b = 0; b < numButtons; ++b)
        if (isLit (b))
            state |= 1 << b;
    if (pressed >= 0)
        state |= 1 << (numButtons + pressed);
    // The initial -1 matches no packed state, so the first refresh always repaints.
    if (state == shownState)
        return;
    shownState = state;
    repaint();
}

void FuncButtons::paint (juce::Graphics& g)
{
    // Splits a cell into a caption and a button body. At a cell height of 50 the caption gets 13
    // and the body 50 - 6 - 13 - 4 = 27. The clamps to zero keep tiny cells from producing
    // negative sizes.
    const float cw = (float) getWidth() / (float) kColumns;
    const float rh = (float) getHeight() / (float) kRows;
    const float bw = juce::jmax (cw - 10.0f, 0.0f);
    const float lh = juce::jmin (juce::jmax (rh - 6.0f, 0.0f), 13.0f);
    const float bh = juce::jmax (rh - 6.0f - lh - 4.0f, 0.0f);

    for (int i = 0; i < numButtons; ++i)
    {
        const int column = i % kColumns, row = i / kColumns;
        const float x = (float) column * cw + 5.0f;
        const float ly = (float) row * rh + 3.0f;
        const float ty = ly + lh + 2.0f;
        // In two's complement -1 has its bits all set, so without the sign test an unrefreshed
        // component would draw its buttons lit and held.
        const bool down = shownState >= 0 && (shownState & (1 << (numButtons + i))) != 0;
        const bool lit = shownState >= 0 && (shownState & (1 << i)) != 0;

        g.setColour (colours::outline);
        g.setFont (fontOptions (9.6f, true));
        g.drawText (labels[i], juce::Rectangle<float> (x, ly, bw, lh), juce::Justification::centred, false);

        g.setColour (juce::Colour (0x55000000));
        // The shadow sits 3 pixels below a raised button and 1 below a held one, which makes the
        // press look like movement although the body stays put.
        g.fillRoundedRectangle (x, ty + (down ? 1.0f : 3.0f), bw, bh, 6.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (down ? 0xff232427 : 0xff34363a), ty,
                                                           juce::Colour (0xff111213), ty + bh));
        g.fillRoundedRectangle (x, ty, bw, bh, 6.0f);
        g.setColour (juce::Colour (0x1cffffff));
        g.drawRoundedRectangle (x + 0.5f, ty + 0.5f, juce::jmax (bw - 1.0f, 0.0f), juce::jmax (bh - 1.0f, 0.0f), 6.0f, 1.0f);

        const auto lightColour = i == recButton ? colours::red : colours::accent;
        const float lw = 0.44f * bw;
        const float lx = x + bw / 2.0f - lw / 2.0f;
        const float ly2 = ty + 7.5f;
        g.setColour (juce::Colour (0xff0a0a0b));
        g.fillRoundedRectangle (lx - 1.0f, ly2 - 1.0f, lw + 2.0f, 7.0f, 2.5f);
        // The translucent halo goes down first so that the solid bar lies on top of it. Unlit
        // buttons keep only the dark slot.
        if (lit)
        {
            g.setColour (lightColour.withAlpha ((juce::uint8) 64));
            g.fillRoundedRectangle (lx - 5.0f, ly2 - 4.0f, lw + 10.0f, 13.0f, 5.0f);
            g.setColour (lightColour);
            g.fillRoundedRectangle (lx, ly2, lw, 5.0f, 2.0f);
        }

        const float cx = x + bw / 2.0f;
        const float iy = ty + bh / 2.0f - 2.0f;
        // Only REC and PLAY carry a symbol on the body; the others rely on their caption and
        // light.
        if (i == recButton)
        {
            g.setColour (lit ? colours::red : colours::textDim);
            g.fillEllipse (cx - 6.0f, iy + 2.0f, 12.0f, 12.0f);
        }
        else if (i == playButton)
        {
            g.setColour (lit ? colours::amber : colours::textDim);
            juce::Path triangle;
            triangle.addTriangle (cx - 6.0f, iy, cx + 8.0f, iy + 8.0f, cx - 6.0f, iy + 16.0f);
            g.fillPath (triangle);
        }
    }
}
} // namespace bxui
