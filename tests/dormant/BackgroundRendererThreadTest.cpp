/*
 * Tests a renderer that traces reflection paths on a background thread and hands them to the
 * caller. Each test queues work with requestRender and polls getInstalledRenderings until the
 * result is installed. Results are compared with a RayTracer run directly on the test's own thread
 * using equal settings. Other tests time the destructor during a long rendering, run process on an
 * audio thread while settings change, and count allocations in process.
 */
#include "dormant/BackgroundRenderer.h"
#include "dormant/RayTracer.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits until the renderer has installed at least n renderings; false after a minute.
bool waitForInstalls(const BackgroundRenderer& renderer, std::uint64_t n)
{
    // Polls every millisecond so a slow machine still passes, but gives up after a minute instead
    // of hanging the suite.
    const auto end = Clock::now() + 60s;
    while (renderer.getInstalledRenderings() < n)
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The paths of one direct rendering and the tracer's seed after it, for comparison with what the
// renderer installs.
struct Rendering
{
    PathSet paths;
    std::uint32_t seed;
};

Rendering renderDirectly(const RenderSettings& settings)
{
    // The tracer is given an atomic and a value of 1 for it; this helper only uses it to run one
    // synchronous rendering.
    std::atomic<std::uint64_t> latest{1};
    RayTracer tracer(settings, latest, 1);
    Rendering r;
    EXPECT_TRUE(tracer.render(r.paths));
    // Read after render, so this is the seed the rendering left behind, not the one it started
    // from.
    r.seed = tracer.seed();
    return r;
}

// A hall with walls that hardly absorb and a tiny receiver: the longest rendering there is.
void makeSlow(BackgroundRenderer& r)
{
    r.setRoomSize(200.0, 200.0, 3.0);
    r.setRays(12000);
    r.setBounces(10000);
    r.setReceiverRadius(0.01);
    for (int wall = 0; wall < 6; ++wall)
        r.setSurface(wall, 1.0, 0.5, 20000.0, 20.0);
}

// Gives RayTracer the room size, ray, bounce and receiver values of makeSlow, with every surface's
// reflection set to 0.95 and scattering to 0.05 + 0.5 * 0.9.
RenderSettings slowSettings()
{
    RenderSettings s;
    s.roomSize = {200.0, 200.0, 3.0};
    s.rays = 12000;
    s.bounces = 10000;
    s.receiverRadius = 0.01;
    for (auto& m : s.surfaces)
    {
        m.reflectAverage = m.reflectLow = m.reflectHigh = 0.95;
        m.scatterAverage = m.scatterLow = m.scatterHigh = 0.05 + 0.5 * 0.8999999999999999;
    }
    return s;
}

// Compares element by element and exactly, so the background rendering must be bit-identical to a
// direct one; the index is streamed to show which path differs.
void expectSamePaths(const std::vector<ReflectionPath>& got, const PathSet& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ(got[i].distance, expected.paths[i].distance) << i;
        EXPECT_EQ(got[i].gain, expected.paths[i].gain) << i;
        EXPECT_EQ(got[i].receiver, expected.paths[i].receiver) << i;
    }
}
} // namespace

TEST(BackgroundRendererThreads, RequestInstallsTheRenderingAndContinuesTheSeed)
{
    auto renderer = std::make_unique<BackgroundRenderer>();
    EXPECT_TRUE(renderer->getPaths().empty());
    renderer->requestRender();
    ASSERT_TRUE(waitForInstalls(*renderer, 1));
    // An untouched renderer must render what default settings give RayTracer. Its seed must match
    // the tracer's after-rendering seed and differ from the default seed.
    const Rendering expected = renderDirectly(RenderSettings{});
    expectSamePaths(renderer->getPaths(), expected.paths);
    EXPECT_EQ(renderer->getSeed(), expected.seed);
    EXPECT_NE(expected.seed, RenderSettings{}.seed);
}

TEST(BackgroundRendererThreads, OnlyTheNewestRequestIsInstalled)
{
    auto renderer = std::make_unique<BackgroundRenderer>();
    makeSlow(*renderer);
    renderer->requestRender();
    // Gives the slow request time to start, so the next settings arrive while it is running.
    std::this_thread::sleep_for(5ms); // most likely rendering by now
    renderer->setRoomSize(5.0, 5.0, 3.0);
    renderer->setReceiverRadius(0.2);
    for (int wall = 0; wall < 6; ++wall)
        renderer->setSurface(wall, (0.8 - 0.1) / 0.85, (0.5 - 0.05) / 0.8999999999999999, 20000.0, 20.0);
    renderer->setRays(2000);
    renderer->setBounces(200);
    renderer->requestRender();
    ASSERT_TRUE(waitForInstalls(*renderer, 1));
    // A further wait: had the abandoned slow rendering been installed late, the count would have
    // reached 2.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(renderer->getInstalledRenderings(), 1u);

    // Only the surfaces are read back from the renderer. The test relies on the other values set
    // above matching RenderSettings defaults.
    RenderSettings second;
    for (int wall = 0; wall < 6; ++wall)
        second.surfaces[static_cast<std::size_t>(wall)] = renderer->getSurface(wall);
    expectSamePaths(renderer->getPaths(), renderDirectly(second).paths);
}

