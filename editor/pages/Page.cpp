/*
 * Gives the pages their shared way of adding, refreshing and painting things. The add methods for
 * controls end in addWidget, which takes ownership and records the control for refreshing, while
 * sections and texts are plain records that the page paints itself. A refresh updates the controls
 * first, then the dynamic strings, then calls the page's own hook. The pointers handed back are
 * borrowed and last as long as the page keeps the control.
 */
#include "editor/pages/Page.h"

#include "editor/LookAndFeel.h"

namespace bxui
{
// The context is kept as a bare pointer and is not deleted here, so it must outlive the page.
Page::Page (UiContext* context) : ctx (context) {}

Page::~Page() = default;

Knob* Page::addKnobAt (juce::Rectangle<int> bounds, UiContext* context, ParamBinding binding, int style)
{
    return addWidget (std::make_unique<Knob> (context, std::move (binding), style), bounds);
}

Knob* Page::addKnob (ParamBinding binding, int x, int y)
{
    return addKnobAt ({ x, y, knobWidth, knobHeight }, ctx, std::move (binding), Knob::page);
}

ChoiceBox* Page::addChoice (ParamBinding binding, int x, int y, int width)
{
    auto box = std::make_unique<ChoiceBox> (ctx, std::move (binding));
    // Read from the box's own binding, because the parameter was moved into the box on the line
    // before.
    box->getProperties().set ("help", box->binding.help);
    return addWidget (std::move (box), { x, y, width, choiceHeight });
}

Btn* Page::addButton (const juce::String& label, const juce::String& help, int x, int y, int width,
                      std::function<void()> onClick, int height)
{
    auto button = std::make_unique<Btn> (label, nullptr);
    button->getProperties().set ("help", help);
    auto* added = addWidget (std::move (button), { x, y, width, height });
    // Set through the returned pointer, since the unique_ptr gave up the button when it was added.
    added->onClick = std::move (onClick);
    return added;
}

int Page::addSection (const juce::String& title, int x, int y, int width, int height,
                      std::function<juce::String()> dynamicTitle)
{
    // With a dynamicTitle, the title given here is what shows until the first refresh.
    sections.add ({ { x, y, width, height }, title, std::move (dynamicTitle) });
    return x;
}

void Page::addText (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight, bool bright,
                    std::function<juce::String()> dynamicText)
{
    texts.add ({ bounds, text, fontHeight, bright, std::move (dynamicText) });
}

void Page::refresh()
{
    for (auto* r : refreshables)
        r->refresh();

    bool changed = false;
    // Strings without a callback are left as they are. The rest are replaced only when they
    // differ, so a page whose callbacks return the same text does not repaint.
    const auto reread = [&changed] (const std::function<juce::String()>& source, juce::String& shown) {
        if (! source)
            return;
        auto now = source();
        if (now != shown)
        {
            shown = std::move (now);
            changed = true;
        }
    };
    // Taken by reference because reread writes the new title into the stored section; a copy would
    // lose it and report a change at each refresh.
    for (auto& section : sections)
        reread (section.dynamicTitle, section.title);
    for (auto& item : texts)
        reread (item.dynamicText, item.text);
    if (changed)
        repaint();

    // Runs last, so a page's override finds its controls and strings already up to date.
    afterRefresh();
}

void Page::paint (juce::Graphics& g)
{
    g.setFont (fontOptions (10.5f, true));
    for (const auto& section : sections)
    {
        const auto& b = section.bounds;
        g.setColour (colours::panel);
        g.fillRoundedRectangle (b.toFloat(), 6.0f);
        // Leaves 10 on each side of the title; a section 20 wide or narrower gets no title.
        const int titleWidth = juce::jmax (0, b.getWidth() - 20);
        if (titleWidth > 0)
        {
            g.setColour (colours::accent);
            g.drawText (section.title, b.getX() + 10, b.getY(), titleWidth, 20, juce::Justification::centredLeft, true);
        }
    }

    // Painted after the panels, which would otherwise cover the text lying on them.
    for (const auto& item : texts)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::left);
        s.setWordWrap (juce::AttributedString::byWord);
        s.setLineSpacing (item.fontHeight * 0.32f);
        // The height also picks the weight: a heading at 10.5 is bold and body text at 11.5 is
        // regular.
        s.append (item.text, font (item.fontHeight, item.fontHeight < 11.0f), item.bright ? colours::text : colours::textDim);

        juce::TextLayout layout;
        layout.createLayout (s, (float) item.bounds.getWidth());
        // The layout has no height limit: text with more lines than the item holds must not
        // spill over the controls below it.
        juce::Graphics::ScopedSaveState clip (g);
        // Narrows the clip for this item only. The saved state is restored at the end of the pass;
        // without that the next item would be clipped to this one's bounds as well.
        g.reduceClipRegion (item.bounds);
        layout.draw (g, item.bounds.toFloat());
    }
}
} // namespace bxui
