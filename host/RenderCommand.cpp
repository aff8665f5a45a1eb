/*
 * Renders an audio file, or the built-in demo loop, through the plug-in to an output file and
 * prints a summary. runRenderCommand parses options, opens the source, creates the plug-in and
 * sets its channel counts and rate. setUpPlugin then restores state, preset and parameters. Both
 * outputs are opened, and render streams the source chunk by chunk through the plug-in into a
 * background writer while ChannelLevel gathers input and output levels. Only after that is the
 * state saved and both outputs committed, followed by a clipping warning and the report.
 */
#include "host/RenderCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

#include "framework/plugin/ByteChunk.h"
#include "framework/plugin/PluginFactory.h"
#include "host/AudioFile.h"
#include "host/AudioFileReader.h"
#include "host/AudioFileWriter.h"
#include "host/BackgroundWriter.h"
#include "host/BinaryFile.h"
#include "host/ChannelLevel.h"
#include "host/DemoLoop.h"
#include "host/OutputTarget.h"
#include "host/ParamAssignment.h"
#include "host/TemporaryFiles.h"
#include "host/WavDataLength.h"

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
    std::optional<std::string> input; // none: the demo loop
    std::string output;
    std::string preset;
    std::vector<std::string> sets;
    double tempo = 0.0;
    int block = kDefaultBlock;
    fw::PluginFormat format = fw::PluginFormat::Vst3;
    std::optional<std::string> loadState;
    std::optional<std::string> saveState;
    bool help = false;
};

const char* const kUsage =
    "usage: tolves-host render [INPUT] OUTPUT [--preset NAME] [--set NAME=VALUE ...] [--tempo BPM]\n"
    "                          [--block N] [--format vst3|aax] [--load-state FILE] [--save-state FILE]\n"
    "  With INPUT, renders it to OUTPUT, replacing OUTPUT. Without, renders the demo drum loop to\n"
    "  OUTPUT, which must not exist yet: the demo never replaces a file.\n";

// Prints one prefixed line on standard error and returns code, so callers can return fail(...)
// directly.
int fail(int code, const std::string& message)
{
    std::fprintf(stderr, "tolves-host: %s\n", message.c_str());
    return code;
}

// Accepts only text that is a number as a whole, with nothing after it: "120" passes, while
// "120bpm" and "" fail.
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
        if (arg == "--help" || arg == "-h")
        {
            options.help = true;
            return options;
        }
        // Anything not starting with "--" is a file name, including a single-dash word other than
        // -h.
        if (arg.rfind("--", 0) != 0)
        {
            positional.push_back(arg);
            continue;
        }
        // Every remaining option takes the next argument as its value, even one that starts with
        // "--".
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
            // The negated test also rejects a parsed NaN, which fails every comparison.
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
        else if (arg == "--load-state" || arg == "--save-state")
        {
            if (value.empty())
            {
                error = arg + " needs a file name, not an empty one";
                return std::nullopt;
            }
            (arg == "--load-state" ? options.loadState : options.saveState) = value;
        }
        else
        {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    // One name is the output and renders the demo; two are INPUT then OUTPUT.
    if (positional.empty() || positional.size() > 2)
    {
        error = "render takes [INPUT] OUTPUT";
        return std::nullopt;
    }
    // Empty names are refused before any file is looked at.
    if (std::find(positional.begin(), positional.end(), std::string()) != positional.end())
    {
        error = "render takes [INPUT] OUTPUT, and neither may be an empty name";
        return std::nullopt;
    }
    options.output = positional.back();
    if (positional.size() == 2)
        options.input = positional.front();
    return options;
}

std::string dbfs(double amplitude)
{
    // Zero or negative amplitude has no logarithm; the text is padded to the same seven characters
    // as the numbers, so the columns stay aligned.
    if (amplitude <= 0.0)
        return "   -inf";
    char text[32];
    // 20 log10 of the amplitude: 0.5 gives -6.0 and 1.0 gives 0.0.
    std::snprintf(text, sizeof text, "%7.1f", 20.0 * std::log10(amplitude));
    return text;
}

