#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Reads the page's messages, one per line, from a stream on a thread of its own, so
// that the user-interface loop can wait for a message and for its next idle tick at
// once. At most kMaxQueued lines wait to be taken: a sender faster than the loop waits
// on its pipe, so memory does not grow with a flood of messages.
class PageMessageReader
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxQueued = 1024;

    // Starts reading at once. The stream must outlive the reader.
    explicit PageMessageReader(std::istream& in);
    // Waits for the end of the stream.
    ~PageMessageReader();
    PageMessageReader(const PageMessageReader&) = delete;
    PageMessageReader& operator=(const PageMessageReader&) = delete;

    // The next line, waiting until the deadline at most; nothing when none came in time.
    std::optional<std::string> next(Clock::time_point deadline);
    // True once the stream has ended and every line has been taken.
    bool finished() const;

private:
    void read(std::istream& in);

    mutable std::mutex mMutex;
    std::condition_variable mArrived;
    std::condition_variable mTaken;
    std::deque<std::string> mLines;
    bool mEnded = false;
    std::thread mThread;
};
