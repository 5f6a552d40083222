// The processor's side of the controller links: the links file, learning, applying a link to a
// knob or button, draining the engine's controller queue and announcing knobs to the host. The
// map, its text and the names are in ControllerLinks.cpp.

#include "processor/TorvinDrumsProcessor.h"

#include "model/Params.h"
#include "processor/DataFolder.h"

#include <algorithm>
#include <cmath>

// Ties the shared map to the engine, the disk and the merge. The engine keeps the pointer from
// data(), so controllerMap must stay in place while the engine runs, and later links reach it
// without another hand-over. linksInFile is the baseline that writeControllerLinks compares with
// to find what this instance has changed.
void TorvinDrumsProcessor::openControllerLinks()
{
    engine.controllerMap = controllerMap.data();

    // Only the path: the data folder is made when the links are first written.
    const auto folder = bx::userDataFolder();
    controllerFile = folder == juce::File() ? juce::File() : folder.getChildFile ("Controller.txt");
    // The result can be ignored: when the file is missing or refused the map is left untouched,
    // and the baseline below is taken from whatever the map then holds.
    loadControllerFile (controllerMap, controllerFile);
    for (int i = 0; i < ControllerMap::kSize; ++i)
        linksInFile[(size_t) i] = controllerMap.targets[i].load();
}

void TorvinDrumsProcessor::saveControllerMap()
{
    writeControllerLinks (false);
}

// A three-way merge of linksInFile (the last known state), controllerMap (this instance) and
// merged (the file now). Say this instance has just linked CC 74 to a target that another instance
// has meanwhile saved under CC 20: only slot 74 counts as changed, so slot 20 is cleared in
// merged, slot 74 is set, and the other instance's remaining links survive. With wholeMap the
// merge is skipped and this map replaces the file. With no file path there is nothing to save,
// which counts as success.
bool TorvinDrumsProcessor::writeControllerLinks (bool wholeMap)
{
    if (controllerFile == juce::File())
        return true;

    // Every open instance shares the one file: what it holds now (the defaults when it is gone),
    // with this instance's changes on top. One that cannot be read is replaced by this map.
    ControllerMap merged;
    // The order of the tests matters: for a missing file loadControllerFile is not called, so
    // merged keeps the defaults from its constructor and the merge still runs.
    if (! wholeMap && (! controllerFile.existsAsFile() || loadControllerFile (merged, controllerFile)))
    {
        // All flags are worked out before merged is touched, because the clearing loop below asks
        // about slots that the outer loop has not reached yet. Changed slots are exempt from that
        // clearing, as their own turn sets them.
        bool changed[ControllerMap::kSize] {};
        for (int i = 0; i < ControllerMap::kSize; ++i)
            changed[i] = controllerMap.targets[i].load() != linksInFile[(size_t) i];
        for (int i = 0; i < ControllerMap::kSize; ++i)
        {
            if (! changed[i])
                continue;
            const int target = controllerMap.targets[i].load();
            // A target has one source, across instances too.
            for (int j = 0; j < ControllerMap::kSize; ++j)
                if (target != ControllerTarget::none && ! changed[j] && merged.targets[j].load() == target)
                    merged.targets[j].store (ControllerTarget::none);
            // A link removed here arrives as none: it clears nothing else, but still overwrites
            // the link that the file held in this slot.
            merged.targets[i].store (target);
        }
        // Takes the links of other instances into the live map as well, one atomic at a time,
        // since a ControllerMap cannot be copied.
        for (int i = 0; i < ControllerMap::kSize; ++i)
            controllerMap.targets[i].store (merged.targets[i].load());
    }
    for (int i = 0; i < ControllerMap::kSize; ++i)
        linksInFile[(size_t) i] = controllerMap.targets[i].load();

    // Written beside the file, then moved over it: another instance never reads half a file.
    const bool written = bx::createDataFolder (controllerFile.getParentDirectory())
                         && controllerFile.replaceWithText (controllerMapText (controllerMap), false, false, "\r\n");
    // A failed write does not undo anything in controllerMap: the links go on working in this
    // instance, and the user is told.
    if (! written)
        postStatus ("The controller links could not be saved to " + controllerFile.getFullPathName() + ".");
    return written;
}

