// `tolves-host editor` end to end: page messages in on standard input, the scripts the
// page would run out on standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/PageMessages.h"
#include "support/PageScripts.h"
#include "support/TempFolder.h"

namespace
{
constexpr std::size_t kFullWave = 56;

struct HostRun
{
    int exitCode = -1;
    std::vector<std::string> out; // one script per line
    std::string err;
};

// Runs the program with the input. With waveforms > 0 the input stays open until that many
// waveform documents (the idle timer's longest scripts) have come out, so that idle ticks
// and audio run however slow the machine is; it gives up after kHoldLimitSeconds.
constexpr int kHoldLimitSeconds = 20;

HostRun runEditor(const TempFolder& settings, const std::string& input, const std::string& options,
                  int waveforms = 0)
{
    const TempFolder work;
    files::write(work / "in.txt", input);
    std::string command = "TOLVES_SETTINGS_DIR='" + settings.path() + "' '" TOLVES_HOST_BINARY "' editor " + options;
    if (waveforms > 0)
    {
        const std::string out = work / "out.txt";
        command = "(cat '" + (work / "in.txt") + "'; for i in $(seq " + std::to_string(kHoldLimitSeconds * 20) +
                  "); do [ \"$(awk 'length > 100000' '" + out + "' | wc -l)\" -ge " + std::to_string(waveforms) +
                  " ] && break; sleep 0.05; done) | " + command;
    }
    else
        command += " < '" + (work / "in.txt") + "'";
    command += " > '" + (work / "out.txt") + "' 2> '" + (work / "err.txt") + "'";

    HostRun run;
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream out(files::read(work / "out.txt").value_or(""));
    for (std::string line; std::getline(out, line);)
        run.out.push_back(line);
    run.err = files::read(work / "err.txt").value_or("");
    return run;
}

std::string lines(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const auto& text : texts)
        joined += text + "\n";
    return joined;
}

int tagOf(const std::string& script)
{
    const auto message = pagescripts::parseArbitrary(script);
    return message ? message->tag : 0;
}

nlohmann::json documentOf(const std::string& script)
{
    return nlohmann::json::parse(pagescripts::parseArbitrary(script).value().bytes);
}

