/*
 * Draws one track's column and keeps it in step with the track's parameters. State flows down: the
 * column's refresh() refreshes its knobs and tile, and the tile caches what it reads from the
 * context and the engine, so that its paint() needs neither and repaints are requested only on a
 * visible change. Clicks flow up: a click on the tile leaves through the callback given to the
 * constructor, while one on the column's own background selects the track directly. The icons are
 * vector shapes whose coordinates are fractions of their area, with stroke widths that don't scale
 * with it.
 */
#include "editor/TrackColumn.h"

#include "editor/LookAndFeel.h"
#include "editor/ParamBinding.h"
#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "model/Instruments.h"
#include "model/Params.h"

#include <cmath>

namespace bxui
{
namespace
{
constexpr float kStroke = 1.6f;
constexpr float kPi = juce::MathConstants<float>::pi;

void stroke (juce::Graphics& g, const juce::Path& path, float thickness = kStroke, const juce::AffineTransform& at = {})
{
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), at);
}

void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness = kStroke)
{
    juce::Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    stroke (g, p, thickness);
}

// Angles are radians clockwise from twelve o'clock, so pi / 2 to 3 pi / 2 runs from the right
// through the bottom to the left. That is the half used for the front of a drum's rim and the
// microphone's cradle.
void arc (juce::Graphics& g, float cx, float cy, float rx, float ry, float from, float to, float thickness = kStroke)
{
    juce::Path p;
    p.addCentredArc (cx, cy, rx, ry, 0.0f, from, to, true);
    stroke (g, p, thickness);
}

void roundedOutline (juce::Graphics& g, float x, float y, float w, float h, float corner, float thickness = kStroke)
{
    juce::Path p;
    p.addRoundedRectangle (x, y, w, h, corner);
    stroke (g, p, thickness);
}

// A drum seen from above the rim: the head (centre cx, top, radii rx, ry), the sides down depth,
// and the front of the lower rim.
void drum (juce::Graphics& g, float cx, float top, float rx, float ry, float depth)
{
    juce::Path head;
    head.addEllipse (cx - rx, top - ry, 2.0f * rx, 2.0f * ry);
    stroke (g, head);
    line (g, cx - rx, top, cx - rx, top + depth);
    line (g, cx + rx, top, cx + rx, top + depth);
    arc (g, cx, top + depth, rx, ry, kPi * 0.5f, kPi * 1.5f);
}

// A cymbal in profile, centred on its edge line at (cx, cy): a thin dome of half width hw rising
// dome high with a bell at the top; flipped hangs it downwards (the lower hi-hat).
juce::Path cymbal (float cx, float cy, float hw, float dome, bool flipped)
{
    // Screen y grows downwards, so subtracting s * dome raises the shape, and a negative s hangs
    // it below the edge line.
    const float s = flipped ? -1.0f : 1.0f;
    juce::Path p;
    p.startNewSubPath (cx - hw, cy);
    // A quadratic curve reaches only half its control point's height. With dome 10 the outer edge
    // rises 5.5 and the inner one 1.75, which leaves a thin shell 3.75 thick in the middle.
    p.quadraticTo (cx, cy - s * dome * 1.1f, cx + hw, cy);
    p.quadraticTo (cx, cy - s * dome * 0.35f, cx - hw, cy);
    p.closeSubPath();
    // The bell's centre is 0.55 dome from the edge line, exactly the peak of the outer curve, so
    // the two stay joined. Change this factor together with the 1.1 above.
    p.addEllipse (cx - 0.14f * hw, cy - s * dome * 0.55f - 0.5f * dome * 0.6f, 0.28f * hw, dome * 0.6f);
    return p;
}

// The legs of a stand, spreading from the rod at (cx, top) to the floor at y floor.
void stand (juce::Graphics& g, float cx, float top, float spread, float floor)
{
    line (g, cx, top, cx - spread, floor, 1.3f);
    line (g, cx, top, cx + spread, floor, 1.3f);
}
} // namespace

