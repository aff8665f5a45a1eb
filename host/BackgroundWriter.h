#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/AudioFileWriter.h"

// Hands chunks of audio to an AudioFileWriter on a thread of its own, so that the file
// system's work on one chunk overlaps the processing of the next. Two chunk buffers
// take turns: the caller fills the one buffer() gives and submits it; the thread
// writes the chunks in the order they were submitted.
class BackgroundWriter
{
public:
    BackgroundWriter(AudioFileWriter& writer, std::size_t channels, std::size_t frames);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // The channel buffers to fill next, each `frames` long; waits while both are queued.
    double* const* buffer();
    // Queues the buffer last given with n frames; false with error set when an earlier
    // chunk could not be written.
    bool submit(int n, std::string& error);
    // Waits until every queued chunk is written; false with error set when one was not.
    bool finish(std::string& error);

private:
    static constexpr int kBuffers = 8;

    void run();

    AudioFileWriter& mWriter;
    std::vector<std::vector<double>> mStorage[kBuffers];
    std::vector<double*> mChannels[kBuffers];
    int mFrames[kBuffers] = {};
    bool mQueued[kBuffers] = {};
    int mNext = 0;
    bool mFinishing = false;
    bool mFailed = false;
    std::string mError;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::thread mThread;
};
