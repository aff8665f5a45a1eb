#pragma once

#include <vector>

#include "presets/Preset.h"

class PresetManager;

// The fourteen factory presets in their fixed order, "Init" first; each sets all 21
// preset keys. Built afresh on every call.
std::vector<Preset> factoryPresets();

// Writes each factory preset whose file is missing; an existing file, whatever it
// holds, is never rewritten. A failed write is skipped. Does nothing without a manager.
void installFactoryPresets(PresetManager* manager);
