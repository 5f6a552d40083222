// Plug-in state and project files: the state tree written and read, project files on disk, and
// the new project.

#include "processor/TorvinDrumsProcessor.h"

#include "model/FactoryKits.h"
#include "model/ProjectDocument.h"
#include "processor/BoundedValueTree.h"

#include <cmath>

namespace
{
// These names are the keys of the saved format: with another one here, values saved under the old
// name are no longer found.
const juce::Identifier stateType ("TorvinDrums");
const juce::Identifier versionId ("version");
const juce::Identifier projectId ("project");
const juce::Identifier curKitId ("curKit");
const juce::Identifier kitYId ("kitY");
const juce::Identifier curPatternId ("curPattern");
const juce::Identifier curSongId ("curSong");
const juce::Identifier songModeId ("songMode");
const juce::Identifier selTrackId ("selTrack");
const juce::Identifier poolType ("Pool");
const juce::Identifier sampleType ("Sample");
const juce::Identifier slotId ("slot");
const juce::Identifier pathId ("path");
const juce::Identifier nameId ("name");
constexpr int kStateVersion = 1;

constexpr const char* factoryPrefix = "factory:";

// The last part of a stored path, also of one that is not absolute here (a Windows path).
juce::String fileNameOf (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path))
        return juce::File (path).getFileName();
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

// An int property clamped to lo..hi; missing or not finite gives the default.
int readIntProperty (const juce::ValueTree& tree, const juce::Identifier& id, int defaultValue, int lo, int hi)
{
    const auto* property = tree.getPropertyPointer (id);
    if (property == nullptr)
        return defaultValue;
    const auto value = static_cast<double> (*property);
    if (! std::isfinite (value))
        return defaultValue;
    // Clamped as a double before the cast, because casting an out-of-range double to int is
    // undefined: 1e12 with a hi of 15 gives 15. Fractions are cut off, so 2.9 gives 2.
    return (int) juce::jlimit ((double) lo, (double) hi, value);
}

// Non-finite parameter values become the parameter's default before JUCE applies them.
void sanitiseParameterState (juce::ValueTree& parameterState, juce::AudioProcessorValueTreeState& valueTreeState)
{
    static const juce::Identifier idId ("id"), valueId ("value");

    // child is a handle to shared data, so this edits the caller's tree; readState therefore
    // passes a copy. A bad value under an unknown id is removed, as there is no default to put in
    // its place.
    for (auto child : parameterState)
    {
        const auto* value = child.getPropertyPointer (valueId);
        if (value == nullptr || std::isfinite (static_cast<double> (*value)))
            continue;
        if (auto* parameter = valueTreeState.getParameter (child[idId].toString()))
            child.setProperty (valueId, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else
            child.removeProperty (valueId, nullptr);
    }
}

// JUCE applies a restored value v as convertFrom0to1 (convertTo0to1 (v)), which moves values of
// skewed ranges by a few ulps, so a restored state would not save as it was loaded. Where the
// applied value is only that far off, the value the processor reads becomes v itself; anything
// further off was clamped or snapped on purpose and stays as applied. Only the atomic values
// change here: JUCE's tree keeps the applied value (it is written only under the tree's own lock,
// on JUCE's timer), and writeState saves the values the processor reads.
void keepRestoredValuesExact (const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& valueTreeState)
{
    static const juce::Identifier idId ("id"), valueId ("value");

    for (const auto& child : restored)
    {
        const auto id = child[idId].toString();
        const auto* property = child.getPropertyPointer (valueId);
        auto* parameter = valueTreeState.getParameter (id);
        auto* raw = valueTreeState.getRawParameterValue (id);
        if (property == nullptr || parameter == nullptr || raw == nullptr)
            continue;
        const auto value = (float) static_cast<double> (*property);
        const auto& range = parameter->getNormalisableRange();
        auto applied = raw->load();
        if (! std::isfinite (value) || value < range.start || value > range.end || value == applied
            || std::abs (value - applied) > 1.0e-5f * (range.end - range.start))
            continue;
        // A move made meanwhile on another thread is newer than the restore: it stays.
        raw->compare_exchange_strong (applied, value);
    }
}

// The parameter state as the processor plays it: JUCE's tree may hold a restored value moved by a
// rounding step where the processor reads the exact one (see keepRestoredValuesExact).
juce::ValueTree playedParameterState (juce::AudioProcessorValueTreeState& valueTreeState)
{
    static const juce::Identifier idId ("id"), valueId ("value");

    auto parameters = valueTreeState.copyState();
    for (auto child : parameters)
    {
        const auto* property = child.getPropertyPointer (valueId);
        const auto* raw = valueTreeState.getRawParameterValue (child[idId].toString());
        if (property != nullptr && raw != nullptr && (float) static_cast<double> (*property) != raw->load())
            child.setProperty (valueId, raw->load(), nullptr);
    }
    return parameters;
}
} // namespace

