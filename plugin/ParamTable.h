/*
 * Describes the plug-in's parameters as a compile-time table of ParamSpec entries, keyed by
 * ParamId, which defineParameters walks to register each one. Defaults and limits are in display
 * units (percent, dB, ms, Hz), the same units applyParamToEngine scales or passes on.
 */
#pragma once

#include <array>
#include <string_view>

#include "presets/ParamId.h"

namespace fw
{
class PluginBase;
}

// The plug-in's parameters as one table: every defined slot with its name, kind,
// range, default, step, unit label and option texts. Slots not listed stay empty.
struct ParamSpec
{
    // Selects the init call defineParameters makes. Percentage ignores step and label, Int ignores
    // step, Bool uses only name and default, and Enum uses name, default and option texts.
    enum class Kind
    {
        Double,
        Percentage,
        Bool,
        Enum,
        Int,
    };

    // The plug-in parameter slot that defineParameters initialises from this entry.
    ParamId id;
    std::string_view name;
    Kind kind;
    // Given in the display unit, not normalized; for example, 100.0 for Mix means 100 %.
    double defaultValue;
    double min;
    double max;
    double step;
    std::string_view label;
    // An empty third text makes the enum a two-choice one.
    std::array<std::string_view, 3> options; // enums only
};

// The 21 ids listed here are exactly the slots applyParamToEngine acts on. The gain limits' ranges
// keep both caps in updateAutoOutputGain at 1 dB or more.
inline constexpr std::array<ParamSpec, 21> kParamTable{{
    {kTolve, "Tolve", ParamSpec::Kind::Double, 0.0, -100.0, 100.0, 0.1, "%", {}},
    {kMix, "Mix", ParamSpec::Kind::Double, 100.0, 0.0, 100.0, 0.1, "%", {}},
    {kOutputGain, "Output Gain", ParamSpec::Kind::Double, 0.0, -12.0, 12.0, 0.1, "dB", {}},
    {kAutoOutput, "Auto Output", ParamSpec::Kind::Bool, 1.0, 0.0, 1.0, 1.0, "", {}},
    {kPeakLength, "Peak Length", ParamSpec::Kind::Double, 30.0, 10.0, 100.0, 1.0, "ms", {}},
    {kAttackTime, "Attack Time", ParamSpec::Kind::Double, 0.0, 0.0, 50.0, 0.1, "ms", {}},
    {kReleaseTime, "Release Time", ParamSpec::Kind::Double, 50.0, 50.0, 1000.0, 1.0, "ms", {}},
    {kAutoRelease, "Auto Release", ParamSpec::Kind::Bool, 1.0, 0.0, 1.0, 1.0, "", {}},
    {kAutoReleaseMode, "Auto Release Mode", ParamSpec::Kind::Enum, 0.0, 0.0, 1.0, 1.0, "", {"Sync to BPM", "Auto Time"}},
    {kUpperGainLimit, "Upper Gain Limit", ParamSpec::Kind::Double, 12.0, 1.0, 12.0, 1.0, "dB", {}},
    {kLowerGainLimit, "Lower Gain Limit", ParamSpec::Kind::Double, -12.0, -12.0, -1.0, 1.0, "dB", {}},
    {kCharacterMode, "Detector Mode", ParamSpec::Kind::Enum, 0.0, 0.0, 2.0, 1.0, "", {"Transparent", "Punchy", "Smooth"}},
    {kFocusHPFFreq, "Focus HPF Freq", ParamSpec::Kind::Int, 30.0, 20.0, 500.0, 1.0, "Hz", {}},
    {kFocusLPFFreq, "Focus LPF Freq", ParamSpec::Kind::Int, 18000.0, 2000.0, 20000.0, 1.0, "Hz", {}},
    {kFocusBellFreq, "Focus Bell Freq", ParamSpec::Kind::Int, 1000.0, 100.0, 8000.0, 1.0, "Hz", {}},
    {kFocusBellGain, "Focus Bell Gain", ParamSpec::Kind::Double, 0.0, -12.0, 12.0, 0.1, "dB", {}},
    {kFocusBellQ, "Focus Bell Q", ParamSpec::Kind::Double, 1.0, 0.5, 4.0, 0.01, "", {}},
    {kTolveDriveOn, "Tolve Drive", ParamSpec::Kind::Bool, 0.0, 0.0, 1.0, 1.0, "", {}},
    {kTolveDriveAmount, "Drive Amount", ParamSpec::Kind::Percentage, 0.0, 0.0, 100.0, 1.0, "%", {}},
    {kTolveDriveMode, "Drive Mode", ParamSpec::Kind::Enum, 0.0, 0.0, 2.0, 1.0, "", {"Clean", "Warm", "Dirty"}},
    {kDelta, "Delta", ParamSpec::Kind::Bool, 0.0, 0.0, 1.0, 1.0, "", {}},
}};

// Defines every parameter of the table on the plug-in, in index order.
void defineParameters(fw::PluginBase& plugin);
