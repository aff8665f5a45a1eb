#pragma once

#include <cstdint>
#include <string>

// What the user chose in the editor, kept in "preferences.json" in the settings folder.
struct Preferences
{
    std::int32_t dark = 0;     // theme: 0 follows the system, 1 light, 2 dark
    std::string defaultPreset; // preset a new instance loads; empty loads "Init"
};
