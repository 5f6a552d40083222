// Parameters: the table of the processor's parameters under stable ids, values and texts for the
// host, host changes applied to the processor, and the processor's own edits queued for the host
// as gestures and values.

#include "wrappers/clap/ClapAdapter.h"

#include "wrappers/clap/ClapSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bxclap
{
using namespace clapabi;

// Values cross this boundary in plain units, while JUCE works with 0 to 1, so both directions
// convert. Host changes are applied under a ScopedHostChange, which tells the listener callbacks
// not to report them back. The plug-in's own edits go through a fifo that pushOutgoing empties
// into the host's event list. Everything relies on buildParams having filled the tables first.
const clap_plugin_params_t paramsExtension {
    [] (const clap_plugin_t* p) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? a->paramCount() : 0;
    },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && info != nullptr && guarded (false, [&] { return a->paramInfo (index, *info); });
    },
    [] (const clap_plugin_t* p, clap_id id, double* value) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && value != nullptr && guarded (false, [&] { return a->paramValue (id, *value); });
    },
    [] (const clap_plugin_t* p, clap_id id, double value, char* buffer, uint32_t capacity) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && guarded (false, [&] { return a->valueToText (id, value, buffer, capacity); });
    },
    [] (const clap_plugin_t* p, clap_id id, const char* text, double* value) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && value != nullptr && guarded (false, [&] { return a->textToValue (id, text, *value); });
    },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        if (auto* a = Adapter::from (p))
            guardedVoid ([&] { a->flush (in, out); });
    }
};

namespace
{
// JUCE keeps a parameter's default only in normalised form, and converting it back comes out a
// few units off in the last place (3.00000024 for 3). The shortest decimal that maps to the same
// normalised default is the plain value the parameter was made with.
double exactDefault (const juce::RangedAudioParameter& parameter)
{
    const float normalised = parameter.getDefaultValue();
    const float approximate = parameter.convertFrom0to1 (normalised);
    // For 3.00000024 one digit already gives 3, which is returned if it maps to the same
    // normalised default. Nine digits are enough to identify a float exactly, so more would add
    // nothing.
    for (int digits = 1; digits <= 9; ++digits)
    {
        char text[48];
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) approximate);
        const float candidate = std::strtof (text, nullptr);
        if (parameter.convertTo0to1 (candidate) == normalised)
            return candidate;
    }
    return approximate;
}

// The unit as a suffix of the number: a word takes one space, a sign such as ":1" or "%" none.
juce::String withUnit (const juce::String& number, const juce::String& label)
{
    const auto unit = label.trim();
    if (unit.isEmpty())
        return number;
    return juce::CharacterFunctions::isLetterOrDigit (unit[0]) ? number + " " + unit : number + unit;
}
} // namespace

clap_id paramIdFor (const juce::String& parameterId)
{
    // 32-bit FNV-1a of the UTF-8 id; the top bit stays clear so no id is CLAP's invalid one.
    uint32_t hash = 2166136261u;
    for (const char* c = parameterId.toRawUTF8(); *c != '\0'; ++c)
    {
        // The cast keeps bytes above 127 from being sign-extended, which would give non-ASCII ids
        // a different hash where char is signed.
        hash ^= static_cast<unsigned char> (*c);
        hash *= 16777619u;
    }
    return hash & 0x7fffffffu;
}

