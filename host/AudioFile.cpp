#include "host/AudioFile.h"

#include <sndfile.h>

#include <algorithm>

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

bool AudioFile::read(const std::string& path, AudioBuffer& audio, std::string& error)
{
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
