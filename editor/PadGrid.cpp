/*
 * Runs the pads, which show and edit steps, patterns, kits or songs depending on ctx->padMode.
 * Mouse clicks change the project, the engine or the picked step and do not draw. refresh() works
 * as the clock: it advances the blink, finds the playing step, rescans the project's content at
 * intervals and repaints the pads whose signature has changed. paint() then asks padLook for each
 * pad's appearance, built from the same state that signature packs. Project data that the scans
 * read is copied or examined under the engine's modelLock.
 */
#include "editor/PadGrid.h"

#include "editor/LookAndFeel.h"
#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cstring>

namespace bxui
{
namespace
{
const juce::Colour darkPad { 0xff2a2b2e };

int clampPad (int pad) { return juce::jlimit (0, PadGrid::numPads - 1, pad); }

void setLight (PadGrid::PadLook& look, juce::Colour colour, float level, bool lit = false)
{
    look.colour = colour;
    look.level = level;
    look.lit = lit;
}

// Column or row of a coordinate: integer arithmetic, a size below 2 counts as 1.
int cellIndex (int position, int size, int count)
{
    // Multiplying before dividing keeps the cells even: with 800 pixels and 16 cells, position 799
    // gives 12784 / 800 = 15, the last cell, and position 49 gives 0.
    return juce::jlimit (0, count - 1, position * count / juce::jmax (1, size));
}
} // namespace

// -1 has every bit set, which no signature does, so the first refresh() repaints every pad.
PadGrid::PadGrid (UiContext* context) : ctx (context) { padState.fill (-1); }

PadGrid::~PadGrid() = default;

const char* PadGrid::helpFor (int padMode)
{
    // The order is that of the pad modes: 0 steps, 1 patterns, 2 kits, 3 songs.
    static const char* const texts[] = {
        "STEPS: click to switch a step on or off (drag to paint). Right-click a step to pick it: every knob you then turn "
        "is locked to that step. Right-click it again to let go.",
        "PATTERNS: click to switch pattern (it changes at the end of the current one while playing). Right-click for copy, "
        "paste, clear and chain.",
        "KITS: click to load a kit; it switches without stopping. Right-click to make a kit the Y side of the morph fader, "
        "or to copy and paste.",
        "SONGS: click to pick a song and turn song mode on. Build songs on the SONG page.",
    };
    return texts[juce::jlimit (0, 3, padMode)];
}

int PadGrid::mode() const { return juce::jlimit (0, 3, ctx->padMode); }

int PadGrid::padAt (int x, int y) const
{
    // A drag goes on reporting positions after the pointer has left the grid; those give -1 and
    // not the nearest pad.
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return -1;
    // Pads are numbered row by row from the top left, which cellBounds reverses with % and /.
    return cellIndex (x, getWidth(), columns) + columns * cellIndex (y, getHeight(), rows);
}

juce::Rectangle<float> PadGrid::cellBounds (int pad) const
{
    const float w = (float) getWidth() / (float) columns;
    const float h = (float) getHeight() / (float) rows;
    return { (float) (pad % columns) * w, (float) (pad / columns) * h, w, h };
}

juce::Rectangle<float> PadGrid::padBounds (int pad) const { return cellBounds (pad).reduced (3.0f); }

// Set again on each move because the same pad means something else after a mode change.
void PadGrid::mouseMove (const juce::MouseEvent&) { getProperties().set ("help", helpFor (ctx->padMode)); }

void PadGrid::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so that a press which only picks a step or opens a menu cannot go on to paint
    // steps when dragged.
    painting = false;
    const int n = padAt (e.x, e.y);
    if (n < 0)
        return;

