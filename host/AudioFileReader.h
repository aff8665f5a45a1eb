#pragma once

#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

// Reads an audio file block by block into one buffer of doubles per channel,
// through libsndfile, so a long file never has to be held in memory whole.
class AudioFileReader
{
public:
    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // False with error set when the file cannot be read, is not audio, has no valid
    // rate, or has more than maxChannels channels.
    bool open(const std::string& path, int maxChannels, std::string& error);

    double sampleRate() const noexcept { return mSampleRate; }
    int channels() const noexcept { return mChannels; }
    int format() const noexcept { return mFormat; }
    // Frames in the file, as its header gives them.
    long long frames() const noexcept { return mFrames; }

    // Reads up to n frames, channel c into channels[c]; returns the frames read, 0 at
    // the end, or -1 with error set.
    int read(double* const* channels, int n, std::string& error);

private:
    struct Closer
    {
        void operator()(sf_private_tag* file) const noexcept;
    };
    std::unique_ptr<sf_private_tag, Closer> mFile;
    std::string mPath;
    double mSampleRate = 0.0;
    int mChannels = 0;
    int mFormat = 0;
    long long mFrames = 0;
    std::vector<float> mFloats;
    std::vector<double> mDoubles;
};
