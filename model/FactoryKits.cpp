/*
 * Builds the factory kits and the contents of a new project from constant tables. A kit is written
 * in layers, each replacing values of the one before: parameter defaults, the model's macro
 * defaults and the row's own numbers, settings that follow from the model's role or family, and
 * last the kit's overrides. The project builder fills all kits, clears patterns and songs,
 * generates eight starter beats and then edits the first by hand, so that edit has to come after
 * the generator, which rewrites every track.
 */
#include "model/FactoryKits.h"

#include "model/BeatGenerator.h"
#include "model/Instruments.h"
#include "model/Params.h"
#include "model/Project.h"

#include <cstdio>
#include <cstring>

namespace bx
{
namespace
{
// One track of a kit. The table fills it by position, so a new or moved field means changing every
// row. Macro values are not listed because they come from the model.
struct FactoryTrackRow
{
    // Looked up by name in setTrackSound; a name that is not found quietly selects model 0, so a
    // typo shows up as a wrong sound and not as an error.
    const char* model;
    // 0 leaves the model unchanged; 1 and up pick a mutation, whose meaning depends on the model's
    // family.
    int mutation;
    float pitch, decay, volume, pan, fx1, fx2;
};

// A kit needs a row for every track: one left out would be zero-filled by the language, with a
// null model name.
struct FactoryKitRow
{
    const char* name;
    FactoryTrackRow tracks[kNumTracks];
};

// A value written over a factory kit after its rows; layerModel, when set, gives a "layinst" value instead.
struct FactoryOverride
{
    // Index into kFactoryKits. Entries are applied in table order, so the later of two entries for
    // the same kit, track and parameter wins.
    int kit;
    int track;
    // Used directly as an index into the track's values, so it has to be a valid TrackParam.
    int param;
    // Ignored when layerModel is set.
    float value;
    const char* layerModel;
};

// clang-format off
const FactoryKitRow kFactoryKits[8] = {
    { "Quenbrel",
      {
          { "Kick FM", 0, 0.0f, 0.5f, 0.82f, 0.0f, 0.0f, 0.0f },
          { "Snare Crisp", 0, 0.0f, 0.45f, 0.7f, 0.0f, 0.15f, 0.0f },
          { "HH Glitch", 0, 0.0f, 0.35f, 0.6f, 0.15f, 0.0f, 0.1f },
          { "Rim Analog", 0, 0.0f, 0.5f, 0.62f, -0.25f, 0.2f, 0.25f },
          { "Drum Modal", 0, 0.0f, 0.5f, 0.68f, 0.2f, 0.25f, 0.0f },
          { "Chords", 0, 0.0f, 0.45f, 0.55f, 0.0f, 0.35f, 0.3f },
          { "Clap Analog", 0, 0.0f, 0.5f, 0.68f, 0.0f, 0.25f, 0.0f },
          { "Hat Analog", 0, 0.0f, 0.72f, 0.5f, -0.15f, 0.1f, 0.0f }
      } },
    { "Quenbrel B",
      {
          { "Kick FM", 3, -2.0f, 0.62f, 0.82f, 0.0f, 0.0f, 0.0f },
          { "Snare Crisp", 5, -3.0f, 0.6f, 0.7f, 0.0f, 0.35f, 0.1f },
          { "HH Glitch", 9, 5.0f, 0.5f, 0.6f, 0.3f, 0.1f, 0.3f },
          { "Rim Analog", 7, 7.0f, 0.7f, 0.62f, -0.4f, 0.4f, 0.4f },
          { "Drum Modal", 7, -5.0f, 0.75f, 0.68f, 0.35f, 0.45f, 0.2f },
          { "Chords", 5, 0.0f, 0.7f, 0.55f, 0.0f, 0.6f, 0.5f },
          { "Clap Analog", 11, 0.0f, 0.7f, 0.68f, 0.0f, 0.5f, 0.1f },
          { "Hat Analog", 7, 3.0f, 0.85f, 0.5f, -0.3f, 0.3f, 0.1f }
      } },
    { "Classic Eight",
      {
          { "Kick Boom", 0, 0.0f, 0.55f, 0.85f, 0.0f, 0.0f, 0.0f },
          { "Snare Analog", 0, 0.0f, 0.5f, 0.7f, 0.0f, 0.1f, 0.0f },
          { "Hat Analog", 0, 0.0f, 0.3f, 0.55f, 0.1f, 0.0f, 0.0f },
          { "Rim Analog", 4, 0.0f, 0.5f, 0.55f, 0.3f, 0.1f, 0.1f },
          { "Tom Analog", 0, 0.0f, 0.5f, 0.7f, -0.3f, 0.15f, 0.0f },
          { "Cowbell", 0, 0.0f, 0.5f, 0.5f, 0.3f, 0.1f, 0.15f },
          { "Clap Analog", 0, 0.0f, 0.5f, 0.68f, 0.0f, 0.2f, 0.0f },
          { "Hat Analog", 11, 0.0f, 0.75f, 0.5f, 0.1f, 0.05f, 0.0f }
      } },
    { "Classic Nine",
      {
          { "Kick Punch", 0, 0.0f, 0.5f, 0.85f, 0.0f, 0.0f, 0.0f },
          { "Snare Crisp", 0, 0.0f, 0.5f, 0.72f, 0.0f, 0.15f, 0.0f },
          { "Hat Analog", 2, 2.0f, 0.3f, 0.55f, 0.1f, 0.0f, 0.0f },
          { "Rim Analog", 0, 0.0f, 0.5f, 0.6f, 0.3f, 0.1f, 0.1f },
          { "Tom Analog", 3, -2.0f, 0.5f, 0.7f, -0.3f, 0.15f, 0.0f },
          { "Tom Analog", 3, 7.0f, 0.45f, 0.66f, 0.3f, 0.15f, 0.0f },
          { "Clap Analog", 3, 0.0f, 0.5f, 0.68f, 0.0f, 0.25f, 0.0f },
          { "Cymbal Analog", 2, 0.0f, 0.6f, 0.45f, -0.2f, 0.2f, 0.0f }
      } },
    { "House Wax",
      {
          { "Kick Analog", 0, 0.0f, 0.5f, 0.85f, 0.0f, 0.0f, 0.0f },
          { "Snare Analog", 2, 0.0f, 0.45f, 0.66f, 0.0f, 0.2f, 0.0f },
          { "Hat Analog", 4, 0.0f, 0.3f, 0.55f, 0.15f, 0.05f, 0.0f },
          { "Marimba", 0, 0.0f, 0.5f, 0.6f, 0.25f, 0.3f, 0.2f },
          { "Shaker", 0, 0.0f, 0.5f, 0.55f, -0.3f, 0.1f, 0.0f },
          { "WT Stab", 0, 0.0f, 0.45f, 0.55f, 0.0f, 0.35f, 0.35f },
          { "Clap Analog", 4, 0.0f, 0.5f, 0.7f, 0.0f, 0.3f, 0.0f },
          { "Bass Analog", 0, 0.0f, 0.5f, 0.68f, 0.0f, 0.0f, 0.0f }
      } },
    { "Electro FM",
      {
          { "FM Kick", 0, 0.0f, 0.5f, 0.85f, 0.0f, 0.0f, 0.0f },
          { "FM Snare", 0, 0.0f, 0.5f, 0.7f, 0.0f, 0.15f, 0.0f },
          { "FM Hat", 0, 0.0f, 0.35f, 0.55f, 0.2f, 0.0f, 0.1f },
          { "FM Clave", 0, 0.0f, 0.5f, 0.55f, 0.35f, 0.2f, 0.3f },
          { "FM Tom", 0, 0.0f, 0.5f, 0.68f, -0.3f, 0.2f, 0.1f },
          { "FM Bell", 0, 0.0f, 0.45f, 0.5f, 0.2f, 0.3f, 0.3f },
          { "VA Clap", 0, 0.0f, 0.5f, 0.66f, 0.0f, 0.2f, 0.1f },
          { "FM Bass", 0, 0.0f, 0.5f, 0.7f, 0.0f, 0.0f, 0.0f }
      } },
    { "Wood & Skin",
      {
          { "Drum Modal", 1, -12.0f, 0.55f, 0.85f, 0.0f, 0.05f, 0.0f },
          { "Snare Modal", 0, 0.0f, 0.5f, 0.62f, 0.0f, 0.2f, 0.0f },
          { "Shaker", 0, 0.0f, 0.4f, 0.55f, 0.2f, 0.05f, 0.0f },
          { "Tube", 0, 0.0f, 0.5f, 0.55f, 0.25f, 0.2f, 0.1f },
          { "Marimba", 0, 0.0f, 0.5f, 0.62f, -0.3f, 0.3f, 0.15f },
          { "Pluck", 0, 0.0f, 0.5f, 0.6f, 0.0f, 0.3f, 0.3f },
          { "Snare Modal", 3, 7.0f, 0.35f, 0.6f, -0.15f, 0.25f, 0.0f },
          { "Plate", 0, 0.0f, 0.45f, 0.45f, 0.2f, 0.25f, 0.0f }
      } },
    { "Glitch Lab",
      {
          { "WT Kick", 0, 0.0f, 0.5f, 0.85f, 0.0f, 0.0f, 0.0f },
          { "VA Snare", 5, 0.0f, 0.45f, 0.7f, 0.0f, 0.1f, 0.15f },
          { "HH Glitch", 0, 0.0f, 0.3f, 0.58f, 0.25f, 0.0f, 0.2f },
          { "Metal Hit", 0, 0.0f, 0.45f, 0.5f, 0.3f, 0.3f, 0.2f },
          { "WT Perc", 0, 0.0f, 0.5f, 0.6f, -0.3f, 0.25f, 0.3f },
          { "Slicer", 0, 0.0f, 0.6f, 0.62f, 0.0f, 0.1f, 0.1f },
          { "VA Clap", 5, 0.0f, 0.5f, 0.66f, 0.0f, 0.2f, 0.2f },
          { "VA Hat", 9, 0.0f, 0.5f, 0.5f, -0.25f, 0.1f, 0.2f }
      } },
};
// clang-format on

// kit index, track index (0..7), parameter, value, layer model
const FactoryOverride kFactoryOverrides[] = {
    { 1, 0, TrackParam::layinst, 0.0f, "Kick Boom" },
    { 1, 0, TrackParam::laylevel, 0.55f, nullptr },
    { 1, 0, TrackParam::laypitch, -5.0f, nullptr },
    { 1, 1, TrackParam::instype, float (InsertType::crush), nullptr },
    { 1, 1, TrackParam::insamt, 0.35f, nullptr },
    { 1, 2, TrackParam::lfoamt, 0.45f, nullptr },
    { 1, 2, TrackParam::lfowave, float (LfoShape::sampleAndHold), nullptr },
    { 1, 2, TrackParam::lfosync, float (LfoSync::sixteenth), nullptr },
    { 1, 2, TrackParam::lfodest, float (LfoTarget::a), nullptr },
    { 1, 2, TrackParam::lfomode, float (LfoMode::free), nullptr },
    { 2, 0, TrackParam::hold, 0.05f, nullptr },
    { 3, 0, TrackParam::drive, 0.25f, nullptr },
    { 3, 1, TrackParam::layinst, 0.0f, "Clap Analog" },
    { 3, 1, TrackParam::laylevel, 0.35f, nullptr },
    { 5, 2, TrackParam::lfodest, float (LfoTarget::pan), nullptr },
    { 5, 2, TrackParam::lfoamt, 0.5f, nullptr },
    { 5, 2, TrackParam::lfowave, float (LfoShape::triangle), nullptr },
    { 5, 2, TrackParam::lfosync, float (LfoSync::half), nullptr },
    { 5, 2, TrackParam::lfomode, float (LfoMode::free), nullptr },
    { 7, 2, TrackParam::lfoamt, 0.6f, nullptr },
    { 7, 2, TrackParam::lfowave, float (LfoShape::smoothRandom), nullptr },
    { 7, 2, TrackParam::lfosync, float (LfoSync::bar1), nullptr },
    { 7, 2, TrackParam::lfodest, float (LfoTarget::a), nullptr },
    { 7, 2, TrackParam::lfomode, float (LfoMode::free), nullptr },
    { 7, 3, TrackParam::instype, float (InsertType::comb), nullptr },
    { 7, 3, TrackParam::insamt, 0.45f, nullptr },
    { 7, 4, TrackParam::lfodest, float (LfoTarget::pitch), nullptr },
    { 7, 4, TrackParam::lfoamt, 0.2f, nullptr },
    { 7, 4, TrackParam::lfowave, float (LfoShape::stairs4Up), nullptr },
};

// Kit::name must be larger than this by at least one byte, because writeKitName relies on a zero
// remaining after the text.
constexpr size_t kMaxKitNameBytes = 22;

void setTrackSound (float* values, const FactoryTrackRow& row)
{
    // Every parameter is reset first, so nothing of the previous sound survives and parameters
    // without a row field have a defined value.
    for (int p = 0; p < kNumTrackParams; ++p)
        values[p] = trackParamDescriptor (p).defaultValue;

    int modelIndex = findInstrumentModel (row.model);
    // The same fallback as in layerInstrumentValue: an unknown name means the first model.
    if (modelIndex < 0)
        modelIndex = 0;
    const InstrumentModel& model = instrumentModel (modelIndex);

    // Stored as the plain index, whereas "layinst" holds the index plus one; the two values are
    // not interchangeable.
    values[TrackParam::inst] = static_cast<float> (modelIndex);
    values[TrackParam::mut] = static_cast<float> (row.mutation);
    values[TrackParam::a] = model.macros[0].defaultValue;
    values[TrackParam::b] = model.macros[1].defaultValue;
    values[TrackParam::c] = model.macros[2].defaultValue;
    values[TrackParam::pitch] = row.pitch;
    values[TrackParam::decay] = row.decay;
    values[TrackParam::vol] = row.volume;
    values[TrackParam::pan] = row.pan;
    values[TrackParam::fx1] = row.fx1;
    values[TrackParam::fx2] = row.fx2;

    // All hat models of a kit land in the same choke group, so an open and a closed hat can cut
    // each other.
    if (model.role == InstrumentRole::Hat)
        values[TrackParam::choke] = float (ChokeGroup::group1);

    // Rows have no fields for these four, so pitched roles get their hold and filter settings
    // here. An override for the kit can still replace them.
    if (model.role == InstrumentRole::Bass || model.role == InstrumentRole::Chord)
    {
        values[TrackParam::hold] = 0.08f;
        values[TrackParam::cutoff] = 2600.0f;
        values[TrackParam::fltenv] = 0.35f;
        values[TrackParam::res] = 0.25f;
    }

    // The mode is a whole number kept as a float, so comparing with 0.5 separates mode 0 from all
    // higher ones: mode 0 starts on sample 1, the others on sample 0.
    if (model.family == ModelFamily::Sample)
        values[TrackParam::sample] = model.params[SampleParam::mode] > 0.5f ? 0.0f : 1.0f;
}
} // namespace

// Copies at most 22 bytes of UTF-8, whole characters only, and terminates.
void writeKitName (Kit& kit, const char* text)
{
    // Clears the whole field, which removes the tail of a longer old name and supplies the
    // terminator that the memcpy below does not copy. text must therefore not point into kit.name.
    std::memset (kit.name, 0, sizeof (kit.name));
    size_t length = 0;
    // Stops at 23, one past the limit, which is enough to tell that the text is too long without
    // scanning the rest of it.
    while (length <= kMaxKitNameBytes && text[length] != 0)
        ++length;

    if (length > kMaxKitNameBytes)
    {
        // Cut before the character that would straddle the limit.
        length = kMaxKitNameBytes;
        // UTF-8 continuation bytes have the form 10xxxxxx. With 21 ASCII bytes and then a two-byte
        // character, text[22] is a continuation byte, so the length drops to 21; text[21] is a
        // lead byte and ends the loop, leaving the 21 ASCII bytes.
        while (length > 0 && (static_cast<unsigned char> (text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy (kit.name, text, length);
}

float layerInstrumentValue (const char* modelName)
{
    // A null name takes the same path as an unknown one and gives 1. A model at index 4 gives 5,
    // and the result is not below 1.
    const int index = modelName != nullptr ? findInstrumentModel (modelName) : -1;
    return static_cast<float> ((index < 0 ? 0 : index) + 1);
}

void makeFactoryKit (Kit& kit, int index)
{
    const bool named = index >= 0 && index < 8;

    if (named)
    {
        writeKitName (kit, kFactoryKits[index].name);
    }
    else
    {
        char text[32];
        // Widened before adding 1, so the largest int cannot overflow: 2147483647 becomes "Kit
        // 2147483648", which fits the buffer. Index -1 gives "Kit 0".
        std::snprintf (text, sizeof (text), "Kit %lld", static_cast<long long> (index) + 1);
        writeKitName (kit, text);
    }

    const FactoryKitRow& row = kFactoryKits[named ? index : 0];
    for (int t = 0; t < kNumTracks; ++t)
        setTrackSound (kit.values[t], row.tracks[t]);

    // Overrides belong to named kits only, so a plain kit keeps the bare rows of kit 0.
    if (! named)
        return;

    // Has to follow setTrackSound, which resets every value of the track. In kit 1 this puts "Kick
    // Boom" as a layer under the FM kick of track 0.
    for (const auto& o : kFactoryOverrides)
        if (o.kit == index)
            kit.values[o.track][o.param] = o.layerModel != nullptr ? layerInstrumentValue (o.layerModel) : o.value;
}

void setProjectDefaults (Project& project)
{
    for (int i = 0; i < kNumKits; ++i)
        makeFactoryKit (project.kits[i], i);

    // generateBeat sets only the length and the tracks, so the reset gives the other pattern
    // fields their defaults and empties the patterns after the eighth.
    for (auto& pattern : project.patterns)
        pattern = Pattern {};

    for (auto& song : project.songs)
        song = Song {};
    project.chainLength = 0;

    // Pattern i gets style i with the fixed seed i + 11, so each new project starts with the same
    // beats. A complexity of 0.62 is above the generator's 0.55 threshold, so some hits carry a
    // play chance.
    for (int i = 0; i < 8; ++i)
        generateBeat (project.patterns[i], kStarterRoles, i, 0.62f, static_cast<uint32_t> (i + 11));

    // Pattern 1 starts with a two-hit chord line and a fill-only snare roll.
    Pattern& first = project.patterns[0];
    // Index 5 is the chord track in kStarterRoles. Its generated steps are wiped so that only the
    // two hits below remain.
    TrackSeq& chords = first.tracks[5];
    for (auto& step : chords.steps)
        step = Step {};

    chords.steps[3].trig = 1;
    chords.steps[3].velocity = 92;

    Step& lifted = chords.steps[10];
    lifted.trig = 1;
    lifted.velocity = 84;
    lifted.note = 3;
    // The count has to match the filled entries of locks. This one raises fx2 to 0.6 for the step,
    // where kit 0 has 0.3 on this track.
    lifted.lockCount = 1;
    lifted.locks[0].param = TrackParam::fx2;
    lifted.locks[0].value = 0.6f;

    Step& roll = first.tracks[1].steps[14];
    roll.trig = 1;
    roll.velocity = 96;
    roll.condition = TrigCondition::fill;
    roll.repeats = 3;
    roll.repeatCurve = RepeatCurve::rampUp;

    Song& song = project.songs[0];
    // Matches the four rows of slots, each a pattern index and its repeat count; the remaining
    // slots keep the defaults of Song.
    song.length = 4;
    const int slots[4][2] = { { 0, 2 }, { 1, 1 }, { 0, 1 }, { 2, 1 } };
    for (int s = 0; s < 4; ++s)
    {
        song.slots[s].pattern = static_cast<uint8_t> (slots[s][0]);
        song.slots[s].repeats = static_cast<uint8_t> (slots[s][1]);
    }
}

} // namespace bx
