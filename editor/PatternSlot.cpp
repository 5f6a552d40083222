/*
 * Resets one pattern slot by assigning a default-constructed pattern to it.
 */
#include "editor/PatternSlot.h"

#include <juce_core/juce_core.h>

namespace bxui
{
void clearPatternSlot (int n, bx::Project& project)
{
    project.patterns[juce::jlimit (0, bx::kNumPatterns - 1, n)] = bx::Pattern {};
}
} // namespace bxui
