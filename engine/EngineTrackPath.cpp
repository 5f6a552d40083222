// The track sound path: parameter resolution, triggering and the eight tracks' slices.

#include "engine/Engine.h"
#include "engine/Simd.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "model/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bx
{
namespace
{
// Nearest integer, halves to even: how choice values are read in the track path.
inline int nearest (float v) noexcept
{
    // The clamp keeps the cast to int in range, and an infinity or a not-a-number reads as choice
    // 0. Halves go to the even side: 2.5 gives 2, 3.5 gives 4.
    return std::isfinite (v) ? (int) roundHalfEven (std::clamp (v, -1.0e6f, 1.0e6f)) : 0;
}

// Length of one LFO cycle in beats, indexed by the sync choice. advanceLfo looks it up only from
// bars8 on: at 120 beats per minute the entry 4.0 gives 2 / 4 = 0.5 cycles per second.
constexpr double kSyncBeats[15] = { 0.0, 32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 0.125,
                                    2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.5, 0.75 };
} // namespace

// Builds the track's effective values in a fixed order: live values, morph towards the second kit,
// locks, then the model. Triggering and rendering both read the result from tr.resolved.
void Engine::resolveTrackParams (int t)
{
    auto& tr = tracks[t];
    const float xy = globalParams[GlobalParam::xy];
    const float* live = trackParams[t];
    // At or below this threshold the morph counts as off, and the live values are copied without
    // touching the second kit.
    if (xy > 0.0005f)
    {
        const auto& kitB = model->kits[std::clamp (kitY.load (std::memory_order_relaxed), 0, kNumKits - 1)];
        const float* other = kitB.values[t];
        for (int p = 0; p < kNumTrackParams; ++p)
        {
            const float v = live[p];
            const float b = other[p];
            // Continuous values blend: v = 0.2, b = 0.8 and xy = 0.25 give 0.35. Discrete ones
            // switch over at 0.5, since a number between two choices would select some unrelated
            // third one.
            tr.resolved[p] = discreteParams[p] ? (xy >= 0.5f ? b : v) : v + (b - v) * xy;
        }
    }
    else
    {
        std::copy (live, live + kNumTrackParams, tr.resolved);
    }
    // Locks win over the morph. No flag is set without anyLock.
    if (tr.anyLock)
        for (int p = 0; p < kNumTrackParams; ++p)
            if (tr.lockFlags[p])
                tr.resolved[p] = tr.lockValues[p];
    // Chosen after the locks, so a lock on "inst" changes the model as well.
    tr.resolvedModel = &instrumentModel (std::clamp (nearest (tr.resolved[TrackParam::inst]), 0, kNumInstrumentModels - 1));
    tr.resolvedCurrent = true;
}

// The resolution's inputs change with a chunk and with the track's events only.
void Engine::ensureResolved (int t)
{
    // Whatever changes a live value, the morph, the second kit or a lock has to clear this flag,
    // or the track goes on playing the old resolution.
    if (! tracks[t].resolvedCurrent)
        resolveTrackParams (t);
}

// Starts a hit: velocity becomes a gain, the choke group is faded, the main and layer voices move
// to their other slots, and the modulators restart. velocity is on the MIDI scale up to 127.
// sampleOffset only places the MIDI events; the voices are not given it.
void Engine::triggerTrack (int t, float velocity, int pitch, int sampleOffset, juce::MidiBuffer* midiOut)
{
    auto& tr = tracks[t];
    // Has to come before anything reads tr.resolved or tr.resolvedModel.
    ensureResolved (t);
    const float* r = tr.resolved;
    const int modelIndex = std::clamp (nearest (r[TrackParam::inst]), 0, kNumInstrumentModels - 1);
    const auto& mdl = *tr.resolvedModel;

    const float s = std::clamp (r[TrackParam::velsens], 0.0f, 1.0f);
    const float vn = velocity / 127.0f;
    // Sensitivity blends between a constant 1 and the squared velocity. With s = 0.5 and a
    // velocity of 63.5, vn is 0.5 and the gain is 0.5 x 0.25 + 0.5 = 0.625.
    const float velocityGain = s * vn * vn + (1.0f - s);

    // A value outside the four groups chokes nothing.
    const int group = nearest (r[TrackParam::choke]);
    if (group >= ChokeGroup::group1 && group <= ChokeGroup::group4)
    {
        for (int o = 0; o < kNumTracks; ++o)
        {
            // The track itself is skipped because its own voices are faded further down, as they
            // change slots.
            if (o == t || nearest (tracks[o].resolved[TrackParam::choke]) != group)
                continue;
            for (auto& v : tracks[o].voices)
                v.requestFade();
        }
    }

    const SampleData* sample = samples[std::clamp (nearest (r[TrackParam::sample]), 0, kPoolSlots - 1)];
    const bool slicer = mdl.family == ModelFamily::Sample && nearest (mdl.params[SampleParam::mode]) == SampleMode::slicer;
    // In slicer mode the note's pitch reaches start() only. With 0 here renderVoices does not
    // transpose by the note, and that holds for the layer voice too, which uses the same
    // triggerPitch.
    tr.triggerPitch = slicer ? 0 : pitch;

    // Slots 0 and 1 take turns as main voice, so the previous hit can fade out in its own slot
    // while the new one starts in the other. The fading voice is still rendered but gets no more
    // parameters.
    tr.voices[tr.mainVoice].requestFade();
    tr.mainVoice = tr.mainVoice == 0 ? 1 : 0;
    // Fixed at the trigger: the voice keeps this mutation until the next hit, even if the
    // parameter moves meanwhile.
    tr.mutation = std::clamp (nearest (r[TrackParam::mut]), 0, kNumMutations - 1);
    {
        // The serial moves on with each voice started, so the main and layer voices of one hit are
        // seeded from different numbers.
        const uint32_t seed = hashMix (triggerSerial++);
        tr.voices[tr.mainVoice].start (mdl, velocityGain * modelLevelTrim (modelIndex, tr.mutation), pitch, sample, seed);
    }
    tr.mainModel = &mdl;

    // Comes before the layer choice is read, so that a layer that has just been switched off fades
    // out too.
    tr.voices[tr.layerVoice].requestFade();
    const int layer = nearest (r[TrackParam::layinst]);
    if (layer >= 1)
    {
        // Choice 0 means no layer, so the models are shifted by one: choice 3 is model 2.
        const int layerIndex = std::clamp (layer - 1, 0, kNumInstrumentModels - 1);
        const auto& lm = instrumentModel (layerIndex);
        // The layer alternates between slots 2 and 3, apart from the main voice's 0 and 1.
        tr.layerVoice = tr.layerVoice == 2 ? 3 : 2;
        tr.layerMutation = std::clamp (nearest (r[TrackParam::laymut]), 0, kNumMutations - 1);
        const uint32_t seed = hashMix (triggerSerial++);
        const float gain = modelLevelTrim (layerIndex, tr.layerMutation) * velocityGain
                           * std::clamp (r[TrackParam::laylevel], 0.0f, 1.0f) * 1.3f;
        tr.voices[tr.layerVoice].start (lm, gain, pitch, sample, seed);
        tr.layerModel = &lm;
    }
    else
    {
        // Without a model renderVoices sends no more parameters to the layer voice, but it still
        // renders it while it fades.
        tr.layerModel = nullptr;
    }

    // A free LFO runs on across hits; in the other modes each hit restarts it.
    if (nearest (r[TrackParam::lfomode]) != LfoMode::free)
        tr.lfo.reset();

    // Both envelopes start from 1 at the hit and fall from there, one in applyFilter and the other
    // in addInput.
    tr.filterEnvelope = 1.0f;
    tr.inputEnvelope = 1.0f;
    triggerCounts[t].fetch_add (1);

    if (midiOut != nullptr && switchOn (globalParams[GlobalParam::midiout]))
    {
        const int note = kTrackNote + t;
        if (tr.noteOffCountdown > 0 || pendingNoteOff[t])
        {
            // The old note ends before the new one begins, and no later than the new one's
            // position. With sampleOffset 40, a countdown of 11 puts the note-off at 10 and a
            // countdown of 100 puts it at 40. At an equal position it still comes first, because
            // it is added first.
            const int due = tr.noteOffCountdown > 0 ? std::clamp (tr.noteOffCountdown - 1, 0, sampleOffset) : sampleOffset;
            midiOut->addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), due);
        }
        pendingNoteOff[t] = false;
        // At least 1, because a note-on with velocity 0 means note-off in MIDI.
        const int vel = (int) std::clamp (velocity, 1.0f, 127.0f);
        midiOut->addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) vel), sampleOffset);
        // The note lasts 60 ms, 2880 samples at 48 kHz. The countdown includes the offset, so it
        // counts from the same origin as sampleOffset.
        tr.noteOffCountdown = sampleOffset + (int) (0.06 * sampleRate);
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering

