/*
 * Checks the plugin's 51 parameter slots against a fixed table. Each listed index must match its
 * name, kind, default (also its starting value), range, step, label, stepped flag, unit and option
 * texts. Every other slot must be an unnamed None parameter with value 0 and range 0 to 1. A
 * second test sets values directly and checks how each kind rounds and limits them.
 */
#include "PluginFixture.h"

#include <string>

namespace
{
// One expected row. options is empty for continuous and Int parameters and lists the texts for
// Bool and Enum.
struct Expected
{
    int index;
    const char* name;
    fw::Param::Kind kind;
    double def, min, max, step;
    const char* label;
    bool stepped;
    std::vector<std::string> options;
};

using K = fw::Param::Kind;
// 21 rows. The gaps at 4 to 9, 18 to 19, 25 to 29 and 33 to 49 are the empty slots checked in the
// test's second loop.
const std::vector<Expected> kExpected = {
    {0, "Tolve", K::Double, 0, -100, 100, 0.1, "%", false, {}},
    {1, "Mix", K::Double, 100, 0, 100, 0.1, "%", false, {}},
    {2, "Output Gain", K::Double, 0, -12, 12, 0.1, "dB", false, {}},
    {3, "Auto Output", K::Bool, 1, 0, 1, 1, "", true, {"off", "on"}},
    {10, "Peak Length", K::Double, 30, 10, 100, 1, "ms", false, {}},
    {11, "Attack Time", K::Double, 0, 0, 50, 0.1, "ms", false, {}},
    {12, "Release Time", K::Double, 50, 50, 1000, 1, "ms", false, {}},
    {13, "Auto Release", K::Bool, 1, 0, 1, 1, "", true, {"off", "on"}},
    {14, "Auto Release Mode", K::Enum, 0, 0, 1, 1, "", true, {"Sync to BPM", "Auto Time"}},
    {15, "Upper Gain Limit", K::Double, 12, 1, 12, 1, "dB", false, {}},
    {16, "Lower Gain Limit", K::Double, -12, -12, -1, 1, "dB", false, {}},
    {17, "Detector Mode", K::Enum, 0, 0, 2, 1, "", true, {"Transparent", "Punchy", "Smooth"}},
    {20, "Focus HPF Freq", K::Int, 30, 20, 500, 1, "Hz", true, {}},
    {21, "Focus LPF Freq", K::Int, 18000, 2000, 20000, 1, "Hz", true, {}},
    {22, "Focus Bell Freq", K::Int, 1000, 100, 8000, 1, "Hz", true, {}},
    {23, "Focus Bell Gain", K::Double, 0, -12, 12, 0.1, "dB", false, {}},
    {24, "Focus Bell Q", K::Double, 1, 0.5, 4, 0.01, "", false, {}},
    {30, "Tolve Drive", K::Bool, 0, 0, 1, 1, "", true, {"off", "on"}},
    {31, "Drive Amount", K::Double, 0, 0, 100, 1, "%", false, {}},
    {32, "Drive Mode", K::Enum, 0, 0, 2, 1, "", true, {"Clean", "Warm", "Dirty"}},
    {50, "Delta", K::Bool, 0, 0, 1, 1, "", true, {"off", "on"}},
};
} // namespace

using ParamTableTest = PluginFixture;

TEST_F(ParamTableTest, AllFiftyOneSlotsMatchTheTable)
{
    const auto plugin = make();
    ASSERT_EQ(plugin->paramCount(), 51);
    // Marks the listed indices so the second loop visits only the slots the table leaves out.
    std::vector<bool> defined(51, false);
    for (const Expected& e : kExpected)
    {
        defined[static_cast<std::size_t>(e.index)] = true;
        const fw::Param& p = plugin->param(e.index);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(p.name(), e.name);
        EXPECT_EQ(p.kind(), e.kind);
        EXPECT_EQ(p.defaultValue(), e.def);
        EXPECT_EQ(p.value(), e.def);
        EXPECT_EQ(p.minValue(), e.min);
        EXPECT_EQ(p.maxValue(), e.max);
        EXPECT_EQ(p.step(), e.step);
        EXPECT_EQ(p.label(), e.label);
        EXPECT_EQ(p.isStepped(), e.stepped);
        // Only Drive Amount uses the percentage unit; Tolve and Mix show "%" as a label but keep
        // the custom unit.
        EXPECT_EQ(p.unit(), e.index == kTolveDriveAmount ? fw::Param::Unit::Percentage : fw::Param::Unit::Custom);
        // Stops this row when the count differs, so optionText is never asked for an index beyond
        // the options.
        ASSERT_EQ(p.optionCount(), static_cast<int>(e.options.size()));
        for (std::size_t i = 0; i < e.options.size(); ++i)
            EXPECT_EQ(p.optionText(static_cast<int>(i)), e.options[i]);
    }
    for (int index = 0; index < 51; ++index)
    {
        if (defined[static_cast<std::size_t>(index)])
            continue;
        const fw::Param& p = plugin->param(index);
        EXPECT_EQ(p.kind(), K::None) << index;
        EXPECT_EQ(p.name(), "") << index;
        EXPECT_EQ(p.value(), 0.0) << index;
        EXPECT_EQ(p.minValue(), 0.0) << index;
        EXPECT_EQ(p.maxValue(), 1.0) << index;
    }
}

TEST_F(ParamTableTest, HostValuesAreSteppedAndLimitedByKind)
{
    const auto plugin = make();
    // Drive Amount keeps 33.3 despite its step of 1, so Doubles are not rounded to step. The Enum
    // rounds 1.5 up to 2 and limits 2.5 to its maximum 2. Mix and Peak Length are held to 100 and
    // 10, and the Int HPF rounds 100.4 to 100.
    const struct
    {
        int index;
        double set, stored;
    } cases[] = {
        {kTolveDriveAmount, 33.3, 33.3}, {kCharacterMode, 2.5, 2.0}, {kCharacterMode, 1.5, 2.0},
        {kMix, 150.0, 100.0},            {kPeakLength, -20.0, 10.0}, {kFocusHPFFreq, 100.4, 100.0},
    };
    for (const auto& c : cases)
    {
        plugin->param(c.index).set(c.set);
        EXPECT_DOUBLE_EQ(plugin->param(c.index).value(), c.stored) << c.index << " set to " << c.set;
    }
}
