#pragma once

#include "model/Params.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace bx
{

// A new host parameter for one descriptor (version hint 1). Choice defaults are truncated
// toward zero; Bool defaults are on above 0.5; a Float range with a centre strictly inside
// it is skewed so that the centre sits at normalised 0.5.
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParamDescriptor& descriptor,
                                                             const juce::String& id,
                                                             const juce::String& name,
                                                             float defaultValue);

// The 341 host parameters: groups "track1" .. "track8" of 36 (defaults from factory kit 0),
// then the 53 globals ungrouped.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace bx
