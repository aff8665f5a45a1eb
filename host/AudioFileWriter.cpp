#include "host/AudioFileWriter.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace
{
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

AudioFileWriter::AudioFileWriter() = default;

AudioFileWriter::~AudioFileWriter() { abandon(); }

void AudioFileWriter::Closer::operator()(sf_private_tag* file) const noexcept { sf_close(file); }

bool AudioFileWriter::open(const std::string& path, double sampleRate, int channels, int format, std::string& error)
{
    abandon();
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
    {
        error = "cannot write '" + path + "' in the input's format";
        return false;
    }
    mPath = path;
    mTemporary = temporaryPathFor(path);
    mFile.reset(sf_open(mTemporary.c_str(), SFM_WRITE, &info));
    if (!mFile)
    {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        mTemporary.clear();
        return false;
    }
    sf_command(mFile.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    mChannels = channels;
    mFloat = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    return true;
}

namespace
{
sf_count_t writeFrames(SNDFILE* file, const float* frames, sf_count_t n) { return sf_writef_float(file, frames, n); }
sf_count_t writeFrames(SNDFILE* file, const double* frames, sf_count_t n) { return sf_writef_double(file, frames, n); }

// Interleaves n frames of the channel buffers as T and writes them.
template <typename T>
bool writeAs(SNDFILE* file, std::vector<T>& interleaved, const double* const* channels, int nChannels, int n)
{
    const auto width = static_cast<std::size_t>(nChannels);
    if (interleaved.size() < static_cast<std::size_t>(n) * width)
        interleaved.resize(static_cast<std::size_t>(n) * width);
    for (std::size_t c = 0; c < width; ++c)
    {
        const double* in = channels[c];
        T* out = interleaved.data() + c;
        for (int i = 0; i < n; ++i)
            out[static_cast<std::size_t>(i) * width] = static_cast<T>(in[i]);
    }
    return writeFrames(file, interleaved.data(), n) == n;
}
} // namespace

bool AudioFileWriter::write(const double* const* channels, int n, std::string& error)
{
    // Float files are written as they are stored, in one piece (see AudioFileReader).
    const bool written = mFloat ? writeAs(mFile.get(), mFloats, channels, mChannels, n)
                                : writeAs(mFile.get(), mDoubles, channels, mChannels, n);
    if (!written)
    {
        error = "error while writing '" + mPath + "': " + sf_strerror(mFile.get());
        abandon();
        return false;
    }
    return true;
}

bool AudioFileWriter::commit(std::string& error)
{
    mFile.reset();
    std::error_code ec;
    std::filesystem::rename(mTemporary, mPath, ec);
    if (ec)
    {
        error = "cannot write '" + mPath + "': " + ec.message();
        abandon();
        return false;
    }
    mTemporary.clear();
    return true;
}

void AudioFileWriter::abandon() noexcept
{
    mFile.reset();
    if (!mTemporary.empty())
        std::remove(mTemporary.c_str());
    mTemporary.clear();
}
