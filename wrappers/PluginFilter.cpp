// The JUCE entry that every deliverable uses to make its processor, with the editor installed.

#include "editor/TorvinDrumsEditor.h"
#include "processor/TorvinDrumsProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    TorvinDrumsProcessor::editorFactory = bxui::createEditor;
    return new TorvinDrumsProcessor();
}
