/*
 * Maps preset names to JSON files in one folder and does every file operation under the mutex.
 * Each name-based operation first checks the name with isUsablePresetName, builds the path with
 * presetPath, then goes through file_access. Listing scans the folder instead, reads each file's
 * "name" through displayName and sorts the result with presetNameLess. Presets are written as an
 * indented object holding the name and the numeric params, and read back the same way.
 */
#include "presets/PresetManager.h"

#include <dirent.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "presets/FileAccess.h"
#include "presets/PresetNameCheck.h"
#include "presets/PresetNameLess.h"

namespace
{
using nlohmann::json;

constexpr const char* kNameKey = "name";
constexpr const char* kParamsKey = "params";
constexpr int kFileIndent = 2;
// Only these bytes are replaced, so "a/b" and "a:b" both address "a_b.json".
constexpr std::string_view kUnsafeFileNameBytes = "\"*/:<>?\\|";
constexpr char kSafeReplacement = '_';

// Lets a unique_ptr call closedir on every way out of listPresets.
struct FolderCloser
{
    void operator()(DIR* folder) const noexcept { ::closedir(folder); }
};

std::string safeFileName(std::string name)
{
    std::replace_if(
        name.begin(), name.end(), [](char c) { return kUnsafeFileNameBytes.find(c) != std::string_view::npos; },
        kSafeReplacement);
    return name;
}

json parseStrict(const std::string& text)
{
    return json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
}

// The file's "name" when it is a string, else the stem of its file name.
std::string displayName(const std::string& path, std::string stem)
{
    const auto text = file_access::readWhole(path);
    if (!text)
        return stem;
    try
    {
        const json root = parseStrict(*text);
        // find is only called on an object; any other JSON value falls back to the stem.
        if (const auto name = root.is_object() ? root.find(kNameKey) : root.end();
            name != root.end() && name->is_string())
            return name->get<std::string>();
    }
    catch (const std::exception&)
    {
        // Not JSON: the file is still listed, under its stem.
    }
    return stem;
}
// An empty settings folder gives the relative path "Presets".
std::string presetsFolderIn(const std::string& settingsFolder)
{
    const bool needsSeparator =
        !settingsFolder.empty() && settingsFolder.back() != '/' && settingsFolder.back() != '\\';
    // A trailing slash or backslash is not doubled: "/x/" gives "/x/Presets".
    return settingsFolder + (needsSeparator ? "/" : "") + PresetManager::kFolderName;
}
} // namespace

PresetManager::PresetManager(const std::string& settingsFolder) : mFolder(presetsFolderIn(settingsFolder))
{
    ensureFolder();
}

std::string PresetManager::presetPath(const std::string& name) const
{
    return mFolder + "/" + safeFileName(name) + kFileExtension;
}

std::vector<std::string> PresetManager::listPresets() const
{
    const std::lock_guard lock(mMutex);
    std::vector<std::string> names;
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(mFolder.c_str()));
    if (!folder)
        return names;

    const std::string_view extension = kFileExtension;
    while (const dirent* entry = ::readdir(folder.get()))
    {
        const std::string_view fileName = entry->d_name;
        // Skips entries that do not end in ".json", and one named exactly ".json", which would
        // give an empty stem. "." and ".." fall out here too.
        if (fileName.size() <= extension.size() || !fileName.ends_with(extension))
            continue;
        std::string stem(fileName.substr(0, fileName.size() - extension.size()));
        // Each file is opened and parsed to get its display name, so a listing costs one read per
        // preset.
        names.push_back(displayName(mFolder + "/" + std::string(fileName), std::move(stem)));
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return presetNameLess(a, b); });
    return names;
}

bool PresetManager::loadPreset(const std::string& name, Preset& preset) const
{
    const std::lock_guard lock(mMutex);
    if (!isUsablePresetName(name))
        return false;
    const auto text = file_access::readWhole(presetPath(name));
    if (!text)
        return false;
    try
    {
        const json root = parseStrict(*text);
        // The name is set only after parsing succeeded, so a parse error leaves the record
        // untouched. A valid file whose root or "params" is no object still counts as loaded, with
        // only the name changed.
        preset.name = name;
        if (!root.is_object())
            return true;
        const auto params = root.find(kParamsKey);
        if (params == root.end() || !params->is_object())
            return true;
        // Values that are not numbers are skipped. Keys the record already holds but the file
        // lacks keep their values.
        for (const auto& [key, value] : params->items())
            if (value.is_number())
                preset.setParam(key, value.get<double>());
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool PresetManager::savePreset(const std::string& name, const Preset& preset)
{
    const std::lock_guard lock(mMutex);
    if (!isUsablePresetName(name))
        return false;
    file_access::ensureFolder(mFolder);

    json params = json::object();
    for (const auto& [key, value] : preset.params)
        params[key] = value;
    json document = json::object();
    // The stored "name" is what listPresets shows, while the file itself is addressed by the name
    // argument.
    document[kNameKey] = preset.name.empty() ? name : preset.name;
    document[kParamsKey] = std::move(params);

    std::string text;
    try
    {
        text = document.dump(kFileIndent, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
    }
    catch (const json::type_error&)
    {
        return false;
    }
    return file_access::replaceWhole(presetPath(name), text);
}

bool PresetManager::presetExists(const std::string& name) const
{
    const std::lock_guard lock(mMutex);
    return isUsablePresetName(name) && file_access::exists(presetPath(name));
}

bool PresetManager::deletePreset(const std::string& name)
{
    const std::lock_guard lock(mMutex);
    // std::remove returns 0 only when the file was removed.
    return isUsablePresetName(name) && std::remove(presetPath(name).c_str()) == 0;
}

int PresetManager::ensureFolder()
{
    return file_access::ensureFolder(mFolder);
}
