#pragma once

// What a plug-in wrapper may ask of its processor beyond juce::AudioProcessor. The CLAP adapter
// finds it with dynamic_cast; a processor without it gets JUCE's plain calls only.
class PluginExtensions
{
public:
    virtual ~PluginExtensions() = default;

    // Applies a saved state as setStateInformation does. True when the bytes were a state of this
    // processor and it was applied; false when nothing changed. The host's state thread.
    virtual bool applyState (const void* data, int sizeInBytes) = 0;

    // Fades the voices of the track that key (0..127) plays, as its choke group would, or every
    // voice for a key below 0, from the next block on. Audio thread: never blocks.
    virtual void chokeKey (int key) noexcept = 0;

protected:
    PluginExtensions() = default;
    PluginExtensions (const PluginExtensions&) = default;
    PluginExtensions& operator= (const PluginExtensions&) = default;
};