void Engine::renderTracks (int start, int count)
{
    const bool haveInput = context != nullptr && context->input[0] != nullptr;
    for (int t = 0; t < kNumTracks; ++t)
        simd::dispatchMember<&Engine::renderTrack> (*this, t, start, count, haveInput);
}

// Renders one slice in the order LFO, voices, input, drive, filter, insert, mix. The work happens
// in sliceBuffer from index 0, while start is the slice's place in the longer input, mix, bus and
// send buffers. count must be from 1 to kSliceSize, because mixTrackSlice divides by it and fills
// arrays of that size.
void Engine::renderTrack (int t, int start, int count, bool haveInput)
{
    auto& tr = tracks[t];
    ensureResolved (t);
    float w[kNumTrackParams];
    // The LFO changes this copy only. Modulating tr.resolved itself would pile up from slice to
    // slice, as it is not rebuilt for each one.
    std::copy (std::begin (tr.resolved), std::end (tr.resolved), w);

    // Runs before the early return below, so the LFO keeps its time while the track is silent. The
    // gains come after the modulation because volume and pan can be its destinations.
    const double inc = advanceLfo (tr, w, count);
    modulate (tr, w, inc);
    const TrackGains gains = trackGains (t, w);

    const auto& trackModel = *tr.resolvedModel; // the LFO does not move "inst"
    const bool inputFamily = trackModel.family == ModelFamily::Input;
    // Taken before rendering, so a voice that ends within this slice still has the slice mixed and
    // the tail restarted.
    bool anyActive = false;
    for (auto& v : tr.voices)
        anyActive = anyActive || v.isActive();

    if (! (inputFamily && haveInput) && ! anyActive && tr.tailSamples <= 0)
    {
        // Jumping to the targets while nothing sounds lets the next hit start at its proper
        // position rather than ramp from an old one.
        tr.panLeft = gains.left;
        tr.panRight = gains.right;
        tr.level *= 0.85f;
        trackLevels[t].store (tr.level);
        return;
    }

    float* x = sliceBuffer;
    std::fill (x, x + count, 0.0f);
    // The exponent runs from -3 to 3: decay 0 gives 1/8 of the length, 0.5 leaves it as it is and
    // 1 gives 8 times.
    const float decayScale = tr.decayScale ((std::clamp (w[TrackParam::decay], 0.0f, 1.0f) - 0.5f) * 6.0f,
                                            [] (float e) { return std::exp2 (e); });
    renderVoices (tr, w, decayScale, x, count);
    if (inputFamily)
        addInput (tr, trackModel, w, decayScale, x, start, count);
    applyDrive (w[TrackParam::drive], x, count);
    const bool filterAtRest = applyFilter (tr, w, x, count);

    // Insert: off and off before leaves the slice and the insert's state as they are.
    const int insertType = std::clamp (nearest (w[TrackParam::instype]), (int) InsertType::off, (int) InsertType::punch);
    // In the first slice after switching to off, lastType still names the old insert, so
    // processInsert runs once more.
    if (insertType != InsertType::off || tr.insert.lastType != InsertType::off)
        tr.processInsert (x, count, insertType, w[TrackParam::insamt], w[TrackParam::insparam]);

    // A tail slice with no voice, no input, no insert and the filter at rest holds only zeros,
    // which would add nothing anywhere: only the bookkeeping is left.
    if (! anyActive && ! inputFamily && insertType == InsertType::off && filterAtRest)
    {
        tr.panLeft = gains.left;
        tr.panRight = gains.right;
        tr.level *= 0.93f;
        trackLevels[t].store (tr.level);
        tr.tailSamples -= count;
        return;
    }

    // A non-finite state would silence the track for good: drop the slice and start clean.
    if (anyNonFinite (x, count))
    {
        std::fill (x, x + count, 0.0f);
        tr.filter = SvfState {};
        tr.insert.reset();
        // At 0 a gated input stays silent and the cutoff unmodulated until the next trigger sets
        // both envelopes to 1 again.
        tr.filterEnvelope = 0.0f;
        tr.inputEnvelope = 0.0f;
    }

    const float peak = mixTrackSlice (t, w, gains, x, start, count);

    // The sidechain signal is mono, taken before the pan and after the volume, so muting the track
    // silences it too.
    if (t == sidechainTrack)
        for (int i = 0; i < count; ++i)
            sidechainBuffer[(size_t) (start + i)] = x[i] * gains.volume;

    // The meter rises at once and falls by 7% a slice, for example from 0.5 to 0.465.
    tr.level = std::max (tr.level * 0.93f, peak);
    trackLevels[t].store (tr.level);

    // Restarted for as long as something feeds the track, then counted down, so that the filter
    // and insert can ring out before the track goes idle. At 48 kHz this is 12000 samples, or
    // 96000 for the comb.
    if (anyActive || inputFamily)
        tr.tailSamples = (int) ((insertType == InsertType::comb ? 2.0 : 0.25) * sampleRate);
    else
        tr.tailSamples -= count;
}

