/*
 * Builds the sets of closures through which a control reads, writes and names one value. The
 * factories fill in range and names from a descriptor or from plain arguments, then attach
 * closures that reach the model through the context or the processor. A write to a track parameter
 * takes one of two paths: into a lock when a step is picked on that track, otherwise to the
 * processor. The closures keep raw pointers, so the context and the processor must outlive the
 * binding.
 */
#include "editor/ParamBinding.h"

#include "editor/UiContext.h"
#include "engine/Engine.h"
#include "model/Params.h"
#include "processor/ControllerLinks.h"
#include "processor/TorvinDrumsProcessor.h"

namespace bxui
{
juce::NormalisableRange<float> ParamBinding::range() const
{
    juce::NormalisableRange<float> r (minValue, maxValue, 0.0f, 1.0f);
    // The skew puts centre at the middle of the travel: with 0 to 100 and centre 10, the value 10
    // normalises to 0.5. The test is strict because a centre on either end gives no usable skew.
    if (minValue < centre && centre < maxValue)
        r.setSkewForCentre (centre);
    return r;
}

float ParamBinding::normalisedValue() const
{
    // A choice list with one entry has the range 0 to 0, which the conversion would divide by.
    if (! get || ! (maxValue > minValue))
        return 0.0f;
    return range().convertTo0to1 (juce::jlimit (minValue, maxValue, get()));
}

namespace
{
// Range, flags and names of a descriptor, the same for track and global parameters.
void describe (ParamBinding& b, const bx::ParamDescriptor& d)
{
    const bool discrete = d.type != bx::ParamType::Float;
    b.minValue = discrete ? 0.0f : d.minValue;
    // The top of a choice is its last index: five entries give 0 to 4, a missing list 0 to 0.
    b.maxValue = d.type == bx::ParamType::Choice ? (float) ((d.choices != nullptr ? d.choices->size() : 1) - 1)
                 : d.type == bx::ParamType::Bool ? 1.0f
                                                 : d.maxValue;
    b.defaultValue = d.defaultValue;
    b.centre = d.centre;
    b.stepped = discrete;
    b.bipolar = ! discrete && d.minValue < 0.0f;
    b.name = d.name;
    b.help = d.help;
    b.choices = d.choices;
}

// Writes x as a lock on the picked step of the selected track; false when the step is full.
bool writeLock (UiContext& ctx, int param, float x)
{
    {
        const juce::SpinLock::ScopedLockType lock (ctx.engine->modelLock);
        // pickedStep is used as an index unchecked, so locksApply() has to hold before this is
        // called.
        auto& step = ctx.processor->project->patterns[ctx.currentPattern()].tracks[ctx.selectedTrack()].steps[ctx.pickedStep];
        // Overwriting keeps a parameter to one slot, so a full step still takes new values for
        // parameters it already locks.
        if (auto* existing = UiContext::findLock (step, param))
            existing->value = x;
        else if (step.lockCount < bx::kMaxLocks)
            step.locks[step.lockCount++] = { (uint8_t) param, x };
        else
            return false;
    }
    // The cached track gets the same change after the spin lock is released, so it agrees with the
    // model before the next recache.
    auto& cached = ctx.trackCache.steps[ctx.pickedStep];
    if (auto* existing = UiContext::findLock (cached, param))
        existing->value = x;
    else if (cached.lockCount < bx::kMaxLocks)
        cached.locks[cached.lockCount++] = { (uint8_t) param, x };
    return true;
}

// True when a value for this track belongs on the picked step; -1 means that no step is picked.
bool locksApply (const UiContext& ctx, int track)
{
    return ctx.pickedStep >= 0 && ctx.pickedStep < bx::kNumSteps && track == ctx.selectedTrack();
}
} // namespace

ParamBinding makeTrackBinding (UiContext* ctx, std::function<int()> trackOf, int param)
{
    const auto& d = bx::trackParamDescriptor (param);
    const bool isMacro = param >= bx::TrackParam::a && param <= bx::TrackParam::c;
    ParamBinding b;
    describe (b, d);

    b.get = [ctx, trackOf, param] { return ctx->paramValue (trackOf(), param); };
    b.set = [ctx, trackOf, param] (float x) {
        const int t = trackOf();
        if (locksApply (*ctx, t))
        {
            // On a full step the value is dropped: the return below keeps it from changing the
            // track's own setting.
            if (! writeLock (*ctx, param, x))
                ctx->showMessage (kTooManyLocksMessage);
            return;
        }
        if (param == bx::TrackParam::inst)
            ctx->processor->setTrackModel (t, juce::roundToInt (x));
        else
            ctx->processor->setTrackParameter (t, param, x);
    };
    b.isLocked = [ctx, trackOf, param] {
        bool locked = false;
        ctx->paramValue (trackOf(), param, &locked);
        return locked;
    };
    b.removeLock = [ctx, trackOf, param] { ctx->removeLock (trackOf(), param); };
    b.text = [ctx, trackOf, param] (float x) { return ctx->paramText (trackOf(), param, x); };
    // A macro's name depends on the track, so it is looked up on each call; other short names are
    // copied once.
    if (isMacro)
        b.label = [ctx, trackOf, param] { return ctx->macroName (trackOf(), param - bx::TrackParam::a); };
    else
        b.label = [shortName = juce::String (d.shortName)] { return shortName; };
    // Tracks count from 0 in the model and from 1 in the text, so track 2 reads T3.
    b.fullName = [ctx, trackOf, param, isMacro, name = juce::String (d.name)] {
        const int t = trackOf();
        return "T" + juce::String (t + 1) + " " + (isMacro ? ctx->macroName (t, param - bx::TrackParam::a) : name);
    };
    return b;
}

ParamBinding makeSelectedTrackBinding (UiContext* ctx, int param)
{
    const auto selected = [ctx] { return ctx->selectedTrack(); };
    auto b = makeTrackBinding (ctx, selected, param);
    b.midiId = ControllerTarget::selectedTrackParam (param);
    return b;
}

ParamBinding makeFixedTrackBinding (UiContext* ctx, int track, int param)
{
    auto b = makeTrackBinding (
        ctx, [track] { return track; }, param);
    b.midiId = ControllerTarget::trackParam (track, param);
    b.midiFollowId = ControllerTarget::selectedTrackParam (param);
    return b;
}

ParamBinding makeGlobalBinding (TorvinDrumsProcessor* processor, int index)
{
    const auto& d = bx::globalParamDescriptor (index);
    ParamBinding b;
    describe (b, d);
    const auto value = processor->paramValues[(size_t) (TorvinDrumsProcessor::kFirstGlobalParam
                                                        + juce::jlimit (0, bx::kNumGlobalParams - 1, index))];
    b.get = [value] { return value->load(); };
    b.set = [processor, index] (float x) { processor->setGlobalParameter (index, x); };
    // The descriptor is captured by reference and must outlive the binding.
    b.text = [&d] (float x) { return formatParamValue (d, x); };
    b.label = [shortName = juce::String (d.shortName)] { return shortName; };
    b.midiId = ControllerTarget::globalParam (index);
    // isLocked, removeLock and fullName stay empty here, so they must be tested before a call.
    return b;
}

ParamBinding makeBinding (const juce::String& name, const juce::String& label, float minValue, float maxValue,
                          float defaultValue, bool stepped, std::function<float()> get, std::function<void (float)> set,
                          std::function<juce::String (float)> text, const juce::String& help)
{
    ParamBinding b;
    b.get = std::move (get);
    b.set = std::move (set);
    b.text = std::move (text);
    b.label = [label] { return label; };
    // centre keeps its default of -1, so a range that starts at 0 is linear.
    b.minValue = minValue;
    b.maxValue = maxValue;
    b.defaultValue = defaultValue;
    b.stepped = stepped;
    b.bipolar = minValue < 0.0f;
    b.name = name;
    b.help = help;
    return b;
}
} // namespace bxui
