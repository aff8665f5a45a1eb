// Cost of one engine per host sample and per working-rate sample, and of the
// oversampler's round trip alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/TolvesEngine.h"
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

// Time per host sample and per working-rate (oversampled) sample.
void setCounters(benchmark::State& state, int factor)
{
    const auto perSample = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    const auto hostSamples = static_cast<double>(kBlock);
    state.counters["per_host_sample"] = benchmark::Counter(hostSamples, perSample);
    state.counters["per_working_sample"] = benchmark::Counter(hostSamples * factor, perSample);
}

// Arguments: host rate, drive mode (-1 off), Auto Time (0 / 1).
void BM_Engine(benchmark::State& state)
{
    fw::ScopedFlushToZero flushToZero;
    const double rate = static_cast<double>(state.range(0));
    const auto driveMode = static_cast<int>(state.range(1));
    const bool autoTime = state.range(2) != 0;

    TolvesEngine engine;
    engine.setSampleRate(rate);
    engine.prepare(kBlock);
    engine.setTolve(0.6);
    engine.setFocusHPFFreq(60.0);
    engine.setFocusLPFFreq(12000.0);
    engine.setFocusBellGain(3.0);
    engine.setDetectorMode(1);
    engine.setDriveOn(driveMode >= 0);
    engine.setDriveAmount(0.7);
    engine.setDriveMode(std::max(driveMode, 0));
    engine.setMix(0.8);
    engine.setOutputGain(-3.0);
    engine.setAutoReleaseMode(autoTime ? 1 : 0);

    const std::vector<double> input = material(rate);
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
    const std::string drive = driveMode < 0 ? "drive off" : driveMode == 0 ? "clean" : driveMode == 1 ? "warm" : "dirty";
    state.SetLabel(std::to_string(engine.factor()) + "x, " + drive + (autoTime ? ", auto time" : ""));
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

BENCHMARK(BM_Engine)
    ->ArgNames({"rate", "drive", "auto"})
    ->Args({44100, -1, 0})
    ->Args({44100, 0, 0})
    ->Args({44100, 1, 0})
    ->Args({44100, 2, 0})
    ->Args({44100, 0, 1})
    ->Args({96000, -1, 0})
    ->Args({96000, 0, 0})
    ->Args({96000, 0, 1})
    ->Args({192000, -1, 0})
    ->Args({192000, 0, 0})
    ->Args({192000, 0, 1});
BENCHMARK(BM_OversamplerIdentity)->ArgName("factor")->Arg(8);
