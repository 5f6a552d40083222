#pragma once

// HOME in a fresh folder of its own, so that nothing a test, fuzz target or benchmark does
// reaches the real user's Music or config folders: constructing a processor reads the data folder
// in Music, and the standalone writes its settings under the config folder. POSIX only, no JUCE,
// so that the CLAP host tests, which load the plug-in and nothing else, can use it too.

#include <cstdlib>
#include <string>

namespace bxtest
{
// Makes a fresh folder "/tmp/<prefix>-XXXXXX", points HOME at it and drops the overrides of the
// Music and config folders. Returns the folder; empty, with HOME left alone, when none was made.
inline std::string useTemporaryHome (const std::string& prefix)
{
    std::string folder = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp (folder.data()) == nullptr)
        return {};
    ::setenv ("HOME", folder.c_str(), 1);
    ::unsetenv ("XDG_MUSIC_DIR");
    ::unsetenv ("XDG_CONFIG_HOME");
    return folder;
}
} // namespace bxtest