void drawInstrumentIcon (juce::Graphics& g, int role, juce::Rectangle<float> area, juce::Colour colour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Tile::paint() clamps its icon area to zero when the tile is too small, so an empty area can
    // arrive here and draws nothing.
    if (w <= 0.0f || h <= 0.0f)
        return;
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    // Round things take the shorter side, so a narrow area still holds them.
    const float d = juce::jmin (w, h);
    g.setColour (colour);

    switch (role)
    {
        case (int) bx::InstrumentRole::Kick: // the front head with its port, standing on two spurs
        {
            juce::Path shell;
            shell.addEllipse (juce::Rectangle<float> (0.78f * d, 0.78f * d).withCentre ({ cx, cy }));
            stroke (g, shell);
            g.fillEllipse (juce::Rectangle<float> (0.3f * d, 0.3f * d).withCentre ({ cx, cy }));
            for (const float side : { -1.0f, 1.0f })
                line (g, cx + side * 0.26f * d, cy + 0.29f * d, cx + side * 0.38f * d, cy + 0.46f * d, 1.3f);
            break;
        }
        case (int) bx::InstrumentRole::Snare: // a shallow drum with its lacing, two sticks on the head
        {
            drum (g, cx, cy + 0.08f * h, 0.36f * w, 0.1f * h, 0.22f * h);
            juce::Path lacing;
            for (int i = 0; i <= 6; ++i)
            {
                // Seven points zigzag from -0.3 w to +0.3 w, the even ones high and the odd ones
                // low. Their heights, 0.22 h and 0.36 h, keep the lacing between the front of the
                // head, at 0.18 h in the middle, and the front of the lower rim, at 0.40 h.
                const juce::Point<float> p (cx - 0.3f * w + 0.1f * w * (float) i, cy + (i % 2 == 0 ? 0.22f : 0.36f) * h);
                if (i == 0)
                    lacing.startNewSubPath (p);
                else
                    lacing.lineTo (p);
            }
            stroke (g, lacing, 1.0f);
            line (g, cx - 0.22f * w, cy - 0.42f * h, cx + 0.1f * w, cy + 0.02f * h, 1.4f);
            line (g, cx + 0.22f * w, cy - 0.42f * h, cx - 0.1f * w, cy + 0.02f * h, 1.4f);
            break;
        }
        case (int) bx::InstrumentRole::Hat: // two cymbals closed on a stand
            g.fillPath (cymbal (cx, cy - 0.12f * h, 0.4f * w, 0.13f * h, false));
            g.fillPath (cymbal (cx, cy - 0.0f * h, 0.4f * w, 0.1f * h, true));
            line (g, cx, cy - 0.42f * h, cx, cy + 0.42f * h, 1.3f);
            stand (g, cx, cy + 0.2f * h, 0.26f * w, cy + 0.42f * h);
            break;
        case (int) bx::InstrumentRole::Cymbal: // one wide cymbal, tilted, on a stand
        {
            line (g, cx, cy - 0.22f * h, cx, cy + 0.42f * h, 1.3f);
            stand (g, cx, cy + 0.2f * h, 0.26f * w, cy + 0.42f * h);
            // The tilt of 0.2 radians, about 11 degrees clockwise, turns around the middle of the
            // edge line, so the cymbal stays centred on its rod.
            g.fillPath (cymbal (cx, cy - 0.2f * h, 0.46f * w, 0.16f * h, false),
                        juce::AffineTransform::rotation (0.2f, cx, cy - 0.2f * h));
            break;
        }
        case (int) bx::InstrumentRole::Tom:
            drum (g, cx, cy - 0.17f * h, 0.26f * w, 0.13f * h, 0.42f * h);
            break;
        case (int) bx::InstrumentRole::Clap: // two hands meeting, with the burst of the clap above them
        {
            for (const float side : { -1.0f, 1.0f })
            {
                juce::Path hand;
                // The hand is built around the origin so that the rotation below turns it about
                // its own centre before it is moved into place.
                hand.addRoundedRectangle (-0.09f * d, -0.25f * d, 0.18f * d, 0.5f * d, 0.09f * d);
                hand.startNewSubPath (side * 0.09f * d, 0.08f * d); // the thumb, on the outer side
                hand.lineTo (side * 0.2f * d, -0.04f * d);
                // The angle has the opposite sign to side: the left hand turns clockwise and the
                // right one anticlockwise, which leans their tips towards each other.
                stroke (g, hand, kStroke,
                        juce::AffineTransform::rotation (side * -0.3f).translated (cx + side * 0.17f * d, cy + 0.17f * d));
            }
            // The three rays share a centre 0.2 d above the middle of the icon and run from radius
            // 0.12 d to 0.26 d. Here the angle is measured from straight up, hence sin for x and
            // cos for y.
            for (const float a : { -0.75f, 0.0f, 0.75f })
                line (g, cx + 0.12f * d * std::sin (a), cy - 0.2f * d - 0.12f * d * std::cos (a), cx + 0.26f * d * std::sin (a),
                      cy - 0.2f * d - 0.26f * d * std::cos (a), 1.5f);
            break;
        }
        case (int) bx::InstrumentRole::Bass:
        {
            juce::Path wave;
            // 25 points make 24 segments, so f reaches exactly 1 and the sine closes one full
            // cycle. The minus sign makes the first half rise: i = 6 gives f = 0.25, the crest.
            for (int i = 0; i < 25; ++i)
            {
                const float f = (float) i / 24.0f;
                const juce::Point<float> p (cx - 0.36f * w + 0.72f * w * f, cy - 0.34f * h * std::sin (f * 2.0f * kPi));
                if (i == 0)
                    wave.startNewSubPath (p);
                else
                    wave.lineTo (p);
            }
            stroke (g, wave);
            break;
        }
        case (int) bx::InstrumentRole::Chord: // keys, the black ones filled
        {
            for (int i = 0; i < 4; ++i)
                roundedOutline (g, cx - 0.34f * w + 0.17f * w * (float) i, cy - 0.2f * h, 0.15f * w, 0.62f * h, 1.5f, 1.3f);
            // Black keys sit over the gaps between white ones. The first gap is centred at 0.16 w
            // from the left edge, which is 0.115 + 0.09 / 2; the other key covers the last gap, at
            // 0.5 w, and the middle gap stays bare.
            g.fillRect (cx - 0.34f * w + 0.115f * w, cy - 0.2f * h, 0.09f * w, 0.35f * h);
            g.fillRect (cx - 0.34f * w + 0.455f * w, cy - 0.2f * h, 0.09f * w, 0.35f * h);
            break;
        }
        case (int) bx::InstrumentRole::Sample: // a recorded waveform
        {
            static constexpr float heights[] = { 0.2f, 0.5f, 0.9f, 0.6f, 0.35f, 0.7f, 0.45f, 0.25f, 0.12f };
            // The loop count must match the number of heights. Each height is a fraction of 0.4 h
            // drawn both ways from the centre line, so 0.9 reaches 0.36 h up and down.
            for (int i = 0; i < 9; ++i)
            {
                const float bx = cx - 0.34f * w + 0.085f * w * (float) i;
                line (g, bx, cy - 0.4f * h * heights[i], bx, cy + 0.4f * h * heights[i]);
            }
            break;
        }
        case (int) bx::InstrumentRole::Input: // a microphone on its stand
        {
            juce::Path capsule;
            capsule.addRoundedRectangle (cx - 0.15f * d, cy - 0.44f * d, 0.3f * d, 0.5f * d, 0.15f * d);
            stroke (g, capsule);
            for (const float gy : { -0.27f, -0.15f })
                line (g, cx - 0.07f * d, cy + gy * d, cx + 0.07f * d, cy + gy * d, 1.1f);
            arc (g, cx, cy - 0.1f * d, 0.25f * d, 0.22f * d, kPi * 0.5f, kPi * 1.5f);
            // The stem starts at the cradle's lowest point: -0.1 d plus the radius 0.22 d is 0.12
            // d.
            line (g, cx, cy + 0.12f * d, cx, cy + 0.38f * d);
            line (g, cx - 0.16f * d, cy + 0.4f * d, cx + 0.16f * d, cy + 0.4f * d);
            break;
        }
        default: // percussion, and any role this build does not know: a cowbell and its stick
        {
            juce::Path bell;
            bell.startNewSubPath (cx + 0.16f * w, cy - 0.2f * h);
            bell.lineTo (cx - 0.06f * w, cy - 0.2f * h);
            bell.lineTo (cx - 0.16f * w, cy + 0.38f * h);
            bell.lineTo (cx + 0.3f * w, cy + 0.38f * h);
            bell.closeSubPath();
            stroke (g, bell.createPathWithRoundedCorners (2.0f));
            // The handle ends at -0.2 h, the bell's top edge, and is centred over that edge at
            // 0.05 w.
            roundedOutline (g, cx + 0.01f * w, cy - 0.38f * h, 0.08f * w, 0.18f * h, 1.5f, 1.3f);
            line (g, cx - 0.42f * w, cy - 0.42f * h, cx - 0.14f * w, cy + 0.02f * h, 1.8f);
            break;
        }
    }
}

