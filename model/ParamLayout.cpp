/*
 * Builds the plugin's host parameters from the descriptor tables. createParameterLayout walks the
 * tracks and then the globals, handing each descriptor with its id, name and default to
 * createParameter, which picks the JUCE class by type. Track defaults come from a factory kit,
 * global defaults from the descriptors themselves. Float parameters also get a text function whose
 * precision follows their range.
 */
#include "model/ParamLayout.h"

#include "model/FactoryKits.h"
#include "model/Project.h"

#include <algorithm>
#include <cmath>

namespace bx
{
namespace
{
// Decimals for about four significant digits of a range's span: 20000.0 Hz, 3.00:1, 0.500.
int valueTextDecimals (float minValue, float maxValue)
{
    const double span = (double) maxValue - (double) minValue;
    // Written as a negated test so that a NaN span is caught along with zero and negative ones;
    // log10 of these has no usable result.
    if (! (span > 0.0) || ! std::isfinite (span))
        return 2;
    // A span of 48 has floor(log10) = 1 and gives 2 decimals; a span of 1 gives 3. A span of 19980
    // would give -1 and is raised to 1.
    return std::clamp (3 - (int) std::floor (std::log10 (span)), 1, 4);
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParamDescriptor& descriptor,
                                                             const juce::String& id,
                                                             const juce::String& name,
                                                             float defaultValue)
{
    const juce::ParameterID parameterId (id, 1);

    switch (descriptor.type)
    {
        case ParamType::Choice:
        {
            jassert (descriptor.choices != nullptr);
            const auto& choices = *descriptor.choices;
            // The inner jmax keeps the upper limit at 0 for an empty list, since jlimit needs its
            // lower limit not to exceed the upper.
            const int index = juce::jlimit (0, juce::jmax (0, choices.size() - 1), static_cast<int> (defaultValue));
            return std::make_unique<juce::AudioParameterChoice> (parameterId, name, choices, index);
        }

        case ParamType::Bool:
            return std::make_unique<juce::AudioParameterBool> (parameterId, name, defaultValue > 0.5f);

        case ParamType::Float:
            break;
    }

    // An interval of 0 leaves the range continuous, without snapping to steps.
    const juce::NormalisableRange<float> range (descriptor.minValue, descriptor.maxValue, 0.0f,
                                                skewForCentre (descriptor.minValue, descriptor.maxValue, descriptor.centre),
                                                false);

    // The text hosts show; without it JUCE writes seven decimals. A value that rounds to zero
    // shows no minus sign.
    const int decimals = valueTextDecimals (descriptor.minValue, descriptor.maxValue);
    // The parameter keeps this function after createParameter returns, so decimals is captured by
    // value.
    auto text = [decimals] (float value, int maximumLength) {
        const double scale = std::pow (10.0, decimals);
        // With 2 decimals, -0.004 scales to -0.4 and rounds to -0.0, which compares equal to 0.0
        // and is replaced by positive zero below.
        double shown = std::round ((double) value * scale) / scale;
        if (shown == 0.0)
            shown = 0.0;
        const juce::String written (shown, decimals);
        // A maximum length of zero or less means no limit.
        return maximumLength > 0 ? written.substring (0, maximumLength) : written;
    };

    return std::make_unique<juce::AudioParameterFloat> (
        parameterId, name, range, defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (descriptor.unit).withStringFromValueFunction (text));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Kit kit;
    makeFactoryKit (kit, 0);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int n = 1; n <= kNumTracks; ++n)
    {
        const juce::String number (n);
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("track" + number, "Track " + number, "|");
        for (int p = 0; p < kNumTrackParams; ++p)
        {
            const auto& descriptor = trackParamDescriptor (p);
            // n counts from 1 for the visible names, while ids and kit values take a zero-based
            // track: n = 8 reads kit.values[7].
            group->addChild (createParameter (descriptor, trackParamId (n - 1, p),
                                              "T" + number + " " + descriptor.name,
                                              kit.values[n - 1][p]));
        }
        layout.add (std::move (group));
    }

    for (int g = 0; g < kNumGlobalParams; ++g)
    {
        const auto& descriptor = globalParamDescriptor (g);
        layout.add (createParameter (descriptor, descriptor.id, descriptor.name, descriptor.defaultValue));
    }

    return layout;
}

} // namespace bx