bool Adapter::buildParams()
{
    // The table keeps the processor's own order, because the listener callbacks use JUCE's
    // parameter index directly as an index into params.
    const auto& all = processor->getParameters();
    params.clear();
    params.reserve ((size_t) all.size());
    for (auto* parameter : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // One parameter without a range fails the whole build; leaving it out would shift every
        // index after it.
        if (ranged == nullptr)
            return false;

        Param p;
        p.parameter = ranged;
        p.id = paramIdFor (ranged->getParameterID());
        const auto& range = ranged->getNormalisableRange();
        p.minValue = range.start;
        p.maxValue = range.end;
        p.defaultValue = exactDefault (*ranged);

        // A whole step from a whole start means that values are integers: 1 to 16 in steps of 1 is
        // stepped, 0 to 1 in steps of 0.1 is not. An interval of 0 is a continuous range.
        const bool integerSteps = range.interval > 0.0f && range.interval == std::floor (range.interval)
                                  && range.start == std::floor (range.start);
        if (ranged->isDiscrete() || integerSteps)
            p.flags |= kParamIsStepped;
        // The enum flag needs a text for every step, so that each value has a name to show.
        if (ranged->isDiscrete() && ranged->getAllValueStrings().size() == ranged->getNumSteps())
            p.flags |= kParamIsEnum;
        if (ranged->isAutomatable())
            p.flags |= kParamIsAutomatable;

        // JUCE lists the groups from the outermost inwards, so the joined names read as a path. A
        // parameter outside any group gets an empty module.
        juce::StringArray groups;
        for (auto* group : processor->getParameterTree().getGroupsForParameter (ranged))
            groups.add (group->getName());
        p.module = groups.joinIntoString ("/").toStdString();

        params.push_back (std::move (p));
    }

    paramsById.clear();
    for (size_t i = 0; i < params.size(); ++i)
        paramsById.emplace_back (params[i].id, (int) i);
    // Pairs sort by id first, which puts equal ids next to each other for the check below and
    // allows the binary search in paramById. params itself is not reordered.
    std::sort (paramsById.begin(), paramsById.end());
    // Two parameters on one id would misroute automation: refuse to run rather than guess.
    for (size_t i = 1; i < paramsById.size(); ++i)
        if (paramsById[i].first == paramsById[i - 1].first)
            return false;
    return true;
}

const Adapter::Param* Adapter::paramById (clap_id id) const noexcept
{
    // Positions start at 0, so the pair of id and 0 sorts no later than the real entry, and
    // lower_bound lands on it if it exists.
    const auto found = std::lower_bound (paramsById.begin(), paramsById.end(), std::make_pair (id, 0));
    if (found == paramsById.end() || found->first != id)
        return nullptr;
    return &params[(size_t) found->second];
}

double Adapter::plainValue (const Param& p, float normalised) const
{
    // The clamp comes first because convertFrom0to1 is defined only for 0 to 1.
    return (double) p.parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
}

uint32_t Adapter::paramCount() const
{
    return (uint32_t) params.size();
}

bool Adapter::paramInfo (uint32_t index, clap_param_info_t& info) const
{
    if (index >= params.size())
        return false;
    const auto& p = params[index];
    // Clearing the struct leaves no stale bytes in the fields and text buffers.
    std::memset (&info, 0, sizeof (info));
    info.id = p.id;
    info.flags = p.flags;
    info.cookie = nullptr;
    copyText (info.name, sizeof (info.name), p.parameter->getName (1024).toRawUTF8());
    copyText (info.module, sizeof (info.module), p.module.c_str());
    info.min_value = p.minValue;
    info.max_value = p.maxValue;
    info.default_value = p.defaultValue;
    return true;
}

bool Adapter::paramValue (clap_id id, double& value) const
{
    const auto* p = paramById (id);
    if (p == nullptr)
        return false;
    value = plainValue (*p, p->parameter->getValue());
    return true;
}

bool Adapter::valueToText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    const auto* p = paramById (id);
    if (p == nullptr || buffer == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;
    double plain = std::clamp (value, p->minValue, p->maxValue);
    // This matches applyHostValue: for a stepped parameter 3.7 is shown as step 3, the value that
    // would really be set.
    if ((p->flags & kParamIsStepped) != 0)
        plain = std::trunc (plain);

    const auto text = withUnit (p->parameter->getText (p->parameter->convertTo0to1 ((float) plain), 0), p->parameter->getLabel());
    copyText (buffer, capacity, text.toRawUTF8());
    return true;
}

