#pragma once

// The clap.gui extension: the processor's editor embedded in a window of the host (X11 only,
// never floating). Every call comes on the host's main thread, where JUCE's message loop runs
// from the host's timer and fd callbacks.

#include "wrappers/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace bxclap
{
class Gui : private juce::ComponentListener
{
public:
    // hostGui may be null: a host without it is never asked to follow the editor's own resizes.
    Gui (juce::AudioProcessor& processorToShow, const clap_host_t* host, const clap_host_gui_t* hostGui);
    ~Gui() override;

    static bool isApiSupported (const char* api, bool isFloating);
    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double newScale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const;
    // The nearest size the editor takes (its shape and limits), in the host's pixels. A size it
    // gives comes back unchanged, and set_size then applies it exactly.
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();

private:
    juce::Rectangle<int> toEditor (uint32_t width, uint32_t height) const;
    // Within the limits and on the shape (either dimension rounded from the other), or the size
    // the editor has now.
    bool takes (int width, int height) const;
    // A resize the editor made itself (its resize corner) goes to the host, which must grow or
    // shrink its window to match; a host that refuses gets the editor back at the agreed size.
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void applySize (juce::Rectangle<int> bounds);

    juce::AudioProcessor& processor;
    const clap_host_t* const host;
    const clap_host_gui_t* const hostGui;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double scale = 1.0;                // host pixels per editor pixel
    juce::Rectangle<int> agreedBounds; // the editor size the host last set or accepted
    bool applyingHostSize = false;

    JUCE_DECLARE_NON_COPYABLE (Gui)
};

// The function table; each call reaches the instance's Gui on the main thread only.
extern const clap_plugin_gui_t guiExtension;
} // namespace bxclap
