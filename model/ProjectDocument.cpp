#include "model/ProjectDocument.h"

#include "model/FactoryKits.h"
#include "model/Params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace bx
{
namespace
{
// Upper bound on the per-track value count in the header, so a corrupt count cannot drive the kit
// loops through a huge number of reads.
constexpr int kMaxCount = 256;

// Reads of the pattern section: a byte that is not there fails the read, so a cut inside
// the section is never taken for a document of empty tracks.
struct StrictReader
{
    juce::InputStream& in;
    // Sticky: after one short read it stays false and later calls return 0 without touching the
    // stream, so a caller may read several fields and test it once.
    bool ok = true;

    uint8_t byte()
    {
        uint8_t b = 0;
        if (ok && in.read (&b, 1) != 1)
            ok = false;
        return ok ? b : 0;
    }

    float float32()
    {
        char bytes[4] {};
        if (ok && in.read (bytes, 4) != 4)
            ok = false;
        if (! ok)
            return 0.0f;

        // Assembles the bits as little-endian on any host, matching writeFloat; memcpy then moves
        // them into the float without breaking the aliasing rules.
        const auto bits = juce::ByteOrder::littleEndianInt (bytes);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
};

uint8_t clampByte (uint8_t value, int low, int high) noexcept
{
    return (uint8_t) std::clamp ((int) value, low, high);
}

// A finite plain value brought into its track parameter's range; choices are clamped to
// 0..count-1 without rounding.
float clampTrackValue (int param, float value)
{
    const auto& d = trackParamDescriptor (param);

    if (d.type == ParamType::Choice)
    {
        // A null list counts as one entry, which leaves 0 as the only possible value.
        const int count = d.choices != nullptr ? d.choices->size() : 1;
        return value < 0.0f ? 0.0f : std::min (value, (float) std::max (count - 1, 0));
    }

    return std::clamp (value, d.minValue, d.maxValue);
}

// Adds one lock and keeps each param unique: a repeated param overwrites the earlier value, and a
// new one is dropped once kMaxLocks are in use. Non-finite values are refused before clamping,
// because a NaN compares false with both limits and would pass through.
void readLock (Step& step, int param, float value)
{
    if (param >= kNumTrackParams || ! std::isfinite (value))
        return;

    value = clampTrackValue (param, value);

    for (int i = 0; i < step.lockCount; ++i)
    {
        if (step.locks[i].param == param)
        {
            step.locks[i].value = value;
            return;
        }
    }

    if (step.lockCount < kMaxLocks)
        step.locks[step.lockCount++] = { (uint8_t) param, value };
}

bool readTrack (TrackSeq& track, StrictReader& r)
{
    track.length = clampByte (r.byte(), 1, kNumSteps);
    track.speed = std::min<uint8_t> (r.byte(), 8);
    track.playMode = std::min<uint8_t> (r.byte(), StepOrder::shuffle);

    const int stepCount = r.byte();
    if (! r.ok || stepCount > kNumSteps)
        return false;

    for (int s = 0; s < stepCount; ++s)
    {
        Step step;
        const int index = r.byte();
        step.trig = r.byte();
        step.velocity = r.byte();
        step.chance = r.byte();
        step.condition = std::min<uint8_t> (r.byte(), TrigCondition::eightOfEight);
        step.repeats = clampByte (r.byte(), 1, 8);
        step.repeatCurve = std::min<uint8_t> (r.byte(), RepeatCurve::flam);
        step.note = (int8_t) r.byte();
        step.microTiming = (int8_t) std::clamp ((int) (int8_t) r.byte(), -23, 23);

        const int lockCount = r.byte();
        for (int l = 0; l < lockCount && r.ok; ++l)
        {
            const int param = r.byte();
            const float value = r.float32();
            readLock (step, param, value);
        }

        if (! r.ok)
            return false;

        if (index < kNumSteps)
            track.steps[index] = step;
    }

    return true;
}

// Length of the whole UTF-8 character at text[0..available), or 0 when the bytes there
// do not form one (bad lead byte, missing continuation, overlong form, surrogate, > U+10FFFF).
int utf8CharLength (const uint8_t* text, int available) noexcept
{
    const uint8_t lead = text[0];
    if (lead < 0x80)
        return 1;

    int length = 0;
    uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0)
    {
        length = 3;
        low = 0xA0;
    }
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
    else if (lead == 0xED)
    {
        length = 3;
        high = 0x9F;
    }
    else if (lead >= 0xEE && lead <= 0xEF) length = 3;
    else if (lead == 0xF0)
    {
        length = 4;
        low = 0x90;
    }
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4)
    {
        length = 4;
        high = 0x8F;
    }
    else return 0;

    if (length > available || text[1] < low || text[1] > high)
        return 0;

    for (int i = 2; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80)
            return 0;

    return length;
}

// Copies the valid characters of the text before the first NUL (at most size - 1 bytes)
// into out, NUL-terminated; returns the number of text bytes. out holds size bytes.
int validUtf8Prefix (const char* name, int size, char* out) noexcept
{
    const auto* text = reinterpret_cast<const uint8_t*> (name);
    const int available = (int) ::strnlen (name, (size_t) size - 1);

    int written = 0;
    for (int i = 0; i < available;)
    {
        const int length = utf8CharLength (text + i, available - i);
        if (length == 0)
        {
            // Skips a single byte, so decoding resumes at the very next one: 41 FF 42 becomes 41
            // 42.
            ++i;
            continue;
        }

        std::memcpy (out + written, text + i, (size_t) length);
        written += length;
        i += length;
    }

    // Zeroes the whole tail, which terminates the text and lets a caller copy all size bytes.
    std::memset (out + written, 0, (size_t) (size - written));
    return written;
}

void writeStep (const Step& step, int index, juce::OutputStream& out)
{
    // Bounded so that the count written equals the number of locks that follow and the loop stays
    // inside the array.
    const int lockCount = std::min ((int) step.lockCount, kMaxLocks);

    out.writeByte ((char) index);
    out.writeByte ((char) step.trig);
    out.writeByte ((char) step.velocity);
    out.writeByte ((char) step.chance);
    out.writeByte ((char) step.condition);
    out.writeByte ((char) step.repeats);
    out.writeByte ((char) step.repeatCurve);
    out.writeByte ((char) step.note);
    out.writeByte ((char) step.microTiming);
    out.writeByte ((char) lockCount);

    for (int l = 0; l < lockCount; ++l)
    {
        out.writeByte ((char) step.locks[l].param);
        out.writeFloat (step.locks[l].value);
    }
}
} // namespace

