// Catalogue data. The model order is stored in every project: append, never reorder.
#include "model/InstrumentTables.h"

namespace bx::tables
{
// Voice parameter slots by family.
namespace A = AnalogParam;
namespace W = WavetableParam;
namespace F = FmParam;
namespace P = PhysicalParam;
namespace S = SampleParam;
namespace I = InputParam;

// clang-format off
const ModelRow kModelRows[kNumInstrumentModels] = {
    { "Kick Analog", ModelFamily::Analog, InstrumentRole::Kick, 48.0f, 0.95f,
      5, { { A::sweepDepth, 30.0f }, { A::sweepTime, 0.045f }, { A::click, 0.45f }, { A::toneDecay, 0.5f }, { A::drive, 0.2f } },
      { { "PUNCH", A::sweepDepth, 36.0f, -1, 0.0f, false, 0.5f },
        { "TONE", A::click, 0.9f, A::drive, 0.4f, false, 0.5f },
        { "SWEEP", A::sweepTime, 0.08f, -1, 0.0f, false, 0.5f } } },
    { "Kick Boom", ModelFamily::Analog, InstrumentRole::Kick, 43.0f, 1.0f,
      4, { { A::sweepDepth, 16.0f }, { A::sweepTime, 0.035f }, { A::click, 0.25f }, { A::toneDecay, 1.3f } },
      { { "PUNCH", A::sweepDepth, 26.0f, -1, 0.0f, false, 0.5f },
        { "BOOM", A::toneDecay, 2.0f, -1, 0.0f, false, 0.5f },
        { "SWEEP", A::sweepTime, 0.06f, -1, 0.0f, false, 0.5f } } },
    { "Kick Punch", ModelFamily::Analog, InstrumentRole::Kick, 52.0f, 0.85f,
      9, { { A::osc1Wave, 1.0f }, { A::noiseLevel, 0.6f }, { A::noiseCutoff, 3200.0f }, { A::sweepDepth, 32.0f },
           { A::sweepTime, 0.03f }, { A::click, 0.8f }, { A::toneDecay, 0.38f }, { A::noiseDecay, 0.03f },
           { A::drive, 0.5f } },
      { { "ATTACK", A::noiseLevel, 1.2f, A::click, 1.6f, false, 0.5f },
        { "DRIVE", A::drive, 1.0f, -1, 0.0f, false, 0.5f },
        { "SWEEP", A::sweepTime, 0.05f, -1, 0.0f, false, 0.5f } } },
    { "Snare Analog", ModelFamily::Analog, InstrumentRole::Snare, 180.0f, 0.9f,
      9, { { A::osc1Level, 0.7f }, { A::osc2Level, 0.4f }, { A::osc2Interval, 7.0f }, { A::noiseLevel, 0.65f },
           { A::noiseMode, 2.0f }, { A::noiseCutoff, 2600.0f }, { A::sweepDepth, 8.0f }, { A::sweepTime, 0.02f },
           { A::toneDecay, 0.14f } },
      { { "SNAPPY", A::noiseLevel, 1.2f, -1, 0.0f, false, 0.5f },
        { "TONE", A::noiseCutoff, 4400.0f, -1, 0.0f, false, 0.5f },
        { "BODY", A::toneDecay, 0.24f, -1, 0.0f, false, 0.5f } } },
    { "Snare Crisp", ModelFamily::Analog, InstrumentRole::Snare, 200.0f, 0.85f,
      14, { { A::osc1Wave, 1.0f }, { A::osc1Level, 0.6f }, { A::osc2Wave, 1.0f }, { A::osc2Level, 0.35f },
            { A::osc2Interval, 5.5f }, { A::noiseLevel, 0.85f }, { A::noiseMode, 1.0f }, { A::noiseCutoff, 5600.0f },
            { A::noiseResonance, 0.1f }, { A::sweepDepth, 12.0f }, { A::sweepTime, 0.012f }, { A::toneDecay, 0.11f },
            { A::noiseDecay, 0.22f }, { A::drive, 0.3f } },
      { { "SNAPPY", A::noiseLevel, 1.5f, -1, 0.0f, false, 0.5f },
        { "TONE", A::noiseCutoff, 7000.0f, -1, 0.0f, false, 0.5f },
        { "BODY", A::toneDecay, 0.18f, -1, 0.0f, false, 0.5f } } },
    { "Clap Analog", ModelFamily::Analog, InstrumentRole::Clap, 1000.0f, 1.0f,
      8, { { A::osc1Level, 0.0f }, { A::noiseLevel, 1.0f }, { A::noiseMode, 1.0f }, { A::noiseCutoff, 1150.0f },
           { A::noiseResonance, 0.35f }, { A::noiseDecay, 0.24f }, { A::clapBursts, 4.0f },
           { A::burstSpacing, 0.011f } },
      { { "SPREAD", A::burstSpacing, 0.018f, -1, 0.0f, false, 0.5f },
        { "TONE", A::noiseCutoff, 1500.0f, -1, 0.0f, false, 0.5f },
        { "TAIL", A::noiseDecay, 0.4f, -1, 0.0f, false, 0.5f } } },
    { "Hat Analog", ModelFamily::Analog, InstrumentRole::Hat, 420.0f, 0.8f,
      8, { { A::osc1Level, 0.0f }, { A::metalLevel, 0.9f }, { A::metalHighpass, 7000.0f }, { A::noiseLevel, 0.3f },
           { A::noiseMode, 2.0f }, { A::noiseCutoff, 8000.0f }, { A::noiseDecay, 0.07f },
           { A::outputHighpass, 5000.0f } },
      { { "NOISE", A::noiseLevel, 1.0f, A::metalLevel, -0.8f, false, 0.5f },
        { "TONE", A::metalHighpass, 8000.0f, -1, 0.0f, false, 0.5f },
        { "COLOR", A::outputHighpass, 7000.0f, -1, 0.0f, false, 0.5f } } },
    { "Cymbal Analog", ModelFamily::Analog, InstrumentRole::Cymbal, 380.0f, 0.7f,
      8, { { A::osc1Level, 0.0f }, { A::metalLevel, 0.9f }, { A::metalHighpass, 4500.0f }, { A::noiseLevel, 0.4f },
           { A::noiseMode, 2.0f }, { A::noiseCutoff, 6000.0f }, { A::noiseDecay, 1.2f },
           { A::outputHighpass, 3000.0f } },
      { { "NOISE", A::noiseLevel, 1.0f, A::metalLevel, -0.8f, false, 0.5f },
        { "TONE", A::metalHighpass, 6000.0f, -1, 0.0f, false, 0.5f },
        { "COLOR", A::outputHighpass, 5000.0f, -1, 0.0f, false, 0.5f } } },
    { "Tom Analog", ModelFamily::Analog, InstrumentRole::Tom, 110.0f, 0.9f,
      7, { { A::noiseLevel, 0.8f }, { A::noiseCutoff, 1500.0f }, { A::sweepDepth, 10.0f }, { A::sweepTime, 0.08f },
           { A::click, 0.2f }, { A::toneDecay, 0.36f }, { A::noiseDecay, 0.07f } },
      { { "BEND", A::sweepDepth, 20.0f, -1, 0.0f, false, 0.5f },
        { "NOISE", A::noiseLevel, 1.6f, A::noiseDecay, 0.12f, false, 0.5f },
        { "SWEEP", A::sweepTime, 0.14f, -1, 0.0f, false, 0.5f } } },
    { "Rim Analog", ModelFamily::Analog, InstrumentRole::Perc, 480.0f, 0.9f,
      12, { { A::osc1Wave, 3.0f }, { A::osc1Level, 0.5f }, { A::osc2Wave, 1.0f }, { A::osc2Level, 0.45f },
            { A::osc2Interval, 7.5f }, { A::noiseLevel, 0.3f }, { A::noiseMode, 1.0f }, { A::noiseCutoff, 3000.0f },
            { A::click, 0.7f }, { A::toneDecay, 0.03f }, { A::noiseDecay, 0.015f }, { A::outputHighpass, 300.0f } },
      { { "CLICK", A::click, 1.4f, -1, 0.0f, false, 0.5f },
        { "TONE", A::osc2Interval, 14.0f, -1, 0.0f, false, 0.5f },
        { "RING", A::toneDecay, 0.05f, -1, 0.0f, false, 0.5f } } },
    { "Cowbell", ModelFamily::Analog, InstrumentRole::Perc, 540.0f, 0.7f,
      9, { { A::osc1Wave, 3.0f }, { A::osc1Level, 0.5f }, { A::osc2Wave, 3.0f }, { A::osc2Level, 0.5f },
           { A::osc2Interval, 6.8f }, { A::pulseWidth, 0.4f }, { A::toneDecay, 0.3f }, { A::drive, 0.2f },
           { A::outputHighpass, 400.0f } },
      { { "DETUNE", A::osc2Interval, 8.0f, -1, 0.0f, false, 0.5f },
        { "WIDTH", A::pulseWidth, 0.6f, -1, 0.0f, false, 0.5f },
        { "BITE", A::drive, 1.2f, -1, 0.0f, false, 0.5f } } },
    { "Bass Analog", ModelFamily::Analog, InstrumentRole::Bass, 55.0f, 0.7f,
      8, { { A::osc1Wave, 2.0f }, { A::osc1Level, 0.7f }, { A::osc2Wave, 3.0f }, { A::osc2Level, 0.5f },
           { A::osc2Interval, -12.0f }, { A::pulseWidth, 0.35f }, { A::toneDecay, 1.0f }, { A::drive, 0.15f } },
      { { "SHAPE", A::pulseWidth, 0.6f, -1, 0.0f, false, 0.5f },
        { "SUB", A::osc2Level, 1.0f, -1, 0.0f, false, 0.5f },
        { "DETUNE", A::osc2Interval, 0.6f, -1, 0.0f, false, 0.5f } } },
    { "Kick FM", ModelFamily::AnalogFm, InstrumentRole::Kick, 50.0f, 0.9f,
      7, { { A::osc2Interval, 19.0f }, { A::fm2To1, 2.4f }, { A::sweepDepth, 28.0f }, { A::sweepTime, 0.04f },
           { A::click, 0.3f }, { A::toneDecay, 0.48f }, { A::drive, 0.15f } },
      { { "FM", A::fm2To1, 4.8f, -1, 0.0f, false, 0.5f },
        { "RATIO", A::osc2Interval, 24.0f, -1, 0.0f, false, 0.5f },
        { "SWEEP", A::sweepTime, 0.07f, -1, 0.0f, false, 0.5f } } },
    { "Snare FM", ModelFamily::AnalogFm, InstrumentRole::Snare, 190.0f, 0.85f,
      10, { { A::osc1Level, 0.7f }, { A::osc2Interval, 8.3f }, { A::fm2To1, 3.0f }, { A::noiseLevel, 0.6f },
            { A::noiseMode, 2.0f }, { A::noiseCutoff, 3000.0f }, { A::sweepDepth, 10.0f }, { A::sweepTime, 0.02f },
            { A::toneDecay, 0.12f }, { A::noiseDecay, 0.16f } },
      { { "FM", A::fm2To1, 6.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", A::osc2Interval, 16.0f, -1, 0.0f, false, 0.5f },
        { "SNAPPY", A::noiseLevel, 1.2f, -1, 0.0f, false, 0.5f } } },
    { "Zap", ModelFamily::AnalogFm, InstrumentRole::Perc, 90.0f, 0.8f,
      5, { { A::osc2Interval, 12.0f }, { A::fm2To1, 1.5f }, { A::sweepDepth, 60.0f }, { A::sweepTime, 0.09f },
           { A::toneDecay, 0.3f } },
      { { "ZAP", A::sweepDepth, 70.0f, -1, 0.0f, false, 0.5f },
        { "TIME", A::sweepTime, 0.16f, -1, 0.0f, false, 0.5f },
        { "FM", A::fm2To1, 3.0f, -1, 0.0f, false, 0.5f } } },
    { "Metal Hit", ModelFamily::AnalogFm, InstrumentRole::Cymbal, 320.0f, 0.6f,
      12, { { A::osc1Wave, 3.0f }, { A::osc1Level, 0.6f }, { A::osc2Wave, 3.0f }, { A::osc2Level, 0.4f },
            { A::osc2Interval, 6.37f }, { A::fm2To1, 4.0f }, { A::metalLevel, 0.3f }, { A::osc3Level, 0.3f },
            { A::osc3Ratio, 3.71f }, { A::toneDecay, 0.5f }, { A::noiseDecay, 0.5f }, { A::outputHighpass, 200.0f } },
      { { "FM", A::fm2To1, 8.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", A::osc2Interval, 14.0f, -1, 0.0f, false, 0.5f },
        { "METAL", A::metalLevel, 0.6f, -1, 0.0f, false, 0.5f } } },
    { "Perc Hybrid", ModelFamily::AnalogFm, InstrumentRole::Perc, 240.0f, 0.8f,
      7, { { A::osc3Level, 0.5f }, { A::osc3Wave, 1.0f }, { A::osc3Ratio, 2.76f }, { A::fm3, 1.5f },
           { A::sweepDepth, 6.0f }, { A::sweepTime, 0.03f }, { A::toneDecay, 0.18f } },
      { { "DIGITAL", A::osc3Level, 1.0f, A::fm3, 3.0f, false, 0.5f },
        { "RATIO", A::osc3Ratio, 4.0f, -1, 0.0f, false, 0.5f },
        { "BEND", A::sweepDepth, 12.0f, -1, 0.0f, false, 0.5f } } },
    { "VA Kick", ModelFamily::VirtualAnalog, InstrumentRole::Kick, 55.0f, 0.7f,
      5, { { A::sweepDepth, 40.0f }, { A::sweepTime, 0.03f }, { A::click, 0.6f }, { A::toneDecay, 0.32f }, { A::drive, 0.7f } },
      { { "PUNCH", A::sweepDepth, 40.0f, -1, 0.0f, false, 0.5f },
        { "DRIVE", A::drive, 1.2f, -1, 0.0f, false, 0.5f },
        { "SWEEP", A::sweepTime, 0.05f, -1, 0.0f, false, 0.5f } } },
    { "VA Snare", ModelFamily::VirtualAnalog, InstrumentRole::Snare, 210.0f, 0.85f,
      8, { { A::osc1Wave, 1.0f }, { A::osc1Level, 0.6f }, { A::noiseLevel, 0.9f }, { A::noiseCutoff, 9000.0f },
           { A::sweepDepth, 14.0f }, { A::sweepTime, 0.015f }, { A::toneDecay, 0.08f }, { A::noiseDecay, 0.14f } },
      { { "SNAPPY", A::noiseLevel, 1.6f, -1, 0.0f, false, 0.5f },
        { "TONE", A::noiseCutoff, 12000.0f, -1, 0.0f, false, 0.5f },
        { "BODY", A::toneDecay, 0.14f, -1, 0.0f, false, 0.5f } } },
    { "VA Clap", ModelFamily::VirtualAnalog, InstrumentRole::Clap, 1000.0f, 1.0f,
      10, { { A::osc1Level, 0.0f }, { A::noiseLevel, 1.0f }, { A::noiseMode, 1.0f }, { A::noiseCutoff, 1600.0f },
            { A::noiseResonance, 0.5f }, { A::osc3Level, 0.15f }, { A::osc3Wave, 3.0f }, { A::noiseDecay, 0.3f },
            { A::clapBursts, 3.0f }, { A::burstSpacing, 0.015f } },
      { { "SPREAD", A::burstSpacing, 0.024f, -1, 0.0f, false, 0.5f },
        { "TONE", A::noiseCutoff, 2400.0f, -1, 0.0f, false, 0.5f },
        { "TAIL", A::noiseDecay, 0.5f, -1, 0.0f, false, 0.5f } } },
    { "VA Hat", ModelFamily::VirtualAnalog, InstrumentRole::Hat, 6000.0f, 0.7f,
      9, { { A::osc1Level, 0.0f }, { A::noiseLevel, 1.0f }, { A::noiseMode, 2.0f }, { A::noiseCutoff, 7000.0f },
           { A::osc3Level, 0.5f }, { A::osc3Wave, 3.0f }, { A::toneDecay, 0.045f }, { A::noiseDecay, 0.045f },
           { A::outputHighpass, 6000.0f } },
      { { "DIGITAL", A::osc3Level, 1.0f, -1, 0.0f, false, 0.5f },
        { "TONE", A::noiseCutoff, 8000.0f, -1, 0.0f, false, 0.5f },
        { "COLOR", A::outputHighpass, 8000.0f, -1, 0.0f, false, 0.5f } } },
    { "Chords", ModelFamily::VirtualAnalog, InstrumentRole::Chord, 220.0f, 0.5f,
      8, { { A::osc1Wave, 2.0f }, { A::osc1Level, 0.8f }, { A::osc2Wave, 3.0f }, { A::osc2Level, 0.25f },
           { A::osc2Interval, 12.0f }, { A::toneDecay, 0.5f }, { A::detune, 0.3f }, { A::chord, 2.0f } },
      { { "CHORD", A::chord, 7.98f, -1, 0.0f, false, 0.26f },
        { "DETUNE", A::detune, 0.6f, -1, 0.0f, false, 0.5f },
        { "BRIGHT", A::osc2Level, 0.5f, -1, 0.0f, false, 0.5f } } },
    { "VA Bass", ModelFamily::VirtualAnalog, InstrumentRole::Bass, 55.0f, 0.6f,
      7, { { A::osc1Wave, 2.0f }, { A::osc1Level, 0.7f }, { A::osc2Level, 0.6f }, { A::osc2Interval, -12.0f },
           { A::toneDecay, 0.8f }, { A::drive, 0.25f }, { A::detune, 0.35f } },
      { { "DETUNE", A::detune, 0.7f, -1, 0.0f, false, 0.5f },
        { "SUB", A::osc2Level, 1.2f, -1, 0.0f, false, 0.5f },
        { "DRIVE", A::drive, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Noise Sweep", ModelFamily::VirtualAnalog, InstrumentRole::Perc, 1000.0f, 0.8f,
      9, { { A::osc1Level, 0.0f }, { A::noiseLevel, 1.0f }, { A::noiseMode, 1.0f }, { A::noiseCutoff, 1000.0f },
           { A::noiseResonance, 0.6f }, { A::sweepDepth, -30.0f }, { A::sweepTime, 1.2f }, { A::noiseDecay, 1.5f },
           { A::sweepToNoise, 1.0f } },
      { { "SWEEP", A::sweepDepth, 96.0f, -1, 0.0f, false, 0.5f },
        { "RESO", A::noiseResonance, 0.7f, -1, 0.0f, false, 0.5f },
        { "TIME", A::sweepTime, 2.2f, -1, 0.0f, false, 0.5f } } },
    { "WT Kick", ModelFamily::Wavetable, InstrumentRole::Kick, 50.0f, 0.8f,
      8, { { W::table, 64.0f }, { W::position, 0.3f }, { W::positionAmount, 0.6f }, { W::positionTime, 0.06f },
           { W::sweepDepth, 36.0f }, { W::sweepTime, 0.04f }, { W::sub, 0.6f }, { W::click, 0.3f } },
      { { "POSITION", W::position, 0.6f, -1, 0.0f, false, 0.5f },
        { "MORPH", W::positionAmount, 1.2f, -1, 0.0f, false, 0.5f },
        { "SWEEP", W::sweepTime, 0.07f, -1, 0.0f, false, 0.5f } } },
    { "WT Perc", ModelFamily::Wavetable, InstrumentRole::Perc, 300.0f, 0.7f,
      6, { { W::table, 88.0f }, { W::position, 0.3f }, { W::positionAmount, 0.5f }, { W::sweepDepth, 5.0f },
           { W::decay, 0.25f }, { W::fold, 0.5f } },
      { { "POSITION", W::position, 0.6f, -1, 0.0f, false, 0.5f },
        { "MORPH", W::positionAmount, 1.0f, -1, 0.0f, false, 0.5f },
        { "FOLD", W::fold, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "HH Glitch", ModelFamily::Wavetable, InstrumentRole::Hat, 2400.0f, 0.7f,
      9, { { W::table, 72.0f }, { W::position, 0.5f }, { W::positionAmount, 0.4f }, { W::positionTime, 0.03f },
           { W::decay, 0.06f }, { W::noiseLevel, 0.6f }, { W::noiseDecay, 0.05f }, { W::noiseHighpass, 7000.0f },
           { W::crush, 0.5f } },
      { { "POSITION", W::position, 1.0f, -1, 0.0f, false, 0.5f },
        { "GLITCH", W::crush, 0.9f, -1, 0.0f, false, 0.5f },
        { "NOISE", W::noiseLevel, 1.2f, -1, 0.0f, false, 0.5f } } },
    { "WT Bass", ModelFamily::Wavetable, InstrumentRole::Bass, 55.0f, 0.6f,
      6, { { W::position, 0.35f }, { W::positionAmount, 0.5f }, { W::positionTime, 0.25f }, { W::decay, 0.9f },
           { W::sub, 0.5f }, { W::detune, 0.3f } },
      { { "POSITION", W::position, 0.7f, -1, 0.0f, false, 0.5f },
        { "MORPH", W::positionAmount, 1.0f, -1, 0.0f, false, 0.5f },
        { "DETUNE", W::detune, 0.6f, -1, 0.0f, false, 0.5f } } },
    { "WT Stab", ModelFamily::Wavetable, InstrumentRole::Chord, 220.0f, 0.6f,
      6, { { W::table, 40.0f }, { W::position, 0.6f }, { W::positionAmount, -0.5f }, { W::positionTime, 0.2f },
           { W::decay, 0.45f }, { W::detune, 0.35f } },
      { { "POSITION", W::position, 0.8f, -1, 0.0f, false, 0.5f },
        { "MORPH", W::positionAmount, 1.0f, -1, 0.0f, false, 0.5f },
        { "DETUNE", W::detune, 0.7f, -1, 0.0f, false, 0.5f } } },
    { "WT Drone", ModelFamily::Wavetable, InstrumentRole::Chord, 110.0f, 0.55f,
      7, { { W::table, 16.0f }, { W::position, 0.4f }, { W::positionAmount, 0.5f }, { W::positionTime, 2.0f },
           { W::decay, 3.0f }, { W::detune, 0.5f }, { W::phaseDistortion, 0.5f } },
      { { "POSITION", W::position, 0.8f, -1, 0.0f, false, 0.5f },
        { "MORPH", W::positionAmount, 1.0f, -1, 0.0f, false, 0.5f },
        { "PHASE", W::phaseDistortion, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "FM Kick", ModelFamily::Fm, InstrumentRole::Kick, 50.0f, 0.9f,
      8, { { F::algorithm, 3.0f }, { F::ratio2, 1.5f }, { F::amount2, 2.2f }, { F::decay1, 0.45f },
           { F::decay2, 0.05f }, { F::sweepDepth, 30.0f }, { F::sweepTime, 0.035f }, { F::click, 0.3f } },
      { { "FM", F::amount2, 4.4f, -1, 0.0f, false, 0.5f },
        { "RATIO", F::ratio2, 2.5f, -1, 0.0f, false, 0.5f },
        { "SWEEP", F::sweepTime, 0.06f, -1, 0.0f, false, 0.5f } } },
    { "FM Snare", ModelFamily::Fm, InstrumentRole::Snare, 200.0f, 0.75f,
      17, { { F::algorithm, 3.0f }, { F::ratio2, 1.48f }, { F::ratio3, 2.3f }, { F::ratio4, 7.1f },
            { F::amount2, 3.0f }, { F::amount3, 0.5f }, { F::amount4, 4.0f }, { F::decay1, 0.12f },
            { F::decay2, 0.1f }, { F::decay3, 0.08f }, { F::decay4, 0.15f }, { F::feedback, 0.6f },
            { F::sweepDepth, 8.0f }, { F::sweepTime, 0.02f }, { F::noiseLevel, 0.5f }, { F::noiseDecay, 0.15f },
            { F::noiseHighpass, 3000.0f } },
      { { "FM", F::amount4, 6.0f, F::amount2, 3.0f, false, 0.5f },
        { "RATIO", F::ratio4, 8.0f, -1, 0.0f, false, 0.5f },
        { "SNAPPY", F::noiseLevel, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "FM Tom", ModelFamily::Fm, InstrumentRole::Tom, 120.0f, 0.9f,
      7, { { F::algorithm, 3.0f }, { F::ratio2, 1.5f }, { F::amount2, 1.5f }, { F::decay1, 0.35f },
           { F::decay2, 0.08f }, { F::sweepDepth, 9.0f }, { F::sweepTime, 0.07f } },
      { { "FM", F::amount2, 3.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", F::ratio2, 2.4f, -1, 0.0f, false, 0.5f },
        { "BEND", F::sweepDepth, 18.0f, -1, 0.0f, false, 0.5f } } },
    { "FM Hat", ModelFamily::Fm, InstrumentRole::Hat, 800.0f, 0.6f,
      15, { { F::ratio1, 5.33f }, { F::ratio2, 7.19f }, { F::ratio3, 11.7f }, { F::ratio4, 14.5f },
            { F::amount2, 5.0f }, { F::amount3, 4.0f }, { F::amount4, 3.0f }, { F::decay1, 0.05f },
            { F::decay2, 0.05f }, { F::decay3, 0.05f }, { F::decay4, 0.05f }, { F::feedback, 0.8f },
            { F::noiseLevel, 0.3f }, { F::noiseDecay, 0.04f }, { F::noiseHighpass, 8000.0f } },
      { { "FM", F::amount2, 6.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", F::ratio2, 8.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", F::feedback, 1.4f, -1, 0.0f, false, 0.5f } } },
    { "FM Cymbal", ModelFamily::Fm, InstrumentRole::Cymbal, 700.0f, 0.5f,
      16, { { F::algorithm, 1.0f }, { F::ratio1, 5.33f }, { F::ratio2, 7.19f }, { F::ratio3, 11.7f },
            { F::ratio4, 14.5f }, { F::amount2, 5.0f }, { F::amount3, 4.0f }, { F::amount4, 3.0f },
            { F::decay1, 1.0f }, { F::decay2, 0.9f }, { F::decay3, 0.7f }, { F::decay4, 0.6f },
            { F::feedback, 0.8f }, { F::noiseLevel, 0.3f }, { F::noiseDecay, 0.7f }, { F::noiseHighpass, 7000.0f } },
      { { "FM", F::amount2, 6.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", F::ratio2, 8.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", F::feedback, 1.4f, -1, 0.0f, false, 0.5f } } },
    { "FM Bell", ModelFamily::Fm, InstrumentRole::Perc, 440.0f, 0.6f,
      11, { { F::algorithm, 3.0f }, { F::ratio2, 3.5f }, { F::ratio3, 2.76f }, { F::ratio4, 7.07f },
            { F::amount2, 2.0f }, { F::amount3, 0.5f }, { F::amount4, 1.5f }, { F::decay1, 1.2f },
            { F::decay2, 0.6f }, { F::decay3, 0.9f }, { F::decay4, 0.3f } },
      { { "FM", F::amount2, 4.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", F::ratio2, 5.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", F::feedback, 1.4f, -1, 0.0f, false, 0.5f } } },
    { "FM Bass", ModelFamily::Fm, InstrumentRole::Bass, 55.0f, 0.8f,
      7, { { F::ratio3, 2.0f }, { F::amount2, 2.5f }, { F::amount3, 1.0f }, { F::decay1, 0.8f },
           { F::decay2, 0.25f }, { F::decay3, 0.15f }, { F::feedback, 0.2f } },
      { { "FM", F::amount2, 5.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", F::ratio3, 4.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", F::feedback, 1.4f, F::amount4, 2.4f, false, 0.5f } } },
    { "FM Clave", ModelFamily::Fm, InstrumentRole::Perc, 1100.0f, 0.8f,
      6, { { F::algorithm, 3.0f }, { F::ratio2, 2.4f }, { F::amount2, 1.0f }, { F::decay1, 0.06f },
           { F::decay2, 0.02f }, { F::click, 0.5f } },
      { { "FM", F::amount2, 4.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", F::ratio2, 4.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", F::feedback, 1.4f, F::amount4, 2.4f, false, 0.5f } } },
    { "Drum Modal", ModelFamily::Physical, InstrumentRole::Tom, 110.0f, 0.8f,
      2, { { P::decay, 0.6f }, { P::bendDepth, 3.0f } },
      { { "MATERIAL", P::material, 0.8f, -1, 0.0f, false, 0.5f },
        { "STRIKE", P::strike, 0.4f, -1, 0.0f, false, 0.5f },
        { "TENSION", P::bendDepth, 14.0f, -1, 0.0f, false, 0.5f } } },
    { "Snare Modal", ModelFamily::Physical, InstrumentRole::Snare, 190.0f, 0.8f,
      5, { { P::noiseShare, 0.6f }, { P::decay, 0.25f }, { P::rattleLevel, 0.5f }, { P::rattleDecay, 0.18f },
           { P::rattleHighpass, 3500.0f } },
      { { "MATERIAL", P::material, 0.8f, -1, 0.0f, false, 0.5f },
        { "STRIKE", P::strike, 0.4f, -1, 0.0f, false, 0.5f },
        { "WIRES", P::rattleLevel, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Marimba", ModelFamily::Physical, InstrumentRole::Perc, 220.0f, 0.8f,
      4, { { P::body, 1.0f }, { P::noiseShare, 0.15f }, { P::brightness, 0.4f }, { P::decay, 0.7f } },
      { { "MATERIAL", P::material, 0.8f, -1, 0.0f, false, 0.5f },
        { "STRIKE", P::strike, 0.4f, -1, 0.0f, false, 0.5f },
        { "MALLET", P::brightness, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Plate", ModelFamily::Physical, InstrumentRole::Cymbal, 300.0f, 0.6f,
      7, { { P::body, 2.0f }, { P::material, 0.25f }, { P::inharmonicity, 0.3f }, { P::noiseShare, 0.5f },
           { P::decay, 1.6f }, { P::modes, 12.0f }, { P::modeBrightness, 0.8f } },
      { { "MATERIAL", P::material, 0.5f, -1, 0.0f, false, 0.5f },
        { "STRIKE", P::strike, 0.4f, -1, 0.0f, false, 0.5f },
        { "INHARM", P::inharmonicity, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Bell Modal", ModelFamily::Physical, InstrumentRole::Perc, 440.0f, 0.6f,
      4, { { P::body, 3.0f }, { P::material, 0.25f }, { P::inharmonicity, 0.2f }, { P::decay, 2.2f } },
      { { "MATERIAL", P::material, 0.5f, -1, 0.0f, false, 0.5f },
        { "STRIKE", P::strike, 0.4f, -1, 0.0f, false, 0.5f },
        { "INHARM", P::inharmonicity, 0.4f, -1, 0.0f, false, 0.5f } } },
    { "Pluck", ModelFamily::Physical, InstrumentRole::Chord, 110.0f, 0.8f,
      5, { { P::body, 4.0f }, { P::material, 0.3f }, { P::noiseShare, 1.0f }, { P::brightness, 0.7f }, { P::decay, 1.2f } },
      { { "DAMPING", P::material, 0.6f, -1, 0.0f, false, 0.5f },
        { "PICK", P::brightness, 1.0f, -1, 0.0f, false, 0.5f },
        { "BEND", P::bendDepth, 12.0f, -1, 0.0f, false, 0.5f } } },
    { "Tube", ModelFamily::Physical, InstrumentRole::Perc, 130.0f, 0.8f,
      5, { { P::body, 5.0f }, { P::material, 0.35f }, { P::noiseShare, 1.0f }, { P::exciteDecay, 0.04f }, { P::decay, 0.6f } },
      { { "DAMPING", P::material, 0.6f, -1, 0.0f, false, 0.5f },
        { "BREATH", P::exciteDecay, 0.07f, -1, 0.0f, false, 0.5f },
        { "BEND", P::bendDepth, 12.0f, -1, 0.0f, false, 0.5f } } },
    { "Shaker", ModelFamily::Physical, InstrumentRole::Hat, 5200.0f, 0.9f,
      5, { { P::body, 6.0f }, { P::material, 0.5f }, { P::inharmonicity, 0.4f }, { P::decay, 0.09f },
           { P::shakerDensity, 0.6f } },
      { { "DENSITY", P::shakerDensity, 1.0f, -1, 0.0f, false, 0.5f },
        { "TONE", P::modeBrightness, 1.0f, -1, 0.0f, false, 0.5f },
        { "SIZE", P::inharmonicity, 0.8f, -1, 0.0f, false, 0.5f } } },
    { "Sampler", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f,
      1, { { S::length, 0.0f } },
      { { "START", S::start, 1.0f, -1, 0.0f, true, 0.0f },
        { "LENGTH", S::length, 1.0f, -1, 0.0f, true, 1.0f },
        { "LO-FI", S::lofi, 1.0f, -1, 0.0f, true, 0.0f } } },
    { "Slicer", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f,
      3, { { S::mode, 1.0f }, { S::length, 0.0f }, { S::sliceCount, 0.0f } },
      { { "SLICE", S::slice, 1.0f, -1, 0.0f, true, 0.0f },
        { "LENGTH", S::length, 1.0f, -1, 0.0f, true, 1.0f },
        { "SLICES", S::sliceCount, 6.0f, -1, 0.0f, true, 0.67f } } },
    { "Stretch", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f,
      5, { { S::mode, 2.0f }, { S::speed, 0.0f }, { S::grain, 0.0f }, { S::loop, 1.0f }, { S::decay, 30.0f } },
      { { "POSITION", S::start, 1.0f, -1, 0.0f, true, 0.0f },
        { "SPEED", S::speed, 4.0f, -1, 0.0f, true, 0.5f },
        { "GRAIN", S::grain, 1.0f, -1, 0.0f, true, 0.5f } } },
    { "Audio Input", ModelFamily::Input, InstrumentRole::Input, 261.63f, 1.0f,
      0, {  },
      { { "GAIN", I::gain, 2.0f, -1, 0.0f, false, 0.5f },
        { "RELEASE", I::gateTime, 0.3f, -1, 0.0f, false, 0.5f },
        { "-", -1, 0.0f, -1, 0.0f, false, 0.5f } } },
};

const float kLevelTrims[kNumInstrumentModels][kNumMutations] = {
    { 0.847f, 0.848f, 0.848f, 0.85f, 1.119f, 0.85f, 0.844f, 0.844f, 0.844f, 0.844f, 0.846f, 0.846f }, // Kick Analog
    { 1.101f, 1.103f, 1.114f, 0.849f, 1.11f, 0.85f, 1.079f, 0.943f, 0.961f, 0.95f, 1.062f, 1.095f }, // Kick Boom
    { 0.841f, 0.844f, 0.843f, 0.85f, 1.118f, 0.85f, 0.841f, 0.841f, 0.841f, 0.841f, 0.841f, 0.841f }, // Kick Punch
    { 0.622f, 0.622f, 0.626f, 0.592f, 0.639f, 0.6f, 0.633f, 0.63f, 0.602f, 0.617f, 0.623f, 0.62f }, // Snare Analog
    { 0.6f, 0.6f, 0.6f, 0.6f, 0.781f, 0.6f, 0.591f, 0.6f, 0.6f, 0.599f, 0.6f, 0.6f }, // Snare Crisp
    { 1.161f, 1.472f, 1.05f, 0.551f, 2.106f, 0.55f, 0.574f, 1.081f, 0.767f, 0.861f, 0.635f, 0.957f }, // Clap Analog
    { 0.911f, 0.852f, 1.071f, 0.407f, 1.108f, 0.376f, 1.109f, 0.761f, 0.558f, 1.435f, 1.259f, 0.843f }, // Hat Analog
    { 0.67f, 0.599f, 0.671f, 0.32f, 0.675f, 0.303f, 0.664f, 0.647f, 0.434f, 0.605f, 0.65f, 0.669f }, // Cymbal Analog
    { 0.727f, 0.75f, 0.741f, 0.592f, 0.767f, 0.6f, 0.668f, 0.648f, 0.7f, 0.656f, 0.711f, 0.72f }, // Tom Analog
    { 0.529f, 0.545f, 0.597f, 0.274f, 0.935f, 0.276f, 0.541f, 0.59f, 0.535f, 0.563f, 0.71f, 0.489f }, // Rim Analog
    { 0.283f, 0.276f, 0.286f, 0.251f, 0.528f, 0.247f, 0.311f, 0.283f, 0.284f, 0.274f, 0.328f, 0.263f }, // Cowbell
    { 0.59f, 0.59f, 0.59f, 0.6f, 0.703f, 0.6f, 0.59f, 0.588f, 0.587f, 0.587f, 0.588f, 0.59f }, // Bass Analog
    { 0.837f, 0.839f, 0.838f, 0.85f, 1.107f, 0.85f, 0.835f, 0.831f, 0.832f, 0.831f, 0.838f, 0.837f }, // Kick FM
    { 0.693f, 0.698f, 0.698f, 0.592f, 0.771f, 0.6f, 0.65f, 0.643f, 0.625f, 0.663f, 0.722f, 0.69f }, // Snare FM
    { 0.646f, 0.646f, 0.646f, 0.493f, 0.646f, 0.5f, 0.643f, 0.581f, 0.572f, 0.552f, 0.556f, 0.646f }, // Zap
    { 0.337f, 0.332f, 0.361f, 0.222f, 0.419f, 0.21f, 0.372f, 0.349f, 0.34f, 0.333f, 0.339f, 0.304f }, // Metal Hit
    { 0.549f, 0.549f, 0.554f, 0.493f, 0.551f, 0.5f, 0.546f, 0.533f, 0.544f, 0.508f, 0.544f, 0.546f }, // Perc Hybrid
    { 0.85f, 0.85f, 0.85f, 0.85f, 0.887f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f, 0.85f }, // VA Kick
    { 0.573f, 0.711f, 0.63f, 0.592f, 0.813f, 0.6f, 0.32f, 0.456f, 0.417f, 0.437f, 0.504f, 0.498f }, // VA Snare
    { 0.619f, 0.779f, 0.577f, 0.543f, 1.172f, 0.55f, 0.119f, 0.609f, 0.415f, 0.447f, 0.269f, 0.543f }, // VA Clap
    { 0.409f, 0.366f, 0.432f, 0.36f, 0.382f, 0.347f, 0.353f, 0.445f, 0.268f, 0.317f, 0.467f, 0.398f }, // VA Hat
    { 0.534f, 0.503f, 0.534f, 0.597f, 0.375f, 0.6f, 0.379f, 0.345f, 0.478f, 0.487f, 0.308f, 0.534f }, // Chords
    { 0.599f, 0.599f, 0.599f, 0.6f, 0.368f, 0.6f, 0.591f, 0.59f, 0.598f, 0.596f, 0.59f, 0.599f }, // VA Bass
    { 1.114f, 1.438f, 1.207f, 0.506f, 1.486f, 0.5f, 0.321f, 1.047f, 0.642f, 0.627f, 0.461f, 0.929f }, // Noise Sweep
    { 0.537f, 0.545f, 0.558f, 0.54f, 0.548f, 0.547f, 0.545f, 0.549f, 0.509f, 0.554f, 0.523f, 0.531f }, // WT Kick
    { 0.504f, 0.501f, 0.508f, 0.505f, 0.539f, 0.508f, 0.506f, 0.507f, 0.35f, 0.529f, 0.502f, 0.502f }, // WT Perc
    { 0.403f, 0.326f, 0.476f, 0.28f, 0.433f, 0.924f, 0.403f, 0.412f, 0.357f, 0.673f, 0.316f, 0.387f }, // HH Glitch
    { 0.432f, 0.432f, 0.396f, 0.401f, 0.472f, 0.432f, 0.451f, 0.4f, 0.356f, 0.464f, 0.475f, 0.424f }, // WT Bass
    { 0.76f, 0.84f, 0.831f, 0.6f, 0.682f, 0.776f, 0.845f, 0.6f, 0.495f, 0.617f, 0.564f, 0.728f }, // WT Stab
    { 0.822f, 0.81f, 0.787f, 0.6f, 0.751f, 0.844f, 0.831f, 0.6f, 0.479f, 0.613f, 0.646f, 0.836f }, // WT Drone
    { 0.703f, 0.719f, 0.707f, 0.513f, 0.855f, 0.683f, 0.443f, 0.691f, 0.547f, 0.557f, 0.685f, 0.702f }, // FM Kick
    { 0.329f, 0.319f, 0.392f, 0.289f, 0.391f, 0.351f, 0.295f, 0.356f, 0.262f, 0.318f, 0.412f, 0.318f }, // FM Snare
    { 0.605f, 0.605f, 0.609f, 0.434f, 0.608f, 0.602f, 0.343f, 0.604f, 0.425f, 0.451f, 0.604f, 0.602f }, // FM Tom
    { 0.373f, 0.347f, 0.413f, 0.303f, 0.361f, 0.405f, 0.363f, 0.365f, 0.286f, 0.391f, 0.201f, 0.333f }, // FM Hat
    { 0.34f, 0.326f, 0.349f, 0.296f, 0.343f, 0.342f, 0.34f, 0.342f, 0.257f, 0.333f, 0.2f, 0.337f }, // FM Cymbal
    { 0.337f, 0.337f, 0.338f, 0.234f, 0.413f, 0.339f, 0.284f, 0.34f, 0.287f, 0.336f, 0.501f, 0.337f }, // FM Bell
    { 0.6f, 0.6f, 0.6f, 0.455f, 0.6f, 0.6f, 0.6f, 0.6f, 0.391f, 0.6f, 0.31f, 0.6f }, // FM Bass
    { 0.346f, 0.351f, 0.348f, 0.253f, 0.515f, 0.344f, 0.236f, 0.344f, 0.307f, 0.29f, 0.345f, 0.346f }, // FM Clave
    { 0.135f, 0.135f, 0.138f, 0.102f, 0.272f, 0.157f, 0.229f, 0.094f, 0.146f, 0.208f, 0.091f, 0.133f }, // Drum Modal
    { 0.326f, 0.352f, 0.335f, 0.1f, 0.476f, 0.278f, 0.509f, 0.226f, 0.263f, 0.496f, 0.219f, 0.322f }, // Snare Modal
    { 0.158f, 0.153f, 0.177f, 0.119f, 0.357f, 0.177f, 0.111f, 0.139f, 0.155f, 0.239f, 0.168f, 0.134f }, // Marimba
    { 0.119f, 0.119f, 0.119f, 0.058f, 0.197f, 0.146f, 0.105f, 0.072f, 0.139f, 0.194f, 0.066f, 0.118f }, // Plate
    { 0.125f, 0.123f, 0.131f, 0.085f, 0.252f, 0.142f, 0.125f, 0.1f, 0.121f, 0.177f, 0.098f, 0.122f }, // Bell Modal
    { 0.685f, 0.685f, 0.685f, 0.564f, 1.754f, 0.68f, 1.952f, 0.685f, 0.642f, 1.667f, 0.576f, 0.685f }, // Pluck
    { 1.302f, 1.358f, 1.358f, 0.825f, 3.536f, 1.156f, 0.686f, 1.228f, 1.0f, 3.226f, 0.924f, 1.275f }, // Tube
    { 0.184f, 0.213f, 0.195f, 0.096f, 0.36f, 0.165f, 0.234f, 0.158f, 0.179f, 0.315f, 0.15f, 0.181f }, // Shaker
    { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, // Sampler
    { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, // Slicer
    { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, // Stretch
    { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, // Audio Input
};

const FamilyDefaults kFamilyDefaults[kNumModelFamilies] = {
    { 11, { { A::osc1Level, 1.0f }, { A::pulseWidth, 0.5f }, { A::metalHighpass, 6000.0f },
            { A::noiseCutoff, 5000.0f }, { A::noiseResonance, 0.2f }, { A::osc3Ratio, 1.0f },
            { A::sweepTime, 0.05f }, { A::toneDecay, 0.4f }, { A::noiseDecay, 0.2f }, { A::clapBursts, 1.0f },
            { A::burstSpacing, 0.01f } } }, // Analog
    { 11, { { A::osc1Level, 1.0f }, { A::pulseWidth, 0.5f }, { A::metalHighpass, 6000.0f },
            { A::noiseCutoff, 5000.0f }, { A::noiseResonance, 0.2f }, { A::osc3Ratio, 1.0f },
            { A::sweepTime, 0.05f }, { A::toneDecay, 0.4f }, { A::noiseDecay, 0.2f }, { A::clapBursts, 1.0f },
            { A::burstSpacing, 0.01f } } }, // AnalogFm
    { 11, { { A::osc1Level, 1.0f }, { A::pulseWidth, 0.5f }, { A::metalHighpass, 6000.0f },
            { A::noiseCutoff, 5000.0f }, { A::noiseResonance, 0.2f }, { A::osc3Ratio, 1.0f },
            { A::sweepTime, 0.05f }, { A::toneDecay, 0.4f }, { A::noiseDecay, 0.2f }, { A::clapBursts, 1.0f },
            { A::burstSpacing, 0.01f } } }, // VirtualAnalog
    { 5, { { W::positionTime, 0.1f }, { W::sweepTime, 0.05f }, { W::decay, 0.4f }, { W::noiseDecay, 0.1f },
           { W::noiseHighpass, 4000.0f } } }, // Wavetable
    { 12, { { F::ratio1, 1.0f }, { F::ratio2, 1.0f }, { F::ratio3, 1.0f }, { F::ratio4, 1.0f }, { F::level1, 1.0f },
            { F::decay1, 0.4f }, { F::decay2, 0.2f }, { F::decay3, 0.2f }, { F::decay4, 0.2f },
            { F::sweepTime, 0.05f }, { F::noiseDecay, 0.1f }, { F::noiseHighpass, 5000.0f } } }, // Fm
    { 12, { { P::material, 0.4f }, { P::noiseShare, 0.3f }, { P::brightness, 0.6f }, { P::exciteDecay, 0.01f },
            { P::strike, 0.3f }, { P::decay, 0.5f }, { P::bendTime, 0.05f }, { P::rattleDecay, 0.15f },
            { P::rattleHighpass, 4000.0f }, { P::modes, 10.0f }, { P::modeBrightness, 0.6f },
            { P::shakerDensity, 0.5f } } }, // Physical
    { 6, { { S::length, 1.0f }, { S::sliceCount, 4.0f }, { S::speed, 2.0f }, { S::grain, 0.5f },
           { S::sweepTime, 0.05f }, { S::decay, 4.0f } } }, // Sample
    { 2, { { I::gateTime, 0.2f }, { I::gain, 1.0f } } }, // Input
};

// There are fewer lists than families: the three analog families share list 0, so a family's
// position in kFamilyDefaults cannot be used directly as the first index. Counting from zero,
// Wavetable is family row 3 but list 1, and Fm is family row 4 but list 2. The second index
// matches the column in kLevelTrims: WT Stab's 0.495 at column 8 belongs to "Noisy". Moving a name
// within a list therefore means moving that trim column for each model using the list. An entry
// left out would become a null pointer, not an empty string. The times in the input list are only
// label text here.
const char* const kMutationNames[kNumMutationLists][kNumMutations] = {
    { "Base", "Deep", "Tight", "Hard", "Soft", "Dirty", "Cross FM", "Metal", "Noisy", "Hybrid", "Sync", "Long" }, // Analog, Analog FM, Virtual Analog
    { "Base", "Deep", "Tight", "Fold", "Soft", "Crush", "Phase", "Metal", "Noisy", "Glitch", "Sync", "Long" }, // Wavetable
    { "Base", "Deep", "Tight", "Hard", "Soft", "Feedback", "Algo +1", "Inharmonic", "Noisy", "Glass", "Algo +3", "Long" }, // FM
    { "Base", "Deep", "Tight", "Stick", "Mallet", "Rattle", "Next Model", "Metallic", "Wires", "Sparse", "Edge Hit", "Long" }, // Physical
    { "Base", "Deep", "Tight", "Hot", "High", "Lo-Fi", "Reverse", "Half Speed", "Double Speed", "Crushed", "Loop", "Long" }, // Sample
    { "Thru", "Gate 30ms", "Gate 60ms", "Gate 100ms", "Gate 150ms", "Gate 220ms", "Gate 300ms", "Gate 450ms", "Gate 600ms", "Gate 900ms", "Gate 1.4s", "Gate 2.5s" }, // Input
};
// clang-format on

} // namespace bx::tables
