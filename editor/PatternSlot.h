#pragma once

#include "model/Project.h"

namespace bxui
{
// Writes an empty 16-step pattern over pattern n (clamped 0..63): eight 16-step tracks at 1x,
// forward, with default steps. The caller holds the engine's model lock.
void clearPatternSlot (int n, bx::Project& project);
} // namespace bxui
