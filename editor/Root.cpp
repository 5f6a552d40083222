/*
 * Lays out the faceplate, keeps its widgets in step with the model and paints the background
 * behind them. The timer and the widgets' change callbacks all lead to refreshAll(), which renews
 * the shared context's cache first and then lets each widget compare itself with it. Selected
 * track, picked step and open page live in that context, so a click handler changes them there and
 * calls refreshAll() instead of talking to the widgets. The help line follows the component under
 * the mouse and is looked up again on each refresh.
 */
#include "editor/Root.h"

#include "engine/Engine.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
Root::Root (TorvinDrumsProcessor& owner)
    : ctx (owner), lcd (&ctx), xfader (&ctx), pads (&ctx), strip (&ctx), buttons (&ctx),
      overlay (&ctx, [this] (int p) { showPage (p); })
{
    lcd.getProperties().set ("help", "Display: pattern, kit, tempo and the value of whatever you're turning.");
    xfader.getProperties().set ("help", XFader::helpText);
    // The pad grid and the function buttons set their help while hovered, the pages' controls
    // carry their own.
    strip.getProperties().set ("help", "Track buttons: click to select a track and hear it. Right-click (or MUTE + click) "
                                       "mutes it. The bars below are each track's level.");

    setLookAndFeel (&look);
    setSize (designWidth, designHeight);
    ctx.recache();

    addAndMakeVisible (lcd);
    lcd.setBounds (lcdBounds);
    for (int t = 0; t < bx::kNumTracks; ++t)
    {
        auto* column = columns.add (new TrackColumn (&ctx, t, [this] (int track) { trackClicked (track); }));
        addAndMakeVisible (column);
        column->setBounds (columnBounds (t));
    }
    buildKnobRow();
    addAndMakeVisible (xfader);
    // The page host is a hidden child on top. A change made on the pads, the strip or the
    // buttons refreshes the whole faceplate at once.
    addAndMakeVisible (pads);
    pads.setBounds (padsBounds);
    addAndMakeVisible (strip);
    strip.setBounds (stripBounds);
    addAndMakeVisible (buttons);
    buttons.setBounds (buttonsBounds);
    addChildComponent (overlay);
    overlay.setBounds (overlayBounds);
    pads.onChange = [this] { refreshAll(); };
    strip.onChange = [this] { refreshAll(); };
    buttons.onChange = [this] { refreshAll(); };

    // The processor keeps this callback, so it holds a SafePointer and does nothing once the
    // editor is gone.
    owner.onStatusMessage = [safe = juce::Component::SafePointer<Root> (this)] (const juce::String& text) {
        if (safe != nullptr)
            safe->ctx.showMessage (text);
    };

    // The first refresh runs before the timer starts, so the widgets do not wait a tick for their
    // state.
    refreshAll();
    startTimer (tickMs);
}

Root::~Root()
{
    stopTimer();
    ctx.processor->onStatusMessage = nullptr;
    // A menu still open over the faceplate would stay on screen after it, drawn with a look that
    // is gone.
    auto& desktop = juce::Desktop::getInstance();
    // Counts down from the last desktop component, and the loop is skipped when there are none.
    // One match is enough, since the dismissal closes all open menus.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (&desktop.getComponent (i)->getLookAndFeel() == &look)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            break;
        }
    // The look must be detached before it is destroyed, and after the search above, which compares
    // against it.
    setLookAndFeel (nullptr);
}

void Root::timerCallback() { refreshAll(); }

