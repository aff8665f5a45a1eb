/*
 * Opens an audio file through libsndfile, refuses it unless it has one to maxChannels channels and
 * a positive rate, and keeps its header facts. read then pulls interleaved frames into a scratch
 * vector kept between calls and spreads them over the caller's channel buffers, as float for float
 * files and as double otherwise.
 */
#include "host/AudioFileReader.h"

#include <sndfile.h>

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

void AudioFileReader::Closer::operator()(sf_private_tag* file) const noexcept { sf_close(file); }

bool AudioFileReader::open(const std::string& path, int maxChannels, std::string& error)
{
    SF_INFO info{};
    mFile.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!mFile)
    {
        // With a null handle, sf_strerror reports why the last open failed.
        error = "cannot read '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels < 1 || info.channels > maxChannels)
    {
        error = "'" + path + "' has " + std::to_string(info.channels) + " channels; only mono and stereo are supported";
        return false;
    }
    if (info.samplerate <= 0)
    {
        error = "'" + path + "' has no valid sample rate";
        return false;
    }
    mPath = path;
    mSampleRate = info.samplerate;
    mChannels = info.channels;
    mFormat = info.format;
    mFrames = info.frames;
    return true;
}

namespace
{
sf_count_t readFrames(SNDFILE* file, float* frames, sf_count_t n) { return sf_readf_float(file, frames, n); }
sf_count_t readFrames(SNDFILE* file, double* frames, sf_count_t n) { return sf_readf_double(file, frames, n); }

// Reads up to n frames as T and spreads them over the channel buffers.
template <typename T>
sf_count_t readAs(SNDFILE* file, std::vector<T>& interleaved, double* const* channels, int nChannels, int n)
{
    const auto width = static_cast<std::size_t>(nChannels);
    // The scratch only grows: stereo with n = 8192 needs 16384 values, and a later smaller read
    // reuses them.
    if (interleaved.size() < static_cast<std::size_t>(n) * width)
        interleaved.resize(static_cast<std::size_t>(n) * width);
    const sf_count_t got = readFrames(file, interleaved.data(), n);
    for (std::size_t c = 0; c < width; ++c)
    {
        double* out = channels[c];
        const T* in = interleaved.data() + c;
        for (sf_count_t i = 0; i < got; ++i)
            out[i] = static_cast<double>(in[static_cast<std::size_t>(i) * width]);
    }
    return got;
}
} // namespace

int AudioFileReader::read(double* const* channels, int n, std::string& error)
{
    // Float files are read as they are stored, which the library does in one piece
    // instead of converting them a few kilobytes at a time.
    const sf_count_t got = (mFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT
                               ? readAs(mFile.get(), mFloats, channels, mChannels, n)
                               : readAs(mFile.get(), mDoubles, channels, mChannels, n);
    // The error state is checked because a short or zero count alone does not tell the end of the
    // file from a failure.
    if (sf_error(mFile.get()) != SF_ERR_NO_ERROR)
    {
        error = "error while reading '" + mPath + "': " + sf_strerror(mFile.get());
        return -1;
    }
    return static_cast<int>(got);
}
