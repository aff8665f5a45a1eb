#include "host/RenderCommand.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "framework/plugin/ByteChunk.h"
#include "framework/plugin/PluginFactory.h"
#include "host/AudioFile.h"
#include "host/BinaryFile.h"
#include "host/DemoLoop.h"
#include "host/ParamAssignment.h"

namespace
{
constexpr int kDefaultBlock = 512;
constexpr int kMaxBlock = 65536;
constexpr double kMaxTempo = 999.0;
constexpr double kProgressMinSeconds = 30.0; // shorter files finish before a bar helps
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct RenderOptions
{
    std::string input; // empty: the demo loop
    std::string output;
    std::string preset;
    std::vector<std::string> sets;
    double tempo = 0.0;
    int block = kDefaultBlock;
    fw::PluginFormat format = fw::PluginFormat::Vst3;
    std::string loadState;
    std::string saveState;
};

int fail(int code, const std::string& message)
{
    std::fprintf(stderr, "tolves-host: %s\n", message.c_str());
    return code;
}

template <typename T>
bool parseWhole(const std::string& text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

std::optional<RenderOptions> parseOptions(const std::vector<std::string>& args, std::string& error)
{
    RenderOptions options;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0)
        {
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size())
        {
            error = arg + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (arg == "--preset")
            options.preset = value;
        else if (arg == "--set")
            options.sets.push_back(value);
        else if (arg == "--tempo")
        {
            if (!parseWhole(value, options.tempo) || !(options.tempo > 0.0 && options.tempo <= kMaxTempo))
            {
                error = "--tempo takes beats per minute above 0, not '" + value + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--block")
        {
            if (!parseWhole(value, options.block) || options.block < 1 || options.block > kMaxBlock)
            {
                error = "--block takes a whole number from 1 to " + std::to_string(kMaxBlock) + ", not '" + value + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--format")
        {
            if (value == "vst3")
                options.format = fw::PluginFormat::Vst3;
            else if (value == "aax")
                options.format = fw::PluginFormat::Aax;
            else
            {
                error = "--format is vst3 or aax, not '" + value + "'";
                return std::nullopt;
            }
        }
        else if (arg == "--load-state")
            options.loadState = value;
        else if (arg == "--save-state")
            options.saveState = value;
        else
        {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    if (positional.empty() || positional.size() > 2)
    {
        error = "render takes [INPUT] OUTPUT";
        return std::nullopt;
    }
    options.output = positional.back();
    if (positional.size() == 2)
        options.input = positional.front();
    return options;
}

struct Level
{
    double peak = 0.0, rms = 0.0;
};

Level levelOf(const std::vector<double>& x)
{
    Level level;
    double sum = 0.0;
    for (const double v : x)
    {
        level.peak = std::max(level.peak, std::abs(v));
        sum += v * v;
    }
    level.rms = x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
    return level;
}

std::string dbfs(double amplitude)
{
    if (amplitude <= 0.0)
        return "   -inf";
    char text[32];
    std::snprintf(text, sizeof text, "%7.1f", 20.0 * std::log10(amplitude));
    return text;
}

void printLevels(const char* what, const AudioBuffer& audio)
{
    static const char* const kChannelNames[] = {"L", "R"};
    for (std::size_t c = 0; c < audio.channels.size(); ++c)
    {
        const Level level = levelOf(audio.channels[c]);
        std::printf("  %-6s %s  peak %s dBFS   rms %s dBFS\n", what,
                    audio.channels.size() == 1 ? "M" : kChannelNames[c], dbfs(level.peak).c_str(),
                    dbfs(level.rms).c_str());
    }
}

class ProgressBar
{
public:
    explicit ProgressBar(bool shown) : mShown(shown) {}
    ~ProgressBar()
    {
        if (mShown && mLastPercent >= 0)
            std::fputs("\r\033[K", stderr);
    }
    void update(std::size_t done, std::size_t total)
    {
        if (!mShown || total == 0)
            return;
        const int percent = static_cast<int>(100 * done / total);
        if (percent == mLastPercent)
            return;
        mLastPercent = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                     kWidth - filled, "", percent);
        std::fflush(stderr);
    }

private:
    bool mShown;
    int mLastPercent = -1;
};
} // namespace

int runRenderCommand(const std::vector<std::string>& args)
{
    std::string error;
    const auto parsed = parseOptions(args, error);
    if (!parsed)
        return fail(kExitUsage, error);
    const RenderOptions& options = *parsed;

    AudioBuffer input;
    if (options.input.empty())
        input = DemoLoop::render();
    else if (!AudioFile::read(options.input, input, error))
        return fail(kExitFailure, error);
    if (input.sampleRate < 1.0)
        return fail(kExitFailure, "the input has no usable sample rate");

    fw::InstanceInfo info;
    info.format = options.format;
    const auto plugin = fw::makePlugin(info);
    plugin->hostIdentify();
    const int nChannels = static_cast<int>(input.channels.size());
    if (!plugin->hostSetChannelCounts(nChannels, nChannels) || !plugin->hostReset(input.sampleRate, options.block))
        return fail(kExitFailure, "the plug-in refused the input's layout or rate");

    if (!options.loadState.empty())
    {
        std::string bytes;
        if (!BinaryFile::read(options.loadState, bytes, error))
            return fail(kExitFailure, error);
        fw::ByteChunk state;
        state.append(bytes);
        if (!plugin->hostLoadState(state))
            return fail(kExitFailure, "'" + options.loadState + "' holds no state of this plug-in");
    }
    if (!options.preset.empty() && !plugin->loadPresetNamed(options.preset))
        return fail(kExitFailure, "unknown preset '" + options.preset + "' (tolves-host presets lists them)");

    std::vector<ParamAssignment> assignments;
    for (const std::string& text : options.sets)
    {
        ParamAssignment assignment;
        if (!ParamAssignment::parse(text, *plugin, assignment, error))
            return fail(kExitUsage, error);
        assignments.push_back(assignment);
        const fw::Param& param = plugin->param(assignment.index);
        plugin->hostSetParameter(assignment.index, param.toNormalized(assignment.value));
    }

    AudioBuffer output = input;
    const std::size_t frames = input.frames();
    std::vector<const double*> in(input.channels.size());
    std::vector<double*> out(output.channels.size());
    float largestBoost = 0.0f, largestCut = 0.0f;
    ProgressBar progress(::isatty(STDERR_FILENO) != 0 &&
                         static_cast<double>(frames) / input.sampleRate > kProgressMinSeconds);

    const auto started = std::chrono::steady_clock::now();
    for (std::size_t pos = 0; pos < frames; pos += static_cast<std::size_t>(options.block))
    {
        const auto n = static_cast<int>(std::min(frames - pos, static_cast<std::size_t>(options.block)));
        for (std::size_t c = 0; c < in.size(); ++c)
        {
            in[c] = input.channels[c].data() + pos;
            out[c] = output.channels[c].data() + pos;
        }
        plugin->hostProcessBlock(in.data(), out.data(), n, options.tempo);
        const float meter = plugin->gainChangeMeterDb();
        largestBoost = std::max(largestBoost, meter);
        largestCut = std::min(largestCut, meter);
        progress.update(pos + static_cast<std::size_t>(n), frames);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (!AudioFile::write(options.output, output, error))
        return fail(kExitFailure, error);
    if (!options.saveState.empty())
    {
        fw::ByteChunk state;
        plugin->hostSaveState(state);
        const std::string bytes(reinterpret_cast<const char*>(state.data()), state.size());
        if (!BinaryFile::write(options.saveState, bytes, error))
            return fail(kExitFailure, error);
    }

    const double duration = static_cast<double>(frames) / input.sampleRate;
    std::printf("%s %s, %g Hz, %s, block %d\n", plugin->config().pluginName.c_str(),
                options.format == fw::PluginFormat::Aax ? "(AAX)" : "(VST3)", input.sampleRate,
                nChannels == 1 ? "mono" : "stereo", options.block);
    std::printf("  input  %s (%.2f s)\n", options.input.empty() ? "demo drum loop" : options.input.c_str(), duration);
    std::printf("  preset %s\n", options.preset.empty() ? "(start-up preset)" : options.preset.c_str());
    for (const ParamAssignment& a : assignments)
    {
        const fw::Param& param = plugin->param(a.index);
        std::printf("  set    %s = %s%s%s\n", param.name().c_str(), param.displayText().c_str(),
                    param.label().empty() ? "" : " ", param.label().c_str());
    }
    printLevels("in", input);
    printLevels("out", output);
    std::printf("  largest boost %+.1f dB, largest cut %+.1f dB\n", largestBoost, largestCut);
    if (seconds > 0.0)
        std::printf("  speed  %.0fx real time\n", duration / seconds);
    std::printf("  output %s\n", options.output.c_str());
    return 0;
}