    auto& processor = *ctx->processor;
    auto& engine = *ctx->engine;
    const bool menu = e.mods.isPopupMenu();
    switch (mode())
    {
        case stepMode:
            // The modifiers and ctx->alt do the same as a right-click: they pick the step. Picking
            // the step that is already picked lets go of it.
            if (menu || e.mods.isShiftDown() || e.mods.isAltDown() || ctx->alt)
            {
                ctx->pickedStep = ctx->pickedStep == n ? -1 : n;
                if (onChange)
                    onChange();
                return;
            }
            // The first pad decides for the whole stroke: starting on an empty step switches steps
            // on, starting on a set one switches them off.
            paintValue = ctx->trackCache.steps[n].trig == 0;
            painting = true;
            toggleStep (n, paintValue);
            return;

        case patternMode:
            if (menu)
            {
                // The generation is taken when the menu opens. If another project has been loaded
                // before the choice arrives, the handler sees the difference and does nothing.
                showMenu (*this, buildPatternMenu (n),
                          [this, n, generation = ctx->projectGeneration()] (int result) { handlePatternMenuResult (n, result, generation); });
                return;
            }
            processor.selectPattern (n);
            // A picked step belongs to the pattern it was picked in, so changing pattern lets go
            // of it.
            ctx->pickedStep = -1;
            ctx->showMessage ("Pattern " + juce::String (n + 1));
            return;

        case kitMode:
            if (menu)
            {
                showMenu (*this, buildKitMenu (n),
                          [this, n, generation = ctx->projectGeneration()] (int result) { handleKitMenuResult (n, result, generation); });
                return;
            }
            processor.selectKit (n);
            ctx->showMessage ("Kit " + juce::String (n + 1) + "  " + processor.getKitName (n));
            if (onChange)
                onChange();
            return;

        default:
        {
            // Pads beyond the last song do nothing. An empty song can still be chosen; the message
            // then says that it is empty.
            if (n >= bx::kNumSongs)
                return;
            engine.currentSong.exchange (n);
            engine.songMode.exchange (true);
            auto text = "Song " + juce::String (n + 1);
            // Read now, not from the last scan: the song may have been filled a moment ago.
            if (processor.getSong (n).length == 0)
                text << " is empty - add patterns on the SONG page";
            ctx->showMessage (text);
            if (onChange)
                onChange();
            return;
        }
    }
}

void PadGrid::mouseDrag (const juce::MouseEvent& e)
{
    // The mode is tested again because it may have changed while the button was held.
    if (! painting || mode() != stepMode)
        return;
    const int n = padAt (e.x, e.y);
    // Steps that already have the stroke's value are left alone, so moving about within one pad
    // does not edit it over and over.
    if (n >= 0 && (ctx->trackCache.steps[n].trig != 0) != paintValue)
        toggleStep (n, paintValue);
}

void PadGrid::toggleStep (int n, bool on)
{
    if (n < 0 || n >= bx::kNumSteps)
        return;
    ctx->editStep (n, [on] (bx::Step& step) {
        step.trig = on ? 1 : 0;
        // A step switched on with velocity 0 would be silent, so it gets 100. Any other velocity
        // is kept, and switching a step off leaves it as it was.
        if (on && step.velocity == 0)
            step.velocity = 100;
    });
    const int length = ctx->trackCache.length;
    // n counts from 0: with a length of 16, the pad with index 16 is step 17 and the first one
    // past the end. The step is set all the same and the message explains why it is not heard.
    if (on && n >= length)
        ctx->showMessage ("Step " + juce::String (n + 1) + " is past this track's length (" + juce::String (length)
                          + "). Raise LENGTH on the SEQUENCER page to hear it.");
}

juce::PopupMenu PadGrid::buildPatternMenu (int pad) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Pattern " + juce::String (clampPad (pad) + 1));
    menu.addItem (copyPatternItem, "Copy");
    // Greyed out until a pattern has been copied.
    menu.addItem (pastePatternItem, "Paste", ctx->processor->patternClipboard != nullptr);
    menu.addItem (clearPatternItem, "Clear");
    menu.addSeparator();
    menu.addItem (addToChainItem, "Add to the chain");
    menu.addItem (clearChainItem, "Clear the chain");
    return menu;
}

void PadGrid::handlePatternMenuResult (int pad, int result, int generation)
{
    if (! ctx->isSameProject (generation))
        return;
    const int n = clampPad (pad);
    auto& processor = *ctx->processor;
    switch (result)
    {
        case copyPatternItem:
            processor.copyPattern (n);
            break;
        case pastePatternItem:
            processor.pastePattern (n);
            break;
        case clearPatternItem:
        {
            // The project is changed directly here and in clearChainItem, so both hold modelLock
            // for the change. The scope ends before recache() is called.
            const juce::SpinLock::ScopedLockType lock (ctx->engine->modelLock);
            clearPatternSlot (n, *processor.project);
            break;
        }
        case addToChainItem:
        {
            auto chain = processor.getChain();
            // A new chain begins with the current pattern: at pattern index 2, adding pad index 5
            // to an empty chain gives 2, 5 and the message "Chain: 2 patterns".
            if (chain.isEmpty())
                chain.add (ctx->currentPattern());
            // A full chain stays as it is, and the message then repeats the unchanged count.
            if (chain.size() < bx::kMaxSongSlots)
                chain.add (n);
            processor.setChain (chain);
            ctx->showMessage ("Chain: " + juce::String (chain.size()) + " patterns");
            break;
        }
        case clearChainItem:
        {
            const juce::SpinLock::ScopedLockType lock (ctx->engine->modelLock);
            processor.project->chainLength = 0;
            break;
        }
        default:
            break;
    }
    // Reached for every result, a dismissed menu included, so the cached track follows whatever
    // the command changed.
    ctx->recache();
}

