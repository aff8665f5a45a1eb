#pragma once

#include <atomic>
#include <memory>

namespace fw
{

// Hands one value per parameter from one thread to another without locking or
// allocating: post() stores the value and raises the parameter's flag, drain() delivers
// every raised value in index order. Posting twice before a drain delivers the later value.
class PendingParamValues
{
public:
    explicit PendingParamValues(int count);

    int count() const noexcept { return mCount; }

    // index must be in 0 .. count - 1.
    void post(int index, double value) noexcept
    {
        Slot& slot = mSlots[static_cast<std::size_t>(index)];
        slot.value.store(value, std::memory_order_relaxed);
        slot.pending.store(true, std::memory_order_release);
    }

    // Calls deliver(index, value) for every posted value.
    template <typename Deliver>
    void drain(Deliver&& deliver)
    {
        for (int i = 0; i < mCount; ++i)
        {
            Slot& slot = mSlots[static_cast<std::size_t>(i)];
            if (slot.pending.load(std::memory_order_relaxed) && slot.pending.exchange(false, std::memory_order_acquire))
                deliver(i, slot.value.load(std::memory_order_relaxed));
        }
    }

private:
    struct Slot
    {
        std::atomic<double> value{0.0};
        std::atomic<bool> pending{false};
    };
    static_assert(std::atomic<double>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

    int mCount;
    std::unique_ptr<Slot[]> mSlots;
};

} // namespace fw
