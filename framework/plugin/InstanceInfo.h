#pragma once

namespace fw
{

// The plug-in format that hosts an instance; it decides when resets happen, on which
// thread host automation arrives and what the host state holds around the plug-in's own.
enum class PluginFormat
{
    Aax,
    Vst3,
};

// What the format's entry code knows about the instance it asks the factory for.
struct InstanceInfo
{
    PluginFormat format = PluginFormat::Vst3;
};

} // namespace fw
