#pragma once

#include "editor/Refreshable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bxui
{
class UiContext;

// The status display across the top of the faceplate: where the machine is on the left, what
// the user should see now on the right.
class Lcd : public juce::Component,
            public Refreshable
{
public:
    static constexpr juce::uint32 touchedMs = 2200;
    static constexpr juce::uint32 messageMs = 4500;

    explicit Lcd (UiContext* context);
    ~Lcd() override;

    void paint (juce::Graphics& g) override;
    void refresh() override;

    // The texts as they stand at the millisecond counter value now.
    void buildTexts (juce::uint32 now, juce::String& left, juce::String& right, bool& lock) const;

    UiContext* ctx;
    juce::String leftText;
    juce::String rightText;
    bool lockMode = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Lcd)
};
} // namespace bxui
