/*
 * Runs the host program at TOLVES_HOST_PATH as a shell command and checks its exit status, what it
 * prints on stdout and stderr, and the files it writes or leaves untouched. Each test gets a fresh
 * temporary folder from the fixture, with the settings directory pointed inside it through an
 * environment variable, so no user preset from elsewhere shows. Several tests redo a render by
 * hand through makePlugin and the host calls, in the order identify, channel counts, reset,
 * parameters, blocks, and require the host's file to match exactly. Errors are expected as one
 * stderr line beginning with the program name.
 */
#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "framework/plugin/PluginFactory.h"
#include "host/AudioFile.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace
{
struct HostRun
{
    // The child's exit code, or -1 when it did not exit normally, e.g. was killed by a signal.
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
        // Arguments pass through the shell, so single quotes in them keep names with spaces or
        // awkward paths as one argument; both streams go to files in the folder, which is why the
        // folder checks allow stdout.txt and stderr.txt.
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
                // Time restarts every 6000 frames, so each burst starts at 0.6 and decays by
                // exp(-40t): after 0.125 s at 48 kHz it is down to 0.6*exp(-5), about 0.004.
                // Channel c sits at 110 + 50c Hz.
                const double t = static_cast<double>(i % 6000) / rate;
                audio.channels[c][i] = 0.6 * std::exp(-t * 40.0) * std::sin(2.0 * M_PI * (110.0 + 50.0 * c) * t);
            }
        std::string error;
        const std::string path = folder / name;
        // EXPECT rather than ASSERT, since a function returning a value cannot use ASSERT; the
        // path comes back even when writing failed.
        EXPECT_TRUE(AudioFile::write(path, audio, error)) << error;
        return path;
    }

    bool onlyExpectedFilesIn(const std::vector<std::string>& allowed)
    {
        // Any entry not in allowed is reported by name as a test failure, and the scan stops at
        // the first one.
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
    // The run by hand below must repeat every choice given here: block 300, tempo 128 and the
    // three values.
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
    // Indices 0, 17 and 1 are the parameters named Tolve, Detector Mode and Mix on the command
    // line; Punchy is option 1.0 of Detector Mode.
    plugin->hostSetParameter(0, plugin->param(0).toNormalized(60.0));
    plugin->hostSetParameter(17, plugin->param(17).toNormalized(1.0));
    plugin->hostSetParameter(1, plugin->param(1).toNormalized(80.0));
    AudioBuffer expected = source;
    // Blocks of 300 frames as in --block 300; the last block takes whatever is left.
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
    // Guards against both sides being silent, which would make a zero difference meaningless.
    EXPECT_GT(peak, 0.1);
}

TEST_F(HostCommandTest, MonoSixteenBitStaysMonoSixteenBitAndStateRoundTrips)
{
    const std::string input = writeInput("mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100.0);
    // The first run applies a preset and a value and saves the state; the second loads that state
    // and sets nothing, so equal audio shows the state carries both.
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
    // With one path, render makes a demo: the test expects stereo 32-bit float longer than 44100
    // frames.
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
        {"fraction for a choice", "render " + good + " " + out + " --set 'Detector Mode=1.5'", "not a value of Detector Mode"},
        {"fraction for a switch", "render " + good + " " + out + " --set 'Auto Output=0.5'", "not a value of Auto Output"},
        {"bad option", "render " + good + " " + out + " --louder yes", "unknown option"},
        {"bad block", "render " + good + " " + out + " --block 0", "--block"},
        {"bad format", "render " + good + " " + out + " --format au", "--format"},
        {"bad tempo", "render " + good + " " + out + " --tempo fast", "--tempo"},
        {"missing value", "render " + good + " " + out + " --preset", "needs a value"},
        {"no output", "render", "[INPUT] OUTPUT"},
        {"unwritable output", "render " + good + " " + (folder / "no/such/dir/out.wav"), "cannot write"},
        {"unknown command", "mix " + good, "unknown command"},
    };
    // Each case must fail on its own: nonzero exit, stderr starting with the program name and
    // holding the expected words, and no out.wav created.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const HostRun r = run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("tolves-host: "), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Only the inputs, the captured streams and the settings folder may remain, so no failed run
    // left a partial or temporary file under another name.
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
    // User presets read (none) because the settings directory is the test's own empty folder.
    EXPECT_NE(presets.out.find("factory presets:\n  Init\n"), std::string::npos) << presets.out;
    EXPECT_NE(presets.out.find("user presets:\n  (none)"), std::string::npos) << presets.out;
}

