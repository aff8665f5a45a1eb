/*
 * Runs a consumer thread over a ring of kBuffers chunk buffers: buffer waits until slot mNext is
 * free, submit marks it queued with its frame count and moves on, and run writes slots in the same
 * ring order. After the first failure later chunks are dropped but still released, so the caller
 * never waits forever; finish, also called by the destructor, stops and joins the thread.
 */
#include "host/BackgroundWriter.h"

BackgroundWriter::BackgroundWriter(AudioFileWriter& writer, std::size_t channels, std::size_t frames)
    : mWriter(writer)
{
    for (int b = 0; b < kBuffers; ++b)
    {
        mStorage[b].assign(channels, std::vector<double>(frames));
        for (std::vector<double>& channel : mStorage[b])
            mChannels[b].push_back(channel.data());
    }
    // The thread starts last, once every buffer it reads exists.
    mThread = std::thread([this] { run(); });
}

BackgroundWriter::~BackgroundWriter()
{
    std::string ignored;
    finish(ignored);
}

double* const* BackgroundWriter::buffer()
{
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [this] { return !mQueued[mNext]; });
    return mChannels[mNext].data();
}

bool BackgroundWriter::submit(int n, std::string& error)
{
    {
        const std::lock_guard lock(mMutex);
        if (mFailed)
        {
            error = mError;
            return false;
        }
        mFrames[mNext] = n;
        mQueued[mNext] = true;
        mNext = (mNext + 1) % kBuffers;
    }
    mChanged.notify_all();
    return true;
}

bool BackgroundWriter::finish(std::string& error)
{
    {
        const std::lock_guard lock(mMutex);
        mFinishing = true;
    }
    mChanged.notify_all();
    if (mThread.joinable())
        mThread.join();
    if (mFailed)
        error = mError;
    return !mFailed;
}

// Buffers are queued in turn, so the thread takes them in turn; one that is not queued
// when finishing begins means nothing more is.
void BackgroundWriter::run()
{
    for (int b = 0;; b = (b + 1) % kBuffers)
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return mQueued[b] || mFinishing; });
        if (!mQueued[b])
            return;
        // The lock is released during the write so the caller can fill and submit other slots
        // meanwhile.
        lock.unlock();
        std::string error;
        const bool written = !mFailed && mWriter.write(mChannels[b].data(), mFrames[b], error);
        lock.lock();
        if (!written && !mFailed)
        {
            mFailed = true;
            mError = error;
        }
        mQueued[b] = false;
        lock.unlock();
        mChanged.notify_all();
    }
}
