#pragma once

// The clap.gui extension: the processor's editor embedded in a window of the host (X11 only,
// never floating). Every call comes on the host's main thread, where JUCE's message loop runs
// from the host's timer and fd callbacks.

#include "wrappers/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace bxclap
{
class Gui
{
public:
    explicit Gui (juce::AudioProcessor& processorToShow);
    ~Gui();

    static bool isApiSupported (const char* api, bool isFloating);
    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double newScale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    // The nearest size the editor takes (its shape and limits), in the host's pixels.
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();

private:
    juce::Rectangle<int> toEditor (uint32_t width, uint32_t height) const;

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0; // host pixels per editor pixel

    JUCE_DECLARE_NON_COPYABLE (Gui)
};

// The function table; each call reaches the instance's Gui on the main thread only.
extern const clap_plugin_gui_t guiExtension;
} // namespace bxclap
