// Processing: the host's audio and events cut into segments at parameter, transport and choke
// events, each segment rendered by the processor, its MIDI output sent back as events; the play
// head that the processor reads.

#include "wrappers/clap/ClapAdapter.h"

#include "wrappers/clap/ClapSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bxclap
{
using namespace clapabi;

namespace
{
// Bytes of a MIDI 1 message by its status byte; 0 for what the processor cannot take as three
// bytes (no status, system exclusive, undefined).
int midiMessageLength (uint8_t status)
{
    if (status < 0x80)
        return 0;
    if (status < 0xc0 || (status >= 0xe0 && status < 0xf0))
        return 3;
    if (status < 0xe0)
        return 2;
    switch (status)
    {
        case 0xf1:
        case 0xf3: return 2;
        case 0xf2: return 3;
        case 0xf6:
        case 0xf8:
        case 0xfa:
        case 0xfb:
        case 0xfc:
        case 0xfe:
        case 0xff: return 1;
        default: return 0;
    }
}

bool isSegmentBoundary (const clap_event_header_t& header)
{
    // The processor reads parameters and the play head once per block and chokes voices at a
    // block's start, so the block is split where they change; notes keep their offsets inside a
    // block anyway.
    return header.type == kEventParamValue || header.type == kEventTransport || header.type == kEventNoteChoke;
}

juce::AudioPlayHead::PositionInfo positionAt (const clap_event_transport_t& t, double secondsAhead, double sampleRate)
{
    juce::AudioPlayHead::PositionInfo info;
    const bool playing = (t.flags & kTransportIsPlaying) != 0;
    const bool looping = (t.flags & kTransportIsLoopActive) != 0;
    info.setIsPlaying (playing);
    info.setIsRecording ((t.flags & kTransportIsRecording) != 0);
    info.setIsLooping (looping);

    double bpm = 0.0;
    if ((t.flags & kTransportHasTempo) != 0 && std::isfinite (t.tempo) && t.tempo > 0.0)
    {
        bpm = t.tempo;
        info.setBpm (bpm);
    }
    if ((t.flags & kTransportHasTimeSignature) != 0 && t.tsig_num > 0 && t.tsig_denom > 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { t.tsig_num, t.tsig_denom });

    const double ahead = playing ? secondsAhead : 0.0;
    if ((t.flags & kTransportHasBeatsTimeline) != 0)
    {
        info.setPpqPosition ((double) t.song_pos_beats / kBeatTimeFactor + ahead * bpm / 60.0);
        info.setPpqPositionOfLastBarStart ((double) t.bar_start / kBeatTimeFactor);
        info.setBarCount (t.bar_number);
        if (looping)
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) t.loop_start_beats / kBeatTimeFactor,
                                                                  (double) t.loop_end_beats / kBeatTimeFactor });
    }
    if ((t.flags & kTransportHasSecondsTimeline) != 0)
    {
        const double seconds = (double) t.song_pos_seconds / kSecTimeFactor + ahead;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((int64_t) std::llround (seconds * sampleRate));
    }
    return info;
}
} // namespace

clap_process_status Adapter::process (const clap_process_t& p)
{
    if (processor == nullptr || ! active.load())
        return kProcessError;

    const ScopedEventCallback inside;
    const uint32_t frames = p.frames_count;
    pushOutgoing (p.out_events, 0);

    transport.valid = p.transport != nullptr;
    if (transport.valid)
    {
        transport.event = *p.transport;
        transport.origin = 0;
    }

    const auto* in = p.in_events;
    const uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0;
    uint32_t next = 0;

    if (frames == 0)
    {
        applyInputEvents (in);
        pushOutgoing (p.out_events, 0);
        return kProcessContinue;
    }

    uint32_t start = 0;
    while (start < frames)
    {
        uint32_t end = std::min (frames, start + preparedBlock);
        midi.clear();

        for (; next < count; ++next)
        {
            const auto* header = in->get (in, next);
            if (header == nullptr || header->size < sizeof (clap_event_header_t) || header->space_id != kCoreEventSpace)
                continue;
            // Late or out-of-range times are taken as "now": the list is meant to be sorted.
            const uint32_t time = std::max (start, std::min (header->time, frames - 1));
            if (time >= end)
                break;
            if (time > start && isSegmentBoundary (*header))
            {
                end = time;
                break;
            }

            if (header->type == kEventParamValue)
                applyParamEvent (*header);
            else if (header->type == kEventTransport)
            {
                if (const auto* t = eventAs<clap_event_transport_t> (*header))
                {
                    transport.valid = true;
                    transport.event = *t;
                    transport.origin = time;
                }
            }
            else if (header->type == kEventNoteChoke)
                chokeNote (*header);
            else
                addNoteEvent (*header, (int) (time - start));
        }

        renderSegment (p, start, end - start);
        sendMidiOutput (p.out_events, start, end - start);
        start = end;
    }

    pushOutgoing (p.out_events, frames - 1);

    // Without host timers the message loop runs from main-thread callbacks asked for here.
    if (timerId == kInvalidId && host->request_callback != nullptr)
    {
        samplesSinceCallback += frames;
        if (samplesSinceCallback >= (uint32_t) (sampleRate / 50.0))
        {
            samplesSinceCallback = 0;
            host->request_callback (host);
        }
    }
    return kProcessContinue;
}

