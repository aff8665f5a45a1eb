// Cost of the whole plug-in per stereo host frame, and of two bare engines set up the
// same way and run one after the other, so the plug-in's own overhead and the gain of
// running the pair in lockstep can be read off. The last argument caps the kernels'
// instruction set (0 plain x86-64, 1 AVX2 with FMA where the processor has it); run with
// --benchmark_enable_random_interleaving to measure them side by side.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/TolvesEngine.h"
#include "framework/dsp/SimdLevel.h"
#include "framework/dsp/SampleGuard.h"
#include "framework/dsp/ScopedFlushToZero.h"
#include "plugin/EngineParamMapping.h"
#include "plugin/FiniteInputs.h"
#include "plugin/TarvelTolvesKJ8.h"
#include "presets/ParamId.h"

namespace
{
constexpr int kBlock = 512;
constexpr int kBlocks = 16; // distinct input blocks, cycled
const char* const kPresets[] = {"Init", "Heavy Smash"};

// Keeps the benchmark's factory presets out of the user's settings folder.
struct SettingsFolder
{
    SettingsFolder()
    {
        const auto path = std::filesystem::temp_directory_path() / "tolves-bench-settings";
        std::filesystem::create_directories(path);
        ::setenv("TOLVES_SETTINGS_DIR", path.c_str(), 1);
    }
};
const SettingsFolder gSettingsFolder;

std::array<std::vector<double>, 2> material(double rate)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::array<std::vector<double>, 2> x;
    const int beat = static_cast<int>(rate / 4.0);
    for (auto& channel : x)
    {
        channel.resize(static_cast<std::size_t>(kBlock) * kBlocks);
        for (std::size_t i = 0; i < channel.size(); ++i)
        {
            const double t = static_cast<double>(static_cast<int>(i) % beat) / rate;
            const double tone = 0.3 * std::sin(2.0 * std::numbers::pi * 80.0 * static_cast<double>(i) / rate);
            channel[i] = tone + 0.8 * std::exp(-t * 40.0) * noise(random);
        }
    }
    return x;
}

void setCounters(benchmark::State& state)
{
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(kBlock),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

std::unique_ptr<TarvelTolvesKJ8> makePlugin(double rate, const char* preset)
{
    auto plugin = std::make_unique<TarvelTolvesKJ8>(fw::InstanceInfo{});
    plugin->hostSetChannelCounts(2, 2);
    plugin->hostReset(rate, kBlock);
    plugin->loadPresetNamed(preset);
    return plugin;
}

void capLevel(benchmark::State& state)
{
    const auto level = static_cast<fw::SimdLevel>(state.range(2));
    fw::capSimdLevel(level);
    state.SetLabel(fw::simdLevelName(fw::simdLevel()));
}

// Arguments: host rate, preset index, instruction-set level.
void BM_Plugin(benchmark::State& state)
{
    capLevel(state);
    const double rate = static_cast<double>(state.range(0));
    const auto plugin = makePlugin(rate, kPresets[state.range(1)]);
    auto in = material(rate);
    std::array<std::vector<double>, 2> out{std::vector<double>(kBlock), std::vector<double>(kBlock)};
    int block = 0;
    for (auto _ : state)
    {
        const std::size_t at = static_cast<std::size_t>(block) * kBlock;
        const double* inputs[2] = {in[0].data() + at, in[1].data() + at};
        double* outputs[2] = {out[0].data(), out[1].data()};
        plugin->hostProcessBlock(inputs, outputs, kBlock, 120.0);
        benchmark::DoNotOptimize(out[0].data());
        block = (block + 1) % kBlocks;
    }
    setCounters(state);
}

// The same work without the plug-in around it: two engines with the preset's settings.
void BM_TwoEngines(benchmark::State& state)
{
    fw::ScopedFlushToZero flushToZero;
    capLevel(state);
    const double rate = static_cast<double>(state.range(0));
    const auto plugin = makePlugin(rate, kPresets[state.range(1)]);
    std::array<TolvesEngine, 2> engines;
    for (TolvesEngine& engine : engines)
    {
        engine.setSampleRate(rate);
        engine.prepare(kBlock);
        for (int index = 0; index < kNumParams; ++index)
            applyParamToEngine(engine, index, plugin->param(index).value(), plugin->param(kOutputGain).value());
    }
    auto in = material(rate);
    std::array<std::vector<double>, 2> out{std::vector<double>(kBlock), std::vector<double>(kBlock)};
    int block = 0;
    for (auto _ : state)
    {
        const std::size_t at = static_cast<std::size_t>(block) * kBlock;
        for (std::size_t c = 0; c < 2; ++c)
        {
            const double* inputs[1] = {in[c].data() + at};
            double* outputs[1] = {out[c].data()};
            engines[c].setHostTempo(120.0);
            engines[c].processBlock(inputs, outputs, kBlock);
        }
        benchmark::DoNotOptimize(out[0].data());
        block = (block + 1) % kBlocks;
    }
    setCounters(state);
}

// The plug-in's own checks on a stereo block, per frame: argument 0 is the entry guard as
// it was (both inputs scanned for non-finite samples), 1 the guard as it is (both inputs
// scanned against the guard's bound), 2 that guard with the meters' check of both outputs
// for non-finite samples, all that block processing now does.
void BM_EntryGuard(benchmark::State& state)
{
    const long variant = state.range(0);
    const auto in = material(48000.0);
    const auto out = material(44100.0);
    int block = 0;
    for (auto _ : state)
    {
        const std::size_t at = static_cast<std::size_t>(block) * kBlock;
        bool clean = true;
        for (std::size_t c = 0; c < 2; ++c)
        {
            const double* x = in[c].data() + at;
            if (variant == 0)
                clean = FiniteInputs<2>::allFinite(x, kBlock) && clean;
            else
                clean = fw::SampleGuard::admitsAll(x, kBlock) && clean;
            if (variant == 2)
                clean = FiniteInputs<2>::allFinite(out[c].data() + at, kBlock) && clean;
        }
        benchmark::DoNotOptimize(clean);
        block = (block + 1) % kBlocks;
    }
    static const char* const kLabels[] = {"finite scan (before)", "bound scan", "bound scan + output check"};
    state.SetLabel(kLabels[variant]);
    setCounters(state);
}

void arguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rate", "preset", "level"});
    for (const long rate : {44100L, 48000L})
        for (const long preset : {0L, 1L})
            for (long level = 0; level <= static_cast<long>(fw::detectedSimdLevel()); ++level)
                b->Args({rate, preset, level});
}
} // namespace

BENCHMARK(BM_Plugin)->Apply(arguments);
BENCHMARK(BM_TwoEngines)->Apply(arguments);
BENCHMARK(BM_EntryGuard)->ArgName("variant")->DenseRange(0, 2);
