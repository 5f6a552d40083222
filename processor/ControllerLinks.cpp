// The controller map, the "Controller.txt" text it is read from and written to, and the names
// of sources and targets. The processor's learning and applying are in ProcessorControllerLinks.cpp.

#include "processor/ControllerLinks.h"

#include "model/Params.h"
#include "model/Project.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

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
// A decimal integer the way the links file has always been read: leading white space and one
// sign allowed, reading stops at the first non-digit, no digits give 0. Saturates instead of
// wrapping, so a huge number stays out of range rather than landing on a valid one.
long long readDecimal (const char* begin, const char* end) noexcept
{
    const char* s = begin;
    while (s < end && (*s == ' ' || (*s >= '\t' && *s <= '\r')))
        ++s;
    const bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+'))
        ++s;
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
            if (count == 3)
                return;
            tokens[count][0] = tokenStart;
            tokens[count][1] = c;
            ++count;
            if (c == end)
                break;
            tokenStart = c + 1;
        }
    }
    if (count != 3)
        return;

    const auto number = readDecimal (tokens[1][0], tokens[1][1]);
    const auto target = readDecimal (tokens[2][0], tokens[2][1]);
    if (number < 0 || number > 127 || target < 0 || target > ControllerTarget::largest)
        return;

    if (tokenIs (tokens[0][0], tokens[0][1], "cc"))
        map.ccTargets[number].store ((int) target);
    else if (tokenIs (tokens[0][0], tokens[0][1], "note"))
        map.noteTargets[number].store ((int) target);
}

void parseLines (ControllerMap& map, const char* begin, const char* end) noexcept
{
    // LF, CR and CR LF all end a line; the empty line between CR and LF is skipped as malformed.
    const char* lineStart = begin;
    for (const char* c = begin;; ++c)
    {
        if (c == end || *c == '\n' || *c == '\r')
        {
            parseLine (map, lineStart, c);
            if (c == end)
                break;
            lineStart = c + 1;
        }
    }
}

// UTF-16 text after its byte-order mark, as one byte per character: ASCII as it is, anything
// else as DEL, which is no digit, blank or line end. A last odd byte is dropped.
std::string decodeUtf16 (const unsigned char* bytes, size_t size, bool littleEndian)
{
    std::string text;
    text.reserve (size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const unsigned unit = littleEndian ? bytes[i] | (unsigned) bytes[i + 1] << 8 : (unsigned) bytes[i] << 8 | bytes[i + 1];
        text += unit < 0x80 ? (char) unit : '\x7f';
    }
    return text;
}
} // namespace

void parseControllerText (ControllerMap& map, const char* data, size_t size)
{
    // A file that exists replaces the default note links entirely.
    map.clear();
    if (data == nullptr)
        return;

    // Text editors save with byte-order marks: UTF-8's is skipped, UTF-16 (either order) decoded.
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        parseLines (map, data + 3, data + size);
    }
    else if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    {
        const auto text = decodeUtf16 (bytes + 2, size - 2, bytes[0] == 0xFF);
        parseLines (map, text.data(), text.data() + text.size());
    }
    else
    {
        parseLines (map, data, data + size);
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
