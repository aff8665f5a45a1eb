/*
 * Feeds a looped buffer through the plug-in on a thread of its own at the pace of real time. start
 * launches run, which fills one block from the buffer, processes it and waits until the next block
 * is due. stop clears mRunning under mMutex, wakes that wait and joins the thread.
 */
#include "host/RealtimeAudio.h"

#include <chrono>

#include "framework/plugin/PluginBase.h"

// mAudio is declared before mInput and mOutput, so their channel count is read from the moved-in
// buffer after it is initialised.
RealtimeAudio::RealtimeAudio(fw::PluginBase& plugin, AudioBuffer audio, int blockSize)
    : mPlugin(plugin),
      mAudio(std::move(audio)),
      mBlockSize(blockSize),
      mInput(mAudio.channels.size(), std::vector<double>(static_cast<std::size_t>(blockSize))),
      mOutput(mAudio.channels.size(), std::vector<double>(static_cast<std::size_t>(blockSize)))
{
}

RealtimeAudio::~RealtimeAudio() { stop(); }

void RealtimeAudio::start()
{
    // exchange makes a second start a no-op while the thread runs.
    if (mRunning.exchange(true))
        return;
    mThread = std::thread([this] { run(); });
}

void RealtimeAudio::stop()
{
    {
        // Under the lock, so the thread is either before its wait or woken from it.
        const std::lock_guard lock(mMutex);
        mRunning.store(false);
    }
    mStopped.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void RealtimeAudio::fillInput()
{
    const std::size_t frames = mAudio.frames();
    for (std::size_t i = 0; i < static_cast<std::size_t>(mBlockSize); ++i)
    {
        for (std::size_t c = 0; c < mInput.size(); ++c)
            mInput[c][i] = mAudio.channels[c][mPosition];
        // Wraps to frame 0 at the end; frames must be at least one, since the modulo divides by
        // it.
        mPosition = (mPosition + 1) % frames;
    }
}

void RealtimeAudio::run()
{
    using Clock = std::chrono::steady_clock;
    const std::chrono::duration<double> blockDuration(static_cast<double>(mBlockSize) / mAudio.sampleRate);

    std::vector<const double*> inputs;
    std::vector<double*> outputs;
    for (std::size_t c = 0; c < mInput.size(); ++c)
    {
        inputs.push_back(mInput[c].data());
        outputs.push_back(mOutput[c].data());
    }

    // Due times are counted from one start, as start plus block times duration, so errors in each
    // wait do not add up; after a late block the next wait ends at once.
    const Clock::time_point start = Clock::now();
    for (long long block = 1; mRunning.load(); ++block)
    {
        fillInput();
        mPlugin.hostProcessBlock(inputs.data(), outputs.data(), mBlockSize);
        // A block lasts 512 / rate seconds, 8 s at 64 Hz: stop() ends the wait at once.
        std::unique_lock lock(mMutex);
        mStopped.wait_until(lock, start + std::chrono::duration_cast<Clock::duration>(blockDuration * block),
                            [this] { return !mRunning.load(); });
    }
}