Tile::Tile (UiContext* context, int trackIndex) : ctx (context), track (trackIndex)
{
    // The faceplate's hover help reads this property from the component under the mouse or its
    // nearest ancestor that has one.
    getProperties().set ("help", helpText);
    // Hits played before the editor opened are not news: opening it flashes nothing.
    seenTriggers = ctx->engine->triggerCounts[track].load (std::memory_order_relaxed);
}

Tile::~Tile() = default;

// A press on the tile doesn't reach the column's own mouseDown(), so selecting the track is left
// to onClick.
void Tile::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

// Works out what the tile should show, compares it with what was last shown, and repaints only on
// a difference. Called once per tick, it also sets the pace of the flash.
void Tile::refresh()
{
    const int model = juce::roundToInt (ctx->paramValue (track, bx::TrackParam::inst));
    const int mutation = juce::roundToInt (ctx->paramValue (track, bx::TrackParam::mut));
    // Relies on the mute parameters being consecutive and in track order from mute1.
    const bool muted = ctx->liveGlobalValue (bx::GlobalParam::mute1 + track) > 0.5f;
    const bool selected = ctx->selectedTrack() == track;

    // The decay is worked out first so that a new hit can override it with full brightness. After
    // a hit the level goes 1, 0.72, 0.518 and so on, and the twelfth tick would give 0.019, below
    // the floor, so it becomes 0 after about 0.4 s.
    float level = flash * kFlashDecay;
    const int triggers = ctx->engine->triggerCounts[track].load (std::memory_order_relaxed);
    // Tests for a different count, not a larger one, so a counter that wraps still flashes.
    // Several hits within one tick make a single flash.
    if (triggers != seenTriggers)
    {
        seenTriggers = triggers;
        level = 1.0f;
    }
    else if (level < kFlashFloor)
    {
        level = 0.0f;
    }

    // An idle tile stops here, since its level stays at 0. The tolerance loses no step of the
    // fade, because even the last drop, from about 0.027 to 0, is well above it.
    if (model == shownModel && mutation == shownMutation && selected == shownSelected && muted == shownMuted
        && std::abs (level - flash) <= 0.001f)
        return;
    shownModel = model;
    shownMutation = mutation;
    shownSelected = selected;
    shownMuted = muted;
    flash = level;
    repaint();
}

