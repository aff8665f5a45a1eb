// Cost of one engine per host sample and per working-rate sample, alone and as one of
// a pair in lockstep, on each instruction-set level, and of the oversampler's round
// trip alone. Run with --benchmark_enable_random_interleaving to measure side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/TolvesEngine.h"
#include "engine/TolvesEnginePair.h"
#include "framework/dsp/SimdLevel.h"
#include "framework/dsp/Oversampler.h"
#include "framework/dsp/ScopedFlushToZero.h"

namespace
{
constexpr int kBlock = 512;
constexpr int kBlocks = 16; // distinct input blocks, cycled

// Drum-like material: decaying noise bursts over a low tone, so the detector,
// the drive and the Auto Time estimate all have work to do.
std::vector<double> material(double rate)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(kBlock) * kBlocks);
    const int beat = static_cast<int>(rate / 4.0);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(static_cast<int>(i) % beat) / rate;
        const double tone = 0.3 * std::sin(2.0 * std::numbers::pi * 80.0 * static_cast<double>(i) / rate);
        x[i] = tone + 0.8 * std::exp(-t * 40.0) * noise(random);
    }
    return x;
}

// Time per host sample and per working-rate (oversampled) sample of one channel.
void setCounters(benchmark::State& state, int factor, int channels = 1)
{
    const auto perSample = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    const auto hostSamples = static_cast<double>(kBlock) * channels;
    state.counters["per_host_sample"] = benchmark::Counter(hostSamples, perSample);
    state.counters["per_working_sample"] = benchmark::Counter(hostSamples * factor, perSample);
}

// Arguments: host rate, drive mode (-1 off), Auto Time (0 / 1), instruction-set level
// (0 plain x86-64, 1 AVX2 with FMA where the processor has it).
struct Case
{
    double rate;
    int driveMode;
    bool autoTime;

    explicit Case(const benchmark::State& state)
        : rate(static_cast<double>(state.range(0))), driveMode(static_cast<int>(state.range(1))),
          autoTime(state.range(2) != 0)
    {
        fw::capSimdLevel(static_cast<fw::SimdLevel>(state.range(3)));
    }
};

void configure(TolvesEngine& engine, const Case& c)
{
    engine.setSampleRate(c.rate);
    engine.prepare(kBlock);
    engine.setTolve(0.6);
    engine.setFocusHPFFreq(60.0);
    engine.setFocusLPFFreq(12000.0);
    engine.setFocusBellGain(3.0);
    engine.setDetectorMode(1);
    engine.setDriveOn(c.driveMode >= 0);
    engine.setDriveAmount(0.7);
    engine.setDriveMode(std::max(c.driveMode, 0));
    engine.setMix(0.8);
    engine.setOutputGain(-3.0);
    engine.setAutoReleaseMode(c.autoTime ? 1 : 0);
}

std::string label(const TolvesEngine& engine, const Case& c)
{
    const int mode = c.driveMode;
    const std::string drive = mode < 0 ? "drive off" : mode == 0 ? "clean" : mode == 1 ? "warm" : "dirty";
    return std::to_string(engine.factor()) + "x, " + drive + (c.autoTime ? ", auto time" : "") + ", " +
           fw::simdLevelName(fw::simdLevel());
}

void BM_Engine(benchmark::State& state)
{
    fw::ScopedFlushToZero flushToZero;
    const Case c(state);
    TolvesEngine engine;
    configure(engine, c);
    const std::vector<double> input = material(c.rate);
    std::vector<double> output(kBlock);
    int block = 0;
    for (auto _ : state)
    {
        const double* in[] = {input.data() + static_cast<std::ptrdiff_t>(block) * kBlock};
        double* out[] = {output.data()};
        engine.processBlock(in, out, kBlock);
        benchmark::DoNotOptimize(output.data());
        engine.mInputPeak = engine.mOutputPeak = 0.0;
        block = (block + 1) % kBlocks;
    }
    setCounters(state, engine.factor());
    state.SetLabel(label(engine, c));
}

// The same for two engines in lockstep, per channel: time per host sample of one
// channel, as BM_Engine counts it.
void BM_EnginePair(benchmark::State& state)
{
    fw::ScopedFlushToZero flushToZero;
    const Case c(state);
    std::array<TolvesEngine, 2> engines;
    for (TolvesEngine& engine : engines)
        configure(engine, c);
    TolvesEnginePair pair;
    pair.prepare(kBlock);
    const std::vector<double> input = material(c.rate);
    std::array<std::vector<double>, 2> output{std::vector<double>(kBlock), std::vector<double>(kBlock)};
    int block = 0;
    for (auto _ : state)
    {
        const double* left = input.data() + static_cast<std::ptrdiff_t>(block) * kBlock;
        const double* right = input.data() + static_cast<std::ptrdiff_t>((block + 3) % kBlocks) * kBlock;
        pair.processBlock(engines[0], engines[1], left, right, output[0].data(), output[1].data(), kBlock);
        benchmark::DoNotOptimize(output[0].data());
        for (TolvesEngine& engine : engines)
            engine.mInputPeak = engine.mOutputPeak = 0.0;
        block = (block + 1) % kBlocks;
    }
    setCounters(state, engines[0].factor(), 2);
    state.SetLabel(label(engines[0], c));
}

void engineArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rate", "drive", "auto", "level"});
    const long cases[][3] = {{44100, -1, 0}, {44100, 0, 0}, {44100, 1, 0}, {44100, 2, 0}, {44100, 0, 1},
                             {96000, -1, 0}, {96000, 0, 0}, {192000, -1, 0}, {192000, 0, 1}};
    for (const auto& c : cases)
        for (long level = 0; level <= static_cast<long>(fw::detectedSimdLevel()); ++level)
            b->Args({c[0], c[1], c[2], level});
}

void BM_OversamplerIdentity(benchmark::State& state)
{
    fw::ScopedFlushToZero flushToZero;
    const auto factor = static_cast<int>(state.range(0));
    fw::Oversampler oversampler;
    oversampler.setFactor(factor);
    oversampler.reset(kBlock);
    const std::vector<double> input = material(44100.0);
    std::vector<double> output(kBlock);
    int block = 0;
    for (auto _ : state)
    {
        oversampler.processBlock(input.data() + static_cast<std::ptrdiff_t>(block) * kBlock, output.data(), kBlock,
                                 [](const double* up, double* upOut, int n) { std::copy(up, up + n, upOut); });
        benchmark::DoNotOptimize(output.data());
        block = (block + 1) % kBlocks;
    }
    setCounters(state, factor);
}
} // namespace

BENCHMARK(BM_Engine)->Apply(engineArguments);
BENCHMARK(BM_EnginePair)->Apply(engineArguments);
BENCHMARK(BM_OversamplerIdentity)->ArgName("factor")->Arg(8);