void Pattern::write (juce::OutputStream& out) const
{
    out.writeByte ((char) length);

    for (const auto& track : tracks)
    {
        out.writeByte ((char) track.length);
        out.writeByte ((char) track.speed);
        out.writeByte ((char) track.playMode);
        // Must use the same isEmpty test as the loop below, or the reader would lose its place in
        // the stream. The count is at most 64 and fits one byte.
        out.writeByte ((char) std::count_if (std::begin (track.steps), std::end (track.steps),
                                             [] (const Step& s) { return ! s.isEmpty(); }));

        for (int i = 0; i < kNumSteps; ++i)
            if (! track.steps[i].isEmpty())
                writeStep (track.steps[i], i, out);
    }
}

bool readPattern (Pattern& pattern, juce::InputStream& in)
{
    auto scratch = std::make_unique<Pattern>();
    StrictReader r { in };

    scratch->length = clampByte (r.byte(), 1, kNumSteps);
    // A failed length read is clamped to 1 and looks valid, so only ok can reveal it.
    if (! r.ok)
        return false;

    for (auto& track : scratch->tracks)
        if (! readTrack (track, r))
            return false;

    pattern = *scratch;
    return true;
}

void writeProject (const Project& project, juce::OutputStream& out)
{
    out.writeInt (kProjectMagic);
    // Tells the reader how many values each kit track holds, so a different count can still be
    // stepped through.
    out.writeInt (kNumTrackParams);

    for (const auto& pattern : project.patterns)
        pattern.write (out);

    for (const auto& kit : project.kits)
    {
        out.write (kit.name, (size_t) kKitNameSize);
        for (const auto& trackValues : kit.values)
            for (float value : trackValues)
                out.writeFloat (value);
    }

    // Counts are bounded by the arrays so the reader always finds the records announced.
    for (const auto& song : project.songs)
    {
        const int length = std::min ((int) song.length, kMaxSongSlots);
        out.writeByte ((char) length);
        for (int i = 0; i < length; ++i)
        {
            out.writeByte ((char) song.slots[i].pattern);
            out.writeByte ((char) song.slots[i].repeats);
        }
    }

    const int chainLength = std::min ((int) project.chainLength, kMaxSongSlots);
    out.writeByte ((char) chainLength);
    for (int i = 0; i < chainLength; ++i)
        out.writeByte ((char) project.chain[i]);
}

