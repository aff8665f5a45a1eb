#pragma once

#include <cstdint>
#include <string>

namespace fw
{

enum class PluginType
{
    Effect,
    Instrument,
};

// The fixed configuration a plug-in hands to its base at construction.
struct PluginConfig
{
    int paramCount = 0;
    int presetCount = 0;
    // Space-separated "inputs-outputs" pairs, e.g. "1-1 2-2".
    std::string channelLayouts;
    std::string pluginName;
    std::string productName;
    std::string makerName;
    // Major version in the upper 16 bits, minor and patch in the two low bytes.
    std::uint32_t version = 0;
    // Four-character codes that identify the plug-in and its maker to hosts.
    std::uint32_t pluginCode = 0;
    std::uint32_t makerCode = 0;
    int latency = 0;
    bool midiIn = false;
    bool midiOut = false;
    bool mpe = false;
    bool stateAsChunk = false;
    PluginType type = PluginType::Effect;
    bool hasEditor = false;
    int editorWidth = 0;
    int editorHeight = 0;
    int editorMinWidth = 0;
    int editorMinHeight = 0;
    int editorMaxWidth = 0;
    int editorMaxHeight = 0;
    bool hostResizesEditor = false;
    std::string bundleId;
    std::string appGroupId;
};

} // namespace fw
