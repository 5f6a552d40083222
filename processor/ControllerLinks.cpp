/*
 * Connects MIDI notes and controllers to the plug-in's knobs and buttons, and keeps those links in
 * a text file. Events queued by the engine are drained in batches and go one by one to
 * handleControllerEvent, which either uses them to learn the next waiting target or looks up their
 * link and applies it. The link table and the engine's request flags are atomics, while the
 * learning queue is plain data without a lock. openControllerLinks has to run before links can be
 * saved, since it sets the file path. A separate pair of methods lists the main knobs and then
 * moves them one per call, so that the host notices them.
 */
#include "processor/ControllerLinks.h"

#include "model/Params.h"
#include "processor/DataFolder.h"
#include "processor/TorvinDrumsProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The map ---------------------------------------------------------------------------------------

ControllerMap::ControllerMap() noexcept
{
    setDefaults();
}

// Entries are cleared one at a time, so a thread reading the map meanwhile can see it partly
// cleared.
void ControllerMap::clear() noexcept
{
    for (auto& entry : targets)
        entry.store (ControllerTarget::none);
}

void ControllerMap::setDefaults() noexcept
{
    // Without this, older links would remain beside the defaults. Afterwards notes 36..43 play
    // tracks 0..7 and nothing else is linked.
    clear();
    for (int t = 0; t < 8; ++t)
        noteTargets[36 + t].store (ControllerTarget::playTrack (t));
}

// Searches the whole table instead of stopping at the first match, because a links file may give
// several controls the same target.
void ControllerMap::unlink (int target) noexcept
{
    for (auto& entry : targets)
        if (entry.load() == target)
            entry.store (ControllerTarget::none);
}

// The links file --------------------------------------------------------------------------------

namespace
{
// A decimal integer the way the links file has always been read: leading white space and a
// minus sign allowed, reading stops at the first non-digit, no digits give 0. Saturates instead
// of wrapping, so a huge number stays out of range rather than landing on a valid one.
long long readDecimal (const char* begin, const char* end) noexcept
{
    const char* s = begin;
    while (s < end && (*s == ' ' || (*s >= '\t' && *s <= '\r')))
        ++s;
    // Only a minus is recognised; a plus sign is a non-digit and gives 0.
    const bool negative = s < end && *s == '-';
    if (negative)
        ++s;
    // The limit is that of int but the arithmetic is in long long, so value * 10 + 9 cannot
    // overflow before std::min cuts it back. "12x" reads as 12, and 99999999999 as 2147483647.
    constexpr long long limit = std::numeric_limits<int>::max();
    long long value = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s)
        value = std::min (limit, value * 10 + (*s - '0'));
    return negative ? -value : value;
}

// The lengths are compared first, so memcmp never reads past the token. The match is exact and
// case-sensitive: "c", "ccx" and "CC" are not "cc".
bool tokenIs (const char* begin, const char* end, const char* word) noexcept
{
    const auto length = (size_t) (end - begin);
    return std::strlen (word) == length && std::memcmp (begin, word, length) == 0;
}

// Takes a line such as "cc 7 5" as kind, number and target. A line that fails a check is dropped
// whole and leaves the map as it was; if two lines name the same control, the later one wins.
void parseLine (ControllerMap& map, const char* begin, const char* end) noexcept
{
    if (begin == end)
        return;

    // Exactly three tokens split at single blanks; two blanks in a row make an empty token.
    const char* tokens[3][2] {};
    int count = 0;
    const char* tokenStart = begin;
    for (const char* c = begin;; ++c)
    {
        if (c == end || *c == ' ')
        {
            // Reached when a fourth token ends, before it could be written past the array. A blank
            // at the end of the line also makes a fourth, empty token, so such a line is dropped.
            if (count == 3)
                return;
            tokens[count][0] = tokenStart;
            tokens[count][1] = c;
            ++count;
            // The end of the line closes the last token like a blank does, so the loop tests for
            // it only after storing the token.
            if (c == end)
                break;
            tokenStart = c + 1;
        }
    }
    if (count != 3)
        return;

    const auto number = readDecimal (tokens[1][0], tokens[1][1]);
    const auto target = readDecimal (tokens[2][0], tokens[2][1]);
    // Must come before the stores below: number indexes a table of 128 entries and target is
    // narrowed to int.
    if (number < 0 || number > 127 || target < 0 || target > ControllerTarget::largest)
        return;

    if (tokenIs (tokens[0][0], tokens[0][1], "cc"))
        map.ccTargets[number].store ((int) target);
    else if (tokenIs (tokens[0][0], tokens[0][1], "note"))
        map.noteTargets[number].store ((int) target);
}
} // namespace

