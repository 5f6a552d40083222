#pragma once

// Raw catalogue data behind model/Instruments.h; read only by Instruments.cpp.
#include "model/Instruments.h"

namespace bx::tables
{

struct ParamValue
{
    int index;
    float value;
};

struct ModelRow
{
    const char* name;
    ModelFamily family;
    InstrumentRole role;
    float baseFreq;
    float level;
    int numParams;
    ParamValue params[20];
    MacroSlot macros[kNumMacros];
};

struct FamilyDefaults
{
    int numParams;
    ParamValue params[16];
};

// The analog, wavetable, FM, physical, sample and input name lists.
constexpr int kNumMutationLists = 6;

extern const ModelRow kModelRows[kNumInstrumentModels];
extern const float kLevelTrims[kNumInstrumentModels][kNumMutations];
extern const FamilyDefaults kFamilyDefaults[kNumModelFamilies];
extern const char* const kMutationNames[kNumMutationLists][kNumMutations];

} // namespace bx::tables