// Advances the track's LFO by one slice and returns the advance.
double Engine::advanceLfo (Track& tr, const float* w, int count) noexcept
{
    // The upper limit keeps the index inside kSyncBeats; anything below bars8 takes the free rate
    // instead.
    const int sync = std::min (nearest (w[TrackParam::lfosync]), (int) LfoSync::eighthDotted);
    auto& advance = tr.lfoAdvance; // its three divisions are done only when an input moved
    if (sync != advance.sync || tempo != advance.tempo || w[TrackParam::lforate] != advance.rate || count != advance.count)
    {
        advance = { sync, tempo, w[TrackParam::lforate], count, 0.0 };
        const double rate = sync >= LfoSync::bars8 ? (tempo / 60.0) / kSyncBeats[sync] : (double) w[TrackParam::lforate];
        // The advance is in cycles: 2 cycles per second over 64 samples at 48 kHz is about 0.0027.
        // A rate that is not finite stops the LFO instead of spoiling its phase for good.
        advance.inc = std::isfinite (rate) ? count * rate / sampleRate : 0.0;
    }
    const double inc = advance.inc;
    const int lfoMode = nearest (w[TrackParam::lfomode]);
    if (lfoMode != LfoMode::oneShot)
        tr.lfo.held = false; // a finished one-shot runs again once the mode is changed
    if (! tr.lfo.held)
    {
        tr.lfo.phase += inc;
        if (tr.lfo.phase >= 1.0)
        {
            if (lfoMode == LfoMode::oneShot)
            {
                // Parked just short of the wrap, so the shape holds its end value instead of
                // jumping back to its start.
                tr.lfo.phase = 0.99999;
                tr.lfo.held = true;
            }
            else
            {
                // The whole part is dropped, not just 1, since a fast LFO can pass several cycles
                // in one slice: 2.3 becomes 0.3. The random value still changes only once.
                tr.lfo.phase -= std::floor (tr.lfo.phase);
                tr.lfo.nextRandom();
            }
        }
    }
    return inc;
}

