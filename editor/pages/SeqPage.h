#pragma once

// The sequencer page: the picked step (its fields and locks), the selected track's sequence in
// the current pattern with the random and Euclidean generators, and the current pattern as a whole
// with the beat generator and the performance controls.

#include "editor/pages/Page.h"
#include "model/Project.h"

#include <functional>

namespace bxui
{
class UiContext;

class SeqPage : public Page
{
public:
    explicit SeqPage (UiContext* context);

    // One field of the picked step of the selected track. With no step picked it shows the default
    // value, reports itself disabled, and a value written to it only shows kPickStepMessage.
    ParamBinding makeStepBinding (const juce::String& name, const juce::String& label, float minValue, float maxValue,
                                  float defaultValue, std::function<float (const bx::Step&)> getter,
                                  std::function<void (bx::Step&, float)> setter,
                                  std::function<juce::String (float)> valueText, const juce::String& help);

    static constexpr const char* kPickStepMessage = "Pick a step first: right-click a pad";

private:
    void buildStepSection();
    void buildTrackSection();
    void buildPatternSection();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqPage)
};
} // namespace bxui
