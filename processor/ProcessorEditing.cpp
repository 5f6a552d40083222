// The editing interface that the editor, the controller links and the recorder call: songs and
// the chain, patterns and track sequences, kits, and parameter changes sent to the host as
// gestures.

#include "processor/TorvinDrumsProcessor.h"

#include "model/BeatGenerator.h"
#include "model/FactoryKits.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "model/ProjectDocument.h"

#include <cmath>
#include <cstring>

namespace
{
// A plain value set on one parameter inside one change gesture; a change below 1e-7
// (normalised) sends nothing.
void setWithGesture (juce::RangedAudioParameter& parameter, float value)
{
    // NaN would get past the comparison below, since NaN is never less than the threshold, and
    // would be sent to the host.
    if (! std::isfinite (value))
        return;
    // Both sides are compared normalised because getValue reports 0..1, whatever the parameter's
    // own range.
    const float normalised = parameter.convertTo0to1 (value);
    if (std::abs (normalised - parameter.getValue()) < 0.0000001f)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
} // namespace

void TorvinDrumsProcessor::togglePlay()
{
    const bool wasOn = engine.playRequested.load();
    // exchange returns the state before the flip, so the voices are stopped when play is switched
    // off and left alone when it is switched on.
    if (engine.playRequested.exchange (! wasOn))
        engine.stopAllVoicesRequest.store (true);
}

// Returns a copy that is complete before the lock is released, so the caller can read it at
// leisure while the project changes.
bx::Song TorvinDrumsProcessor::getSong (int song)
{
    const int index = juce::jlimit (0, bx::kNumSongs - 1, song);
    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    return project->songs[index];
}

juce::Array<int> TorvinDrumsProcessor::getChain()
{
    // Copied to the stack first, because filling a juce::Array allocates memory and that should
    // not happen while others spin on the lock.
    uint8_t chain[bx::kMaxSongSlots];
    int length = 0;
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        // The stored length is capped at the size of the local buffer, which keeps the loop below
        // inside it.
        length = std::min ((int) project->chainLength, bx::kMaxSongSlots);
        std::memcpy (chain, project->chain, sizeof (chain));
    }
    juce::Array<int> result;
    for (int i = 0; i < length; ++i)
        result.add (chain[i]);
    return result;
}

// Entries beyond kMaxSongSlots are dropped and pattern numbers are limited to existing patterns.
// An empty array gives a chain of length 0.
void TorvinDrumsProcessor::setChain (const juce::Array<int>& entries)
{
    const int length = std::min (entries.size(), bx::kMaxSongSlots);
    uint8_t chain[bx::kMaxSongSlots] {};
    for (int i = 0; i < length; ++i)
        chain[i] = (uint8_t) juce::jlimit (0, bx::kNumPatterns - 1, entries.getUnchecked (i));

    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    // Only the first length slots are rewritten. Later ones keep their old bytes, which getChain
    // does not report because it stops at chainLength.
    project->chainLength = (uint8_t) length;
    std::memcpy (project->chain, chain, (size_t) length);
}

// Builds the beat in a pattern of its own and takes the lock just to copy it in, so a long
// generation holds nobody up. The pattern index is used unchecked here and in the copy and paste
// methods: callers must pass 0..kNumPatterns - 1.
void TorvinDrumsProcessor::generatePattern (int pattern, int genre, float complexity)
{
    int roles[bx::kNumTracks];
    // The beat is written for the instruments the tracks use at this moment, so the same genre can
    // come out differently after a model change.
    for (int t = 0; t < bx::kNumTracks; ++t)
        roles[t] = bx::instrumentModel (trackModel (t)).roleIndex();

    auto fresh = std::make_unique<bx::Pattern>();

    static juce::Random random;
    const auto seed = (uint32_t) random.nextInt();

    bx::generateBeat (*fresh, roles, genre, complexity, seed);

    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    project->patterns[pattern] = *fresh;
}

void TorvinDrumsProcessor::copyPattern (int pattern)
{
    // Allocated before the lock is taken; the old clipboard is likewise replaced and freed after
    // it is released.
    auto copy = std::make_unique<bx::Pattern>();
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        *copy = project->patterns[pattern];
    }
    patternClipboard = std::move (copy);
}

// Does nothing until a pattern has been copied. The clipboard is kept, so one copy can be pasted
// many times.
void TorvinDrumsProcessor::pastePattern (int pattern)
{
    if (patternClipboard == nullptr)
        return;
    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    project->patterns[pattern] = *patternClipboard;
}

// Track sequences have their own clipboard, so copying a track does not displace a copied pattern.
// The copy may be pasted to a different track or pattern.
void TorvinDrumsProcessor::copyTrack (int pattern, int track)
{
    auto copy = std::make_unique<bx::TrackSeq>();
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        *copy = project->patterns[pattern].tracks[track];
    }
    trackClipboard = std::move (copy);
}

void TorvinDrumsProcessor::pasteTrack (int pattern, int track)
{
    if (trackClipboard == nullptr)
        return;
    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    project->patterns[pattern].tracks[track] = *trackClipboard;
}

// Returns true when the change was only queued because the engine is playing, false when it took
// effect at once. Numbers out of range go to the nearest pattern.
bool TorvinDrumsProcessor::selectPattern (int pattern)
{
    const int index = juce::jlimit (0, bx::kNumPatterns - 1, pattern);
    const bool playing = engine.isPlaying.load();
    if (playing)
    {
        engine.queuedPattern.store (index);
    }
    else
    {
        engine.currentPattern.store (index);
        // -1 stands for no pattern queued; without it a request left from playing would outlive
        // this direct choice.
        engine.queuedPattern.store (-1);
    }
    return playing;
}