juce::PopupMenu PadGrid::buildKitMenu (int pad) const
{
    const int n = clampPad (pad);
    juce::PopupMenu menu;
    menu.addSectionHeader ("Kit " + juce::String (n + 1) + "  " + ctx->processor->getKitName (n));
    menu.addItem (useAsYItem, "Use as Y (morph target)");
    menu.addSeparator();
    menu.addItem (copyKitItem, "Copy");
    menu.addItem (pasteKitItem, "Paste", ctx->processor->kitClipboard != nullptr);
    return menu;
}

void PadGrid::handleKitMenuResult (int pad, int result, int generation)
{
    if (! ctx->isSameProject (generation))
        return;
    const int n = clampPad (pad);
    // A dismissed menu gives 0, which matches none of the items and changes nothing.
    if (result == useAsYItem)
        ctx->engine->kitY.exchange (n);
    else if (result == copyKitItem)
        ctx->processor->copyKit (n);
    else if (result == pasteKitItem)
        ctx->processor->pasteKit (n);
}

// True at the first step that has a trigger or a lock. A step with locks but no trigger counts as
// content, so such a pattern is not marked EMPTY.
bool PadGrid::scanPattern (const UiContext& c, int pattern)
{
    const auto& p = c.processor->project->patterns[juce::jlimit (0, bx::kNumPatterns - 1, pattern)];
    const juce::SpinLock::ScopedLockType lock (c.engine->modelLock);
    for (const auto& track : p.tracks)
        for (const auto& step : track.steps)
            if (step.trig != 0 || step.lockCount != 0)
                return true;
    return false;
}

int PadGrid::copyChain (const UiContext& c, std::uint8_t (&entries)[bx::kMaxSongSlots])
{
    const auto& project = *c.processor->project;
    const juce::SpinLock::ScopedLockType lock (c.engine->modelLock);
    // entries is a reference to an array, so sizeof gives the size of the whole array. As a plain
    // pointer it would give only the size of the pointer.
    std::memcpy (entries, project.chain, sizeof (entries));
    // Capped at the array's size, so that the caller's loop stays inside entries whatever length
    // the project holds.
    return juce::jmin ((int) project.chainLength, bx::kMaxSongSlots);
}

void PadGrid::copySongLengths (const UiContext& c, std::uint8_t (&lengths)[bx::kNumSongs])
{
    const auto& project = *c.processor->project;
    const juce::SpinLock::ScopedLockType lock (c.engine->modelLock);
    for (int s = 0; s < bx::kNumSongs; ++s)
        lengths[s] = project.songs[s].length;
}

// Takes only a copy under the lock; the names are hashed after it has been released, which keeps
// the hold short.
void PadGrid::copyKitNames (const UiContext& c, char (&names)[bx::kNumKits][bx::kKitNameSize])
{
    const auto& project = *c.processor->project;
    const juce::SpinLock::ScopedLockType lock (c.engine->modelLock);
    for (int k = 0; k < bx::kNumKits; ++k)
        std::memcpy (names[k], project.kits[k].name, sizeof (names[k]));
}

std::uint32_t PadGrid::nameHash (const char (&name)[bx::kKitNameSize])
{
    // FNV-1a over the bytes before the terminator: what follows it is not part of the name.
    std::uint32_t h = 2166136261u;
    // The size bound ends the loop for a name that fills the array without a terminator. The cast
    // makes bytes above 127 count as 128 to 255 where char is signed.
    for (int i = 0; i < bx::kKitNameSize && name[i] != 0; ++i)
        h = (h ^ (std::uint8_t) name[i]) * 16777619u;
    return h;
}

