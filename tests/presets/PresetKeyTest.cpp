/*
 * Checks the table that ties preset keys to parameter indices, the number conversions between
 * preset files and parameters for each key kind, and which names count as a reset. Level values
 * pass through unchanged in both directions. A stored number becomes a switch state by truncating
 * toward zero and testing for nonzero, while a captured parameter value becomes one by comparing
 * against 0.5. Choices truncate in both directions, with negatives and NaN giving 0.
 */
#include "presets/PresetKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "presets/ResetNames.h"

namespace
{
// Used to show that NaN becomes 0 for switches and choices.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ConversionCase
{
    PresetKeyKind kind;
    double in;
    double out;
};
} // namespace

// The sets collapse duplicates, so each size equal to the table size means every key string and
// every parameter index is unique.
TEST(PresetKey, TableNamesEachKeyAndParameterOnce)
{
    std::set<std::string_view> keys;
    std::set<int> params;
    for (const PresetKey& key : kPresetKeys)
    {
        keys.insert(key.key);
        params.insert(key.param);
        EXPECT_LT(key.param, kNumParams);
    }
    EXPECT_EQ(keys.size(), kPresetKeys.size());
    EXPECT_EQ(params.size(), kPresetKeys.size());
}

// Worked cases: -1 truncates to -1, which is nonzero, so it gives 1. 0.9 truncates to 0, which
// gives 0.
TEST(PresetKey, StoredNumbersBecomeSwitchStatesAndWholeChoices)
{
    const ConversionCase cases[] = {
        {PresetKeyKind::Level, 100.4, 100.4},
        {PresetKeyKind::Level, -45.0, -45.0},
        {PresetKeyKind::Switch, 1.0, 1.0},
        {PresetKeyKind::Switch, -1.0, 1.0},
        {PresetKeyKind::Switch, 0.9, 0.0},
        {PresetKeyKind::Switch, 0.5, 0.0},
        {PresetKeyKind::Switch, -0.9, 0.0},
        {PresetKeyKind::Switch, 0.0, 0.0},
        {PresetKeyKind::Switch, 1e300, 1.0}, // beyond any integer: still a switch state
        {PresetKeyKind::Switch, kNaN, 0.0},
        {PresetKeyKind::Choice, 1.9, 1.0},
        {PresetKeyKind::Choice, 2.7, 2.0},
        {PresetKeyKind::Choice, -0.5, 0.0},
        {PresetKeyKind::Choice, 5.0, 5.0}, // the setter clamps it to the options
        {PresetKeyKind::Choice, kNaN, 0.0},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(presetValueToParamValue(c.kind, c.in), c.out) << static_cast<int>(c.kind) << " " << c.in;
    // 1e300 is already whole, so it is returned unchanged and left for the setter to clamp.
    EXPECT_EQ(presetValueToParamValue(PresetKeyKind::Choice, 1e300), 1e300) << "whole, so clamped by the setter";
}

// Unlike stored numbers, captured switch values turn on at 0.5, so 0.5 gives 1 and 0.49 gives 0.
// Choices still truncate, so 1.99 gives 1.
TEST(PresetKey, CapturedValuesAreSwitchStatesAndWholeChoices)
{
    const ConversionCase cases[] = {
        {PresetKeyKind::Level, 33.3, 33.3},
        {PresetKeyKind::Switch, 0.5, 1.0},
        {PresetKeyKind::Switch, 0.49, 0.0},
        {PresetKeyKind::Switch, 1.0, 1.0},
        {PresetKeyKind::Choice, 2.0, 2.0},
        {PresetKeyKind::Choice, 1.99, 1.0},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(paramValueToPresetValue(c.kind, c.in), c.out) << static_cast<int>(c.kind) << " " << c.in;
}

// Matching is exact and case-sensitive, with no trimming; the empty name also counts as a reset.
TEST(ResetNames, OnlyTheExactResetNamesReset)
{
    for (const char* name : {"", "Init", "default"})
        EXPECT_TRUE(isResetName(name)) << name;
    for (const char* name : {"init", "INIT", "Default", "Init ", " default", "Initial"})
        EXPECT_FALSE(isResetName(name)) << name;
}
