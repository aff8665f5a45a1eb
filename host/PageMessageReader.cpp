/*
 * Moves lines from a stream into a bounded queue on a thread started by the constructor, and next
 * takes them on the caller's thread. mArrived wakes next when a line or the end arrives. mTaken
 * wakes the reader when a line is taken and the queue has room again.
 */
#include "host/PageMessageReader.h"

// mThread is declared last, so the mutex, condition variables and queue exist before the thread
// starts.
PageMessageReader::PageMessageReader(std::istream& in) : mThread([this, &in] { read(in); }) {}

PageMessageReader::~PageMessageReader()
{
    if (mThread.joinable())
        mThread.join();
}

void PageMessageReader::read(std::istream& in)
{
    std::string line;
    while (std::getline(in, line))
    {
        std::unique_lock lock(mMutex);
        mTaken.wait(lock, [this] { return mLines.size() < kMaxQueued; });
        mLines.push_back(std::move(line));
        mArrived.notify_one();
    }
    const std::lock_guard lock(mMutex);
    mEnded = true;
    mArrived.notify_one();
}

std::optional<std::string> PageMessageReader::next(Clock::time_point deadline)
{
    std::unique_lock lock(mMutex);
    // Lines queued before the end are still returned; nothing comes back only at the deadline or
    // when the stream has ended with the queue empty.
    mArrived.wait_until(lock, deadline, [this] { return !mLines.empty() || mEnded; });
    if (mLines.empty())
        return std::nullopt;
    std::string line = std::move(mLines.front());
    mLines.pop_front();
    mTaken.notify_one();
    return line;
}

bool PageMessageReader::finished() const
{
    const std::lock_guard lock(mMutex);
    return mEnded && mLines.empty();
}
