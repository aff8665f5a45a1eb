/*
 * Whole-file reading and writing on top of AudioFileReader and AudioFileWriter, plus tests of
 * libsndfile format codes by their subtype bits. read grows one vector per channel a chunk at a
 * time until the reader reports the end; write passes the channels on in chunks and ends with
 * commit.
 */
#include "host/AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/AudioFileReader.h"
#include "host/AudioFileWriter.h"

int AudioFile::floatWavFormat() { return SF_FORMAT_WAV | SF_FORMAT_FLOAT; }

bool AudioFile::integerFormat(int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        return true;
    default:
        return false;
    }
}

bool AudioFile::floatFormat(int format) { return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT; }

float AudioFile::storedFloat(double x) noexcept
{
    // Converting a double outside the float range is undefined, so it is done here.
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (std::abs(x) <= kLargest || std::isnan(x))
        return static_cast<float>(x);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Beyond the float range the sign picks the infinity: 1e39 gives +infinity and -1e39 gives
    // -infinity, while NaN is converted above.
    return x > 0.0 ? kInfinity : -kInfinity;
}

bool AudioFile::read(const std::string& path, AudioBuffer& audio, std::string& error)
{
    // Read whole, so only a file that ends: not a device or FIFO.
    if (struct stat info{}; ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        error = "cannot read '" + path + "': it is not a regular file";
        return false;
    }
    // When stat itself fails, the check above is skipped and open reports why the file cannot be
    // read.
    AudioFileReader reader;
    if (!reader.open(path, kMaxChannels, error))
        return false;
    audio.sampleRate = reader.sampleRate();
    audio.format = reader.format();
    audio.channels.assign(static_cast<std::size_t>(reader.channels()), {});
    for (std::vector<double>& channel : audio.channels)
        channel.reserve(static_cast<std::size_t>(std::max(reader.frames(), 0LL)) + kChunkFrames);
    std::vector<double*> channels(audio.channels.size());
    for (std::size_t done = 0;;)
    {
        for (std::size_t c = 0; c < channels.size(); ++c)
        {
            // Each pass makes room for one more chunk after what was read: for a file of 10000
            // frames the sizes go 8192, 16384, 18192, the last read returns 0, and every channel
            // is cut back to 10000.
            audio.channels[c].resize(done + kChunkFrames);
            channels[c] = audio.channels[c].data() + done;
        }
        const int got = reader.read(channels.data(), kChunkFrames, error);
        if (got < 0)
            return false;
        done += static_cast<std::size_t>(got);
        if (got == 0)
        {
            for (std::vector<double>& channel : audio.channels)
                channel.resize(done);
            return true;
        }
    }
}

bool AudioFile::write(const std::string& path, const AudioBuffer& audio, std::string& error)
{
    AudioFileWriter writer;
    if (!writer.open(path, audio.sampleRate, static_cast<int>(audio.channels.size()), audio.format, error))
        return false;
    std::vector<const double*> channels(audio.channels.size());
    const std::size_t frames = audio.frames();
    // 10000 frames go out as 8192 then 1808; with no frames the loop is skipped and commit still
    // runs.
    for (std::size_t start = 0; start < frames; start += kChunkFrames)
    {
        const auto n = static_cast<int>(std::min<std::size_t>(frames - start, kChunkFrames));
        for (std::size_t c = 0; c < channels.size(); ++c)
            channels[c] = audio.channels[c].data() + start;
        if (!writer.write(channels.data(), n, error))
            return false;
    }
    return writer.commit(error);
}
