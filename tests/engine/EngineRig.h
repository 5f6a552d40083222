/*
 * Sets up an engine with known settings and drives it block by block without a plugin host. The
 * constructor fills the parameter arrays with their defaults, turns sync off and hands the project
 * to the engine. A test then edits steps or values, calls play() and calls run() as often as it
 * needs; the sample counter carries on between runs, so hits from successive calls lie on one
 * timeline. EngineInside gives tests that look deeper direct access to the engine's own variables.
 */
#pragma once

// A small engine fixture: a project on the heap, plain parameter arrays and a render loop that
// records the engine's MIDI output as absolute sample positions.

#include "engine/Engine.h"
#include "model/Instruments.h"
#include "model/Params.h"

#include <memory>
#include <vector>

namespace bxtest
{
struct MidiHit
{
    // Counted from the rig's first rendered sample, not from the start of the run() call that
    // returned it.
    long sample;
    int note;
    int velocity; // 0 for a note-off
};

// The engine's private state and steps, for the tests that check them directly.
struct EngineInside
{
    explicit EngineInside (bx::Engine& e)
        : engine (e), globalParams (e.globalParams), trackParams (e.trackParams), randomState (e.randomState),
          patternStart (e.patternStart), nextBoundary (e.nextBoundary), fillUntil (e.fillUntil),
          loopStart (e.loopStart), fillOn (e.fillOn), chainEntry (e.chainEntry), resampleWaiting (e.resampleWaiting)
    {
    }

    bx::StepCacheEntry& resolveStep (int track, int counter) { return engine.resolveStep (track, counter); }
    int stepOrderIndex (int track, int counter, int order, int length) { return engine.stepOrderIndex (track, counter, order, length); }
    void locatePosition (double beat) { engine.locatePosition (beat); }
    void resetStepCaches() { engine.resetStepCaches(); }
    void resolveTrackParams (int track) { engine.resolveTrackParams (track); }

    bx::Engine& engine;
    float (&globalParams)[bx::kNumGlobalParams];
    float (&trackParams)[bx::kNumTracks][bx::kNumTrackParams];
    uint32_t& randomState;
    double& patternStart;
    double& nextBoundary;
    double& fillUntil;
    double& loopStart;
    bool& fillOn;
    int& chainEntry;
    bool& resampleWaiting;
};

struct EngineRig
{
    // Declared before the engine, so it is destroyed after it and the pointer in engine.model
    // stays valid until the engine is gone.
    std::unique_ptr<bx::Project> project = std::make_unique<bx::Project>();
    bx::Engine engine;
    std::vector<float> trackValues = std::vector<float> (bx::kNumTracks * bx::kNumTrackParams);
    std::vector<float> globals = std::vector<float> (bx::kNumGlobalParams);
    double sampleRate = 48000.0;
    long rendered = 0;
    std::vector<float> left, right;
    std::vector<float> outLeft, outRight; // everything rendered, in order
    bool keepAudio = false;
    const float* inputLeft = nullptr; // fed to every chunk when set (same block each time)
    bool offline = false;             // render as a host's bounce: wavetables are waited for

    // Host transport, when set: position advances with the rendered samples.
    bool hostSync = false;
    bool hostPlaying = true;
    double hostBpm = 120.0;
    double hostStartPpq = 0.0;

    explicit EngineRig (double rate = 48000.0) : sampleRate (rate)
    {
        for (int t = 0; t < bx::kNumTracks; ++t)
            for (int p = 0; p < bx::kNumTrackParams; ++p)
                track (t, p) = bx::trackParamDescriptor (p).defaultValue;
        for (int g = 0; g < bx::kNumGlobalParams; ++g)
            globals[(size_t) g] = bx::globalParamDescriptor (g).defaultValue;
        // Set after the defaults so that tests can count on a fixed tempo: at 120 BPM and 48 kHz a
        // sixteenth lasts 48000 * 60 / 120 / 4 = 6000 samples.
        globals[bx::GlobalParam::sync] = 0.0f;
        globals[bx::GlobalParam::tempo] = 120.0f;
        globals[bx::GlobalParam::midiout] = 1.0f;
        engine.model = project.get();
        // The engine is prepared for blocks of up to 2048 samples; a test with longer ones has to
        // call prepare again first.
        engine.prepare (sampleRate, 2048);
    }

