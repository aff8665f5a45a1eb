// The host's own share of a render: `tolves-host render` of a 60 s stereo file at
// 48 kHz with "Init", against the plug-in processing the same audio in memory alone.
// What the first costs beyond the second is reading, writing and setting up (the
// process's own start, a few milliseconds, is not in either). Run with
// --benchmark_enable_random_interleaving --benchmark_repetitions=N to measure them
// side by side.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "framework/plugin/PluginFactory.h"
#include "host/AudioFile.h"
#include "host/RenderCommand.h"

namespace
{
constexpr double kRate = 48000.0;
constexpr double kSeconds = 60.0;
constexpr int kBlock = 512;

const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        const auto p = std::filesystem::temp_directory_path() / "tolves-host-bench";
        std::filesystem::create_directories(p / "settings");
        ::setenv("TOLVES_SETTINGS_DIR", (p / "settings").c_str(), 1);
        return p;
    }();
    return path;
}

// Decaying noise bursts over a low tone, as 32-bit float, in memory and on disk.
const AudioBuffer& material()
{
    static const AudioBuffer audio = [] {
        AudioBuffer a;
        a.sampleRate = kRate;
        a.format = AudioFile::floatWavFormat();
        std::mt19937 random(5);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        a.channels.assign(2, std::vector<double>(static_cast<std::size_t>(kRate * kSeconds)));
        for (std::size_t i = 0; i < a.frames(); ++i)
        {
            const double t = static_cast<double>(i % 12000) / kRate;
            for (std::vector<double>& channel : a.channels)
                channel[i] = static_cast<float>(0.3 * std::sin(0.01 * static_cast<double>(i)) +
                                                0.6 * std::exp(-t * 30.0) * noise(random));
        }
        std::string error;
        if (!AudioFile::write(folder() / "in.wav", a, error))
            std::fprintf(stderr, "host_bench: %s\n", error.c_str());
        return a;
    }();
    return audio;
}

// Standard output goes nowhere while the command prints its report.
class MutedStdout
{
public:
    MutedStdout() : mSaved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~MutedStdout()
    {
        std::fflush(stdout);
        ::dup2(mSaved, STDOUT_FILENO);
        ::close(mSaved);
    }

private:
    int mSaved;
};

void BM_RenderCommand(benchmark::State& state)
{
    material();
    const std::vector<std::string> args = {folder() / "in.wav", folder() / "out.wav", "--preset", "Init"};
    for (auto _ : state)
    {
        // The output of the run before goes first: replacing it would add the file system's
        // removal of a 23 MB file (some 10 to 40 ms on ext4) to every run but the first.
        state.PauseTiming();
        std::filesystem::remove(folder() / "out.wav");
        state.ResumeTiming();
        const MutedStdout muted;
        if (runRenderCommand(args) != 0)
            state.SkipWithError("the render failed");
    }
}

void BM_ProcessingAlone(benchmark::State& state)
{
    const AudioBuffer& in = material();
    std::vector<std::vector<double>> out(2, std::vector<double>(in.frames()));
    for (auto _ : state)
    {
        const auto plugin = fw::makePlugin({});
        plugin->hostSetChannelCounts(2, 2);
        plugin->hostReset(kRate, kBlock);
        plugin->loadPresetNamed("Init");
        for (std::size_t pos = 0; pos < in.frames(); pos += kBlock)
        {
            const int n = static_cast<int>(std::min<std::size_t>(kBlock, in.frames() - pos));
            const double* inputs[2] = {in.channels[0].data() + pos, in.channels[1].data() + pos};
            double* outputs[2] = {out[0].data() + pos, out[1].data() + pos};
            plugin->hostProcessBlock(inputs, outputs, n);
        }
        benchmark::DoNotOptimize(out[0].data());
    }
}
} // namespace

BENCHMARK(BM_RenderCommand)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ProcessingAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