void parseControllerText (ControllerMap& map, const char* data, size_t size)
{
    // A file that exists replaces the default note links entirely.
    map.clear();
    // The map is already cleared here, so null data means no links at all, not the defaults.
    if (data == nullptr)
        return;

    // The text is bounded by size and needs no terminating zero.
    const char* end = data + size;
    const char* lineStart = data;
    // A byte-order mark written by a text editor is not part of the first word.
    if (size >= 3 && (unsigned char) data[0] == 0xEF && (unsigned char) data[1] == 0xBB && (unsigned char) data[2] == 0xBF)
        lineStart += 3;

    // LF, CR and CR LF all end a line; the empty line between CR and LF is skipped as malformed.
    for (const char* c = lineStart;; ++c)
    {
        if (c == end || *c == '\n' || *c == '\r')
        {
            // Also runs at the end of the data, so a last line without a line ending still counts.
            parseLine (map, lineStart, c);
            if (c == end)
                break;
            lineStart = c + 1;
        }
    }
}

void parseControllerText (ControllerMap& map, const juce::String& text)
{
    // The pointer refers to memory owned by text, which outlives this call.
    const char* utf8 = text.toRawUTF8();
    parseControllerText (map, utf8, std::strlen (utf8));
}

// On false the map is untouched and keeps the links it had. An existing but empty file returns
// true and leaves no links.
bool loadControllerFile (ControllerMap& map, const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    const auto length = in.getTotalLength();
    // Turns an oversized file away before any of it is read into memory.
    if (length < 0 || length > kMaxControllerFileBytes)
        return false;

    // Read at most one byte past the limit, in case the file grows while it is read.
    juce::MemoryBlock bytes;
    const auto read = in.readIntoMemoryBlock (bytes, (ssize_t) kMaxControllerFileBytes + 1);
    // More than the limit means the file grew after its length was checked; parsing the cut-off
    // part could leave half a table.
    if (read > (size_t) kMaxControllerFileBytes)
        return false;

    parseControllerText (map, static_cast<const char*> (bytes.getData()), read);
    return true;
}

// Writes the form that parseLine reads. Unlinked controllers can be left out because loading
// clears the map first; notes are written in full, unlinked ones included.
juce::String controllerMapText (const ControllerMap& map)
{
    juce::String text;
    text.preallocateBytes (128 * 16);
    for (int n = 0; n < 128; ++n)
        if (const int target = map.ccTargets[n].load(); target != ControllerTarget::none)
            text << "cc " << n << " " << target << "\n";
    for (int n = 0; n < 128; ++n)
        text << "note " << n << " " << map.noteTargets[n].load() << "\n";
    return text;
}

// Names -----------------------------------------------------------------------------------------