juce::String TorvinDrumsProcessor::getKitName (int kit) const
{
    return bx::kitNameText (project->kits[juce::jlimit (0, bx::kNumKits - 1, kit)]);
}

void TorvinDrumsProcessor::setKitName (int kit, const juce::String& name)
{
    // The name is prepared in a scratch kit outside the lock, then only its bytes are copied,
    // leaving the kit's values as they are.
    bx::Kit named;
    bx::writeKitName (named, name.toRawUTF8());
    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    std::memcpy (project->kits[juce::jlimit (0, bx::kNumKits - 1, kit)].name, named.name, sizeof (named.name));
}

// Edits to the current kit live in the parameters, and its entry in the project lags behind until
// this runs. Code that reads or leaves the current kit has to call it first.
void TorvinDrumsProcessor::storeCurrentKit()
{
    const int kit = juce::jlimit (0, bx::kNumKits - 1, currentKit.load());
    // Starts from the stored kit so that its name survives; only the values are replaced.
    bx::Kit copy = project->kits[kit];
    for (int t = 0; t < bx::kNumTracks; ++t)
        for (int p = 0; p < bx::kNumTrackParams; ++p)
            copy.values[t][p] = trackValue (t, p);

    const juce::SpinLock::ScopedLockType lock (engine.modelLock);
    project->kits[kit] = copy;
}

// Expects kNumTrackValues plain values, track by track, in the same order as the first entries of
// params; the callers pass the start of a kit's values table.
void TorvinDrumsProcessor::applyKit (const float* values)
{
    // Keeps a kit change from being recorded as step locks, as in announceNextKnob.
    engine.lockRecordHoldoff.store (8);
    for (int i = 0; i < kNumTrackValues; ++i)
    {
        // A value that is not finite is skipped, and that parameter keeps its present setting.
        if (! std::isfinite (values[i]))
            continue;
        auto& parameter = *params[(size_t) i];
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (values[i]));
    }
}

void TorvinDrumsProcessor::selectKit (int kit)
{
    const int index = juce::jlimit (0, bx::kNumKits - 1, kit);
    if (index == currentKit.load())
        return;
    // Must come before currentKit changes, as storeCurrentKit writes to the kit that currentKit
    // names: the other way round, the old kit's sound would overwrite the new kit.
    storeCurrentKit();
    currentKit.store (index);
    applyKit (&project->kits[index].values[0][0]);
}

void TorvinDrumsProcessor::copyKit (int kit)
{
    // The project's entry for the current kit may be out of date, so the live values are stored
    // before it is copied.
    if (kit == currentKit.load())
        storeCurrentKit();
    kitClipboard = std::make_unique<bx::Kit> (project->kits[kit]);
}

void TorvinDrumsProcessor::pasteKit (int kit)
{
    if (kitClipboard == nullptr)
        return;
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        project->kits[kit] = *kitClipboard;
    }
    // Without this the parameters would still hold the old sound, and the next storeCurrentKit
    // would write it over the pasted kit.
    if (kit == currentKit.load())
        applyKit (&kitClipboard->values[0][0]);
}

void TorvinDrumsProcessor::initKit()
{
    const int kit = juce::jlimit (0, bx::kNumKits - 1, currentKit.load());
    bx::Kit fresh;
    bx::makeFactoryKit (fresh, kit + 1000);
    {
        const juce::SpinLock::ScopedLockType lock (engine.modelLock);
        project->kits[kit] = fresh;
    }
    // Applied from the local copy after the lock is released, since notifying the host runs
    // listeners that may want the same lock.
    applyKit (&fresh.values[0][0]);
}

// Changes a track's model and resets its three macros to that model's defaults, as the old
// positions were set for another model.
void TorvinDrumsProcessor::setTrackModel (int track, int model)
{
    const int m = juce::jlimit (0, bx::kNumInstrumentModels - 1, model);
    const auto& record = bx::instrumentModel (m);

    engine.lockRecordHoldoff.store (4);
    setTrackParameter (track, bx::TrackParam::inst, (float) m);
    setTrackParameter (track, bx::TrackParam::a, record.macros[0].defaultValue);
    setTrackParameter (track, bx::TrackParam::b, record.macros[1].defaultValue);
    setTrackParameter (track, bx::TrackParam::c, record.macros[2].defaultValue);

    // A sample model needs a filled pool slot. The chosen slot is kept when it holds a sample;
    // otherwise the model's mode picks the fallback, slot 0 above 0.5 and slot 1 at or below it.
    if (record.family == bx::ModelFamily::Sample)
    {
        const int slot = (int) std::nearbyint (trackValue (track, bx::TrackParam::sample));
        if (poolSample (juce::jlimit (0, bx::kPoolSlots - 1, slot)) == nullptr)
            setTrackParameter (track, bx::TrackParam::sample, record.params[bx::SampleParam::mode] > 0.5f ? 0.0f : 1.0f);
    }
}

// Takes the value in the parameter's own units, not 0..1, and sends nothing when it is already
// set. The indices are not checked here, so callers limit them first.
void TorvinDrumsProcessor::setTrackParameter (int track, int parameter, float value)
{
    setWithGesture (trackParameter (track, parameter), value);
}

void TorvinDrumsProcessor::setGlobalParameter (int index, float value)
{
    setWithGesture (globalParameter (index), value);
}