juce::ValueTree TorvinDrumsProcessor::writeState()
{
    const juce::ScopedLock state (stateLock);

    storeCurrentKit();

    juce::ValueTree tree (stateType);
    tree.setProperty (versionId, kStateVersion, nullptr);
    tree.appendChild (playedParameterState (valueTreeState), nullptr);

    // Copied under the lock, serialised after it: the render waits only for the copy.
    auto copy = std::make_unique<bx::Project>();
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        *copy = *project;
    }
    juce::MemoryOutputStream document (256);
    bx::writeProject (*copy, document);
    copy.reset();
    tree.setProperty (projectId, document.getMemoryBlock(), nullptr);

    const int queued = engine.queuedPattern.load();
    tree.setProperty (curKitId, currentKit.load(), nullptr);
    tree.setProperty (kitYId, engine.kitY.load(), nullptr);
    tree.setProperty (curPatternId, queued >= 0 ? queued : engine.currentPattern.load(), nullptr);
    tree.setProperty (curSongId, engine.currentSong.load(), nullptr);
    tree.setProperty (songModeId, engine.songMode.load(), nullptr);
    tree.setProperty (selTrackId, engine.selectedTrack.load(), nullptr);

    // A slot whose file was missing at the load is written back as the load named it.
    juce::ValueTree pool (poolType);
    for (int slot = 0; slot < bx::kPoolSlots; ++slot)
    {
        const auto& sample = samplePool[(size_t) slot];
        const auto& missing = missingSamples[(size_t) slot];
        if (sample != nullptr || ! missing.isEmpty())
        {
            juce::ValueTree entry (sampleType);
            entry.setProperty (slotId, slot, nullptr);
            entry.setProperty (pathId, sample != nullptr ? sample->path : missing.path, nullptr);
            entry.setProperty (nameId, sample != nullptr ? sample->name : missing.name, nullptr);
            pool.appendChild (entry, nullptr);
        }
    }
    tree.appendChild (pool, nullptr);
    return tree;
}

void TorvinDrumsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto tree = writeState();
    // false replaces what destData held instead of appending. The stream trims the block to its
    // final size when it is destroyed at the end of the function.
    juce::MemoryOutputStream out (destData, false);
    tree.writeToStream (out);
}

void TorvinDrumsProcessor::setStateInformation (const void* data, int sizeInBytes) { applyState (data, sizeInBytes); }

bool TorvinDrumsProcessor::applyState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || (size_t) sizeInBytes > kMaxStateBytes)
        return false;
    return readState (bx::readBoundedValueTree (data, (size_t) sizeInBytes));
}

