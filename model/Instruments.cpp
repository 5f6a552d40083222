/*
 * Turns the raw catalogue tables into InstrumentModel objects and answers lookups by index, name,
 * family and mutation. The model list is built on first use and then shared by the index and name
 * lookups, while names of mutations and level trims are read straight from the tables.
 * Out-of-range indices are clamped or mapped to a fallback, so these lookups have no error path
 * except the -1 of a failed name search.
 */
#include "model/Instruments.h"
#include "model/InstrumentTables.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace bx
{

namespace
{

const std::vector<InstrumentModel>& catalogue()
{
    // Function-local static: built once, thread-safe, read-only afterwards.
    static const std::vector<InstrumentModel> models = buildInstrumentModels();
    return models;
}

} // namespace

std::vector<InstrumentModel> buildInstrumentModels()
{
    std::vector<InstrumentModel> models;
    models.reserve (kNumInstrumentModels);

    for (const auto& row : tables::kModelRows)
    {
        InstrumentModel model;
        model.name = row.name;
        model.family = row.family;
        model.role = row.role;
        model.baseFreq = row.baseFreq;
        model.level = row.level;

        // Must run before the row's own parameters are written: the row lists only its
        // differences, and the reverse order would overwrite them with family values.
        applyFamilyDefaults (model);

        for (int i = 0; i < row.numParams; ++i)
            model.params[(size_t) row.params[i].index] = row.params[i].value;

        for (int m = 0; m < kNumMacros; ++m)
            model.macros[(size_t) m] = row.macros[m];

        models.push_back (model);
    }

    return models;
}

const InstrumentModel& instrumentModel (int index) noexcept
{
    const auto& models = catalogue();
    return models[(size_t) std::clamp (index, 0, kNumInstrumentModels - 1)];
}

int findInstrumentModel (const char* name)
{
    // strcmp has undefined behaviour on a null pointer, so null counts as not found.
    if (name == nullptr)
        return -1;

    const auto& models = catalogue();
    for (size_t i = 0; i < models.size(); ++i)
        if (std::strcmp (models[i].name, name) == 0)
            return (int) i;

    return -1;
}

int findInstrumentModel (const juce::String& name)
{
    return findInstrumentModel (name.toRawUTF8());
}

const char* familyName (int family) noexcept
{
    static const char* const names[kNumModelFamilies] = {
        "Analog", "Analog FM", "Virtual Analog", "Wavetable", "FM", "Physical", "Sample", "Input"
    };
    return (family >= 0 && family < kNumModelFamilies) ? names[family] : names[0];
}

const char* mutationName (int family, int index) noexcept
{
    // Eight families share six lists: 0, 1 and 2 use list 0, and from 3 up the list is family - 2,
    // so Physical (5) reads list 3.
    int list = 0; // the three analog families and anything unknown
    switch (family)
    {
        case (int) ModelFamily::Wavetable: list = 1; break;
        case (int) ModelFamily::Fm: list = 2; break;
        case (int) ModelFamily::Physical: list = 3; break;
        case (int) ModelFamily::Sample: list = 4; break;
        case (int) ModelFamily::Input: list = 5; break;
        default: break;
    }
    return tables::kMutationNames[list][std::clamp (index, 0, kNumMutations - 1)];
}

float modelLevelTrim (int model, int mutation) noexcept
{
    return tables::kLevelTrims[std::clamp (model, 0, kNumInstrumentModels - 1)]
                              [std::clamp (mutation, 0, kNumMutations - 1)];
}

void applyFamilyDefaults (InstrumentModel& model) noexcept
{
    const int family = model.familyIndex();
    // An unknown family leaves the parameters as they were instead of indexing past the table.
    if (family < 0 || family >= kNumModelFamilies)
        return;

    const auto& defaults = tables::kFamilyDefaults[family];
    for (int i = 0; i < defaults.numParams; ++i)
        model.params[(size_t) defaults.params[i].index] = defaults.params[i].value;
}

} // namespace bx
