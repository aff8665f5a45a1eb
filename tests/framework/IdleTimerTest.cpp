/*
 * Checks that fw::IdleTimer sends the plugin an idle call every 50 ms from its start, and after a
 * late poll schedules the next tick on the original grid instead of catching up.
 */
#include "framework/plugin/IdleTimer.h"

#include <gtest/gtest.h>

#include "TestPlugin.h"

using testplugin::TestPlugin;

TEST(IdleTimer, TicksEveryIntervalAndDoesNotMakeUpLateTicks)
{
    using namespace std::chrono_literals;
    TestPlugin plugin(fw::PluginFormat::Vst3);
    const fw::IdleTimer::Clock::time_point start{};
    fw::IdleTimer timer(plugin, start);
    EXPECT_EQ(timer.due(), start + 50ms);

    EXPECT_FALSE(timer.poll(start + 49ms));
    EXPECT_TRUE(timer.poll(start + 50ms));
    EXPECT_EQ(timer.due(), start + 100ms);
    EXPECT_FALSE(timer.poll(start + 99ms));

    // Three intervals late: one tick, and the next keeps the 50 ms rhythm.
    EXPECT_TRUE(timer.poll(start + 260ms));
    // 260 ms lies past 250, so the next due time is the following 50 ms step, 300, not 310.
    EXPECT_EQ(timer.due(), start + 300ms);
    EXPECT_FALSE(timer.poll(start + 270ms));

    int ticks = 0;
    for (const auto& e : plugin.events)
        ticks += e.call == TestPlugin::Call::Idle ? 1 : 0;
    EXPECT_EQ(ticks, 2);
}
