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

// The operating system a deliverable is built for; it decides which web view shows the
// editor and how a click position on the page becomes one on the screen.
enum class Platform
{
    Windows,
    MacOS,
};

// What the format's entry code knows about the instance it asks the factory for. The
// shipped flavours are AAX and VST3 on Windows and VST3 on macOS.
struct InstanceInfo
{
    PluginFormat format = PluginFormat::Vst3;
    Platform platform = Platform::Windows;
};

} // namespace fw