// The LFO's modulation of the working values. With no destination or no depth the value is not
// needed; "Drift" still moves its slew state, so it is always evaluated.
void Engine::modulate (Track& tr, float* w, double inc) noexcept
{
    const int shape = nearest (w[TrackParam::lfowave]);
    const int dest = nearest (w[TrackParam::lfodest]);
    const bool modulating = dest >= LfoTarget::pitch && dest <= LfoTarget::insertParam && w[TrackParam::lfoamt] != 0.0f;
    const float lfo = modulating || shape == LfoShape::drift ? lfoValue (tr.lfo, shape, inc) : 0.0f;
    const float m = lfo * w[TrackParam::lfoamt];
    switch (modulating ? dest : (int) LfoTarget::off)
    {
        // In semitones, so m = 0.5 raises the pitch by an octave.
        case LfoTarget::pitch: w[TrackParam::pitch] += 24.0f * m; break;
        case LfoTarget::a: w[TrackParam::a] += m; break;
        case LfoTarget::b: w[TrackParam::b] += m; break;
        case LfoTarget::c: w[TrackParam::c] += m; break;
        case LfoTarget::decay: w[TrackParam::decay] += 0.5f * m; break;
        // In octaves, so m = 0.2 doubles the cutoff.
        case LfoTarget::cutoff: w[TrackParam::cutoff] *= std::exp2 (5.0f * m); break;
        case LfoTarget::resonance: w[TrackParam::res] += 0.5f * m; break;
        case LfoTarget::volume: w[TrackParam::vol] *= std::max (0.0f, 1.0f + m); break;
        case LfoTarget::pan: w[TrackParam::pan] += m; break;
        case LfoTarget::fx1Send: w[TrackParam::fx1] += m; break;
        case LfoTarget::fx2Send: w[TrackParam::fx2] += m; break;
        case LfoTarget::insertAmount: w[TrackParam::insamt] += m; break;
        case LfoTarget::insertParam: w[TrackParam::insparam] += m; break;
        default: break;
    }
    // These five are used further on without another range check. Decay, cutoff, resonance, volume
    // and pan are limited where they are read.
    for (int p : { (int) TrackParam::a, (int) TrackParam::b, (int) TrackParam::c, (int) TrackParam::fx1,
                   (int) TrackParam::fx2 })
        w[p] = std::clamp (w[p], 0.0f, 1.0f);
}

