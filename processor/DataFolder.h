#pragma once

// The program's data folder "Kelvane Drums" in the user's Music folder. It holds the controller
// links file and the "Samples" folder for recordings. Nothing here runs on the audio thread.

#include <juce_core/juce_core.h>

namespace bx
{
// The data folder's path; creates nothing, so constructing a processor (every plug-in scan) leaves
// the disk alone. The empty file when the platform reports no Music folder: callers then neither
// read nor write anything there.
juce::File userDataFolder();

// Makes folder, which must be the data folder or lie inside it, where it is missing. Only our own
// folders are made: when the Music folder itself is missing this fails and creates nothing.
// True when folder exists as a directory afterwards.
bool createDataFolder (const juce::File& folder);
} // namespace bx
