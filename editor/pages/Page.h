#pragma once

// The base of the seven editing pages: owns their controls, refreshes them in the order they were
// added, and paints titled section boxes and text items under them.

#include "editor/Controls.h"
#include "editor/Knob.h"
#include "editor/ParamBinding.h"
#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace bxui
{
class UiContext;

// A fixed layout in a 1340 x 346 area, built by the page's constructor from absolute coordinates.
// The page host sets the bounds. Message thread only.
class Page : public juce::Component,
             public Refreshable
{
public:
    static constexpr int pageWidth = 1340;
    static constexpr int pageHeight = 346;
    static constexpr int knobWidth = 64;
    static constexpr int knobHeight = 74;
    static constexpr int choiceHeight = 36;
    static constexpr int buttonHeight = 24;

    // A titled box; dynamicTitle, when set, replaces the title on every refresh.
    struct Section
    {
        juce::Rectangle<int> bounds;
        juce::String title;
        std::function<juce::String()> dynamicTitle;
    };

    // A block of wrapped text; bold below 11 px, in the main text colour when bright, else dim.
    // dynamicText, when set, replaces the text on every refresh.
    struct TextItem
    {
        juce::Rectangle<int> bounds;
        juce::String text;
        float fontHeight = 11.5f;
        bool bright = false;
        std::function<juce::String()> dynamicText;
    };

    explicit Page (UiContext* context);
    ~Page() override;

    // A knob of any style at any bounds (rows of knobs, narrower knobs).
    Knob* addKnobAt (juce::Rectangle<int> bounds, UiContext* context, ParamBinding binding, int style);
    // The page knob: 64 x 74, value text under the dial.
    Knob* addKnob (ParamBinding binding, int x, int y);
    // A choice box 36 high with the binding's help; set its menuBuilder afterwards for a menu of its own.
    ChoiceBox* addChoice (ParamBinding binding, int x, int y, int width);
    // A push button; set isOn and labelFn afterwards where it lights up or relabels itself.
    Btn* addButton (const juce::String& label, const juce::String& help, int x, int y, int width,
                    std::function<void()> onClick, int height = buttonHeight);
    // Returns x, so that the section's controls can be placed at offsets from it.
    int addSection (const juce::String& title, int x, int y, int width, int height,
                    std::function<juce::String()> dynamicTitle = {});
    void addText (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight, bool bright,
                  std::function<juce::String()> dynamicText = {});

    // Takes any other widget (views, meters, pool and song views) into the page: owned, on top of
    // the children added before it, placed, and refreshed after them.
    template <typename Widget>
    Widget* addWidget (std::unique_ptr<Widget> widget, juce::Rectangle<int> bounds)
    {
        static_assert (std::is_base_of_v<juce::Component, Widget> && std::is_base_of_v<Refreshable, Widget>,
                       "a page widget is a component that refreshes");
        auto* w = widget.get();
        children.add (widget.release());
        addAndMakeVisible (w, -1);
        w->setBounds (bounds);
        refreshables.add (w);
        return w;
    }

    // Refreshes the children in order of adding, re-reads the dynamic titles and texts (one
    // repaint when any changed), then afterRefresh.
    void refresh() override;
    void paint (juce::Graphics& g) override;

    // Runs at the end of every refresh; for pages that keep something besides their controls in step.
    virtual void afterRefresh() {}

    UiContext* ctx;
    juce::OwnedArray<juce::Component> children;
    juce::Array<Refreshable*> refreshables;
    juce::Array<Section> sections;
    juce::Array<TextItem> texts;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace bxui
