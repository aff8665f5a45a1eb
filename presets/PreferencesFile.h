#pragma once

#include <string>
#include <string_view>

#include "presets/Preferences.h"

// Reads and writes "preferences.json" in the settings folder.
class PreferencesFile
{
public:
    static constexpr std::string_view kFileName = "preferences.json";

    // Creates the settings folder (one level) when missing, then reads the file.
    // Anything unreadable gives the defaults (theme 0, no default preset); a theme
    // outside 0 to 2 reads as 0. An empty folder (none could be found) gives the
    // defaults and touches nothing.
    static Preferences LoadPreferences(const std::string& settingsFolder);

    // Writes exactly "dark" and "defaultPreset", compact, keys in byte order, with no
    // line end. Replaces the old file whole or not at all: false when the text cannot
    // be serialised (a default preset that is not valid UTF-8) or written; the old
    // file then stays as it was.
    static bool SavePreferences(Preferences preferences, const std::string& settingsFolder);

    static std::string path(const std::string& settingsFolder);
};
