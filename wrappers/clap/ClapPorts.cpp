// The audio ports (the processor's buses) and the note ports (MIDI in and out).

#include "wrappers/clap/ClapAdapter.h"

#include "wrappers/clap/ClapSupport.h"

#include <cstring>

namespace bxclap
{
using namespace clapabi;

// Answers the host's questions about how many audio and note ports there are and what each looks
// like. The host calls a table entry, which finds the Adapter behind the plug-in pointer and
// forwards to its method inside guarded, so a missing adapter or an exception reads as 0 ports or
// false. The info methods check the index against the matching count method, then fill the host's
// struct from the processor's current buses and MIDI abilities.
const clap_plugin_audio_ports_t audioPortsExtension {
    [] (const clap_plugin_t* p, bool isInput) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? guarded<uint32_t> (0, [&] { return a->audioPortCount (isInput); }) : 0;
    },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && info != nullptr && guarded (false, [&] { return a->audioPortInfo (index, isInput, *info); });
    }
};

const clap_plugin_note_ports_t notePortsExtension {
    [] (const clap_plugin_t* p, bool isInput) -> uint32_t {
        auto* a = Adapter::from (p);
        return a != nullptr ? guarded<uint32_t> (0, [&] { return a->notePortCount (isInput); }) : 0;
    },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info) -> bool {
        auto* a = Adapter::from (p);
        return a != nullptr && info != nullptr && guarded (false, [&] { return a->notePortInfo (index, isInput, *info); });
    }
};

uint32_t Adapter::audioPortCount (bool isInput) const
{
    return processor != nullptr ? (uint32_t) processor->getBusCount (isInput) : 0;
}

bool Adapter::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    // The range check comes before the cast to int below, and index 0 fails too when there are no
    // buses.
    if (processor == nullptr || index >= audioPortCount (isInput))
        return false;
    const auto* bus = processor->getBus (isInput, (int) index);
    if (bus == nullptr)
        return false;

    std::memset (&info, 0, sizeof (info));
    info.id = index;
    copyText (info.name, sizeof (info.name), bus->getName().toRawUTF8());
    info.flags = index == 0 ? kAudioPortIsMain : 0;
    // A disabled bus reports its default layout's size: a stereo bus that is off still shows 2
    // channels, not 0.
    const int channels = bus->isEnabled() ? bus->getNumberOfChannels() : bus->getDefaultLayout().size();
    info.channel_count = (uint32_t) channels;
    // Other widths, such as 6 channels, leave the type null and are described by channel_count
    // alone.
    info.port_type = channels == 2 ? kPortStereo : (channels == 1 ? "mono" : nullptr);
    info.in_place_pair = kInvalidId;
    return true;
}

uint32_t Adapter::notePortCount (bool isInput) const
{
    if (processor == nullptr)
        return 0;
    return (isInput ? processor->acceptsMidi() : processor->producesMidi()) ? 1 : 0;
}

bool Adapter::notePortInfo (uint32_t index, bool isInput, clap_note_port_info_t& info) const
{
    // Also covers a null processor, whose count is 0.
    if (index >= notePortCount (isInput))
        return false;
    std::memset (&info, 0, sizeof (info));
    info.id = 0;
    if (isInput)
    {
        // addNoteEvent accepts both kinds of event.
        info.supported_dialects = kNoteDialectClap | kNoteDialectMidi;
        info.preferred_dialect = kNoteDialectClap;
        copyText (info.name, sizeof (info.name), "Notes");
    }
    else
    {
        // sendMidiOutput pushes only kEventMidi events, so no other dialect is offered.
        info.supported_dialects = kNoteDialectMidi;
        info.preferred_dialect = kNoteDialectMidi;
        copyText (info.name, sizeof (info.name), "MIDI Out");
    }
    return true;
}

} // namespace bxclap
