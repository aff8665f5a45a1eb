// The editor's idle tick: what one tick costs with the editor open, and how long the
// audio thread waits for an oscilloscope ring while ticks run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "framework/dsp/BriefLock.h"
#include "framework/editor/WebView.h"
#include "plugin/TarvelTolvesKJ8.h"

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 44100.0;

// Takes the scripts as a web view would, without keeping them.
class DiscardingWebView final : public fw::WebView
{
public:
    void evaluateScript(std::string_view script) override { mBytes += script.size(); }
    void loadHtml(std::string_view) override {}
    void loadFile(std::string_view) override {}

    std::size_t bytes() const noexcept { return mBytes; }

private:
    std::size_t mBytes = 0;
};

// A plug-in with its settings in a folder of its own, its editor open, and five seconds
// of a decaying tone burst in its oscilloscope rings.
class OpenEditor
{
public:
    OpenEditor()
    {
        const auto folder = std::filesystem::temp_directory_path() / "tolves-editor-bench";
        std::filesystem::create_directories(folder);
        ::setenv("TOLVES_SETTINGS_DIR", folder.c_str(), 1);

        plugin = std::make_unique<TarvelTolvesKJ8>(fw::InstanceInfo{});
        plugin->setDiagnosticSink({});
        plugin->hostSetChannelCounts(2, 2);
        plugin->hostReset(kRate, kBlock);
        plugin->param(kTolve).set(60.0);
        plugin->OnParamValueChanged(kTolve, fw::ParamSource::Host, fw::PluginBase::kNoSampleOffset);
        plugin->attachWebView(view);
        plugin->OnPageMessage(R"({"msg":"JSREADY"})");

        std::vector<double> left(kBlock), right(kBlock);
        for (int block = 0; block < static_cast<int>(5.0 * kRate / kBlock); ++block)
            processBlock(block, left, right);
    }

    void processBlock(int block, std::vector<double>& left, std::vector<double>& right)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const double t = static_cast<double>((block * kBlock + i) % 11025) / kRate;
            const auto at = static_cast<std::size_t>(i);
            left[at] = 0.8 * std::exp(-t * 30.0) * std::sin(2.0 * std::numbers::pi * 110.0 * t);
            right[at] = 0.5 * left[at];
        }
        const double* in[2] = {left.data(), right.data()};
        double* out[2] = {left.data(), right.data()};
        plugin->hostProcessBlock(in, out, kBlock);
    }

    std::unique_ptr<TarvelTolvesKJ8> plugin;
    DiscardingWebView view;
};

// One idle tick with the editor open: the waveform and meters documents built and sent.
void BM_IdleTick(benchmark::State& state)
{
    OpenEditor editor;
    for (auto _ : state)
        editor.plugin->hostIdle();
    const auto ticks = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["script_bytes_per_tick"] = static_cast<double>(editor.view.bytes()) / ticks;
}

// The audio thread's side of the oscilloscope lock while the user-interface thread runs
// idle ticks back to back (far more often than every 50 ms): each iteration takes and
// releases engine 0's scope mutex, as the audio thread does for each stage of a block,
// then works for a stage's time. Reports how often the lock was held when asked for,
// and the median, 99th percentile and longest wait then.
void BM_ScopeLockWaitDuringIdleTicks(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    OpenEditor editor;
    // The rings' mutex is the engine's own; the benchmark takes it as the audio thread would.
    std::mutex& scopeMutex = const_cast<TolvesEngine&>(editor.plugin->engine(0)).mScopeMutex;

    std::atomic<bool> ticking{true};
    std::atomic<long> ticks{0};
    std::thread ui([&] {
        while (ticking.load())
        {
            editor.plugin->hostIdle();
            ticks.fetch_add(1);
        }
    });

    std::vector<Clock::duration> waits;
    waits.reserve(1 << 20);
    for (auto _ : state)
    {
        // Only a lock that is held when asked for makes the audio thread wait.
        if (scopeMutex.try_lock())
        {
            scopeMutex.unlock();
        }
        else
        {
            const auto before = Clock::now();
            {
                const fw::BriefLock lock(scopeMutex); // as the engine's capture takes it
            }
            waits.push_back(Clock::now() - before);
        }
        // About the time one 256-sample stage takes to process.
        const auto until = Clock::now() + std::chrono::microseconds(20);
        while (Clock::now() < until)
        {
        }
    }
    ticking.store(false);
    ui.join();

    const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    std::sort(waits.begin(), waits.end());
    const auto percentile = [&](double p) {
        return waits.empty() ? 0.0 : us(waits[static_cast<std::size_t>(p * static_cast<double>(waits.size() - 1))]);
    };
    state.counters["waits"] = static_cast<double>(waits.size());
    state.counters["median_wait_us"] = percentile(0.5);
    state.counters["p99_wait_us"] = percentile(0.99);
    state.counters["max_wait_us"] = percentile(1.0);
    state.counters["idle_ticks"] = static_cast<double>(ticks.load());
}
// What the user-interface thread does while it holds an engine's scope mutex in a tick:
// the copy of both rings. The audio thread waits at most this long plus the time the
// system takes to wake it.
void BM_CopyScopeRings(benchmark::State& state)
{
    TolvesEngine engine;
    std::vector<float> input, gain;
    for (auto _ : state)
    {
        engine.copyScopeRings(input, gain);
        benchmark::DoNotOptimize(input.data());
        benchmark::DoNotOptimize(gain.data());
    }
}
} // namespace

BENCHMARK(BM_CopyScopeRings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScopeLockWaitDuringIdleTicks)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