juce::String controllerSourceName (int source)
{
    // Sources share one numbering with handleControllerEvent: 0..127 are controllers, 128 and up
    // are notes.
    if (source < 0)
        return {};
    if (source < 128)
        return "CC " + juce::String (source);

    static const char* const pitchClasses[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int note = source - 128;
    if (note > 127)
        return "note ";
    // Octaves are counted so that note 60 is C3: 60 % 12 picks C and 60 / 12 - 2 gives 3. Note 36
    // is C1 and note 0 is C-2.
    return "note " + juce::String (pitchClasses[note % 12]) + juce::String (note / 12 - 2);
}

// The ranges must match those in applyControllerLink, or the name shown would differ from what the
// control does. A target without a meaning gives an empty string.
juce::String controllerTargetName (int target)
{
    using namespace ControllerTarget;
    const auto trackNumber = [] (int t) { return juce::String (t + 1); };

    if (target >= selectedTrackParamBase && target < selectedTrackParamBase + bx::kNumTrackParams)
        return "the selected track's " + juce::String (bx::trackParamDescriptor (target - selectedTrackParamBase).name);
    if (target >= trackParamBase && target < trackParamBase + 100 * bx::kNumTracks)
    {
        // Each track owns a block of 100 target numbers. An offset of 203 is parameter 3 of track
        // index 2, shown as track 3; block numbers beyond the last parameter have no name.
        const int t = (target - trackParamBase) / 100;
        const int p = (target - trackParamBase) % 100;
        if (p < bx::kNumTrackParams)
            return "track " + trackNumber (t) + " " + juce::String (bx::trackParamDescriptor (p).name);
        return {};
    }
    if (target >= globalParamBase && target < globalParamBase + bx::kNumGlobalParams)
        return bx::globalParamDescriptor (target - globalParamBase).name;
    if (target >= playTrackBase && target < playTrackBase + bx::kNumTracks)
        return "play track " + trackNumber (target - playTrackBase);
    if (target >= selectTrackBase && target < selectTrackBase + bx::kNumTracks)
        return "select track " + trackNumber (target - selectTrackBase);
    if (target >= muteTrackBase && target < muteTrackBase + bx::kNumTracks)
        return "mute track " + trackNumber (target - muteTrackBase);

    switch (target)
    {
        case play: return "PLAY";
        case rec: return "REC";
        case fill: return "FILL";
        case previousTrack: return "previous track";
        case nextTrack: return "next track";
        case previousPattern: return "previous pattern";
        case nextPattern: return "next pattern";
        default: return {};
    }
}

// The processor's side: links file, learning, applying, announcing ----------------------------

namespace
{
void showStatus (TorvinDrumsProcessor& processor, const juce::String& text)
{
    if (processor.onStatusMessage)
        processor.onStatusMessage (text);
}
} // namespace

void TorvinDrumsProcessor::openControllerLinks()
{
    // The edits further down do not pass the table again; this is the one place here where the
    // engine gets it.
    engine.controllerMap = controllerMap.data();

    // Only the path: the data folder is made when the links are first written.
    const auto folder = bx::userDataFolder();
    // An empty File marks that there is no data folder; loading then returns false and saving does
    // nothing.
    controllerFile = folder == juce::File() ? juce::File() : folder.getChildFile ("Controller.txt");
    // The result can be ignored: without a readable file the map keeps the links it already holds.
    loadControllerFile (controllerMap, controllerFile);
}

void TorvinDrumsProcessor::saveControllerMap()
{
    if (controllerFile == juce::File())
        return;
    // A folder that cannot be made (no Music folder) leaves the links in memory only.
    if (! bx::createDataFolder (controllerFile.getParentDirectory()))
        return;
    // Written without a byte-order mark and with CR LF line ends, which the parser reads back as
    // one line plus an empty one that it skips. The result is not checked, so after a failed write
    // the links still hold in memory.
    controllerFile.replaceWithText (controllerMapText (controllerMap), false, false, "\r\n");
}

// Targets are learned in the order given, one per accepted control. An empty list ends learning,
// which is how cancelLearning works.
void TorvinDrumsProcessor::startLearning (juce::Array<int> targets)
{
    learnQueue = std::move (targets);
    learnUsedControls.clear();
    // Follows the queue: true while targets wait, and set back to false by handleControllerEvent
    // after the last link.
    engine.learnPending.store (! learnQueue.isEmpty());
}

void TorvinDrumsProcessor::cancelLearning()
{
    startLearning ({});
}

void TorvinDrumsProcessor::resetControllerLinks()
{
    // Comes first so that no waiting target can claim the next control and change the fresh
    // defaults.
    cancelLearning();
    controllerMap.setDefaults();
    saveControllerMap();
}

void TorvinDrumsProcessor::unlinkControllerTarget (int target)
{
    controllerMap.unlink (target);
    saveControllerMap();
}

void TorvinDrumsProcessor::handleControllerEvent (bool isNote, int number, int value)
{
    // The number indexes the link tables below, so it is limited before use.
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
    // The offset keeps a note and a controller with the same number apart: controller 36 is source
    // 36, note 36 is source 164.
    const int source = (isNote ? 128 : 0) + number;

    // One control links at most once per learning pass.
    if (learnUsedControls.contains (source))
        return;

    // Buttons can be learned from notes or controllers, knobs only from controllers, since a pad
    // or key has no continuous position.
    if (! ControllerTarget::isKnob (target))
    {
        // The release of a button.
        if (! isNote && value == 0)
            return;
    }
    else if (isNote)
    {
        // The target stays at the head of the queue, so the next knob or fader can still take it.
        showStatus (*this, "That was a pad or key. Move a knob or fader for " + controllerTargetName (target) + ".");
        return;
    }

    // A target has at most one source.
    controllerMap.unlink (target);
    (isNote ? controllerMap.noteTargets : controllerMap.ccTargets)[number].store (target);
    // A turning knob sends a run of values. Without this entry the second value would take the
    // next target in the queue.
    learnUsedControls.add (source);
    learnQueue.remove (0);
    // Saved after each link, so links made before a cancelled pass are kept.
    saveControllerMap();

    auto message = "Linked " + controllerSourceName (source) + " to " + controllerTargetName (target) + ".";
    if (learnQueue.isEmpty())
    {
        // Learning is over, so from the next event on the controls act on their targets again,
        // including the one just linked.
        engine.learnPending.store (false);
        learnUsedControls.clear();
    }
    else
    {
        message << "  Next: " << controllerTargetName (learnQueue.getFirst()) << ".";
    }
    showStatus (*this, message);
}

void TorvinDrumsProcessor::applyControllerLink (int target, bool isNote, int value)
{
    using namespace ControllerTarget;
    // Limited because it selects a track's parameters below and is the starting point for the
    // previous and next track steps.
    const int d = juce::jlimit (0, bx::kNumTracks - 1, engine.selectedTrack.load());
    // Maps 0..127 onto 0..1 with both ends reached exactly; 64 gives about 0.504.
    const float x = (float) juce::jlimit (0, 127, value) / 127.0f;

    if (target >= selectedTrackParamBase && target < selectedTrackParamBase + bx::kNumTrackParams)
    {
        applyControllerToTrackParameter (d, target - selectedTrackParamBase, x);
        return;
    }
    if (target >= trackParamBase && target < trackParamBase + 100 * bx::kNumTracks)
    {
        // Splits the number into track and parameter as controllerTargetName does; the unused rest
        // of a block of 100 does nothing.
        const int t = (target - trackParamBase) / 100;
        const int p = (target - trackParamBase) % 100;
        if (p < bx::kNumTrackParams)
            applyControllerToTrackParameter (t, p, x);
        return;
    }
    if (target >= globalParamBase && target < globalParamBase + bx::kNumGlobalParams)
    {
        const int g = target - globalParamBase;
        // The setter takes the value in the parameter's own range, so the 0..1 position is
        // converted first.
        setGlobalParameter (g, params[(size_t) (kFirstGlobalParam + g)]->convertFrom0to1 (x));
        return;
    }

    // Buttons act on a press: a controller above 63, a note at any velocity.
    if (! isNote && value <= 63)
        return;

    if (target >= playTrackBase && target < playTrackBase + bx::kNumTracks)
    {
        // One bit per track, combined with OR, so presses on different pads do not erase each
        // other while they wait. A second press of the same pad before its bit is cleared adds
        // nothing.
        engine.padTriggerBits.fetch_or (1 << (target - playTrackBase));
    }
    else if (target >= selectTrackBase && target < selectTrackBase + bx::kNumTracks)
    {
        engine.selectedTrack.store (target - selectTrackBase);
    }
    else if (target >= muteTrackBase && target < muteTrackBase + bx::kNumTracks)
    {
        // Relies on the mute parameters following one another in track order from mute1.
        const int g = bx::GlobalParam::mute1 + (target - muteTrackBase);
        const bool muted = paramValues[(size_t) (kFirstGlobalParam + g)]->load() > 0.5f;
        setGlobalParameter (g, muted ? 0.0f : 1.0f);
    }
    else if (target == play)
    {
        const bool wasOn = engine.playRequested.load();
        engine.playRequested.store (! wasOn);
        // Only stopping asks for the voices to be silenced; starting leaves sounding ones alone.
        if (wasOn)
            engine.stopAllVoicesRequest.store (true);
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
        // Steps stop at the first and last track, and likewise for patterns below, instead of
        // wrapping round.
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
    // The track and parameter together index params, so both are checked first; a value that is
    // not finite is dropped before it can reach the conversion.
    if (track < 0 || track >= bx::kNumTracks || parameter < 0 || parameter >= bx::kNumTrackParams
        || ! std::isfinite (normalised))
        return;

    // convertFrom0to1 limits to 0..1 and snaps to a legal value.
    const float plain = params[(size_t) (track * bx::kNumTrackParams + parameter)]->convertFrom0to1 (normalised);
    // The instrument choice goes through setTrackModel, not the ordinary setter. Rounding matters
    // here, because a plain cast would turn 4.9999 into 4.
    if (parameter == bx::TrackParam::inst)
        setTrackModel (track, (int) std::nearbyint (plain));
    else
        setTrackParameter (track, parameter, plain);
}

// Events are copied out and their slots released before they are handled, because handling can
// take long: learning a link writes the file.
void TorvinDrumsProcessor::drainControllerFifo()
{
    constexpr int kBatch = 64;
    bx::ControlEvent batch[kBatch];
    auto& fifo = engine.controlFifo;

    // Repeats until the queue is empty, so 100 waiting events are taken as 64 and then 36.
    for (;;)
    {
        const int ready = std::min (fifo.getNumReady(), kBatch);
        if (ready <= 0)
            break;

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        // The waiting events may wrap round the end of the ring and then come as two ranges. With
        // 10 ready and 4 of them before the end, the sizes are 4 and 6, and the second range goes
        // to batch + 4.
        fifo.prepareToRead (ready, start1, size1, start2, size2);
        std::copy (engine.controlEvents + start1, engine.controlEvents + start1 + size1, batch);
        std::copy (engine.controlEvents + start2, engine.controlEvents + start2 + size2, batch + size1);
        // Must follow both copies, since the writer may reuse these slots from here on.
        fifo.finishedRead (size1 + size2);

        for (int i = 0; i < size1 + size2; ++i)
            handleControllerEvent (batch[i].isNote != 0, batch[i].number, batch[i].value);
    }
}

// Only builds the list; announceNextKnob does the sending. The order is eight knobs for each
// track, then eight global knobs, then the eight mutes.
void TorvinDrumsProcessor::sendKnobsToHost()
{
    using namespace bx;
    // A second request before the list has run out starts over instead of adding the knobs twice.
    knobsToSend.clear();

    static constexpr int trackKnobs[] = { TrackParam::a, TrackParam::b, TrackParam::c, TrackParam::pitch,
                                          TrackParam::decay, TrackParam::fx1, TrackParam::fx2, TrackParam::vol };
    static constexpr int globalKnobs[] = { GlobalParam::xy, GlobalParam::master, GlobalParam::tempo,
                                           GlobalParam::swing, GlobalParam::fillamt, GlobalParam::prob,
                                           GlobalParam::fx1ret, GlobalParam::fx2ret };

    for (int t = 0; t < kNumTracks; ++t)
        for (const int p : trackKnobs)
            knobsToSend.add (params[(size_t) (t * kNumTrackParams + p)]);
    for (const int g : globalKnobs)
        knobsToSend.add (params[(size_t) (kFirstGlobalParam + g)]);
    for (int g = GlobalParam::mute1; g <= GlobalParam::mute8; ++g)
        knobsToSend.add (params[(size_t) (kFirstGlobalParam + g)]);
}

// Handles one knob per call and does nothing once the list is empty, so it has to be called
// repeatedly to get through the list.
void TorvinDrumsProcessor::announceNextKnob()
{
    if (knobsToSend.isEmpty())
        return;

    auto* parameter = knobsToSend.removeAndReturn (0);
    if (parameter != nullptr)
    {
        // The nudge is the host's cue; it must not be recorded as step locks.
        engine.lockRecordHoldoff.store (8);
        // The nudge goes towards the middle, so it stays within 0..1 at both ends: 0 becomes 0.002
        // and 1 becomes 0.998. The second notification puts the old value back, so the sound
        // settings end up unchanged.
        const float v = parameter->getValue();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (v < 0.5f ? v + 0.002f : v - 0.002f);
        parameter->setValueNotifyingHost (v);
        parameter->endChangeGesture();
    }

    // Reached only by the call that took the last knob, because the check at the top returns on
    // later calls; the message therefore appears once per pass.
    if (knobsToSend.isEmpty())
        showStatus (*this, "Sent 80 knobs to the host. In Live: right-click the plug-in's title bar > Save as Default Configuration.");
}