void Tile::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Sizes are clamped at zero so that a tiny tile never yields a negative rectangle. For the
    // usual 78 x 50 tile, w2 is 76, h2 48, tw 68, th 42 and nh 12, which leaves the icon an area
    // of 36 x 28.
    const float w2 = juce::jmax (w - 2.0f, 0.0f), h2 = juce::jmax (h - 2.0f, 0.0f);
    const float tw = juce::jmax (w2 - 8.0f, 0.0f), th = juce::jmax (h2 - 6.0f, 0.0f);
    const float nh = juce::jmin (th, 12.0f);
    // shownModel is -1 until the first refresh(), so a paint before that shows model 0 instead of
    // indexing with a negative number.
    const auto& model = bx::instrumentModel (juce::jmax (shownModel, 0));

    g.setColour (colours::field);
    g.fillRoundedRectangle (1.0f, 1.0f, w2, h2, 5.0f);
    const auto rim = juce::Rectangle<float> (1.5f, 1.5f, juce::jmax (w2 - 1.0f, 0.0f), juce::jmax (h2 - 1.0f, 0.0f));
    if (shownSelected)
    {
        g.setColour (colours::accent);
        g.drawRoundedRectangle (rim, 5.0f, 1.6f);
    }
    else
    {
        g.setColour (juce::Colour (0x40ffffff));
        g.drawRoundedRectangle (rim, 5.0f, 1.0f);
    }

    // A muted track still flashes, starting from the dim colour. The blend stops at 80 % white on
    // the hit and falls with the level: one tick later it is 0.72 * 0.8, about 58 %.
    const auto iconColour = (shownMuted ? colours::textDim : colours::accent).interpolatedWith (colours::white, flash * 0.8f);
    drawInstrumentIcon (g, model.roleIndex(),
                        { 21.0f, 5.0f, juce::jmax (tw - 32.0f, 0.0f), juce::jmax (th - nh - 2.0f, 0.0f) }, iconColour);

    g.setColour (colours::textDim);
    g.setFont (fontOptions (8.5f, true));
    g.drawText (juce::String (track + 1), juce::Rectangle<float> (5.0f, 4.0f, 12.0f, 10.0f), juce::Justification::centredLeft,
                false);
    // MUTE takes the place of the mutation number. Mutations count from 0 but are shown from 1,
    // and the clamp turns the initial -1 into M1.
    const auto corner = shownMuted ? juce::String ("MUTE")
                                   : "M" + juce::String (juce::jlimit (0, bx::kNumMutations - 1, shownMutation) + 1);
    g.drawText (corner, juce::Rectangle<float> (tw - 21.0f, 4.0f, 26.0f, 10.0f), juce::Justification::centredRight, false);

    g.setColour (shownMuted ? colours::textDim : colours::text);
    g.setFont (fontOptions (9.6f, true));
    // Kept off the rim; the longest names ("CYMBAL ANALOG") are narrowed a little rather than cut.
    g.drawFittedText (juce::String (model.name).toUpperCase(),
                      juce::Rectangle<float> (2.0f, th + 4.0f - nh, tw + 6.0f, nh).reduced (2.0f, 0.0f).getSmallestIntegerContainer(),
                      juce::Justification::centred, 1, 0.8f);
}

