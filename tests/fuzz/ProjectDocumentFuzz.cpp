// The project document reader on arbitrary bytes. A refused document leaves the project exactly
// as it was; an accepted one holds only values in range and reads back the same once written.

#include "FuzzSupport.h"

#include "model/FactoryKits.h"
#include "model/Params.h"
#include "model/ProjectDocument.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace
{
// Whole projects are copied with memcpy and compared with memcmp below; both need a type whose
// bytes are its entire value, with no owned pointers.
static_assert (std::is_trivially_copyable_v<bx::Project>, "the target compares projects byte for byte");

// Copies made with memcpy so that padding bytes compare equal too.
struct Projects
{
    Projects()
    {
        // The defaults are built in an object of their own, then copied bytewise into reference,
        // and reset() copies reference on into target, so it has to come last.
        auto defaults = std::make_unique<bx::Project>();
        bx::setProjectDefaults (*defaults);
        std::memcpy (reference.get(), defaults.get(), sizeof (bx::Project));
        reset();
    }

    void reset() { std::memcpy (target.get(), reference.get(), sizeof (bx::Project)); }
    bool unchanged() const { return std::memcmp (target.get(), reference.get(), sizeof (bx::Project)) == 0; }

    std::unique_ptr<bx::Project> reference = std::make_unique<bx::Project>();
    std::unique_ptr<bx::Project> target = std::make_unique<bx::Project>();
    // Not restored between inputs: it still holds the previous accepted document when the next one
    // is read into it, so leftovers that reach the written bytes show up as a difference.
    std::unique_ptr<bx::Project> reread = std::make_unique<bx::Project>();
};

bool inRange (int param, float value)
{
    if (! std::isfinite (value))
        return false;
    const auto& d = bx::trackParamDescriptor (param);
    // A choice is an index from 0 to count - 1: four choices allow 0 to 3. With no list, or an
    // empty one, only 0 passes. Fractions such as 1.5 pass too, as only the bounds are tested.
    if (d.type == bx::ParamType::Choice)
        return value >= 0.0f && value <= (float) std::max (1, d.choices != nullptr ? d.choices->size() : 1) - 1.0f;
    return value >= d.minValue && value <= d.maxValue;
}

void checkInRange (const bx::Project& project)
{
    using bxfuzz::check;
    for (const auto& pattern : project.patterns)
    {
        check (pattern.length >= 1 && pattern.length <= bx::kNumSteps, "pattern length");
        for (const auto& track : pattern.tracks)
        {
            check (track.length >= 1 && track.length <= bx::kNumSteps, "track length");
            for (const auto& step : track.steps)
            {
                // Comes before the loop below, which uses the count to index locks; entries past
                // the count are not looked at.
                check (step.lockCount <= bx::kMaxLocks, "lock count");
                check (step.repeats >= 1 && step.repeats <= 8, "repeats");
                check (step.microTiming >= -23 && step.microTiming <= 23, "micro timing");
                for (int l = 0; l < step.lockCount; ++l)
                {
                    // The index is checked before inRange() uses it to look up a descriptor.
                    check (step.locks[l].param < bx::kNumTrackParams, "lock parameter");
                    check (inRange (step.locks[l].param, step.locks[l].value), "lock value");
                }
            }
        }
    }
    for (const auto& kit : project.kits)
    {
        // A zero in the last byte ends the name inside its array, however long it is.
        check (kit.name[bx::kKitNameSize - 1] == 0, "kit name terminator");
        for (const auto& values : kit.values)
            for (int p = 0; p < bx::kNumTrackParams; ++p)
                check (inRange (p, values[p]), "kit value");
    }
    for (const auto& song : project.songs)
    {
        check (song.length <= bx::kMaxSongSlots, "song length");
        for (int i = 0; i < song.length; ++i)
            check (song.slots[i].pattern < bx::kNumPatterns && song.slots[i].repeats >= 1 && song.slots[i].repeats <= 16, "song slot");
    }
    check (project.chainLength <= bx::kMaxSongSlots, "chain length");
    for (int i = 0; i < project.chainLength; ++i)
        check (project.chain[i] < bx::kNumPatterns, "chain entry");
}

juce::MemoryBlock written (const bx::Project& project)
{
    juce::MemoryOutputStream out;
    bx::writeProject (project, out);
    return out.getMemoryBlock();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Shared by all inputs of the run, so each call has to leave target equal to reference.
    static Projects projects;

    juce::MemoryInputStream in (data, size, false);
    if (! bx::readProject (*projects.target, in))
    {
        // No reset is needed on this path, since the check has just compared target with
        // reference.
        bxfuzz::check (projects.unchanged(), "a refused document changed the project");
        return 0;
    }

    checkInRange (*projects.target);

    // What the reader accepted, written and read again, is the same project.
    const auto first = written (*projects.target);
    juce::MemoryInputStream again (first, false);
    bxfuzz::check (bx::readProject (*projects.reread, again), "a written document was refused");
    // Compares the written bytes rather than the two structs, so padding and anything the writer
    // leaves out cannot cause a mismatch.
    bxfuzz::check (written (*projects.reread) == first, "a written document read back differently");

    projects.reset();
    return 0;
}
