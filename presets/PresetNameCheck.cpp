/*
 * Rejects names that hold a zero byte or are not valid UTF-8.
 */
#include "presets/PresetNameCheck.h"

#include "framework/os/Utf8.h"

bool isUsablePresetName(std::string_view name) noexcept
{
    return name.find('\0') == std::string_view::npos && fw::isValidUtf8(name);
}
