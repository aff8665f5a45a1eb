#pragma once

#include <string>
#include <vector>

// Audio in memory as one vector of doubles per channel, with the file format
// it came from so that it can be written back in the same format.
struct AudioBuffer
{
    double sampleRate = 44100.0;
    int format = 0; // libsndfile format code (major type | subtype)
    std::vector<std::vector<double>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// Reading and writing whole audio files (AudioFileReader and AudioFileWriter
// stream them). Errors come back as one line of text; a write goes to a temporary
// file that is renamed when complete, so a failed write never leaves a
// half-written output behind.
class AudioFile
{
public:
    static constexpr int kMaxChannels = 2;
    // Frames read or written at a time: large enough that the file is read and written
    // in few calls, small enough to stay in the processor's cache.
    static constexpr std::size_t kChunkFrames = 8192;

    // False with error set when the file cannot be read, is not audio, or has
    // more than kMaxChannels channels.
    static bool read(const std::string& path, AudioBuffer& audio, std::string& error);

    static bool write(const std::string& path, const AudioBuffer& audio, std::string& error);

    // 32-bit float WAV, the format of rendered material without an input file.
    static int floatWavFormat();
    // Whether samples are stored as integers, which clip beyond full scale.
    static bool integerFormat(int format);
    // Whether samples are stored as 32-bit floats.
    static bool floatFormat(int format);
    // A sample as a 32-bit float file holds it: beyond the largest float it is infinite.
    static float storedFloat(double x) noexcept;
};
