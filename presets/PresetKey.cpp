/*
 * Converts between the numbers stored in a preset and parameter values, according to each key's
 * kind. A level passes through unchanged in both directions.
 */
#include "presets/PresetKey.h"

#include <cmath>

namespace
{
constexpr double kSwitchOn = 1.0;
constexpr double kSwitchOff = 0.0;
constexpr double kCaptureSwitchThreshold = 0.5;

double truncated(double value) noexcept
{
    // std::trunc keeps NaN as NaN, so NaN is mapped to 0 first.
    return std::isnan(value) ? 0.0 : std::trunc(value);
}
} // namespace

double presetValueToParamValue(PresetKeyKind kind, double stored) noexcept
{
    switch (kind)
    {
    case PresetKeyKind::Switch:
        // Truncates to a non-zero integer exactly when its magnitude reaches 1.
        return std::abs(stored) >= 1.0 ? kSwitchOn : kSwitchOff;
    case PresetKeyKind::Choice:
        return truncated(stored);
    case PresetKeyKind::Level:
        break;
    }
    return stored;
}

double paramValueToPresetValue(PresetKeyKind kind, double current) noexcept
{
    switch (kind)
    {
    case PresetKeyKind::Switch:
        // A captured 0.49 stores 0, and 0.5 stores 1.
        return current >= kCaptureSwitchThreshold ? kSwitchOn : kSwitchOff;
    case PresetKeyKind::Choice:
        return truncated(current);
    case PresetKeyKind::Level:
        break;
    }
    return current;
}
