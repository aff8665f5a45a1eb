// Cost per stereo frame of the room-mode processor and of the reflection playback
// with a full rendered set, and the time of one rendering at each quality.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "dormant/BackgroundRenderer.h"
#include "dormant/RayTracer.h"
#include "dormant/RoomModeProcessor.h"

namespace
{
constexpr int kBlock = 512;

std::vector<double> noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    std::vector<double> x(n);
    for (auto& v : x)
        v = uniform(random);
    return x;
}

void perFrame(benchmark::State& state)
{
    state.counters["per_frame"] = benchmark::Counter(
        kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Argument: sample rate.
void BM_RoomModeProcessor(benchmark::State& state)
{
    auto room = std::make_unique<RoomModeProcessor>();
    room->prepare(static_cast<int>(state.range(0)));
    room->setRoomWidthCm(400);
    room->setRoomLengthCm(600);
    room->setListenerDistanceCm(250);
    room->setSpeakerDistanceCm(50);
    auto left = noise(kBlock, 1);
    auto right = noise(kBlock, 2);
    double* channels[] = {left.data(), right.data()};
    for (auto _ : state)
    {
        room->process(channels, kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    perFrame(state);
}
BENCHMARK(BM_RoomModeProcessor)->Arg(44100)->Arg(96000);

// The default room at full quality with a 0.4 m receiver: the rendering fills its
// budget of 949 paths. Band-limited walls put a low-pass on every reflection.
std::unique_ptr<BackgroundRenderer> renderedRoom(double rate, bool bandLimited)
{
    auto renderer = std::make_unique<BackgroundRenderer>();
    renderer->setSampleRate(rate);
    renderer->setQuality(1.0);
    renderer->setReceiverRadius(0.4);
    if (bandLimited)
        for (int wall = 0; wall < 6; ++wall)
            renderer->setSurface(wall, 0.82, 0.5, 8000.0, 20.0);
    renderer->requestRender();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (renderer->getInstalledRenderings() == 0)
    {
        if (std::chrono::steady_clock::now() > end)
            throw std::runtime_error("no rendering");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return renderer;
}

// Arguments: sample rate, band-limited walls (0 / 1).
void BM_ReflectionPlayback(benchmark::State& state)
{
    const auto renderer = renderedRoom(static_cast<double>(state.range(0)), state.range(1) != 0);
    const auto left = noise(kBlock, 3);
    const auto right = noise(kBlock, 4);
    std::vector<double> outLeft(kBlock), outRight(kBlock);
    double* in[2] = {const_cast<double*>(left.data()), const_cast<double*>(right.data())};
    double* out[2] = {outLeft.data(), outRight.data()};
    for (int i = 0; i < 100; ++i) // past the crossfade
        renderer->process(in, out, kBlock);
    for (auto _ : state)
    {
        renderer->process(in, out, kBlock);
        benchmark::DoNotOptimize(outLeft.data());
    }
    perFrame(state);
    state.counters["paths"] = static_cast<double>(renderer->getPaths().size());
}
BENCHMARK(BM_ReflectionPlayback)->Args({44100, 0})->Args({44100, 1})->Args({96000, 0})->Args({96000, 1});

// Argument: quality in percent. One rendering of the default room, traced on this thread.
void BM_Render(benchmark::State& state)
{
    RenderSettings settings;
    {
        BackgroundRenderer renderer;
        renderer.setQuality(static_cast<double>(state.range(0)) / 100.0);
        settings.quality = renderer.getQuality();
        settings.rays = renderer.getRays();
        settings.bounces = renderer.getBounces();
    }
    std::atomic<std::uint64_t> latest{1};
    std::size_t paths = 0;
    for (auto _ : state)
    {
        RayTracer tracer(settings, latest, 1);
        PathSet set;
        tracer.render(set);
        paths = set.size();
    }
    state.counters["paths"] = static_cast<double>(paths);
}
BENCHMARK(BM_Render)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
} // namespace