namespace
{
// Counts newline characters, so a single message ending in a newline counts as one line.
std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }
} // namespace

TEST_F(HostCommandTest, AStateThePluginCannotReadIsAnErrorAndNothingIsWritten)
{
    // A demo render with no input saves a valid state to cut up; first.wav is removed afterwards
    // so the final folder check holds.
    const HostRun save = run("render " + (folder / "first.wav") + " --save-state " + (folder / "state.bin"));
    ASSERT_EQ(save.exitCode, 0) << save.err;
    const std::string valid = files::read(folder / "state.bin").value_or("");
    // Over 100 bytes, so the 100-byte prefix below really is cut short.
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
        // The one error line must begin with the quoted path of the state that failed.
        EXPECT_EQ(r.err.find("tolves-host: '" + (folder / "bad.bin") + "'"), 0u) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        // Nothing goes to stdout, so no render summary is printed when the state is refused.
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
        // 10000 stereo frames: 4 bytes a frame for 16-bit, 8 for float.
        const std::string input = writeInput("in.wav", format, 2, 48000.0, 10000);
        const std::string whole = files::read(input).value_or("");
        constexpr std::size_t kMissingFrames = 1000;
        // Dropping 1000 frames' bytes plus one more byte leaves the 9000th frame incomplete, so
        // 8999 whole frames remain: 4001 bytes go from a 16-bit file, 8001 from a float one.
        files::write(input, whole.substr(0, whole.size() - kMissingFrames * frameBytes - 1));

        const HostRun r = run("render " + input + " " + (folder / "out.wav"));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        // A short input is only a warning: exit 0, one stderr line naming the file, and the output
        // holds the 8999 frames there were.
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
        // The intact file renders with nothing at all on stderr.
        EXPECT_EQ(quiet.err, "");
    }
}

// Samples beyond full scale in an integer output: counted per channel against a plain count
// of the plug-in's own output, in one line; the file holds them clipped, as before.
TEST_F(HostCommandTest, ClippingInAnIntegerFormatIsCountedPerChannel)
{
    const std::string input = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000.0, 12000);
    // 6 dB more output gain with automatic output off pushes the bursts past full scale, as the
    // counts below require.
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
    // Parameters are found by their display names, each value converted to normalized form by its
    // own parameter; Off is 0 for Auto Output.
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
    // Differing counts make a swapped L and R in the host's line fail the check.
    ASSERT_NE(clipped[0], clipped[1]);

    const std::string counts =
        "L " + std::to_string(clipped[0]) + ", R " + std::to_string(clipped[1]) + "\n";
    // The total appears as '<n> samples' and the per-channel part ends the line: with counts 150
    // and 120 the line holds 270 samples and ends in 'L 150, R 120' and a newline.
    EXPECT_NE(r.err.find(std::to_string(clipped[0] + clipped[1]) + " samples"), std::string::npos) << r.err;
    // rfind must land exactly at size minus the suffix length, so the per-channel counts are the
    // very end of stderr.
    EXPECT_EQ(r.err.size() - counts.size(), r.err.rfind(counts)) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    AudioBuffer rendered;
    ASSERT_TRUE(AudioFile::read(folder / "out.wav", rendered, error)) << error;
    // Only the positive side is checked: the integer file holds nothing above full scale.
    for (const auto& channel : rendered.channels)
        EXPECT_LE(*std::max_element(channel.begin(), channel.end()), 1.0);

    // A float output keeps them, and says nothing.
    const std::string floatInput = writeInput("float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000.0, 12000);
    const HostRun f = run("render " + floatInput + " " + (folder / "float-out.wav") + settings);
    ASSERT_EQ(f.exitCode, 0);
    // A float output stores such samples as they are, so nothing is reported.
    EXPECT_EQ(f.err, "");
}

