// Where the data folder is, and making it (see the header).

#include "processor/DataFolder.h"

namespace bx
{
namespace
{
juce::File dataFolderIn (juce::File::SpecialLocationType location)
{
    const auto base = juce::File::getSpecialLocation (location);
    return base == juce::File() ? juce::File() : base.getChildFile ("Kelvane Drums");
}
} // namespace

juce::File userDataFolder()
{
    const auto inMusic = dataFolderIn (juce::File::userMusicDirectory);
    const auto inAppData = dataFolderIn (juce::File::userApplicationDataDirectory);
    if (inMusic.isDirectory())
        return inMusic;
    if (inAppData.isDirectory())
        return inAppData;
    if (inMusic != juce::File() && inMusic.getParentDirectory().isDirectory())
        return inMusic;
    return inAppData;
}

bool createDataFolder (const juce::File& folder)
{
    const auto base = userDataFolder();
    if (base == juce::File() || ! (folder == base || folder.isAChildOf (base)))
        return false;
    if (folder.isDirectory())
        return true;
    // createDirectory makes every missing parent: never let it make the Music folder (which may
    // have gone since userDataFolder looked).
    if (base == dataFolderIn (juce::File::userMusicDirectory) && ! base.getParentDirectory().isDirectory())
        return false;
    return folder.createDirectory().wasOk() && folder.isDirectory();
}
} // namespace bx
