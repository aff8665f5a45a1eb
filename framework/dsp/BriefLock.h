#pragma once

#include <mutex>

#if defined(__SSE2__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace fw
{

// Takes a mutex that every other holder keeps for a moment only (a microsecond or so):
// it first retries for a short while, so the audio thread is not put to sleep and then
// woken late for a lock that is about to come free; only a holder that stays longer
// (preempted, say) makes it block.
class BriefLock
{
public:
    static constexpr int kSpins = 1024;

    explicit BriefLock(std::mutex& mutex) noexcept : mMutex(mutex)
    {
        for (int i = 0; i < kSpins; ++i)
        {
            if (mMutex.try_lock())
                return;
            pause();
        }
        mMutex.lock();
    }
    ~BriefLock() { mMutex.unlock(); }
    BriefLock(const BriefLock&) = delete;
    BriefLock& operator=(const BriefLock&) = delete;

private:
    static void pause() noexcept
    {
#if defined(__SSE2__) || defined(__x86_64__)
        _mm_pause();
#endif
    }

    std::mutex& mMutex;
};

} // namespace fw
