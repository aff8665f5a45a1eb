#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "framework/plugin/PluginFactory.h"
#include "host/AudioFile.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace
{
struct HostRun
{
    int exitCode;
    std::string out, err;
};

class HostCommandTest : public ::testing::Test
{
protected:
    TempFolder folder;
    ScopedEnv settingsEnv{"TOLVES_SETTINGS_DIR", folder / "settings"};

    HostRun run(const std::string& arguments)
    {
        const std::string out = folder / "stdout.txt", err = folder / "stderr.txt";
        const std::string command = std::string(TOLVES_HOST_PATH) + " " + arguments + " >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, files::read(out).value_or(""),
                files::read(err).value_or("")};
    }

    // A stereo test signal: decaying bursts, so the detector has transients to shape.
    std::string writeInput(const std::string& name, int format, int channels = 2, double rate = 48000.0,
                           std::size_t frames = 24000)
    {
        AudioBuffer audio;
        audio.sampleRate = rate;
        audio.format = format;
        audio.channels.assign(static_cast<std::size_t>(channels), std::vector<double>(frames, 0.0));
        for (std::size_t c = 0; c < audio.channels.size(); ++c)
            for (std::size_t i = 0; i < frames; ++i)
            {
                const double t = static_cast<double>(i % 6000) / rate;
                audio.channels[c][i] = 0.6 * std::exp(-t * 40.0) * std::sin(2.0 * M_PI * (110.0 + 50.0 * c) * t);
            }
        std::string error;
        const std::string path = folder / name;
        EXPECT_TRUE(AudioFile::write(path, audio, error)) << error;
        return path;
    }

    bool onlyExpectedFilesIn(const std::vector<std::string>& allowed)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        {
            const std::string name = entry.path().filename().string();
            if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            {
                ADD_FAILURE() << "unexpected file " << name;
                return false;
            }
        }
        return true;
    }
};
} // namespace

TEST_F(HostCommandTest, RenderEqualsThePluginDrivenDirectly)
{
    // Long enough to be read, processed and written in several chunks.
    const std::string input = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000.0, 3 * AudioFile::kChunkFrames);
    const HostRun r = run("render " + input + " " + (folder / "out.wav") +
                      " --set Tolve=60 --set 'Detector Mode=Punchy' --set Mix=80 --block 300 --tempo 128");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Tolve = 60.0 %"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("real time"), std::string::npos);

    AudioBuffer rendered, source;
    std::string error;
    ASSERT_TRUE(AudioFile::read(folder / "out.wav", rendered, error)) << error;
    ASSERT_TRUE(AudioFile::read(input, source, error)) << error;
    EXPECT_EQ(rendered.format, source.format);
    EXPECT_EQ(rendered.sampleRate, 48000.0);
    ASSERT_EQ(rendered.frames(), source.frames());

    // The same run, by hand.
    const auto plugin = fw::makePlugin({});
    plugin->hostIdentify();
    ASSERT_TRUE(plugin->hostSetChannelCounts(2, 2));
    ASSERT_TRUE(plugin->hostReset(48000.0, 300));
    plugin->hostSetParameter(0, plugin->param(0).toNormalized(60.0));
    plugin->hostSetParameter(17, plugin->param(17).toNormalized(1.0));
    plugin->hostSetParameter(1, plugin->param(1).toNormalized(80.0));
    AudioBuffer expected = source;
    for (std::size_t pos = 0; pos < source.frames(); pos += 300)
    {
        const int n = static_cast<int>(std::min<std::size_t>(300, source.frames() - pos));
        const double* in[2] = {source.channels[0].data() + pos, source.channels[1].data() + pos};
        double* out[2] = {expected.channels[0].data() + pos, expected.channels[1].data() + pos};
        plugin->hostProcessBlock(in, out, n, 128.0);
    }
    double largestDifference = 0.0, peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < source.frames(); ++i)
        {
            // The file holds 32-bit floats.
            const double want = static_cast<float>(expected.channels[static_cast<std::size_t>(c)][i]);
            largestDifference = std::max(largestDifference, std::abs(rendered.channels[static_cast<std::size_t>(c)][i] - want));
            peak = std::max(peak, std::abs(want));
        }
    EXPECT_EQ(largestDifference, 0.0);
    EXPECT_GT(peak, 0.1);
}

