/*
 * Gives the editor its shared view of the project: it reads values, applies edits, formats texts
 * and runs the file dialog. Live parameter values come straight from the processor's atomics,
 * while steps and locks are read from trackCache, a copy of the selected track in the current
 * pattern. Edits change the project under the engine's modelLock and then bring that copy up to
 * date. Because the copy covers a single track, recache() has to follow a change of track, pattern
 * or project, and step lookups for other tracks fall back to live values.
 */
#include "editor/UiContext.h"

#include "engine/Engine.h"
#include "model/Instruments.h"
#include "processor/TorvinDrumsProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace bxui
{
namespace
{
// Fixed-point text of x at decimals, rounded half away from zero; digits come from one integer
// so that nothing rounds twice.
juce::String fixedText (double x, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    const double scaled = std::round (std::abs (x) * scale);
    // Written as a negated test so that NaN lands here too. Beyond about 9.0e15 a double no longer
    // holds every integer, and much larger values would overflow the cast below.
    if (! (scaled < 9.0e15))
        return juce::String (x, decimals);
    const auto units = (std::int64_t) scaled;
    const auto whole = units / (std::int64_t) scale;
    auto text = juce::String (whole);
    if (decimals > 0)
    {
        auto fraction = juce::String (units % (std::int64_t) scale);
        // Restores the zeros an integer loses: 2.05 at two decimals is 205 units, whole 2 and
        // fraction "5", padded to "05".
        text << "." << juce::String::repeatedString ("0", decimals - fraction.length()) << fraction;
    }
    // The digits come from the absolute value, so the sign is added here. Checking units keeps
    // -0.004 at two decimals from reading "-0.00".
    return (x < 0 && units != 0 ? "-" : "") + text;
}
} // namespace

juce::String formatNumber (double x, int decimals)
{
    if (! std::isfinite (x))
        return juce::String (x);
    if (decimals > 0)
        return fixedText (x, decimals);

    // Six significant digits, trailing zeros dropped.
    const double magnitude = std::abs (x);
    if (magnitude >= 1.0e6 || (magnitude < 1.0e-4 && magnitude > 0.0))
        return juce::String (x);
    // 123.4 has three whole digits, leaving three decimals: "123.400", trimmed to "123.4".
    // Anything below 1 counts as one whole digit, which also keeps log10 away from zero.
    const int wholeDigits = magnitude >= 1.0 ? (int) std::floor (std::log10 (magnitude)) + 1 : 1;
    auto text = fixedText (x, juce::jmax (0, 6 - wholeDigits));
    // Without a point the zeros belong to the number: 123450 must not turn into "12345".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text == "-0" ? juce::String ("0") : text;
}

juce::String formatParamValue (const bx::ParamDescriptor& d, float value)
{
    const double x = value;
    if (d.type == bx::ParamType::Choice)
    {
        const int count = d.choices != nullptr ? d.choices->size() : 0;
        // Leaves before the clamp below, whose upper limit would otherwise be -1.
        if (count == 0)
            return {};
        return (*d.choices)[juce::jlimit (0, count - 1, juce::roundToInt (value))];
    }
    if (d.type == bx::ParamType::Bool)
        return value > 0.5f ? "On" : "Off";

    // Only the plus has to be added, as formatNumber writes the minus itself; zero gets no sign.
    const juce::String sign = x > 0 ? "+" : "";
    const juce::String unit (d.unit);
    if (unit == " Hz")
    {
        if (x >= 1000.0)
            return formatNumber (x / 1000.0, 2) + " kHz";
        // Zero decimals selects the six-digit form, not whole numbers: 440.5 reads "440.5 Hz",
        // while 12.5 reads "12.50 Hz" and 1250 became "1.25 kHz" above.
        return formatNumber (x, x < 20.0 ? 2 : 0) + " Hz";
    }
    if (unit == " s")
    {
        if (x < 1.0)
            return juce::String (juce::roundToInt (x * 1000.0)) + " ms";
        return formatNumber (x, 2) + " s";
    }
    if (unit == " st")
        return sign + formatNumber (x, 1) + " st";
    // The plus appears only where the range spans zero, so a gain that can cut and boost reads
    // "+3.0 dB" and a range on one side of zero reads "3.0 dB".
    if (unit == " dB")
        return (d.minValue < 0 && d.maxValue > 0 ? sign : juce::String()) + formatNumber (x, 1) + " dB";
    if (unit == " BPM")
        return formatNumber (x, 1) + " BPM";
    if (unit == " ms")
        return formatNumber (x, x < 10.0 ? 1 : 0) + " ms";
    if (unit == ":1")
        return formatNumber (x, 1) + ":1";
    // Other units are shown as a fraction in percent: 0.35 reads "35%", or "+35%" when the range
    // goes below zero.
    return (d.minValue < 0 ? sign : juce::String()) + juce::String (juce::roundToInt (x * 100.0)) + "%";
}

// Both pointers lead into the processor, which must outlive this context.
UiContext::UiContext (TorvinDrumsProcessor& owner) : processor (&owner), engine (&owner.engine) {}

UiContext::~UiContext() { closeFileDialog(); }

void UiContext::openFileDialog (std::unique_ptr<juce::FileChooser> chooser, int flags,
                                std::function<void (const juce::File&)> onChosen)
{
    // Closing comes first because it puts the directory back; the one saved below is then the
    // original, not the folder the previous dialog moved to. A null chooser does no more than
    // close.
    closeFileDialog();
    if (chooser == nullptr)
        return;
    workingDirectoryBeforeDialog = juce::File::getCurrentWorkingDirectory();
    fileDialogDone = std::move (onChosen);
    fileChooser = std::move (chooser);
    // The chooser belongs to this context and drops its callback when it goes.
    fileChooser->launchAsync (flags, [this] (const juce::FileChooser& chosen) { fileDialogFinished (chosen.getResult()); });
}

void UiContext::fileDialogFinished (const juce::File& chosen)
{
    restoreWorkingDirectory();
    // The callback moves to a local before it runs, so one that opens another dialog cannot
    // overwrite the function being executed. A moved-from std::function has an unspecified state,
    // hence the explicit null, which keeps a second completion from calling it again.
    const auto done = std::move (fileDialogDone);
    fileDialogDone = nullptr;
    if (done)
        done (chosen);
}

void UiContext::closeFileDialog()
{
    // A dialog closed this way never completes: no result is handed on.
    fileDialogDone = nullptr;
    fileChooser.reset();
    restoreWorkingDirectory();
}

void UiContext::restoreWorkingDirectory()
{
    // The empty File means nothing is saved, so repeated calls do nothing. Clearing it at the end
    // stops a later close from pulling the process back to an old directory.
    if (workingDirectoryBeforeDialog == juce::File())
        return;
    if (workingDirectoryBeforeDialog != juce::File::getCurrentWorkingDirectory())
        workingDirectoryBeforeDialog.setAsCurrentWorkingDirectory();
    workingDirectoryBeforeDialog = juce::File();
}

void UiContext::playSampleOnTrack (int track, int slot)
{
    if (modelOf (track).family != bx::ModelFamily::Sample)
        processor->setTrackModel (track, bx::findInstrumentModel ("Sampler"));
    processor->setTrackParameter (track, bx::TrackParam::sample, (float) slot);
}

void UiContext::chooseSampleFile (int slot, bool alsoOnTrack)
{
    auto chooser = std::make_unique<juce::FileChooser> ("Load a sample", juce::File(),
                                                        processor->formatManager.getWildcardForAllFormats(), true);
    openFileDialog (std::move (chooser), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    sampleFileCompletion (slot, alsoOnTrack));
}

std::function<void (const juce::File&)> UiContext::sampleFileCompletion (int slot, bool alsoOnTrack)
{
    // -1 means the pool only; the completion tests for it before touching a track.
    const int track = alsoOnTrack ? selectedTrack() : -1;
    return [this, slot, track, generation = projectGeneration()] (const juce::File& chosen) {
        // Cancelled, a folder, or a project loaded while the dialog was open (its slot and track
        // named the project of then): nothing at all.
        if (chosen.getFullPathName().isEmpty() || chosen.isDirectory() || ! isSameProject (generation))
            return;
        int used = -1;
        const auto error = processor->importSample (chosen, used, slot);
        if (error.isNotEmpty())
        {
            showMessage (error);
            return;
        }
        // With slot -1 the import picks the slot itself, so everything from here on goes by used,
        // not slot.
        selectedPoolSlot = used;
        if (track >= 0)
            playSampleOnTrack (track, used);
        showMessage (chosen.getFileName() + " loaded into slot " + juce::String (used + 1));
    };
}

// The result indexes the pattern's track array in recache() and the edit functions without another
// check, so the clamp has to stay here.
int UiContext::selectedTrack() const { return juce::jlimit (0, bx::kNumTracks - 1, engine->selectedTrack.load()); }

int UiContext::currentPattern() const
{
    return juce::jlimit (0, bx::kNumPatterns - 1, engine->currentPattern.load());
}

int UiContext::projectGeneration() const
{
    return processor->stateGeneration.load();
}

UiContext::EditMoment UiContext::editMoment() const { return { projectGeneration(), selectedTrack(), pickedStep }; }

bool UiContext::isSameProject (int generation) const
{
    return generation == projectGeneration();
}

float UiContext::liveTrackValue (int track, int param) const
{
    // Values lie track after track: track 2, parameter 5 is at 2 * kNumTrackParams + 5. Clamping
    // the two parts separately keeps a bad parameter from reaching into the next track's values.
    const int index = juce::jlimit (0, bx::kNumTracks - 1, track) * bx::kNumTrackParams
                      + juce::jlimit (0, bx::kNumTrackParams - 1, param);
    return processor->paramValues[(size_t) index]->load();
}

float UiContext::liveGlobalValue (int index) const
{
    return processor->paramValues[(size_t) (TorvinDrumsProcessor::kFirstGlobalParam
                                            + juce::jlimit (0, bx::kNumGlobalParams - 1, index))]
        ->load();
}

void UiContext::recache()
{
    {
        // Track and length are copied under one lock so that they belong to the same state.
        // SpinLock is not re-entrant: calling this while holding modelLock would hang.
        const juce::SpinLock::ScopedLockType lock (engine->modelLock);
        const auto& pattern = processor->project->patterns[currentPattern()];
        trackCache = pattern.tracks[selectedTrack()];
        patternLength = pattern.length;
    }
    if (pickedStep >= bx::kNumSteps)
        pickedStep = -1;
}

void UiContext::showTouched (const juce::String& name, const juce::String& value)
{
    touchedName = name;
    touchedValue = value;
    // This 32-bit counter wraps after about 49 days, so an age is right only as an unsigned
    // difference.
    touchedTime = juce::Time::getMillisecondCounter();
}

void UiContext::showMessage (const juce::String& text)
{
    message = text;
    messageTime = juce::Time::getMillisecondCounter();
}

void UiContext::selectTrack (int track)
{
    // Selecting the same track again keeps the picked step.
    if (track == selectedTrack())
        return;
    // The new selection is stored before recache() reads it back. The pick is dropped because it
    // named a step of the old track.
    engine->selectedTrack.exchange (track);
    lastSelectedTrack = track;
    pickedStep = -1;
    recache();
}

const bx::StepLock* UiContext::findLock (const bx::Step& step, int param)
{
    // Limits the count to the array, so a bad lockCount cannot read past it.
    const int count = juce::jlimit (0, bx::kMaxLocks, (int) step.lockCount);
    for (int i = 0; i < count; ++i)
        if (step.locks[i].param == param)
            return &step.locks[i];
    return nullptr;
}

bx::StepLock* UiContext::findLock (bx::Step& step, int param)
{
    // The cast to const selects the other overload; without it this function would call itself
    // forever. Casting the result back is valid because the step came in as non-const.
    return const_cast<bx::StepLock*> (findLock (static_cast<const bx::Step&> (step), param));
}

const bx::Step* UiContext::pickedCachedStep (int track) const
{
    if (pickedStep < 0 || pickedStep >= bx::kNumSteps || track != selectedTrack())
        return nullptr;
    // Points into trackCache, so the next recache() changes what it refers to.
    return &trackCache.steps[pickedStep];
}

float UiContext::paramValue (int track, int param, bool* isLocked) const
{
    if (const auto* step = pickedCachedStep (track))
    {
        if (const auto* lock = findLock (*step, param))
        {
            if (isLocked != nullptr)
                *isLocked = true;
            return lock->value;
        }
    }
    if (isLocked != nullptr)
        *isLocked = false;
    return liveTrackValue (track, param);
}

namespace
{
// Closes the gap so the used entries stay contiguous: removing the first of locks A, B, C leaves
// B, C, a cleared third entry and a count of 2. If a parameter is locked twice, the second lock
// remains and becomes the one findLock() returns.
void removeFirstLock (bx::Step& step, int param)
{
    const int count = juce::jlimit (0, bx::kMaxLocks, (int) step.lockCount);
    for (int i = 0; i < count; ++i)
    {
        if (step.locks[i].param != param)
            continue;
        for (int j = i; j + 1 < count; ++j)
            step.locks[j] = step.locks[j + 1];
        step.locks[count - 1] = {};
        step.lockCount = (uint8_t) (count - 1);
        return;
    }
}
} // namespace

void UiContext::removeLock (int track, int param)
{
    // This check cannot be left to editStep(), which clamps: with no pick, -1 would become step 0
    // and lose its lock.
    if (pickedStep < 0 || pickedStep >= bx::kNumSteps || track != selectedTrack())
        return;
    editStep (pickedStep, [param] (bx::Step& step) { removeFirstLock (step, param); });
}

// Runs edit twice, on the project's step and on the cached one, so it must give the same result
// both times; a random choice made inside it would leave the two different. The first run holds a
// spin lock, so edit has to be short and must not take modelLock itself.
void UiContext::editStep (int step, const std::function<void (bx::Step&)>& edit)
{
    step = juce::jlimit (0, bx::kNumSteps - 1, step);
    {
        const juce::SpinLock::ScopedLockType lock (engine->modelLock);
        edit (processor->project->patterns[currentPattern()].tracks[selectedTrack()].steps[step]);
    }
    edit (trackCache.steps[step]);
}

void UiContext::editTrack (const std::function<void (bx::TrackSeq&)>& edit)
{
    {
        const juce::SpinLock::ScopedLockType lock (engine->modelLock);
        edit (processor->project->patterns[currentPattern()].tracks[selectedTrack()]);
    }
    // Here edit runs once and the result is copied back. The call stands outside the block because
    // recache() takes the same lock.
    recache();
}

const bx::InstrumentModel& UiContext::modelOf (int track) const
{
    // Uses the live value, so an instrument lock on the picked step is ignored here, whereas
    // macroName() follows it through paramValue().
    return bx::instrumentModel (juce::jlimit (0, bx::kNumInstrumentModels - 1, juce::roundToInt (liveTrackValue (track, 0))));
}

juce::String UiContext::macroName (int track, int macro) const
{
    const auto& model = bx::instrumentModel (juce::roundToInt (paramValue (track, bx::TrackParam::inst)));
    return model.macros[(size_t) juce::jlimit (0, bx::kNumMacros - 1, macro)].label;
}

// Formats the value passed in, not the current one. The two mutation cases also look up the
// instrument they belong to, because the names depend on its family.
juce::String UiContext::paramText (int track, int param, float value) const
{
    const int c = juce::roundToInt (value);
    switch (param)
    {
        case bx::TrackParam::inst:
            return bx::instrumentModel (c).name;
        case bx::TrackParam::mut:
        {
            const auto& model = bx::instrumentModel (juce::roundToInt (paramValue (track, bx::TrackParam::inst)));
            return bx::mutationName (model.familyIndex(), c);
        }
        case bx::TrackParam::pan:
            // Values this close to the middle would round to "L 0" or "R 0"; -0.25 reads "L 25".
            if (std::abs (value) < 0.005f)
                return "Centre";
            return juce::String (value < 0 ? "L " : "R ") + juce::String (juce::roundToInt (std::abs (value) * 100.0f));
        case bx::TrackParam::sample:
        {
            const int slot = juce::jlimit (0, bx::kPoolSlots - 1, c);
            juce::String name ("(empty)");
            if (const auto sample = processor->poolSample (slot))
                name = sample->name;
            else if (const auto missing = processor->missingPoolSample (slot); ! missing.isEmpty())
                name = missing.name + " (missing)";
            // Slots count from 0 but show from 1 with two digits: value 4 begins with "05".
            return juce::String (c + 1).paddedLeft ('0', 2) + " " + name;
        }
        case bx::TrackParam::layinst:
            // 0 is no layer and n stands for model n - 1, so 3 names model 2.
            return c <= 0 ? juce::String ("Off") : juce::String (bx::instrumentModel (c - 1).name);
        case bx::TrackParam::laymut:
        {
            const int layer = juce::roundToInt (paramValue (track, bx::TrackParam::layinst));
            // Without a layer there is no family to name, and layer - 1 would be negative.
            if (layer <= 0)
                return "-";
            return bx::mutationName (bx::instrumentModel (layer - 1).familyIndex(), c);
        }
        default:
            return formatParamValue (bx::trackParamDescriptor (param), value);
    }
}
} // namespace bxui
