/*
 * Checks that the plug-in factory builds an instance of the requested format, never runs two
 * constructions at once, and passes a constructor's exception on without blocking later creations.
 * The factory hook createPluginInstance is defined here to build a ProbePlugin. The probe counts
 * overlapping constructions in shared atomics and throws when gThrowInConstruction is set. Because
 * those globals live for the whole run, each test resets or restores the ones it relies on.
 */
#include "framework/plugin/PluginFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "TestPlugin.h"

namespace
{
std::atomic<int> gConstructing{0};
std::atomic<int> gMostConstructingAtOnce{0};
std::atomic<bool> gThrowInConstruction{false};

// Notes how many constructions overlap, and stays inside its constructor for a while so
// that unlocked creations would overlap.
class ProbePlugin : public testplugin::TestPlugin
{
public:
    explicit ProbePlugin(const fw::InstanceInfo& info) : TestPlugin(info.format)
    {
        const int now = ++gConstructing;
        int most = gMostConstructingAtOnce.load();
        // Raises the recorded maximum to now unless another thread has already raised it further.
        // A failed compare_exchange_weak reloads most, so the loop ends once most >= now.
        while (now > most && !gMostConstructingAtOnce.compare_exchange_weak(most, now))
        {
        }
        // The two-millisecond stay widens the window in which unserialised constructions would
        // overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --gConstructing;
        if (gThrowInConstruction)
            throw std::runtime_error("construction failed");
    }
};
} // namespace

// makePlugin builds its instances through this hook, so every creation in these tests passes
// through ProbePlugin's counters.
std::unique_ptr<fw::PluginBase> fw::createPluginInstance(const fw::InstanceInfo& info)
{
    return std::make_unique<ProbePlugin>(info);
}

TEST(PluginFactory, CreatesAnInstanceOfTheRequestedFormat)
{
    const auto plugin = fw::makePlugin(fw::InstanceInfo{fw::PluginFormat::Aax});
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->format(), fw::PluginFormat::Aax);
    EXPECT_EQ(plugin->paramCount(), 51);
}

TEST(PluginFactory, CreatesOneInstanceAtATime)
{
    gMostConstructingAtOnce = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 5; ++i)
                fw::makePlugin(fw::InstanceInfo{});
        });
    for (auto& thread : threads)
        thread.join();
    // Two constructions that overlapped at any moment would have recorded 2 or more.
    EXPECT_EQ(gMostConstructingAtOnce.load(), 1);
}

TEST(PluginFactory, FailedConstructionPassesTheExceptionOnAndReleasesTheLock)
{
    gThrowInConstruction = true;
    EXPECT_THROW(fw::makePlugin(fw::InstanceInfo{}), std::runtime_error);
    gThrowInConstruction = false;

    // Another thread must get the lock; a lock left held would make it wait for ever.
    std::packaged_task<bool()> create([] { return fw::makePlugin(fw::InstanceInfo{}) != nullptr; });
    auto created = create.get_future();
    // The thread is detached so that a thread stuck on the lock cannot hang the test in join.
    // wait_for caps the wait at ten seconds.
    std::thread(std::move(create)).detach();
    ASSERT_EQ(created.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(created.get());
}