const char* channelName(std::size_t channel, std::size_t channels)
{
    static const char* const kStereoNames[] = {"L", "R"};
    // One channel is M; otherwise channel 0 is L and channel 1 is R.
    return channels == 1 ? "M" : kStereoNames[channel];
}

void printLevels(const char* what, const std::vector<ChannelLevel>& levels)
{
    for (std::size_t c = 0; c < levels.size(); ++c)
    {
        const ChannelLevel& level = levels[c];
        std::printf("  %-6s %s  peak %s dBFS   rms %s dBFS   crest ", what, channelName(c, levels.size()),
                    dbfs(level.peak()).c_str(), dbfs(level.rms()).c_str());
        // Crest is printed only when there is an RMS to divide by.
        if (level.rms() > 0.0)
            std::printf("%5.1f dB", level.crestFactorDb());
        else
            std::printf("    -");
        if (level.nonFinite() > 0)
            std::printf("   %zu non-finite samples", level.nonFinite());
        std::printf("\n");
    }
}

// One line on standard error: "what: L 12, R 0" for the channels' counts.
void warnWithCounts(const std::string& what, const std::vector<ChannelLevel>& levels,
                    std::size_t (ChannelLevel::*count)() const noexcept)
{
    // count picks which per-channel number is listed, through a pointer to a ChannelLevel member.
    std::string line = "tolves-host: warning: " + what + ":";
    for (std::size_t c = 0; c < levels.size(); ++c)
        line += std::string(c == 0 ? " " : ", ") + channelName(c, levels.size()) + " " +
                std::to_string((levels[c].*count)());
    std::fprintf(stderr, "%s\n", line.c_str());
}

class ProgressBar
{
public:
    explicit ProgressBar(bool shown) : mShown(shown) {}
    ~ProgressBar()
    {
        // Erases the bar's line only if one was drawn, so the report starts on a clean line.
        if (mShown && mLastPercent >= 0)
            std::fputs("\r\033[K", stderr);
    }
    void update(std::size_t done, std::size_t total)
    {
        // total 0 would divide by zero below.
        if (!mShown || total == 0)
            return;
        const int percent = static_cast<int>(100 * done / total);
        // Redraws only when the whole percentage changes, not on every block.
        if (percent == mLastPercent)
            return;
        mLastPercent = percent;
        constexpr int kWidth = 40;
        // 50% fills 20 of the 40 cells: the precision takes 20 '#' from the 40-character string,
        // and the width pads the other 20 with spaces.
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                     kWidth - filled, "", percent);
        std::fflush(stderr);
    }

private:
    bool mShown;
    int mLastPercent = -1;
};

// The input of a render: a file read as the render goes, or the demo loop in memory.
class RenderSource
{
public:
    bool open(const std::optional<std::string>& path, std::string& error)
    {
        if (path)
            return mFile.open(*path, AudioFile::kMaxChannels, error);
        mDemo = DemoLoop::render();
        return true;
    }

    // An open demo always has two channels, so an empty demo buffer means the source is a file.
    bool fromFile() const { return mDemo.channels.empty(); }
    double sampleRate() const { return fromFile() ? mFile.sampleRate() : mDemo.sampleRate; }
    int channels() const { return fromFile() ? mFile.channels() : static_cast<int>(mDemo.channels.size()); }
    int format() const { return fromFile() ? mFile.format() : mDemo.format; }
    std::size_t frames() const
    {
        // A negative frame count from the reader counts as 0.
        return fromFile() ? static_cast<std::size_t>(std::max(mFile.frames(), 0LL)) : mDemo.frames();
    }

    int read(double* const* channels, int n, std::string& error)
    {
        if (fromFile())
            return mFile.read(channels, n, error);
        // Copies at most what is left; at the end of the demo this returns 0, which render takes
        // as the end of input.
        const auto got = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), mDemo.frames() - mPosition));
        for (std::size_t c = 0; c < mDemo.channels.size(); ++c)
            std::copy_n(mDemo.channels[c].begin() + static_cast<std::ptrdiff_t>(mPosition), got, channels[c]);
        mPosition += static_cast<std::size_t>(got);
        return got;
    }

