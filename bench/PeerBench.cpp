// Times the whole plug-in the way lilv's lv2bench times an LV2 plug-in, for
// bench/peer-compare.sh: one stereo instance at 48 kHz, blocks of 512 frames of the
// silence that tool feeds, and nothing but the processing loop on the clock.
//
//   peer_bench PRESET [--frames N] [--block N] [--rate HZ] [--level baseline|avx2-fma]
//
// Prints the seconds the loop took.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/dsp/SimdLevel.h"
#include "plugin/TarvelTolvesKJ8.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: peer_bench PRESET [--frames N] [--block N] [--rate HZ] [--level baseline|avx2-fma]\n");
        return 2;
    }
    const std::string preset = argv[1];
    long frames = 480000;
    int block = 512;
    double rate = 48000.0;
    for (int a = 2; a + 1 < argc; a += 2)
    {
        const std::string option = argv[a];
        const std::string value = argv[a + 1];
        if (option == "--frames")
            frames = std::stol(value);
        else if (option == "--block")
            block = std::stoi(value);
        else if (option == "--rate")
            rate = std::stod(value);
        else if (option == "--level" && value == "baseline")
            fw::capSimdLevel(fw::SimdLevel::Baseline);
        else if (option != "--level" || value != "avx2-fma")
        {
            std::fprintf(stderr, "peer_bench: unknown option %s %s\n", option.c_str(), value.c_str());
            return 2;
        }
    }
    if (block <= 0 || frames < block)
    {
        std::fprintf(stderr, "peer_bench: the block must be positive and no longer than the frames\n");
        return 2;
    }

    // The factory presets go to a folder of the benchmark's own, not the user's.
    const auto settings = std::filesystem::temp_directory_path() / "tolves-peer-bench-settings";
    std::filesystem::create_directories(settings);
    ::setenv("TOLVES_SETTINGS_DIR", settings.c_str(), 1);

    auto plugin = std::make_unique<TarvelTolvesKJ8>(fw::InstanceInfo{});
    if (!plugin->hostSetChannelCounts(2, 2) || !plugin->hostReset(rate, block) || !plugin->loadPresetNamed(preset))
    {
        std::fprintf(stderr, "peer_bench: cannot set up the plug-in with preset \"%s\"\n", preset.c_str());
        return 1;
    }
    std::vector<double> inL(static_cast<std::size_t>(block)), inR(inL.size()), outL(inL.size()), outR(inL.size());
    const double* inputs[2] = {inL.data(), inR.data()};
    double* outputs[2] = {outL.data(), outR.data()};

    plugin->hostProcessBlock(inputs, outputs, block); // applies the preset's parameters, off the clock

    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames / block; ++i)
        plugin->hostProcessBlock(inputs, outputs, block);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", elapsed.count());
    return 0;
}
