/*
 * Builds the configuration that the framework base class receives in the plug-in's constructor,
 * filled from the identity constants.
 */
#include "plugin/PluginIdentity.h"

namespace identity
{

fw::PluginConfig pluginConfig()
{
    fw::PluginConfig config;
    config.paramCount = kParamCount;
    config.presetCount = kPresetSlots;
    config.channelLayouts = "1-1 2-2";
    config.pluginName = kPluginName;
    config.productName = kPluginName;
    config.makerName = kMakerName;
    config.version = kVersion;
    config.pluginCode = kPluginCode;
    config.makerCode = kMakerCode;
    // The host is told the effect adds no latency.
    config.latency = 0;
    // State is saved and restored as a single chunk.
    config.stateAsChunk = true;
    config.type = fw::PluginType::Effect;
    config.hasEditor = true;
    config.editorWidth = kEditorWidth;
    config.editorHeight = kEditorHeight;
    config.editorMinWidth = kEditorMinWidth;
    config.editorMinHeight = kEditorMinHeight;
    config.editorMaxWidth = kEditorMaxWidth;
    config.editorMaxHeight = kEditorMaxHeight;
    // Editor size and bounds come from the constants; the host is not allowed to resize the
    // editor.
    config.hostResizesEditor = false;
    return config;
}

} // namespace identity
