#pragma once

// The program's data folder "Kelvane Drums": in the user's Music folder, or, where there is no
// Music folder, in the user's application-data folder (on Linux ~/.config). It holds the
// controller links file and the "Samples" folder for recordings. Nothing here runs on the audio
// thread.

#include <juce_core/juce_core.h>

namespace bx
{
// The data folder's path; creates nothing, so constructing a processor (every plug-in scan) leaves
// the disk alone. A data folder that exists is the one, Music's first, so that links and
// recordings are not left behind when a Music folder appears later; else Music's when there is a
// Music folder, else the application-data folder's. The empty file when the platform reports
// neither folder: callers then neither read nor write anything there.
juce::File userDataFolder();

// Makes folder, which must be the data folder or lie inside it, where it is missing. A Music
// folder is never made; the application-data folder may be. True when folder exists as a
// directory afterwards.
bool createDataFolder (const juce::File& folder);
} // namespace bx