TEST(BackgroundRendererThreads, DestructorDoesNotWaitForARendering)
{
    const auto start = Clock::now();
    renderDirectly(slowSettings());
    // The time one full slow rendering takes on this machine, the yardstick for the destructor.
    const auto fullRendering = Clock::now() - start;

    auto renderer = std::make_unique<BackgroundRenderer>();
    makeSlow(*renderer);
    renderer->requestRender();
    // Waits a quarter of a rendering, at most 20 ms, so the renderer is most likely mid-rendering
    // when destroyed.
    std::this_thread::sleep_for(std::min<Clock::duration>(fullRendering / 4, 20ms));
    const auto destroying = Clock::now();
    renderer.reset();
    const auto destruction = Clock::now() - destroying;
    // Destruction must take less than a quarter of a rendering, so the destructor cannot be
    // waiting for the rendering to finish.
    EXPECT_LT(destruction, fullRendering / 4)
        << std::chrono::duration<double, std::milli>(destruction).count() << " ms against "
        << std::chrono::duration<double, std::milli>(fullRendering).count() << " ms for a rendering";
}

TEST(BackgroundRendererThreads, RendersRequestedWhilePlaybackRuns)
{
    auto renderer = std::make_unique<BackgroundRenderer>();
    renderer->setRays(600);
    renderer->setReceiverMode(1);
    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::mt19937 generator(3);
        std::uniform_real_distribution<double> uniform(-0.5, 0.5);
        std::vector<double> left(256), right(256), outLeft(256), outRight(256);
        double* in[2] = {left.data(), right.data()};
        double* out[2] = {outLeft.data(), outRight.data()};
        while (!stop.load())
        {
            for (std::size_t i = 0; i < left.size(); ++i)
                left[i] = right[i] = uniform(generator);
            renderer->process(in, out, 256);
            // A single bad block clears the flag for good; the main thread reads it only after
            // join.
            if (!signals::allNormalOrZero(outLeft.data(), 256) || !signals::allNormalOrZero(outRight.data(), 256))
                finite.store(false);
            blocks.fetch_add(1);
        }
    });

    // Twelve rounds 3 ms apart change listener, receiver and mix, with a sample-rate change
    // halfway. Each round requests a rendering and reads the paths while the audio thread keeps
    // processing.
    for (int i = 0; i < 12; ++i)
    {
        renderer->setListenerPosition(1.0 + 0.25 * i, 2.0, 1.2);
        renderer->setReceiverPosition(1, 4.0, 1.0 + 0.2 * i, 1.2);
        renderer->setMix(0.8, 0.5 + 0.04 * i);
        if (i == 6)
            renderer->setSampleRate(48000.0);
        renderer->requestRender();
        std::this_thread::sleep_for(3ms);
        (void)renderer->getPaths();
    }
    const bool installed = waitForInstalls(*renderer, 1);
    const auto end = Clock::now() + 60s;
    // Ensures at least 200 blocks ran across the installs, bounded by a minute; the audio thread
    // must be stopped before join.
    while (blocks.load() < 200 && Clock::now() < end)
        std::this_thread::sleep_for(1ms);
    stop.store(true);
    audio.join();
    EXPECT_TRUE(installed);
    EXPECT_TRUE(finite.load());
    EXPECT_FALSE(renderer->getPaths().empty());
}

TEST(BackgroundRendererThreads, ProcessDoesNotAllocateOnceSetUp)
{
    auto renderer = std::make_unique<BackgroundRenderer>();
    renderer->requestRender();
    ASSERT_TRUE(waitForInstalls(*renderer, 1));
    std::vector<double> left(10000, 0.1), outLeft(10000), outRight(10000);
    // The right input is null while both outputs are given.
    double* in[2] = {left.data(), nullptr};
    double* out[2] = {outLeft.data(), outRight.data()};
    // Counts only allocations made from here on, so setup and the first install are excluded.
    AllocationCounter counter;
    renderer->process(in, out, 128);
    renderer->process(in, out, 10000);
    // Block sizes of 128, a long 10000 and 0 must all run without allocating.
    renderer->process(in, out, 0);
    EXPECT_EQ(counter.count(), 0u);
}