void PadGrid::scanContent (int padMode)
{
    // The loop below only sets entries to true, so patterns taken out of the chain have to be
    // cleared here first.
    inChain.fill (false);
    if (padMode == patternMode)
    {
        // One pattern per hold, so the longest hold is one pattern's worth of steps.
        for (int p = 0; p < numPads; ++p)
            hasContent[(size_t) p] = scanPattern (*ctx, p);
        std::uint8_t chain[bx::kMaxSongSlots];
        const int length = copyChain (*ctx, chain);
        // The remainder keeps a stored entry inside inChain, whatever its value.
        for (int i = 0; i < length; ++i)
            inChain[(size_t) (chain[i] % numPads)] = true;
    }
    else if (padMode == songMode)
    {
        std::uint8_t lengths[bx::kNumSongs];
        copySongLengths (*ctx, lengths);
        // The index test comes first, so lengths is not read past its end for pads without a song.
        for (int n = 0; n < numPads; ++n)
            hasContent[(size_t) n] = n < bx::kNumSongs && lengths[n] > 0;
    }
    else if (padMode == kitMode)
    {
        char names[bx::kNumKits][bx::kKitNameSize];
        copyKitNames (*ctx, names);
        for (int k = 0; k < bx::kNumKits; ++k)
            kitNameHash[(size_t) k] = nameHash (names[k]);
    }
}

// Packs what a pad shows into one number, with the mode in bits 0 and 1 so that a mode change
// alters it. Anything new that padLook draws needs a place here too, or the pad keeps its old
// picture until something else changes.
juce::int64 PadGrid::signature (int pad) const
{
    const int n = clampPad (pad);
    const int m = mode();
    const auto& engine = *ctx->engine;
    juce::int64 s = m;
    const auto bit = [&s] (int position, bool on) {
        if (on)
            s |= (juce::int64) 1 << position;
    };

    if (m == stepMode)
    {
        const auto& step = ctx->trackCache.steps[n];
        bit (2, step.trig != 0);
        bit (3, n < ctx->trackCache.length);
        bit (4, step.lockCount != 0);
        bit (5, step.condition != 0 || step.chance < 100);
        bit (6, n == ctx->pickedStep);
        bit (7, n == playingStep);
        // Velocity counts in steps of 8, so 96 to 103 all give 12 and a change among them causes
        // no repaint. Values up to 127 fill bits 8 to 11, clear of the repeats that start at bit
        // 13.
        s |= (juce::int64) (step.velocity / 8) << 8;
        s |= (juce::int64) step.repeats << 13;
        // The sign, not only "not 0": the pad draws ">" for late and "<" for early.
        bit (21, step.microTiming > 0);
        bit (22, step.microTiming < 0);
    }
    else if (m == patternMode)
    {
        const bool queued = n == engine.queuedPattern.load();
        bit (2, n == ctx->currentPattern());
        bit (3, queued);
        // Only the queued pad carries the blink, so the others are not repainted at each change of
        // phase.
        bit (4, queued && blinkOn);
        bit (5, hasContent[(size_t) n]);
        bit (6, inChain[(size_t) n]);
    }
    else if (m == kitMode)
    {
        bit (2, n == ctx->processor->currentKit.load());
        bit (3, n == engine.kitY.load());
        // The 32-bit hash takes the upper half and leaves the mode and flags in the lower half
        // untouched.
        s |= (juce::int64) kitNameHash[(size_t) n] << 32;
    }
    else
    {
        bit (2, n < bx::kNumSongs);
        bit (3, n == engine.currentSong.load());
        bit (4, engine.songMode.load());
        bit (5, hasContent[(size_t) n]);
    }
    return s;
}

