#pragma once

#include <string_view>

inline constexpr std::string_view kInitPresetName = "Init";
inline constexpr std::string_view kDefaultPresetName = "default";

// Names that reset every parameter instead of reading a preset file; compared byte
// for byte, so "init" is an ordinary name.
constexpr bool isResetName(std::string_view name) noexcept
{
    return name.empty() || name == kInitPresetName || name == kDefaultPresetName;
}