// Volume gain and the pan targets of the slice.
Engine::TrackGains Engine::trackGains (int t, const float* w) noexcept
{
    auto& tr = tracks[t];
    // Relies on the mute parameters lying next to each other in track order.
    const bool muted = switchOn (globalParams[GlobalParam::mute1 + t]);
    const float vol = std::clamp (w[TrackParam::vol], 0.0f, 1.5f);
    TrackGains gains;
    // Squared for a finer low end: 1 gives 1.3 and 0.5 gives 0.325. A mute only sets the target to
    // 0; mixTrackSlice ramps down to it over the slice, and the voices run on underneath.
    gains.volume = muted ? 0.0f : vol * vol * 1.3f;
    const float pan = std::clamp (w[TrackParam::pan], -1.0f, 1.0f);
    // Maps -1 .. 1 to a quarter circle for an equal-power pan. In the centre both sides are 0.7071
    // x 1.4142, close to 1; hard left is 1.4142 and 0.
    const float angle = (pan + 1.0f) * (dspPi * 0.25f);
    gains.left = tr.panCos (angle, [] (float a) { return std::cos (a); }) * 1.4142f * gains.volume;
    gains.right = tr.panSin (angle, [] (float a) { return std::sin (a); }) * 1.4142f * gains.volume;
    return gains;
}

