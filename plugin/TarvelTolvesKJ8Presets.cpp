// Presets and preferences: moving values between preset records and the parameters.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "framework/os/IniPath.h"
#include "plugin/PluginIdentity.h"
#include "plugin/TarvelTolvesKJ8.h"
#include "presets/FactoryPresets.h"
#include "presets/PreferencesFile.h"
#include "presets/PresetKey.h"
#include "presets/PresetNameCheck.h"
#include "presets/ResetNames.h"

// Loading and saving both use the same settings path built from the plug-in's name, so a theme or
// default preset saved here is what the next load reads.
Preferences TarvelTolvesKJ8::LoadPreferences() const
{
    return PreferencesFile::LoadPreferences(fw::INIPath(identity::kPluginName));
}

bool TarvelTolvesKJ8::SavePreferences(Preferences preferences) const
{
    return PreferencesFile::SavePreferences(std::move(preferences), fw::INIPath(identity::kPluginName));
}

void TarvelTolvesKJ8::loadStartupPreset()
{
    // An empty default preset, as on a first start, falls back to the Init name, which
    // loadPresetByName then looks up like any other preset.
    const std::string name = mPreferences.defaultPreset.empty() ? std::string(kInitPresetName)
                                                                : mPreferences.defaultPreset;
    loadPresetByName(name);
}

void TarvelTolvesKJ8::resetAllParamsToDefaults()
{
    for (int index = 0; index < paramCount(); ++index)
        param(index).setToDefault();
}

void TarvelTolvesKJ8::loadPresetByName(const std::string& name)
{
    // A reset name restores every default and clears the selection without reading any file; the
    // page gets the new values only while the editor is open.
    if (isResetName(name))
    {
        resetAllParamsToDefaults();
        mSelectedPreset.clear();
        applyAllParams();
        if (mEditorOpen.load())
        {
            sendPlugInfoAndParams();
            sendAllParamValuesToPage();
        }
        return;
    }

    Preset preset;
    // With a preset manager the files are the only source, so a factory name whose file is missing
    // fails here; the in-memory factory table answers only when there is no manager.
    if (mPresetManager ? mPresetManager->loadPreset(name, preset) : findFactoryPreset(name, preset))
    {
        applyPreset(preset);
        mSelectedPreset = name;
        return;
    }

    // Missing or unreadable: everything back to its default.
    resetAllParamsToDefaults();
    // Clearing the selection is how loadPresetNamed tells a listed but unloadable preset from a
    // loaded one, because it compares mSelectedPreset with the requested name afterwards.
    mSelectedPreset.clear();
    applyAllParams();
    if (mEditorOpen.load())
        sendPlugInfoAndParams();
}

bool TarvelTolvesKJ8::findFactoryPreset(const std::string& name, Preset& preset)
{
    for (Preset& factory : factoryPresets())
        if (factory.name == name)
        {
            // Moving out is harmless because factoryPresets builds a new vector on every call, so
            // the next lookup still finds this row.
            preset = std::move(factory);
            return true;
        }
    return false;
}

void TarvelTolvesKJ8::applyPreset(const Preset& preset)
{
    // A key missing from the preset reads as 0.0 before conversion; the engines then get all
    // values, and each parameter is announced as a recall to both the processing hook and the UI
    // hook.
    for (const PresetKey& key : kPresetKeys)
        param(key.param).set(presetValueToParamValue(key.kind, preset.getParam(key.key, 0.0)));
    applyAllParams();
    for (int index = 0; index < paramCount(); ++index)
    {
        OnParamValueChanged(index, fw::ParamSource::Recall, kNoSampleOffset);
        OnParamChangeUI(index, fw::ParamSource::Recall);
    }
    if (mEditorOpen.load())
        sendPlugInfoAndParams();
    sendAllParamValuesToPage();
}

Preset TarvelTolvesKJ8::capturePreset() const
{
    Preset preset;
    // The record carries the current selection's name; savePresetFromPage overwrites it with the
    // name being saved.
    preset.name = mSelectedPreset;
    for (const PresetKey& key : kPresetKeys)
        preset.setParam(key.key, paramValueToPresetValue(key.kind, param(key.param).value()));
    return preset;
}

std::vector<fw::PluginBase::PresetName> TarvelTolvesKJ8::listPresetNames()
{
    std::vector<PresetName> names;
    // Factory names come first and are flagged true; a user file is added only if its name is
    // usable and not already listed, so a file named like a factory preset appears once, as
    // factory.
    for (Preset& preset : factoryPresets())
        names.push_back({std::move(preset.name), true});
    const auto known = [&names](const std::string& name) {
        return std::any_of(names.begin(), names.end(), [&](const PresetName& p) { return p.name == name; });
    };
    if (mPresetManager)
        for (std::string& name : mPresetManager->listPresets())
            if (isUsablePresetName(name) && !known(name))
                names.push_back({std::move(name), false});
    return names;
}

bool TarvelTolvesKJ8::loadPresetNamed(const std::string& name)
{
    // The list is rebuilt on every call, so a file added since the last listing is accepted; reset
    // names pass without being listed.
    const auto names = listPresetNames();
    const bool listed =
        std::any_of(names.begin(), names.end(), [&](const PresetName& p) { return p.name == name; });
    if (!isResetName(name) && !listed)
        return false;
    loadPresetByName(name);
    // A listed preset whose file does not load leaves the defaults and no selection.
    return isResetName(name) || mSelectedPreset == name;
}

void TarvelTolvesKJ8::sendPresetList()
{
    std::vector<std::string> factory;
    for (const Preset& preset : factoryPresets())
        factory.push_back(preset.name);

    std::vector<std::string> user;
    if (mPresetManager)
        for (std::string& name : mPresetManager->listPresets())
            // A name that could not be loaded, or not travel to the page as UTF-8, is left out.
            if (isUsablePresetName(name) && std::find(factory.begin(), factory.end(), name) == factory.end())
                user.push_back(std::move(name));

    // Every name here is usable, so writing the list cannot fail.
    const auto shown = [](const std::string& name) {
        // An empty or unusable name is shown to the page as Init, so each field in the document
        // holds a usable name.
        return name.empty() || !isUsablePresetName(name) ? std::string(kInitPresetName) : name;
    };
    const nlohmann::json document = {
        {"default", shown(mPreferences.defaultPreset)},
        {"factory", factory},
        {"selected", shown(mSelectedPreset)},
        {"user", user},
    };
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    SendArbitraryMsgFromDelegate(kMsgGetPresetList, static_cast<int>(text.size()), text.data());
}