void Root::refreshAll()
{
    const int selected = ctx.selectedTrack();
    if (selected != ctx.lastSelectedTrack)
    {
        // A picked step belongs to the track that was selected, so it is dropped when the
        // selection moves. A negative last track means there was no earlier selection to leave.
        if (ctx.lastSelectedTrack >= 0)
            ctx.pickedStep = -1;
        ctx.lastSelectedTrack = selected;
        ctx.recache();
    }
    // Needed even when the selection is unchanged, because the model can change without it.
    ctx.recache();

    lcd.refresh();
    for (auto* column : columns)
        column->refresh();
    for (auto* knob : knobs)
        knob->refresh();
    xfader.refresh();
    pads.refresh();
    strip.refresh();
    buttons.refresh();
    overlay.refresh();

    const int generation = ctx.processor->stateGeneration.load();
    // The count is remembered, so a state change drops the picked step and repaints the whole
    // faceplate once, not on each tick.
    if (generation != seenGeneration)
    {
        seenGeneration = generation;
        ctx.pickedStep = -1;
        repaint();
    }

    updateHelp (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
}

// Climbs from the hovered component towards the root and takes the nearest "help" property. An
// empty text there still ends the search, and the default help is shown.
void Root::updateHelp (juce::Component* underMouse)
{
    juce::String text;
    // Only the faceplate's own components: the mouse may be over another window of the process
    // (another instance's editor, a menu).
    if (! isParentOf (underMouse))
        underMouse = nullptr;
    for (auto* c = underMouse; c != nullptr && c != this; c = c->getParentComponent())
    {
        if (c->getProperties().contains ("help"))
        {
            text = c->getProperties()["help"].toString();
            break;
        }
    }
    if (text.isEmpty())
        text = defaultHelp;
    // This runs on each tick, so unchanged text must not cause a repaint.
    if (text == helpText)
        return;
    helpText = text;
    repaint (helpStripBounds.getIntersection (getLocalBounds()));
}

// A click on the selected track closes page 0 if it is open and otherwise opens it: with page 3
// open, the first click goes to page 0 and the second closes it. A click on another track selects
// it and opens page 0.
void Root::trackClicked (int t)
{
    const bool already = t == ctx.selectedTrack();
    const bool close = already && ctx.openPage == 0;
    if (! already)
    {
        ctx.engine->selectedTrack.exchange (t);
        // Recorded here so that refreshAll() sees no selection change and does not repeat this
        // work.
        ctx.lastSelectedTrack = t;
        ctx.pickedStep = -1;
        ctx.recache();
    }
    ctx.openPage = close ? -1 : 0;
    if (! close)
        lastPage = 0;
    refreshAll();
}

void Root::showPage (int p)
{
    // Page 3 sets both openPage and lastPage to 3; 7 or more closes the overlay with -1 and leaves
    // lastPage alone, as does a negative page.
    ctx.openPage = p < 7 ? p : -1;
    if (p >= 0 && p <= 6)
        lastPage = p;
    refreshAll();
}

void Root::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe6e8ea), 0.0f, juce::Colour (0xffa9adb2), 820.0f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 14.0f);

    // Brushed streaks: the same on every paint, so no cached texture is needed.
    juce::Random random (4242);
    for (int i = 0; i < 150; ++i)
    {
        // Each value is drawn in its own statement because the order of the draws decides the
        // pattern; as arguments of one call their order would not be fixed.
        const float fy = random.nextFloat();
        const float fx = random.nextFloat();
        const float fl = random.nextFloat();
        const bool light = random.nextBool();
        const float fa = random.nextFloat();
        g.setColour ((light ? colours::white : colours::black).withAlpha (0.025f + 0.03f * fa));
        // The cast drops the fraction of y, so a streak one unit high starts on a whole
        // coordinate.
        g.fillRect (juce::Rectangle<float> (1400.0f * fx, (float) (int) (820.0f * fy), 120.0f + 500.0f * fl, 1.0f));
    }

    g.setColour (juce::Colour (0x66ffffff));
    // The inset keeps the stroke inside the bounds, and jmax stops a very small component from
    // giving a negative size.
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f), 13.0f, 1.5f);
    g.setColour (juce::Colour (0x55000000));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 14.0f, 1.0f);

    // The centres lie 14 units in from the corners of a 1400 by 820 plate.
    for (const auto centre : { juce::Point<float> (14, 14), { 1386, 14 }, { 14, 806 }, { 1386, 806 } })
    {
        const auto disc = juce::Rectangle<float> (11.0f, 11.0f).withCentre (centre);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff2f3f4), disc.getTopLeft(), juce::Colour (0xff7d8186),
                                                 disc.getBottomRight(), false));
        g.fillEllipse (disc);
        g.setColour (juce::Colour (0x80000000));
        g.drawEllipse (disc, 0.8f);
        g.drawLine (centre.x - 3.0f, centre.y - 3.0f, centre.x + 3.0f, centre.y + 3.0f, 1.2f);
    }

    g.setColour (colours::accent);
    g.fillRoundedRectangle (30.0f, 14.0f, 7.0f, 24.0f, 2.0f);
    const auto logoFont = font (23.0f, true);
    g.setFont (logoFont);
    // The second word starts where the measured first one ends, plus a gap that scales with the
    // font.
    const float w1 = textWidth (logoFont, "KELVANE");
    const float w2 = textWidth (logoFont, "DOREV");
    const float gap = 0.26f * logoFont.getHeight();
    g.setColour (colours::outline);
    g.drawText ("KELVANE", juce::Rectangle<float> (46.0f, 9.0f, w1 + 4.0f, 24.0f), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xffb8460a));
    g.drawText ("DOREV", juce::Rectangle<float> (46.0f + w1 + gap, 9.0f, w2 + 4.0f, 24.0f), juce::Justification::centredLeft,
                false);

    g.setColour (juce::Colour (0xff6b7076));
    g.setFont (fontOptions (8.6f, true));
    g.drawText ("8-TRACK HYBRID DRUM MACHINE  /  QUENBREL", juce::Rectangle<float> (46.0f, 31.0f, 250.0f, 11.0f),
                juce::Justification::centredLeft, false);

    // Draws a dark line and a light one shifted by one unit, right or down, which reads as an
    // engraved groove.
    const auto groove = [&g] (float x, float y, float width, float height, bool vertical) {
        g.setColour (juce::Colour (0x30000000));
        g.fillRect (x, y, width, height);
        g.setColour (juce::Colour (0x50ffffff));
        g.fillRect (vertical ? x + 1.0f : x, vertical ? y : y + 1.0f, width, height);
    };
    // Seven grooves divide eight columns of 168 units, from x = 196 for k = 1 to x = 1204 for k =
    // 7.
    for (int k = 1; k <= 7; ++k)
        groove ((float) (28 + 168 * k), 58.0f, 1.0f, 372.0f, true);
    groove (28.0f, 440.0f, 1344.0f, 1.0f, false);
    groove ((float) separatorX, 452.0f, 1.0f, 72.0f, true);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff101112), 532.0f, juce::Colour (0xff232528), 792.0f));
    g.fillRoundedRectangle (20.0f, 532.0f, 1008.0f, 260.0f, 9.0f);
    g.setColour (juce::Colour (0x70ffffff));
    g.drawRoundedRectangle (19.4f, 531.4f, 1009.2f, 261.2f, 9.5f, 1.0f);

    g.setColour (colours::outline);
    g.setFont (fontOptions (11.5f, false));
    // The last argument shortens a help text that is too long with an ellipsis.
    g.drawText (helpText, juce::Rectangle<float> (34.0f, 793.0f, 1332.0f, 18.0f), juce::Justification::centredLeft, true);
}
} // namespace bxui