// The vector the model builds from the mutation and macros, remade only when one of them moved
// (compared by their bits, so that every value, -0 and not-a-number too, gets its own vector).
const Track::VoiceControl& Engine::voiceControl (Track& tr, Track::VoiceControl& control, const InstrumentModel& mdl,
                                                 int mutation, float a, float b, float c) noexcept
{
    uint32_t bits[3];
    std::memcpy (&bits[0], &a, sizeof (float));
    std::memcpy (&bits[1], &b, sizeof (float));
    std::memcpy (&bits[2], &c, sizeof (float));
    if (control.model != &mdl || control.mutation != mutation || control.macroBits[0] != bits[0]
        || control.macroBits[1] != bits[1] || control.macroBits[2] != bits[2])
    {
        control.model = &mdl;
        control.mutation = mutation;
        std::copy (bits, bits + 3, control.macroBits);
        mdl.buildVoiceParams (mutation, a, b, c, control.values, control.factor);
        // Main and layer draw from one counter, so a rebuilt vector gets a new number whichever of
        // the two it belongs to. setParams receives it along with the values.
        control.serial = ++tr.controlSerial;
    }
    return control;
}

// The main and layer voices get this slice's parameters; every active voice renders into x.
void Engine::renderVoices (Track& tr, const float* w, float decayScale, float* x, int count) noexcept
{
    const float attack = w[TrackParam::atk];
    const float hold = w[TrackParam::hold];

    if (tr.mainModel != nullptr && tr.voices[tr.mainVoice].isActive())
    {
        const auto& control = voiceControl (tr, tr.mainControl, *tr.mainModel, tr.mutation, w[TrackParam::a],
                                            w[TrackParam::b], w[TrackParam::c]);
        // Twelve semitones double the frequency: a trigger pitch of 7 plus a track pitch of 5
        // plays an octave up.
        const float freq = control.factor * tr.mainModel->baseFreq
                           * tr.mainPitch ((tr.triggerPitch + w[TrackParam::pitch]) / 12.0f,
                                           [] (float e) { return std::exp2 (e); });
        tr.voices[tr.mainVoice].setParams (control.values, freq, decayScale, attack, hold, tempo, control.serial);
    }
    if (tr.layerModel != nullptr && tr.voices[tr.layerVoice].isActive())
    {
        const auto& mc = tr.layerModel->macros;
        // The layer takes its model's default macros, so the track's a, b and c, and an LFO on
        // them, leave it alone. Its vector is remade only for another model or mutation.
        const auto& control = voiceControl (tr, tr.layerControl, *tr.layerModel, tr.layerMutation, mc[0].defaultValue,
                                            mc[1].defaultValue, mc[2].defaultValue);
        const float freq = control.factor * tr.layerModel->baseFreq
                           * tr.layerPitch ((w[TrackParam::pitch] + w[TrackParam::laypitch] + tr.triggerPitch) / 12.0f,
                                            [] (float e) { return std::exp2 (e); });
        tr.voices[tr.layerVoice].setParams (control.values, freq, decayScale, attack, hold, tempo, control.serial);
    }
    for (auto& v : tr.voices)
        if (v.isActive())
            v.render (x, count);
}

// The Input family: the audio input through the track, gated from each trigger or straight thru.
void Engine::addInput (Track& tr, const InstrumentModel& trackModel, const float* w, float decayScale, float* x,
                       int start, int count) noexcept
{
    VoiceParams values {};
    float factor = 1.0f;
    // The mutation comes from the working values, not from the one stored at the trigger, so a
    // change is heard without a new hit.
    trackModel.buildVoiceParams (std::clamp (nearest (w[TrackParam::mut]), 0, kNumMutations - 1),
                                 w[TrackParam::a], w[TrackParam::b], w[TrackParam::c], values, factor);
    const bool gate = values[InputParam::gate] > 0.5f;
    // In seconds. The lower limit also keeps the division below away from zero.
    const float release = std::max (std::max (values[InputParam::gateTime], 0.01f) * decayScale, 0.0004f);
    const float gain = std::clamp (values[InputParam::gain], 0.0f, 4.0f);
    const float* in = inputBuffer.data() + start;
    if (! gate)
    {
        for (int i = 0; i < count; ++i)
            x[i] += gain * in[i];
    }
    else
    {
        // exp (-6.9078) is about 0.001, so the gate falls by 60 dB over the release time: with 0.1
        // s at 48 kHz, after 4800 samples.
        const float k = std::exp (-6.9078f / (release * (float) sampleRate));
        float envelope = tr.inputEnvelope;
        for (int i = 0; i < count; ++i)
        {
            x[i] += gain * in[i] * envelope;
            envelope *= k;
        }
        tr.inputEnvelope = envelope;
    }
}