TEST_F(HostCommandTest, MonoSixteenBitStaysMonoSixteenBitAndStateRoundTrips)
{
    const std::string input = writeInput("mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100.0);
    const HostRun first = run("render " + input + " " + (folder / "a.wav") + " --preset 'Drum Punch' --set Mix=70 --save-state " +
                          (folder / "state.bin") + " --format aax");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const HostRun second = run("render " + input + " " + (folder / "b.wav") + " --load-state " + (folder / "state.bin") +
                           " --format aax");
    ASSERT_EQ(second.exitCode, 0) << second.err;

    AudioBuffer a, b;
    std::string error;
    ASSERT_TRUE(AudioFile::read(folder / "a.wav", a, error));
    ASSERT_TRUE(AudioFile::read(folder / "b.wav", b, error));
    EXPECT_EQ(a.channels.size(), 1u);
    EXPECT_EQ(a.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(a.channels, b.channels) << "the restored state renders the same";
}

TEST_F(HostCommandTest, DemoRendersWithoutAnInputFile)
{
    const HostRun r = run("render " + (folder / "demo.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    AudioBuffer demo;
    std::string error;
    ASSERT_TRUE(AudioFile::read(folder / "demo.wav", demo, error));
    EXPECT_EQ(demo.channels.size(), 2u);
    EXPECT_EQ(demo.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_GT(demo.frames(), 44100u);
}

TEST_F(HostCommandTest, BadInputGetsOneClearLineAndNoOutput)
{
    const std::string good = writeInput("good.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string threeChannels = writeInput("three.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3);
    files::write(folder / "text.wav", "this is not audio");
    const std::string out = folder / "out.wav";
    const struct
    {
        const char* what;
        std::string args;
        const char* mentions;
    } cases[] = {
        {"missing file", "render " + (folder / "none.wav") + " " + out, "cannot read"},
        {"not audio", "render " + (folder / "text.wav") + " " + out, "cannot read"},
        {"three channels", "render " + threeChannels + " " + out, "3 channels"},
        {"unknown preset", "render " + good + " " + out + " --preset 'No Such'", "unknown preset"},
        {"unknown parameter", "render " + good + " " + out + " --set Wobble=3", "unknown parameter"},
        {"not a number", "render " + good + " " + out + " --set Mix=lots", "not a value of Mix"},
        {"out of range", "render " + good + " " + out + " --set Mix=150", "from 0.0 to 100.0"},
        {"bad option", "render " + good + " " + out + " --louder yes", "unknown option"},
        {"bad block", "render " + good + " " + out + " --block 0", "--block"},
        {"bad format", "render " + good + " " + out + " --format au", "--format"},
        {"bad tempo", "render " + good + " " + out + " --tempo fast", "--tempo"},
        {"missing value", "render " + good + " " + out + " --preset", "needs a value"},
        {"no output", "render", "[INPUT] OUTPUT"},
        {"unwritable output", "render " + good + " " + (folder / "no/such/dir/out.wav"), "cannot write"},
        {"unknown command", "mix " + good, "unknown command"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const HostRun r = run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("tolves-host: "), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    onlyExpectedFilesIn({"good.wav", "three.wav", "text.wav", "stdout.txt", "stderr.txt", "settings"});
}

TEST_F(HostCommandTest, ListsParametersAndPresets)
{
    const HostRun params = run("params");
    ASSERT_EQ(params.exitCode, 0);
    EXPECT_NE(params.out.find("Focus LPF Freq"), std::string::npos);
    EXPECT_NE(params.out.find("Sync to BPM | Auto Time"), std::string::npos);

    const HostRun presets = run("presets");
    ASSERT_EQ(presets.exitCode, 0);
    EXPECT_NE(presets.out.find("factory presets:\n  Init\n"), std::string::npos) << presets.out;
    EXPECT_NE(presets.out.find("user presets:\n  (none)"), std::string::npos) << presets.out;
}

namespace
{
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }
} // namespace

TEST_F(HostCommandTest, AStateThePluginCannotReadIsAnErrorAndNothingIsWritten)
{
    const HostRun save = run("render " + (folder / "first.wav") + " --save-state " + (folder / "state.bin"));
    ASSERT_EQ(save.exitCode, 0) << save.err;
    const std::string valid = files::read(folder / "state.bin").value_or("");
    ASSERT_GT(valid.size(), 100u);
    std::filesystem::remove(folder / "first.wav");

    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", valid.substr(0, 100)},
        {"a length with no document", std::string("\x10\x00\x00\x00", 4)},
        {"four zero bytes", std::string(4, '\0')},
        {"a value of the wrong type", std::string("\x2a\x00\x00\x00", 4) + R"({"params":[{"name":"Mix","value":"x"}]})"},
        {"fewer than four bytes", std::string("\x10\x00", 2)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        files::write(folder / "bad.bin", c.bytes);
        const HostRun r = run("render " + (folder / "out.wav") + " --load-state " + (folder / "bad.bin"));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.err.find("tolves-host: '" + (folder / "bad.bin") + "'"), 0u) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(std::filesystem::exists(folder / "out.wav"));
    }
    onlyExpectedFilesIn({"state.bin", "bad.bin", "stdout.txt", "stderr.txt", "settings"});
}

TEST_F(HostCommandTest, AnInputCutShortIsRenderedWithAWarningOfBothLengths)
{
    // 16-bit files hold the data chunk right after the format; float ones have a chunk
    // of peaks between them.
    for (const auto& [format, frameBytes] : {std::pair{SF_FORMAT_WAV | SF_FORMAT_PCM_16, std::size_t{4}},
                                             std::pair{SF_FORMAT_WAV | SF_FORMAT_FLOAT, std::size_t{8}}})
    {
        SCOPED_TRACE(format);
        const std::string input = writeInput("in.wav", format, 2, 48000.0, 10000);
        const std::string whole = files::read(input).value_or("");
        constexpr std::size_t kMissingFrames = 1000;
        files::write(input, whole.substr(0, whole.size() - kMissingFrames * frameBytes - 1));

        const HostRun r = run("render " + input + " " + (folder / "out.wav"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.find("tolves-host: warning: '" + input + "'"), 0u) << r.err;
        EXPECT_NE(r.err.find("header gives 10000 frames"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("it holds 8999;"), std::string::npos) << r.err;
        AudioBuffer out;
        std::string error;
        ASSERT_TRUE(AudioFile::read(folder / "out.wav", out, error)) << error;
        EXPECT_EQ(out.frames(), 8999u);

        // The whole file renders without a word.
        files::write(input, whole);
        const HostRun quiet = run("render " + input + " " + (folder / "out.wav"));
        ASSERT_EQ(quiet.exitCode, 0);
        EXPECT_EQ(quiet.err, "");
    }
}

// Samples beyond full scale in an integer output: counted per channel against a plain count
// of the plug-in's own output, in one line; the file holds them clipped, as before.
TEST_F(HostCommandTest, ClippingInAnIntegerFormatIsCountedPerChannel)
{
    const std::string input = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000.0, 12000);
    const std::string settings = " --set 'Output Gain=6' --set 'Auto Output=Off' --set Tolve=40";
    const HostRun r = run("render " + input + " " + (folder / "out.wav") + settings);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    AudioBuffer source;
    std::string error;
    ASSERT_TRUE(AudioFile::read(input, source, error)) << error;
    const auto plugin = fw::makePlugin({});
    plugin->hostIdentify();
    ASSERT_TRUE(plugin->hostSetChannelCounts(2, 2));
    ASSERT_TRUE(plugin->hostReset(48000.0, 512));
    for (const auto& [name, value] : {std::pair{"Output Gain", 6.0}, {"Auto Output", 0.0}, {"Tolve", 40.0}})
        for (int index = 0; index < plugin->paramCount(); ++index)
            if (plugin->param(index).name() == name)
                plugin->hostSetParameter(index, plugin->param(index).toNormalized(value));
    AudioBuffer processed = source;
    for (std::size_t pos = 0; pos < source.frames(); pos += 512)
    {
        const int n = static_cast<int>(std::min<std::size_t>(512, source.frames() - pos));
        const double* in[2] = {source.channels[0].data() + pos, source.channels[1].data() + pos};
        double* out[2] = {processed.channels[0].data() + pos, processed.channels[1].data() + pos};
        plugin->hostProcessBlock(in, out, n);
    }
    std::size_t clipped[2] = {0, 0};
    for (std::size_t c = 0; c < 2; ++c)
        for (const double x : processed.channels[c])
            clipped[c] += std::abs(x) > 1.0 ? 1 : 0;
    ASSERT_GT(clipped[0], 100u);
    ASSERT_GT(clipped[1], 100u);
    ASSERT_NE(clipped[0], clipped[1]);

    const std::string counts =
        "L " + std::to_string(clipped[0]) + ", R " + std::to_string(clipped[1]) + "\n";
    EXPECT_NE(r.err.find(std::to_string(clipped[0] + clipped[1]) + " samples"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.size() - counts.size(), r.err.rfind(counts)) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    AudioBuffer rendered;
    ASSERT_TRUE(AudioFile::read(folder / "out.wav", rendered, error)) << error;
    for (const auto& channel : rendered.channels)
        EXPECT_LE(*std::max_element(channel.begin(), channel.end()), 1.0);

    // A float output keeps them, and says nothing.
    const std::string floatInput = writeInput("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000.0, 12000);
    const HostRun f = run("render " + floatInput + " " + (folder / "float-out.wav") + settings);
    ASSERT_EQ(f.exitCode, 0);
    EXPECT_EQ(f.err, "");
}

// Non-finite input samples are counted and named in the summary; the plug-in's output stays
// finite, so its levels are numbers.
TEST_F(HostCommandTest, TheSummaryCountsNonFiniteSamples)
{
    AudioBuffer audio;
    audio.sampleRate = 48000.0;
    audio.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    audio.channels.assign(2, std::vector<double>(9000, 0.25));
    audio.channels[0][100] = std::nan("");
    audio.channels[0][5000] = HUGE_VAL;
    audio.channels[0][5001] = -HUGE_VAL;
    std::string error;
    ASSERT_TRUE(AudioFile::write(folder / "in.wav", audio, error)) << error;

    const HostRun r = run("render " + (folder / "in.wav") + " " + (folder / "out.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.out.substr(start, end - start));
    const auto line = [&](const std::string& prefix) {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0)
                return l;
        return std::string();
    };
    EXPECT_NE(line("  in     L").find("  3 non-finite samples"), std::string::npos) << r.out;
    EXPECT_NE(line("  in     L").find("rms   -12.0 dBFS"), std::string::npos) << r.out;
    EXPECT_EQ(line("  in     R").find("non-finite"), std::string::npos) << r.out;
    EXPECT_EQ(line("  out    L").find("non-finite"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
}