// A 16-bit mono WAV file of a steady level.
void writeSteadyWav(const std::string& path, double level, int frames, std::uint32_t kRate = 44100)
{
    const auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto dataBytes = static_cast<std::uint32_t>(frames * 2);
    std::string wav = "RIFF";
    le(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    le(wav, 16, 4);
    le(wav, 1, 2); // PCM
    le(wav, 1, 2); // mono
    le(wav, kRate, 4);
    le(wav, kRate * 2, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav += "data";
    le(wav, dataBytes, 4);
    const auto sample = static_cast<std::uint32_t>(static_cast<std::int16_t>(std::lround(level * 32767.0)));
    for (int i = 0; i < frames; ++i)
        le(wav, sample, 2);
    files::write(path, wav);
}
} // namespace

TEST(EditorHost, PageMessagesInScriptsOut)
{
    const TempFolder settings;
    const HostRun run = runEditor(settings,
                              lines({pagemessages::kJsReady, pagemessages::samfui(13, "1"), "not a message",
                                     pagemessages::samfui(9, "Drum Bus", 8), pagemessages::samfui(11, "0")}),
                              "--no-audio");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Standard output carries scripts only, one per line.
    ASSERT_GT(run.out.size(), kFullWave + 2);
    for (const auto& script : run.out)
        ASSERT_TRUE(script.starts_with("SAMFD(") || script.starts_with("SPVFD(")) << script.substr(0, 80);

    // The idle timer's meters and waveform may fall anywhere between the answers; set them aside.
    std::vector<std::string> answers;
    for (const auto& script : run.out)
    {
        if (tagOf(script) == -1)
        {
            const std::string id = documentOf(script).value("id", "");
            if (id == "meters" || id == "waveform")
                continue;
        }
        answers.push_back(script);
    }

    // The full wave, the bypass echo, then the preset load ending in its list, then the list asked for.
    ASSERT_GT(answers.size(), kFullWave + 2);
    EXPECT_TRUE(documentOf(answers[0])["params"][0].contains("rate"));
    EXPECT_EQ(tagOf(answers[1]), -2);
    EXPECT_EQ(answers[3], "SPVFD(0, 0.500000)");
    EXPECT_EQ(tagOf(answers[kFullWave - 1]), 11);
    EXPECT_EQ(answers[kFullWave], "SAMFD(14, 5, \"MQ==\")");
    const std::string& lastButOne = answers[answers.size() - 2];
    ASSERT_EQ(tagOf(lastButOne), 11);
    EXPECT_EQ(documentOf(lastButOne)["selected"], "Drum Bus");
    EXPECT_EQ(answers.back(), lastButOne);

    // The diagnostics went to standard error, and the load was remembered.
    EXPECT_NE(run.err.find("Received JSREADY message from JavaScript - DOM is ready!\n"), std::string::npos);
    EXPECT_NE(run.err.find("OnWebContentLoaded called!\nWebView is now ready!\n"
                           "Sending params via SendJSONFromDelegate\n"),
              std::string::npos);
    EXPECT_EQ(files::read(settings / "preferences.json"), R"({"dark":0,"defaultPreset":"Drum Bus"})");
}

TEST(EditorHost, TheDemoMovesTheMetersAndTheOscilloscope)
{
    const TempFolder settings;
    const HostRun run = runEditor(settings, lines({pagemessages::kJsReady}), "", 6);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GT(run.out.size(), kFullWave);

    int waveforms = 0;
    double loudest = -60.0;
    for (std::size_t i = kFullWave; i < run.out.size(); ++i)
    {
        const auto document = documentOf(run.out[i]);
        if (document["id"] == "waveform")
        {
            ++waveforms;
            EXPECT_EQ(run.out[i].size(), 142341u);
        }
        else if (document["id"] == "meters")
            loudest = std::max(loudest, document["inL"].get<double>());
    }
    EXPECT_GE(waveforms, 6);
    EXPECT_GT(loudest, -40.0);
}

TEST(EditorHost, AnInputFileIsLoopedThroughAMonoPlugin)
{
    const TempFolder settings;
    writeSteadyWav(settings / "steady.wav", 0.5, 4410);
    const std::string options = "--input '" + (settings / "steady.wav") + "'";
    const HostRun run = runEditor(settings, lines({pagemessages::kJsReady}), options, 4);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GT(run.out.size(), kFullWave + 2);
    const auto meters = documentOf(run.out.back());
    ASSERT_EQ(meters["id"], "meters");
    EXPECT_NEAR(meters["inL"].get<double>(), -6.02, 0.01);
    EXPECT_EQ(meters["inR"], -60.0) << "one channel";
}

TEST(EditorHost, BadOptionsAreRefused)
{
    const TempFolder settings;
    struct Case
    {
        std::string options;
        int exitCode;
    };
    const Case cases[] = {
        {"--input", 2},
        {"--bogus", 2},
        {"--input x.wav --no-audio", 2},
        {"--input '" + (settings / "missing.wav") + "'", 1},
    };
    for (const auto& c : cases)
    {
        const HostRun run = runEditor(settings, lines({pagemessages::kJsReady}), c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.options;
        EXPECT_TRUE(run.out.empty()) << c.options;
        EXPECT_FALSE(run.err.empty()) << c.options;
    }
}

namespace
{
// `tolves-host editor` with its standard input a pipe the test writes, its standard output
// a file; ends the process if the test leaves before it has.
class LiveEditor
{
public:
    LiveEditor(const TempFolder& settings, const std::string& option, const std::string& value)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        mPid = ::fork();
        if (mPid == 0)
        {
            ::dup2(fds[0], STDIN_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            const int out = ::open((settings / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            const int err = ::open((settings / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            ::setenv("TOLVES_SETTINGS_DIR", settings.path().c_str(), 1);
            // Under AddressSanitizer freed memory is held back (up to 256 MB) before reuse,
            // which would read as growth.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options =
                (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string()) + "quarantine_size_mb=0";
            ::setenv("ASAN_OPTIONS", options.c_str(), 1);
            ::execl(TOLVES_HOST_BINARY, TOLVES_HOST_BINARY, "editor", option.c_str(),
                    value.empty() ? static_cast<char*>(nullptr) : value.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        mInput = fds[1];
    }
    ~LiveEditor()
    {
        closeInput();
        if (mPid > 0)
        {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }

    void send(const std::string& text)
    {
        for (std::size_t done = 0; done < text.size();)
        {
            const ssize_t n = ::write(mInput, text.data() + done, text.size() - done);
            if (n <= 0)
                throw std::runtime_error("the editor stopped reading");
            done += static_cast<std::size_t>(n);
        }
    }
    // Waits until the editor has taken everything sent from the pipe.
    void drain() const
    {
        for (int unread = 1; ::ioctl(mInput, FIONREAD, &unread) == 0 && unread > 0;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void closeInput()
    {
        if (mInput >= 0)
            ::close(mInput);
        mInput = -1;
    }
    // The exit code once the process ends.
    int wait()
    {
        int status = 0;
        ::waitpid(mPid, &status, 0);
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Resident memory in kilobytes.
    long residentKb() const
    {
        std::istringstream status(files::read("/proc/" + std::to_string(mPid) + "/status").value_or(""));
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

private:
    pid_t mPid = -1;
    int mInput = -1;
};
} // namespace

// At 64 Hz a block of audio lasts 8 s; the editor still exits at once when its input ends.
TEST(EditorHost, ExitsAtOnceAtAVeryLowSampleRate)
{
    const TempFolder settings;
    writeSteadyWav(settings / "slow.wav", 0.5, 64, 64);
    LiveEditor editor(settings, "--input", settings / "slow.wav");
    editor.send(pagemessages::kJsReady + "\n");
    // The page's first answer shows the editor runs, with its audio thread started.
    for (int i = 0; i < 2000 && files::read(settings / "out.txt").value_or("").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(files::read(settings / "out.txt").value_or("").empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto closed = std::chrono::steady_clock::now();
    editor.closeInput();
    EXPECT_EQ(editor.wait(), 0);
    // Far less than the 8 s block, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(2));
}

// A long session of page edits, gestures and MIDI: the editor host's memory after a million
// messages is what it was after a hundred thousand.
TEST(EditorHost, MemoryStaysFlatOverALongFloodOfMessages)
{
    const TempFolder settings;
    LiveEditor editor(settings, "--no-audio", "");
    std::string batch = pagemessages::kJsReady + "\n";
    constexpr int kBatch = 1000;
    for (int i = 0; i < kBatch / 4; ++i)
        batch += pagemessages::spvfui(1, (i % 100) / 100.0) + "\n" + R"({"msg":"BPCFUI","paramIdx":1})" "\n" +
                 R"({"msg":"EPCFUI","paramIdx":1})" "\n" +
                 R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":100})" "\n";
    const auto sendBatches = [&](int count) {
        for (int i = 0; i < count; ++i)
            editor.send(batch);
        editor.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    sendBatches(100);
    const long early = editor.residentKb();
    sendBatches(900);
    const long late = editor.residentKb();
    ASSERT_GT(early, 0);
    EXPECT_LT(late - early, 4 * 1024) << early << " kB after 100k messages, " << late << " kB after 1M";
    editor.closeInput();
    EXPECT_EQ(editor.wait(), 0);
}