// Non-finite input samples are counted and named in the summary; the plug-in's output stays
// finite, so its levels are numbers.
TEST_F(HostCommandTest, TheSummaryCountsNonFiniteSamples)
{
    AudioBuffer audio;
    audio.sampleRate = 48000.0;
    audio.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // 9000 frames of 0.25 in both channels, with three non-finite samples in the left only.
    audio.channels.assign(2, std::vector<double>(9000, 0.25));
    audio.channels[0][100] = std::nan("");
    audio.channels[0][5000] = HUGE_VAL;
    audio.channels[0][5001] = -HUGE_VAL;
    std::string error;
    ASSERT_TRUE(AudioFile::write(folder / "in.wav", audio, error)) << error;

    const HostRun r = run("render " + (folder / "in.wav") + " " + (folder / "out.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines;
    // Splits stdout at newlines; text after the last newline is not kept.
    for (std::size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.out.substr(start, end - start));
    const auto line = [&](const std::string& prefix) {
        // Returns the first line starting with prefix (rfind from position 0 tests a prefix), or
        // an empty string.
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0)
                return l;
        return std::string();
    };
    EXPECT_NE(line("  in     L").find("  3 non-finite samples"), std::string::npos) << r.out;
    // Non-finite samples are left out of the RMS, so the left reads as 0.25: 20*log10(0.25) is
    // about -12.04, printed -12.0.
    EXPECT_NE(line("  in     L").find("rms   -12.0 dBFS"), std::string::npos) << r.out;
    EXPECT_EQ(line("  in     R").find("non-finite"), std::string::npos) << r.out;
    EXPECT_EQ(line("  out    L").find("non-finite"), std::string::npos) << r.out;
    // No nan anywhere: every level printed is a number.
    EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
}

namespace
{
struct FileKind
{
    // The S_IFMT type bits of st_mode.
    mode_t type = 0; // 0: nothing there
    // st_rdev, the device number a device file stands for.
    dev_t device = 0;
    ino_t inode = 0;
    // Compared whole, so a path that was removed and recreated, even as the same type, differs by
    // its inode.
    bool operator==(const FileKind&) const = default;
};

FileKind kindOf(const std::string& path)
{
    struct stat info{};
    // lstat, not stat, so a symbolic link is seen as a link and not as its target.
    if (::lstat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<mode_t>(info.st_mode & S_IFMT), info.st_rdev, info.st_ino};
}

// Reads a FIFO to its end on a thread of its own (opening it waits for the writer).
class FifoReader
{
public:
    // The thread starts reading at once; opening a FIFO for reading blocks until a writer opens
    // it. mBytes is declared before mThread, so it exists before the thread can write it.
    explicit FifoReader(const std::string& path)
        : mThread([this, path] { mBytes = files::read(path).value_or("(cannot open)"); })
    {
    }
    std::string bytes()
    {
        // Waits for the host's writer to close the FIFO; bytes must be called before destruction,
        // since destroying a joinable std::thread calls std::terminate.
        mThread.join();
        return mBytes;
    }

private:
    std::string mBytes;
    std::thread mThread;
};
} // namespace

// Every path the render writes or reads whole, each of them a path of every awkward kind: the
// exit status, the one line, what the path is afterwards and what it holds, and nothing else
// in the folder changed (no temporary file left, no output when the run failed).
TEST_F(HostCommandTest, AwkwardPathsForTheOutputAndTheStateFiles)
{
    // A short 16-bit input and one normal run give the reference output and state bytes that every
    // successful case must reproduce.
    const std::string input = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000.0, 2000);
    ASSERT_EQ(run("render " + input + " " + (folder / "ref.wav") + " --save-state " + (folder / "ref.bin")).exitCode, 0);
    const std::string wav = files::read(folder / "ref.wav").value(), state = files::read(folder / "ref.bin").value();
    const std::string kOld = "old contents";
    const std::string longName(255 - 4, 'n');

    enum Role
    {
        Output,
        LoadState,
        SaveState
    };
    enum Kind
    {
        Device,
        FullDevice, // every write fails: the state fails after the audio was written
        Fifo,
        Link,
        Folder,
        Empty,
        MissingFolder,
        LongName
    };
    const struct
    {
        Kind kind;
        Role role;
        // 0 for success, 1 for a path that fails, 2 for the empty names the arguments reject.
        int exitCode;
        const char* message; // in the one line of a failure
    } cases[] = {
        {Device, Output, 0, ""},         {Device, LoadState, 1, "not a regular file"},
        {Device, SaveState, 0, ""},      {FullDevice, Output, 1, "No space left"},
        {FullDevice, LoadState, 1, "not a regular file"}, {FullDevice, SaveState, 1, "No space left"},
        {Fifo, Output, 0, ""},
        {Fifo, LoadState, 1, "not a regular file"}, {Fifo, SaveState, 0, ""},
        {Link, Output, 0, ""},           {Link, LoadState, 0, ""},
        {Link, SaveState, 0, ""},        {Folder, Output, 1, "is a folder"},
        {Folder, LoadState, 1, "is a folder"},   {Folder, SaveState, 1, "is a folder"},
        {Empty, Output, 2, "empty name"}, {Empty, LoadState, 2, "--load-state needs a file name"},
        {Empty, SaveState, 2, "--save-state needs a file name"}, {MissingFolder, Output, 1, "No such file"},
        {MissingFolder, LoadState, 1, "No such file"}, {MissingFolder, SaveState, 1, "No such file"},
        {LongName, Output, 0, ""},       {LongName, LoadState, 0, ""},
        {LongName, SaveState, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", role " << c.role);
        const TempFolder work;
        // out.wav starts with other contents so a failed run can be checked to have left it
        // unchanged.
        files::write(work / "out.wav", kOld); // the other output, when the path is not the output
        std::string path;
        switch (c.kind)
        {
        case Device: path = "/dev/null"; break;
        case FullDevice: path = "/dev/full"; break;
        case Fifo: path = work / "fifo"; ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Link:
            path = work / "link";
            files::write(work / "target", c.role == LoadState ? state : kOld);
            // A relative target, resolved in the link's own folder, work.
            std::filesystem::create_symlink("target", path);
            break;
        case Folder: path = work / "folder"; std::filesystem::create_directory(path); break;
        case Empty: path = ""; break;
        case MissingFolder: path = work / "no/such/file"; break;
        // As a state to load, the long-named file must exist and hold a valid state.
        case LongName: path = work / longName; if (c.role == LoadState) files::write(path, state); break;
        }
        // Recorded before the run and compared after, so writing through a device, FIFO or link
        // must not replace the path with a regular file.
        const FileKind before = kindOf(path);
        const std::string listing = files::listing(work.path());
        std::optional<FifoReader> reader;
        // The reader must be waiting before the host runs, since opening a FIFO for writing blocks
        // until a reader opens it.
        if (c.kind == Fifo && c.role != LoadState)
            reader.emplace(path);

        // Single quotes make even the empty path one argument for the shell.
        const std::string quoted = "'" + path + "'";
        const std::string out = work / "out.wav";
        const HostRun r = run(c.role == Output      ? "render " + input + " " + quoted
                              : c.role == LoadState ? "render " + input + " " + out + " --load-state " + quoted
                                                    : "render " + input + " " + out + " --save-state " + quoted);
        const std::string expected = c.role == SaveState ? state : wav;
        // Joins the reader only after the run, whose exit closes the FIFO and ends the read.
        const std::string got = reader ? reader->bytes() : "";

        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0)
        {
            EXPECT_EQ(r.err.find("tolves-host: "), 0u) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(lineCount(r.err), 1u) << r.err;
            // On failure the other output keeps its old contents and the folder listing is
            // unchanged.
            EXPECT_EQ(files::read(out), kOld) << "the other output is left as it was";
            EXPECT_EQ(files::listing(work.path()), listing);
        }
        else if (c.role != Output)
        {
            // A successful load or save still renders the output, equal to the reference; loading
            // the reference state gives the same audio.
            EXPECT_EQ(files::read(out), wav);
        }
        // Only paths that existed before the run are compared; a path the run creates has nothing
        // to compare with.
        if (before.type != 0)
        {
            EXPECT_EQ(kindOf(path), before) << "the path is the same kind of thing, the same one";
        }
        switch (c.kind)
        {
        case Fifo:
            if (c.role != LoadState)
            {
                EXPECT_EQ(got, expected) << "the reader gets what a file would hold";
            }
            break;
        case Link:
            // The link must still be a link to the same relative target, with the data written
            // through it.
            EXPECT_EQ(std::filesystem::read_symlink(path), "target");
            EXPECT_EQ(files::read(work / "target"), c.role == LoadState ? state : expected);
            break;
        case LongName:
            EXPECT_EQ(files::read(path), c.role == LoadState ? state : expected);
            break;
        default:
            break;
        }
        if (c.exitCode == 0)
        {
            // Only what the run was asked to write is new: no temporary file is left.
            std::string names = files::listing(work.path());
            // Temporary files carry .tolves in their names; none may remain after success.
            EXPECT_EQ(names.find(".tolves"), std::string::npos) << names;
        }
    }
}

