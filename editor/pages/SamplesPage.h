#pragma once

// The samples page: the 64-slot pool, the selected slot's waveform, loading and clearing it,
// putting it on the selected track as a sample instrument, and sampling the input or resampling
// a pattern of the output.

#include "editor/pages/Page.h"

namespace bxui
{
// The selected slot is the context's; the pool and the recorder belong to the processor and the
// engine. Children in order: the pool view, the waveform, LOAD..., CLEAR, SAMPLER, SLICER,
// STRETCH, SAMPLE INPUT, RESAMPLE PATTERN.
class SamplesPage : public Page
{
public:
    explicit SamplesPage (UiContext* context);

    static constexpr const char* emptySlotText =
        "Empty slot.\nLOAD a file, drop one on the window, or record into it with the buttons below.";
    // The waveform's text for a slot without a sample: the missing file it waits for, if any.
    static juce::String emptyText (const juce::String& missingPath);
    // Where recordings go, as the page names it: "~/Music/Kelvane Drums" or "~/.config/Kelvane Drums".
    static juce::String dataFolderName();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplesPage)
};
} // namespace bxui