void Engine::applyDrive (float drive, float* x, int count) noexcept
{
    if (drive > 0.001f)
    {
        // Full drive multiplies by 11. The norm is the inverse of the curve's own gain at 0.7, so
        // levels around there stay put while quieter ones are lifted.
        const float k = 10.0f * drive + 1.0f;
        const float norm = 0.7f / softClipRational (0.7f * k);
        for (int i = 0; i < count; ++i)
            x[i] = softClipRationalVector (k * x[i]) * norm;
    }
}

// The filter (the LFO's cutoff modulation is already in the working value) and its envelope's
// decay. Returns whether the filter holds no signal: bypassed, or its states at zero before
// this slice.
bool Engine::applyFilter (Track& tr, const float* w, float* x, int count) noexcept
{
    const int ftype = std::clamp (nearest (w[TrackParam::flttype]), (int) FilterType::lowPass, (int) FilterType::bandPass);
    // At 44.1 kHz this is 19845 Hz, from about 44.5 kHz on 20000. At sample rates below about 42.2
    // kHz it is under 19000, so there the low pass is never bypassed.
    const float maxCut = std::min (0.45f * (float) sampleRate, 20000.0f);
    // Full depth at the start of the envelope moves the cutoff by 7 octaves, and a negative depth
    // moves it down.
    const float envelopeOctaves = tr.filterEnvelope * w[TrackParam::fltenv] * 7.0f;
    float fc = w[TrackParam::cutoff] * (envelopeOctaves != 0.0f ? std::exp2 (envelopeOctaves) : 1.0f);
    fc = std::isfinite (fc) ? std::clamp (fc, 20.0f, maxCut) : maxCut;
    const bool filterBypassed = ftype == FilterType::lowPass && fc >= 19000.0f;
    // Has to be read before the loops below change the states.
    const bool filterAtRest = filterBypassed || (tr.filter.ic1eq == 0.0f && tr.filter.ic2eq == 0.0f);
    if (! filterBypassed)
    {
        const float res = std::clamp (w[TrackParam::res], 0.0f, 0.97f);
        svfCoefficients (tr.filter, fc, res, (float) sampleRate);
        // The loops work on a local copy, so it must be written back at the end or the next slice
        // would start from old states.
        SvfState filter = tr.filter;
        if (ftype == FilterType::lowPass)
            for (int i = 0; i < count; ++i)
                x[i] = svfTick (filter, x[i]).lp;
        else if (ftype == FilterType::highPass)
            for (int i = 0; i < count; ++i)
                x[i] = svfTick (filter, x[i]).hp;
        else
        {
            const float bandGain = std::max (filter.k, 0.6f);
            for (int i = 0; i < count; ++i)
                x[i] = svfTick (filter, x[i]).bp * bandGain;
        }
        // The rest test above compares with exactly 0, which a decaying filter would take very
        // long to reach by itself.
        flushTiny (filter.ic1eq);
        flushTiny (filter.ic2eq);
        tr.filter = filter;
    }
    if (tr.filterEnvelope != 0.0f) // once at 0 it stays there
        tr.filterEnvelope *= tr.filterEnvelopeFactor (-6.9078f * (float) count
                                                          / (std::max (w[TrackParam::fltdec], 0.003f) * (float) sampleRate),
                                                      [] (float e) { return std::exp (e); });
    return filterAtRest;
}

