#pragma once

#include "model/VoiceParams.h"

#include <array>
#include <vector>

namespace juce
{
class String;
}

namespace bx
{

constexpr int kNumInstrumentModels = 50;
constexpr int kNumMutations = 12;
constexpr int kNumModelFamilies = 8;
constexpr int kNumInstrumentRoles = 11;
constexpr int kNumMacros = 3;

// Which voice engine plays a model; also selects the mutation names and effects.
enum class ModelFamily : int
{
    Analog = 0,
    AnalogFm = 1,
    VirtualAnalog = 2,
    Wavetable = 3,
    Fm = 4,
    Physical = 5,
    Sample = 6,
    Input = 7
};

// The musical role, read by the generators and the factory kits.
enum class InstrumentRole : int
{
    Kick = 0,
    Snare = 1,
    Hat = 2,
    Cymbal = 3,
    Tom = 4,
    Clap = 5,
    Perc = 6,
    Bass = 7,
    Chord = 8,
    Sample = 9,
    Input = 10
};

// One macro knob: adds (value - 0.5, or value when unipolar) x amount to up to two parameters.
struct MacroSlot
{
    const char* label = "-";
    int target1 = -1;
    float amount1 = 0.0f;
    int target2 = -1;
    float amount2 = 0.0f;
    bool unipolar = false;
    float defaultValue = 0.5f;
};

struct InstrumentModel
{
    const char* name = "";
    ModelFamily family = ModelFamily::Analog;
    InstrumentRole role = InstrumentRole::Perc;
    float baseFreq = 100.0f;
    float level = 1.0f; // nominal only; loudness comes from modelLevelTrim
    VoiceParams params {};
    std::array<MacroSlot, kNumMacros> macros {};

    int familyIndex() const noexcept { return static_cast<int> (family); }
    int roleIndex() const noexcept { return static_cast<int> (role); }

    // Base parameters with the mutation (clamped to 0..11) and the three macro values applied.
    // Allocation-free; called on the audio thread for every slice.
    void buildVoiceParams (int mutation, float macroA, float macroB, float macroC,
                           VoiceParams& values, float& freqFactor) const noexcept;

    // One mutation effect of this model's family; mutations below 1 change nothing.
    void applyMutation (int mutation, VoiceParams& values, float& freqFactor) const noexcept;
};

// Builds the 50 catalogue entries in index order (the catalogue itself is built once, on first use).
std::vector<InstrumentModel> buildInstrumentModels();

// Catalogue entry; the index is clamped to 0..49. Thread-safe, allocation-free after the first call.
const InstrumentModel& instrumentModel (int index) noexcept;

// Index of the first entry whose name matches exactly (case-sensitive), or -1.
int findInstrumentModel (const char* name);
int findInstrumentModel (const juce::String& name);

// Display name of a family 0..7 (other values give "Analog").
const char* familyName (int family) noexcept;

// Mutation display name; the index is clamped to 0..11, unknown families use the analog list.
const char* mutationName (int family, int index) noexcept;

// Loudness trim per model (clamped 0..49) and mutation (clamped 0..11).
float modelLevelTrim (int model, int mutation) noexcept;

// Writes the family's default parameter list into the model's parameters (others untouched).
void applyFamilyDefaults (InstrumentModel& model) noexcept;

} // namespace bx
