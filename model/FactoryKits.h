#pragma once

namespace bx
{
struct Kit;
struct Project;

// Roles the starter patterns of a new project are generated for (tracks 1..8):
// kick, snare, hat, perc, tom, chord, clap, cymbal.
inline constexpr int kStarterRoles[8] = { 0, 1, 2, 6, 4, 8, 5, 3 };

// Overwrites the whole kit. Indices 0..7 are the named factory kits; any other
// index gives a plain kit "Kit <index + 1>" with the sounds of kit 0.
void makeFactoryKit (Kit& kit, int index);

// The "layinst" value that selects the named model (model index + 1);
// an unknown name gives 1, the first model.
float layerInstrumentValue (const char* modelName);

// Stores at most 22 bytes of UTF-8 as the kit's name, cut only between whole characters.
void writeKitName (Kit& kit, const char* text);

// Writes the new-project contents (kits, starter patterns, starter song) over the whole project.
void setProjectDefaults (Project& project);
} // namespace bx
