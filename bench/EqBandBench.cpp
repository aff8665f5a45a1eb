// Cost of one equaliser band (a bell on two channels) and of a chain of eight,
// static and in dynamic mode, per channel-sample, beside a plain direct-form-II
// biquad. Compare in one interleaved run:
//   build/release/bench/eqband_bench --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=12 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "dormant/EqBandChain.h"
#include "framework/dsp/ScopedFlushToZero.h"

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kBlocks = 16; // distinct input blocks, cycled
constexpr int kChannels = 2;
constexpr int kChainLength = 8;

// Music-like material: two tones under decaying noise bursts.
std::vector<double> material(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(kBlock) * kBlocks);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double burst = std::exp(-std::fmod(t, 0.125) * 30.0);
        x[i] = 0.3 * std::sin(2.0 * std::numbers::pi * 110.0 * t) + 0.2 * std::sin(2.0 * std::numbers::pi * 1750.0 * t) +
               0.4 * burst * noise(random);
    }
    return x;
}

// Runs a processor over the material, two channels in place, and reports the time
// per channel-sample.
template <typename Process>
void runBlocks(benchmark::State& state, Process&& process)
{
    fw::ScopedFlushToZero flushToZero;
    const std::vector<double> left = material(1), right = material(2);
    std::vector<double> l(kBlock), r(kBlock);
    int block = 0;
    for (auto _ : state)
    {
        const auto offset = static_cast<std::ptrdiff_t>(block) * kBlock;
        std::copy(left.begin() + offset, left.begin() + offset + kBlock, l.begin());
        std::copy(right.begin() + offset, right.begin() + offset + kBlock, r.begin());
        double* channels[] = {l.data(), r.data()};
        process(channels, kBlock);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        block = (block + 1) % kBlocks;
    }
    state.counters["per_channel_sample"] =
        benchmark::Counter(static_cast<double>(kBlock) * kChannels,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The reference: a cookbook bell in plain direct form II, one per channel.
void BM_DirectFormIIBiquad(benchmark::State& state)
{
    const double w0 = 2.0 * std::numbers::pi * 1000.0 / kRate;
    const double a = std::pow(10.0, 6.0 / 40.0), alpha = std::sin(w0) / 2.0;
    const double a0 = 1.0 + alpha / a;
    const double b0 = (1.0 + alpha * a) / a0, b1 = -2.0 * std::cos(w0) / a0, b2 = (1.0 - alpha * a) / a0;
    const double a1 = b1, a2 = (1.0 - alpha / a) / a0;
    double w[kChannels][2] = {};
    runBlocks(state, [&](double** x, int n) {
        for (int c = 0; c < kChannels; ++c)
        {
            double w1 = w[c][0], w2 = w[c][1];
            for (int i = 0; i < n; ++i)
            {
                const double v = x[c][i] - a1 * w1 - a2 * w2;
                x[c][i] = b0 * v + b1 * w1 + b2 * w2;
                w2 = w1;
                w1 = v;
            }
            w[c][0] = w1;
            w[c][1] = w2;
        }
    });
}

void setUp(eqBand& band, int frequency, bool dynamic)
{
    band.setType(eqBand::kBellType);
    band.setFrequency(frequency);
    band.setQ(1.0);
    band.setGain(6.0);
    band.setDynamic(dynamic);
    band.setEnabled(true);
}

// Argument: dynamic mode (0 / 1).
void BM_Band(benchmark::State& state)
{
    std::srand(1);
    const bool dynamic = state.range(0) != 0;
    EqBandChain chain(1);
    chain.setSampleRate(kRate);
    eqBand& band = *chain.getBand(0);
    setUp(band, 1000, dynamic);
    runBlocks(state, [&](double** x, int n) { band.process(x, n); });
    state.SetLabel(dynamic ? "bell, dynamic" : "bell, static");
}

// Argument: dynamic mode (0 / 1).
void BM_Chain(benchmark::State& state)
{
    std::srand(1);
    const bool dynamic = state.range(0) != 0;
    EqBandChain chain(kChainLength);
    chain.setSampleRate(kRate);
    for (int i = 0; i < kChainLength; ++i)
        setUp(*chain.getBand(i), 60 << i, dynamic);
    runBlocks(state, [&](double** x, int n) { chain.process(x, n); });
    state.SetLabel(dynamic ? "eight bells, dynamic" : "eight bells, static");
}
} // namespace

BENCHMARK(BM_DirectFormIIBiquad);
BENCHMARK(BM_Band)->ArgName("dynamic")->Arg(0)->Arg(1);
BENCHMARK(BM_Chain)->ArgName("dynamic")->Arg(0)->Arg(1);
