#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/AudioFile.h"

namespace fw
{
class PluginBase;
}

// Plays audio through a plug-in on a thread of its own, block after block, looped and
// paced in real time as a DAW's audio thread would; the output is discarded. The
// plug-in must have been reset for the audio's rate and the block size.
class RealtimeAudio
{
public:
    // audio holds one or two channels of at least one frame.
    RealtimeAudio(fw::PluginBase& plugin, AudioBuffer audio, int blockSize);
    ~RealtimeAudio();
    RealtimeAudio(const RealtimeAudio&) = delete;
    RealtimeAudio& operator=(const RealtimeAudio&) = delete;

    void start();
    // Ends the thread after the block it is in, without waiting for the block's time to
    // pass; safe to call more than once.
    void stop();

private:
    void run();
    // The next block of the looped audio into mInput.
    void fillInput();

    fw::PluginBase& mPlugin;
    AudioBuffer mAudio;
    int mBlockSize;
    std::size_t mPosition = 0;
    std::vector<std::vector<double>> mInput;
    std::vector<std::vector<double>> mOutput;
    std::atomic<bool> mRunning{false};
    std::mutex mMutex;
    std::condition_variable mStopped;
    std::thread mThread;
};
