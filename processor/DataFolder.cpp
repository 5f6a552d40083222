// Where the data folder is, and making it (see the header).

#include "processor/DataFolder.h"

namespace bx
{
juce::File userDataFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    if (music == juce::File())
        return {};
    return music.getChildFile ("Kelvane Drums");
}

bool createDataFolder (const juce::File& folder)
{
    const auto base = userDataFolder();
    if (base == juce::File() || ! (folder == base || folder.isAChildOf (base)))
        return false;
    if (folder.isDirectory())
        return true;
    // createDirectory makes every missing parent: never let it make the Music folder.
    if (! base.getParentDirectory().isDirectory())
        return false;
    return folder.createDirectory().wasOk() && folder.isDirectory();
}
} // namespace bx
