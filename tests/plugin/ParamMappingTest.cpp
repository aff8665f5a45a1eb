// Each parameter reaches both engines under its own mapping, and the host's tempo with it.
#include "PluginFixture.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
struct Row
{
    int index;
    double value;                                  // set through the host, in the parameter's unit
    std::function<double(const TolvesEngine&)> field;
    double expected;
};

double dB(double db) { return std::pow(10.0, db / 20.0); }

// Every value differs from the parameter's default and from what a neighbouring or a
// missing mapping would leave in the engine.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {kTolve, 40.0, [](const TolvesEngine& e) { return e.detector().exponent; }, 0.4},
        {kMix, 30.0, [](const TolvesEngine& e) { return e.mix(); }, 0.3},
        {kOutputGain, -5.0, [](const TolvesEngine& e) { return e.outputGainDb(); }, -5.0},
        {kAutoOutput, 0.0, [](const TolvesEngine& e) { return e.outputGainDb(); }, -5.0},
        {kPeakLength, 60.0, [](const TolvesEngine& e) { return e.detector().slowAttackMs; }, 67.0},
        {kAttackTime, 7.0, [](const TolvesEngine& e) { return e.detector().slowAttackMs; }, 67.0},
        {kReleaseTime, 300.0, [](const TolvesEngine& e) { return e.detector().releaseInEffectMs(); }, 300.0},
        {kAutoRelease, 0.0, [](const TolvesEngine& e) { return e.autoRelease() ? 1.0 : 0.0; }, 0.0},
        {kAutoReleaseMode, 1.0, [](const TolvesEngine& e) { return e.autoReleaseMode(); }, 1.0},
        {kUpperGainLimit, 6.0, [](const TolvesEngine& e) { return e.detector().upperLimit; }, dB(6.0)},
        {kLowerGainLimit, -3.0, [](const TolvesEngine& e) { return e.detector().lowerLimit; }, dB(-3.0)},
        // "Punchy" ramps linearly (timing mode 2), "Smooth" is the one-pole mode (1).
        {kCharacterMode, 1.0, [](const TolvesEngine& e) { return e.detector().timingMode; }, 2.0},
        {kFocusHPFFreq, 120.0, [](const TolvesEngine& e) { return e.focusHPFHz(); }, 120.0},
        {kFocusLPFFreq, 9000.0, [](const TolvesEngine& e) { return e.focusLPFHz(); }, 9000.0},
        {kFocusBellFreq, 2500.0, [](const TolvesEngine& e) { return e.focusBellHz(); }, 2500.0},
        {kFocusBellGain, 5.5, [](const TolvesEngine& e) { return e.focusBellDb(); }, 5.5},
        {kFocusBellQ, 2.5, [](const TolvesEngine& e) { return e.focusBellQ(); }, 2.5},
        {kTolveDriveOn, 1.0, [](const TolvesEngine& e) { return e.driveOn() ? 1.0 : 0.0; }, 1.0},
        {kTolveDriveAmount, 40.0, [](const TolvesEngine& e) { return e.driveAmount(); }, 0.4},
        {kTolveDriveMode, 2.0, [](const TolvesEngine& e) { return e.driveMode(); }, 2.0},
        {kDelta, 1.0, [](const TolvesEngine& e) { return e.delta() ? 1.0 : 0.0; }, 1.0},
    };
    return table;
}

class ParamMappingTest : public PluginFixture, public ::testing::WithParamInterface<fw::PluginFormat>
{
};
} // namespace

TEST_P(ParamMappingTest, EveryParameterReachesBothEnginesUnderItsMapping)
{
    const auto plugin = make(GetParam());
    start(*plugin);
    ASSERT_TRUE(plugin->hostSetParameter(kAutoOutput, 0.0)); // keeps Output Gain as set
    for (const Row& row : rows())
        ASSERT_TRUE(plugin->hostSetParameter(row.index, plugin->param(row.index).toNormalized(row.value)));
    flush(*plugin);

    for (const Row& row : rows())
        for (int e = 0; e < 2; ++e)
            EXPECT_NEAR(row.field(plugin->engine(e)), row.expected, 1e-12)
                << plugin->param(row.index).name() << ", engine " << e;

    // The third option of the detector mode is the one-pole mode.
    ASSERT_TRUE(plugin->hostSetParameter(kCharacterMode, 1.0));
    flush(*plugin);
    EXPECT_EQ(plugin->engine(1).detector().timingMode, 1);
}

// The tempo goes with the block, to both engines, whether they run as a pair or alone;
// a host that reports none (0) leaves the last tempo in force.
TEST_P(ParamMappingTest, TheHostTempoReachesTheEnginesAndZeroMeansNone)
{
    for (const int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        const auto plugin = make(GetParam());
        start(*plugin, channels, channels);
        std::vector<double> l(64, 0.1), r(64, 0.1);
        const double* in[2] = {l.data(), r.data()};
        double* out[2] = {l.data(), r.data()};

        plugin->hostProcessBlock(in, out, 64, 90.0);
        for (int e = 0; e < channels; ++e)
        {
            EXPECT_EQ(plugin->engine(e).hostTempo(), 90.0);
            EXPECT_DOUBLE_EQ(plugin->engine(e).detector().releaseInEffectMs(), 60.0 / 90.0 * 1000.0);
        }
        plugin->hostProcessBlock(in, out, 64, 0.0);
        for (int e = 0; e < channels; ++e)
            EXPECT_EQ(plugin->engine(e).hostTempo(), 90.0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ParamMappingTest,
                         ::testing::Values(fw::PluginFormat::Aax, fw::PluginFormat::Vst3),
                         [](const auto& format) { return format.param == fw::PluginFormat::Aax ? "Aax" : "Vst3"; });