TrackColumn::TrackColumn (UiContext* context, int trackIndex, std::function<void (int)> onTrackClick)
    : ctx (context), track (trackIndex), tile (context, trackIndex)
{
    modelKnob = std::make_unique<Knob> (ctx, bindingFor (bx::TrackParam::inst), Knob::trackColumn);
    addAndMakeVisible (*modelKnob);
    modelKnob->setBounds (modelKnobBounds);
    addAndMakeVisible (tile);
    tile.setBounds (tileBounds);
    // The closure takes over the callback and a copy of the track number, so onTrackClick must not
    // be used after this line.
    tile.onClick = [onTrackClick = std::move (onTrackClick), t = track] {
        if (onTrackClick)
            onTrackClick (t);
    };
    // Knobs fill the column in rows of two, left then right. Knob 3, for example, takes parameter
    // 6 and sits at x 92, y 65 + 64 = 129.
    for (int i = 0; i < kNumKnobs; ++i)
    {
        auto* knob = knobs.add (new Knob (ctx, bindingFor (knobParams[i]), Knob::trackColumn));
        addAndMakeVisible (knob);
        knob->setBounds (knobBounds (i));
    }
}

TrackColumn::~TrackColumn() = default;

ParamBinding TrackColumn::bindingFor (int param) const { return makeFixedTrackBinding (ctx, track, param); }

void TrackColumn::mouseDown (const juce::MouseEvent&)
{
    // Selects without opening a page; the tile's click opens the sound page.
    ctx->selectTrack (track);
}

void TrackColumn::paint (juce::Graphics& g)
{
    if (! isSelected)
        return;
    // The bar leaves 10 pixels free on each side of the 168-pixel column. It must stay within the
    // strip that refresh() repaints, or a change of selection would leave part of it behind.
    g.setColour (colours::accent);
    g.fillRoundedRectangle (10.0f, 0.0f, 148.0f, 2.5f, 1.2f);
}

void TrackColumn::refresh()
{
    // Swaps the top knob between instrument and mutation only when ALT changes. It has to come
    // before modelKnob->refresh() below, so that the knob shows the new parameter in the same
    // tick.
    if (ctx->alt != showingMutation)
    {
        showingMutation = ctx->alt;
        modelKnob->binding = bindingFor (showingMutation ? bx::TrackParam::mut : bx::TrackParam::inst);
        modelKnob->getProperties().set ("help", showingMutation ? mutationHelp : modelHelp);
    }

    const bool selected = ctx->selectedTrack() == track;
    if (selected != isSelected)
    {
        isSelected = selected;
        repaint (10, 0, 148, 3); // only the selection bar changes
    }

    modelKnob->refresh();
    tile.refresh();
    for (auto* knob : knobs)
        knob->refresh();
}
} // namespace bxui
