#include "host/AudioFile.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{
constexpr sf_count_t kChunkFrames = 8192;

struct SndfileCloser
{
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

std::string temporaryPathFor(const std::string& path)
{
    const std::filesystem::path target(path);
    std::string name(".");
    name += target.filename().string();
    name += ".partial-";
    name += std::to_string(::getpid());
    return (target.parent_path() / name).string();
}
} // namespace

int AudioFile::floatWavFormat() { return SF_FORMAT_WAV | SF_FORMAT_FLOAT; }

bool AudioFile::read(const std::string& path, AudioBuffer& audio, std::string& error)
{
    SF_INFO info{};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file)
    {
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > kMaxChannels)
    {
        error = "'" + path + "' has " + std::to_string(info.channels) + " channels; only mono and stereo are supported";
        return false;
    }
    if (info.samplerate <= 0)
    {
        error = "'" + path + "' has no valid sample rate";
        return false;
    }

    audio.sampleRate = info.samplerate;
    audio.format = info.format;
    const auto nChannels = static_cast<std::size_t>(info.channels);
    audio.channels.assign(nChannels, {});
    std::vector<double> interleaved(static_cast<std::size_t>(kChunkFrames) * nChannels);
    for (;;)
    {
        const sf_count_t got = sf_readf_double(file.get(), interleaved.data(), kChunkFrames);
        if (got <= 0)
            break;
        for (std::size_t c = 0; c < nChannels; ++c)
            for (sf_count_t i = 0; i < got; ++i)
                audio.channels[c].push_back(interleaved[static_cast<std::size_t>(i) * nChannels + c]);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
    {
        error = "error while reading '" + path + "': " + sf_strerror(file.get());
        return false;
    }
    return true;
}

bool AudioFile::write(const std::string& path, const AudioBuffer& audio, std::string& error)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.sampleRate);
    info.channels = static_cast<int>(audio.channels.size());
    info.format = audio.format;
    if (!sf_format_check(&info))
    {
        error = "cannot write '" + path + "' in the input's format";
        return false;
    }

    const std::string tmp = temporaryPathFor(path);
    {
        SndfileHandle file(sf_open(tmp.c_str(), SFM_WRITE, &info));
        if (!file)
        {
            error = "cannot write '" + path + "': " + sf_strerror(nullptr);
            return false;
        }
        // Integer formats clip out-of-range samples instead of wrapping them.
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

        const std::size_t nChannels = audio.channels.size();
        const std::size_t frames = audio.frames();
        std::vector<double> interleaved(static_cast<std::size_t>(kChunkFrames) * nChannels);
        for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(kChunkFrames))
        {
            const std::size_t n = std::min(frames - start, static_cast<std::size_t>(kChunkFrames));
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t c = 0; c < nChannels; ++c)
                    interleaved[i * nChannels + c] = audio.channels[c][start + i];
            if (sf_writef_double(file.get(), interleaved.data(), static_cast<sf_count_t>(n)) !=
                static_cast<sf_count_t>(n))
            {
                error = "error while writing '" + path + "': " + sf_strerror(file.get());
                file.reset();
                std::remove(tmp.c_str());
                return false;
            }
        }
    }

    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec)
    {
        error = "cannot write '" + path + "': " + ec.message();
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}