// Turns the state of one pad into colours and texts without drawing. Where several states apply,
// the order of the tests decides which one is shown.
PadGrid::PadLook PadGrid::padLook (int pad) const
{
    const int n = clampPad (pad);
    const auto& engine = *ctx->engine;
    PadLook look;
    look.colour = darkPad;

    switch (mode())
    {
        case stepMode:
        {
            const auto& step = ctx->trackCache.steps[n];
            const bool inside = n < ctx->trackCache.length;
            const bool on = step.trig != 0;
            const bool locks = step.lockCount != 0;
            if (on)
            {
                const bool conditional = step.condition != 0 || step.chance < 100;
                const float velocity = (float) juce::jmin (127, (int) step.velocity) / 127.0f;
                // Velocity 100 gives 0.45 + 0.55 * 100 / 127, about 0.88. Past the track's length
                // that is multiplied by 0.3, about 0.26, so the step stays visible but dim.
                setLight (look, conditional ? colours::lock : colours::accent,
                          (0.45f + 0.55f * velocity) * (inside ? 1.0f : 0.3f), inside);
                if (step.microTiming != 0)
                    look.timingMark = step.microTiming > 0 ? ">" : "<";
            }
            else if (locks)
                setLight (look, colours::lock.withAlpha ((juce::uint8) 115), 0.5f);
            look.dot = locks;
            look.outside = ! inside;
            look.playing = n == playingStep;
            look.picked = n == ctx->pickedStep;
            if (step.repeats > 1)
                look.label = "x" + juce::String ((int) step.repeats);
            // Captions mark the first pad of each group of four: indices 0, 4 and 8 read 1, 5 and
            // 9.
            if (n % 4 == 0 && inside)
                look.caption = juce::String (n + 1);
            break;
        }

        case patternMode:
        {
            const bool content = hasContent[(size_t) n];
            // The current pattern is tested before the queued one, so a pattern that is both shows
            // steadily and does not blink.
            if (n == ctx->currentPattern())
                setLight (look, colours::accent, 1.0f, true);
            else if (n == engine.queuedPattern.load())
                setLight (look, colours::lock, blinkOn ? 1.0f : 0.25f, blinkOn);
            else if (content)
                setLight (look, colours::accent, 0.35f);
            look.label = juce::String (n + 1);
            // CHAIN takes precedence over EMPTY, so an empty pattern in the chain reads CHAIN.
            look.caption = inChain[(size_t) n] ? "CHAIN" : (content ? "" : "EMPTY");
            look.dot = inChain[(size_t) n];
            break;
        }

        case kitMode:
        {
            look.label = juce::String (n + 1);
            // When X and Y are the same kit, the pad shows X.
            if (n == ctx->processor->currentKit.load())
            {
                setLight (look, colours::accent, 1.0f, true);
                look.caption = "X";
            }
            else if (n == engine.kitY.load())
            {
                setLight (look, colours::lock, 1.0f, true);
                look.caption = "Y";
            }
            else
                setLight (look, colours::accent, 0.18f);
            break;
        }

        default:
        {
            if (n >= bx::kNumSongs)
            {
                look.outside = true;
                break;
            }
            const bool content = hasContent[(size_t) n];
            if (n == engine.currentSong.load())
            {
                // With song mode off the chosen song stays marked, at 0.6 and unlit, so it can be
                // told from one that is in use.
                const bool on = engine.songMode.load();
                setLight (look, colours::accent, on ? 1.0f : 0.6f, on);
            }
            else if (content)
                setLight (look, colours::accent, 0.35f);
            look.label = juce::String (n + 1);
            if (! content)
                look.caption = "EMPTY";
            break;
        }
    }
    return look;
}

void PadGrid::refresh()
{
    // 30 is a multiple of both the blink period (10) and the scan interval (6).
    tick = (tick + 1) % 30;
    // On for ticks 0 to 4, off for 5 to 9, and so on: ten refreshes make one blink.
    blinkOn = (tick / 5) % 2 == 0;

    const auto& engine = *ctx->engine;
    // -1 matches no pad, so the playing mark goes away when the engine stops.
    playingStep = engine.isPlaying.load() ? engine.currentSteps[ctx->selectedTrack()].load() : -1;

    const int m = mode();
    // Locking and scanning on every sixth tick is enough for slow changes. A mode change scans at
    // once, because hasContent is shared by the pattern and song modes and would still hold the
    // other mode's answers.
    if (m != stepMode && (tick % 6 == 0 || m != lastMode))
        scanContent (m);
    lastMode = m;

    for (int n = 0; n < numPads; ++n)
    {
        // Has to come after the blink, the playing step and the scan above, since the signature
        // reads all three.
        const auto s = signature (n);
        if (s == padState[(size_t) n])
            continue;
        padState[(size_t) n] = s;
        repaint (cellBounds (n).getSmallestIntegerContainer());
    }
}

void PadGrid::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    for (int n = 0; n < numPads; ++n)
        if (clip.intersects (cellBounds (n).getSmallestIntegerContainer()))
            paintPad (g, n);
}

