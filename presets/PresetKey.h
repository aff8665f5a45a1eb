#pragma once

#include <array>
#include <string_view>

#include "presets/ParamId.h"

// How a preset stores a parameter: a level in the parameter's own unit, a switch
// as 0 or 1, a choice as the option's zero-based index.
enum class PresetKeyKind
{
    Level,
    Switch,
    Choice
};

struct PresetKey
{
    std::string_view key;
    ParamId param;
    PresetKeyKind kind;
};

// The 21 keyed parameters, in the order every preset is built and applied.
inline constexpr std::array<PresetKey, 21> kPresetKeys{{
    {"tolve", kTolve, PresetKeyKind::Level},
    {"mix", kMix, PresetKeyKind::Level},
    {"outputGain", kOutputGain, PresetKeyKind::Level},
    {"autoOutput", kAutoOutput, PresetKeyKind::Switch},
    {"peakLength", kPeakLength, PresetKeyKind::Level},
    {"attackTime", kAttackTime, PresetKeyKind::Level},
    {"releaseTime", kReleaseTime, PresetKeyKind::Level},
    {"autoRelease", kAutoRelease, PresetKeyKind::Switch},
    {"autoReleaseMode", kAutoReleaseMode, PresetKeyKind::Choice},
    {"upperGainLimit", kUpperGainLimit, PresetKeyKind::Level},
    {"lowerGainLimit", kLowerGainLimit, PresetKeyKind::Level},
    {"characterMode", kCharacterMode, PresetKeyKind::Choice},
    {"focusHPFFreq", kFocusHPFFreq, PresetKeyKind::Level},
    {"focusLPFFreq", kFocusLPFFreq, PresetKeyKind::Level},
    {"focusBellFreq", kFocusBellFreq, PresetKeyKind::Level},
    {"focusBellGain", kFocusBellGain, PresetKeyKind::Level},
    {"focusBellQ", kFocusBellQ, PresetKeyKind::Level},
    {"tolveDriveOn", kTolveDriveOn, PresetKeyKind::Switch},
    {"tolveDriveAmount", kTolveDriveAmount, PresetKeyKind::Level},
    {"tolveDriveMode", kTolveDriveMode, PresetKeyKind::Choice},
    {"delta", kDelta, PresetKeyKind::Switch},
}};

// A stored number as the value handed to the parameter's setter (which then rounds
// and clamps): a switch is on when the number truncates to a non-zero integer, a
// choice is the number truncated toward zero. Any double, however large, gives a
// switch state or a whole number; NaN gives 0.
double presetValueToParamValue(PresetKeyKind kind, double stored) noexcept;

// A parameter's current value as stored in a captured preset: a switch is on from
// 0.5, a choice is the value truncated toward zero.
double paramValueToPresetValue(PresetKeyKind kind, double current) noexcept;