private:
    AudioFileReader mFile;
    AudioBuffer mDemo;
    std::size_t mPosition = 0;
};

// State, preset and parameter settings, in that order; 0 or the exit code of a failure.
int setUpPlugin(fw::PluginBase& plugin, const RenderOptions& options, std::vector<ParamAssignment>& assignments)
{
    std::string error;
    if (options.loadState)
    {
        std::string bytes;
        if (!BinaryFile::read(*options.loadState, bytes, error))
            return fail(kExitFailure, error);
        fw::ByteChunk state;
        state.append(bytes);
        // The plug-in's restore does not say whether it could read the state; when it could
        // not, the framework keeps the state of the moment in a preset slot of its own, and
        // that is how the host tells.
        const auto usedSlots = [&plugin] {
            int used = 0;
            for (int slot = 0; slot < plugin.presetSlotCount(); ++slot)
                used += plugin.presetSlot(slot).used ? 1 : 0;
            return used;
        };
        const int usedBefore = usedSlots();
        if (!plugin.hostLoadState(state) || usedSlots() != usedBefore)
            return fail(kExitFailure, "'" + *options.loadState + "' is not a state this plug-in can read (cut short or corrupt)");
    }
    // Each step can override the one before: a preset replaces loaded state, and --set values
    // override both.
    if (!options.preset.empty() && !plugin.loadPresetNamed(options.preset))
        return fail(kExitFailure, "unknown preset '" + options.preset + "' (tolves-host presets lists them)");

    for (const std::string& text : options.sets)
    {
        ParamAssignment assignment;
        // A bad --set is a usage error (exit 2), while an unreadable state or unknown preset fails
        // with 1.
        if (!ParamAssignment::parse(text, plugin, assignment, error))
            return fail(kExitUsage, error);
        assignments.push_back(assignment);
        const fw::Param& param = plugin.param(assignment.index);
        // Values are given in the parameter's unit and handed to the plug-in normalised.
        plugin.hostSetParameter(assignment.index, param.toNormalized(assignment.value));
    }
    return 0;
}

struct RenderResult
{
    std::vector<ChannelLevel> in, out;
    // Both start at 0, so a render that only cuts reports a largest boost of 0, and one that only
    // boosts reports a largest cut of 0.
    float largestBoost = 0.0f, largestCut = 0.0f;
    double processingSeconds = 0.0;
};

// Frames read, processed and written at a time: a whole number of blocks, so the
// plug-in sees the blocks it would see with the whole file in memory.
std::size_t chunkFrames(int block)
{
    const auto b = static_cast<std::size_t>(block);
    // At least one block, otherwise the largest whole number of blocks that fits in
    // AudioFile::kChunkFrames; a block larger than kChunkFrames gives chunks of exactly one block.
    return std::max<std::size_t>(1, AudioFile::kChunkFrames / b) * b;
}