void PadGrid::paintPad (juce::Graphics& g, int pad)
{
    const auto look = padLook (pad);
    const bool steps = mode() == stepMode;
    // padBounds leaves 3 pixels on each side of the cell, which gives the shadow, drawn 2 pixels
    // lower, room inside the area that is repainted.
    const auto r = padBounds (pad);
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // Keeps widths and heights from going negative when the grid is very small.
    const auto clampedSize = [] (float v) { return juce::jmax (0.0f, v); };

    g.setColour (juce::Colour (0x50000000));
    g.fillRoundedRectangle (x, y + 2.0f, w, h, 5.0f);

    juce::Colour top (0xff303236), bottom (0xff17181a);
    // A step past the track's length keeps its dark face even when it counts as playing or lit.
    if (look.outside)
    {
        top = juce::Colour (0xff1f2022);
        bottom = juce::Colour (0xff131415);
    }
    else if (look.playing)
    {
        top = juce::Colour (0xff9a9da2);
        bottom = juce::Colour (0xff5a5d62);
    }
    else if (look.lit)
    {
        top = juce::Colour (0xff3d4045);
    }
    g.setGradientFill (juce::ColourGradient::vertical (top, y, bottom, y + h));
    g.fillRoundedRectangle (r, 5.0f);

    g.setColour (colours::white.withAlpha ((juce::uint8) (look.outside ? 0x0a : 0x1e)));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, clampedSize (w - 1.0f), clampedSize (h - 1.0f), 5.0f, 1.0f);

    // The lamp takes 56 percent of the width, centred: on a pad 100 wide it is 56 wide and starts
    // 22 from the left.
    const float lw = 0.56f * w;
    const float lx = x + (w - lw) * 0.5f;
    const float ly = y + 6.5f;
    g.setColour (juce::Colour (look.outside ? 0xff0c0c0d : 0xff0a0a0b));
    g.fillRoundedRectangle (lx - 1.0f, ly - 1.0f, lw + 2.0f, 7.0f, 2.5f);

    // Outside pads get a lamp only in step mode, where a set step past the length still has to be
    // seen. Song pads without a song stay dark.
    if (look.level > 0.0f && (! look.outside || steps))
    {
        // Only bright lamps glow: a pattern that merely has content, at 0.35, gets no halo.
        if (look.level > 0.5f)
        {
            g.setColour (look.colour.withAlpha (0.22f * look.level));
            g.fillRoundedRectangle (lx - 5.0f, ly - 4.0f, lw + 10.0f, 13.0f, 5.0f);
        }
        // Multiplies the colour's own alpha, so the half-transparent lock colour of a step with
        // locks but no trigger stays weaker: 115 / 255 * 0.5 is about 0.23.
        g.setColour (look.colour.withMultipliedAlpha (juce::jlimit (0.15f, 1.0f, look.level)));
        g.fillRoundedRectangle (lx, ly, lw, 5.0f, 2.0f);
    }

    if (look.label.isNotEmpty())
    {
        g.setColour (look.lit || look.playing ? colours::text : colours::textDim);
        g.setFont (fontOptions (steps ? 10.5f : 15.0f, true));
        g.drawText (look.label, juce::Rectangle<float> (x, y + 10.0f, w, clampedSize (h - 10.0f)), juce::Justification::centred,
                    false);
    }

    if (look.caption.isNotEmpty())
    {
        g.setColour (look.playing ? colours::black.withAlpha ((juce::uint8) 178) : juce::Colour (0xff6f747b));
        g.setFont (fontOptions (8.5f, true));
        g.drawText (look.caption, juce::Rectangle<float> (x + 5.0f, y + 3.0f, clampedSize (w - 10.0f), clampedSize (h - 6.0f)),
                    juce::Justification::bottomLeft, false);
    }

    if (look.dot)
    {
        g.setColour (colours::lock);
        g.fillEllipse (x + w - 10.5f, y + h - 10.5f, 5.0f, 5.0f);
    }

    if (look.timingMark.isNotEmpty())
    {
        g.setColour (colours::textDim);
        g.setFont (fontOptions (8.5f, true));
        // The box ends 14 pixels before the right edge, which leaves the mark clear of the lock
        // dot that starts at 10.5.
        g.drawText (look.timingMark,
                    juce::Rectangle<float> (x + 5.0f, y + 3.0f, clampedSize (w - 19.0f), clampedSize (h - 6.0f)),
                    juce::Justification::bottomRight, false);
    }

    // Drawn last, so the outline lies over everything else on the pad.
    if (look.picked)
    {
        g.setColour (colours::lock);
        g.drawRoundedRectangle (x + 1.0f, y + 1.0f, clampedSize (w - 2.0f), clampedSize (h - 2.0f), 5.0f, 2.0f);
    }
}
} // namespace bxui