// SIGINT or SIGTERM in the middle of a render: the process ends by the signal, as a shell
// expects, and neither output nor any temporary file is left.
TEST_F(HostCommandTest, AnInterruptedRenderLeavesNoTemporaryFile)
{
    // A minute of audio in blocks of one frame: seconds of work, far more than the test waits.
    const std::string input = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000.0, 60 * 48000);
    for (const int signal : {SIGTERM, SIGINT})
    {
        SCOPED_TRACE(signal);
        const std::string out = folder / "out.wav", state = folder / "state.bin";
        // fork and exec directly, not run(), so the test has the host's own pid to signal, with no
        // shell between.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::freopen("/dev/null", "w", stdout);
            ::execl(TOLVES_HOST_PATH, TOLVES_HOST_PATH, "render", input.c_str(), out.c_str(), "--block", "1",
                    "--save-state", state.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Both temporary files exist once the render runs.
        const auto temporaries = [&] {
            // Counts '.tolves-' in the listing; two appear once the render has created a temporary
            // file for each file it writes.
            const std::string names = files::listing(folder.path());
            std::size_t count = 0;
            for (std::size_t at = names.find(".tolves-"); at != std::string::npos; at = names.find(".tolves-", at + 1))
                ++count;
            return count;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A minute of audio in one-frame blocks is still running when two temporaries appear, so
        // the signal arrives mid-render.
        while (temporaries() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(temporaries(), 2u);
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The host must die from the very signal sent, not exit with a code, so a shell sees an
        // interrupted command.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // Only the input and the settings entry remain; this test never calls run(), so there are
        // no captured stream files either.
        EXPECT_EQ(files::listing(folder.path()), "in.wav|settings");
    }
}

// An input of no frames in VST3 mode, where parameter changes wait for a block: the values
// set are the ones the summary shows and the state holds.
TEST_F(HostCommandTest, SetValuesHoldForAnInputOfNoFrames)
{
    // An input of 0 frames, so no block is ever processed.
    const std::string input = writeInput("empty.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000.0, 0);
    const HostRun r = run("render " + input + " " + (folder / "out.wav") + " --set Mix=70 --set 'Detector Mode=2'" +
                          " --save-state " + (folder / "state.bin"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Mix = 70"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Detector Mode = Smooth"), std::string::npos) << r.out;

    const std::string bytes = files::read(folder / "state.bin").value_or("");
    fw::ByteChunk state;
    state.append(bytes);
    const auto plugin = fw::makePlugin({});
    // A fresh plug-in loading the saved bytes must read Mix 70 and Detector Mode 2, the option the
    // summary calls Smooth.
    ASSERT_TRUE(plugin->hostLoadState(state));
    EXPECT_EQ(plugin->param(1).value(), 70.0);
    EXPECT_EQ(plugin->param(17).value(), 2.0);
}

// The demo form names only its output: an existing file there is never replaced (it would
// be the input the user forgot to name), and the line says how to render a file.
TEST_F(HostCommandTest, TheDemoNeverReplacesAFile)
{
    const std::string song = folder / "song.wav";
    files::write(song, "the user's recording");
    // A single path naming an existing file: exit 1, one line naming the file, and the file left
    // untouched.
    const HostRun r = run("render " + song);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find("tolves-host: '" + song + "' exists"), 0u) << r.err;
    EXPECT_NE(r.err.find("render INPUT OUTPUT"), std::string::npos) << r.err;
    EXPECT_EQ(lineCount(r.err), 1u);
    EXPECT_EQ(files::read(song), "the user's recording");

    // With two paths the output is replaced, as asked.
    const std::string input = writeInput("in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100.0, 1000);
    ASSERT_EQ(run("render " + input + " " + song).exitCode, 0);
    EXPECT_NE(files::read(song), "the user's recording");
}

// --help or -h after any command prints that command's usage and does nothing else.
TEST_F(HostCommandTest, HelpAfterAnyCommandPrintsItsUsage)
{
    const struct
    {
        const char* args;
        const char* usage;
    } cases[] = {
        {"render --help", "usage: tolves-host render [INPUT] OUTPUT"},
        {"render in.wav out.wav -h", "usage: tolves-host render [INPUT] OUTPUT"},
        {"params --help", "usage: tolves-host params"},
        {"presets -h", "usage: tolves-host presets"},
        {"editor --help", "usage: tolves-host editor"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args);
        const HostRun r = run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.find(c.usage), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // Checked in the working directory the test and the host share, since the second case names a
    // relative out.wav.
    EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

// The parameter table's columns start where their headings do, however long an entry.
TEST_F(HostCommandTest, ParameterTableColumnsLineUp)
{
    const HostRun r = run("params");
    ASSERT_EQ(r.exitCode, 0);
    // The first line of the params output is the heading row.
    const std::string header = r.out.substr(0, r.out.find('\n'));
    for (const std::string options : {"Sync to BPM | Auto Time", "Transparent | Punchy | Smooth"})
    {
        const auto at = r.out.find(options);
        ASSERT_NE(at, std::string::npos) << options;
        const auto lineStart = r.out.rfind('\n', at) + 1;
        // Each options cell must start at the same offset within its line as the heading 'unit /
        // options' does in the first line.
        EXPECT_EQ(at - lineStart, header.find("unit / options")) << r.out;
    }
}

// Levels far beyond audio: an input whose squares overflow a double still has a finite RMS
// and crest factor; a float output past the largest float holds infinities, and the
// summary counts exactly those the file holds.
TEST_F(HostCommandTest, LevelsBeyondTheLargestFloatAndDouble)
{
    AudioBuffer audio;
    audio.sampleRate = 48000.0;
    audio.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    audio.channels.assign(2, std::vector<double>(4000, 0.25));
    // Left at -1e200, right at 0.25, stored as doubles.
    std::fill(audio.channels[0].begin(), audio.channels[0].end(), -1e200);
    std::string error;
    ASSERT_TRUE(AudioFile::write(folder / "huge.wav", audio, error)) << error;
    const HostRun r = run("render " + (folder / "huge.wav") + " " + (folder / "out.wav"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // |-1e200| is 4000 dBFS and its square, 1e400, overflows a double, yet the rms must still read
    // a finite 4000.0; peak equals rms, so crest is 0.
    EXPECT_NE(r.out.find("in     L  peak  4000.0 dBFS   rms  4000.0 dBFS   crest   0.0 dB"), std::string::npos) << r.out;

    // Near the largest float: such samples enter the plug-in as 0, and what the summary
    // counts is what the float file holds.
    audio.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    for (std::size_t i = 0; i < 4000; ++i)
        audio.channels[0][i] = audio.channels[1][i] = (i / 100 % 2 == 0 ? 3e38 : 1e37) * (i % 2 == 0 ? 1 : -1);
    ASSERT_TRUE(AudioFile::write(folder / "loud.wav", audio, error)) << error;
    const HostRun loud =
        run("render " + (folder / "loud.wav") + " " + (folder / "loud-out.wav") + " --set 'Output Gain=12' --set 'Auto Output=Off'");
    ASSERT_EQ(loud.exitCode, 0) << loud.err;
    AudioBuffer rendered;
    ASSERT_TRUE(AudioFile::read(folder / "loud-out.wav", rendered, error)) << error;
    // Every sample of the float file is finite, matching a summary with no non-finite count.
    for (const std::vector<double>& channel : rendered.channels)
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](double v) { return std::isfinite(v); }));
    EXPECT_EQ(loud.out.find("non-finite"), std::string::npos) << loud.out;
}
