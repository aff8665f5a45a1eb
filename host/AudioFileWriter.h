#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/OutputTarget.h"

struct sf_private_tag;

// Writes an audio file block by block from one buffer of doubles per channel,
// through libsndfile, to an OutputTarget: a regular file is written under a temporary
// name that commit renames over it, and a writer destroyed without commit removes it, so
// a failed write never leaves a half-written file. Integer formats clip out-of-range
// samples instead of wrapping them.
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
    // Closes the file, complete but not yet in place.
    bool finish(std::string& error);
    // Finishes the file and puts it in place.
    bool commit(std::string& error);

private:
    struct Closer
    {
        void operator()(sf_private_tag* file) const noexcept;
    };
    void abandon() noexcept;

    std::unique_ptr<sf_private_tag, Closer> mFile;
    OutputTarget mTarget;
    std::string mPath;
    int mChannels = 0;
    bool mFloat = false;
    std::vector<float> mFloats;
    std::vector<double> mDoubles;
};
