#pragma once

#include <cstdint>
#include <string_view>

#include "framework/plugin/PluginConfig.h"

// Who the plug-in is to hosts and to its editor. The codes must never change:
// hosts and saved projects identify the plug-in by them.
namespace identity
{
inline constexpr std::string_view kPluginName = "TarvelTolvesKJ8";
inline constexpr std::string_view kMakerName = "Tarvel";
inline constexpr std::string_view kVersionText = "2.0.0";
inline constexpr std::uint32_t kVersion = 0x00020000;
inline constexpr std::uint32_t kPluginCode = 0x54766b38; // 'Tvk8'
inline constexpr std::uint32_t kMakerCode = 0x5472766c;  // 'Trvl'
inline constexpr std::string_view kCopyright = "Copyright 2026 Tarvel. All rights reserved.";
inline constexpr int kParamCount = 51;
inline constexpr int kPresetSlots = 10;
inline constexpr int kEditorWidth = 1024;
inline constexpr int kEditorHeight = 768;
inline constexpr int kEditorMinWidth = 341;
inline constexpr int kEditorMinHeight = 256;
inline constexpr int kEditorMaxWidth = 3072;
inline constexpr int kEditorMaxHeight = 2304;

fw::PluginConfig pluginConfig();
} // namespace identity