    float& track (int t, int p) { return trackValues[(size_t) (t * bx::kNumTrackParams + p)]; }
    float& global (int g) { return globals[(size_t) g]; }

    bx::Step& step (int pattern, int t, int index) { return project->patterns[pattern].tracks[t].steps[index]; }

    void trig (int pattern, int t, int index, int velocity = 100)
    {
        auto& s = step (pattern, t, index);
        s.trig = 1;
        s.velocity = (uint8_t) velocity;
    }

    // Renders `samples` in blocks of `block`, returning the MIDI note-ons and note-offs produced.
    std::vector<MidiHit> run (long samples, int block = 512, std::vector<juce::MidiMessage> input = {})
    {
        std::vector<MidiHit> hits;
        left.assign ((size_t) block, 0.0f);
        right.assign ((size_t) block, 0.0f);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        for (long done = 0; done < samples; done += block)
        {
            // The last chunk is shortened so that exactly `samples` are rendered: 1000 in blocks
            // of 512 gives 512 and 488.
            const int n = (int) std::min<long> (block, samples - done);
            // One buffer takes input in and brings output back, so old events must go before each
            // chunk. The input is added at offset 0 of the first chunk.
            midi.clear();
            if (done == 0)
                for (auto& m : input)
                    midi.addEvent (m, 0);
            bx::RenderContext ctx;
            ctx.mainOut[0] = left.data();
            ctx.mainOut[1] = right.data();
            ctx.numSamples = n;
            ctx.midi = &midi;
            ctx.input[0] = inputLeft;
            ctx.offline = offline;
            if (hostSync)
            {
                ctx.hostInfoValid = true;
                ctx.hostPlaying = hostPlaying;
                ctx.hostBpm = hostBpm;
                // Quarter notes: 24000 samples at 120 BPM and 48 kHz add 1.0. The position is
                // recomputed from the total, so no rounding builds up, but a new hostBpm also
                // rescales the time already played.
                ctx.hostPpq = hostStartPpq + (double) rendered * hostBpm / 60.0 / sampleRate;
            }
            engine.render (ctx, trackValues.data(), globals.data());
            for (const auto meta : midi)
            {
                const auto msg = meta.getMessage();
                // JUCE counts a note-on with velocity 0 as a note-off, so a recorded velocity of 0
                // can only mean a release.
                if (msg.isNoteOn())
                    hits.push_back ({ rendered + meta.samplePosition, msg.getNoteNumber(), msg.getVelocity() });
                else if (msg.isNoteOff())
                    hits.push_back ({ rendered + meta.samplePosition, msg.getNoteNumber(), 0 });
            }
            if (keepAudio)
            {
                outLeft.insert (outLeft.end(), left.begin(), left.begin() + n);
                outRight.insert (outRight.end(), right.begin(), right.begin() + n);
            }
            rendered += n;
        }
        return hits;
    }

    // Note-on positions of one track (note 36 + track).
    static std::vector<long> onsets (const std::vector<MidiHit>& hits, int t)
    {
        std::vector<long> out;
        for (auto& h : hits)
            if (h.note == 36 + t && h.velocity > 0)
                out.push_back (h.sample);
        return out;
    }

    // Same filter and order as onsets(), so entry i of both lists describes the same hit.
    static std::vector<int> velocities (const std::vector<MidiHit>& hits, int t)
    {
        std::vector<int> out;
        for (auto& h : hits)
            if (h.note == 36 + t && h.velocity > 0)
                out.push_back (h.velocity);
        return out;
    }

    // Just leaves a request; the transport starts when a later run() renders.
    void play() { engine.playRequested.store (true); }

    EngineInside inside() { return EngineInside (engine); }
};

// First catalogue model with the given family or role.
inline int firstModelOfFamily (bx::ModelFamily family)
{
    for (int i = 0; i < bx::kNumInstrumentModels; ++i)
        if (bx::instrumentModel (i).family == family)
            return i;
    // No match gives 0, which looks the same as a match at index 0.
    return 0;
}

inline int firstModelOfRole (bx::InstrumentRole role)
{
    for (int i = 0; i < bx::kNumInstrumentModels; ++i)
        if (bx::instrumentModel (i).role == role)
            return i;
    return 0;
}
} // namespace bxtest