bool TorvinDrumsProcessor::readState (const juce::ValueTree& tree)
{
    if (! tree.hasType (stateType))
        return false;

    // Everything that can refuse the state is checked before anything changes.
    const auto* version = tree.getPropertyPointer (versionId);
    if (version == nullptr || ! (version->isInt() || version->isInt64()) || static_cast<juce::int64> (*version) != kStateVersion)
        return false;

    const auto* document = tree.getPropertyPointer (projectId);
    if (document == nullptr || document->getBinaryData() == nullptr)
        return false;

    auto scratch = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*scratch);
    {
        juce::MemoryInputStream in (*document->getBinaryData(), false);
        if (! bx::readProject (*scratch, in))
            return false;
    }

    const juce::ScopedLock state (stateLock);

    engine.lockRecordHoldoff.store (16);

    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        *project = *scratch;
    }
    scratch.reset();

    currentKit.store (readIntProperty (tree, curKitId, 0, 0, bx::kNumKits - 1));
    engine.kitY.store (readIntProperty (tree, kitYId, 1, 0, bx::kNumKits - 1));
    engine.currentPattern.store (readIntProperty (tree, curPatternId, 0, 0, bx::kNumPatterns - 1));
    engine.queuedPattern.store (-1);
    engine.currentSong.store (readIntProperty (tree, curSongId, 0, 0, bx::kNumSongs - 1));
    engine.songMode.store (static_cast<bool> (tree.getProperty (songModeId, false)));
    engine.selectedTrack.store (readIntProperty (tree, selTrackId, 0, 0, bx::kNumTracks - 1));

    const auto parameterState = tree.getChildWithName (valueTreeState.state.getType());
    if (parameterState.isValid())
    {
        auto copy = parameterState.createCopy();
        sanitiseParameterState (copy, valueTreeState);
        valueTreeState.replaceState (copy);
        keepRestoredValuesExact (parameterState, valueTreeState);
    }

    const auto pool = tree.getChildWithName (poolType);
    if (pool.isValid())
    {
        bool named[bx::kPoolSlots] {};
        juce::StringArray notLoaded;
        for (const auto& entry : pool)
        {
            const int slot = readIntProperty (entry, slotId, -1, -1, bx::kPoolSlots);
            if (slot < 0 || slot >= bx::kPoolSlots)
                continue;
            named[slot] = true;

            // A sample without a file (an empty path) is no proof the slot holds the state's sample.
            const auto path = entry[pathId].toString();
            const auto& present = samplePool[(size_t) slot];
            if ((present != nullptr && path.isNotEmpty() && present->path == path) || loadPoolEntry (slot, path))
                continue;

            // Never another project's sample: the slot plays nothing and keeps this reference
            // for the next save.
            auto name = entry[nameId].toString();
            if (name.isEmpty())
                name = fileNameOf (path).upToLastOccurrenceOf (".", false, false);
            notLoaded.add ((path.startsWith (factoryPrefix) || path.isEmpty() ? name : fileNameOf (path)) + " into slot "
                           + juce::String (slot + 1));
            markPoolSampleMissing (slot, { path, name });
        }
        // The built-in slots 0 to 2 keep their samples; no slot keeps another project's reference.
        for (int slot = 0; slot < bx::kPoolSlots; ++slot)
            if (! named[slot] && ((slot >= 3 && samplePool[(size_t) slot] != nullptr) || ! missingSamples[(size_t) slot].isEmpty()))
                setPoolSlot (slot, {});

        if (notLoaded.size() == 1)
            postStatus ("Couldn't load " + notLoaded[0] + ": the file is missing or unreadable.");
        else if (notLoaded.size() > 1)
            postStatus ("Couldn't load " + juce::String (notLoaded.size()) + " samples, the first " + notLoaded[0]
                        + ": the files are missing or unreadable.");
    }

    ++stateGeneration;
    return true;
}

bool TorvinDrumsProcessor::loadPoolEntry (int slot, const juce::String& path)
{
    // Built-in samples are never read from disk; their own slot renders them again.
    if (path.startsWith (factoryPrefix))
        return path == factoryPrefix + juce::String (slot) && restoreFactorySample (slot);
    if (! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    int used = -1;
    return file.existsAsFile() && importSample (file, used, slot).isEmpty();
}

bool TorvinDrumsProcessor::loadProjectFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > (juce::int64) kMaxStateBytes)
        return false;

    juce::MemoryBlock data;
    // The size is tested again because the file may have grown since the first test.
    if (! file.loadFileAsData (data) || data.getSize() > kMaxStateBytes)
        return false;

    return readState (bx::readBoundedValueTree (data.getData(), data.getSize()));
}

bool TorvinDrumsProcessor::saveProjectFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
    juce::MemoryBlock data;
    getStateInformation (data);
    return file.replaceWithData (data.getData(), data.getSize());
}

void TorvinDrumsProcessor::newProject()
{
    const juce::ScopedLock state (stateLock);

    auto fresh = std::make_unique<bx::Project>();
    bx::setProjectDefaults (*fresh);
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        *project = *fresh;
    }

    currentKit.store (0);
    engine.kitY.store (1);
    engine.currentPattern.store (0);
    engine.queuedPattern.store (-1);
    engine.currentSong.store (0);
    engine.songMode.store (false);

    applyKit (&fresh->kits[0].values[0][0]);
    fresh.reset();

    for (int g = 0; g < bx::kNumGlobalParams; ++g)
        globalParameter (g).setValueNotifyingHost (globalParameter (g).getDefaultValue());

    ++stateGeneration;
}