// The chunk's blocks from input into output through the plug-in; returns the seconds it took.
double processChunk(fw::PluginBase& plugin, const RenderOptions& options, const double* const* input,
                    double* const* output, std::size_t nChannels, int frames, RenderResult& result,
                    const std::function<void(int)>& progress)
{
    std::vector<const double*> in(nChannels);
    std::vector<double*> out(nChannels);
    const auto started = std::chrono::steady_clock::now();
    for (int pos = 0; pos < frames; pos += options.block)
    {
        // Only the last block of a chunk can be short, and only at the end of the input, since
        // chunks are whole blocks.
        const int n = std::min(frames - pos, options.block);
        for (std::size_t c = 0; c < nChannels; ++c)
        {
            in[c] = input[c] + pos;
            out[c] = output[c] + pos;
        }
        plugin.hostProcessBlock(in.data(), out.data(), n, options.tempo);
        // The meter is read after every block, so the extremes cover each block's value.
        const float meter = plugin.gainChangeMeterDb();
        result.largestBoost = std::max(result.largestBoost, meter);
        result.largestCut = std::min(result.largestCut, meter);
        // Passes the frames done within this chunk; the caller adds the frames of earlier chunks.
        progress(pos + n);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Streams the source through the plug-in into the writer, chunk by chunk, in blocks of
// options.block: a chunk is small enough to stay in the processor's cache from reading to
// processing, and is written on a thread of its own while the next one is processed.
// False with error set when reading or writing fails.
bool render(RenderSource& source, fw::PluginBase& plugin, const RenderOptions& options, AudioFileWriter& writer,
            RenderResult& result, std::string& error)
{
    const auto nChannels = static_cast<std::size_t>(source.channels());
    const std::size_t frames = chunkFrames(options.block);
    std::vector<std::vector<double>> inputs(nChannels, std::vector<double>(frames));
    std::vector<double*> input;
    for (std::vector<double>& channel : inputs)
        input.push_back(channel.data());
    result.in.assign(nChannels, {});
    result.out.assign(nChannels, {});
    // The bar is drawn only on a terminal and only for inputs longer than kProgressMinSeconds: 60
    // s at 44100 Hz, 2646000 frames, gets one.
    ProgressBar progress(::isatty(STDERR_FILENO) != 0 &&
                         static_cast<double>(source.frames()) / source.sampleRate() > kProgressMinSeconds);
    // The background writer hands out the output buffers: each chunk is processed into the buffer
    // it gives, then submitted back.
    BackgroundWriter background(writer, nChannels, frames);
    for (std::size_t done = 0;;)
    {
        const int got = source.read(input.data(), static_cast<int>(frames), error);
        // A negative count is a read error with error already set; 0 is the end, and the writer is
        // finished only then.
        if (got <= 0)
            return got == 0 && background.finish(error);
        for (std::size_t c = 0; c < nChannels; ++c)
            result.in[c].add(input[c], got);
        double* const* output = background.buffer();
        result.processingSeconds += processChunk(plugin, options, input.data(), output, nChannels, got, result,
                                                 [&](int n) { progress.update(done + static_cast<std::size_t>(n), source.frames()); });
        // The summary counts what the file holds.
        if (AudioFile::floatFormat(source.format()))
            for (std::size_t c = 0; c < nChannels; ++c)
                std::transform(output[c], output[c] + got, output[c],
                               [](double x) { return static_cast<double>(AudioFile::storedFloat(x)); });
        // Output levels are measured after the float rounding above, on the same samples the
        // writer receives.
        for (std::size_t c = 0; c < nChannels; ++c)
            result.out[c].add(output[c], got);
        // Submitted last; the next chunk is read and processed while this one is written.
        if (!background.submit(got, error))
            return false;
        done += static_cast<std::size_t>(got);
    }
}

void printReport(const fw::PluginBase& plugin, const RenderOptions& options, const RenderSource& source,
                 const std::vector<ParamAssignment>& assignments, const RenderResult& result, std::size_t frames)
{
    // The duration comes from the frames actually rendered over the rate, not from a header's
    // count.
    const double duration = static_cast<double>(frames) / source.sampleRate();
    std::printf("%s %s, %g Hz, %s, block %d\n", plugin.config().pluginName.c_str(),
                options.format == fw::PluginFormat::Aax ? "(AAX)" : "(VST3)", source.sampleRate(),
                source.channels() == 1 ? "mono" : "stereo", options.block);
    std::printf("  input  %s (%.2f s)\n", options.input ? options.input->c_str() : "demo drum loop", duration);
    std::printf("  preset %s\n", options.preset.empty() ? "(start-up preset)" : options.preset.c_str());
    for (const ParamAssignment& a : assignments)
    {
        const fw::Param& param = plugin.param(a.index);
        // Shows each set parameter's value as the plug-in reports it after the render.
        std::printf("  set    %s = %s%s%s\n", param.name().c_str(), param.displayText().c_str(),
                    param.label().empty() ? "" : " ", param.label().c_str());
    }
    printLevels("in", result.in);
    printLevels("out", result.out);
    std::printf("  largest boost %+.1f dB, largest cut %+.1f dB\n", result.largestBoost, result.largestCut);
    if (result.processingSeconds > 0.0)
        std::printf("  speed  %.0fx real time\n", duration / result.processingSeconds);
    std::printf("  output %s\n", options.output.c_str());
}
} // namespace

int runRenderCommand(const std::vector<std::string>& args)
{
    std::string error;
    const auto parsed = parseOptions(args, error);
    if (!parsed)
        return fail(kExitUsage, error);
    const RenderOptions& options = *parsed;
    if (options.help)
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Forgetting the output name must not turn the input into the demo's output.
    if (struct stat info{}; !options.input && ::lstat(options.output.c_str(), &info) == 0)
        return fail(kExitFailure, "'" + options.output +
                                      "' exists, and the demo never replaces a file; to render a file: "
                                      "tolves-host render INPUT OUTPUT");
    // Set up before OutputTarget creates any temporary file.
    TemporaryFiles::removeOnSignals();

    RenderSource source;
    if (!source.open(options.input, error))
        return fail(kExitFailure, error);
    // Only an input file is checked; a header that declares more frames than the file holds gets a
    // warning, and the frames present are rendered.
    if (const auto data = options.input ? WavDataLength::read(*options.input) : std::nullopt; data && data->cutShort())
        std::fprintf(stderr,
                     "tolves-host: warning: '%s' is cut short: its header gives %llu frames of audio, it holds %llu; "
                     "rendering those\n",
                     options.input->c_str(), static_cast<unsigned long long>(data->declaredFrames),
                     static_cast<unsigned long long>(data->presentFrames));
    // Guards the divisions by the rate in the progress test and the report.
    if (source.sampleRate() < 1.0)
        return fail(kExitFailure, "the input has no usable sample rate");

    fw::InstanceInfo info;
    info.format = options.format;
    const auto plugin = fw::makePlugin(info);
    plugin->hostIdentify();
    const int nChannels = source.channels();
    // Channel counts and rate are set before state, preset and parameters are applied.
    if (!plugin->hostSetChannelCounts(nChannels, nChannels) || !plugin->hostReset(source.sampleRate(), options.block))
        return fail(kExitFailure, "the plug-in refused the input's layout or rate");
    std::vector<ParamAssignment> assignments;
    if (const int code = setUpPlugin(*plugin, options, assignments); code != 0)
        return code;

    // Both outputs are opened before the render and put in place together after it, so a
    // run that fails changes neither.
    AudioFileWriter writer;
    // The output keeps the source's rate, channel count and sample format.
    if (!writer.open(options.output, source.sampleRate(), nChannels, source.format(), error))
        return fail(kExitFailure, error);
    OutputTarget state;
    if (options.saveState && !state.open(*options.saveState, error))
        return fail(kExitFailure, error);
    RenderResult result;
    // render finishes the background writer, then writer.finish completes the file while it is
    // still uncommitted.
    if (!render(source, *plugin, options, writer, result, error) || !writer.finish(error))
        return fail(kExitFailure, error);
    // Frames rendered, counted from the first channel's input samples; every channel is given the
    // same count per chunk.
    const std::size_t frames = result.in.empty() ? 0 : result.in[0].samples();
    // A host hands queued parameter changes over in a block of no frames when no audio
    // runs, so the summary and the state hold them even for an empty input.
    if (frames == 0)
        plugin->hostProcessBlock(nullptr, nullptr, 0, options.tempo);
    if (options.saveState)
    {
        fw::ByteChunk chunk;
        // The state is taken after the render, so it holds the parameters as the render left them.
        plugin->hostSaveState(chunk);
        if (!state.write(chunk.data(), chunk.size(), error))
            return fail(kExitFailure, error);
    }
    // The audio output is put in place first, then the state.
    if (!writer.commit(error) || (options.saveState && !state.commit(error)))
        return fail(kExitFailure, error);
    // Float formats store values beyond full scale, so clipping is reported for integer formats
    // only.
    if (AudioFile::integerFormat(source.format()))
    {
        std::size_t clipped = 0;
        for (const ChannelLevel& level : result.out)
            clipped += level.beyondFullScale();
        // One line gives the total in its text, followed by each channel's count.
        if (clipped > 0)
            warnWithCounts(std::to_string(clipped) + " samples beyond full scale were clipped in '" + options.output + "'",
                           result.out, &ChannelLevel::beyondFullScale);
    }
    printReport(*plugin, options, source, assignments, result, frames);
    return 0;
}
