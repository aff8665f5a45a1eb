/*
 * Checks that, with automatic output gain on, output gain tracks Tolve and reaches both the
 * parameter and both engines. It also checks how each change is passed to the host and to an open
 * page. The cases expect 0.12 dB of cut per unit of Tolve and a boost for negative Tolve, with a
 * cut held within the upper limit and a boost within the size of the lower limit. A change made on
 * the audio thread is not reported to the page or the host until the next idle tick.
 */
#include "PluginFixture.h"

#include <nlohmann/json.hpp>

#include "editor/MessageTags.h"
#include "support/PageScripts.h"

using AutoOutputGainTest = PluginFixture;

TEST_F(AutoOutputGainTest, FollowsTolveWithinTheGainLimits)
{
    // For example, Tolve 50 gives -6 dB, but an upper limit of 3 holds it at -3. Tolve -25 gives
    // +3, and a lower limit of -1 holds it at +1. Tolve 33.3 gives 33.3 × -0.12 = -3.996.
    const struct
    {
        double tolve, upper, lower, expected;
    } cases[] = {
        {100.0, 12, -12, -12.0}, {-100.0, 12, -12, 12.0}, {50.0, 12, -12, -6.0}, {50.0, 3, -12, -3.0},
        {-25.0, 12, -12, 3.0},   {-25.0, 12, -1, 1.0},    {33.3, 12, -12, -3.996}, {-100.0, 12, -4, 4.0},
        {100.0, 5, -12, -5.0},
    };
    for (const auto& c : cases)
    {
        const auto plugin = make();
        start(*plugin);
        setFromUi(*plugin, kUpperGainLimit, c.upper);
        setFromUi(*plugin, kLowerGainLimit, c.lower);
        setFromUi(*plugin, kTolve, c.tolve);
        // flush runs a block, so the engines have taken the queued values before they are read.
        flush(*plugin);
        SCOPED_TRACE(testing::Message() << "Tolve " << c.tolve << " limits " << c.lower << ".." << c.upper);
        EXPECT_NEAR(plugin->param(kOutputGain).value(), c.expected, 1e-12);
        EXPECT_NEAR(plugin->engine(0).outputGainDb(), c.expected, 1e-12);
        EXPECT_NEAR(plugin->engine(1).outputGainDb(), c.expected, 1e-12);
    }
}

TEST_F(AutoOutputGainTest, SwitchedOffItLeavesOutputGainAloneAndSwitchedOnItRecomputes)
{
    const auto plugin = make();
    setFromUi(*plugin, kTolve, 50.0);
    EXPECT_DOUBLE_EQ(plugin->param(kOutputGain).value(), -6.0);

    setFromUi(*plugin, kAutoOutput, 0.0);
    setFromUi(*plugin, kTolve, 100.0);
    EXPECT_DOUBLE_EQ(plugin->param(kOutputGain).value(), -6.0);

    setFromUi(*plugin, kAutoOutput, 1.0);
    // Switching back on recomputes from the Tolve set while it was off, and 100 gives -12.
    EXPECT_DOUBLE_EQ(plugin->param(kOutputGain).value(), -12.0);
}

TEST_F(AutoOutputGainTest, HostHearsOnceIdentifiedAndOncePerChange)
{
    const auto plugin = make();
    EXPECT_TRUE(plugin->hostReports().empty()) << "construction reports nothing";

    setFromUi(*plugin, kTolve, 10.0);
    EXPECT_TRUE(plugin->hostReports().empty()) << "the host is not identified yet";

    plugin->hostIdentify();
    setFromUi(*plugin, kTolve, 100.0);
    const auto reports = plugin->hostReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].index, kOutputGain);
    // -12 dB is the bottom of the -12 to 12 range, so its normalized value is 0.
    EXPECT_DOUBLE_EQ(reports[0].normalized, 0.0);
}

TEST_F(AutoOutputGainTest, OpenPageGetsTheOutputGainStateDocument)
{
    const auto plugin = make();
    fw::RecordingWebView view;
    setFromUi(*plugin, kTolve, 25.0);
    EXPECT_TRUE(view.scripts().empty());

    openEditor(*plugin, view);
    view.clear();
    setFromUi(*plugin, kTolve, 50.0);
    const auto docs = pagescripts::messagesWithTag(view.scripts(), kMsgOutputGainState);
    ASSERT_EQ(docs.size(), 1u);
    // A norm of 0.25 is -6 within -12 to 12: (-6 + 12) / 24.
    EXPECT_EQ(docs[0], R"({"disabled":true,"id":2,"max":12.0,"min":-12.0,"norm":0.25,"value":-6.0})");
}

TEST_F(AutoOutputGainTest, AChangeOnTheAudioThreadReachesThePageAndHostAtTheNextIdleTick)
{
    const auto plugin = make(fw::PluginFormat::Vst3);
    start(*plugin);
    plugin->hostIdentify();
    fw::RecordingWebView view;
    openEditor(*plugin, view);
    view.clear();

    // VST3 automation is applied on the audio thread at the start of the next block.
    ASSERT_TRUE(plugin->hostSetParameter(kTolve, 1.0));
    flush(*plugin);
    EXPECT_TRUE(pagescripts::messagesWithTag(view.scripts(), kMsgOutputGainState).empty());
    EXPECT_TRUE(plugin->hostReports().empty());

    plugin->hostIdle();
    EXPECT_EQ(pagescripts::messagesWithTag(view.scripts(), kMsgOutputGainState).size(), 1u);
    ASSERT_EQ(plugin->hostReports().size(), 1u);
    EXPECT_EQ(plugin->hostReports()[0].index, kOutputGain);
}