bool Adapter::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* p = paramById (id);
    if (p == nullptr || text == nullptr)
        return false;
    auto s = juce::String::fromUTF8 (text).trim();
    if (s.isEmpty())
        return false;

    // A discrete parameter takes only its own texts, in any letter case. Position i of n becomes i
    // / (n - 1), so the third of four choices is 2/3 before conversion; with a single step the
    // division is avoided.
    if (p->parameter->isDiscrete())
    {
        const auto strings = p->parameter->getAllValueStrings();
        const int steps = p->parameter->getNumSteps();
        for (int i = 0; i < strings.size() && i < steps; ++i)
        {
            if (strings[i].equalsIgnoreCase (s))
            {
                value = plainValue (*p, steps > 1 ? (float) i / (float) (steps - 1) : 0.0f);
                return true;
            }
        }
        return false;
    }

    const auto unit = p->parameter->getLabel().trim();
    // The unit that valueToText appends is taken off again, so "12 ms" is read as "12".
    if (unit.isNotEmpty() && s.endsWithIgnoreCase (unit))
        s = s.dropLastCharacters (unit.length()).trim();
    // A number must lead; JUCE's own reader then parses it independently of the C locale.
    const auto first = s[0];
    // Text such as "abc" or a lone "-" is refused here, before JUCE's reader can turn it into some
    // number.
    if (! (juce::CharacterFunctions::isDigit (first) || first == '-' || first == '+' || first == '.')
        || ! s.containsAnyOf ("0123456789"))
        return false;

    // getValueForText answers in normalised form and plainValue clamps it, so a number beyond the
    // range ends at the nearer limit.
    const double plain = plainValue (*p, p->parameter->getValueForText (s));
    if (! std::isfinite (plain))
        return false;
    value = plain;
    return true;
}

void Adapter::applyHostValue (const Param& p, double plain)
{
    // NaN or infinity from the host is dropped before the clamp, which cannot put NaN in range.
    if (! std::isfinite (plain))
        return;
    plain = std::clamp (plain, p.minValue, p.maxValue);
    // The host truncates stepped values; so does the plug-in, to agree on every step.
    if ((p.flags & kParamIsStepped) != 0)
        plain = std::trunc (plain);
    const float normalised = p.parameter->convertTo0to1 ((float) plain);
    // The comparison is made after conversion to float, so a repeated value sends no notification
    // to the listeners.
    if (normalised == p.parameter->getValue())
        return;
    // Notifying keeps the parameter state's values, which the processor reads, in step.
    const ScopedHostChange fromHost;
    // The listeners run inside this call, so fromHost must still be alive here; without it the
    // change would be queued and sent back to the host.
    p.parameter->setValueNotifyingHost (normalised);
}

bool Adapter::applyParamEvent (const clap_event_header_t& header)
{
    const auto* event = eventAs<clap_event_param_value_t> (header);
    if (event == nullptr)
        return false;
    // An id that is not in the table changes nothing and is reported as not applied.
    const auto* p = paramById (event->param_id);
    if (p == nullptr)
        return false;
    applyHostValue (*p, event->value);
    return true;
}

void Adapter::applyInputEvents (const clap_input_events_t* in)
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;
    const uint32_t count = in->size (in);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);
        // The declared size is tested before the type is trusted, and events from other spaces are
        // skipped because their type numbers mean something else.
        if (header != nullptr && header->size >= sizeof (clap_event_header_t) && header->space_id == kCoreEventSpace
            && header->type == kEventParamValue)
            applyParamEvent (*header);
    }
}

void Adapter::flush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (processor == nullptr)
        return;
    // While this object lives, queueOutgoing does not ask for a flush. Edits caused by the
    // incoming events are collected by pushOutgoing just below.
    const ScopedEventCallback inside;
    applyInputEvents (in);
    pushOutgoing (out, 0);
}

