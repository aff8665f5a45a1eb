#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Hands parameter changes made on other threads to the audio thread, in the order
// they were made, so the engines are only ever touched by the audio thread once it
// runs. Producers serialise among themselves on a mutex; the audio thread never
// locks or allocates. Should the queue overflow, the audio thread re-applies every
// parameter instead, which ends in the same state.
class ParamChangeQueue
{
public:
    static constexpr std::size_t kCapacity = 1024;

    // Any thread but the audio thread.
    void push(int index)
    {
        const std::lock_guard lock(mProducerMutex);
        const std::size_t head = mHead.load(std::memory_order_relaxed);
        if (head - mTail.load(std::memory_order_acquire) >= kCapacity)
        {
            mOverflowed.store(true, std::memory_order_release);
            return;
        }
        mRing[head % kCapacity] = static_cast<std::int16_t>(index);
        mHead.store(head + 1, std::memory_order_release);
    }

    // Audio thread: calls apply(index) for every queued change, oldest first, or
    // applyAll() once when changes were lost to an overflow.
    template <typename Apply, typename ApplyAll>
    void drain(Apply&& apply, ApplyAll&& applyAll) noexcept
    {
        const std::size_t head = mHead.load(std::memory_order_acquire);
        std::size_t tail = mTail.load(std::memory_order_relaxed);
        const bool overflowed = mOverflowed.exchange(false, std::memory_order_acq_rel);
        if (!overflowed)
            for (; tail != head; ++tail)
                apply(static_cast<int>(mRing[tail % kCapacity]));
        mTail.store(head, std::memory_order_release);
        if (overflowed)
            applyAll();
    }

    // Audio thread: forgets what is queued (a full re-application follows).
    void clear() noexcept
    {
        mTail.store(mHead.load(std::memory_order_acquire), std::memory_order_release);
        mOverflowed.store(false, std::memory_order_release);
    }

private:
    std::array<std::int16_t, kCapacity> mRing{};
    std::atomic<std::size_t> mHead{0};
    std::atomic<std::size_t> mTail{0};
    std::atomic<bool> mOverflowed{false};
    std::mutex mProducerMutex;
};