bool readProject (Project& project, juce::InputStream& in)
{
    if (in.readInt() != kProjectMagic)
        return false;

    const int count = in.readInt();
    if (count < 1 || count > kMaxCount)
        return false;

    // Read into a scratch copy (on the heap: it is megabytes) and take it only on success. The copy
    // starts as the given project, which keeps what the document does not give: the song slots
    // and chain entries past their lengths.
    auto scratch = std::make_unique<Project> (project);

    for (auto& pattern : scratch->patterns)
        if (! readPattern (pattern, in))
            return false;

    // From here on an exhausted stream reads as zeros, which the clamps then bring into range.
    for (int k = 0; k < kNumKits; ++k)
    {
        auto& kit = scratch->kits[k];
        makeFactoryKit (kit, k + 1000);

        for (int got = 0; got < kKitNameSize;)
        {
            const int n = in.read (kit.name + got, kKitNameSize - got);
            if (n <= 0)
                break;
            got += n;
        }
        sanitiseKitName (kit);

        for (auto& trackValues : kit.values)
        {
            for (int j = 0; j < count; ++j)
            {
                const float value = in.readFloat();
                if (j < kNumTrackParams && std::isfinite (value))
                    trackValues[j] = clampTrackValue (j, value);
            }
        }
    }

    for (auto& song : scratch->songs)
    {
        song.length = std::min<uint8_t> ((uint8_t) in.readByte(), kMaxSongSlots);
        for (int i = 0; i < song.length; ++i)
        {
            song.slots[i].pattern = std::min<uint8_t> ((uint8_t) in.readByte(), kNumPatterns - 1);
            song.slots[i].repeats = clampByte ((uint8_t) in.readByte(), 1, 16);
        }
    }

    scratch->chainLength = std::min<uint8_t> ((uint8_t) in.readByte(), kMaxSongSlots);
    for (int i = 0; i < scratch->chainLength; ++i)
        scratch->chain[i] = std::min<uint8_t> ((uint8_t) in.readByte(), kNumPatterns - 1);

    project = *scratch;
    return true;
}

void sanitiseKitName (Kit& kit) noexcept
{
    // Set before both scans so that they measure the same text: validUtf8Prefix looks at 23 bytes
    // at most, the strnlen below at 24. Their results then differ only if bytes were dropped.
    kit.name[kKitNameSize - 1] = 0;

    char clean[kKitNameSize];
    const int written = validUtf8Prefix (kit.name, kKitNameSize, clean);

    // A valid name keeps its bytes, those after the terminator included.
    if (written != (int) ::strnlen (kit.name, kKitNameSize))
        std::memcpy (kit.name, clean, sizeof (clean));
}

// Filters into a local buffer, so the kit is not changed and need not have been sanitised before.
juce::String kitNameText (const Kit& kit)
{
    char clean[kKitNameSize];
    const int written = validUtf8Prefix (kit.name, kKitNameSize, clean);
    return juce::String::fromUTF8 (clean, written);
}
} // namespace bx
