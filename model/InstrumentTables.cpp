// Catalogue data. The model order is stored in every project: append, never reorder.
#include "model/InstrumentTables.h"

namespace bx::tables
{

// Holds the constant data behind every instrument model: the model rows, a level trim per model
// and mutation, parameter defaults per family, and the mutation names shown by position. The
// tables are tied together only by index. A model's position in the rows also selects its trim
// line, its family field leads to the defaults, and a mutation number selects both a trim column
// and a name. Nothing here computes or checks anything, so an edit to one table must be carried
// through to the others by hand.
const ModelRow kModelRows[kNumInstrumentModels] = {
    { "Kick Analog", ModelFamily::Analog, InstrumentRole::Kick, 48.0f, 0.95f,
      5, { { 18, 30.0f }, { 19, 0.045f }, { 20, 0.45f }, { 21, 0.5f }, { 25, 0.2f } },
      { { "PUNCH", 18, 36.0f, -1, 0.0f, false, 0.5f },
        { "TONE", 20, 0.9f, 25, 0.4f, false, 0.5f },
        { "SWEEP", 19, 0.08f, -1, 0.0f, false, 0.5f } } },
    { "Kick Boom", ModelFamily::Analog, InstrumentRole::Kick, 43.0f, 1.0f,
      4, { { 18, 16.0f }, { 19, 0.035f }, { 20, 0.25f }, { 21, 1.3f } },
      { { "PUNCH", 18, 26.0f, -1, 0.0f, false, 0.5f },
        { "BOOM", 21, 2.0f, -1, 0.0f, false, 0.5f },
        { "SWEEP", 19, 0.06f, -1, 0.0f, false, 0.5f } } },
    { "Kick Punch", ModelFamily::Analog, InstrumentRole::Kick, 52.0f, 0.85f,
      9, { { 0, 1.0f }, { 10, 0.6f }, { 12, 3200.0f }, { 18, 32.0f }, { 19, 0.03f }, { 20, 0.8f }, { 21, 0.38f }, { 22, 0.03f }, { 25, 0.5f } },
      { { "ATTACK", 10, 1.2f, 20, 1.6f, false, 0.5f },
        { "DRIVE", 25, 1.0f, -1, 0.0f, false, 0.5f },
        { "SWEEP", 19, 0.05f, -1, 0.0f, false, 0.5f } } },
    { "Snare Analog", ModelFamily::Analog, InstrumentRole::Snare, 180.0f, 0.9f,
      9, { { 1, 0.7f }, { 3, 0.4f }, { 4, 7.0f }, { 10, 0.65f }, { 11, 2.0f }, { 12, 2600.0f }, { 18, 8.0f }, { 19, 0.02f }, { 21, 0.14f } },
      { { "SNAPPY", 10, 1.2f, -1, 0.0f, false, 0.5f },
        { "TONE", 12, 4400.0f, -1, 0.0f, false, 0.5f },
        { "BODY", 21, 0.24f, -1, 0.0f, false, 0.5f } } },
    { "Snare Crisp", ModelFamily::Analog, InstrumentRole::Snare, 200.0f, 0.85f,
      14, { { 0, 1.0f }, { 1, 0.6f }, { 2, 1.0f }, { 3, 0.35f }, { 4, 5.5f }, { 10, 0.85f }, { 11, 1.0f }, { 12, 5600.0f }, { 13, 0.1f }, { 18, 12.0f }, { 19, 0.012f }, { 21, 0.11f }, { 22, 0.22f }, { 25, 0.3f } },
      { { "SNAPPY", 10, 1.5f, -1, 0.0f, false, 0.5f },
        { "TONE", 12, 7000.0f, -1, 0.0f, false, 0.5f },
        { "BODY", 21, 0.18f, -1, 0.0f, false, 0.5f } } },
    { "Clap Analog", ModelFamily::Analog, InstrumentRole::Clap, 1000.0f, 1.0f,
      8, { { 1, 0.0f }, { 10, 1.0f }, { 11, 1.0f }, { 12, 1150.0f }, { 13, 0.35f }, { 22, 0.24f }, { 23, 4.0f }, { 24, 0.011f } },
      { { "SPREAD", 24, 0.018f, -1, 0.0f, false, 0.5f },
        { "TONE", 12, 1500.0f, -1, 0.0f, false, 0.5f },
        { "TAIL", 22, 0.4f, -1, 0.0f, false, 0.5f } } },
    { "Hat Analog", ModelFamily::Analog, InstrumentRole::Hat, 420.0f, 0.8f,
      8, { { 1, 0.0f }, { 8, 0.9f }, { 9, 7000.0f }, { 10, 0.3f }, { 11, 2.0f }, { 12, 8000.0f }, { 22, 0.07f }, { 28, 5000.0f } },
      { { "NOISE", 10, 1.0f, 8, -0.8f, false, 0.5f },
        { "TONE", 9, 8000.0f, -1, 0.0f, false, 0.5f },
        { "COLOR", 28, 7000.0f, -1, 0.0f, false, 0.5f } } },
    { "Cymbal Analog", ModelFamily::Analog, InstrumentRole::Cymbal, 380.0f, 0.7f,
      8, { { 1, 0.0f }, { 8, 0.9f }, { 9, 4500.0f }, { 10, 0.4f }, { 11, 2.0f }, { 12, 6000.0f }, { 22, 1.2f }, { 28, 3000.0f } },
      { { "NOISE", 10, 1.0f, 8, -0.8f, false, 0.5f },
        { "TONE", 9, 6000.0f, -1, 0.0f, false, 0.5f },
        { "COLOR", 28, 5000.0f, -1, 0.0f, false, 0.5f } } },
    { "Tom Analog", ModelFamily::Analog, InstrumentRole::Tom, 110.0f, 0.9f,
      7, { { 10, 0.8f }, { 12, 1500.0f }, { 18, 10.0f }, { 19, 0.08f }, { 20, 0.2f }, { 21, 0.36f }, { 22, 0.07f } },
      { { "BEND", 18, 20.0f, -1, 0.0f, false, 0.5f },
        { "NOISE", 10, 1.6f, 22, 0.12f, false, 0.5f },
        { "SWEEP", 19, 0.14f, -1, 0.0f, false, 0.5f } } },
    { "Rim Analog", ModelFamily::Analog, InstrumentRole::Perc, 480.0f, 0.9f,
      12, { { 0, 3.0f }, { 1, 0.5f }, { 2, 1.0f }, { 3, 0.45f }, { 4, 7.5f }, { 10, 0.3f }, { 11, 1.0f }, { 12, 3000.0f }, { 20, 0.7f }, { 21, 0.03f }, { 22, 0.015f }, { 28, 300.0f } },
      { { "CLICK", 20, 1.4f, -1, 0.0f, false, 0.5f },
        { "TONE", 4, 14.0f, -1, 0.0f, false, 0.5f },
        { "RING", 21, 0.05f, -1, 0.0f, false, 0.5f } } },
    { "Cowbell", ModelFamily::Analog, InstrumentRole::Perc, 540.0f, 0.7f,
      9, { { 0, 3.0f }, { 1, 0.5f }, { 2, 3.0f }, { 3, 0.5f }, { 4, 6.8f }, { 5, 0.4f }, { 21, 0.3f }, { 25, 0.2f }, { 28, 400.0f } },
      { { "DETUNE", 4, 8.0f, -1, 0.0f, false, 0.5f },
        { "WIDTH", 5, 0.6f, -1, 0.0f, false, 0.5f },
        { "BITE", 25, 1.2f, -1, 0.0f, false, 0.5f } } },
    { "Bass Analog", ModelFamily::Analog, InstrumentRole::Bass, 55.0f, 0.7f,
      8, { { 0, 2.0f }, { 1, 0.7f }, { 2, 3.0f }, { 3, 0.5f }, { 4, -12.0f }, { 5, 0.35f }, { 21, 1.0f }, { 25, 0.15f } },
      { { "SHAPE", 5, 0.6f, -1, 0.0f, false, 0.5f },
        { "SUB", 3, 1.0f, -1, 0.0f, false, 0.5f },
        { "DETUNE", 4, 0.6f, -1, 0.0f, false, 0.5f } } },
    { "Kick FM", ModelFamily::AnalogFm, InstrumentRole::Kick, 50.0f, 0.9f,
      7, { { 4, 19.0f }, { 7, 2.4f }, { 18, 28.0f }, { 19, 0.04f }, { 20, 0.3f }, { 21, 0.48f }, { 25, 0.15f } },
      { { "FM", 7, 4.8f, -1, 0.0f, false, 0.5f },
        { "RATIO", 4, 24.0f, -1, 0.0f, false, 0.5f },
        { "SWEEP", 19, 0.07f, -1, 0.0f, false, 0.5f } } },
    { "Snare FM", ModelFamily::AnalogFm, InstrumentRole::Snare, 190.0f, 0.85f,
      10, { { 1, 0.7f }, { 4, 8.3f }, { 7, 3.0f }, { 10, 0.6f }, { 11, 2.0f }, { 12, 3000.0f }, { 18, 10.0f }, { 19, 0.02f }, { 21, 0.12f }, { 22, 0.16f } },
      { { "FM", 7, 6.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 4, 16.0f, -1, 0.0f, false, 0.5f },
        { "SNAPPY", 10, 1.2f, -1, 0.0f, false, 0.5f } } },
    { "Zap", ModelFamily::AnalogFm, InstrumentRole::Perc, 90.0f, 0.8f,
      5, { { 4, 12.0f }, { 7, 1.5f }, { 18, 60.0f }, { 19, 0.09f }, { 21, 0.3f } },
      { { "ZAP", 18, 70.0f, -1, 0.0f, false, 0.5f },
        { "TIME", 19, 0.16f, -1, 0.0f, false, 0.5f },
        { "FM", 7, 3.0f, -1, 0.0f, false, 0.5f } } },
    { "Metal Hit", ModelFamily::AnalogFm, InstrumentRole::Cymbal, 320.0f, 0.6f,
      12, { { 0, 3.0f }, { 1, 0.6f }, { 2, 3.0f }, { 3, 0.4f }, { 4, 6.37f }, { 7, 4.0f }, { 8, 0.3f }, { 14, 0.3f }, { 16, 3.71f }, { 21, 0.5f }, { 22, 0.5f }, { 28, 200.0f } },
      { { "FM", 7, 8.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 4, 14.0f, -1, 0.0f, false, 0.5f },
        { "METAL", 8, 0.6f, -1, 0.0f, false, 0.5f } } },
    { "Perc Hybrid", ModelFamily::AnalogFm, InstrumentRole::Perc, 240.0f, 0.8f,
      7, { { 14, 0.5f }, { 15, 1.0f }, { 16, 2.76f }, { 17, 1.5f }, { 18, 6.0f }, { 19, 0.03f }, { 21, 0.18f } },
      { { "DIGITAL", 14, 1.0f, 17, 3.0f, false, 0.5f },
        { "RATIO", 16, 4.0f, -1, 0.0f, false, 0.5f },
        { "BEND", 18, 12.0f, -1, 0.0f, false, 0.5f } } },
    { "VA Kick", ModelFamily::VirtualAnalog, InstrumentRole::Kick, 55.0f, 0.7f,
      5, { { 18, 40.0f }, { 19, 0.03f }, { 20, 0.6f }, { 21, 0.32f }, { 25, 0.7f } },
      { { "PUNCH", 18, 40.0f, -1, 0.0f, false, 0.5f },
        { "DRIVE", 25, 1.2f, -1, 0.0f, false, 0.5f },
        { "SWEEP", 19, 0.05f, -1, 0.0f, false, 0.5f } } },
    { "VA Snare", ModelFamily::VirtualAnalog, InstrumentRole::Snare, 210.0f, 0.85f,
      8, { { 0, 1.0f }, { 1, 0.6f }, { 10, 0.9f }, { 12, 9000.0f }, { 18, 14.0f }, { 19, 0.015f }, { 21, 0.08f }, { 22, 0.14f } },
      { { "SNAPPY", 10, 1.6f, -1, 0.0f, false, 0.5f },
        { "TONE", 12, 12000.0f, -1, 0.0f, false, 0.5f },
        { "BODY", 21, 0.14f, -1, 0.0f, false, 0.5f } } },
    { "VA Clap", ModelFamily::VirtualAnalog, InstrumentRole::Clap, 1000.0f, 1.0f,
      10, { { 1, 0.0f }, { 10, 1.0f }, { 11, 1.0f }, { 12, 1600.0f }, { 13, 0.5f }, { 14, 0.15f }, { 15, 3.0f }, { 22, 0.3f }, { 23, 3.0f }, { 24, 0.015f } },
      { { "SPREAD", 24, 0.024f, -1, 0.0f, false, 0.5f },
        { "TONE", 12, 2400.0f, -1, 0.0f, false, 0.5f },
        { "TAIL", 22, 0.5f, -1, 0.0f, false, 0.5f } } },
    { "VA Hat", ModelFamily::VirtualAnalog, InstrumentRole::Hat, 6000.0f, 0.7f,
      9, { { 1, 0.0f }, { 10, 1.0f }, { 11, 2.0f }, { 12, 7000.0f }, { 14, 0.5f }, { 15, 3.0f }, { 21, 0.045f }, { 22, 0.045f }, { 28, 6000.0f } },
      { { "DIGITAL", 14, 1.0f, -1, 0.0f, false, 0.5f },
        { "TONE", 12, 8000.0f, -1, 0.0f, false, 0.5f },
        { "COLOR", 28, 8000.0f, -1, 0.0f, false, 0.5f } } },
    { "Chords", ModelFamily::VirtualAnalog, InstrumentRole::Chord, 220.0f, 0.5f,
      8, { { 0, 2.0f }, { 1, 0.8f }, { 2, 3.0f }, { 3, 0.25f }, { 4, 12.0f }, { 21, 0.5f }, { 26, 0.3f }, { 27, 2.0f } },
      { { "CHORD", 27, 7.98f, -1, 0.0f, false, 0.26f },
        { "DETUNE", 26, 0.6f, -1, 0.0f, false, 0.5f },
        { "BRIGHT", 3, 0.5f, -1, 0.0f, false, 0.5f } } },
    { "VA Bass", ModelFamily::VirtualAnalog, InstrumentRole::Bass, 55.0f, 0.6f,
      7, { { 0, 2.0f }, { 1, 0.7f }, { 3, 0.6f }, { 4, -12.0f }, { 21, 0.8f }, { 25, 0.25f }, { 26, 0.35f } },
      { { "DETUNE", 26, 0.7f, -1, 0.0f, false, 0.5f },
        { "SUB", 3, 1.2f, -1, 0.0f, false, 0.5f },
        { "DRIVE", 25, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Noise Sweep", ModelFamily::VirtualAnalog, InstrumentRole::Perc, 1000.0f, 0.8f,
      9, { { 1, 0.0f }, { 10, 1.0f }, { 11, 1.0f }, { 12, 1000.0f }, { 13, 0.6f }, { 18, -30.0f }, { 19, 1.2f }, { 22, 1.5f }, { 29, 1.0f } },
      { { "SWEEP", 18, 96.0f, -1, 0.0f, false, 0.5f },
        { "RESO", 13, 0.7f, -1, 0.0f, false, 0.5f },
        { "TIME", 19, 2.2f, -1, 0.0f, false, 0.5f } } },
    { "WT Kick", ModelFamily::Wavetable, InstrumentRole::Kick, 50.0f, 0.8f,
      8, { { 0, 64.0f }, { 1, 0.3f }, { 2, 0.6f }, { 3, 0.06f }, { 4, 36.0f }, { 5, 0.04f }, { 7, 0.6f }, { 15, 0.3f } },
      { { "POSITION", 1, 0.6f, -1, 0.0f, false, 0.5f },
        { "MORPH", 2, 1.2f, -1, 0.0f, false, 0.5f },
        { "SWEEP", 5, 0.07f, -1, 0.0f, false, 0.5f } } },
    { "WT Perc", ModelFamily::Wavetable, InstrumentRole::Perc, 300.0f, 0.7f,
      6, { { 0, 88.0f }, { 1, 0.3f }, { 2, 0.5f }, { 4, 5.0f }, { 6, 0.25f }, { 11, 0.5f } },
      { { "POSITION", 1, 0.6f, -1, 0.0f, false, 0.5f },
        { "MORPH", 2, 1.0f, -1, 0.0f, false, 0.5f },
        { "FOLD", 11, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "HH Glitch", ModelFamily::Wavetable, InstrumentRole::Hat, 2400.0f, 0.7f,
      9, { { 0, 72.0f }, { 1, 0.5f }, { 2, 0.4f }, { 3, 0.03f }, { 6, 0.06f }, { 8, 0.6f }, { 9, 0.05f }, { 10, 7000.0f }, { 13, 0.5f } },
      { { "POSITION", 1, 1.0f, -1, 0.0f, false, 0.5f },
        { "GLITCH", 13, 0.9f, -1, 0.0f, false, 0.5f },
        { "NOISE", 8, 1.2f, -1, 0.0f, false, 0.5f } } },
    { "WT Bass", ModelFamily::Wavetable, InstrumentRole::Bass, 55.0f, 0.6f,
      6, { { 1, 0.35f }, { 2, 0.5f }, { 3, 0.25f }, { 6, 0.9f }, { 7, 0.5f }, { 12, 0.3f } },
      { { "POSITION", 1, 0.7f, -1, 0.0f, false, 0.5f },
        { "MORPH", 2, 1.0f, -1, 0.0f, false, 0.5f },
        { "DETUNE", 12, 0.6f, -1, 0.0f, false, 0.5f } } },
    { "WT Stab", ModelFamily::Wavetable, InstrumentRole::Chord, 220.0f, 0.6f,
      6, { { 0, 40.0f }, { 1, 0.6f }, { 2, -0.5f }, { 3, 0.2f }, { 6, 0.45f }, { 12, 0.35f } },
      { { "POSITION", 1, 0.8f, -1, 0.0f, false, 0.5f },
        { "MORPH", 2, 1.0f, -1, 0.0f, false, 0.5f },
        { "DETUNE", 12, 0.7f, -1, 0.0f, false, 0.5f } } },
    { "WT Drone", ModelFamily::Wavetable, InstrumentRole::Chord, 110.0f, 0.55f,
      7, { { 0, 16.0f }, { 1, 0.4f }, { 2, 0.5f }, { 3, 2.0f }, { 6, 3.0f }, { 12, 0.5f }, { 14, 0.5f } },
      { { "POSITION", 1, 0.8f, -1, 0.0f, false, 0.5f },
        { "MORPH", 2, 1.0f, -1, 0.0f, false, 0.5f },
        { "PHASE", 14, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "FM Kick", ModelFamily::Fm, InstrumentRole::Kick, 50.0f, 0.9f,
      8, { { 0, 3.0f }, { 2, 1.5f }, { 6, 2.2f }, { 9, 0.45f }, { 10, 0.05f }, { 14, 30.0f }, { 15, 0.035f }, { 19, 0.3f } },
      { { "FM", 6, 4.4f, -1, 0.0f, false, 0.5f },
        { "RATIO", 2, 2.5f, -1, 0.0f, false, 0.5f },
        { "SWEEP", 15, 0.06f, -1, 0.0f, false, 0.5f } } },
    { "FM Snare", ModelFamily::Fm, InstrumentRole::Snare, 200.0f, 0.75f,
      17, { { 0, 3.0f }, { 2, 1.48f }, { 3, 2.3f }, { 4, 7.1f }, { 6, 3.0f }, { 7, 0.5f }, { 8, 4.0f }, { 9, 0.12f }, { 10, 0.1f }, { 11, 0.08f }, { 12, 0.15f }, { 13, 0.6f }, { 14, 8.0f }, { 15, 0.02f }, { 16, 0.5f }, { 17, 0.15f }, { 18, 3000.0f } },
      { { "FM", 8, 6.0f, 6, 3.0f, false, 0.5f },
        { "RATIO", 4, 8.0f, -1, 0.0f, false, 0.5f },
        { "SNAPPY", 16, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "FM Tom", ModelFamily::Fm, InstrumentRole::Tom, 120.0f, 0.9f,
      7, { { 0, 3.0f }, { 2, 1.5f }, { 6, 1.5f }, { 9, 0.35f }, { 10, 0.08f }, { 14, 9.0f }, { 15, 0.07f } },
      { { "FM", 6, 3.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 2, 2.4f, -1, 0.0f, false, 0.5f },
        { "BEND", 14, 18.0f, -1, 0.0f, false, 0.5f } } },
    { "FM Hat", ModelFamily::Fm, InstrumentRole::Hat, 800.0f, 0.6f,
      15, { { 1, 5.33f }, { 2, 7.19f }, { 3, 11.7f }, { 4, 14.5f }, { 6, 5.0f }, { 7, 4.0f }, { 8, 3.0f }, { 9, 0.05f }, { 10, 0.05f }, { 11, 0.05f }, { 12, 0.05f }, { 13, 0.8f }, { 16, 0.3f }, { 17, 0.04f }, { 18, 8000.0f } },
      { { "FM", 6, 6.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 2, 8.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", 13, 1.4f, -1, 0.0f, false, 0.5f } } },
    { "FM Cymbal", ModelFamily::Fm, InstrumentRole::Cymbal, 700.0f, 0.5f,
      16, { { 0, 1.0f }, { 1, 5.33f }, { 2, 7.19f }, { 3, 11.7f }, { 4, 14.5f }, { 6, 5.0f }, { 7, 4.0f }, { 8, 3.0f }, { 9, 1.0f }, { 10, 0.9f }, { 11, 0.7f }, { 12, 0.6f }, { 13, 0.8f }, { 16, 0.3f }, { 17, 0.7f }, { 18, 7000.0f } },
      { { "FM", 6, 6.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 2, 8.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", 13, 1.4f, -1, 0.0f, false, 0.5f } } },
    { "FM Bell", ModelFamily::Fm, InstrumentRole::Perc, 440.0f, 0.6f,
      11, { { 0, 3.0f }, { 2, 3.5f }, { 3, 2.76f }, { 4, 7.07f }, { 6, 2.0f }, { 7, 0.5f }, { 8, 1.5f }, { 9, 1.2f }, { 10, 0.6f }, { 11, 0.9f }, { 12, 0.3f } },
      { { "FM", 6, 4.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 2, 5.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", 13, 1.4f, -1, 0.0f, false, 0.5f } } },
    { "FM Bass", ModelFamily::Fm, InstrumentRole::Bass, 55.0f, 0.8f,
      7, { { 3, 2.0f }, { 6, 2.5f }, { 7, 1.0f }, { 9, 0.8f }, { 10, 0.25f }, { 11, 0.15f }, { 13, 0.2f } },
      { { "FM", 6, 5.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 3, 4.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", 13, 1.4f, 8, 2.4f, false, 0.5f } } },
    { "FM Clave", ModelFamily::Fm, InstrumentRole::Perc, 1100.0f, 0.8f,
      6, { { 0, 3.0f }, { 2, 2.4f }, { 6, 1.0f }, { 9, 0.06f }, { 10, 0.02f }, { 19, 0.5f } },
      { { "FM", 6, 4.0f, -1, 0.0f, false, 0.5f },
        { "RATIO", 2, 4.0f, -1, 0.0f, false, 0.5f },
        { "FEEDBACK", 13, 1.4f, 8, 2.4f, false, 0.5f } } },
    { "Drum Modal", ModelFamily::Physical, InstrumentRole::Tom, 110.0f, 0.8f,
      2, { { 7, 0.6f }, { 8, 3.0f } },
      { { "MATERIAL", 1, 0.8f, -1, 0.0f, false, 0.5f },
        { "STRIKE", 6, 0.4f, -1, 0.0f, false, 0.5f },
        { "TENSION", 8, 14.0f, -1, 0.0f, false, 0.5f } } },
    { "Snare Modal", ModelFamily::Physical, InstrumentRole::Snare, 190.0f, 0.8f,
      5, { { 3, 0.6f }, { 7, 0.25f }, { 10, 0.5f }, { 11, 0.18f }, { 12, 3500.0f } },
      { { "MATERIAL", 1, 0.8f, -1, 0.0f, false, 0.5f },
        { "STRIKE", 6, 0.4f, -1, 0.0f, false, 0.5f },
        { "WIRES", 10, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Marimba", ModelFamily::Physical, InstrumentRole::Perc, 220.0f, 0.8f,
      4, { { 0, 1.0f }, { 3, 0.15f }, { 4, 0.4f }, { 7, 0.7f } },
      { { "MATERIAL", 1, 0.8f, -1, 0.0f, false, 0.5f },
        { "STRIKE", 6, 0.4f, -1, 0.0f, false, 0.5f },
        { "MALLET", 4, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Plate", ModelFamily::Physical, InstrumentRole::Cymbal, 300.0f, 0.6f,
      7, { { 0, 2.0f }, { 1, 0.25f }, { 2, 0.3f }, { 3, 0.5f }, { 7, 1.6f }, { 13, 12.0f }, { 14, 0.8f } },
      { { "MATERIAL", 1, 0.5f, -1, 0.0f, false, 0.5f },
        { "STRIKE", 6, 0.4f, -1, 0.0f, false, 0.5f },
        { "INHARM", 2, 1.0f, -1, 0.0f, false, 0.5f } } },
    { "Bell Modal", ModelFamily::Physical, InstrumentRole::Perc, 440.0f, 0.6f,
      4, { { 0, 3.0f }, { 1, 0.25f }, { 2, 0.2f }, { 7, 2.2f } },
      { { "MATERIAL", 1, 0.5f, -1, 0.0f, false, 0.5f },
        { "STRIKE", 6, 0.4f, -1, 0.0f, false, 0.5f },
        { "INHARM", 2, 0.4f, -1, 0.0f, false, 0.5f } } },
    { "Pluck", ModelFamily::Physical, InstrumentRole::Chord, 110.0f, 0.8f,
      5, { { 0, 4.0f }, { 1, 0.3f }, { 3, 1.0f }, { 4, 0.7f }, { 7, 1.2f } },
      { { "DAMPING", 1, 0.6f, -1, 0.0f, false, 0.5f },
        { "PICK", 4, 1.0f, -1, 0.0f, false, 0.5f },
        { "BEND", 8, 12.0f, -1, 0.0f, false, 0.5f } } },
    { "Tube", ModelFamily::Physical, InstrumentRole::Perc, 130.0f, 0.8f,
      5, { { 0, 5.0f }, { 1, 0.35f }, { 3, 1.0f }, { 5, 0.04f }, { 7, 0.6f } },
      { { "DAMPING", 1, 0.6f, -1, 0.0f, false, 0.5f },
        { "BREATH", 5, 0.07f, -1, 0.0f, false, 0.5f },
        { "BEND", 8, 12.0f, -1, 0.0f, false, 0.5f } } },
    { "Shaker", ModelFamily::Physical, InstrumentRole::Hat, 5200.0f, 0.9f,
      5, { { 0, 6.0f }, { 1, 0.5f }, { 2, 0.4f }, { 7, 0.09f }, { 15, 0.6f } },
      { { "DENSITY", 15, 1.0f, -1, 0.0f, false, 0.5f },
        { "TONE", 14, 1.0f, -1, 0.0f, false, 0.5f },
        { "SIZE", 2, 0.8f, -1, 0.0f, false, 0.5f } } },
    { "Sampler", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f,
      1, { { 2, 0.0f } },
      { { "START", 1, 1.0f, -1, 0.0f, true, 0.0f },
        { "LENGTH", 2, 1.0f, -1, 0.0f, true, 1.0f },
        { "LO-FI", 11, 1.0f, -1, 0.0f, true, 0.0f } } },
    { "Slicer", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f,
      3, { { 0, 1.0f }, { 2, 0.0f }, { 5, 0.0f } },
      { { "SLICE", 4, 1.0f, -1, 0.0f, true, 0.0f },
        { "LENGTH", 2, 1.0f, -1, 0.0f, true, 1.0f },
        { "SLICES", 5, 6.0f, -1, 0.0f, true, 0.67f } } },
    { "Stretch", ModelFamily::Sample, InstrumentRole::Sample, 261.63f, 1.0f,
      5, { { 0, 2.0f }, { 6, 0.0f }, { 7, 0.0f }, { 8, 1.0f }, { 12, 30.0f } },
      { { "POSITION", 1, 1.0f, -1, 0.0f, true, 0.0f },
        { "SPEED", 6, 4.0f, -1, 0.0f, true, 0.5f },
        { "GRAIN", 7, 1.0f, -1, 0.0f, true, 0.5f } } },
    { "Audio Input", ModelFamily::Input, InstrumentRole::Input, 261.63f, 1.0f,
      0, {  },
      { { "GAIN", 2, 2.0f, -1, 0.0f, false, 0.5f },
        { "RELEASE", 1, 0.3f, -1, 0.0f, false, 0.5f },
        { "-", -1, 0.0f, -1, 0.0f, false, 0.5f } } },
};

// Rows follow kModelRows exactly and columns follow the mutation order, so kLevelTrims[5][4] is
// Clap Analog with "Soft", 2.106. The trailing names are only comments and the compiler does not
// check them. Appending a model needs a row here too: with too few rows the code still compiles
// and the missing trims are zero. Values run from 0.058 to 3.536, so a trim can boost as well as
// cut. The numbers are fixed and do not follow changes to a model's parameters. The sample models
// and Audio Input use 1.0 throughout.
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

// Indexed by model family in the order of the trailing comments, with the same counted { slot,
// value } pairs as the model rows; each count must match its list. These values explain the
// explicit zeros in the model rows: Clap Analog sets slot 1 to 0 where its family has 1.0, and
// Sampler sets slot 2 to 0 where its family has 1.0, so removing such a zero as redundant would
// lose a real difference. The first three families hold identical lists, and a change meant for
// all of them must be made three times.
const FamilyDefaults kFamilyDefaults[kNumModelFamilies] = {
    { 11, { { 1, 1.0f }, { 5, 0.5f }, { 9, 6000.0f }, { 12, 5000.0f }, { 13, 0.2f }, { 16, 1.0f }, { 19, 0.05f }, { 21, 0.4f }, { 22, 0.2f }, { 23, 1.0f }, { 24, 0.01f } } }, // Analog
    { 11, { { 1, 1.0f }, { 5, 0.5f }, { 9, 6000.0f }, { 12, 5000.0f }, { 13, 0.2f }, { 16, 1.0f }, { 19, 0.05f }, { 21, 0.4f }, { 22, 0.2f }, { 23, 1.0f }, { 24, 0.01f } } }, // AnalogFm
    { 11, { { 1, 1.0f }, { 5, 0.5f }, { 9, 6000.0f }, { 12, 5000.0f }, { 13, 0.2f }, { 16, 1.0f }, { 19, 0.05f }, { 21, 0.4f }, { 22, 0.2f }, { 23, 1.0f }, { 24, 0.01f } } }, // VirtualAnalog
    { 5, { { 3, 0.1f }, { 5, 0.05f }, { 6, 0.4f }, { 9, 0.1f }, { 10, 4000.0f } } }, // Wavetable
    { 12, { { 1, 1.0f }, { 2, 1.0f }, { 3, 1.0f }, { 4, 1.0f }, { 5, 1.0f }, { 9, 0.4f }, { 10, 0.2f }, { 11, 0.2f }, { 12, 0.2f }, { 15, 0.05f }, { 17, 0.1f }, { 18, 5000.0f } } }, // Fm
    { 12, { { 1, 0.4f }, { 3, 0.3f }, { 4, 0.6f }, { 5, 0.01f }, { 6, 0.3f }, { 7, 0.5f }, { 9, 0.05f }, { 11, 0.15f }, { 12, 4000.0f }, { 13, 10.0f }, { 14, 0.6f }, { 15, 0.5f } } }, // Physical
    { 6, { { 2, 1.0f }, { 5, 4.0f }, { 6, 2.0f }, { 7, 0.5f }, { 10, 0.05f }, { 12, 4.0f } } }, // Sample
    { 2, { { 1, 0.2f }, { 2, 1.0f } } }, // Input
};

// The first index is a list number, not a family number, because the three analog families share
// list 0. Counting families in kFamilyDefaults order, Wavetable is family 3 but list 1, and Input
// is family 7 but list 5. Columns are the same mutation numbers as in kLevelTrims, so reordering
// names would pair them with the wrong trims; column 6 reads "Cross FM" for Kick Analog and "Next
// Model" for Drum Modal. A list with too few names still compiles and leaves null pointers at its
// end. The gate times are only text here and set no duration.
const char* const kMutationNames[kNumMutationLists][kNumMutations] = {
    { "Base", "Deep", "Tight", "Hard", "Soft", "Dirty", "Cross FM", "Metal", "Noisy", "Hybrid", "Sync", "Long" }, // Analog, Analog FM, Virtual Analog
    { "Base", "Deep", "Tight", "Fold", "Soft", "Crush", "Phase", "Metal", "Noisy", "Glitch", "Sync", "Long" }, // Wavetable
    { "Base", "Deep", "Tight", "Hard", "Soft", "Feedback", "Algo +1", "Inharmonic", "Noisy", "Glass", "Algo +3", "Long" }, // FM
    { "Base", "Deep", "Tight", "Stick", "Mallet", "Rattle", "Next Model", "Metallic", "Wires", "Sparse", "Edge Hit", "Long" }, // Physical
    { "Base", "Deep", "Tight", "Hot", "High", "Lo-Fi", "Reverse", "Half Speed", "Double Speed", "Crushed", "Loop", "Long" }, // Sample
    { "Thru", "Gate 30ms", "Gate 60ms", "Gate 100ms", "Gate 150ms", "Gate 220ms", "Gate 300ms", "Gate 450ms", "Gate 600ms", "Gate 900ms", "Gate 1.4s", "Gate 2.5s" }, // Input
};

} // namespace bx::tables
