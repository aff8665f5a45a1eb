#pragma once

#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

// Writes an audio file block by block from one buffer of doubles per channel,
// through libsndfile. The samples go to a temporary file beside the target that
// commit renames over it; a writer destroyed without commit removes it, so a failed
// write never leaves a half-written file. Integer formats clip out-of-range samples
// instead of wrapping them.
class AudioFileWriter
{
public:
    AudioFileWriter();
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // format is a libsndfile format code; false with error set when the file cannot
    // be created in it.
    bool open(const std::string& path, double sampleRate, int channels, int format, std::string& error);
    bool write(const double* const* channels, int n, std::string& error);
    // Closes the file and renames it over the target.
    bool commit(std::string& error);

private:
    struct Closer
    {
        void operator()(sf_private_tag* file) const noexcept;
    };
    void abandon() noexcept;

    std::unique_ptr<sf_private_tag, Closer> mFile;
    std::string mPath, mTemporary;
    int mChannels = 0;
    bool mFloat = false;
    std::vector<float> mFloats;
    std::vector<double> mDoubles;
};
