/*
 * Holds the fourteen factory presets as a constant table of rows, each a name and one value per
 * preset key in kPresetKeys order, and turns them into Preset records on demand. factoryPresets
 * builds a fresh vector on every call, so callers may move names and records out of it.
 * installFactoryPresets writes those records through a PresetManager, one file per row.
 */
#include "presets/FactoryPresets.h"

#include <array>
#include <string_view>

#include "presets/PresetKey.h"
#include "presets/PresetManager.h"

namespace
{
struct FactoryRow
{
    std::string_view name;
    // Sized from kPresetKeys, so a row with more values than keys fails to compile, while a row
    // with fewer would leave the trailing keys at 0.
    std::array<double, kPresetKeys.size()> values; // in the order of kPresetKeys
};

// clang-format off
// tolve  mix  outGain autoOut peakLen attack release autoRel relMode upper lower
// charMode hpf  lpf  bellFreq bellGain bellQ driveOn driveAmt driveMode delta
constexpr std::array<FactoryRow, 14> kFactoryRows{{
    {"Init",          {  0, 100, 0, 1, 30, 0,  50, 1, 0, 12, -12,  0,  30, 18000, 1000,  0, 1.0, 0,  0, 0, 0}},
    {"Drum Punch",    {-45, 100, 0, 1, 25, 0,  80, 1, 0, 12, -12,  1,  40, 16000, 3000,  0, 1.0, 0,  0, 0, 0}},
    {"Snare Crack",   {-30, 100, 0, 1, 20, 0,  60, 1, 0,  9,  -9,  1, 200, 12000, 4000,  4, 1.5, 0,  0, 0, 0}},
    {"Kick Tight",    { 35, 100, 0, 1, 15, 0, 100, 1, 0,  8,  -8,  1,  50,  5000, 2500, -2, 1.0, 0,  0, 0, 0}},
    {"Vocal Air",     {-15, 100, 0, 1, 40, 5, 150, 1, 0,  6,  -6,  2, 300, 14000, 8000,  5, 1.2, 0,  0, 0, 0}},
    {"Drum Bus",      {-25, 100, 0, 1, 30, 0,  80, 0, 0,  9,  -9,  0,  60, 15000, 1000,  0, 1.0, 0,  0, 0, 0}},
    {"Mix Glue",      {-12,  60, 0, 1, 50, 0, 300, 1, 0,  4,  -4,  2,  30, 18000, 1000,  0, 1.0, 0,  0, 0, 0}},
    {"Heavy Smash",   {-75, 100, 0, 1, 15, 0,  70, 1, 0, 10, -10,  1,  80, 16000, 4000,  2, 1.0, 1, 60, 1, 0}},
    {"Subtle Warm",   {-10, 100, 0, 1, 40, 0, 120, 1, 0,  4,  -4,  2,  60, 16000, 1000,  0, 1.0, 1, 15, 0, 0}},
    {"Snare Cut",     { 40, 100, 0, 1, 20, 0,  70, 1, 0,  8,  -8,  1, 150, 10000, 1500, -4, 1.5, 0,  0, 0, 0}},
    {"Vocal Soften",  { 25, 100, 0, 1, 50, 5, 200, 1, 0,  6,  -6,  2, 200,  8000, 2500, -2, 1.0, 0,  0, 0, 0}},
    {"Acoustic Pick", {-35, 100, 0, 1, 15, 0,  60, 1, 0,  8,  -8,  1, 200,  8000, 2000,  3, 1.5, 0,  0, 0, 0}},
    {"EDM Punch",     {-55, 100, 0, 1, 10, 0,  50, 1, 0,  9,  -9,  1,  60, 12000, 1500,  2, 1.0, 1, 70, 2, 0}},
    {"Perc Body",     {-20, 100, 0, 1, 25, 0, 100, 1, 0,  6,  -6,  0, 100,  4000,  600,  2, 1.0, 0,  0, 0, 0}},
}};
// clang-format on
} // namespace

std::vector<Preset> factoryPresets()
{
    std::vector<Preset> presets;
    // Reserving the row count up front means the fourteen push_backs below never reallocate.
    presets.reserve(kFactoryRows.size());
    for (const FactoryRow& row : kFactoryRows)
    {
        Preset preset{std::string(row.name), {}};
        // Column i of the row goes to key i, so in "Drum Punch" the first key, the tolve column,
        // gets -45 and the second, mix, gets 100.
        for (std::size_t i = 0; i < kPresetKeys.size(); ++i)
            preset.setParam(kPresetKeys[i].key, row.values[i]);
        presets.push_back(std::move(preset));
    }
    return presets;
}

void installFactoryPresets(PresetManager* manager)
{
    if (manager == nullptr)
        return;
    for (const Preset& preset : factoryPresets())
        if (!manager->presetExists(preset.name))
            manager->savePreset(preset.name, preset);
}
