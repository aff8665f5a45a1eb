/*
 * Runs the plug-in with its editor open for a page that talks over standard input and output.
 * Options choose the audio to loop: a file, the demo loop or none. The plug-in is set to that
 * audio's channel count and rate, its editor is opened on a StdoutWebView, and a RealtimeAudio
 * thread starts when there is audio. The calling thread then handles the page's lines, read by a
 * PageMessageReader, and the plug-in's idle ticks until standard input ends. The editor is closed
 * before the audio thread is stopped.
 */
#include "host/EditorCommand.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/plugin/IdleTimer.h"
#include "framework/plugin/PluginBase.h"
#include "framework/plugin/PluginFactory.h"
#include "host/AudioFile.h"
#include "host/DemoLoop.h"
#include "host/PageMessageReader.h"
#include "host/RealtimeAudio.h"
#include "host/StdoutWebView.h"

namespace
{
constexpr int kBlockSize = 512;
constexpr int kUsageError = 2;

struct EditorOptions
{
    std::optional<std::string> input;
    bool audio = true;
    bool help = false;
};

std::optional<EditorOptions> parseOptions(const std::vector<std::string>& args)
{
    EditorOptions options;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        // A help flag returns at once, even when invalid options follow it.
        if (args[i] == "--help" || args[i] == "-h")
        {
            options.help = true;
            return options;
        }
        if (args[i] == "--no-audio")
            options.audio = false;
        else if (args[i] == "--input" && i + 1 < args.size())
            options.input = args[++i];
        else
        {
            std::fprintf(stderr, "tolves-host editor: unknown or incomplete option '%s'\n", args[i].c_str());
            return std::nullopt;
        }
    }
    if (options.input && !options.audio)
    {
        std::fputs("tolves-host editor: --input and --no-audio exclude each other\n", stderr);
        return std::nullopt;
    }
    return options;
}

void writeLineToStandardError(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

// The audio to loop: the input file or the demo; an empty buffer with --no-audio.
std::optional<AudioBuffer> loadAudio(const EditorOptions& options)
{
    // The empty buffer tells the caller that no audio thread runs.
    if (!options.audio)
        return AudioBuffer{};
    if (!options.input)
        return DemoLoop::render();
    AudioBuffer audio;
    std::string error;
    if (!AudioFile::read(*options.input, audio, error))
    {
        std::fprintf(stderr, "tolves-host editor: %s\n", error.c_str());
        return std::nullopt;
    }
    // RealtimeAudio loops by taking positions modulo the frame count, so an empty file is refused
    // here.
    if (audio.frames() == 0)
    {
        std::fprintf(stderr, "tolves-host editor: '%s' holds no audio\n", options.input->c_str());
        return std::nullopt;
    }
    return audio;
}
} // namespace

int runEditorCommand(const std::vector<std::string>& args)
{
    const auto options = parseOptions(args);
    if (!options)
        return kUsageError;
    if (options->help)
    {
        std::fputs("usage: tolves-host editor [--input FILE | --no-audio]\n", stdout);
        return 0;
    }
    auto audio = loadAudio(*options);
    if (!audio)
        return 1;

    const std::unique_ptr<fw::PluginBase> plugin = fw::createPluginInstance(fw::InstanceInfo{});
    // Standard output carries only the page's scripts.
    plugin->setDiagnosticSink(writeLineToStandardError);
    // With --no-audio the plug-in is still given stereo at the demo's rate, so it can be reset and
    // its editor opened.
    const int channels = audio->channels.empty() ? 2 : static_cast<int>(audio->channels.size());
    const double sampleRate = audio->channels.empty() ? DemoLoop::kSampleRate : audio->sampleRate;
    if (!plugin->hostSetChannelCounts(channels, channels) || !plugin->hostReset(sampleRate, kBlockSize))
    {
        std::fputs("tolves-host editor: the plug-in refused the audio's layout or rate\n", stderr);
        return 1;
    }

    StdoutWebView view;
    plugin->hostOpenEditor(view);
    std::unique_ptr<RealtimeAudio> player;
    if (!audio->channels.empty())
    {
        // The buffer is moved into the player; audio is not read after this.
        player = std::make_unique<RealtimeAudio>(*plugin, std::move(*audio), kBlockSize);
        player->start();
    }

    // The user-interface thread: the page's messages as they come, idle ticks between them.
    {
        // The reader and idle timer live in this block: leaving it joins the reader's thread,
        // which has ended by the time finished() is true.
        PageMessageReader reader(std::cin);
        fw::IdleTimer idleTimer(*plugin, fw::IdleTimer::Clock::now());
        while (!reader.finished())
        {
            // next waits no longer than the idle timer's due time, so a quiet page still gets its
            // idle ticks; a timeout gives no message and goes straight to poll.
            if (const auto message = reader.next(idleTimer.due()))
                plugin->OnPageMessage(*message);
            idleTimer.poll(fw::IdleTimer::Clock::now());
        }
    }

    plugin->hostCloseEditor();
    if (player)
        player->stop();
    return 0;
}