void Adapter::queueOutgoing (uint16_t type, int index, double value)
{
    {
        // AbstractFifo allows one writer and one reader at a time. The lock makes the many writers
        // act as one, and its block ends before the host is called, so the lock is not held during
        // foreign code.
        const juce::SpinLock::ScopedLockType lock (outgoingWriteLock);
        int start1, size1, start2, size2;
        outgoingFifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 + size2 == 0)
            return; // the host has not collected for a long time: drop rather than block
        // The single free slot may lie in either part of the ring, so the part that is not empty
        // is used.
        outgoing[(size_t) (size1 > 0 ? start1 : start2)] = { type, index, value };
        outgoingFifo.finishedWrite (1);
    }
    if (! ScopedEventCallback::active() && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void Adapter::pushOutgoing (const clap_output_events_t* out, uint32_t time)
{
    int start1, size1, start2, size2;
    // Only entries ready at this moment are taken. They come in two runs when the ring wraps: four
    // entries from slot 8190 are read as 8190 and 8191, then 0 and 1.
    outgoingFifo.prepareToRead (outgoingFifo.getNumReady(), start1, size1, start2, size2);

    auto send = [&] (const OutgoingChange& change) {
        if (out == nullptr || out->try_push == nullptr || change.index < 0 || (size_t) change.index >= params.size())
            return;
        const clap_id id = params[(size_t) change.index].id;
        if (change.type == kEventParamValue)
        {
            clap_event_param_value_t event {};
            event.header = { (uint32_t) sizeof (event), time, kCoreEventSpace, kEventParamValue, 0 };
            event.param_id = id;
            event.cookie = nullptr;
            // In CLAP -1 is a wildcard: the value belongs to the whole parameter and not to one
            // note, port, channel or key.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = change.value;
            out->try_push (out, &event.header);
        }
        else
        {
            clap_event_param_gesture_t event {};
            event.header = { (uint32_t) sizeof (event), time, kCoreEventSpace, change.type, 0 };
            event.param_id = id;
            out->try_push (out, &event.header);
        }
    };

    for (int i = 0; i < size1; ++i)
        send (outgoing[(size_t) (start1 + i)]);
    for (int i = 0; i < size2; ++i)
        send (outgoing[(size_t) (start2 + i)]);
    // The slots are released only after both runs have been read, so a writer cannot overwrite an
    // entry still in use.
    outgoingFifo.finishedRead (size1 + size2);
}

void Adapter::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // A change that came from the host is not echoed. The index test also covers calls made while
    // the table is still empty.
    if (ScopedHostChange::active() || index < 0 || (size_t) index >= params.size())
        return;
    queueOutgoing (kEventParamValue, index, plainValue (params[(size_t) index], newValue));
}

void Adapter::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (ScopedHostChange::active() || index < 0 || (size_t) index >= params.size())
        return;
    // The 0.0 only fills the field; pushOutgoing does not read the value of a gesture.
    queueOutgoing (kEventParamGestureBegin, index, 0.0);
}

void Adapter::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (ScopedHostChange::active() || index < 0 || (size_t) index >= params.size())
        return;
    // The end travels through the same fifo as the begin and the values, so the host receives them
    // in the order they were queued.
    queueOutgoing (kEventParamGestureEnd, index, 0.0);
}

void Adapter::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Latency may change only across a restart.
    if (details.latencyChanged && active.load() && latency() != reportedLatency && host->request_restart != nullptr)
        host->request_restart (host);

    // The requests are only flagged here and carried out in runMainThreadRequests, because this
    // callback may arrive on another thread. The flags are set before the single request_callback,
    // so one callback serves both.
    bool wantMainThread = false;
    if (details.parameterInfoChanged)
    {
        rescanInfoPending.store (true);
        wantMainThread = true;
    }
    if (details.nonParameterStateChanged)
    {
        markDirtyPending.store (true);
        wantMainThread = true;
    }
    if (wantMainThread && host->request_callback != nullptr)
        host->request_callback (host);
}

} // namespace bxclap
