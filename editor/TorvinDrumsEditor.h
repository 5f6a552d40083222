#pragma once

#include "editor/Root.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TorvinDrumsProcessor;

// The editor window: holds the faceplate, scales it to the window, and handles Space, Esc and
// files dropped on the window.
class TorvinDrumsEditor : public juce::AudioProcessorEditor,
                          public juce::FileDragAndDropTarget
{
public:
    static constexpr int openWidth = 1280, openHeight = 749;
    static constexpr int minWidth = 980, minHeight = 574;
    static constexpr int maxWidth = 2240, maxHeight = 1312;
    static constexpr double aspectRatio = (double) bxui::Root::designWidth / (double) bxui::Root::designHeight;

    explicit TorvinDrumsEditor (TorvinDrumsProcessor& owner);
    ~TorvinDrumsEditor() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Project files by extension, case ignored.
    static bool isProjectFile (const juce::File& file);

    TorvinDrumsProcessor& processor;
    std::unique_ptr<bxui::Root> root;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TorvinDrumsEditor)
};

namespace bxui
{
// What the deliverables install as the processor's editor factory.
juce::AudioProcessorEditor* createEditor (TorvinDrumsProcessor& processor);
} // namespace bxui