// Starts a new learning pass and drops any that is under way. Targets are learned in the order of
// the array, one control each, by handleControllerEvent. learnPending tells the engine whether a
// pass is open, so an empty array ends learning, which is how cancelLearning works.
void TorvinDrumsProcessor::startLearning (juce::Array<int> targets)
{
    learnQueue = std::move (targets);
    learnUsedControls.clear();
    engine.learnPending.store (! learnQueue.isEmpty());
}

void TorvinDrumsProcessor::cancelLearning()
{
    startLearning ({});
}

bool TorvinDrumsProcessor::resetControllerLinks()
{
    // An open pass has to end first, or the next control moved would be linked on top of the fresh
    // defaults.
    cancelLearning();
    controllerMap.setDefaults();
    // Every link is forgotten, also those another instance wrote.
    return writeControllerLinks (true);
}

void TorvinDrumsProcessor::unlinkControllerTarget (int target)
{
    // The slots cleared here now differ from linksInFile, so the merge in saveControllerMap clears
    // them in the file too.
    controllerMap.unlink (target);
    saveControllerMap();
}

// Handles one controller or note in one of two ways: with an empty learnQueue it drives the linked
// target, otherwise it becomes the source of the first target in the queue. An event used for
// learning is not applied as well.
void TorvinDrumsProcessor::handleControllerEvent (bool isNote, int number, int value)
{
    // The number indexes tables of 128 entries, so it is limited before any lookup.
    number = juce::jlimit (0, 127, number);
    value = juce::jlimit (0, 127, value);

    if (learnQueue.isEmpty())
    {
        const int target = (isNote ? controllerMap.noteTargets : controllerMap.ccTargets)[number].load();
        if (target != ControllerTarget::none)
            applyControllerLink (target, isNote, value);
        return;
    }

    const int target = learnQueue.getFirst();
    // Same numbering as the slots of ControllerMap: controllers are 0..127 and notes 128..255.
    // Note 60 becomes 188, so it is not mistaken for CC 60 in learnUsedControls.
    const int source = (isNote ? 128 : 0) + number;

    // One control links at most once per learning pass.
    if (learnUsedControls.contains (source))
        return;

    // A knob needs a controller, as a note has no position to follow; a button takes either.
    // Ignoring a controller's 0 keeps a button that was already held when the pass began from
    // being linked by letting go of it.
    if (! ControllerTarget::isKnob (target))
    {
        // The release of a button.
        if (! isNote && value == 0)
            return;
    }
    else if (isNote)
    {
        // The target stays at the head of the queue and the note is not marked as used, so the
        // user can simply try again.
        showStatus ("That was a pad or key. Move a knob or fader for " + controllerTargetName (target) + ".");
        return;
    }

    // A target has at most one source.
    controllerMap.unlink (target);
    (isNote ? controllerMap.noteTargets : controllerMap.ccTargets)[number].store (target);
    // One turn of a knob sends a run of values. Marking the source makes the rest of that run
    // return early; otherwise a single turn would link itself to one queued target after another.
    learnUsedControls.add (source);
    learnQueue.remove (0);
    // Saved after each link and not at the end of the pass, so cancelling halfway keeps the links
    // already made.
    saveControllerMap();

    auto message = "Linked " + controllerSourceName (source) + " to " + controllerTargetName (target) + ".";
    if (learnQueue.isEmpty())
    {
        engine.learnPending.store (false);
        learnUsedControls.clear();
    }
    else
    {
        message << "  Next: " << controllerTargetName (learnQueue.getFirst()) << ".";
    }
    showStatus (message);
}

