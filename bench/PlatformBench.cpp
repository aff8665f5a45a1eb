// What the platform additions cost where they run often: a large script to the page on
// macOS (through the script queue once the page is ready) against Windows (straight to the
// view), and the RBJ filter bank's block processing against the bare biquad recursion.
// Run the pairs side by side (--benchmark_repetitions, interleaved by the filter order).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dormant/RbjFilterBank.h"
#include "framework/editor/EditorDelegate.h"
#include "framework/editor/WebView.h"

namespace
{
// The waveform document's size: the largest message sent on every idle tick.
constexpr int kWaveformBytes = 80'000 * 4 / 3;
constexpr int kBlock = 512;

class DiscardingWebView final : public fw::WebView
{
public:
    void evaluateScript(std::string_view script) override { benchmark::DoNotOptimize(script.data()); }
    void loadHtml(std::string_view) override {}
    void loadFile(std::string_view) override {}
};

void BM_LargeScriptToReadyPage(benchmark::State& state)
{
    fw::EditorDelegate delegate(state.range(0) == 0 ? fw::Platform::Windows : fw::Platform::MacOS);
    delegate.setDiagnosticSink({});
    DiscardingWebView view;
    delegate.attachWebView(view);
    delegate.OnWebContentLoaded();
    const std::string data(kWaveformBytes, 'x');
    for (auto _ : state)
        delegate.SendArbitraryMsgFromDelegate(-1, kWaveformBytes, data.data());
    state.SetLabel(state.range(0) == 0 ? "windows" : "macos");
}
BENCHMARK(BM_LargeScriptToReadyPage)->Arg(0)->Arg(1);

std::vector<double> noise(int n)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = dist(rng);
    return x;
}

void BM_RbjFilterBankBlock(benchmark::State& state)
{
    RbjFilterBank bank;
    bank.setType(static_cast<int>(state.range(0)));
    bank.setGain(6.0);
    bank.setEnabled(true);
    std::vector<double> left = noise(kBlock), right = noise(kBlock);
    double* buffers[2] = {left.data(), right.data()};
    for (auto _ : state)
    {
        bank.process(buffers, kBlock);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * 2);
}
BENCHMARK(BM_RbjFilterBankBlock)->Arg(RbjFilterBank::kPeakingEQ)->Arg(RbjFilterBank::kLowPass);

// The same recursion with no lock and no indirection: the floor the bank is measured against.
void BM_BareBiquadBlock(benchmark::State& state)
{
    RBJ::PeakingEQ filters[2];
    for (auto& f : filters)
        f.design(44100.0, 1000.0, 6.0, 0.707);
    std::vector<double> left = noise(kBlock), right = noise(kBlock);
    for (auto _ : state)
    {
        filters[0].process(left.data(), kBlock);
        filters[1].process(right.data(), kBlock);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * 2);
}
BENCHMARK(BM_BareBiquadBlock);
} // namespace
