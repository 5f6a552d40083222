#include "editor/TorvinDrumsEditor.h"
#include "processor/TorvinDrumsProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    TorvinDrumsProcessor::editorFactory = bxui::createEditor;
    return new TorvinDrumsProcessor();
}
