#pragma once

// The effects page: the two send buses (type, four knobs named after the type, return, the eight
// track sends, the cascade) and the audio input with the selected track's insert and drive.

#include "editor/pages/Page.h"

namespace bxui
{
class UiContext;

class FxPage : public Page
{
public:
    explicit FxPage (UiContext* context);

    // The type of bus 0 (FX1) or 1 (FX2) as it stands: its raw type value rounded, clamped to 0..21.
    static int effectType (const UiContext& ctx, int bus);
    // One line on what effect type t does; t is clamped.
    static juce::String typeHelp (int type);

private:
    void buildBus (int bus);
    void buildInputSection();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPage)
};
} // namespace bxui
