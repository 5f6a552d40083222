#pragma once

// The master page: the 8-band equaliser with its response curve, the bus compressor with its
// gain-reduction meter, and the DJ filter, drive and volume with the output meter.

#include "editor/pages/Page.h"

namespace bxui
{
class UiContext;

class MasterPage : public Page
{
public:
    explicit MasterPage (UiContext* context);

    // The equaliser's response at x in 0..1 across 20 Hz .. 20 kHz (log), -1..1 for -18..+18 dB,
    // from the live band gains at 48 kHz whether the equaliser is on or not.
    static float eqCurve (const UiContext& ctx, float x);
    // Moves whenever any band gain does.
    static float eqChangeKey (const UiContext& ctx);

private:
    void buildEqualiser();
    void buildCompressor();
    void buildOutput();
    // An "ON" button that lights while the switch is on and flips it.
    void addSwitch (int global, const juce::String& help, int x);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterPage)
};
} // namespace bxui
