#pragma once

// The link between one control and one value of the model.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>

class TorvinDrumsProcessor;

namespace bxui
{
class UiContext;

struct ParamBinding
{
    std::function<float()> get;
    std::function<void (float)> set;
    std::function<bool()> isLocked;
    std::function<void()> removeLock;
    std::function<juce::String (float)> text;
    std::function<juce::String()> label;
    std::function<juce::String()> fullName;
    std::function<bool()> isEnabled; // empty: always enabled
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    float centre = -1.0f; // skew centre; outside the open range = linear
    bool stepped = false;
    bool bipolar = false;
    juce::String name;
    juce::String help;
    const juce::StringArray* choices = nullptr;
    int midiId = 0;       // controller target of this control; 0 = cannot be linked
    int midiFollowId = 0; // the same parameter on whichever track is selected; 0 = none

    juce::NormalisableRange<float> range() const;
    // 0 without get; else get() clamped to the range, normalised.
    float normalisedValue() const;
};

// Track parameter p on the track trackOf() answers, asked afresh on every use. While a step is
// picked on the selected track, values for that track become locks on the step.
ParamBinding makeTrackBinding (UiContext* ctx, std::function<int()> trackOf, int param);
// The same on the selected track, linkable to the selected track's parameter.
ParamBinding makeSelectedTrackBinding (UiContext* ctx, int param);
// The same on one track whichever is selected, linkable to that track's parameter or to the
// selected track's.
ParamBinding makeFixedTrackBinding (UiContext* ctx, int track, int param);
ParamBinding makeGlobalBinding (TorvinDrumsProcessor* processor, int index);
ParamBinding makeBinding (const juce::String& name, const juce::String& label, float minValue, float maxValue,
                          float defaultValue, bool stepped, std::function<float()> get, std::function<void (float)> set,
                          std::function<juce::String (float)> text, const juce::String& help);

inline constexpr const char* kTooManyLocksMessage = "A step can hold 8 locks. Remove one first (right-click a locked knob).";
} // namespace bxui