// Pan and volume over the slice, into the main mix and/or the track's bus and the two sends.
// Returns the slice's peak.
float Engine::mixTrackSlice (int t, const float* w, const TrackGains& gains, const float* x, int start, int count) noexcept
{
    auto& tr = tracks[t];
    const int out = nearest (w[TrackParam::out]);
    float* busL = context != nullptr ? context->trackOut[t][0] : nullptr;
    float* busR = context != nullptr ? context->trackOut[t][1] : nullptr;
    const bool haveBus = busL != nullptr && busR != nullptr;
    const bool toBus = haveBus && (out == TrackOutput::individual || out == TrackOutput::mainAndIndividual);
    // A track sent to its individual output goes to the main mix when the host gives it no
    // complete bus, so it does not vanish.
    const bool toMain = ! (haveBus && out == TrackOutput::individual);
    const float fx1 = w[TrackParam::fx1];
    const float fx2 = w[TrackParam::fx2];
    const float stepL = (gains.left - tr.panLeft) / (float) count;
    const float stepR = (gains.right - tr.panRight) / (float) count;
    float l[kSliceSize], r[kSliceSize];
    {
        float gainL[kSliceSize], gainR[kSliceSize];
        float panL = tr.panLeft, panR = tr.panRight;
        if (stepL == 0.0f && stepR == 0.0f) // at the target already: adding 0 changes nothing
            for (int i = 0; i < count - 1; ++i)
            {
                gainL[i] = panL;
                gainR[i] = panR;
            }
        else
            for (int i = 0; i < count - 1; ++i)
            {
                panL += stepL;
                panR += stepR;
                gainL[i] = panL;
                gainR[i] = panR;
            }
        // Rounding in the added steps could miss the target slightly. Storing the exact value also
        // makes the next step exactly 0 when nothing moved, which selects the cheaper branch
        // above.
        gainL[count - 1] = tr.panLeft = gains.left; // the ramp lands exactly on the target
        gainR[count - 1] = tr.panRight = gains.right;
        for (int i = 0; i < count; ++i)
        {
            l[i] = x[i] * gainL[i];
            r[i] = x[i] * gainR[i];
        }
    }
    // The slice is finite here, so the largest magnitude is the largest bit pattern once the
    // sign is cleared: an integer maximum, which needs no float compares.
    float peak = 0.0f;
    {
        // For example 0.5 is 0x3F000000 and 1.0 is 0x3F800000, so the integers sort as the
        // magnitudes do.
        uint32_t largest = 0;
        for (int i = 0; i < count; ++i)
        {
            uint32_t a, b;
            std::memcpy (&a, &l[i], sizeof (a));
            std::memcpy (&b, &r[i], sizeof (b));
            a &= 0x7FFFFFFFu;
            b &= 0x7FFFFFFFu;
            const uint32_t m = a > b ? a : b;
            largest = m > largest ? m : largest;
        }
        std::memcpy (&peak, &largest, sizeof (peak));
    }
    // Each destination gets one addition per sample, as sample by sample; a send at 0 would
    // add only zeros and is skipped.
    auto addInto = [count] (float* dest, const float* src) {
        for (int i = 0; i < count; ++i)
            dest[i] += src[i];
    };
    auto addScaled = [count] (float* dest, const float* src, float gain) {
        for (int i = 0; i < count; ++i)
            dest[i] += src[i] * gain;
    };
    if (toMain)
    {
        addInto (mixLeft.data() + start, l);
        addInto (mixRight.data() + start, r);
    }
    if (toBus)
    {
        addInto (busL + start, l);
        addInto (busR + start, r);
    }
    // The sends take the signal after pan and volume, so a muted track fades out of the effects as
    // well.
    if (fx1 != 0.0f)
    {
        addScaled (sendBuses[0][0].data() + start, l, fx1);
        addScaled (sendBuses[0][1].data() + start, r, fx1);
    }
    if (fx2 != 0.0f)
    {
        addScaled (sendBuses[1][0].data() + start, l, fx2);
        addScaled (sendBuses[1][1].data() + start, r, fx2);
    }
    return peak;
}
} // namespace bx