// Finds the kind of target from the range its id lies in. Knob ranges come first because they
// follow every value; what comes after the press test acts once per press.
void TorvinDrumsProcessor::applyControllerLink (int target, bool isNote, int value)
{
    using namespace ControllerTarget;
    // Limited because it is used as a track index below and as the starting point for the previous
    // and next track.
    const int d = juce::jlimit (0, bx::kNumTracks - 1, engine.selectedTrack.load());
    const float x = (float) juce::jlimit (0, 127, value) / 127.0f;

    if (target >= selectedTrackParamBase && target < selectedTrackParamBase + bx::kNumTrackParams)
    {
        applyControllerToTrackParameter (d, target - selectedTrackParamBase, x);
        return;
    }
    if (target >= trackParamBase && target < trackParamBase + 100 * bx::kNumTracks)
    {
        // Each track has a block of 100 ids: an offset of 203 is track index 2, parameter index 3.
        // Remainders from kNumTrackParams up belong to no parameter and do nothing.
        const int t = (target - trackParamBase) / 100;
        const int p = (target - trackParamBase) % 100;
        if (p < bx::kNumTrackParams)
            applyControllerToTrackParameter (t, p, x);
        return;
    }
    if (target >= globalParamBase && target < globalParamBase + bx::kNumGlobalParams)
    {
        const int g = target - globalParamBase;
        // The position is turned into the parameter's own units, since setGlobalParameter expects
        // a plain value and normalises it again.
        setGlobalParameter (g, globalParameter (g).convertFrom0to1 (x));
        return;
    }

    // Buttons act on a press: a controller above 63, a note at any velocity.
    if (! isNote && value <= 63)
        return;

    if (target >= playTrackBase && target < playTrackBase + bx::kNumTracks)
    {
        // One bit per track, track index 3 being the value 8. Or-ing it in keeps presses on other
        // tracks that are still waiting in the same word.
        engine.padTriggerBits.fetch_or (1 << (target - playTrackBase));
    }
    else if (target >= selectTrackBase && target < selectTrackBase + bx::kNumTracks)
    {
        engine.selectedTrack.store (target - selectTrackBase);
    }
    else if (target >= muteTrackBase && target < muteTrackBase + bx::kNumTracks)
    {
        // Relies on the mute parameters being numbered one after another from mute1, in track
        // order.
        const int g = bx::GlobalParam::mute1 + (target - muteTrackBase);
        const bool muted = globalValue (g) > 0.5f;
        setGlobalParameter (g, muted ? 0.0f : 1.0f);
    }
    else if (target == play)
    {
        togglePlay();
    }
    else if (target == rec)
    {
        engine.recordEnabled.store (! engine.recordEnabled.load());
    }
    else if (target == fill)
    {
        engine.fillRequest.store (1);
    }
    else if (target == previousTrack)
    {
        // Stops at the first track and does not wrap round; the next track and the pattern steps
        // stop at their ends in the same way.
        engine.selectedTrack.store (std::max (d - 1, 0));
    }
    else if (target == nextTrack)
    {
        engine.selectedTrack.store (std::min (d + 1, bx::kNumTracks - 1));
    }
    else if (target == previousPattern)
    {
        selectPattern (std::max (engine.currentPattern.load() - 1, 0));
    }
    else if (target == nextPattern)
    {
        selectPattern (std::min (engine.currentPattern.load() + 1, bx::kNumPatterns - 1));
    }
}

void TorvinDrumsProcessor::applyControllerToTrackParameter (int track, int parameter, float normalised)
{
    if (track < 0 || track >= bx::kNumTracks || parameter < 0 || parameter >= bx::kNumTrackParams
        || ! std::isfinite (normalised))
        return;

    // convertFrom0to1 limits to 0..1 and snaps to a legal value.
    const float plain = trackParameter (track, parameter).convertFrom0to1 (normalised);
    // A model change has to go through setTrackModel, which also loads the new model's macro
    // defaults; setting the parameter alone would leave the old model's macro values. The plain
    // value is a float, so it is rounded to the nearest index.
    if (parameter == bx::TrackParam::inst)
        setTrackModel (track, (int) std::nearbyint (plain));
    else
        setTrackParameter (track, parameter, plain);
}