void Adapter::renderSegment (const clap_process_t& p, uint32_t start, uint32_t length)
{
    position = transport.valid
                   ? juce::Optional<PositionInfo> (positionAt (transport.event, (double) (start - transport.origin) / sampleRate, sampleRate))
                   : juce::Optional<PositionInfo>();

    for (int c = 0; c < totalChannels; ++c)
        channelPointers[(size_t) c] = scratch.data() + (size_t) c * preparedBlock;

    const uint32_t hostOutputs = p.audio_outputs != nullptr ? p.audio_outputs_count : 0;
    for (uint32_t b = 0; b < hostOutputs; ++b)
    {
        auto& port = p.audio_outputs[b];
        port.constant_mask = 0;
        if (port.data32 == nullptr)
            continue;
        const uint32_t mapped = b < outputBusChannels.size() ? (uint32_t) outputBusChannels[b] : 0;
        for (uint32_t c = 0; c < port.channel_count; ++c)
        {
            float* channel = port.data32[c];
            if (channel == nullptr)
                continue;
            const int index = c < mapped ? outputBusFirst[b] + (int) c : -1;
            if (index >= 0 && index < totalChannels)
                channelPointers[(size_t) index] = channel + start;
            else
                std::fill (channel + start, channel + start + length, 0.0f); // a channel the processor does not write
        }
    }

    // Host inputs are read-only: they are copied into the processor's shared channels.
    const clap_audio_buffer_t* inputPort = p.audio_inputs != nullptr && p.audio_inputs_count > 0 ? &p.audio_inputs[0] : nullptr;
    for (int c = 0; c < inputChannels; ++c)
    {
        float* destination = channelPointers[(size_t) (inputFirst + c)];
        const float* source = inputPort != nullptr && inputPort->data32 != nullptr && (uint32_t) c < inputPort->channel_count
                                  ? inputPort->data32[c]
                                  : nullptr;
        if (source == nullptr)
            std::fill (destination, destination + length, 0.0f);
        else if (source + start != destination)
            std::memmove (destination, source + start, length * sizeof (float));
    }

    buffer.setDataToReferTo (channelPointers.data(), totalChannels, 0, (int) length);
    if (processor->isSuspended())
    {
        buffer.clear();
        midi.clear();
        return;
    }
    processor->processBlock (buffer, midi);
}

bool Adapter::addNoteEvent (const clap_event_header_t& header, int position)
{
    switch (header.type)
    {
        case kEventNoteOn:
        case kEventNoteOff:
        {
            const auto* note = eventAs<clap_event_note_t> (header);
            // Only fully addressed notes can become MIDI; wildcards address no single key.
            if (note == nullptr || note->key < 0 || note->key > 127 || note->channel < 0 || note->channel > 15)
                return false;
            const double velocity = std::isfinite (note->velocity) ? std::clamp (note->velocity, 0.0, 1.0) : 0.0;
            const int channel = note->channel + 1;
            const int midiVelocity = (int) std::lround (velocity * 127.0);
            if (header.type == kEventNoteOn)
                // Velocity 0 is a real note-on here, while MIDI would read it as a note-off.
                return midi.addEvent (juce::MidiMessage::noteOn (channel, note->key, (juce::uint8) std::max (1, midiVelocity)), position);
            return midi.addEvent (juce::MidiMessage::noteOff (channel, note->key, (juce::uint8) midiVelocity), position);
        }

        case kEventMidi:
        {
            const auto* event = eventAs<clap_event_midi_t> (header);
            if (event == nullptr)
                return false;
            const int length = midiMessageLength (event->data[0]);
            if (length == 0)
                return false;
            for (int i = 1; i < length; ++i)
                if (event->data[i] >= 0x80)
                    return false;
            return midi.addEvent (event->data, length, position);
        }

        default:
            return false; // expressions, modulation, sysex, MIDI 2: not for this processor
    }
}

// A drum hit ignores its note-off, so a choke has a way of its own: the voices of the track the
// key plays fade as its choke group would fade them; a choke of every key (a host's panic or a
// double stop) fades every voice. Any channel, as for the notes.
void Adapter::chokeNote (const clap_event_header_t& header)
{
    const auto* note = eventAs<clap_event_note_t> (header);
    if (note == nullptr || extensions == nullptr || note->key > 127)
        return;
    extensions->chokeKey (note->key < 0 ? -1 : note->key);
}

void Adapter::sendMidiOutput (const clap_output_events_t* out, uint32_t start, uint32_t length)
{
    if (out != nullptr && out->try_push != nullptr)
    {
        for (const auto meta : midi)
        {
            if (meta.numBytes < 1 || meta.numBytes > 3 || meta.data[0] == 0xf0)
                continue;
            clap_event_midi_t event {};
            event.header.size = sizeof (event);
            event.header.time = start + (uint32_t) std::clamp (meta.samplePosition, 0, (int) length - 1);
            event.header.space_id = kCoreEventSpace;
            event.header.type = kEventMidi;
            event.port_index = 0;
            std::memcpy (event.data, meta.data, (size_t) meta.numBytes);
            out->try_push (out, &event.header);
        }
    }
    midi.clear();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Adapter::getPosition() const
{
    return position;
}

} // namespace bxclap
