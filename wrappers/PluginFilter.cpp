/*
 * Gives JUCE's plug-in wrappers a new processor, which the caller owns.
 */
#include "processor/TorvinDrumsProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TorvinDrumsProcessor();
}
