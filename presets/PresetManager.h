#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "presets/Preset.h"

// Does all the file work on the "Presets" folder of the settings folder: one JSON
// file per preset, no cache. Every operation but the constructor, presetPath and
// ensureFolder holds the mutex for its whole duration. A name that is not valid UTF-8
// or holds a zero byte addresses no file: it loads, saves, exists and deletes nothing.
class PresetManager
{
public:
    static constexpr const char* kFolderName = "Presets";
    static constexpr const char* kFileExtension = ".json";

    // Creates the presets folder (its last level only) when missing.
    explicit PresetManager(const std::string& settingsFolder);

    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;

    const std::string& folder() const noexcept { return mFolder; }

    // The folder, "/", the name with each of " * / : < > ? \ | made an underscore, ".json".
    std::string presetPath(const std::string& name) const;

    // Display names of all "*.json" entries, sorted by presetNameLess, duplicates kept.
    std::vector<std::string> listPresets() const;

    // Reads the named preset's numbers under "params" into the record (keys the file
    // lacks stay) and sets its name. False when the file cannot be read or parsed;
    // the record is then unchanged.
    bool loadPreset(const std::string& name, Preset& preset) const;

    // Writes the record under the name (its "name" is the record's, or the given one
    // when the record's is empty). True only when the whole file was written; a
    // failure, or a name or key that is not valid UTF-8, leaves any old file intact.
    bool savePreset(const std::string& name, const Preset& preset);

    bool presetExists(const std::string& name) const;
    bool deletePreset(const std::string& name);

    // 0 when the folder exists or was created, -1 otherwise.
    int ensureFolder();

private:
    std::string mFolder;
    mutable std::mutex mMutex;
};
