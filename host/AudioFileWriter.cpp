/*
 * Creates an audio file through libsndfile on the descriptor of an OutputTarget, writes
 * interleaved frames converted from per-channel doubles, and puts the file in place only on
 * commit. Any failure, and destruction without commit, goes through abandon, which closes the
 * libsndfile handle and gives up the target.
 */
#include "host/AudioFileWriter.h"

#include <sndfile.h>

#include <type_traits>

#include "host/AudioFile.h"

AudioFileWriter::AudioFileWriter() = default;

AudioFileWriter::~AudioFileWriter() { abandon(); }

void AudioFileWriter::Closer::operator()(sf_private_tag* file) const noexcept { sf_close(file); }

bool AudioFileWriter::open(const std::string& path, double sampleRate, int channels, int format, std::string& error)
{
    abandon();
    SF_INFO info{};
    // The rate is truncated to whole hertz: 44100.7 is written as 44100.
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
    {
        error = "cannot write '" + path + "' in the input's format";
        return false;
    }
    mPath = path;
    if (!mTarget.open(path, error))
        return false;
    // SF_FALSE leaves the descriptor open on close, since the target owns it and still has to
    // commit or abandon it.
    mFile.reset(sf_open_fd(mTarget.descriptor(), SFM_WRITE, &info, SF_FALSE));
    if (!mFile)
    {
        error = "cannot write '" + path + "': " + sf_strerror(nullptr);
        mTarget.abandon();
        return false;
    }
    // Clipping applies when doubles are converted to integer samples: 1.5 is stored as full scale.
    sf_command(mFile.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    mChannels = channels;
    mFloat = AudioFile::floatFormat(format);
    return true;
}

namespace
{
sf_count_t writeFrames(SNDFILE* file, const float* frames, sf_count_t n) { return sf_writef_float(file, frames, n); }
sf_count_t writeFrames(SNDFILE* file, const double* frames, sf_count_t n) { return sf_writef_double(file, frames, n); }

template <typename T>
T stored(double x)
{
    if constexpr (std::is_same_v<T, float>)
        return AudioFile::storedFloat(x);
    else
        return x;
}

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
            out[static_cast<std::size_t>(i) * width] = stored<T>(in[i]);
    }
    // A short write counts as a failure.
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

bool AudioFileWriter::finish(std::string& error)
{
    // Nothing to close, for example after an earlier finish, counts as success.
    if (!mFile)
        return true;
    // Closing writes the header's lengths.
    const int code = sf_close(mFile.release());
    if (code != SF_ERR_NO_ERROR)
    {
        error = "error while writing '" + mPath + "': " + sf_error_number(code);
        abandon();
        return false;
    }
    return true;
}

bool AudioFileWriter::commit(std::string& error) { return finish(error) && mTarget.commit(error); }

// The handle is closed before the target lets go of the descriptor it writes to.
void AudioFileWriter::abandon() noexcept
{
    mFile.reset();
    mTarget.abandon();
}