// Empties the engine's queue in batches of up to 64 events, looping until nothing is ready, so
// events that arrive meanwhile are taken too. The fifo allows a single reader, so calls must not
// overlap.
void TorvinDrumsProcessor::drainControllerFifo()
{
    constexpr int kBatch = 64;
    bx::ControlEvent batch[kBatch];
    auto& fifo = engine.controlFifo;

    for (;;)
    {
        const int ready = std::min (fifo.getNumReady(), kBatch);
        if (ready <= 0)
            break;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        // The ready events may wrap round the end of the ring and then come as two runs. In a ring
        // of 256, ten events from slot 250 are six at 250..255 and four at 0..3; the copies join
        // them in order.
        fifo.prepareToRead (ready, start1, size1, start2, size2);
        std::copy (engine.controlEvents + start1, engine.controlEvents + start1 + size1, batch);
        std::copy (engine.controlEvents + start2, engine.controlEvents + start2 + size2, batch + size1);
        // The slots are given back before the events are handled: handling may write the links
        // file while learning, and the writer can use the space in the meantime.
        fifo.finishedRead (size1 + size2);

        for (int i = 0; i < size1 + size2; ++i)
            handleControllerEvent (batch[i].isNote != 0, batch[i].number, batch[i].value);
    }
}

// Only fills the list, starting afresh if one was in progress; announceNextKnob sends it one
// parameter per call. With eight tracks that is 8 x 8 track knobs, 8 global knobs and 8 mutes, the
// 80 named in its closing message, so a change to these tables changes that number.
void TorvinDrumsProcessor::sendKnobsToHost()
{
    using namespace bx;
    knobsToSend.clear();

    static constexpr int trackKnobs[] = { TrackParam::a, TrackParam::b, TrackParam::c, TrackParam::pitch,
                                          TrackParam::decay, TrackParam::fx1, TrackParam::fx2, TrackParam::vol };
    static constexpr int globalKnobs[] = { GlobalParam::xy, GlobalParam::master, GlobalParam::tempo,
                                           GlobalParam::swing, GlobalParam::fillamt, GlobalParam::prob,
                                           GlobalParam::fx1ret, GlobalParam::fx2ret };

    for (int t = 0; t < kNumTracks; ++t)
        for (const int p : trackKnobs)
            knobsToSend.add (&trackParameter (t, p));
    for (const int g : globalKnobs)
        knobsToSend.add (&globalParameter (g));
    for (int g = GlobalParam::mute1; g <= GlobalParam::mute8; ++g)
        knobsToSend.add (&globalParameter (g));
}

// Must be called repeatedly until the list is empty. The early return keeps the closing message to
// one showing, on the call that sends the last knob.
void TorvinDrumsProcessor::announceNextKnob()
{
    if (knobsToSend.isEmpty())
        return;

    auto* parameter = knobsToSend.removeAndReturn (0);
    if (parameter != nullptr)
    {
        // The nudge is the host's cue; it must not be recorded as step locks.
        engine.lockRecordHoldoff.store (8);
        // The nudge goes towards the middle so that it stays within 0..1: 0 goes to 0.002 and 1 to
        // 0.998. The old value follows inside the same gesture, so the knob ends where it was.
        const float v = parameter->getValue();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (v < 0.5f ? v + 0.002f : v - 0.002f);
        parameter->setValueNotifyingHost (v);
        parameter->endChangeGesture();
    }

    if (knobsToSend.isEmpty())
        showStatus ("Sent 80 knobs to the host. In Live: right-click the plug-in's title bar > Save as Default Configuration.");
}
